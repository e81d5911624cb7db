// The program block: prepares the folders, theme, Firebird settings, regional formats and trace
// switch, writes the start-up progress, honours "DELAY=", shows the splash, creates the data
// module and the one window of the start mode, and runs the message loop until it closes.
#include "datamodule.h"
#include "formPDV.h"
#include "formPonto.h"
#include "formPrincipal.h"
#include "formTools.h"
#include "libCaseWindows.h"
#include "libApplication.h"
#include "libTheme.h"
#include "libDialogs.h"
#include "libForms.h"
#include "libInterface.h"
#include "libfiles.h"
#include "libfirebird.h"
#include "libformat.h"
#include "libinifile.h"
#include "libreport.h"
#include "libsplash.h"
#include "libtrace.h"
#include "uniAdmin.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
// Test seam: with MERCATOR_DIALOG_LOG set, every dialog answers its default and its text is added
// to that file (scripted runs of the program cannot answer a window).
class TDialogLogProvider : public TBVScriptedDialogProvider {
public:
    explicit TDialogLogProvider(QString file) : file_(std::move(file)) {}
    QVariant Ask(const TDialogRequest& request) override
    {
        QFile f(file_);
        if (f.open(QIODevice::Append)) f.write(request.text.toUtf8() + "\n----\n");
        return TBVScriptedDialogProvider::Ask(request);
    }
private:
    QString file_;
};
}  // namespace

int main(int argc, char* argv[])
{
    // Qt needs its application object before the executable's path and the focus signals exist.
    TBVApplication app(argc, argv);
    QApplication::setApplicationName(QString());
    ApplicationSetArguments(app.arguments().mid(1));
    if (const QString log = qEnvironmentVariable("MERCATOR_DIALOG_LOG"); !log.isEmpty())
        SetDialogProvider(std::make_shared<TDialogLogProvider>(log));
    else
        SetDialogProvider(std::make_shared<TBVGuiDialogProvider>());
    FormsInstall();
    // The printing settings of the workstation give the default page format (start-up step).
    DataModuleServices().SetDefaultPageType = [] { SetDefaultPageType(); };
    AdminInstall();

    // 1. Folders of the install root.
    FileDirInit();
    // 2. Theme and its hooks.
    ApplyThemeObject().LoadThemeFromFile();
    ApplyThemeObject().StartTheme();
    // 3. Firebird settings.
    FirebirdSearchPath = FileDirUpExe(1) + QStringLiteral("Firebird/;");
    FirebirdInstance = QStringLiteral("BVGEST");
    FirebirdDatabase = FileDirDados() + QStringLiteral("DBGESTAO.FDB");
    // 4. Regional formats.
    FormatCarregar();
    // 5. Trace switch ("gravar_log" true, or missing, keeps tracing off).
    TraceBlocked = IniLoadBool(QStringLiteral("log.ini"), QStringLiteral("log"), QStringLiteral("gravar_log"), TraceBlocked);
    // 6.
    TraceStartupLine(QStringLiteral("inicializando..."), 0);
    // 7. The windowing application exists already (no title of its own; high-DPI scaling is Qt's default).
    // 8.
    TraceStartupLine(QStringLiteral("verificando se há delay..."), 1);
    // 9. Delay.
    QString invalid;
    const int seconds = StartDelayFromArguments(&invalid);
    if (!invalid.isNull() && seconds == 0)
        TraceStartupLine(QStringLiteral("valor de delay inválido: ") + invalid, 1);
    if (seconds > 0) {
        TraceStartupLine(QStringLiteral("implantando delay de %1 segundos...").arg(seconds), 1);
        QThread::msleep(static_cast<unsigned long>(seconds) * 1000UL);
    }
    // 10.
    splash_start();
    // 11. The data module runs the database start-up of the chosen mode.
    TraceStartupLine(QStringLiteral("criando TdmDados"), 1);
    auto* dados = new TdmDados(&app);
    if (dados->Terminated()) {
        splash_finish();
        ApplyThemeObject().EndTheme();
        const int code = dados->ExitCode();
        delete dados;
        return code;
    }
    // 12-13. The start window.
    TraceStartupLine(QStringLiteral("criando forms"), 1);
    // The record windows; the developer start word ABRIR=<ID> opens one module's list instead.
    CaseWindowsInstall();
    if (const QString id = CaseOpenArgument(app.arguments().mid(1)); !id.isEmpty()) {
        splash_finish();
        CaseOpenModuleByID(id, dados->DBManager.get());
        ApplyThemeObject().EndTheme();
        delete dados;
        FirebirdClearSettings();
        return 0;
    }
    std::unique_ptr<QMainWindow> window;
    switch (StartModeFromArguments()) {
    case TStartMode::Ponto:
        TraceStartupLine(QStringLiteral("criando TfrPonto"), 1);
        window = std::make_unique<TfrPonto>();
        break;
    case TStartMode::PDV:
        TraceStartupLine(QStringLiteral("criando TfrPDV"), 1);
        window = std::make_unique<TfrPDV>();
        break;
    case TStartMode::Tools:
        TraceStartupLine(QStringLiteral("criando TfrTools"), 1);
        window = std::make_unique<TfrTools>();
        break;
    case TStartMode::Principal:
        TraceStartupLine(QStringLiteral("criando TfrPrincipal"), 1);
        window = std::make_unique<TfrPrincipal>();
        break;
    }
    // 14.
    splash_finish();
    // 15.
    TraceStartupLine(QStringLiteral("inicialização concluída"), 2);
    // 16. The message loop until the start window closes.
    window->show();
    // Test seam: scripted runs close the start window after the given milliseconds.
    if (const int ms = qEnvironmentVariableIntValue("MERCATOR_AUTOCLOSE_MS"); ms > 0)
        QTimer::singleShot(ms, window.get(), &QWidget::close);
    const int code = app.exec();
    // 17.
    ApplyThemeObject().EndTheme();
    window.reset();
    delete dados;
    FirebirdClearSettings();
    return code;
}
