#include "libcrypt.h"

#include "libText.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <thread>

namespace {
class CryptTest : public MercatorTest {};

// Independent RC4 (key schedule and keystream written out here), used to check the program's.
struct RefRc4 {
    quint8 s[256];
    int i = 0, j = 0;
    explicit RefRc4(const QByteArray& key)
    {
        for (int k = 0; k < 256; ++k) s[k] = static_cast<quint8>(k);
        for (int k = 0, jj = 0; k < 256; ++k) {
            jj = (jj + s[k] + static_cast<quint8>(key.at(k % key.size()))) & 255;
            std::swap(s[k], s[jj]);
        }
    }
    QByteArray apply(const QByteArray& in)
    {
        QByteArray out = in;
        for (char& c : out) {
            i = (i + 1) & 255;
            j = (j + s[i]) & 255;
            std::swap(s[i], s[j]);
            c = static_cast<char>(static_cast<quint8>(c) ^ s[(s[i] + s[j]) & 255]);
        }
        return out;
    }
};

QByteArray sha1(const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha1); }

// The program's chain decipher written out from its rule: the key cycle is the key's length in
// characters over that many leading bytes of its UTF-8 form; t == prev gives 255.
QByteArray refChainDecipher(const QByteArray& chain, const QString& key)
{
    const QByteArray kb = key.toUtf8();
    const int cycle = TextLength(key);
    int prev = chain.mid(0, 2).toInt(nullptr, 16);
    QByteArray out;
    for (int q = 2, p = 0; q + 1 < chain.size(); q += 2) {
        const int c = chain.mid(q, 2).toInt(nullptr, 16);
        p = p < cycle ? p + 1 : 1;
        const int t = c ^ static_cast<quint8>(kb.at(p - 1));
        out += static_cast<char>(t > prev ? t - prev : (t + 255 - prev) & 255);
        prev = c;
    }
    return out;
}

QByteArray randomBytes(int n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b) c = static_cast<char>(g.bounded(256));
    return b;
}

const QStringList kTexts = {u"a"_qs, u"ação"_qs, u"senha com espaço e ÿ"_qs, QString::fromUtf8("x\xF0\x9F\x98\x80y"),
                            QString(300, u'z'), u"\x01\x7F~"_qs};
const QStringList kKeys = {QString(), u"   "_qs, u"outra chave ç"_qs, u"k"_qs};

TEST_F(CryptTest, ReferenceRc4MatchesKnownVector)
{
    EXPECT_EQ(RefRc4("Key").apply("Plaintext").toHex().toUpper(), QByteArray("BBF316E8D940AF0AD3"));
}

TEST_F(CryptTest, DefaultKeyAndSetting)
{
    const QString def = CipherDefaultKey();
    EXPECT_EQ(TextLength(def), 27);
    EXPECT_EQ(def.toUtf8().size(), 29);
    EXPECT_EQ(CipherResolveKey(QString()), def);
    EXPECT_EQ(CipherResolveKey(u" \t\r\n"_qs), def);
    EXPECT_EQ(CipherResolveKey(u" x "_qs), u" x "_qs);   // a given key is used untrimmed

    // Text enciphered with a blank key deciphers with the default key named explicitly.
    EXPECT_EQ(DecryptDouble(EncryptDouble(u"ação"_qs, u"   "_qs), def), u"ação"_qs);
    EXPECT_EQ(Decrypt(Encrypt(u"ação"_qs), def), u"ação"_qs);

    // The workstation setting replaces the default for a blank key.
    writeFile(u"Configura/cifra.ini"_qs, "[Cifra]\r\nChave=Chave da Instalação\r\n");
    EXPECT_EQ(CipherResolveKey(QString()), u"Chave da Instalação"_qs);
    const QString x = EncryptDouble(u"segredo"_qs);
    EXPECT_EQ(DecryptDouble(x, u"Chave da Instalação"_qs), u"segredo"_qs);
    EXPECT_EQ(DecryptText(EncryptText(u"segredo"_qs), u"Chave da Instalação"_qs), u"segredo"_qs);
    dialogs_->Clear();
    EXPECT_EQ(DecryptDouble(x, def), QString());   // another key does not give the text back
    writeFile(u"Configura/cifra.ini"_qs, "[Cifra]\r\nChave=  \r\n");
    EXPECT_EQ(CipherResolveKey(QString()), def);
}

TEST_F(CryptTest, RoundTripsAndLengths)
{
    for (const QString& key : kKeys) {
        for (const QString& t : kTexts) {
            const int n = t.toUtf8().size();
            const QString chain = ChainCipher(u"C"_qs, t, key);
            EXPECT_EQ(chain.size(), 2 * (n + 1));
            EXPECT_EQ(ChainCipher(u"D"_qs, chain, key), t);

            const QString e = Encrypt(t, key);
            EXPECT_EQ(e.size(), 4 * (n + 1));
            EXPECT_EQ(Decrypt(e, key), t) << t.toStdString() << " key " << key.toStdString();

            const QString d = EncryptDouble(t, key);
            EXPECT_EQ(d.size(), 4 * ((2 * (n + 1) + 2) / 3));
            EXPECT_EQ(DecryptDouble(d, key), t) << t.toStdString() << " key " << key.toStdString();

            const QString r = EncryptText(t, key);
            EXPECT_EQ(r.size(), 4 * ((n + 2) / 3));
            EXPECT_EQ(r, EncryptText(t, key));   // deterministic
            EXPECT_EQ(DecryptText(r, key), t);
        }
    }
    EXPECT_EQ(ChainCipher(u"C"_qs, u"ação"_qs, QString()).size(), 14);
    EXPECT_EQ(Encrypt(u"ação"_qs).size(), 28);
    for (const QString& empty : {QString(), QString(u""_qs)}) {
        EXPECT_EQ(Encrypt(empty), QString());
        EXPECT_EQ(Decrypt(empty), QString());
        EXPECT_EQ(EncryptDouble(empty), QString());
        EXPECT_EQ(DecryptDouble(empty), QString());
        EXPECT_EQ(EncryptText(empty), QString());
        EXPECT_EQ(DecryptText(empty), QString());
        EXPECT_EQ(ChainCipher(u"C"_qs, empty, QString()), QString());
    }
    EXPECT_EQ(ChainCipher(u"c"_qs, u"abc"_qs, QString()), QString());   // actions are exact
    EXPECT_EQ(ChainCipher(u"X"_qs, u"abc"_qs, QString()), QString());
    EXPECT_TRUE(dialogs_->Texts().isEmpty()) << dialogs_->LastText().toStdString();
}

TEST_F(CryptTest, FormsFollowTheirRules)
{
    const QString key = u"chave ç"_qs;   // 7 characters, 8 bytes: the text runs several key cycles
    const QString t = u"ação, um texto mais longo que a chave"_qs;
    // Chain text: the seed first, then one pair per byte, read back by an independent decipher.
    const QString chain = ChainCipher(u"C"_qs, t, key);
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]+$"_qs).match(chain).hasMatch());
    EXPECT_EQ(QString::fromUtf8(refChainDecipher(chain.toLatin1(), key)), t);
    EXPECT_EQ(ChainCipher(u"D"_qs, chain.toLower(), key), t);   // either case is read

    // Code-table form: each chain character replaced by its code.
    QHash<QString, char> codes;
    for (int b = 0; b < 256; ++b) codes.insert(QString::fromLatin1(CipherCodeTable[b]), static_cast<char>(b));
    EXPECT_EQ(codes.size(), 256);
    for (const QString& c : codes.keys()) EXPECT_TRUE(QRegularExpression(u"^[A-Z][0-9]$"_qs).match(c).hasMatch());
    const QString e = Encrypt(t, key);
    QByteArray fromCodes;
    for (int i = 0; i + 1 < e.size(); i += 2) {
        ASSERT_TRUE(codes.contains(e.mid(i, 2)));
        fromCodes += codes.value(e.mid(i, 2));
    }
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]+$"_qs).match(QString::fromLatin1(fromCodes)).hasMatch());
    EXPECT_EQ(QString::fromUtf8(refChainDecipher(fromCodes, key)), t);

    // RC4 text: standard RC4 keyed with the whole SHA-1 digest of the key, Base64.
    EXPECT_EQ(QByteArray::fromBase64(EncryptText(t, key).toLatin1()), RefRc4(sha1(key.toUtf8())).apply(t.toUtf8()));
    // Double form: the RC4 text of a chain text.
    const QByteArray inner = RefRc4(sha1(key.toUtf8())).apply(QByteArray::fromBase64(EncryptDouble(t, key).toLatin1()));
    EXPECT_EQ(inner.size(), 2 * (t.toUtf8().size() + 1));
    EXPECT_EQ(QString::fromUtf8(refChainDecipher(inner, key)), t);

    // Key cycle: as many leading bytes as the key has characters, so bytes past it do not matter
    // ("çaço" and "çaçõ" share their first four bytes).
    const QString longer = u"um texto de várias voltas da chave"_qs;
    EXPECT_EQ(Decrypt(Encrypt(longer, u"çaço"_qs), u"çaçõ"_qs), longer);
    EXPECT_NE(Decrypt(Encrypt(longer, u"çaço"_qs), u"çbço"_qs), longer);

    // A pair whose value after the XOR equals the previous pair's gives byte 255, not 0: with the
    // key "k" (0x6B) and seed 0x10, the pair 0x7B gives 255; then 'A' enciphers to 0xD7.
    EXPECT_EQ(ChainCipher(u"D"_qs, u"107BD7"_qs, u"k"_qs), QString::fromUtf8("\xEF\xBF\xBD" "A"));
    EXPECT_EQ(ChainCipher(u"D"_qs, u"107BD7F"_qs, u"k"_qs), QString::fromUtf8("\xEF\xBF\xBD" "A"));   // odd tail ignored
    // Bytes 1..254 always come back.
    QByteArray all;
    for (int b = 1; b < 128; ++b) all += static_cast<char>(b);
    EXPECT_EQ(DecryptDouble(EncryptDouble(QString::fromLatin1(all)), QString()), QString::fromLatin1(all));
}

TEST_F(CryptTest, SeedMakesEachEncipheringDifferent)
{
    QSet<QString> code, dbl;
    for (int i = 0; i < 16; ++i) {
        const QString e = Encrypt(u"ação"_qs), d = EncryptDouble(u"ação"_qs);
        EXPECT_EQ(Decrypt(e), u"ação"_qs);
        EXPECT_EQ(DecryptDouble(d), u"ação"_qs);
        code.insert(e);
        dbl.insert(d);
    }
    EXPECT_GT(code.size(), 1);
    EXPECT_GT(dbl.size(), 1);
}

TEST_F(CryptTest, NotACipherTextGivesEmptyAndReports)
{
    const QString other = EncryptDouble(u"segredo"_qs, u"outra"_qs);
    struct Case { const char* what; QString result; const char* routine; };
    const std::vector<Case> cases = {
        {"Decrypt plain", Decrypt(u"senha123"_qs), "Decrypt"},
        {"Decrypt damaged", Decrypt(Encrypt(u"abc"_qs).replace(4, 2, u"!!"_qs)), "Decrypt"},
        {"DecryptDouble plain", DecryptDouble(u"minhasenha"_qs), "DecryptDouble"},
        {"DecryptDouble other key", DecryptDouble(other), "DecryptDouble"},
        {"DecryptText not Base64", DecryptText(u"não é base64!"_qs), "DecryptText"},
        {"chain of two characters", ChainCipher(u"D"_qs, u"7F"_qs, QString()), "ChainCipher"},
        {"chain not hexadecimal", ChainCipher(u"D"_qs, u"7FXY"_qs, QString()), "ChainCipher"},
    };
    const QStringList texts = dialogs_->Texts();
    ASSERT_EQ(texts.size(), static_cast<qsizetype>(cases.size())) << texts.join(u"\n"_qs).toStdString();
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].result, QString()) << cases[i].what;
        EXPECT_TRUE(texts[i].contains(u"UNIDADE: \"libcrypt\""_qs)) << texts[i].toStdString();
        EXPECT_TRUE(texts[i].contains(QStringLiteral("ROTINA: \"%1\"").arg(QLatin1String(cases[i].routine))))
            << cases[i].what << ": " << texts[i].toStdString();
        EXPECT_TRUE(texts[i].contains(u"Texto cifrado inválido."_qs)) << texts[i].toStdString();
    }
}

TEST_F(CryptTest, Sha1Text)
{
    struct Case { QString text; const char* sha; };
    for (const auto& c : std::vector<Case>{{u"abc"_qs, "A9993E36476816ABA3E25717850C26C9CD0D89D"},
                                           {QString(), "DA39A3EE5E6B4BD3255BFEF95601890AFD879"},
                                           {u"ação"_qs, nullptr}}) {
        const QString s = EncryptSha1(c.text);
        if (c.sha) {
            EXPECT_EQ(s, QString::fromLatin1(c.sha)) << c.text.toStdString();
        }
        // Each digest byte in upper-case hexadecimal without its leading zero.
        QString expected;
        for (const char b : sha1(c.text.toUtf8())) expected += QString::number(static_cast<quint8>(b), 16).toUpper();
        EXPECT_EQ(s, expected);
    }
    EXPECT_EQ(EncryptSha1(u"abc"_qs).size(), 39);
    EXPECT_EQ(EncryptSha1(QString()).size(), 37);
}

TEST_F(CryptTest, FileCipherRestartsIndicesEveryBlock)
{
    const QByteArray plain = randomBytes(20000, 1234);
    writeFile(u"cert.pfx"_qs, plain);
    writeFile(u"cert.bvc"_qs, QByteArray(30000, 'x'));   // an existing destination is replaced
    const QString plainPath = rootPath(u"cert.pfx"_qs), cipherPath = rootPath(u"cert.bvc"_qs);

    EncryptFile(plainPath, cipherPath, QString());
    const QByteArray cipher = readFile(u"cert.bvc"_qs);
    ASSERT_EQ(cipher.size(), plain.size());

    // Reference: RC4 keyed with SHA-1 of the key, indices back to 0 at each 8,192-byte block
    // (8192, 8192, 3616), the permutation carried on.
    const QByteArray rc4Key = sha1(CipherDefaultKey().toUtf8());
    RefRc4 blocks(rc4Key);
    QByteArray expected;
    for (int off = 0; off < plain.size(); off += 8192) {
        blocks.i = blocks.j = 0;
        expected += blocks.apply(plain.mid(off, 8192));
    }
    EXPECT_EQ(cipher, expected);
    const QByteArray continuous = RefRc4(rc4Key).apply(plain);
    EXPECT_EQ(cipher.left(8192), continuous.left(8192));
    EXPECT_NE(cipher.mid(8192, 64), continuous.mid(8192, 64));

    QFile::remove(plainPath);
    DecryptFile(plainPath, cipherPath, u"  "_qs);
    EXPECT_EQ(readFile(u"cert.pfx"_qs), plain);

    // Enciphered in place and back: nothing lost.
    EncryptFile(plainPath, plainPath, u"k2"_qs);
    EXPECT_NE(readFile(u"cert.pfx"_qs), plain);
    DecryptFile(plainPath, plainPath, u"k2"_qs);
    EXPECT_EQ(readFile(u"cert.pfx"_qs), plain);

    // Empty file: empty cipher file.
    writeFile(u"vazio"_qs, QByteArray());
    EncryptFile(rootPath(u"vazio"_qs), rootPath(u"vazio.bvc"_qs));
    EXPECT_TRUE(QFileInfo::exists(rootPath(u"vazio.bvc"_qs)));
    EXPECT_EQ(readFile(u"vazio.bvc"_qs).size(), 0);
    EXPECT_TRUE(dialogs_->Texts().isEmpty()) << dialogs_->LastText().toStdString();
}

TEST_F(CryptTest, FileCipherMissingSourceCreatesNothing)
{
    const QString dest = rootPath(u"saida.bvc"_qs);
    EncryptFile(rootPath(u"nao-existe.pfx"_qs), dest);
    EXPECT_FALSE(QFileInfo::exists(dest));
    ASSERT_EQ(dialogs_->Texts().size(), 1);
    EXPECT_TRUE(dialogs_->LastText().contains(u"ROTINA: \"EncryptFile\""_qs));
    DecryptFile(rootPath(u"saida.pfx"_qs), rootPath(u"nao-existe.bvc"_qs));
    EXPECT_FALSE(QFileInfo::exists(rootPath(u"saida.pfx"_qs)));
    EXPECT_EQ(dialogs_->Texts().size(), 2);
}

TEST_F(CryptTest, RunsOnAnyThread)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 100; ++i) {
                const QString text = QStringLiteral("senha %1 ç %2").arg(t).arg(i);
                if (DecryptDouble(EncryptDouble(text)) != text) ++failures;
                if (Decrypt(Encrypt(text)) != text) ++failures;
                if (EncryptSha1(text).size() < 20) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}
}  // namespace
