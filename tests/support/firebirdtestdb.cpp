/*
 * Provides the helpers behind the database fixtures: an embedded-engine database file with its
 * manager, and private Firebird and MariaDB server processes on free loopback ports. Each server
 * Start makes a new temporary root, prepares its settings or data there, launches the server
 * detached with output sent to a log in that root, then polls the port until it accepts
 * connections. Detached servers are stopped by pid through stopPid, which the destructors and the
 * failing paths of Start call. FirebirdTestEnvironment runs first in the database constructor and
 * in the Firebird server's Start.
 */
#include "firebirdtestdb.h"

#include "libfirebird.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Opens a fresh socket each round: up to 200 ms for the connect, then a 100 ms pause, so about 300
// ms per round when connects time out; a refused connect fails sooner and the next try comes
// sooner.
bool waitForPort(int port, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        if (s.waitForConnected(200)) return true;
        QThread::msleep(100);
    }
    return false;
}

void stopPid(qint64& pid)
{
    // A pid of 0 or less means nothing to stop; startProcess returns 0 on failure, and Stop can
    // run twice, from a failing Start and from the destructor.
    if (pid <= 0) return;
    // Detached processes are not our children: wait until the pid is gone.
    ::kill(pid_t(pid), SIGTERM);
    // Signal 0 only tests that the pid still exists; 200 rounds of 50 ms give the server about 10
    // s to exit after SIGTERM. The WNOHANG waitpid reaps it if it is a child, so a zombie does not
    // keep kill(pid, 0) succeeding.
    for (int i = 0; i < 200 && ::kill(pid_t(pid), 0) == 0; ++i) {
        ::waitpid(pid_t(pid), nullptr, WNOHANG);
        QThread::msleep(50);
    }
    // Still present after the wait: forced with SIGKILL, without waiting again.
    if (::kill(pid_t(pid), 0) == 0) ::kill(pid_t(pid), SIGKILL);
    // Reset so a second Stop does nothing.
    pid = 0;
}

// Starts a program in its own process; its pid, or 0.
qint64 startProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env, const QString& log)
{
    // startDetached leaves the program running after p is destroyed; stdout and stderr both go to
    // the same log file.
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(log);
    p.setStandardErrorFile(log);
    qint64 pid = 0;
    // 0 doubles as the failure value, which stopPid ignores.
    if (!p.startDetached(&pid)) return 0;
    return pid;
}

}   // namespace

void FirebirdTestEnvironment()
{
    // Static, so the folder is chosen once per process and later calls return at once.
    static QString lockDir;
    if (!lockDir.isEmpty()) return;
    // An outer FIREBIRD_LOCK is kept as it is, and FIREBIRD_TMP is then left untouched.
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) {
        lockDir = qEnvironmentVariable("FIREBIRD_LOCK");
        return;
    }
    // One folder per process, for example /tmp/mercator-fblock-4242 for pid 4242, so parallel test
    // processes do not share lock files.
    lockDir = QDir::tempPath() + QStringLiteral("/mercator-fblock-") + QString::number(::getpid());
    QDir().mkpath(lockDir);
    // Set in this process's environment so the engine, loaded later in the same process, sees
    // them.
    qputenv("FIREBIRD_LOCK", lockDir.toUtf8());
    qputenv("FIREBIRD_TMP", lockDir.toUtf8());
}

int FreeTcpPort()
{
    // Port 0 lets the system pick any free port; the listener closes when s goes out of scope, so
    // the port is only likely to be still free when the caller binds it. 0 when listen fails.
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
    return int(s.serverPort());
}

// ---------------------------------------------------------------------------------------------
FirebirdTestDb::FirebirdTestDb()
{
    // Runs before the manager below first touches the engine.
    FirebirdTestEnvironment();
    path_ = dir_.path() + QStringLiteral("/teste.fdb");
    manager_ = std::make_unique<TBVDBManager>();
    manager_->HostName.clear();   // embedded engine
    manager_->Database = path_;
    // Nothing is thrown: ok_ stays false and error_ keeps the manager's message, which
    // FirebirdDbTest prints when its assertion fails.
    ok_ = manager_->CreateDatabase();
    if (!ok_) error_ = manager_->LastError();
}

FirebirdTestDb::~FirebirdTestDb()
{
    // Only the first manager is disconnected here; managers from NewManager belong to the caller.
    if (manager_ && manager_->Connection) manager_->Connection->Disconnect();
}

std::unique_ptr<TBVDBManager> FirebirdTestDb::NewManager()
{
    // Opens the existing file rather than creating it, so it is meant for use after a successful
    // constructor.
    auto m = std::make_unique<TBVDBManager>();
    m->HostName.clear();
    m->Database = path_;
    m->ApplyConfigFirebird();
    m->Connection->Connect();
    return m;
}

// ---------------------------------------------------------------------------------------------
bool FirebirdTestServer::Start()
{
    FirebirdTestEnvironment();
    // A new root on each Start; assigning it deletes any earlier one. It serves as the server's
    // FIREBIRD folder, holding settings, lock folder, security database and log.
    dir_ = std::make_unique<QTemporaryDir>();
    const QString root = dir_->path();
    QDir().mkpath(root + QStringLiteral("/lock"));
    // The server uses this private copy of the system security database, so the user change below
    // stays in the copy.
    if (!QFile::copy(QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb"), root + QStringLiteral("/security3.fdb"))) {
        error_ = QStringLiteral("security3.fdb not readable");
        return false;
    }
    // Owner read and write, so the copy is writable even when the source file was read-only.
    QFile::setPermissions(root + QStringLiteral("/security3.fdb"), QFile::ReadOwner | QFile::WriteOwner);
    port_ = FreeTcpPort();
    QFile conf(root + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly)) return false;
    conf.write(QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2/security3.fdb\n"
                              "ServerMode = Super\nDatabaseAccess = Full\n")
                   .arg(port_)
                   .arg(root)
                   .toUtf8());
    conf.close();
    // One environment serves both isql-fb and the server, so both see the same root and lock
    // folder; LD_PRELOAD is not passed on to them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), root + QStringLiteral("/lock"));
    env.remove(QStringLiteral("LD_PRELOAD"));
    // The administrator's password of this server is the program's setting.
    QProcess isql;
    isql.setProcessEnvironment(env);
    // isql-fb edits the security database file directly, before any server runs.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), root + QStringLiteral("/security3.fdb")});
    if (!isql.waitForStarted(10000)) {
        error_ = QStringLiteral("isql-fb did not start");
        return false;
    }
    QString pw = FirebirdPassword();
    // Single quotes are doubled for the SQL string literal, so ab'c becomes ab''c.
    pw.replace(QLatin1Char('\''), QStringLiteral("''"));
    isql.write(QStringLiteral("create or alter user %1 password '%2' using plugin Srp; commit;\n").arg(FirebirdUser, pw).toUtf8());
    // Closing stdin ends the isql session after the commit, so waitForFinished can return.
    isql.closeWriteChannel();
    if (!isql.waitForFinished(30000) || isql.exitCode() != 0) {
        error_ = QStringLiteral("isql-fb failed: ") + QString::fromUtf8(isql.readAllStandardError());
        return false;
    }
    // The server starts only after the user exists in its security database.
    pid_ = startProcess(QStringLiteral("/usr/sbin/firebird"), {}, env, root + QStringLiteral("/server.log"));
    if (!pid_) {
        error_ = QStringLiteral("firebird did not start");
        return false;
    }
    // On timeout the started server is stopped so it does not outlive the failing Start.
    if (!waitForPort(port_, 15000)) {
        error_ = QStringLiteral("firebird not listening on ") + QString::number(port_);
        Stop();
        return false;
    }
    return true;
}

void FirebirdTestServer::Stop() { stopPid(pid_); }

// ---------------------------------------------------------------------------------------------
bool MariaDBTestServer::Start()
{
    dir_ = std::make_unique<QTemporaryDir>();
    const QString root = dir_->path();
    const QString data = root + QStringLiteral("/data");
    QDir().mkpath(data);
    port_ = FreeTcpPort();
    QProcess install;
    // Creates the system tables in the data folder; --no-defaults keeps option files from the
    // machine out, and the tool gets up to 120 s.
    install.start(QStringLiteral("mariadb-install-db"),
                  {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data, QStringLiteral("--user=root"),
                   QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db")});
    if (!install.waitForFinished(120000) || install.exitCode() != 0) {
        error_ = QStringLiteral("mariadb-install-db failed: ") + QString::fromUtf8(install.readAllStandardError());
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_PRELOAD"));
    // --skip-grant-tables turns off the privilege checks; socket and pid file live in the
    // temporary root.
    pid_ = startProcess(QStringLiteral("/usr/sbin/mariadbd"),
                        {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data, QStringLiteral("--user=root"),
                         QStringLiteral("--bind-address=127.0.0.1"), QStringLiteral("--port=") + QString::number(port_),
                         QStringLiteral("--socket=") + root + QStringLiteral("/mysqld.sock"),
                         QStringLiteral("--pid-file=") + root + QStringLiteral("/mysqld.pid"), QStringLiteral("--skip-grant-tables"),
                         QStringLiteral("--skip-log-bin"), QStringLiteral("--innodb-buffer-pool-size=16M")},
                        env, root + QStringLiteral("/server.log"));
    if (!pid_) {
        error_ = QStringLiteral("mariadbd did not start");
        return false;
    }
    // Up to 30 s; on timeout the last 800 bytes of the server log go into error_.
    if (!waitForPort(port_, 30000)) {
        QFile log(root + QStringLiteral("/server.log"));
        log.open(QIODevice::ReadOnly);
        error_ = QStringLiteral("mariadbd not listening: ") + QString::fromUtf8(log.readAll().right(800));
        Stop();
        return false;
    }
    return true;
}

void MariaDBTestServer::Stop() { stopPid(pid_); }
