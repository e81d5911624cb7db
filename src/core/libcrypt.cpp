// The low-level RC4 and SHA-1 routines are used on purpose: no provider is loaded (loading the
// legacy provider into the default context would keep the default one, and TLS, from loading).
#define OPENSSL_SUPPRESS_DEPRECATED
#include "libcrypt.h"

#include "libText.h"
#include "libinifile.h"
#include "libtrace.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <openssl/rc4.h>
#include <openssl/sha.h>

// Fixed for good: values stored with one table can be read only with the same table.
const char CipherCodeTable[256][3] = {
    "H9", "Y7", "N3", "L7", "Y0", "Z7", "M2", "Z4", "G0", "Z5", "M9", "Q6", "Y5", "V3", "E5", "E3",  // 0-15
    "N2", "X0", "A8", "R6", "C0", "C8", "A7", "L8", "J8", "N5", "M0", "M5", "K8", "S8", "H1", "T9",  // 16-31
    "N0", "L6", "L5", "I4", "F1", "B2", "L3", "A9", "W2", "E6", "A2", "I9", "W9", "V2", "T1", "W0",  // 32-47
    "W6", "C9", "U4", "Q5", "P6", "Z1", "P4", "T6", "P2", "V8", "P0", "P1", "J1", "O4", "T5", "R7",  // 48-63
    "R0", "A5", "X6", "X2", "J9", "L4", "N4", "O2", "G7", "D2", "S9", "W5", "R8", "I8", "W7", "E7",  // 64-79
    "E9", "I3", "P7", "H6", "F0", "H7", "K5", "D9", "X7", "Y2", "W3", "D8", "C2", "G3", "F4", "Q0",  // 80-95
    "N7", "B9", "E2", "T3", "X9", "J0", "T2", "W1", "I0", "P8", "S7", "U1", "K6", "U5", "Y6", "I2",  // 96-111
    "I7", "Y4", "K4", "Q4", "K3", "B6", "Q2", "T0", "F5", "I5", "G8", "M1", "E1", "F9", "Z8", "X8",  // 112-127
    "I6", "C1", "C3", "M3", "B1", "Y8", "M8", "U7", "X1", "H2", "B0", "S1", "B8", "H3", "P9", "N8",  // 128-143
    "C4", "X3", "O5", "D4", "A0", "G1", "Q7", "H4", "Z2", "L9", "E4", "O1", "A3", "U3", "O3", "C7",  // 144-159
    "Z6", "H5", "V6", "Z0", "C6", "Y1", "I1", "M7", "B7", "P3", "L2", "V0", "G9", "J3", "K0", "T4",  // 160-175
    "T8", "M6", "R3", "R9", "W4", "S0", "F8", "R2", "A1", "P5", "B3", "J7", "D5", "G5", "U8", "Q8",  // 176-191
    "V7", "O6", "B4", "F3", "F7", "J4", "K2", "O8", "B5", "R5", "U2", "J5", "D1", "O0", "J6", "H8",  // 192-207
    "Z9", "C5", "R4", "X5", "V9", "H0", "V5", "N6", "S3", "U6", "D3", "X4", "Z3", "K9", "S4", "W8",  // 208-223
    "K7", "D7", "R1", "E8", "O7", "A4", "V4", "D6", "N1", "G2", "L1", "F6", "U9", "J2", "O9", "L0",  // 224-239
    "S5", "Q1", "U0", "E0", "Q9", "N9", "Y9", "V1", "A6", "S2", "G6", "Q3", "Y3", "K1", "S6", "F2",  // 240-255
};

namespace {
// Where the installation's cipher key lives (see the header).
const char* const kKeyFile = "cifra.ini";
const char* const kKeySection = "Cifra";
const char* const kKeyName = "Chave";

// Block size of the file cipher. Indices restart at each block, so changing this changes the
// output for every file, and files enciphered earlier would no longer decipher.
constexpr int kFileBlock = 8192;

// Every malformed cipher text raises this same message, whichever check failed.
[[noreturn]] void notCipherText() { RaiseError(QStringLiteral("Texto cifrado inválido.")); }

// A resolved key: its UTF-8 bytes and the length of the chain cipher's key cycle, which is the
// key's length in characters run over that many leading bytes of its UTF-8 form.
struct TCipherKey {
    QByteArray bytes;
    int cycle = 0;
    explicit TCipherKey(const QString& key)
    {
        const QString k = CipherResolveKey(key);
        bytes = k.toUtf8();
        cycle = TextLength(k);
        // Raises when even the resolved key is blank.
        if (cycle <= 0 || bytes.isEmpty()) RaiseError(QStringLiteral("Chave de cifragem vazia."));
    }
    // Key byte at cycle position p (1-based).
    uchar at(int p) const { return static_cast<uchar>(bytes.at(p - 1)); }
};

int hexValue(char c)
{
    // Accepts digits in both cases and gives -1 for any other character.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Value of the two hexadecimal characters at index i; raises when they are not.
int hexPair(const QByteArray& s, qsizetype i)
{
    if (i + 1 >= s.size()) notCipherText();
    const int hi = hexValue(s.at(i)), lo = hexValue(s.at(i + 1));
    if (hi < 0 || lo < 0) notCipherText();
    // For example, "3F" gives 3*16+15 = 63.
    return hi * 16 + lo;
}

void appendHex(QByteArray& out, int v)
{
    static const char digits[] = "0123456789ABCDEF";
    // High nibble first, in upper case: 200 becomes "C8".
    out += digits[(v >> 4) & 15];
    out += digits[v & 15];
}

QByteArray chainEncipher(const QByteArray& plain, const TCipherKey& key)
{
    // An empty text gives an empty chain text, with no seed.
    if (plain.isEmpty()) return QByteArray();
    QByteArray out;
    // One seed pair plus one pair per byte gives 2*(n+1) characters.
    out.reserve(2 * (plain.size() + 1));
    // The process-wide generator is seeded once from the system and is safe from any thread.
    int prev = static_cast<int>(QRandomGenerator::global()->bounded(256));
    appendHex(out, prev);
    int p = 0;
    for (const char ch : plain) {
        // Adds the previous output value, modulo 255. For 'A' (65) with prev 200: 265 % 255 = 10,
        // which is then XORed with the key byte.
        int v = (static_cast<uchar>(ch) + prev) % 255;
        // The key position cycles 1..cycle. With cycle 3 it runs 1, 2, 3, 1, 2...
        p = p < key.cycle ? p + 1 : 1;
        v ^= key.at(p);
        appendHex(out, v);
        // Each output value feeds the next byte, so the random seed changes every pair of the
        // text.
        prev = v;
    }
    return out;
}

// Raises when the text is not a chain text (too short, or a pair that is not hexadecimal).
QByteArray chainDecipher(const QByteArray& chain, const TCipherKey& key)
{
    if (chain.isEmpty()) return QByteArray();
    // A chain text needs at least the seed pair and one data pair.
    if (chain.size() < 4) notCipherText();
    int prev = hexPair(chain, 0);
    QByteArray out;
    out.reserve(chain.size() / 2);
    int p = 0;
    // A single character left at the end of a text of odd length is ignored.
    for (qsizetype q = 2; q + 1 < chain.size(); q += 2) {
        const int c = hexPair(chain, q);
        p = p < key.cycle ? p + 1 : 1;
        const int t = c ^ key.at(p);
        // Undoes the XOR, then the addition, wrapping by 255. Continuing the example: t = 10, prev
        // = 200 gives (10+255-200) & 0xFF = 65.
        out += static_cast<char>(t > prev ? t - prev : (t + 255 - prev) & 0xFF);
        // prev takes the enciphered value, as in chainEncipher.
        prev = c;
    }
    return out;
}

// RC4 keyed with all 20 bytes of the key's SHA-1 digest; the key state is wiped on the way out.
class TRc4 {
public:
    explicit TRc4(const TCipherKey& key)
    {
        unsigned char digest[SHA_DIGEST_LENGTH];
        // The digest covers every UTF-8 byte of the key, not just the chain cipher's cycle.
        SHA1(reinterpret_cast<const unsigned char*>(key.bytes.constData()), static_cast<size_t>(key.bytes.size()), digest);
        RC4_set_key(&state_, SHA_DIGEST_LENGTH, digest);
        OPENSSL_cleanse(digest, sizeof digest);
    }
    ~TRc4() { OPENSSL_cleanse(&state_, sizeof state_); }
    TRc4(const TRc4&) = delete;
    TRc4& operator=(const TRc4&) = delete;

    // Restarts the indices i and j, keeping the permutation.
    void restartIndices() { state_.x = state_.y = 0; }
    void apply(const char* in, char* out, qsizetype n)
    {
        RC4(&state_, static_cast<size_t>(n), reinterpret_cast<const unsigned char*>(in), reinterpret_cast<unsigned char*>(out));
    }
    QByteArray apply(const QByteArray& in)
    {
        QByteArray out(in.size(), Qt::Uninitialized);
        apply(in.constData(), out.data(), in.size());
        return out;
    }

private:
    // Zero-initialized, so the destructor's wipe always covers defined memory.
    RC4_KEY state_{};
};

QByteArray rc4Encipher(const QByteArray& plain, const TCipherKey& key)
{
    if (plain.isEmpty()) return QByteArray();
    TRc4 rc4(key);
    // Deterministic: the same text and key always give the same Base64.
    return rc4.apply(plain).toBase64();
}

// Raises when the text is not Base64.
QByteArray rc4Decipher(const QString& text, const TCipherKey& key)
{
    if (text.isEmpty()) return QByteArray();
    // With AbortOnBase64DecodingErrors an invalid character fails the decoding instead of being
    // skipped.
    const auto decoded = QByteArray::fromBase64Encoding(text.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) notCipherText();
    TRc4 rc4(key);
    return rc4.apply(*decoded);
}

void fileCipher(const QString& source, const QString& destination, const QString& key)
{
    const TCipherKey k(key);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        RaiseError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(source, in.errorString()));
    // Written beside the destination and renamed over it at the end, so a failure halfway (or a
    // destination that is the source itself) loses nothing.
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        RaiseError(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(destination, out.errorString()));
    // One RC4 state serves the whole file, and its indices restart at each block.
    TRc4 rc4(k);
    QByteArray buffer(kFileBlock, Qt::Uninitialized);
    while (true) {
        const qint64 n = in.read(buffer.data(), kFileBlock);
        if (n < 0) RaiseError(QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(source, in.errorString()));
        if (n == 0) break;
        rc4.restartIndices();
        // The block is enciphered in place.
        rc4.apply(buffer.constData(), buffer.data(), n);
        if (out.write(buffer.constData(), n) != n)
            RaiseError(QStringLiteral("Erro ao gravar o arquivo \"%1\": %2").arg(destination, out.errorString()));
    }
    // Wipes the last data left in the buffer.
    OPENSSL_cleanse(buffer.data(), static_cast<size_t>(buffer.size()));
    if (!out.commit())
        RaiseError(QStringLiteral("Erro ao gravar o arquivo \"%1\": %2").arg(destination, out.errorString()));
}
}

QString CipherDefaultKey()
{
    // 27 characters, 29 bytes in UTF-8.
    return QStringLiteral("Mercátor*Chave-Padrão-2023!");
}

QString CipherResolveKey(const QString& key)
{
    // A key that is not blank is used exactly as given, spaces at the ends included.
    if (!TextTrim(key).isEmpty()) return key;
    const QString stored = IniLoadString(QLatin1String(kKeyFile), QLatin1String(kKeySection), QLatin1String(kKeyName), QString());
    // The stored value is also used untrimmed.
    return TextTrim(stored).isEmpty() ? CipherDefaultKey() : stored;
}

QString ChainCipher(const QString& action, const QString& text, const QString& key)
{
    return guardedNoDepth(QString(), [&] {
        // The chain text is hexadecimal ASCII, so reading it as Latin-1 is exact.
        if (action == QLatin1String("C")) return QString::fromLatin1(chainEncipher(text.toUtf8(), TCipherKey(key)));
        if (action == QLatin1String("D")) return QString::fromUtf8(chainDecipher(text.toUtf8(), TCipherKey(key)));
        // Any other action gives the empty text.
        return QString();
    });
}

QString Encrypt(const QString& text, const QString& key)
{
    return guardedNoDepth(QString(), [&] {
        if (text.isEmpty()) return QString();
        const QByteArray chain = chainEncipher(text.toUtf8(), TCipherKey(key));
        QString out;
        out.reserve(2 * chain.size());
        // Each chain character becomes its two-character code. A 3-byte text gives an 8-character
        // chain, which becomes 16 characters.
        for (const char c : chain) out += QLatin1String(CipherCodeTable[static_cast<uchar>(c)], 2);
        return out;
    });
}

QString Decrypt(const QString& text, const QString& key)
{
    return guardedNoDepth(QString(), [&] {
        if (text.isEmpty()) return QString();
        // Each group of two characters becomes the byte whose code it is (255 for no code).
        QByteArray chain;
        chain.reserve(text.size() / 2);
        // Each pair is searched linearly over the 256 codes. An odd last character is ignored.
        for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
            // 255 is not a hexadecimal digit, so an unknown pair makes chainDecipher raise.
            int value = 255;
            for (int b = 0; b < 256; ++b) {
                if (text.at(i) == QLatin1Char(CipherCodeTable[b][0]) && text.at(i + 1) == QLatin1Char(CipherCodeTable[b][1])) {
                    value = b;
                    break;
                }
            }
            chain += static_cast<char>(value);
        }
        return QString::fromUtf8(chainDecipher(chain, TCipherKey(key)));
    });
}

QString EncryptText(const QString& text, const QString& key)
{
    return guardedNoDepth(QString(), [&] {
        if (text.isEmpty()) return QString();
        return QString::fromLatin1(rc4Encipher(text.toUtf8(), TCipherKey(key)));
    });
}

QString DecryptText(const QString& text, const QString& key)
{
    return guardedNoDepth(QString(), [&] {
        if (text.isEmpty()) return QString();
        return QString::fromUtf8(rc4Decipher(text, TCipherKey(key)));
    });
}

QString EncryptDouble(const QString& text, const QString& key)
{
    return guardedNoDepth(QString(), [&] {
        if (text.isEmpty()) return QString();
        const TCipherKey k(key);
        // The chain cipher runs first, with one random seed. Then RC4 runs over its hexadecimal
        // text, and DecryptDouble undoes the two in reverse order.
        return QString::fromLatin1(rc4Encipher(chainEncipher(text.toUtf8(), k), k));
    });
}

QString DecryptDouble(const QString& text, const QString& key)
{
    return guardedNoDepth(QString(), [&] {
        if (text.isEmpty()) return QString();
        const TCipherKey k(key);
        return QString::fromUtf8(chainDecipher(rc4Decipher(text, k), k));
    });
}

void EncryptFile(const QString& plainFile, const QString& cipherFile, const QString& key)
{
    guardedNoDepth([&] { fileCipher(plainFile, cipherFile, key); });
}

void DecryptFile(const QString& plainFile, const QString& cipherFile, const QString& key)
{
    // The source is cipherFile here. RC4 XOR works the same both ways, so one routine serves both
    // directions.
    guardedNoDepth([&] { fileCipher(cipherFile, plainFile, key); });
}

QString EncryptSha1(const QString& text)
{
    return guardedNoDepth(QString(), [&] {
        const QByteArray bytes = text.toUtf8();
        unsigned char digest[SHA_DIGEST_LENGTH];
        // SHA1 answers null on failure.
        if (!SHA1(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()), digest))
            RaiseError(QStringLiteral("Falha ao calcular o SHA-1."));
        QString out;
        for (const unsigned char b : digest) out += QString::number(b, 16).toUpper();
        return out;
    });
}

// ---------------------------------------------------------------------------------------------
// Access codes.

#include "libDB.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

const int AccessDigestIterations = 600000;
const char* const AccessDigestPrefix = "pbkdf2-sha256$";

QString AccessCodeDigest(const QString& code, const QString& salt)
{
    return guardedNoDepth(QString(), [&] {
        const QByteArray pass = code.toUtf8();
        const QByteArray s = salt.toUtf8();
        unsigned char out[32];
        // PKCS5_PBKDF2_HMAC returns 1 on success.
        if (PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char*>(s.constData()),
                              int(s.size()), AccessDigestIterations, EVP_sha256(), int(sizeof out), out)
            != 1)
            RaiseError(QStringLiteral("Falha ao calcular o resumo do código de acesso!"));
        const QByteArray hex = QByteArray(reinterpret_cast<const char*>(out), int(sizeof out)).toHex();
        OPENSSL_cleanse(out, sizeof out);
        // For example: "pbkdf2-sha256$600000$" followed by 64 lower-case hexadecimal characters.
        return QString::fromLatin1(AccessDigestPrefix) + QString::number(AccessDigestIterations) + QLatin1Char('$')
               + QString::fromLatin1(hex);
    });
}

bool AccessDigestIsCurrent(const QString& stored)
{
    // Only the prefix is checked: the iteration count and digest are not.
    return stored.startsWith(QLatin1String(AccessDigestPrefix));
}

bool ConstantTimeEquals(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    // The lengths compared are UTF-8 byte lengths.
    if (x.size() != y.size()) return false;
    return CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

QString AccessNewSalt()
{
    unsigned char buf[16];
    // When OpenSSL's generator fails, Qt's system generator fills the buffer instead.
    if (RAND_bytes(buf, int(sizeof buf)) != 1)
        for (unsigned char& c : buf) c = static_cast<unsigned char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(buf), int(sizeof buf)).toHex());
}

QString AccessSalt(TBVDBManager& db)
{
    return guardedNoDepth(QString(), [&] {
        // Older databases get the column before the salt is read.
        if (!db.FieldExists(QStringLiteral("SIS_SALT"), QStringLiteral("SISTEMA"))) {
            if (!db.ExecuteSQL(QStringLiteral("ALTER TABLE SISTEMA ADD SIS_SALT VARCHAR(64)"))) return QString();
        }
        bool ok = false;
        // The salt from the row with the lowest SIS_UUID. ok is false when the read fails.
        QString salt = db.GetValueString(QStringLiteral("SELECT FIRST 1 SIS_SALT FROM SISTEMA ORDER BY SIS_UUID"), {}, &ok);
        if (!ok) return QString();
        // A salt that is not blank is returned as stored.
        if (!salt.trimmed().isEmpty()) return salt;
        salt = AccessNewSalt();
        // With rows present, blank salts are filled in. With none, a row is made.
        const int rows = db.GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM SISTEMA"));
        const bool written =
            rows > 0 ? db.ExecuteSQL(QStringLiteral("UPDATE SISTEMA SET SIS_SALT = :SALT WHERE SIS_SALT IS NULL OR SIS_SALT = ''"),
                                     {{QStringLiteral("SALT"), salt}})
                     : db.ExecuteSQL(QStringLiteral("INSERT INTO SISTEMA (SIS_UUID, SIS_VERSAO1, SIS_VERSAO2, SIS_VERSAO3, SIS_SALT) "
                                                    "VALUES (UUID_TO_CHAR(GEN_UUID()), 0, 0, 0, :SALT)"),
                                     {{QStringLiteral("SALT"), salt}});
        if (!written) return QString();
        // Read back: a concurrent first start may have stored its own salt first.
        return db.GetValueString(QStringLiteral("SELECT FIRST 1 SIS_SALT FROM SISTEMA ORDER BY SIS_UUID"));
    });
}
