// The data module's start-up sequence by start mode, on a copy of the schema template opened with
// the embedded engine through "conexao.ini"; the modules above the core are test doubles.
#include "firebirdtestdb.h"
#include "schemadb.h"
#include "startupsteps.h"

#include "datamodule.h"
#include "libApplication.h"
#include "libcrypt.h"
#include "libfiles.h"
#include "libfirebird.h"
#include "libprocess.h"
#include "libtrace.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <signal.h>

namespace {

// Shortcuts that read one text or integer cell through a manager's query helpers, for the
// assertions below.
QString StrOf(TBVDBManager& m, const QString& sql) { return m.GetValueString(sql); }
int IntOf(TBVDBManager& m, const QString& sql) { return m.GetValueInteger(sql); }

// The step texts of the last section of "inicializa.txt".
QStringList LastSection(const QByteArray& file)
{
    // The progress file ends lines with CRLF. A line of exactly 50 '#' opens each section.
    const QStringList lines = QString::fromUtf8(file).split(QStringLiteral("\r\n"));
    // With no separator line, lastIndexOf gives -1, so the loop starts at 0 and takes the whole
    // file.
    const qsizetype start = lines.lastIndexOf(QString(50, QLatin1Char('#')));
    QStringList out;
    for (qsizetype i = start + 1; i < lines.size(); ++i) {
        // "dd/mm/yyyy - hh:nn:ss - text"
        const QString& l = lines[i];
        // The date-time prefix "dd/mm/yyyy - hh:nn:ss - " is 10 + 3 + 8 + 3 = 24 characters. Lines
        // of 24 or fewer, such as the empty piece after the final CRLF, carry no step text and are
        // skipped.
        if (l.size() > 24) out << l.mid(24);
    }
    return out;
}

// The steps written first by every start that reaches the database. Tests append their mode's
// steps to copies of it.
const QStringList& kCommonSteps = StartupDatabaseSteps();

}  // namespace

// A seeded database as the program's, reached through "conexao.ini" (empty host: embedded).
class DataModuleStartupTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // If the base fixture could not prepare the database, nothing below may run.
        if (HasFatalFailure()) return;
        writeFile(QStringLiteral("Configura/segmento.ini"), "[PADRAO]\nsegmento=gsComercio\n");
        // The base fixture's data module seeds the database. It is then disconnected and dropped,
        // so each start() builds a fresh module that opens the file itself through conexao.ini.
        ASSERT_TRUE(dm_->FirstData());
        db().Connection->Disconnect();
        dm_.reset();
        // Database names this test's copy of the schema, so the module under test and aux_ work on
        // the same file.
        writeFile(QStringLiteral("Configura/conexao.ini"),
                  "[conexao]\nHost=\nPort=0\nProtocol=firebird\nDatabase=" + FirebirdDatabase.toUtf8() + "\n");
        aux_ = SchemaDbManager(FirebirdDatabase);
        // Dialogs raised while seeding must not count against the tests' dialog checks.
        dialogs_->Clear();
    }
    void TearDown() override
    {
        // The helper connection is closed before the base fixture tears the database down.
        if (aux_) aux_->Connection->Disconnect();
        aux_.reset();
        // The service hooks, the Firebird service doubles, the login keys and the arguments are
        // process-wide. They are reset so one test's doubles never reach the next.
        DataModuleServices() = {};
        SetFirebirdServiceControl({});
        SetLoginKeys({});
        ApplicationSetArguments({});
        SchemaDbTest::TearDown();
    }
    // Runs the sequence with the given command-line words; the progress lines it wrote are in steps_.
    void start(const QStringList& args)
    {
        ApplicationSetArguments(args);
        // The arguments and the terminated state are process-wide, so each run starts from the
        // given words and a cleared stop.
        ApplicationResetTerminated();
        // A previous run's module is disconnected before it is replaced, so only one module holds
        // the database.
        if (dm_ && dm_->zConnection->Connected()) dm_->zConnection->Disconnect();
        dm_.reset();
        dm_ = std::make_unique<TdmDados>(nullptr, false);
        // The marker line at level 0 becomes the first line of the section under test. start()
        // removes it again below.
        TraceStartupLine(QStringLiteral("teste"), 0);
        // The file as it was before the sequence. Comparing against it shows whether the sequence
        // wrote the file itself.
        const QByteArray before = readFile(QStringLiteral("Logs/inicializa.txt"));
        dm_->DataModuleCreate();
        // A sequence that wrote the progress file itself (level 2) ended its section.
        const bool written = readFile(QStringLiteral("Logs/inicializa.txt")) != before;
        // Otherwise the sequence's lines were not yet in the file, and a level-2 line writes the
        // section out.
        if (!written) TraceStartupLine(QStringLiteral("fim do teste"), 2);
        steps_ = LastSection(readFile(QStringLiteral("Logs/inicializa.txt")));
        ASSERT_FALSE(steps_.isEmpty());
        // The section begins with the marker from above.
        steps_.removeFirst();   // "teste"
        // The closing marker is there only when this method added it.
        if (!written) steps_.removeLast();   // "fim do teste"
    }
public:
    // A login double: logs the user in with these keys and answers 'answer'.
    void installLogin(bool answer)
    {
        // The double counts its calls, so tests can prove that a mode skipped the login. On
        // success, the keys it sets are the ones later found in USUARIOLOGADO.
        DataModuleServices().UsuarioLogin = [this, answer] {
            ++logins_;
            if (answer) SetLoginKeys({QStringLiteral("USU1"), QStringLiteral("EMP1"), QStringLiteral("FUN1")});
            return answer;
        };
    }
    void setConfig(const QString& key, const QString& value)
    {
        // UPDATE OR INSERT … MATCHING makes this an upsert, so a loop can set the same key again
        // in each case.
        ASSERT_TRUE(aux().ExecuteSQL(QStringLiteral("UPDATE OR INSERT INTO AJUSTE (AJU_UUID, AJU_VALOR) VALUES (:K, :V) MATCHING (AJU_UUID)"),
                                     {{QStringLiteral("K"), key}, {QStringLiteral("V"), value}}))
            << aux().LastError().toStdString();
    }
    // A connection of its own for the rows the tests prepare and read (not the logged-user row).
    TBVDBManager& aux() { return *aux_; }
    // Opened in SetUp on the same database file as the module under test, and closed in TearDown.
    std::unique_ptr<TBVDBManager> aux_;
    QStringList steps_;
    // Number of calls to the installLogin double. installLogin does not reset it.
    int logins_ = 0;
};

// Tools mode sets the default ids without calling the login, skips the log clean-up, creates no
// site manager, and adds only the apply-login step after the common steps.
TEST_F(DataModuleStartupTest, ToolsModeLogsInAsDefaultWithoutLoginCleanUpOrSite)
{
    installLogin(true);
    // Rows written before: an old log row and the clean-up setting.
    setConfig(QStringLiteral("cfgLogApagarDias"), QStringLiteral("30"));
    // A row 400 days old is past the 30-day setting. It must still be there afterwards, which
    // shows that no clean-up ran.
    aux().ExecuteSQL(QStringLiteral("INSERT INTO LOGDB (LOD_UUID, LOD_DATA) VALUES ('L1', CURRENT_DATE - 400)"));
    start({QStringLiteral("tools")});

    EXPECT_FALSE(dm_->Terminated());
    EXPECT_TRUE(dm_->LoginCompleted());
    EXPECT_EQ(logins_, 0);
    // COALESCE turns a null PDV_UUID into the text NULL, so one string shows all four columns.
    EXPECT_EQ(StrOf(db(), QStringLiteral("SELECT USU_UUID || '|' || EMP_UUID || '|' || FUN_UUID || '|' || COALESCE(PDV_UUID, 'NULL') "
                                         "FROM USUARIOLOGADO")),
              QStringLiteral("IDDEFAULT|IDDEFAULT|IDDEFAULT|NULL"));
    EXPECT_EQ(IntOf(aux(), QStringLiteral("SELECT COUNT(*) FROM LOGDB WHERE LOD_UUID = 'L1'")), 1);
    EXPECT_EQ(dm_->SiteManager, nullptr);
    QStringList want = kCommonSteps;
    want << QStringLiteral("aplicando login ao banco de dados");
    EXPECT_EQ(steps_, want);
    EXPECT_TRUE(dialogs_->Texts().isEmpty()) << dialogs_->Texts().join('\n').toStdString();
    // The manager is the data module's, over its connection, with the settings of the start-up.
    EXPECT_EQ(dm_->DBManager->Connection, dm_->zConnection);
    EXPECT_FALSE(dm_->DBManager->Server);
    // The client library is expected to sit in the program's folder, as DataClientLibraryLocation
    // builds it.
    EXPECT_TRUE(dm_->DBManager->LibraryLocation.endsWith(QStringLiteral("libfbclient.so.2")));
}

// cfgLogApagarDias governs LOGDB, LOGSIS and LOGSPEED; cfgLogApagarDiasComandas governs PDVLOG.
// Rows older than N days go: with "30", ages 29 and 30 stay and 31 goes. "1.000" is 1000 days, so
// 999 stays and 1001 goes. "2,0" keeps only age 0. Zero, negative, empty or non-numeric values
// keep every row.
TEST_F(DataModuleStartupTest, MainModeCleansLogsOlderThanTheSettingDays)
{
    installLogin(true);
    struct Case {
        const char* dias;
        const char* comandas;
        QList<int> logsLeft;     // ages in days of the rows left in LOGDB, LOGSIS and LOGSPEED
        QList<int> pdvLeft;      // ... in PDVLOG
    } cases[] = {
        {"30", "0", {0, 29, 30}, {0, 29, 30, 31, 999, 1001}},
        {"1.000", "30", {0, 29, 30, 31, 999}, {0, 29, 30}},
        {"0", "-5", {0, 29, 30, 31, 999, 1001}, {0, 29, 30, 31, 999, 1001}},
        {"abc", "", {0, 29, 30, 31, 999, 1001}, {0, 29, 30, 31, 999, 1001}},
        {"-5", "2,0", {0, 29, 30, 31, 999, 1001}, {0}},
    };
    // The ages straddle both boundaries used by the cases: 29/30/31 and 999/1001.
    const QList<int> ages = {0, 29, 30, 31, 999, 1001};
    // Cleared so the trace line checked after the loop reaches TraceBufferText().
    TraceBlocked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dias) + " / " + c.comandas);
        // Each case refills the tables from empty, so a case does not inherit the previous case's
        // deletions.
        for (const char* t : {"LOGDB", "LOGSIS", "LOGSPEED", "PDVLOG"}) aux().ExecuteSQL(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        for (int age : ages) {
            const QDate d = QDate::currentDate().addDays(-age);
            // The key "T<age>" carries the age back out, and its prefix separates these rows from
            // the rows the audit triggers add.
            const QString a = QStringLiteral("T") + QString::number(age);
            aux().ExecuteSQL(QStringLiteral("INSERT INTO LOGDB (LOD_UUID, LOD_DATA) VALUES (:K, :D)"), {{QStringLiteral("K"), a}, {QStringLiteral("D"), d}});
            aux().ExecuteSQL(QStringLiteral("INSERT INTO LOGSIS (LOS_UUID, LOS_DATA) VALUES (:K, :D)"), {{QStringLiteral("K"), a}, {QStringLiteral("D"), d}});
            aux().ExecuteSQL(QStringLiteral("INSERT INTO LOGSPEED (LOS_UUID, LOS_DATA) VALUES (:K, :D)"), {{QStringLiteral("K"), a}, {QStringLiteral("D"), d}});
            aux().ExecuteSQL(QStringLiteral("INSERT INTO PDVLOG (PDL_UUID, PDL_DATA) VALUES (:K, :D)"), {{QStringLiteral("K"), a}, {QStringLiteral("D"), d}});
        }
        setConfig(QStringLiteral("cfgLogApagarDias"), QString::fromUtf8(c.dias));
        setConfig(QStringLiteral("cfgLogApagarDiasComandas"), QString::fromUtf8(c.comandas));
        // No words on the command line means the main mode, which runs the clean-up.
        start({});
        ASSERT_FALSE(dm_->Terminated());
        auto left = [&](const QString& table, const QString& key) {
            // The rows of the test (the audit triggers add their own to LOGDB).
            const QStringList keys = StrOf(aux(), QStringLiteral("SELECT LIST(") + key + QStringLiteral(", ',') FROM ") + table
                                                      + QStringLiteral(" WHERE ") + key + QStringLiteral(" STARTING WITH 'T'"))
                                         .split(QLatin1Char(','), Qt::SkipEmptyParts);
            QList<int> out;
            for (const QString& k : keys) out << k.mid(1).toInt();
            // The order of LIST is not fixed, so the ages are sorted before the comparison.
            std::sort(out.begin(), out.end());
            return out;
        };
        EXPECT_EQ(left(QStringLiteral("LOGDB"), QStringLiteral("LOD_UUID")), c.logsLeft);
        EXPECT_EQ(left(QStringLiteral("LOGSIS"), QStringLiteral("LOS_UUID")), c.logsLeft);
        EXPECT_EQ(left(QStringLiteral("LOGSPEED"), QStringLiteral("LOS_UUID")), c.logsLeft);
        EXPECT_EQ(left(QStringLiteral("PDVLOG"), QStringLiteral("PDL_UUID")), c.pdvLeft);
        // Each valid setting in these cases deletes some rows. So the progress line for a group is
        // expected exactly when that group's row count dropped, and so exactly when its setting is
        // valid.
        EXPECT_EQ(steps_.contains(QStringLiteral("efetuando limpeza de LOGDB")), c.logsLeft.size() < ages.size());
        EXPECT_EQ(steps_.contains(QStringLiteral("efetuando limpeza de PDVLOG")), c.pdvLeft.size() < ages.size());
        EXPECT_TRUE(dialogs_->Texts().isEmpty()) << dialogs_->Texts().join('\n').toStdString();
    }
    // A value that is not a number of days leaves a trace line.
    EXPECT_TRUE(TraceBufferText().contains(QStringLiteral("\"-5\" de cfgLogApagarDias"))) << TraceBufferText().right(2000).toStdString();
}

TEST_F(DataModuleStartupTest, MainModeStepsHooksAndSiteManager)
{
    // Records the hooks in the order the sequence calls them.
    QStringList calls;
    auto& s = DataModuleServices();
    s.AjusteSetDefaultValues = [&] { calls << QStringLiteral("SetDefaultValues"); };
    s.AjusteApplyAllAjustes = [&] { calls << QStringLiteral("ApplyAllAjustes"); };
    s.SetDefaultPageType = [&] { calls << QStringLiteral("SetDefaultPageType"); };
    s.UsuarioLogin = [&] {
        calls << QStringLiteral("Login");
        // An empty FUN key is stored as an empty string, not as null, which gives the
        // "USU1|EMP1||NULL" below.
        SetLoginKeys({QStringLiteral("USU1"), QStringLiteral("EMP1"), QString()});
        return true;
    };
    s.EmpresaAdjustReport = [&] { calls << QStringLiteral("AdjustReport"); };
    // The file name from this hook is handed to the certificate check, with the flag expected to
    // be true.
    s.EmpresaGetCertFileName = [] { return QStringLiteral("cert_123.ini"); };
    s.AcbrCertificadoValidade = [&](const QString& f, bool flag) { calls << QStringLiteral("Certificado ") + f + (flag ? " 1" : " 0"); };
    s.PDVTestaPDVAberto = [&] {
        calls << QStringLiteral("TestaPDVAberto");
        return true;
    };
    writeFile(QStringLiteral("Configura/site.ini"),
              "[site]\nHost=loja.exemplo\nDatabase=loja\nUser=web\nPassword=" + Encrypt(QStringLiteral("s3gr'edo")).toUtf8() + "\n");
    // PDV mode adds the till check as the last hook and the last step.
    start({QStringLiteral("PDV")});

    ASSERT_FALSE(dm_->Terminated()) << dialogs_->Texts().join('\n').toStdString();
    // Settings come before the login. The report, certificate and till hooks follow it.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("SetDefaultValues"), QStringLiteral("ApplyAllAjustes"), QStringLiteral("SetDefaultPageType"),
                                  QStringLiteral("Login"), QStringLiteral("AdjustReport"), QStringLiteral("Certificado cert_123.ini 1"),
                                  QStringLiteral("TestaPDVAberto")}));
    QStringList want = kCommonSteps;
    // The absences and contract-interest steps have no hook here, yet their progress lines are
    // still expected in this order.
    want << QStringLiteral("login de usuário") << QStringLiteral("efetuando limpeza de logs")
         << QStringLiteral("aplicando login ao banco de dados") << QStringLiteral("ajustando relatórios")
         << QStringLiteral("calculado faltas dos últimos 30 dias") << QStringLiteral("recalculando juros dos contratos")
         << QStringLiteral("verificando validade do certificado") << QStringLiteral("testando se o pdv está aberto");
    EXPECT_EQ(steps_, want);
    EXPECT_TRUE(dialogs_->Texts().isEmpty()) << dialogs_->Texts().join('\n').toStdString();
    EXPECT_EQ(StrOf(db(), QStringLiteral("SELECT USU_UUID || '|' || EMP_UUID || '|' || FUN_UUID || '|' || COALESCE(PDV_UUID, 'NULL') "
                                         "FROM USUARIOLOGADO")),
              QStringLiteral("USU1|EMP1||NULL"));

    // The row comes back after a reconnect of the connection.
    dm_->zConnection->Disconnect();
    dm_->zConnection->Connect();
    EXPECT_EQ(StrOf(db(), QStringLiteral("SELECT USU_UUID FROM USUARIOLOGADO")), QStringLiteral("USU1"));

    // The site manager: settings of "site.ini" copied into the site connection, not connected.
    ASSERT_NE(dm_->SiteManager, nullptr);
    // The site manager is built over zSite and stays unconnected until a user asks for it.
    EXPECT_EQ(dm_->SiteManager->Connection, dm_->zSite);
    EXPECT_FALSE(dm_->zSite->Connected());
    EXPECT_EQ(dm_->zSite->Protocol, QStringLiteral("mysql"));
    EXPECT_EQ(dm_->zSite->HostName, QStringLiteral("loja.exemplo"));
    EXPECT_EQ(dm_->zSite->Database, QStringLiteral("loja"));
    EXPECT_EQ(dm_->zSite->User, QStringLiteral("web"));
    EXPECT_EQ(dm_->zSite->Password, QStringLiteral("s3gr'edo"));
    // site.ini has no Port key, and the connection keeps port 0.
    EXPECT_EQ(dm_->zSite->Port, 0);
}

// A refused time clock, a declined login and a refused till all stop the start-up with exit code
// 0. Only the time clock shows a dialog, and none creates a site manager.
TEST_F(DataModuleStartupTest, OrderlyStopsEndWithZero)
{
    struct Case {
        const char* name;
        QStringList args;
        std::function<void(DataModuleStartupTest&)> arrange;
        QString lastStep;
        QString dialog;
    } cases[] = {
        {"time clock refused", {QStringLiteral("PONTO")},
         [](DataModuleStartupTest& t) { t.setConfig(QStringLiteral("cfgPontoRapido"), QStringLiteral("0")); },
         QStringLiteral("erro: ponto rápido não autorizado!"),
         QStringLiteral("O sistema foi iniciado em modo \"Ponto Rápido\", porém não foi autorizado o uso deste modo nas "
                        "configurações, por isso será interrompido!")},
        {"login given up", {}, [](DataModuleStartupTest& t) { t.installLogin(false); }, QStringLiteral("login de usuário"), QString()},
        {"till refused", {QStringLiteral("PDV")},
         [](DataModuleStartupTest& t) {
             t.installLogin(true);
             DataModuleServices().PDVTestaPDVAberto = [] { return false; };
         },
         QStringLiteral("testando se o pdv está aberto"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hooks and dialogs are reset each case, so a double from the previous case cannot
        // answer here.
        DataModuleServices() = {};
        dialogs_->Clear();
        c.arrange(*this);
        start(c.args);
        EXPECT_TRUE(dm_->Terminated());
        EXPECT_EQ(dm_->ExitCode(), 0);
        ASSERT_FALSE(steps_.isEmpty());
        EXPECT_EQ(steps_.last(), c.lastStep);
        EXPECT_EQ(dialogs_->Texts(), c.dialog.isEmpty() ? QStringList() : QStringList{c.dialog});
        EXPECT_EQ(dm_->SiteManager, nullptr);
    }
    // The refused time clock wrote the progress file itself (level 2).
    const QString file = QString::fromUtf8(readFile(QStringLiteral("Logs/inicializa.txt")));
    // The error step ends in CRLF, so it was written to the file as a complete line.
    EXPECT_TRUE(file.contains(QStringLiteral("erro: ponto rápido não autorizado!\r\n")));

    // Authorised: the sequence ends at the mode, without a login.
    DataModuleServices() = {};
    installLogin(true);
    // The earlier cases' installLogin calls left their count in logins_.
    logins_ = 0;
    setConfig(QStringLiteral("cfgPontoRapido"), QStringLiteral("1"));
    // The mode words are given in lower case here, and TOOLS is added. Even so, the time clock
    // ends the sequence after the common steps, without tools mode's apply-login step.
    start({QStringLiteral("ponto"), QStringLiteral("TOOLS")});
    EXPECT_FALSE(dm_->Terminated());
    EXPECT_TRUE(dm_->LoginCompleted());
    EXPECT_EQ(logins_, 0);
    EXPECT_EQ(steps_, kCommonSteps);
}

TEST_F(DataModuleStartupTest, FailureBeforeTheLoginEndsClosedExceptInServicesMode)
{
    struct Case {
        const char* name;
        QStringList args;
        std::function<void()> arrange;
        bool failsClosed;
        QString dialogPart;
    } cases[] = {
        {"no login module", {}, [] {}, true, QStringLiteral("O login de usuário não está disponível")},
        {"settings fail", {QStringLiteral("PDV")},
         [] { DataModuleServices().AjusteSetDefaultValues = [] { RaiseError(QStringLiteral("catálogo ilegível")); }; }, true,
         QStringLiteral("catálogo ilegível")},
        {"time clock, settings fail", {QStringLiteral("PONTO")},
         [] { DataModuleServices().AjusteGetConfigValueBool = [](const QString&) -> bool { RaiseError(QStringLiteral("sem ajustes")); }; },
         true, QStringLiteral("sem ajustes")},
        {"services mode, settings fail", {QStringLiteral("TOOLS")},
         [] { DataModuleServices().AjusteApplyAllAjustes = [] { RaiseError(QStringLiteral("ajuste inválido")); }; }, false,
         QStringLiteral("ajuste inválido")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataModuleServices() = {};
        dialogs_->Clear();
        c.arrange();
        start(c.args);
        // Services mode shows the error but goes on; every other mode stops.
        EXPECT_EQ(dm_->Terminated(), c.failsClosed);
        EXPECT_FALSE(dm_->LoginCompleted());
        ASSERT_EQ(dialogs_->Texts().size(), 1);
        EXPECT_TRUE(dialogs_->Texts()[0].contains(c.dialogPart)) << dialogs_->Texts()[0].toStdString();
        // The single dialog names the failing routine as well as the error text.
        EXPECT_TRUE(dialogs_->Texts()[0].contains(QStringLiteral("ROTINA: \"DataModuleCreate\""))) << dialogs_->Texts()[0].toStdString();
        if (c.failsClosed) {
            // A failure stop ends with exit code 1 and an error progress line, unlike the orderly
            // stops, which end with 0.
            EXPECT_EQ(dm_->ExitCode(), 1);
            EXPECT_EQ(steps_.last(), QStringLiteral("erro: inicialização interrompida"));
        } else {
            EXPECT_NE(steps_.last(), QStringLiteral("erro: inicialização interrompida"));
        }
    }
}

TEST_F(DataModuleStartupTest, FirebirdServerIsReinstalledOnlyOnAStoppedServerMachine)
{
    QStringList calls;
    // Records whether a DBManager already existed when Start ran. It is expected to be false, so
    // the server is started before the manager is created.
    bool connectedAtStart = true;
    bool running = false;
    SetFirebirdServiceControl({[&] { calls << QStringLiteral("Running"); return running; },
                               [&] { calls << QStringLiteral("Uninstall"); },
                               [&] { calls << QStringLiteral("Install"); },
                               [&] {
                                   calls << QStringLiteral("Start");
                                   connectedAtStart = dm_->DBManager != nullptr;
                               }});
    // A workstation never asks.
    start({QStringLiteral("TOOLS")});
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(steps_.first(), QStringLiteral("cria base de dados - CreateDatabase"));

    // An empty servidor.ini marks a server machine. With the server stopped, it is uninstalled,
    // installed and started, in that order.
    writeFile(QStringLiteral("Configura/servidor.ini"), "");
    start({QStringLiteral("TOOLS")});
    EXPECT_EQ(calls, (QStringList{QStringLiteral("Running"), QStringLiteral("Uninstall"), QStringLiteral("Install"), QStringLiteral("Start")}));
    EXPECT_FALSE(connectedAtStart);
    EXPECT_EQ(steps_.first(), QStringLiteral("instalando serviço do firebird..."));
    EXPECT_TRUE(dm_->DBManager->Server);

    calls.clear();
    // When the server is already running, it is only queried.
    running = true;
    start({QStringLiteral("TOOLS")});
    EXPECT_EQ(calls, QStringList{QStringLiteral("Running")});
    EXPECT_EQ(steps_.first(), QStringLiteral("cria base de dados - CreateDatabase"));
}

TEST(DataModuleValues, LogDaysAndClientLibrary)
{
    // Dots group thousands and a comma marks decimals, and spaces are trimmed. Zero, negative,
    // non-numeric, empty or badly grouped text is rejected.
    struct { const char* text; bool ok; double days; } cases[] = {
        {"30", true, 30}, {"1.000", true, 1000}, {"2,5", true, 2.5}, {" 7 ", true, 7},
        {"0", false, 0}, {"-5", false, 0}, {"abc", false, 0}, {"", false, 0}, {"1,000,0", false, 0},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that a rejected text also sets the days, to 0.
        double d = -1;
        EXPECT_EQ(LogApagarDias(QString::fromUtf8(c.text), d), c.ok) << c.text;
        EXPECT_EQ(d, c.days) << c.text;
    }
    EXPECT_EQ(DataClientLibraryLocation(QStringLiteral("/opt/mercator/bin")), QStringLiteral("/opt/mercator/bin/libfbclient.so.2"));
    // A directory with a non-ASCII character and a trailing slash yields only the bare library
    // name.
    EXPECT_EQ(DataClientLibraryLocation(QStringLiteral("/opt/gestão/bin/")), QStringLiteral("libfbclient.so.2"));
}

// ---------------------------------------------------------------------------------------------
// The server machine with the program's own Firebird server stopped: the real server is installed
// and started (on a free port of this test) before the connection, which goes through it.
class DataModuleServerTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        // The test needs a real Firebird server binary, and is skipped on machines without one.
        if (!QFileInfo::exists(QStringLiteral("/usr/sbin/firebird"))) GTEST_SKIP() << "no Firebird server";
        const QString templ = SchemaTemplatePath();
        ASSERT_FALSE(templ.isEmpty()) << SchemaTemplateError().toStdString();
        // A free port keeps the test's server apart from any other server on the machine.
        FirebirdPort = FreeTcpPort();
        ASSERT_GT(FirebirdPort, 0);
        FirebirdSearchPath = FileDirRootPath() + QStringLiteral("Firebird/;");
        FirebirdDatabase = FileDirDados() + QStringLiteral("DBGESTAO.FDB");
        ASSERT_TRUE(QFile::copy(templ, FirebirdDatabase));
        QFile::setPermissions(FirebirdDatabase, QFile::ReadOwner | QFile::WriteOwner);
        writeFile(QStringLiteral("Configura/segmento.ini"), "[PADRAO]\nsegmento=gsComercio\n");
        // An empty servidor.ini marks this machine as the server, so the start-up handles the
        // service.
        writeFile(QStringLiteral("Configura/servidor.ini"), "");
        ApplicationSetArguments({QStringLiteral("TOOLS")});
    }
    void TearDown() override
    {
        // The module is destroyed before the service is stopped.
        dm_.reset();
        FirebirdStopService();
        // Last resort: the server this test started, checked by its binary.
        QFile pidFile(FileDirRootPath() + QStringLiteral("Firebird/firebird.pid"));
        if (pidFile.open(QIODevice::ReadOnly)) {
            const qint64 pid = pidFile.readAll().trimmed().toLongLong();
            // The process is killed only when the pid still belongs to the Firebird binary, so a
            // reused pid of another program is left alone.
            if (pid > 0 && ProcessExePath(pid) == QLatin1String("/usr/sbin/firebird")) ::kill(pid_t(pid), SIGKILL);
        }
        FirebirdPort = 3067;
        FirebirdSearchPath.clear();
        FirebirdDatabase.clear();
        ApplicationSetArguments({});
        ApplicationResetTerminated();
        SetLoginKeys({});
        MercatorTest::TearDown();
    }
    std::unique_ptr<TdmDados> dm_;
};

TEST_F(DataModuleServerTest, StoppedServerIsInstalledAndStartedBeforeConnecting)
{
    ASSERT_FALSE(FirebirdRunning());
    // Here construction alone is expected to bring the connection up, with no separate
    // DataModuleCreate call.
    dm_ = std::make_unique<TdmDados>(nullptr, true);
    ASSERT_FALSE(dm_->Terminated()) << dialogs_->Texts().join('\n').toStdString();
    EXPECT_TRUE(FirebirdRunning());
    EXPECT_TRUE(dm_->zConnection->Connected());
    EXPECT_EQ(dm_->zConnection->HostName, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(dm_->zConnection->Port, FirebirdPort);
    // The TOOLS argument from SetUp logs in with the default ids.
    EXPECT_EQ(StrOf(*dm_->DBManager, QStringLiteral("SELECT USU_UUID FROM USUARIOLOGADO")), QStringLiteral("IDDEFAULT"));
    EXPECT_TRUE(dialogs_->Texts().isEmpty()) << dialogs_->Texts().join('\n').toStdString();
}

// ---------------------------------------------------------------------------------------------
// The site connection, counted by its users, on a MariaDB server of this test.
class DataModuleSiteTest : public MercatorTest {};

TEST_F(DataModuleSiteTest, SiteConnectionStaysOpenWhileItHasUsers)
{
    MariaDBTestServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    // The site database, and a watcher that lists the server's sessions.
    TBVDBManager watcher;
    watcher.Protocol = QStringLiteral("mysql");
    watcher.HostName = QStringLiteral("127.0.0.1");
    watcher.Port = server.Port();
    watcher.User = QStringLiteral("root");
    watcher.Password.clear();
    watcher.Database = QStringLiteral("loja");
    watcher.ApplyConfigMySQL();
    // Creates the site database on the test server and connects the watcher to it.
    watcher.Connection->CreateDatabase();
    ASSERT_TRUE(watcher.Connection->Connected());
    auto sessions = [&] {
        // The server's process list (what SHOW PROCESSLIST shows): sessions on the site database
        // other than the watcher's own.
        return watcher.GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = 'loja'")) - 1;
    };
    ASSERT_EQ(sessions(), 0);

    // site.ini has no Password key, and the test server's root user has none.
    writeFile(QStringLiteral("Configura/site.ini"), "[site]\nHost=127.0.0.1\nDatabase=loja\nUser=root\nPort="
                                                        + QByteArray::number(server.Port()) + "\n");
    TdmDados dm(nullptr, false);
    dm.CreateSiteManager();
    ASSERT_NE(dm.SiteManager, nullptr);
    EXPECT_FALSE(dm.zSite->Connected());
    // Two opens and one close leave one user, so the connection stays open with a single server
    // session. The last close disconnects it.
    dm.ConexaoSite(true);
    dm.ConexaoSite(true);
    dm.ConexaoSite(false);
    EXPECT_TRUE(dm.zSite->Connected());
    EXPECT_EQ(dm.SiteRefCount, 1);
    EXPECT_EQ(sessions(), 1);
    dm.ConexaoSite(false);
    EXPECT_FALSE(dm.zSite->Connected());
    EXPECT_EQ(sessions(), 0);
    EXPECT_TRUE(dialogs_->Texts().isEmpty()) << dialogs_->Texts().join('\n').toStdString();

    // An unreachable server: reported, never raised; the count keeps its value.
    writeFile(QStringLiteral("Configura/site.ini"), "[site]\nHost=127.0.0.1\nDatabase=loja\nUser=root\nPort="
                                                        + QByteArray::number(FreeTcpPort()) + "\n");
    // The site manager is rebuilt from site.ini, which now names a port with nothing listening.
    dm.CreateSiteManager();
    dm.ConexaoSite(true);
    EXPECT_FALSE(dm.zSite->Connected());
    // The failed open shows one dialog and leaves the count at its previous value.
    EXPECT_EQ(dm.SiteRefCount, 1);
    EXPECT_EQ(dialogs_->Texts().size(), 1);
}

class DataModuleMarksTest : public MercatorTest {};

TEST_F(DataModuleMarksTest, ServerAndDeveloperMarksAreFilesOfTheSettingsFolder)
{
    TdmDados dm(nullptr, false);
    // Both marks are read at call time. The files are created after the module exists, and both
    // answers change.
    EXPECT_FALSE(data_servidor());
    EXPECT_FALSE(dm.IsDev());
    writeFile(QStringLiteral("Configura/servidor.txt"), "");
    writeFile(QStringLiteral("Configura/dev.ini"), "");
    EXPECT_TRUE(data_servidor());
    EXPECT_TRUE(dm.IsDev());
}
