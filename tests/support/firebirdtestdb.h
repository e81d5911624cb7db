#pragma once
// Database fixtures for the tests that load the Firebird engine (tests/<layer>/db/):
// - FirebirdTestDb: a fresh database file in a temporary folder, opened with the embedded engine,
//   and a connected TBVDBManager on it (more managers on the same file on request);
// - FirebirdTestServer: a private Firebird server on a free loopback port, with its own root,
//   settings and security database (SYSDBA with FirebirdPassword()), stopped by its pid;
// - MariaDBTestServer: a private MariaDB server on a free loopback port, without grant tables.
#include "libDB.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Sets FIREBIRD_LOCK (and FIREBIRD_TMP) to a folder of the test process before the engine loads.
void FirebirdTestEnvironment();
// A free TCP port on 127.0.0.1.
int FreeTcpPort();

class FirebirdTestDb {
public:
    FirebirdTestDb();
    ~FirebirdTestDb();
    bool Ok() const { return ok_; }
    QString Error() const { return error_; }
    QString Path() const { return path_; }
    TBVDBManager& Manager() { return *manager_; }
    // Another manager with its own connection to the same file (embedded engine).
    std::unique_ptr<TBVDBManager> NewManager();

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<TBVDBManager> manager_;
    bool ok_ = false;
    QString error_;
};

class FirebirdTestServer {
public:
    FirebirdTestServer() = default;
    ~FirebirdTestServer() { Stop(); }
    // Starts the server; false (with Error()) when it could not.
    bool Start();
    void Stop();
    int Port() const { return port_; }
    QString Folder() const { return dir_ ? dir_->path() : QString(); }
    QString Error() const { return error_; }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    qint64 pid_ = 0;
    int port_ = 0;
    QString error_;
};

class MariaDBTestServer {
public:
    MariaDBTestServer() = default;
    ~MariaDBTestServer() { Stop(); }
    bool Start();
    void Stop();
    int Port() const { return port_; }
    QString Error() const { return error_; }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    qint64 pid_ = 0;
    int port_ = 0;
    QString error_;
};
