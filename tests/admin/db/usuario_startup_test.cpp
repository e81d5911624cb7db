// The program's start-up with the real users, settings, company and segment modules installed by
// the administration layer: the access-code prompt at start-up, the logged-user row, the settings
// catalogue written and applied, the company's segment made current.
#include "usuario_support.h"

#include "datamodule.h"
#include "libApplication.h"
#include "libfirebird.h"
#include "uniDataEmpresa.h"
#include "uniAdmin.h"
#include "uniSegmentos.h"

// Runs the program's own data module against the test database, with the company definition and
// the settings catalogue copied from the source data.
class UsuarioStartupTest : public UsuarioDbTest {
protected:
    void SetUp() override
    {
        UsuarioDbTest::SetUp();
        // A failing ASSERT in the base SetUp only leaves that function, so the copying must stop
        // here.
        if (HasFatalFailure()) return;
        for (const char* f : {"empresa.xml"}) {
            QFile src(SourceDir() + QStringLiteral("/data/Estrutura/") + QLatin1String(f));
            ASSERT_TRUE(src.open(QIODevice::ReadOnly));
            writeFile(QStringLiteral("Estrutura/") + QLatin1String(f), src.readAll());
        }
        QFile ajustes(SourceDir() + QStringLiteral("/data/Configura/ajustes.xml"));
        ASSERT_TRUE(ajustes.open(QIODevice::ReadOnly));
        writeFile(QStringLiteral("Configura/ajustes.xml"), ajustes.readAll());
        // The test connection is closed and dm_ dropped, so the data module created in each test
        // opens its own connection from conexao.ini, which names the same database file.
        db().Connection->Disconnect();
        dm_.reset();
        writeFile(QStringLiteral("Configura/conexao.ini"),
                  "[conexao]\nHost=\nPort=0\nProtocol=firebird\nDatabase=" + FirebirdDatabase.toUtf8() + "\n");
        AdminInstall();
        // Wrong codes cost no time here and add nothing to waits_.
        SetLoginWaiter([](std::chrono::milliseconds) {});
        // Clears the arguments and the terminated flag, so each test starts as a plain launch.
        ApplicationSetArguments({});
        ApplicationResetTerminated();
    }
    void TearDown() override
    {
        CaseUsuarioFree();
        CaseAjusteFree();
        CaseEmpresaFree();
        // dm_ may be null or unconnected when a test stopped early, so only a live connection is
        // closed.
        if (dm_ && dm_->zConnection && dm_->zConnection->Connected()) dm_->zConnection->Disconnect();
        dm_.reset();
        DataModuleServices() = {};
        SetLoginKeysProvider(nullptr);
        SetSegmentChooser(nullptr);
        SetLiveModulesProvider(nullptr);
        UsuarioDbTest::TearDown();
    }
};

TEST_F(UsuarioStartupTest, MainModeAsksTheCodeAndLogsTheUserIn)
{
    // Set to gsPonto first, so the last check proves that start-up made another segment current.
    SetSegmentoAtual(TGestaoSegmento::gsPonto);
    type(QStringLiteral("ERRADO"));
    type(QStringLiteral("ADMIN"));
    dm_ = std::make_unique<TdmDados>(nullptr, false);
    dm_->DataModuleCreate();
    EXPECT_TRUE(dm_->LoginCompleted()) << dialogs_->Texts().join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(dm_->Terminated());
    EXPECT_EQ(dialogs_->Requests().first().name, QStringLiteral("TfrUsuLogin"));
    EXPECT_TRUE(dialogs_->Texts().contains(QStringLiteral("Senha de acesso inválida!")));
    TBVDBManager& m = *dm_->DBManager;
    EXPECT_EQ(m.GetValueString(QStringLiteral("SELECT USU_UUID FROM USUARIOLOGADO")), QStringLiteral("IDDEFAULT"));
    // At least 120 settings rows are written, and a stored setting reads back through the settings
    // module.
    EXPECT_GE(m.GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM AJUSTE")), 120);
    EXPECT_EQ(CaseAjuste()->GetConfigValue(QStringLiteral("cfgCasasHoras")), QStringLiteral("3"));
    EXPECT_EQ(SegmentoAtual(), TGestaoSegmento::gsComercio);
    EXPECT_EQ(CaseUsuario()->UsuarioNome, QStringLiteral("ADMINISTRADOR"));
}

TEST_F(UsuarioStartupTest, CancelledPromptEndsTheProgram)
{
    dialogs_->QueueCancel();
    dm_ = std::make_unique<TdmDados>(nullptr, false);
    dm_->DataModuleCreate();
    // A cancelled access prompt ends the program with exit code 0 and no login.
    EXPECT_TRUE(dm_->Terminated());
    EXPECT_EQ(dm_->ExitCode(), 0);
    EXPECT_FALSE(dm_->LoginCompleted());
}

TEST_F(UsuarioStartupTest, DescriptionsComeFromTheProgramWideModules)
{
    type(QStringLiteral("ADMIN"));
    dm_ = std::make_unique<TdmDados>(nullptr, false);
    dm_->DataModuleCreate();
    ASSERT_TRUE(dm_->LoginCompleted());
    dm_->CreateDescriptions();
    TBVDBManager& m = *dm_->DBManager;
    // Reads, trimmed, the table description that Firebird keeps in RDB$RELATIONS, where
    // CreateDescriptions writes each module's FORMNAME.
    const QString sql = QStringLiteral("SELECT TRIM(CAST(RDB$DESCRIPTION AS VARCHAR(200))) FROM RDB$RELATIONS "
                                       "WHERE RDB$RELATION_NAME = :T");
    EXPECT_EQ(m.GetValueString(sql, {{QStringLiteral("T"), QStringLiteral("USUARIO")}}), CaseUsuario()->FORMNAME);
    EXPECT_EQ(m.GetValueString(sql, {{QStringLiteral("T"), QStringLiteral("EMPRESA")}}), CaseEmpresa()->FORMNAME);
}
