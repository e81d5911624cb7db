/*
 * Checks the validators against shared JSON vector files and inline cases. For the two document
 * validators an empty returned string means the input was accepted, and any non-empty string is
 * the refusal message. The telephone formatter is instead compared with an exact expected text.
 */
#include "libValidador.h"
#include "libvalid.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Loads a JSON file from the shared vectors directory. If it cannot be opened, a failure naming
// the file is recorded but the test goes on. The empty read then gives an empty object, so the
// loops below iterate nothing.
QJsonObject vectors(const QString& name)
{
    QFile f(SharedDataDir() + QStringLiteral("/vectors/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QJsonDocument::fromJson(f.readAll()).object();
}
} // namespace

class ValidatorsTest : public MercatorTest {};

TEST_F(ValidatorsTest, CpfVectors)
{
    const QJsonObject v = vectors(QStringLiteral("cpf.json"));
    // "valid" is a plain array of strings, and each must come back with an empty message.
    for (const auto& x : v[QStringLiteral("valid")].toArray()) EXPECT_EQ(ValidarCNPJouCPF(x.toString()), QString()) << x.toString().toStdString();
    // Formatted samples are the keys of an object, so only the keys are validated and the values
    // are never read.
    for (const auto& k : v[QStringLiteral("valid_formatted")].toObject().keys()) EXPECT_EQ(ValidarCNPJouCPF(k), QString()) << k.toStdString();
    for (const auto& x : v[QStringLiteral("invalid")].toArray()) {
        // Invalid entries are objects whose "value" holds the input. Only the presence of a
        // message is checked, not its wording.
        const QString s = x.toObject()[QStringLiteral("value")].toString();
        EXPECT_FALSE(ValidarCNPJouCPF(s).isEmpty()) << s.toStdString();
    }
}

TEST_F(ValidatorsTest, CnpjVectorsIncludingAlphanumeric)
{
    const QJsonObject v = vectors(QStringLiteral("cnpj.json"));
    // Numeric and alphanumeric lists go through the same call, so letters must be accepted in the
    // body positions.
    for (const char* list : {"valid_numeric", "valid_alphanumeric"})
        for (const auto& x : v[QLatin1String(list)].toArray()) EXPECT_EQ(ValidarCNPJouCPF(x.toString()), QString()) << x.toString().toStdString();
    for (const auto& k : v[QStringLiteral("valid_formatted")].toObject().keys()) EXPECT_EQ(ValidarCNPJouCPF(k), QString()) << k.toStdString();
    for (const auto& x : v[QStringLiteral("invalid")].toArray()) {
        const QString s = x.toObject()[QStringLiteral("value")].toString();
        EXPECT_FALSE(ValidarCNPJouCPF(s).isEmpty()) << s.toStdString();
    }
    // Letters in the check digits are refused.
    EXPECT_FALSE(ValidarCNPJouCPF(QStringLiteral("12ABC34501DE3A")).isEmpty());
}

TEST_F(ValidatorsTest, Gtin)
{
    // The accepted codes cover 8, 12, 13 and 14 digits.
    for (const char* ok : {"7891000315507", "78912342", "036000291452", "17891000315504", "4006381333931"})
        EXPECT_EQ(ValidarGTIN(QLatin1String(ok)), QString()) << ok;
    // The refusals are a changed final digit, a truncated code, empty input, letters and a string
    // too short for any length.
    for (const char* bad : {"7891000315508", "789100031550", "", "78910003155AB", "123"})
        EXPECT_FALSE(ValidarGTIN(QLatin1String(bad)).isEmpty()) << bad;
}

TEST_F(ValidatorsTest, Telephone)
{
    // flag chooses whether a hyphen splits the subscriber number: with true, "1132345678" becomes
    // "(11)3234-5678"; with false it becomes "(11)32345678". The 0800 form is hyphenated either
    // way, already formatted input is normalised, and empty input or input that fits no pattern
    // (the +55 case) comes back unchanged.
    struct { const char* in; bool flag; const char* out; } cases[] = {
        {"08001234567", true, "0800-123-4567"}, {"08001234567", false, "0800-123-4567"},
        {"1132345678", true, "(11)3234-5678"},  {"1132345678", false, "(11)32345678"},
        {"11932345678", true, "(11)93234-5678"}, {"11932345678", false, "(11)932345678"},
        {"32345678", true, "3234-5678"},        {"32345678", false, "32345678"},
        {"932345678", true, "93234-5678"},      {"932345678", false, "932345678"},
        {"(11) 3234-5678", true, "(11)3234-5678"},
        {"+55 11 3234-56789", true, "+55 11 3234-56789"}, {"", true, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(val_telefone(QLatin1String(c.in), c.flag), QLatin1String(c.out)) << c.in;
}
