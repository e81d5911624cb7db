// Database copy between two embedded Firebird databases, and the cloned managers and connections
// through which the copy reaches the second database.
#include "firebirdtestdb.h"
#include "testsupport.h"

#include "libDB.h"
#include "libProgress.h"
#include "libfiles.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Deterministic byte pattern: byte i is (i*31 + seed) mod 256, so seed 7 starts 7, 38, 69.
// Different seeds give different blobs for comparison.
QByteArray bytes(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = char((i * 31 + seed) % 256);
    return b;
}

}   // namespace

// Each test gets two fresh embedded databases; src_ and tgt_ point at their managers and are valid
// only until TearDown resets the databases.
class DBPumpTest : public MercatorTest {
protected:
    // The databases are checked to be usable before either manager pointer is taken.
    void SetUp() override
    {
        MercatorTest::SetUp();
        source_ = std::make_unique<FirebirdTestDb>();
        target_ = std::make_unique<FirebirdTestDb>();
        ASSERT_TRUE(source_->Ok()) << source_->Error().toStdString();
        ASSERT_TRUE(target_->Ok()) << target_->Error().toStdString();
        src_ = &source_->Manager();
        tgt_ = &target_->Manager();
        // Progress lines are cleared so that later checks see only this test's messages.
        ProgressLogClear();
    }
    void TearDown() override
    {
        // Both databases are released before the base class tears down.
        source_.reset();
        target_.reset();
        MercatorTest::TearDown();
    }
    // Fails the test with the SQL text and the manager's error when a statement does not run.
    static void exec(TBVDBManager* m, const QString& sql, const TBVParams& p = {})
    {
        ASSERT_TRUE(m->ExecuteSQL(sql, p)) << sql.toStdString() << " -> " << m->LastError().toStdString();
    }
    // Refused rows are recorded in this file; a copy without errors does not create it.
    QString errorFile() const { return FileDirLogs() + QStringLiteral("datapump.txt"); }
    QString triggerActive(const QString& name)
    {
        return tgt_->GetValueString(QStringLiteral("SELECT IIF(COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0, 'A', 'I') "
                                                   "FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :N"),
                                    {{QStringLiteral("N"), name}});
    }
    // The two tables and generator of the copy tests.
    void makeSchema()
    {
        // Source CLIENTE has SO_ORIGEM, which the target lacks, and a plain NOME_UP where the
        // target's is computed.
        exec(src_, QStringLiteral("CREATE TABLE CLIENTE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), "
                                  "FOTO BLOB SUB_TYPE BINARY, SO_ORIGEM INTEGER, NOME_UP VARCHAR(40))"));
        exec(src_, QStringLiteral("CREATE TABLE PRODUTO (COD VARCHAR(10) NOT NULL PRIMARY KEY, PRECO NUMERIC(15,2), "
                                  "CADASTRO TIMESTAMP)"));
        // A table only in the source with one row: the copy must neither create it nor count it.
        exec(src_, QStringLiteral("CREATE TABLE SO_NA_ORIGEM (ID INTEGER NOT NULL PRIMARY KEY)"));
        exec(src_, QStringLiteral("INSERT INTO SO_NA_ORIGEM VALUES (1)"));
        // The source's GEN_CLIENTE stands at 120; GEN_SO_ORIGEM exists only in the source.
        exec(src_, QStringLiteral("CREATE SEQUENCE GEN_CLIENTE"));
        exec(src_, QStringLiteral("ALTER SEQUENCE GEN_CLIENTE RESTART WITH 120"));
        exec(src_, QStringLiteral("CREATE SEQUENCE GEN_SO_ORIGEM"));

        // A table only in the target, which the copy must cope with.
        exec(tgt_, QStringLiteral("CREATE TABLE cliente_tmp (X INTEGER)"));   // a table the source lacks
        // Target CLIENTE adds SO_DESTINO with a default and a computed NOME_UP, so only ID, NOME
        // and FOTO are both shared and writable.
        exec(tgt_, QStringLiteral("CREATE TABLE CLIENTE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), "
                                  "FOTO BLOB SUB_TYPE BINARY, SO_DESTINO VARCHAR(5) DEFAULT 'def', NOME_UP COMPUTED BY (UPPER(NOME)))"));
        exec(tgt_, QStringLiteral("CREATE TABLE PRODUTO (COD VARCHAR(10) NOT NULL PRIMARY KEY, PRECO NUMERIC(15,2), "
                                  "CADASTRO TIMESTAMP)"));
        exec(tgt_, QStringLiteral("CREATE SEQUENCE GEN_CLIENTE"));
        exec(tgt_, QStringLiteral("ALTER SEQUENCE GEN_CLIENTE RESTART WITH 5"));
        // An active trigger that rewrites NOME. Had it fired during the copy, copied names would
        // read 'TRIGGER'.
        exec(tgt_, QStringLiteral("CREATE TRIGGER TR_CLIENTE_BI FOR CLIENTE ACTIVE BEFORE INSERT OR UPDATE AS "
                                  "BEGIN NEW.NOME = 'TRIGGER'; END"));
        // An inactive trigger that must still be inactive after the triggers are restored.
        exec(tgt_, QStringLiteral("CREATE TRIGGER TR_PRODUTO_OFF FOR PRODUTO INACTIVE BEFORE INSERT AS "
                                  "BEGIN NEW.PRECO = 0; END"));
    }
    std::unique_ptr<FirebirdTestDb> source_, target_;
    TBVDBManager* src_ = nullptr;
    TBVDBManager* tgt_ = nullptr;
};

// A full copy writes only shared tables and columns, advances shared generators and restores the
// triggers. The progress total 210 is 150 + 60, leaving out SO_NA_ORIGEM's row. Every 100th row
// overall is reported: row 100 of CLIENTE is 100, and row 50 of PRODUTO is 150 + 50 = 200.
TEST_F(DBPumpTest, CopiesCommonTablesAndColumnsThenAdvancesGeneratorsAndRestoresTriggers)
{
    makeSchema();
    const QByteArray photo = bytes(5000, 7);
    // 150 clients, all with the same photo except id 2, whose photo is null.
    for (int i = 1; i <= 150; ++i)
        exec(src_, QStringLiteral("INSERT INTO CLIENTE (ID, NOME, FOTO, SO_ORIGEM, NOME_UP) VALUES (:ID, :NOME, :FOTO, 1, 'x')"),
             {{QStringLiteral("ID"), i},
              {QStringLiteral("NOME"), QStringLiteral("Cliente %1 D'Ávila").arg(i)},
              {QStringLiteral("FOTO"), i == 2 ? QVariant() : QVariant(photo)}});
    // The price is i*100 + 99 at scale 2, so P7 gets 7.99.
    for (int i = 1; i <= 60; ++i)
        exec(src_, QStringLiteral("INSERT INTO PRODUTO VALUES (:COD, :PRECO, :CAD)"),
             {{QStringLiteral("COD"), QStringLiteral("P%1").arg(i)},
              {QStringLiteral("PRECO"), QVariant::fromValue(TBVNumeric(i * 100 + 99, 2))},
              {QStringLiteral("CAD"), QDateTime(QDate(2024, 1, 31), QTime(13, 14, 15, 678))}});
    // A row the target has already: updated, not doubled.
    exec(tgt_, QStringLiteral("INSERT INTO CLIENTE (ID, NOME) VALUES (1, 'velho')"));
    // This row exists only in the target and is written while its trigger is active, so its name
    // becomes 'TRIGGER'.
    exec(tgt_, QStringLiteral("INSERT INTO CLIENTE (ID, NOME) VALUES (999, 'so no destino')"));

    // The first-start way: the main manager cloned, over a cloned connection to the other file.
    std::unique_ptr<TBVDBManager> old = TBVDBManager::CloneDatamanager(*tgt_);
    ASSERT_TRUE(old);
    old->Connection = TBVDBManager::CloneConnection(*tgt_->Connection);
    ASSERT_TRUE(old->Connection);
    old->Database = source_->Path();
    old->Connection->Database = source_->Path();
    old->Connection->Connect();
    dialogs_->Clear();
    // The manager called is the one read from, and the argument is the one written to.
    old->DataPump(*tgt_);
    old->Connection->Disconnect();
    old.reset();
    // The target's own connection is still open after the copy.
    EXPECT_TRUE(tgt_->Connection->Connected());

    // A clean copy shows exactly one dialog: the closing information message.
    ASSERT_EQ(dialogs_->Requests().size(), 1) << dialogs_->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs_->Requests()[0].kind, TDialogKind::Info);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Cópia de base de dados finalizada!"));
    // Nothing was refused, so no error file is created.
    EXPECT_FALSE(QFile::exists(errorFile()));

    // 150 copied rows plus the target-only 999 make 151, and id 1 now has the source's name.
    EXPECT_EQ(tgt_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM CLIENTE")), 151);
    EXPECT_EQ(tgt_->GetValueString(QStringLiteral("SELECT NOME FROM CLIENTE WHERE ID = 1")), QStringLiteral("Cliente 1 D'Ávila"));
    // SO_DESTINO is not in the source, so copied rows get its default.
    EXPECT_EQ(tgt_->GetValueString(QStringLiteral("SELECT SO_DESTINO FROM CLIENTE WHERE ID = 150")), QStringLiteral("def"));
    // A computed column of the target is left out.
    EXPECT_EQ(tgt_->GetValueString(QStringLiteral("SELECT NOME_UP FROM CLIENTE WHERE ID = 1")), QStringLiteral("CLIENTE 1 D'ÁVILA"));
    // Left alone (its name was set by the target's trigger when it was written).
    EXPECT_EQ(tgt_->GetValueString(QStringLiteral("SELECT NOME FROM CLIENTE WHERE ID = 999")), QStringLiteral("TRIGGER"));
    // Two null photos: id 2 from the source, and 999, which never had one.
    EXPECT_EQ(tgt_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM CLIENTE WHERE FOTO IS NULL")), 2);   // ids 2 and 999
    auto q = tgt_->CreateQuery(QStringLiteral("SELECT FOTO FROM CLIENTE WHERE ID = 3"));
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsBytes(), photo);
    // The numeric value reads back as text with a comma decimal.
    EXPECT_EQ(tgt_->GetValueString(QStringLiteral("SELECT PRECO FROM PRODUTO WHERE COD = 'P7'")), QStringLiteral("7,99"));
    // The fraction of a second survives the copy.
    EXPECT_EQ(tgt_->GetValueString(QStringLiteral("SELECT CAST(CADASTRO AS VARCHAR(30)) FROM PRODUTO WHERE COD = 'P7'")),
              QStringLiteral("2024-01-31 13:14:15.6780"));
    // The table only in the source is not created in the target.
    EXPECT_FALSE(tgt_->TableExists(QStringLiteral("SO_NA_ORIGEM")));

    // Generators: the target's is advanced by the source's value; one the target lacks is left.
    EXPECT_EQ(tgt_->IncGenerator(QStringLiteral("GEN_CLIENTE"), 0), 125);
    // The source generator keeps 120; only the target's is advanced, 5 + 120 = 125.
    EXPECT_EQ(src_->IncGenerator(QStringLiteral("GEN_CLIENTE"), 0), 120);
    // Triggers: off during the copy, back to their earlier states after it.
    EXPECT_EQ(triggerActive(QStringLiteral("TR_CLIENTE_BI")), QStringLiteral("A"));
    EXPECT_EQ(triggerActive(QStringLiteral("TR_PRODUTO_OFF")), QStringLiteral("I"));

    // Progress: the total counts the copied tables only; every 100th row visited, counted across tables.
    EXPECT_EQ(ProgressLog(), (QStringList{QStringLiteral("START Copiando base de dados 210"),
                                          QStringLiteral("STATUS Copiando registro 100 da tabela CLIENTE (total: 100 de 210) 100"),
                                          QStringLiteral("STATUS Copiando registro 50 da tabela PRODUTO (total: 200 de 210) 200"),
                                          QStringLiteral("FINISH")}));
}

// Several large blobs in one row, including a text memo holding a quote and a semicolon, must
// arrive byte for byte.
TEST_F(DBPumpTest, RowsWithLargeBlobsTravelWhole)
{
    const QString ddl = QStringLiteral("CREATE TABLE FOTOS (ID INTEGER NOT NULL PRIMARY KEY, F1 BLOB SUB_TYPE BINARY, "
                                       "F2 BLOB SUB_TYPE BINARY, MEMO BLOB SUB_TYPE TEXT)");
    exec(src_, ddl);
    exec(tgt_, ddl);
    // 100000 bytes each, with different seeds so the two columns cannot be mistaken for each
    // other.
    const QByteArray a = bytes(100000, 1), b = bytes(100000, 2);
    const QString memo = QString(80000, QLatin1Char('m')) + QStringLiteral(" ação ';");
    exec(src_, QStringLiteral("INSERT INTO FOTOS VALUES (1, :A, :B, :M)"),
         {{QStringLiteral("A"), a}, {QStringLiteral("B"), b}, {QStringLiteral("M"), memo}});
    // A copy of one table with no generators or triggers, called directly on the source manager.
    src_->DataPump(*tgt_);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Cópia de base de dados finalizada!"));
    auto q = tgt_->CreateQuery(QStringLiteral("SELECT F1, F2, MEMO FROM FOTOS"));
    q->Open();
    ASSERT_FALSE(q->IsEmpty());
    EXPECT_EQ(q->Fields(0)->AsBytes(), a);
    EXPECT_EQ(q->Fields(1)->AsBytes(), b);
    EXPECT_EQ(q->Fields(2)->AsString(), memo);
}

// Rows the target refuses are written to the error file and the rest still go in. Naming one table
// copies only that table and leaves generators alone.
TEST_F(DBPumpTest, RefusedRowsGoToTheErrorFileAndOneTableLeavesGeneratorsAlone)
{
    makeSchema();
    // The target only accepts prices below 50, so the source rows priced 99 are refused.
    exec(tgt_, QStringLiteral("ALTER TABLE PRODUTO ADD CONSTRAINT CK_PRECO CHECK (PRECO < 50)"));
    // 1200 rows, two of them refused by the target (the 3rd and the 603rd), in different batches.
    exec(src_, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1200) DO BEGIN "
                              "INSERT INTO PRODUTO VALUES (LPAD(:I, 4, '0'), IIF(MOD(:I, 600) = 3, 99, 10), NULL); "
                              "I = I + 1; END END"));
    // A client row in the source; the table filter must keep it out of the target.
    exec(src_, QStringLiteral("INSERT INTO CLIENTE (ID, NOME) VALUES (1, 'x')"));
    // Old content must be replaced: the file ends up holding only this run's two entries.
    writeFile(QStringLiteral("Logs/datapump.txt"), "old run\r\n");   // a previous run's file goes first

    dialogs_->Clear();
    // The lowercase name still selects PRODUTO.
    src_->DataPump(*tgt_, QStringLiteral("produto"));

    // No dialog per row: only the closing warning.
    ASSERT_EQ(dialogs_->Requests().size(), 1) << dialogs_->Texts().join(QLatin1Char('\n')).toStdString();
    // Refused rows turn the closing dialog into a warning that points to the error file.
    EXPECT_EQ(dialogs_->Requests()[0].kind, TDialogKind::Warning);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Cópia de base de dados finalizada, porém com erros!\r\n"
                                                   "Consulte o arquivo \"") +
                                        errorFile() + QStringLiteral("\" para mais detalhes!"));
    // 1200 rows less the 2 refused rows leave 1198.
    EXPECT_EQ(tgt_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM PRODUTO")), 1198);
    EXPECT_EQ(tgt_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE COD IN ('0003', '0603')")), 0);
    // Neighbours of the refused rows and the last row all arrived, so a refusal does not drop the
    // rest of its batch.
    EXPECT_EQ(tgt_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE COD IN ('0002', '0604', '1200')")), 3);
    // Only the named table; no generator moved.
    EXPECT_EQ(tgt_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM CLIENTE")), 0);
    // GEN_CLIENTE still reads the target's 5, and the triggers keep their states.
    EXPECT_EQ(tgt_->IncGenerator(QStringLiteral("GEN_CLIENTE"), 0), 5);
    EXPECT_EQ(triggerActive(QStringLiteral("TR_CLIENTE_BI")), QStringLiteral("A"));
    EXPECT_EQ(triggerActive(QStringLiteral("TR_PRODUTO_OFF")), QStringLiteral("I"));

    const QStringList lines = QString::fromUtf8(readFile(QStringLiteral("Logs/datapump.txt"))).split(QStringLiteral("\r\n"));
    // Two entries of six lines each: header, date/time, table, row number, message, dashes. Each
    // line ends in CR LF, so the split gives 13 parts, the last empty, and the old run's line is
    // gone.
    ASSERT_EQ(lines.size(), 13) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[6], QStringLiteral("ERRO COPIANDO TABELA!"));
    // The second entry begins at part 6, and its row number sits three lines further down.
    EXPECT_EQ(lines[9], QStringLiteral("REGISTRO: 603"));
    EXPECT_EQ(lines[0], QStringLiteral("ERRO COPIANDO TABELA!"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^DATA/HORA: \\d\\d/\\d\\d/\\d{4} - \\d\\d:\\d\\d:\\d\\d$")).match(lines[1]).hasMatch())
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("TABELA: PRODUTO"));
    EXPECT_EQ(lines[3], QStringLiteral("REGISTRO: 3"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("MENSAGEM: ")) && lines[4].contains(QStringLiteral("CK_PRECO")))
        << lines[4].toStdString();
    // Each entry ends with a row of 42 dashes.
    EXPECT_EQ(lines[5], QString(42, QLatin1Char('-')));
    EXPECT_EQ(lines[12], QString());
}

// CloneDatamanager shares the original's connection object, while CloneConnection makes a separate
// unconnected copy with the same settings.
TEST_F(DBPumpTest, ClonesShareOrCopyTheConnection)
{
    tgt_->Database = target_->Path();
    std::unique_ptr<TBVDBManager> clone = TBVDBManager::CloneDatamanager(*tgt_);
    ASSERT_TRUE(clone);
    // Same connection object, so queries on the clone run over the original's connection.
    EXPECT_EQ(clone->Connection.get(), tgt_->Connection.get());
    EXPECT_EQ(clone->Database, tgt_->Database);
    EXPECT_EQ(clone->HostName, tgt_->HostName);
    EXPECT_EQ(clone->Password, tgt_->Password);
    EXPECT_EQ(clone->Port, tgt_->Port);
    EXPECT_EQ(clone->Protocol, tgt_->Protocol);
    EXPECT_EQ(clone->User, tgt_->User);
    EXPECT_EQ(clone->GetValueInteger(QStringLiteral("SELECT 7 FROM RDB$DATABASE")), 7);
    // Destroying the clone leaves the shared connection open and usable.
    clone.reset();   // the connection stays
    EXPECT_TRUE(tgt_->Connection->Connected());
    EXPECT_EQ(tgt_->GetValueInteger(QStringLiteral("SELECT 8 FROM RDB$DATABASE")), 8);

    // An extra property is added to prove that the whole property list is copied.
    tgt_->Connection->Properties << QStringLiteral("isc_tpb_lock_timeout=3");
    std::shared_ptr<TBVConnection> c = TBVDBManager::CloneConnection(*tgt_->Connection);
    ASSERT_TRUE(c);
    const TBVConnection& o = *tgt_->Connection;
    EXPECT_NE(c.get(), &o);
    // The copy starts disconnected and can connect on its own.
    EXPECT_FALSE(c->Connected());
    EXPECT_EQ(c->AutoCommit, o.AutoCommit);
    EXPECT_EQ(c->ClientCodepage, o.ClientCodepage);
    EXPECT_EQ(c->ControlsCodePage, o.ControlsCodePage);
    EXPECT_EQ(c->Database, o.Database);
    EXPECT_EQ(c->HostName, o.HostName);
    EXPECT_EQ(c->LibraryLocation, o.LibraryLocation);
    EXPECT_EQ(c->LoginPrompt, o.LoginPrompt);
    EXPECT_EQ(c->Password, o.Password);
    EXPECT_EQ(c->Port, o.Port);
    EXPECT_EQ(c->Properties, o.Properties);
    // The copied list also holds isc_tpb_wait, so the original's list holds it too.
    EXPECT_TRUE(c->Properties.contains(QStringLiteral("isc_tpb_wait")));
    EXPECT_EQ(c->Protocol, o.Protocol);
    EXPECT_EQ(c->TransactIsolationLevel, o.TransactIsolationLevel);
    EXPECT_EQ(c->User, o.User);
    c->Connect();
    EXPECT_TRUE(c->Connected());
    c->Disconnect();
}

// A table that cannot be written gets one entry in the error file, and the copy moves on to the
// next table.
TEST_F(DBPumpTest, ATableThatCannotBeWrittenIsRecordedOnceAndTheCopyGoesOn)
{
    for (TBVDBManager* m : {src_, tgt_}) {
        // The same schema on both sides: SEMCHAVE without a primary key, COMCHAVE with one.
        exec(m, QStringLiteral("CREATE TABLE SEMCHAVE (X INTEGER)"));
        exec(m, QStringLiteral("CREATE TABLE COMCHAVE (ID INTEGER NOT NULL PRIMARY KEY)"));
    }
    for (int i = 1; i <= 3; ++i) {
        exec(src_, QStringLiteral("INSERT INTO SEMCHAVE VALUES (:X)"), {{QStringLiteral("X"), i}});
        exec(src_, QStringLiteral("INSERT INTO COMCHAVE VALUES (:X)"), {{QStringLiteral("X"), i}});
    }
    dialogs_->Clear();
    // Ends with one warning; COMCHAVE's three rows still reach the target.
    src_->DataPump(*tgt_);
    ASSERT_EQ(dialogs_->Requests().size(), 1) << dialogs_->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs_->Requests()[0].kind, TDialogKind::Warning);
    EXPECT_EQ(tgt_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM COMCHAVE")), 3);
    const QStringList lines = QString::fromUtf8(readFile(QStringLiteral("Logs/datapump.txt"))).split(QStringLiteral("\r\n"));
    // One six-line entry plus the empty part after the final CR LF makes 7. Row number 0 marks the
    // table as a whole rather than a single row.
    ASSERT_EQ(lines.size(), 7) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("TABELA: SEMCHAVE"));
    EXPECT_EQ(lines[3], QStringLiteral("REGISTRO: 0"));
}
