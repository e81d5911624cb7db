/*
 * Runs helper scripts from the source tree's tests/support folder under python3 and exchanges data
 * with them through files in a temporary folder. Each peer prints its port as its first line of
 * output, and readPort turns that line into the result of Start. The HTTP stub gets a routes file,
 * rewritten whole on every Route, and a request log that Requests reads back; the SMTP sink leaves
 * numbered message and envelope files that the accessors read.
 */
#include "localpeers.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {
const QString kPython = QStringLiteral("/usr/bin/python3");

QString script(const char* name) { return SourceDir() + QStringLiteral("/tests/support/") + QString::fromLatin1(name); }

// Reads the port the peer prints on its first line; bounded wait.
int readPort(QProcess& p)
{
    // Up to 100 rounds of 100 ms, about 10 s, for the first line; 0 at once when the process exits
    // early, and 0 when the line is not a number.
    if (!p.waitForStarted(10000)) return 0;
    for (int i = 0; i < 100 && !p.canReadLine(); ++i) {
        if (p.state() != QProcess::Running) return 0;
        p.waitForReadyRead(100);
    }
    return p.canReadLine() ? QString::fromLatin1(p.readLine()).trimmed().toInt() : 0;
}

void stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning) return;
    // Closing stdin first lets the peer exit on its own; it is killed after 3 s.
    p.closeWriteChannel();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}
}   // namespace

TLocalHttpServer::TLocalHttpServer() { writeRoutes(); }

TLocalHttpServer::~TLocalHttpServer()
{
    // The HTTP peer is killed outright, without the stdin close that stop uses.
    proc_.kill();
    proc_.waitForFinished(3000);
}

bool TLocalHttpServer::Start()
{
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    // The stub gets file paths, so routes set after Start reach it only through the routes file.
    proc_.start(kPython, {script("httpstub.py"), dir_.filePath(QStringLiteral("routes.json")), dir_.filePath(QStringLiteral("log.txt"))});
    port_ = readPort(proc_);
    return port_ > 0;
}

void TLocalHttpServer::Route(const QString& methodPath, int status, const QByteArray& body, const QJsonObject& headers)
{
    QJsonObject r;
    r.insert(QStringLiteral("status"), status);
    // The body is stored as hex so any bytes survive the JSON file, for example "ok" becomes
    // "6f6b".
    r.insert(QStringLiteral("hex"), QString::fromLatin1(body.toHex()));
    r.insert(QStringLiteral("headers"), headers);
    // A repeated key replaces the earlier answer.
    routes_.insert(methodPath, r);
    writeRoutes();
}

void TLocalHttpServer::writeRoutes()
{
    QFile f(dir_.filePath(QStringLiteral("routes.json")));
    // Truncated so the file holds exactly the current routes.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(QJsonDocument(routes_).toJson());
}

QString TLocalHttpServer::BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

QStringList TLocalHttpServer::Requests() const
{
    QFile f(dir_.filePath(QStringLiteral("log.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Blank lines are dropped; an empty list when no log exists yet.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TLocalSmtpSink::TLocalSmtpSink(Mode mode) : mode_(mode) {}

TLocalSmtpSink::~TLocalSmtpSink() { stop(proc_); }

QString TLocalSmtpSink::CaFile() const { return dir_.filePath(QStringLiteral("cert.pem")); }

bool TLocalSmtpSink::Start()
{
    QStringList args{script("smtpsink.py"), dir_.path()};
    // Indexed by the enum value, so this order must match Mode: Plain, StartTls, Smtps, Fail.
    static const char* modes[] = {"plain", "starttls", "smtps", "fail"};
    args << QString::fromLatin1(modes[mode_]);
    if (mode_ == StartTls || mode_ == Smtps) {
        // A throwaway self-signed certificate for 127.0.0.1; the client trusts it as its CA.
        QProcess ssl;
        ssl.start(QStringLiteral("/usr/bin/openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir_.filePath("key.pem"), "-out", CaFile()});
        // Start gives up when the certificate is not made within 30 s.
        if (!ssl.waitForFinished(30000) || ssl.exitCode() != 0) return false;
        args << CaFile() << dir_.filePath(QStringLiteral("key.pem"));
    }
    proc_.start(kPython, args);
    port_ = readPort(proc_);
    return port_ > 0;
}

int TLocalSmtpSink::MessageCount() const
{
    return int(QDir(dir_.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
}

QByteArray TLocalSmtpSink::Message(int n) const
{
    // n is 1-based; a missing file gives an empty array.
    QFile f(dir_.filePath(QStringLiteral("%1.eml").arg(n)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList TLocalSmtpSink::Envelope(int n) const
{
    QFile f(dir_.filePath(QStringLiteral("%1.env").arg(n)));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
