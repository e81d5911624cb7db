// Runs the real program in a temporary install root and reads its start-up progress file.
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

// Adds running the program and reading its progress file to MercatorTest, whose rootPath and
// readFile locate everything under the install root.
class StartupTest : public MercatorTest {
protected:
    // Copies the program into <root>/bin and runs it; answers the exit code.
    int run(const QStringList& args)
    {
        QDir().mkpath(rootPath(QStringLiteral("bin")));
        const QString exe = rootPath(QStringLiteral("bin/mercator"));
        // The program is copied only when bin/mercator is absent, so a test with several cases
        // copies it on the first run and reuses it afterwards.
        if (!QFile::exists(exe)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(MERCATOR_EXE), exe));
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program open windows without a display; ASAN_OPTIONS
        // with detect_leaks=0 turns off AddressSanitizer's leak report at exit.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MERCATOR_AUTOCLOSE_MS"), QStringLiteral("200"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
        p.start(exe, args);
        // Waits up to 60 seconds; a crash gives -1, so it can never match an expected exit code of
        // 0.
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // The step texts of the last section of "inicializa.txt".
    QStringList lastSection()
    {
        const QString text = QString::fromUtf8(readFile(QStringLiteral("Logs/inicializa.txt")));
        // Only CRLF ends a line, so the file must be written with CRLF for the steps to separate.
        QStringList lines = text.split(QStringLiteral("\r\n"));
        const qsizetype start = lines.lastIndexOf(QString(50, QLatin1Char('#')));
        QStringList out;
        // Only lines shaped "dd/dd/dddd - dd:dd:dd - text" count, and just the text after the
        // timestamp is kept, so the comparison does not depend on the clock.
        static const QRegularExpression step(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} - \\d\\d:\\d\\d:\\d\\d - (.*)$"));
        for (qsizetype i = start + 1; i < lines.size(); ++i) {
            const auto m = step.match(lines[i]);
            if (m.hasMatch()) out << m.captured(1);
        }
        return out;
    }
};

// Each case gives a mode and a delay argument: "tools" in lower case still reaches TfrTools,
// "xPDV" ends in TfrPrincipal, "delay=0" adds no delay step, and "DELAY=abc" logs the invalid
// value and goes on.
TEST_F(StartupTest, ModesAndDelay)
{
    struct { QStringList args; QStringList steps; } cases[] = {
        {{QStringLiteral("PDV"), QStringLiteral("DELAY=1")},
         {QStringLiteral("inicializando..."), QStringLiteral("verificando se há delay..."),
          QStringLiteral("implantando delay de 1 segundos..."), QStringLiteral("criando TdmDados"),
          QStringLiteral("criando forms"), QStringLiteral("criando TfrPDV"), QStringLiteral("inicialização concluída")}},
        {{QStringLiteral("tools"), QStringLiteral("PONTO")},
         {QStringLiteral("inicializando..."), QStringLiteral("verificando se há delay..."), QStringLiteral("criando TdmDados"),
          QStringLiteral("criando forms"), QStringLiteral("criando TfrPonto"), QStringLiteral("inicialização concluída")}},
        {{QStringLiteral("xPDV"), QStringLiteral("delay=0")},
         {QStringLiteral("inicializando..."), QStringLiteral("verificando se há delay..."), QStringLiteral("criando TdmDados"),
          QStringLiteral("criando forms"), QStringLiteral("criando TfrPrincipal"), QStringLiteral("inicialização concluída")}},
        {{QStringLiteral("TOOLS"), QStringLiteral("DELAY=abc")},
         {QStringLiteral("inicializando..."), QStringLiteral("verificando se há delay..."),
          QStringLiteral("valor de delay inválido: abc"), QStringLiteral("criando TdmDados"), QStringLiteral("criando forms"),
          QStringLiteral("criando TfrTools"), QStringLiteral("inicialização concluída")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), 0) << c.args.join(' ').toStdString();
        EXPECT_EQ(lastSection(), c.steps) << c.args.join(' ').toStdString();
    }
    // Sections of earlier starts stay, separated by two empty lines.
    const QString text = QString::fromUtf8(readFile(QStringLiteral("Logs/inicializa.txt")));
    EXPECT_TRUE(text.startsWith(QString(50, QLatin1Char('#'))));
    // The four runs leave four sections: the first starts the file, and each of the other three
    // follows three CRLFs, so the count is 3.
    EXPECT_EQ(text.count(QStringLiteral("\r\n\r\n\r\n") + QString(50, QLatin1Char('#'))), 3);
    // No "log.ini": nothing traced.
    EXPECT_FALSE(QDir(rootPath(QStringLiteral("Logs"))).entryList({QStringLiteral("log_*")}).size() > 0);
    // The folders of the install root exist.
    for (const char* f : {"Configura", "Dados", "Logs"}) EXPECT_TRUE(QDir(rootPath(QString::fromLatin1(f))).exists()) << f;
}
