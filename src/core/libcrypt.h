#pragma once
// Text cipher and digests. A blank key means the installation's cipher key setting.
#include <QByteArray>
#include <QString>

QString Encrypt(const QString& text, const QString& key = QString());
QString Decrypt(const QString& text, const QString& key = QString());
QString EncryptDouble(const QString& text, const QString& key = QString());
QString DecryptDouble(const QString& text, const QString& key = QString());
QString EncryptSha1(const QString& text);
