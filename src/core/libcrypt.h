#pragma once
// Text cipher and digests: the chain cipher with its two outer forms (code-table form and double
// form), the RC4 text and file cipher, and the SHA-1 text kept for user passwords.
//
// Key: a key that is blank (empty after removing characters below 33 at both ends) means the
// installation's cipher key, the workstation setting "Configura/cifra.ini", section [Cifra], key
// "Chave" (CipherDefaultKey() when the file or value is missing or blank). Every workstation of an
// installation must hold the same value: enciphered columns travel through the database.
//
// Every public routine catches its own failures, reports them through the trace log and the error
// dialog, and answers the empty text. All may run on any thread.
#include <QByteArray>
#include <QString>

// The code-table form (letters and digits; 4 x (bytes + 1) characters; random seed).
QString Encrypt(const QString& text, const QString& key = QString());
QString Decrypt(const QString& text, const QString& key = QString());
// The double form: RC4 text of the chain text (Base64; random seed).
QString EncryptDouble(const QString& text, const QString& key = QString());
QString DecryptDouble(const QString& text, const QString& key = QString());
// The RC4 text: RC4 keyed with the SHA-1 digest of the key, Base64 (deterministic).
QString EncryptText(const QString& text, const QString& key = QString());
QString DecryptText(const QString& text, const QString& key = QString());
// File cipher, plain file first in both: EncryptFile writes cipherFile from plainFile, DecryptFile
// writes plainFile from cipherFile. RC4 restarting its indices at every 8,192-byte block; the
// result has the source's length. The destination is replaced only when the whole file was written.
void EncryptFile(const QString& plainFile, const QString& cipherFile, const QString& key = QString());
void DecryptFile(const QString& plainFile, const QString& cipherFile, const QString& key = QString());
// SHA-1 of the text's UTF-8 bytes, each byte in upper-case hexadecimal without a leading zero
// (20 to 40 characters).
QString EncryptSha1(const QString& text);
// The chain cipher: action "C" gives the chain text (hexadecimal, seed first), "D" the plain text;
// any other action, and a text that is not a chain text, give the empty text.
QString ChainCipher(const QString& action, const QString& text, const QString& key);

// The 256 two-character codes of the code-table form, one for each byte value (fixed for good:
// stored values depend on it).
extern const char CipherCodeTable[256][3];
// The key used for a blank key when the workstation setting is missing.
QString CipherDefaultKey();
// The key a routine uses for the given key text (the setting for a blank one).
QString CipherResolveKey(const QString& key);

// ---------------------------------------------------------------------------------------------
// Access codes of users. The one digest routine of the program: "pbkdf2-sha256$" + iterations + "$"
// + lower-case hexadecimal of PBKDF2-HMAC-SHA256 (32 bytes) of the code's UTF-8 bytes, with the
// installation's salt (one per database, kept in SISTEMA.SIS_SALT). The code is taken exactly as
// typed (no trimming). Deterministic for one salt, so a user is still found by one equality query.
extern const int AccessDigestIterations;   // 600000
extern const char* const AccessDigestPrefix;   // "pbkdf2-sha256$"
QString AccessCodeDigest(const QString& code, const QString& salt);
// True when the stored text is in the digest form above (any iteration count).
bool AccessDigestIsCurrent(const QString& stored);
// Compares two texts in time that depends only on their lengths.
bool ConstantTimeEquals(const QString& a, const QString& b);
// A new random salt: 32 hexadecimal characters (16 bytes from the system's random source).
QString AccessNewSalt();

class TBVDBManager;
// The installation's salt of the database: read from SISTEMA; made and stored when missing (the
// column is added to an older database, the SISTEMA row made when there is none). Empty when the
// database cannot be read or written.
QString AccessSalt(TBVDBManager& db);
