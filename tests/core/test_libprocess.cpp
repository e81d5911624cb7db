/*
 * Tests the process helpers: capturing a program's output with or without line-end conversion,
 * finding running processes by file name, starting programs waiting or detached, reading versions,
 * and the service queries. waitFor polls a condition every 20 ms until a deadline, for the effects
 * of detached starts. TSleeper keeps a sleep process alive for the scope of a test and kills it on
 * the way out.
 */
#include "testsupport.h"

#include "libprocess.h"
#include "libfiles.h"
#include "libservices.h"
#include "libtrace.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {

class ProcessTest : public MercatorTest {};

// Waits at most 'ms' for the condition.
template <class F>
bool waitFor(F cond, int ms = 10000)
{
    // The condition is tried once more after the deadline, so a late success still counts.
    QDeadlineTimer t(ms);
    while (!t.hasExpired()) {
        if (cond()) return true;
        QThread::msleep(20);
    }
    return cond();
}

// A child process that sleeps, killed at the end of the scope whatever happens.
struct TSleeper {
    QProcess p;
    // The child sleeps 30 seconds, well past the test, and the destructor kills it.
    explicit TSleeper(const QString& program) { p.start(program, {QStringLiteral("30")}); p.waitForStarted(5000); }
    ~TSleeper() { p.kill(); p.waitForFinished(5000); }
};

TEST_F(ProcessTest, OutputFormsKeepOrNormaliseLineEnds)
{
    QString out;
    // The default form ends every line with CR LF; the form taking true keeps the program's own
    // line ends.
    ProcessExecuteOutput(QStringLiteral("printf"), QStringLiteral("a\\nb\\n"), out);
    EXPECT_EQ(out, QStringLiteral("a\r\nb\r\n"));
    ProcessExecuteOutput(QStringLiteral("printf"), QStringLiteral("a\\nb\\n"), true, out);
    EXPECT_EQ(out, QStringLiteral("a\nb\n"));

    // Mixed line ends, no final line end: every line ends with CR LF.
    ProcessExecuteOutput(QStringLiteral("printf"), QStringLiteral("x\\r\\ny\\rz"), out);
    EXPECT_EQ(out, QStringLiteral("x\r\ny\r\nz\r\n"));
    // Each parameter line is one argument; a blank inside stays in its argument.
    ProcessExecuteOutput(QStringLiteral("printf"), QStringLiteral("%s|%s\n1 2\n3"), out);
    EXPECT_EQ(out, QStringLiteral("1 2|3\r\n"));
    // A program that cannot start gives nothing and is reported, not raised.
    ProcessExecuteOutput(QStringLiteral("/nonexistent/program"), QString(), out);
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(ProcessTest, LastLinesOfAProgramThatExitsAtOnce)
{
    QString out;
    // With 20000 lines the output piles up before the program exits, and the last lines must still
    // arrive.
    ProcessExecuteOutput(QStringLiteral("seq"), QStringLiteral("1\n20000"), out);
    EXPECT_TRUE(out.endsWith(QStringLiteral("19999\r\n20000\r\n")));
    ProcessExecuteOutput(QStringLiteral("seq"), QStringLiteral("20000"), true, out);
    EXPECT_TRUE(out.endsWith(QStringLiteral("19999\n20000\n")));
}

TEST_F(ProcessTest, RunningMatchesTheFileNameWithoutCaseNotAPath)
{
    // A name longer than the kernel's 15-character process name.
    const QString copy = FileDirTemp() + QStringLiteral("longprocessname-sleeper");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
    TSleeper s(copy);
    ASSERT_EQ(s.p.state(), QProcess::Running);
    // Matching ignores case and uses the full file name, beyond the kernel's short name. A full
    // path or a prefix does not match, and an empty name never does.
    EXPECT_TRUE(ProcessRunning(QStringLiteral("LONGPROCESSNAME-SLEEPER")));
    EXPECT_TRUE(ProcessRunning(QStringLiteral("longprocessname-sleeper")));
    EXPECT_FALSE(ProcessRunning(copy));
    EXPECT_FALSE(ProcessRunning(QStringLiteral("longprocessname-sl")));
    EXPECT_FALSE(ProcessRunning(QString()));
}

TEST_F(ProcessTest, ExecuteFormsRunTheProgram)
{
    const QString a = FileDirTemp() + QStringLiteral("a.txt");
    ProcessExecute(QStringLiteral("touch"), a, true, true);
    EXPECT_TRUE(QFileInfo::exists(a));

    // The show-mode form starts detached; a name with a blank stays one word when quoted.
    const QString b = FileDirTemp() + QStringLiteral("b c.txt");
    // The show-mode form takes one command line, and the quotes keep the name with a blank as one
    // argument; waitFor covers the detached start.
    ProcessExecute(QStringLiteral("touch \"") + b + QLatin1Char('"'), false, 1);
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(b); }));
    const QString c = FileDirTemp() + QStringLiteral("c.txt");
    // With wait set, the file exists as soon as the call returns.
    ProcessExecute(QStringLiteral("touch ") + c, true, 3);
    EXPECT_TRUE(QFileInfo::exists(c));
    ProcessExecute(QStringLiteral("/nonexistent/program x"), true, 1);   // silent
    EXPECT_TRUE(dialogs_->Texts().isEmpty());
}

TEST_F(ProcessTest, VersionOfAnElfFileIsEmpty)
{
    // An ELF binary yields no version, and a blank name also gives empty.
    EXPECT_EQ(ProcessVersion(QStringLiteral("/bin/sh")), QString());
    EXPECT_EQ(ProcessVersion(QStringLiteral("  ")), QString());
}

TEST_F(ProcessTest, ServicesAnswerNotRunningWithoutReport)
{
    // Tracing is turned on so any error line would show in the buffer.
    TraceBlocked = false;
    EXPECT_FALSE(ServiceRunning(QStringLiteral("FirebirdServerNoSuchInstance")));
    // A name holding shell characters is also answered as not running.
    EXPECT_FALSE(ServiceRunning(QStringLiteral("bad name; rm -rf /")));
    EXPECT_EQ(ServiceFileName(QStringLiteral("FirebirdServerNoSuchInstance")), QString());
    EXPECT_TRUE(dialogs_->Texts().isEmpty());
    EXPECT_FALSE(TraceBufferText().contains(QStringLiteral("ERRO"), Qt::CaseInsensitive));
}

TEST_F(ProcessTest, ServiceCommandPathRemovesQuoting)
{
    struct Case { const char* registered; const char* path; };
    // A leading quote is stripped along with everything from the closing quote on. An unquoted
    // command is returned whole, and an unmatched quote keeps the rest of the text.
    const Case cases[] = {
        {"\"/opt/fb/bin/firebird\" -s BVGEST", "/opt/fb/bin/firebird"},
        {"/opt/fb/bin/firebird -s BVGEST", "/opt/fb/bin/firebird -s BVGEST"},
        {"\"/opt/fb dir/firebird", "/opt/fb dir/firebird"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ServiceCommandPath(QString::fromUtf8(c.registered)), QString::fromUtf8(c.path)) << c.registered;
}

TEST_F(ProcessTest, AdminRunsDirectlyAsRootAndWaitsForTheSameName)
{
    // Runs only as root, where ProcessExecuteAdmin runs the command directly.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const QString a = FileDirTemp() + QStringLiteral("admin.txt");
    ProcessExecuteAdmin(QStringLiteral("touch"), QLatin1Char('"') + a + QLatin1Char('"'), true, 1);
    EXPECT_TRUE(QFileInfo::exists(a));

    // Another process of the same file name prolongs the wait.
    const QString copy = FileDirTemp() + QStringLiteral("adminwaitsleep");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    QProcess other;
    // A second copy of the same file name sleeps one second, and the admin call waits while it
    // runs, so the call lasts at least 500 ms.
    other.start(copy, {QStringLiteral("1")});
    ASSERT_TRUE(other.waitForStarted(5000));
    QElapsedTimer t;
    t.start();
    ProcessExecuteAdmin(copy, QStringLiteral("0"), true, 1);
    EXPECT_GE(t.elapsed(), 500);
    other.waitForFinished(5000);
}

}   // namespace
