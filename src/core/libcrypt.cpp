#include "libcrypt.h"

// Placeholder forms until the cipher lands: identity, so callers can be written against the names.
QString Encrypt(const QString& text, const QString&) { return text; }
QString Decrypt(const QString& text, const QString&) { return text; }
QString EncryptDouble(const QString& text, const QString&) { return text; }
QString DecryptDouble(const QString& text, const QString&) { return text; }
QString EncryptSha1(const QString& text) { return text; }
