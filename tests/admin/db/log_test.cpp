// The system, query-speed and audit log modules on a database from the real scripts.
#include "caseevents.h"
#include "libDB.h"
#include "libformat.h"
#include "libsystem.h"
#include "log_formcapture.h"
#include "schemadb.h"
#include "uniDataLogDB.h"
#include "uniDataLogSIS.h"
#include "uniDataLogSpeed.h"
#include "uniTrataEvento.h"

#include <QFile>

namespace {
// Copies the three log module definitions from the source tree into the test root, resets the hub
// doubles, fixes the login keys and captures dialogs.
class LogDbTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        for (const char* f : {"logdb.xml", "logsis.xml", "logspeed.xml"})
            writeFile(QStringLiteral("Estrutura/") + QString::fromLatin1(f),
                      readSource(QStringLiteral("/data/Estrutura/") + QString::fromLatin1(f)));
        TrataEventoServices() = {};
        SetLoginKeysProvider([] { return TBVLoginKeys{QStringLiteral("USU1"), QStringLiteral("EMP1"), QStringLiteral("FUN1")}; });
        // Detail dialogs are then answered by the capture instead of waiting for a user.
        LogCaptureForms(&forms_);
    }
    void TearDown() override
    {
        // Removed first, because the installed script holds a pointer to forms_, which is
        // destroyed with the fixture.
        LogCaptureForms(nullptr);
        SetLoginKeysProvider(nullptr);
        SchemaDbTest::TearDown();
    }
    static QByteArray readSource(const QString& rel)
    {
        QFile f(SourceDir() + rel);
        // A file that cannot be opened yields an empty array, so the definition written is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString value(const QString& sql) { return db().GetValueString(sql); }
    TLogFormCapture forms_;
};
} // namespace

TEST_F(LogDbTest, AddLogStoresTheTextsAsGivenForTheLoggedCompany)
{
    // Single quotes and CR LF are stored unchanged; the details only gain the IP line in front,
    // and the company comes from the EMP1 login key.
    TCaseLogSIS::AddLog(QStringLiteral("TESTE"), QStringLiteral("Módulo 'x'"), QStringLiteral("Nome = D'Ávila\r\nSegunda linha"));
    EXPECT_EQ(db().GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM LOGSIS")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT LOS_OPERACAO FROM LOGSIS")), QStringLiteral("TESTE"));
    EXPECT_EQ(value(QStringLiteral("SELECT LOS_MODULO FROM LOGSIS")), QStringLiteral("Módulo 'x'"));
    EXPECT_EQ(value(QStringLiteral("SELECT LOS_DETALHES FROM LOGSIS")),
              QStringLiteral("IP: ") + sys_netip() + QStringLiteral("\r\nNome = D'Ávila\r\nSegunda linha"));
    EXPECT_EQ(value(QStringLiteral("SELECT EMP_UUID FROM LOGSIS")), QStringLiteral("EMP1"));
    EXPECT_FALSE(value(QStringLiteral("SELECT LOS_DATA FROM LOGSIS")).isEmpty());
}

TEST_F(LogDbTest, GeraLogStoresTheStatementAndTheSecondsUnderADecimalComma)
{
    // Precondition: with a decimal comma, 1.5 and 1234.25 must still be stored as numbers the
    // WHERE clauses below can match.
    ASSERT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
    TCaseLogSpeed speed;
    speed.GeraLog(QStringLiteral("Estatística do Período"), QStringLiteral("SELECT * FROM X WHERE A = 'B'"), 1.5);
    speed.GeraLog(QStringLiteral("Outra"), QStringLiteral("SELECT 1 FROM RDB$DATABASE"), 1234.25);
    EXPECT_EQ(db().GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM LOGSPEED")), 2);
    // Single quotes in the stored statement come back as double quotes.
    EXPECT_EQ(value(QStringLiteral("SELECT LOS_SQL FROM LOGSPEED WHERE LOS_SEGUNDOS = 1.5")), QStringLiteral("SELECT * FROM X WHERE A = \"B\""));
    EXPECT_EQ(value(QStringLiteral("SELECT LOS_MODULO FROM LOGSPEED WHERE LOS_SEGUNDOS = 1.5")), QStringLiteral("Estatística do Período"));
    EXPECT_EQ(db().GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM LOGSPEED WHERE LOS_SEGUNDOS = 1234.25")), 1);
    // The key is a 36-character UUID.
    EXPECT_EQ(value(QStringLiteral("SELECT CHAR_LENGTH(LOS_UUID) FROM LOGSPEED WHERE LOS_SEGUNDOS = 1.5")), QStringLiteral("36"));

    // The dataset and module forms: nothing without a dataset or a module.
    speed.GeraLog(QStringLiteral("Sem dataset"), static_cast<TBVDataset*>(nullptr), 1);
    speed.GeraLog(static_cast<TCaseForm*>(nullptr), 1);
    EXPECT_EQ(db().GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM LOGSPEED")), 2);
}

TEST_F(LogDbTest, StopwatchAnswersOnceAfterEachStart)
{
    TCaseLogSpeed speed;
    // Ending without a start returns 0.
    EXPECT_EQ(speed.EndLogTime(), 0.0);
    speed.StartLogTime();
    EXPECT_TRUE(speed.Timing);
    // The first end after a start returns the elapsed seconds, stops the watch and resets
    // StartTime, so a second end returns 0 again.
    const double first = speed.EndLogTime();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 3600.0);
    EXPECT_FALSE(speed.Timing);
    EXPECT_EQ(speed.StartTime, 0.0);
    EXPECT_EQ(speed.EndLogTime(), 0.0);
}

TEST_F(LogDbTest, DetailsDialogShowsTheControlsOfEachLog)
{
    TCaseLogSpeed speed;
    speed.GeraLog(QStringLiteral("Produtos"), QStringLiteral("SELECT * FROM PRODUTO WHERE A = 'B'"), 2.5);
    TCaseLogSIS::AddLog(QStringLiteral("SALVAR"), QStringLiteral("Produtos"), QStringLiteral("SALVOU"));
    ASSERT_TRUE(db().ExecuteSQL(QStringLiteral("INSERT INTO LOGDB (LOD_UUID, LOD_IP, LOD_TABELA, LOD_TIPO, LOD_DETALHES) "
                                               "VALUES ('L1', '10.0.0.1', 'PRODUTO', 'UPDATE', 'PRO_NOME: A -> B')")));
    // The audit rows of the actions run below are not wanted among the rows shown.
    TrataEventoServices().AddLog = [](const QString&, const QString&, const QString&) {};

    struct Case {
        TCaseForm* module;
        QStringList names;
        QString last;
    };
    TCaseLogSIS sis;
    TCaseLogDB logdb;
    const Case cases[] = {
        {&speed, {"edData", "edModulo", "edSegundos", "memSql"}, QStringLiteral("SELECT * FROM PRODUTO WHERE A = \"B\"")},
        {&sis, {"edData", "edEmpresa", "edUsuario", "edFuncionario", "edTabela", "edOpera", "memDet"},
         QStringLiteral("IP: ") + sys_netip() + QStringLiteral("\r\nSALVOU")},
        {&logdb, {"edData", "edEmpresa", "edUsuario", "edFuncionario", "edIP", "edTabela", "edTipo", "memDet"},
         QStringLiteral("PRO_NOME: A -> B")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module->DefinitionFile.toStdString());
        c.module->Start();   // on the data module's connection
        ASSERT_TRUE(c.module->OpenDataset());
        ASSERT_FALSE(c.module->Dataset->IsEmpty());
        // Through the module's own action, as the list window runs it.
        const int a = c.module->FindByID(QStringLiteral("ADETALHES"), 0);
        ASSERT_GE(a, 0);
        forms_.Shown = 0;
        // Raised as the list window would, through the module's own event handler, with the action
        // as item.
        c.module->DoCaseEvent(QStringLiteral("ADETALHES"), cekAction, 0, c.module->Actions[size_t(a)].get());
        EXPECT_EQ(forms_.Shown, 1);
        EXPECT_EQ(forms_.Caption, QStringLiteral("Detalhes da Operação"));
        EXPECT_EQ(forms_.Names, c.names);
        ASSERT_FALSE(forms_.Values.isEmpty());
        // The last control's text has LF turned into CR LF and any CR CR LF collapsed back, so
        // either line ending compares equal to the expected text.
        EXPECT_EQ(forms_.Values.last().replace(QLatin1Char('\n'), QLatin1String("\r\n")).replace(QLatin1String("\r\r\n"), QLatin1String("\r\n")), c.last);
    }
    // The LOGDB row's IP column appears among the captured values.
    EXPECT_TRUE(forms_.Values.contains(QStringLiteral("10.0.0.1")));

    // Another module gets an empty dialog.
    TCaseLogSIS other;
    other.Start();
    other.ID = QStringLiteral("OUTRO");
    DetalhesLog(&other);
    EXPECT_TRUE(forms_.Names.isEmpty());
}
