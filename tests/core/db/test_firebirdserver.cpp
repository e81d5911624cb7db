// The program's private Firebird server: each test installs and starts its own on a free port of
// 127.0.0.1 and stops it by its process id.
#include "testsupport.h"

#include "libfiles.h"
#include "libfirebird.h"
#include "libprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <signal.h>
#include <unistd.h>

namespace {

int freePort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
    const int port = s.serverPort();
    s.close();
    return port;
}

bool portOpen(int port)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    const bool ok = s.waitForConnected(1000);
    s.abort();
    return ok;
}

qint64 pidOfServer()
{
    QFile f(FileDirRootPath() + QStringLiteral("Firebird/firebird.pid"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().trimmed().toLongLong();
}

// Last resort after a failed test: end the server this test started, checked by its binary.
void killServer(qint64 pid)
{
    if (pid > 0 && ProcessExePath(pid) == QLatin1String("/usr/sbin/firebird")) ::kill(pid_t(pid), SIGKILL);
}

QProcessEnvironment adminEnv()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), FirebirdUser);
    env.insert(QStringLiteral("ISC_PASSWORD"), FirebirdPassword());
    return env;
}

QString remote(const QString& file)
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(FirebirdPort).arg(file);
}

// Runs isql on the database through the server; its output, or "" on failure.
QString isql(const QString& file, const QString& sql)
{
    const TProcessResult r = ProcessRun(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"), remote(file)},
                                        adminEnv(), sql.toUtf8(), 60000);
    return r.ok() ? QString::fromUtf8(r.output) : QString();
}

bool opens(const QString& file)
{
    return isql(file, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS;\n")).contains(QStringLiteral("COUNT"));
}

class FirebirdServerTest : public MercatorTest {
protected:
    // SetUp skips the whole test when the server binary is missing; pid_ then stays 0, so
    // killServer in TearDown does nothing. Otherwise each test gets its own free port, its own
    // search path and database path, and its own password before the service is installed and
    // started.
    void SetUp() override
    {
        MercatorTest::SetUp();
        if (!QFileInfo::exists(QStringLiteral("/usr/sbin/firebird"))) GTEST_SKIP() << "no Firebird server";
        FirebirdPort = freePort();
        ASSERT_GT(FirebirdPort, 0);
        FirebirdSearchPath = FileDirRootPath() + QStringLiteral("Firebird/;");
        FirebirdDatabase = FileDirDados() + QStringLiteral("DBGESTAO.FDB");
        FirebirdExecuteMode = 0;
        FirebirdSetPassword(password_);
        FirebirdInstallService();
        FirebirdStartService();
        // The pid is read right after the start, so TearDown can still end this process when an
        // assertion in the test body fails first.
        pid_ = pidOfServer();
        // The library reports its errors through dialogs_, so those texts are printed when the
        // server did not come up.
        ASSERT_TRUE(FirebirdRunning()) << dialogs_->Texts().join(QLatin1Char('\n')).toStdString();
    }
    // The stop goes through the library first; killServer then ends the process only if it is
    // still the server binary. The globals go back to port 3067, execute mode 0 and empty paths,
    // so the next test does not inherit this test's port or folders.
    void TearDown() override
    {
        FirebirdStopService();
        killServer(pid_);
        FirebirdPort = 3067;
        FirebirdExecuteMode = 0;
        FirebirdSearchPath.clear();
        FirebirdDatabase.clear();
        MercatorTest::TearDown();
    }
    void createDatabase()
    {
        FirebirdCreateDatabase();
        ASSERT_TRUE(QFileInfo::exists(FirebirdDatabase)) << dialogs_->Texts().join(QLatin1Char('\n')).toStdString();
    }
    // CreateDatabaseThroughTheServer and BackupFollowsTheExecuteMode search the files under the
    // root and the gbak log for exactly this text, single quote included.
    const QString password_ = QStringLiteral("Xy'9segr3do");
    qint64 pid_ = 0;
};

TEST_F(FirebirdServerTest, ServerRunsInItsOwnSessionAndStopsByPid)
{
    EXPECT_GT(pid_, 0);
    EXPECT_TRUE(portOpen(FirebirdPort));
    // Not our child and not in our session: it outlives the program that started it.
    EXPECT_NE(::getsid(pid_t(pid_)), ::getsid(0));
    // A /proc entry for the pid exists only while that process is alive.
    const QString stat = QString::fromLatin1(QFile(QStringLiteral("/proc/%1/stat").arg(pid_)).exists() ? "x" : "");
    EXPECT_FALSE(stat.isEmpty());
    // Starting again changes nothing.
    FirebirdStartService();
    // The pid file still holds the first process's id, so the second start launched nothing new.
    EXPECT_EQ(pidOfServer(), pid_);

    FirebirdStopService();
    EXPECT_FALSE(FirebirdRunning());
    EXPECT_FALSE(portOpen(FirebirdPort));
    // A stop that really ended the server also removes its pid file.
    EXPECT_FALSE(QFileInfo::exists(FileDirRootPath() + QStringLiteral("Firebird/firebird.pid")));

    // Uninstall keeps the security database; a new install and start serve again.
    FirebirdUninstallService();
    EXPECT_FALSE(QFileInfo::exists(FileDirRootPath() + QStringLiteral("Firebird/firebird.conf")));
    EXPECT_TRUE(QFileInfo::exists(FileDirRootPath() + QStringLiteral("Firebird/security3.fdb")));
    // A changed password reaches the kept security database at the next install.
    FirebirdSetPassword(QStringLiteral("outra-senha"));
    FirebirdInstallService();
    FirebirdStartService();
    // The pid is read again, so TearDown targets the new process and not the one stopped above.
    pid_ = pidOfServer();
    EXPECT_TRUE(FirebirdRunning());
    createDatabase();
    EXPECT_TRUE(opens(FirebirdDatabase));
    // An empty dialog list means no step of the reinstall, the start or the creation reported an
    // error.
    EXPECT_TRUE(dialogs_->Texts().isEmpty()) << dialogs_->Texts().join(QLatin1Char('\n')).toStdString();
}

// A live process that is not the server is named in the pid file. FirebirdRunning must not take it
// for the server, and the stop must leave it running.
TEST_F(FirebirdServerTest, StopSignalsOnlyTheServer)
{
    FirebirdStopService();
    // The stub "sleep 30" lives long enough to be checked after the second stop.
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted(5000));
    QFile f(FileDirRootPath() + QStringLiteral("Firebird/firebird.pid"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(sleeper.processId()));
    f.close();
    EXPECT_FALSE(FirebirdRunning());
    FirebirdStopService();
    EXPECT_EQ(sleeper.state(), QProcess::Running);
    // The stub is ended here so it does not outlive the test.
    sleeper.kill();
    sleeper.waitForFinished(5000);
}

// After stopping the server, this same test binary is run as a child filtered to
// FirebirdServerStarter.StartAndLeave. The two environment variables tell the child the root
// folder and the port.
TEST_F(FirebirdServerTest, ServerOutlivesTheProcessThatStartedIt)
{
    FirebirdStopService();
    ASSERT_FALSE(FirebirdRunning());
    // The test program itself, run as a separate process, starts the server and ends.
    QProcess starter;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MERCATOR_FB_STARTER_ROOT"), FileDirRootPath());
    env.insert(QStringLiteral("MERCATOR_FB_STARTER_PORT"), QString::number(FirebirdPort));
    starter.setProcessEnvironment(env);
    starter.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FirebirdServerStarter.*")});
    ASSERT_TRUE(starter.waitForFinished(60000));
    // Exit code 0 means the child's ASSERT_TRUE(FirebirdRunning()) passed. Its output is printed
    // otherwise.
    EXPECT_EQ(starter.exitCode(), 0) << starter.readAll().toStdString();
    // The child has already ended, so a running server that still answers on the port is not tied
    // to the process that started it. pid_ is updated for TearDown.
    pid_ = pidOfServer();
    EXPECT_TRUE(FirebirdRunning());
    EXPECT_TRUE(portOpen(FirebirdPort));
}

TEST_F(FirebirdServerTest, CreateDatabaseThroughTheServer)
{
    createDatabase();
    // A client reaches the database through the port.
    const QString out = isql(FirebirdDatabase,
                             QStringLiteral("SELECT RDB$DEFAULT_COLLATE_NAME FROM RDB$CHARACTER_SETS WHERE RDB$CHARACTER_SET_NAME = "
                                            "(SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE);\n"));
    // The query reads the default collation of the database's own character set. UNICODE_CI_AI
    // must appear in isql's output.
    EXPECT_TRUE(out.contains(QStringLiteral("UNICODE_CI_AI"))) << out.toStdString();
    const TProcessResult stat = ProcessRun(QStringLiteral("fbstat"), {QStringLiteral("-h"), remote(FirebirdDatabase)}, adminEnv(),
                                           QByteArray(), 60000);
    // "fbstat -h" prints the header page through the server, and the page size must read 16384.
    EXPECT_TRUE(QString::fromUtf8(stat.output).contains(QRegularExpression(QStringLiteral("Page size\\s+16384"))))
        << stat.output.toStdString();

    // No file keeps the password (the setting itself keeps it enciphered).
    QDirIterator it(FileDirRootPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral("Configura/firebird.ini"))) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        EXPECT_FALSE(f.readAll().contains(password_.toUtf8())) << path.toStdString();
    }
    // An existing file is never overwritten.
    const qint64 size = QFileInfo(FirebirdDatabase).size();
    FirebirdCreateDatabase();
    EXPECT_EQ(QFileInfo(FirebirdDatabase).size(), size);
    EXPECT_TRUE(opens(FirebirdDatabase));
}

TEST_F(FirebirdServerTest, BackupFollowsTheExecuteMode)
{
    createDatabase();
    const QString fbk = FileDirTemp() + QStringLiteral("copia.fbk");
    // With mode 5 FirebirdBackup leaves no backup file behind. With mode 2 it writes one with
    // data.
    FirebirdExecuteMode = 5;
    FirebirdBackup(fbk);
    EXPECT_FALSE(QFileInfo::exists(fbk));
    FirebirdExecuteMode = 2;
    FirebirdBackup(fbk);
    EXPECT_GT(QFileInfo(fbk).size(), 0);
    // gbak's log must record that it finished writing, and the admin password must not appear in
    // it.
    const QString log = FileRead(FileDirLogs() + QStringLiteral("gbak.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("gbak:closing file, committing, and finishing"))) << log.toStdString();
    EXPECT_FALSE(log.contains(password_));
}

TEST_F(FirebirdServerTest, CompactAndRepair)
{
    createDatabase();
    const QString db = FirebirdDatabase;
    const QString old = FileDirDados() + QStringLiteral("DBGESTAO.old");
    const QString fbk = FileDirDados() + QStringLiteral("DBGESTAO.fbk");
    // Both sizes start at -1, so the checks below can tell that FirebirdCompact wrote them.
    qint64 before = -1, after = -1;
    EXPECT_TRUE(FirebirdCompact(before, after)) << dialogs_->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
    // A successful compact leaves DBGESTAO.old and DBGESTAO.fbk beside the database in the data
    // folder.
    EXPECT_TRUE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(fbk));
    EXPECT_TRUE(opens(db));

    before = after = -1;
    EXPECT_TRUE(FirebirdCorrect(before, after)) << dialogs_->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
    EXPECT_TRUE(opens(db));
    EXPECT_TRUE(dialogs_->Texts().isEmpty());

    // A tool folder without gbak: the backup fails and nothing is renamed.
    QFile::remove(old);
    // A stub gfix that exits 0 sits in a tools folder with no gbak, and the search path points
    // only at that folder.
    writeFile(QStringLiteral("tools/gfix"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(rootPath(QStringLiteral("tools/gfix")), QFile::ReadOwner | QFile::ExeOwner);
    FirebirdSearchPath = rootPath(QStringLiteral("tools/"));
    before = after = -1;
    EXPECT_FALSE(FirebirdCompact(before, after));
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("O backup falhou, interrompendo processo!"));
    // The size before is measured, but after stays 0 because no new database was produced, and the
    // original file is still in place.
    EXPECT_GT(before, 0);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(db));
}

TEST_F(FirebirdServerTest, RefusedWhileAConnectionIsAttached)
{
    createDatabase();
    // This isql client keeps an attachment to the database open while the maintenance calls run.
    QProcess client;
    client.setProcessEnvironment(adminEnv());
    client.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), remote(FirebirdDatabase)});
    ASSERT_TRUE(client.waitForStarted(5000));
    client.write("SELECT 'ligado' FROM RDB$DATABASE;\n");
    QDeadlineTimer t(20000);
    while (!client.readAllStandardOutput().contains("ligado") && !t.hasExpired()) client.waitForReadyRead(200);
    ASSERT_TRUE(FileInUse(FirebirdDatabase));

    const QString msg = QStringLiteral("O banco de dados está em uso, impossível executar restauração!");
    qint64 before = -1, after = -1;
    EXPECT_FALSE(FirebirdCompact(before, after));
    EXPECT_EQ(dialogs_->LastText(), msg);
    // The refusals come before anything is measured: before and after are still -1 after both
    // calls.
    EXPECT_FALSE(FirebirdCorrect(before, after));
    EXPECT_EQ(before, -1);
    EXPECT_EQ(after, -1);
    dialogs_->Clear();
    EXPECT_FALSE(FirebirdRestore(FileDirTemp() + QStringLiteral("x.fbk")));
    // The restore is refused with exactly one message and nothing else in the dialog list.
    EXPECT_EQ(dialogs_->Texts(), QStringList{msg});

    // Closing stdin lets isql end on its own; it is killed if it has not ended within 10 s.
    client.closeWriteChannel();
    if (!client.waitForFinished(10000)) client.kill();
    client.waitForFinished(5000);
}

TEST_F(FirebirdServerTest, RestoreIsCheckedBeforeItReplacesTheDatabase)
{
    createDatabase();
    const QString fbk = FileDirTemp() + QStringLiteral("antes.fbk");
    // The backup is taken before DEPOIS exists, so a successful restore must make that table
    // disappear.
    FirebirdBackup(fbk);
    ASSERT_TRUE(QFileInfo::exists(fbk));
    // A table created after the backup, through a script run by isql.
    const QString script = FileDirTemp() + QStringLiteral("tabela.sql");
    // The script carries its own CONNECT to the remote string, so the table is created through the
    // server on the test port.
    FileWrite(script, QStringLiteral("CONNECT '%1';\nCREATE TABLE DEPOIS (ID INTEGER);\nCOMMIT;\n").arg(remote(FirebirdDatabase)));
    FirebirdExecuteScript(script);
    ASSERT_TRUE(isql(FirebirdDatabase, QStringLiteral("SELECT COUNT(*) FROM DEPOIS;\n")).contains(QStringLiteral("COUNT")));

    // A damaged backup: the original stays.
    const QString bad = FileDirTemp() + QStringLiteral("ruim.fbk");
    // 4096 bytes of 'x' are not a gbak backup, so the restore fails and DEPOIS must still be
    // readable.
    writeFile(QStringLiteral("Temp/ruim.fbk"), QByteArray(4096, 'x'));
    EXPECT_FALSE(FirebirdRestore(bad));
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("A restauração falhou, o banco de dados original foi mantido!"));
    EXPECT_TRUE(isql(FirebirdDatabase, QStringLiteral("SELECT COUNT(*) FROM DEPOIS;\n")).contains(QStringLiteral("COUNT")));

    dialogs_->Clear();
    EXPECT_TRUE(FirebirdRestore(fbk));
    EXPECT_TRUE(dialogs_->Texts().isEmpty()) << dialogs_->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(opens(FirebirdDatabase));
    // After the restore, DEPOIS is gone. isql then fails under -bail, and isql() returns the empty
    // string.
    EXPECT_TRUE(isql(FirebirdDatabase, QStringLiteral("SELECT COUNT(*) FROM DEPOIS;\n")).isEmpty());
}

// Run only as the separate starter process of ServerOutlivesTheProcessThatStartedIt.
TEST(FirebirdServerStarter, StartAndLeave)
{
    // Without the variable the test skips, so an ordinary run of the binary never starts a server
    // from here.
    const QString root = qEnvironmentVariable("MERCATOR_FB_STARTER_ROOT");
    if (root.isEmpty()) GTEST_SKIP() << "starter process only";
    // The child's folders are pointed at the parent's root, so its pid file lands where the parent
    // reads it.
    FileDirInitRoot(root);
    // qEnvironmentVariableIntValue gives 0 when the variable is missing or not a number.
    FirebirdPort = qEnvironmentVariableIntValue("MERCATOR_FB_STARTER_PORT");
    FirebirdInstallService();
    FirebirdStartService();
    ASSERT_TRUE(FirebirdRunning());
}

// This fixture installs and starts no server.
class FirebirdEmbeddedTest : public MercatorTest {};

TEST_F(FirebirdEmbeddedTest, CreateDatabaseWithoutServer)
{
    // Nothing listens on a fresh free port, so the database is created without going through a
    // server.
    FirebirdPort = freePort();
    FirebirdDatabase = FileDirDados() + QStringLiteral("DBGESTAO.FDB");
    FirebirdCreateDatabase();
    EXPECT_TRUE(QFileInfo::exists(FirebirdDatabase)) << dialogs_->Texts().join(QLatin1Char('\n')).toStdString();
    // fbstat is given a plain file path and no host, so it opens the file itself.
    const TProcessResult stat = ProcessRun(QStringLiteral("fbstat"), {QStringLiteral("-h"), FirebirdDatabase}, adminEnv(), QByteArray(), 60000);
    EXPECT_TRUE(QString::fromUtf8(stat.output).contains(QRegularExpression(QStringLiteral("Page size\\s+16384"))));
    // The globals are reset by hand because this fixture has no TearDown of its own.
    FirebirdPort = 3067;
    FirebirdDatabase.clear();
}

}   // namespace
