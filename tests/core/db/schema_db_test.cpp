// The database steps of the data module on embedded databases built from the real schema scripts.
#include "datamodule.h"
#include "libApplication.h"
#include "libDB.h"
#include "libProgress.h"
#include "libcrypt.h"
#include "libfiles.h"
#include "libfirebird.h"
#include "schemadb.h"
#include "testsupport.h"
#include "uniDataSistema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {
int IntOf(TBVDBManager& m, const QString& sql) { return m.GetValueInteger(sql); }
QString StrOf(TBVDBManager& m, const QString& sql) { return m.GetValueString(sql); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation from the list file.

class SchemaCreateTest : public MercatorTest {
protected:
    // Each test starts with a server root: an empty servidor.ini sits under Configura, the
    // progress log is empty, and there is a fresh data module that has no manager yet.
    // FirebirdDatabase points at Dados/DBGESTAO.FDB, whose directory is made here because
    // CreateDatabase writes the file into it. WorkstationOrMissingListCreatesNothing removes
    // servidor.ini to get the other case.
    void SetUp() override
    {
        MercatorTest::SetUp();
        SchemaDbPrepareEngine();
        FirebirdDatabase = rootPath(QStringLiteral("Dados/DBGESTAO.FDB"));
        QDir().mkpath(rootPath(QStringLiteral("Dados")));
        writeFile(QStringLiteral("Configura/servidor.ini"), "");
        ProgressLogClear();
        dm_ = std::make_unique<TdmDados>(nullptr, false);
    }
    // The data module and the manager it holds are released first. Only then are the shared
    // database path and the application's terminated state reset and the base teardown run, so no
    // connection outlives the test's files.
    void TearDown() override
    {
        dm_.reset();
        FirebirdDatabase.clear();
        ApplicationResetTerminated();
        MercatorTest::TearDown();
    }
    // Gives the data module a manager on the file that CreateDatabase made, which CreateStructure
    // needs. Because this helper returns void, a failed ASSERT_TRUE here ends only the helper and
    // not the calling test.
    void connect()
    {
        dm_->DBManager = SchemaDbManager(FirebirdDatabase);
        ASSERT_TRUE(dm_->DBManager->Connection->Connected());
    }
    std::unique_ptr<TdmDados> dm_;
};

// The list is read line by line. "SCR:" runs a script from the SQL directory and "CMD:" runs one
// statement, which may have spaces after the colon. A line with a leading space, a REM line and a
// blank line do nothing. A missing script is reported in a dialog and the run goes on.
TEST_F(SchemaCreateTest, ListFileLinesScriptsAndCommands)
{
    // Three lines act here: Tabelas, falta and the CMD line. So the start entry carries 3, and the
    // status entries number them from 0, which gives Tabelas 0 and GEN_X 2.
    writeFile(QStringLiteral("SQL/COMMAND_LIST.txt"),
              "SCR:Tabelas.SQL\r\n SCR:x.sql\r\nREM x\r\n\r\nSCR:falta.sql\r\nCMD: CREATE GENERATOR GEN_X;\r\n");
    writeFile(QStringLiteral("SQL/Tabelas.SQL"), "CREATE TABLE PRODUTO (PRO_UUID VARCHAR(36) NOT NULL PRIMARY KEY, PRO_NOME VARCHAR(50))");
    writeFile(QStringLiteral("SQL/x.sql"), "CREATE TABLE NUNCA (A INTEGER)");
    dm_->CreateDatabase();
    ASSERT_TRUE(dm_->DatabaseCreated);
    connect();
    // CreateStructure needs the connection that connect() set up after CreateDatabase;
    // CreateDatabase alone only leaves an empty file.
    dm_->CreateStructure();

    TBVDBManager& m = *dm_->DBManager;
    EXPECT_TRUE(m.TableExists(QStringLiteral("PRODUTO")));
    EXPECT_FALSE(m.TableExists(QStringLiteral("NUNCA")));
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_X'")), 1);
    const QStringList log = ProgressLog();
    EXPECT_TRUE(log.contains(QStringLiteral("START CRIANDO BASE DE DADOS 3"))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("STATUS Executando script \"Tabelas\" 0")));
    EXPECT_TRUE(log.contains(QStringLiteral("STATUS CRIANDO GERADOR GEN_X 2")));
    // The expected message is built from FileDirSQL(), so the check follows wherever the SQL
    // directory resolves.
    EXPECT_TRUE(dialogs_->Texts().contains(QStringLiteral("O arquivo ") + FileDirSQL() + QStringLiteral("falta.sql não foi encontrado!")));
    // The completion mark is written last.
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT COUNT(*) FROM SISTEMAESTRUTURA")), 1);
}

// A finished file is recognised by its row in SISTEMAESTRUTURA, not by the file merely existing.
TEST_F(SchemaCreateTest, ExistingFileIsKeptAndIncompleteFileIsRebuilt)
{
    writeFile(QStringLiteral("SQL/COMMAND_LIST.txt"), "CMD:CREATE TABLE A (X INTEGER);\r\n");
    dm_->CreateDatabase();
    ASSERT_TRUE(dm_->DatabaseCreated);
    connect();
    dm_->CreateStructure();
    // Drops the data module's connection, so that the next CreateDatabase finds the file with no
    // manager of this module attached.
    dm_->DBManager.reset();

    // A completed file is never created again, whatever the list holds.
    writeFile(QStringLiteral("SQL/COMMAND_LIST.txt"), "CMD:CREATE TABLE B (X INTEGER);\r\n");
    // The list now asks for table B. Because the file has its mark, it is not rebuilt, nothing is
    // moved aside, and A is still there while B is not.
    dm_->CreateDatabase();
    EXPECT_FALSE(dm_->DatabaseCreated);
    EXPECT_FALSE(QFileInfo::exists(FirebirdDatabase + QStringLiteral(".incompleto")));
    {
        // Each check opens its own manager inside a block, so its connection is closed before the
        // next CreateDatabase call.
        auto m = SchemaDbManager(FirebirdDatabase);
        EXPECT_TRUE(m->TableExists(QStringLiteral("A")));
        EXPECT_FALSE(m->TableExists(QStringLiteral("B")));
    }

    // A file without the mark (an interrupted creation) is put aside and created again.
    {
        auto m = SchemaDbManager(FirebirdDatabase);
        // Removing the mark row makes the file look like an interrupted creation.
        m->ExecuteSQL(QStringLiteral("DELETE FROM SISTEMAESTRUTURA"));
    }
    // The unmarked file is renamed with the .incompleto suffix and a new file is built from the
    // current list. That is why B exists afterwards and A does not.
    dm_->CreateDatabase();
    EXPECT_TRUE(dm_->DatabaseCreated);
    EXPECT_TRUE(QFileInfo::exists(FirebirdDatabase + QStringLiteral(".incompleto")));
    connect();
    dm_->CreateStructure();
    EXPECT_TRUE(dm_->DBManager->TableExists(QStringLiteral("B")));
    EXPECT_FALSE(dm_->DBManager->TableExists(QStringLiteral("A")));
}

// Without servidor.ini the root counts as a workstation: CreateDatabase makes no file and reports
// DatabaseCreated false.
TEST_F(SchemaCreateTest, WorkstationOrMissingListCreatesNothing)
{
    QFile::remove(rootPath(QStringLiteral("Configura/servidor.ini")));
    dm_->CreateDatabase();
    EXPECT_FALSE(dm_->DatabaseCreated);
    EXPECT_FALSE(QFileInfo::exists(FirebirdDatabase));

    writeFile(QStringLiteral("Configura/servidor.ini"), "");
    dm_->CreateDatabase();
    ASSERT_TRUE(dm_->DatabaseCreated);
    connect();
    dm_->CreateStructure();   // no COMMAND_LIST.txt: reported, nothing made, no mark
    // No mark table appears, so a later CreateDatabase would still treat this file as unfinished.
    EXPECT_FALSE(dm_->DBManager->TableExists(QStringLiteral("SISTEMAESTRUTURA")));
    EXPECT_FALSE(dialogs_->Texts().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The real schema.

class SchemaDbTestF : public SchemaDbTest {};

// Every table outside SincroExcludedTables gets SINCRO_DATAHORA with a fixed description and a
// TR_<table>_SINCRO trigger. SISTEMA keeps the column although it is excluded, and the other
// excluded tables get neither. SISTEMADELETE is keyed on the table name plus the generated WHERE
// text.
TEST_F(SchemaDbTestF, SynchronisationColumnAndTriggers)
{
    TBVDBManager& m = db();
    EXPECT_TRUE(m.TableExists(QStringLiteral("SISTEMADELETE")));
    EXPECT_EQ(NamesOf(m.GetKeyFieldNames(QStringLiteral("SISTEMADELETE"))),
              QStringList({QStringLiteral("SID_TABLE"), QStringLiteral("SID_SQL")}));
    EXPECT_TRUE(m.FieldExists(QStringLiteral("SINCRO_DATAHORA"), QStringLiteral("SISTEMA")));
    for (const QString& t : NamesOf(m.GetTableNames())) {
        const bool excluded = SincroExcludedTables().contains(t);
        EXPECT_EQ(m.FieldExists(QStringLiteral("SINCRO_DATAHORA"), t), !excluded || t == QLatin1String("SISTEMA")) << t.toStdString();
        EXPECT_EQ(m.TriggerExists(QStringLiteral("TR_") + t + QStringLiteral("_SINCRO")), !excluded) << t.toStdString();
        if (!excluded) {
            EXPECT_EQ(StrOf(m, QStringLiteral("SELECT TRIM(RDB$DESCRIPTION) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '")
                                   + t + QStringLiteral("' AND RDB$FIELD_NAME = 'SINCRO_DATAHORA'")),
                      QStringLiteral("DATA/HORA ÚLTIMA ALTERAÇÃO"));
        }
    }
    // The sync trigger's position is checked on one table, EMPRESA.
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT RDB$TRIGGER_SEQUENCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TR_EMPRESA_SINCRO'")), 9998);

    // Tables with one, two, none and three key fields.
    // Key fields are those of constraints whose index bears the constraint's name: named keys.
    m.ExecuteSQL(QStringLiteral("CREATE TABLE PRODUTO (PRO_UUID VARCHAR(36) NOT NULL, PRO_NOME VARCHAR(50), "
                                "CONSTRAINT PK_PRODUTO PRIMARY KEY (PRO_UUID))"));
    m.ExecuteSQL(QStringLiteral("CREATE TABLE DUPLA (A VARCHAR(36) NOT NULL, B VARCHAR(36) NOT NULL, CONSTRAINT PK_DUPLA PRIMARY KEY (A, B))"));
    m.ExecuteSQL(QStringLiteral("CREATE TABLE SEMCHAVE (A INTEGER)"));
    m.ExecuteSQL(QStringLiteral("CREATE TABLE TRIPLA (A INTEGER NOT NULL, B INTEGER NOT NULL, C INTEGER NOT NULL, CONSTRAINT PK_TRIPLA PRIMARY KEY (A, B, C))"));
    dm_->CreateSincroTriggers();
    const QString firstText = StrOf(m, QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TR_PRODUTO_SINCRO'"));
    // A second run must leave the same trigger source and must not try to add the column again.
    // Running it twice shows the step can be repeated.
    dm_->CreateSincroTriggers();   // twice: the same triggers, the column added once
    EXPECT_EQ(StrOf(m, QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TR_PRODUTO_SINCRO'")), firstText);
    EXPECT_FALSE(firstText.isEmpty());
    // Only keys of one or two fields get a delete trigger. SEMCHAVE, with no key, and TRIPLA, with
    // three key fields, get the column but no trigger.
    for (const char* t : {"SEMCHAVE", "TRIPLA"}) {
        EXPECT_TRUE(m.FieldExists(QStringLiteral("SINCRO_DATAHORA"), QString::fromLatin1(t))) << t;
        EXPECT_FALSE(m.TriggerExists(QStringLiteral("TR_%1_SINCRO").arg(QString::fromLatin1(t)))) << t;
    }

    m.ExecuteSQL(QStringLiteral("INSERT INTO PRODUTO (PRO_UUID, PRO_NOME) VALUES ('x1', 'a')"));
    // The insert trigger stamped the row, so the column is not empty.
    EXPECT_FALSE(StrOf(m, QStringLiteral("SELECT SINCRO_DATAHORA FROM PRODUTO")).isEmpty());
    m.ExecuteSQL(QStringLiteral("DELETE FROM PRODUTO WHERE PRO_UUID = 'x1'"));
    m.ExecuteSQL(QStringLiteral("INSERT INTO PRODUTO (PRO_UUID) VALUES ('x1')"));
    // Deleting key x1 twice makes the same table name and SQL text, so only one row is kept. With
    // the quoted key below, that gives a count of 2.
    m.ExecuteSQL(QStringLiteral("DELETE FROM PRODUTO WHERE PRO_UUID = 'x1'"));   // the same key twice: one row
    m.ExecuteSQL(QStringLiteral("INSERT INTO PRODUTO (PRO_UUID) VALUES ('ab''c')"));
    m.ExecuteSQL(QStringLiteral("DELETE FROM PRODUTO"));
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT COUNT(*) FROM SISTEMADELETE WHERE SID_TABLE = 'PRODUTO'")), 2);
    EXPECT_EQ(StrOf(m, QStringLiteral("SELECT SID_SQL FROM SISTEMADELETE WHERE SID_VALOR1 = 'x1'")), QStringLiteral("WHERE PRO_UUID = 'x1'"));
    // SID_VALOR1 holds the raw value ab'c. In SID_SQL the quote is rebuilt as ASCII_CHAR(39)
    // joined between the two literal parts, so the text needs no doubled quotes.
    EXPECT_EQ(StrOf(m, QStringLiteral("SELECT SID_SQL FROM SISTEMADELETE WHERE SID_VALOR1 = 'ab''c'")),
              QStringLiteral("WHERE PRO_UUID = 'ab' || ASCII_CHAR(39) || 'c'"));
    EXPECT_EQ(StrOf(m, QStringLiteral("SELECT SID_CAMPO1 FROM SISTEMADELETE WHERE SID_VALOR1 = 'x1'")), QStringLiteral("PRO_UUID"));

    // Two key fields, a long key value (wider than 36 characters once quoted).
    const QString longKey(36, QLatin1Char('k'));
    m.ExecuteSQL(QStringLiteral("INSERT INTO DUPLA (A, B) VALUES ('") + longKey + QStringLiteral("', 'b')"));
    m.ExecuteSQL(QStringLiteral("DELETE FROM DUPLA"));
    // The delete went through even though the logged key is long, so the trigger did not block it.
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT COUNT(*) FROM DUPLA")), 0);
    EXPECT_EQ(StrOf(m, QStringLiteral("SELECT SID_SQL FROM SISTEMADELETE WHERE SID_TABLE = 'DUPLA'")),
              QStringLiteral("WHERE A = '") + longKey + QStringLiteral("' AND B = 'b'"));

    // A synchronising connection stamps and records nothing: the time it writes stays.
    m.ExecuteSQL(QStringLiteral("DELETE FROM SISTEMADELETE"));
    // Reads the year, so the check does not depend on the current time beyond it being later than
    // 2001.
    const QString year = QStringLiteral("SELECT EXTRACT(YEAR FROM SINCRO_DATAHORA) FROM PRODUTO WHERE PRO_UUID = 's1'");
    m.ExecuteSQL(QStringLiteral("INSERT INTO PRODUTO (PRO_UUID, SINCRO_DATAHORA) VALUES ('s1', '2001-01-01 10:00')"));
    // A normal connection overwrites the given 2001 stamp with the current time.
    EXPECT_GT(IntOf(m, year), 2001);
    // This row marks the test's own connection as synchronising. After it, the update keeps the
    // written 2001 stamp and the delete logs nothing in SISTEMADELETE.
    m.ExecuteSQL(QStringLiteral("INSERT INTO USUARIOLOGADO (USU_UUID, ULO_SINCRONIZANDO) VALUES ('U', 1)"));
    m.ExecuteSQL(QStringLiteral("UPDATE PRODUTO SET PRO_NOME = 'z', SINCRO_DATAHORA = '2001-01-01 10:00'"));
    EXPECT_EQ(IntOf(m, year), 2001);
    m.ExecuteSQL(QStringLiteral("DELETE FROM PRODUTO"));
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT COUNT(*) FROM SISTEMADELETE")), 0);
}

// EMPRESA is audited, while LOGDB (the log table itself) and LEMBRETE are not.
TEST_F(SchemaDbTestF, AuditTriggersWriteLogRows)
{
    TBVDBManager& m = db();
    EXPECT_TRUE(m.TriggerExists(QStringLiteral("TR_EMPRESA_LOGDB")));
    EXPECT_FALSE(m.TriggerExists(QStringLiteral("TR_LOGDB_LOGDB")));
    EXPECT_FALSE(m.TriggerExists(QStringLiteral("TR_LEMBRETE_LOGDB")));
    // An old trigger of an excluded table is dropped and not made again.
    m.ExecuteSQL(QStringLiteral("CREATE TRIGGER LOG_LOGDB FOR LOGDB ACTIVE AFTER INSERT POSITION 5 AS BEGIN END"));
    dm_->CreateLogTriggers();
    EXPECT_FALSE(m.TriggerExists(QStringLiteral("LOG_LOGDB")));

    // LoginDatabase writes the connection's login row, and the audit rows then carry its user,
    // company and employee keys. The insert, the update and the delete give 3 rows.
    SetLoginKeys({QStringLiteral("U1"), QStringLiteral("E1"), QStringLiteral("F1")});
    dm_->LoginDatabase();
    m.ExecuteSQL(QStringLiteral("INSERT INTO EMPRESA (EMP_UUID, EMP_FANTASIA) VALUES ('e9', 'Loja Ação')"));
    m.ExecuteSQL(QStringLiteral("UPDATE EMPRESA SET EMP_FANTASIA = 'Outra' WHERE EMP_UUID = 'e9'"));
    m.ExecuteSQL(QStringLiteral("DELETE FROM EMPRESA WHERE EMP_UUID = 'e9'"));
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT COUNT(*) FROM LOGDB WHERE LOD_TABELA = 'EMPRESA' AND USU_UUID = 'U1' AND EMP_UUID = 'E1' AND FUN_UUID = 'F1'")), 3);
    // The update detail has the form "field: old -> new" and keeps the accented text intact.
    EXPECT_TRUE(StrOf(m, QStringLiteral("SELECT LOD_DETALHES FROM LOGDB WHERE LOD_TIPO = 'ALTERAR'"))
                    .contains(QStringLiteral("EMP_FANTASIA: Loja Ação -> Outra")));
    // Clears the keys so that later tests start with nobody logged in.
    SetLoginKeys({});
}

TEST_F(SchemaDbTestF, LoginRowBelongsToItsConnection)
{
    TBVDBManager& m = db();
    SetLoginKeys({});
    // Empty login keys make LoginDatabase write nothing.
    dm_->LoginDatabase();   // nobody logged in: nothing written
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT COUNT(*) FROM USUARIOLOGADO")), 0);

    // A quote in the user key is stored intact. Empty keys are stored as empty strings, and with
    // no till provider PDV_UUID stays NULL.
    SetLoginKeys({QStringLiteral("U'1"), QString(), QString()});
    dm_->LoginDatabase();
    EXPECT_EQ(StrOf(m, QStringLiteral("SELECT USU_UUID || '|' || EMP_UUID || '|' || FUN_UUID || '|' || COALESCE(PDV_UUID, 'NULL') FROM USUARIOLOGADO")),
              QStringLiteral("U'1|||NULL"));

    // The provider gives a till only for employee F2, so this login stores PDV9.
    SetOpenTillProvider([](const QString& fun) { return fun == QLatin1String("F2") ? QStringLiteral("PDV9") : QString(); });
    SetLoginKeys({QStringLiteral("U2"), QStringLiteral("E2"), QStringLiteral("F2")});
    dm_->LoginDatabase();
    // Logging in again replaces the row instead of adding one.
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT COUNT(*) FROM USUARIOLOGADO")), 1);
    EXPECT_EQ(StrOf(m, QStringLiteral("SELECT PDV_UUID FROM USUARIOLOGADO")), QStringLiteral("PDV9"));

    // A second connection on the same file sees none of the first connection's rows, and its own
    // insert is seen only by itself. So each connection reads only its own login row.
    auto second = SchemaDbManager(m.Database);
    EXPECT_EQ(IntOf(*second, QStringLiteral("SELECT COUNT(*) FROM USUARIOLOGADO")), 0);
    second->ExecuteSQL(QStringLiteral("INSERT INTO USUARIOLOGADO (USU_UUID) VALUES ('OUTRO')"));
    EXPECT_EQ(StrOf(m, QStringLiteral("SELECT LIST(USU_UUID) FROM USUARIOLOGADO")), QStringLiteral("U2"));
    EXPECT_EQ(StrOf(*second, QStringLiteral("SELECT LIST(USU_UUID) FROM USUARIOLOGADO")), QStringLiteral("OUTRO"));
    // The hooks are reset so they do not reach later tests.
    SetOpenTillProvider(nullptr);
    SetLoginKeys({});
}

// ---------------------------------------------------------------------------------------------
// Versions and upgrades.

class SchemaUpdateTest : public SchemaDbTest {
protected:
    // The database starts at version 2023.52.0, and servidor.ini makes the root a server, which
    // the update step requires.
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        db().ExecuteSQL(QStringLiteral("INSERT INTO SISTEMA (SIS_UUID, SIS_VERSAO1, SIS_VERSAO2, SIS_VERSAO3) VALUES ('S', 2023, 52, 0)"));
        writeFile(QStringLiteral("Configura/servidor.ini"), "");
    }
    // Update files are named upd_2023_52_<build>.txt, and B is the program's own build.
    static QByteArray Name(int build) { return "upd_2023_52_" + QByteArray::number(build) + ".txt"; }
    const int B = SisVersaoPrograma3;
};

// The database is at build B-6. B-7 is skipped and its file is kept. B-5 runs all three
// statements, including the last one that has no separator, so SUM(A) is 1+2=3. B+1 does not run
// and its file is deleted. leia-me.txt does not match the name pattern.
TEST_F(SchemaUpdateTest, ScriptsRunByBuildAndStampTheProgramVersion)
{
    TBVDBManager& m = db();
    SisUpdateVersaoDB(2023, 52, B - 6);
    writeFile(QStringLiteral("Update/update.sql"), "");
    writeFile(QStringLiteral("Configura/autosearch.ini"), "[x]\n");
    writeFile(QStringLiteral("Update/") + QString::fromLatin1(Name(B - 7)), "CREATE TABLE NUNCA (A INTEGER)@@FIM_DE_COMANDO_SQL@@\r\n");
    writeFile(QStringLiteral("Update/") + QString::fromLatin1(Name(B - 5)),
              "CREATE TABLE NOVA (A INTEGER)@@FIM_DE_COMANDO_SQL@@\r\nINSERT INTO NOVA (A) VALUES (1)@@FIM_DE_COMANDO_SQL@@\r\n"
              "INSERT INTO NOVA (A) VALUES (2)\r\n");
    writeFile(QStringLiteral("Update/") + QString::fromLatin1(Name(B + 1)), "CREATE TABLE FUTURA (A INTEGER)");
    writeFile(QStringLiteral("Update/leia-me.txt"), "texto");
    dm_->UpdateDatabase();
    EXPECT_FALSE(m.TableExists(QStringLiteral("NUNCA")));
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT SUM(A) FROM NOVA")), 3);
    EXPECT_FALSE(m.TableExists(QStringLiteral("FUTURA")));
    EXPECT_FALSE(QFileInfo::exists(rootPath(QStringLiteral("Update/")) + QString::fromLatin1(Name(B + 1))));
    EXPECT_TRUE(QFileInfo::exists(rootPath(QStringLiteral("Update/")) + QString::fromLatin1(Name(B - 7))));
    // After a good run, the database version equals the program version. The update.sql marker and
    // autosearch.ini are removed.
    EXPECT_EQ(SisVersaoNum(3), B);
    EXPECT_EQ(SisVersaoStr(), SisVersaoProgramaStr());
    EXPECT_FALSE(QFileInfo::exists(rootPath(QStringLiteral("Update/update.sql"))));
    EXPECT_FALSE(QFileInfo::exists(rootPath(QStringLiteral("Configura/autosearch.ini"))));
    // The new table got its synchronisation column.
    EXPECT_TRUE(m.FieldExists(QStringLiteral("SINCRO_DATAHORA"), QStringLiteral("NOVA")));
    const QStringList log = ProgressLog();
    EXPECT_TRUE(log.contains(QStringLiteral("STATUS pulando ") + QString::fromLatin1(Name(B - 7)) + QStringLiteral(" 1")));
    // The log records each file as skipped or processed, together with the number that follows its
    // name.
    EXPECT_TRUE(log.contains(QStringLiteral("STATUS processando ") + QString::fromLatin1(Name(B - 5)) + QStringLiteral(" 2")));
}

// The second statement fails. The version stays at B-6 and update.sql stays, so the update is
// tried again on the next start.
TEST_F(SchemaUpdateTest, FailingStatementStopsWithoutStampAndKeepsTheMarker)
{
    SisUpdateVersaoDB(2023, 52, B - 6);
    writeFile(QStringLiteral("Update/update.sql"), "");
    writeFile(QStringLiteral("Update/") + QString::fromLatin1(Name(B - 5)),
              "CREATE TABLE NOVA (A INTEGER)@@FIM_DE_COMANDO_SQL@@\r\nINSERT INTO TABELA_QUE_NAO_EXISTE VALUES (1)@@FIM_DE_COMANDO_SQL@@\r\n");
    dm_->UpdateDatabase();
    EXPECT_EQ(SisVersaoNum(3), B - 6);
    EXPECT_TRUE(QFileInfo::exists(rootPath(QStringLiteral("Update/update.sql"))));
    dialogs_->Clear();
    // The database is now behind the program, so SisPodeExecutar refuses. The data module ends
    // with exit code 0.
    EXPECT_FALSE(SisPodeExecutar());
    EXPECT_TRUE(dm_->Terminated());
    EXPECT_EQ(dm_->ExitCode(), 0);
}

// A workstation only deletes the update.sql marker. It runs no script and leaves the B+1 file in
// place.
TEST_F(SchemaUpdateTest, WorkstationDeletesOnlyTheMarker)
{
    QFile::remove(rootPath(QStringLiteral("Configura/servidor.ini")));
    SisUpdateVersaoDB(2023, 52, B - 6);
    writeFile(QStringLiteral("Update/update.sql"), "");
    writeFile(QStringLiteral("Update/") + QString::fromLatin1(Name(B + 1)), "CREATE TABLE FUTURA (A INTEGER)");
    dm_->UpdateDatabase();
    EXPECT_EQ(SisVersaoNum(3), B - 6);
    EXPECT_FALSE(QFileInfo::exists(rootPath(QStringLiteral("Update/update.sql"))));
    EXPECT_TRUE(QFileInfo::exists(rootPath(QStringLiteral("Update/")) + QString::fromLatin1(Name(B + 1))));
    // Without the marker nothing runs.
    writeFile(QStringLiteral("Configura/servidor.ini"), "");
    // With the marker gone, even a server runs nothing.
    dm_->UpdateDatabase();
    EXPECT_EQ(SisVersaoNum(3), B - 6);
}

// A database build below B is refused with the version message and exit code 0. B and builds above
// it are accepted.
TEST_F(SchemaUpdateTest, VersionChecksAndFixes)
{
    SisUpdateVersaoDB(2023, 52, B - 1);
    EXPECT_FALSE(SisPodeExecutar());
    EXPECT_EQ(dialogs_->LastText(), SisPodeExecutarMensagem(QStringLiteral("2023.52.%1").arg(B - 1)));
    EXPECT_EQ(dm_->ExitCode(), 0);
    for (int build : {B, B + 5}) {
        SisUpdateVersaoDB(2023, 52, build);
        EXPECT_TRUE(SisPodeExecutar()) << build;
    }
    // A stored year of 0 is replaced by the program's year, and the fourth version part reads 0.
    SisUpdateVersaoDB(0, 0, 385);
    EXPECT_EQ(SisVersaoNum(1), SisVersaoPrograma1);
    EXPECT_EQ(SisVersaoNum(4), 0);
    SisUpdateVersaoDB(2020, 47, 1);
    // SisCorrige rewrites the build of the 2020.47.1 version, which then reads 362.
    SisCorrige();
    EXPECT_EQ(SisVersaoNum(3), 362);
}

// ---------------------------------------------------------------------------------------------
// First data.

TEST_F(SchemaDbTestF, SeedFromSegmentFileWithTheTwoDigests)
{
    // In an empty database, FirstData takes the segment from segmento.ini and seeds the company,
    // the users and the version.
    TBVDBManager& m = db();
    EXPECT_EQ(dm_->DatabaseEmptiness(), TDatabaseEmptiness::Empty);
    writeFile(QStringLiteral("Configura/segmento.ini"), "[PADRAO]\nsegmento=gsComercio\n");
    EXPECT_TRUE(dm_->FirstData());
    EXPECT_FALSE(dm_->Terminated());
    EXPECT_EQ(StrOf(m, QStringLiteral("SELECT EMP_SEGMENTO FROM EMPRESA")), QStringLiteral("gsComercio"));
    // The codes go in as the salted access-code digest of the installation's salt.
    const QString salt = StrOf(m, QStringLiteral("SELECT SIS_SALT FROM SISTEMA"));
    // The installation gets a 32-character salt. The master and administrator codes are stored as
    // AccessCodeDigest of that salt.
    EXPECT_EQ(salt.size(), 32);
    EXPECT_EQ(StrOf(m, QStringLiteral("SELECT USU_PASSWORD FROM USUARIO WHERE USU_UUID = 'IDMASTER'")),
              AccessCodeDigest(AcessoCodigoMaster(), salt));
    EXPECT_EQ(StrOf(m, QStringLiteral("SELECT USU_PASSWORD FROM USUARIO WHERE USU_UUID = 'IDDEFAULT'")),
              AccessCodeDigest(AcessoCodigoAdministrador(), salt));
    EXPECT_EQ(StrOf(m, QStringLiteral("SELECT USU_IDINTERNO FROM USUARIO WHERE USU_UUID = 'IDMASTER'")), QStringLiteral("IDMASTER"));
    EXPECT_EQ(SisVersaoNum(3), SisVersaoPrograma3);
    // A database with a company is left alone.
    EXPECT_TRUE(dm_->StartDatabase());
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT COUNT(*) FROM EMPRESA")), 1);
}

TEST_F(SchemaDbTestF, NoSegmentOrFailedSeedStops)
{
    TBVDBManager& m = db();
    // A segment made only of spaces counts as none, so the chooser is asked. Its empty answer
    // makes FirstData fail with exit code 0.
    writeFile(QStringLiteral("Configura/segmento.ini"), "[PADRAO]\nsegmento=   \n");
    bool asked = false;
    SetSegmentChooser([&] { asked = true; return QString(); });
    EXPECT_FALSE(dm_->FirstData());
    EXPECT_TRUE(asked);
    EXPECT_EQ(dm_->ExitCode(), 0);
    SetSegmentChooser(nullptr);

    // A seed that fails stamps no version and stops with exit code 1.
    TdmDados other(nullptr, false);
    other.DBManager = SchemaDbManager(m.Database);
    m.ExecuteSQL(QStringLiteral("CREATE OR ALTER PROCEDURE SP_STARTDATABASE (A VARCHAR(30), B VARCHAR(64), C VARCHAR(64)) AS "
                                "BEGIN INSERT INTO EMPRESA (EMP_UUID) VALUES ('X'); EXECUTE STATEMENT 'SELECT * FROM NADA'; END"));
    writeFile(QStringLiteral("Configura/segmento.ini"), "[PADRAO]\nsegmento=gsPadaria\n");
    dialogs_->Clear();
    EXPECT_FALSE(other.FirstData());
    EXPECT_EQ(other.ExitCode(), 1);
    EXPECT_TRUE(dialogs_->LastText().startsWith(QStringLiteral("Falha ao iniciar a base de dados, a inicialização foi interrompida!")));
    // The company inserted inside the failing procedure is not kept, and no SISTEMA row is
    // stamped.
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT COUNT(*) FROM EMPRESA")), 0);
    EXPECT_EQ(IntOf(m, QStringLiteral("SELECT COUNT(*) FROM SISTEMA")), 0);
}

TEST_F(SchemaDbTestF, UnknownEmptinessStops)
{
    // With the connection closed, the emptiness count cannot be read, so the result is Unknown.
    // FirstData then stops with exit code 1 and a message.
    db().Connection->Disconnect();   // the count cannot be read
    EXPECT_EQ(dm_->DatabaseEmptiness(), TDatabaseEmptiness::Unknown);
    dialogs_->Clear();
    EXPECT_FALSE(dm_->FirstData());
    EXPECT_EQ(dm_->ExitCode(), 1);
    EXPECT_TRUE(dialogs_->Texts().contains(
        QStringLiteral("Não foi possível verificar se a base de dados está vazia, a inicialização foi interrompida!")));
}

// OLD.FDB is placed next to the database. FirstData copies its data through the data-pump hook
// instead of calling SP_STARTDATABASE, which is why USUARIO stays empty.
TEST_F(SchemaDbTestF, OldDatabaseIsCopiedInsteadOfSeeding)
{
    // The old database: a copy of the template with one company.
    const QString old = QFileInfo(db().Database).absolutePath() + QStringLiteral("/OLD.FDB");
    ASSERT_TRUE(QFile::copy(SchemaTemplatePath(), old));
    {
        auto o = SchemaDbManager(old);
        o->ExecuteSQL(QStringLiteral("INSERT INTO EMPRESA (EMP_UUID, EMP_FANTASIA) VALUES ('ANTIGA', 'Antiga')"));
    }
    writeFile(QStringLiteral("Configura/segmento.ini"), "[PADRAO]\nsegmento=gsComercio\n");
    // The database copy stands in for the manager's DataPump: the companies of the old file.
    QString pumpedFrom;
    // The hook receives the old file as source and the new one as target. It records the source
    // path so the test can check which file FirstData opened.
    SetDataPump([&](TBVDBManager& source, TBVDBManager& target) {
        pumpedFrom = source.Database;
        target.ExecuteSQL(QStringLiteral("INSERT INTO EMPRESA (EMP_UUID, EMP_FANTASIA) VALUES (:U, :F)"),
                          {{QStringLiteral("U"), source.GetValueString(QStringLiteral("SELECT EMP_UUID FROM EMPRESA"))},
                           {QStringLiteral("F"), source.GetValueString(QStringLiteral("SELECT EMP_FANTASIA FROM EMPRESA"))}});
    });
    EXPECT_TRUE(dm_->FirstData());
    // The hook is reset before the checks so that it cannot reach later tests.
    SetDataPump(nullptr);
    EXPECT_EQ(pumpedFrom, old);
    EXPECT_EQ(StrOf(db(), QStringLiteral("SELECT LIST(EMP_UUID) FROM EMPRESA")), QStringLiteral("ANTIGA"));
    EXPECT_EQ(IntOf(db(), QStringLiteral("SELECT COUNT(*) FROM USUARIO")), 0);   // SP_STARTDATABASE not called
}
