#pragma once
// Local peers the tests start and stop: an HTTP server standing in for outside web services and
// an SMTP sink. Both listen on 127.0.0.1 on a free port and run under /usr/bin/python3.
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TLocalHttpServer {
public:
    TLocalHttpServer();
    ~TLocalHttpServer();
    bool Start();   // false when it did not come up within a few seconds
    // Sets the answer for "METHOD /path" (or "METHOD /path?query"): status, body text.
    void Route(const QString& methodPath, int status, const QByteArray& body,
               const QJsonObject& headers = QJsonObject());
    QString BaseUrl() const;   // "http://127.0.0.1:<port>"
    int Port() const { return port_; }
    QStringList Requests() const;   // "METHOD raw-path" per request, in order
private:
    void writeRoutes();
    QTemporaryDir dir_;
    QProcess proc_;
    QJsonObject routes_;
    int port_ = 0;
};

class TLocalSmtpSink {
public:
    enum Mode { Plain, StartTls, Smtps, Fail };
    explicit TLocalSmtpSink(Mode mode = Plain);
    ~TLocalSmtpSink();
    bool Start();
    int Port() const { return port_; }
    QString CaFile() const;   // the throwaway certificate (TLS modes)
    int MessageCount() const;
    QByteArray Message(int n) const;    // raw message n (1-based)
    QStringList Envelope(int n) const;  // sender, then recipients
private:
    Mode mode_;
    QTemporaryDir dir_;
    QProcess proc_;
    int port_ = 0;
};
