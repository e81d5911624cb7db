/*
 * Checks CPF and CNPJ numbers and GTIN barcodes. Each check returns an empty string when the input
 * is valid, or a Portuguese message for the first rule broken. The CPF and CNPJ checks strip dots,
 * slashes, hyphens and spaces, upper-case the letters, and compare the last two characters with
 * mod-11 check digits from mod11Digit, the second digit computed over the first plus the found
 * digit. GTIN trims the text and uses alternating weights of 3 and 1 instead.
 */
#include "libValidador.h"

namespace {

// Drops the usual formatting characters; letters go to capitals.
QString cleanDocument(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('-') || c.isSpace()) continue;
        out += c.toUpper();
    }
    return out;
}

bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return !s.isEmpty();
}

bool allSame(const QString& s)
{
    // An empty string counts as all the same, but every caller checks the length first.
    for (QChar c : s)
        if (c != s.at(0)) return false;
    return true;
}

// Mod-11 check digit over the values with weights cycling 2..9 from the right.
int mod11Digit(const QString& s, int maxWeight)
{
    int sum = 0, weight = 2;
    for (int i = s.size() - 1; i >= 0; --i) {
        // Characters are valued by code minus 48, so digits give 0..9 and the capital letters a
        // CNPJ allows give 17..42.
        sum += (s.at(i).unicode() - 48) * weight;
        weight = weight == maxWeight ? 2 : weight + 1;
    }
    const int r = sum % 11;
    // Remainders 0 and 1 give check digit 0.
    return r < 2 ? 0 : 11 - r;
}

} // namespace

QString ValidarCPF(const QString& documento)
{
    const QString s = cleanDocument(documento);
    if (s.isEmpty()) return QStringLiteral("CPF não informado");
    if (!allDigits(s)) return QStringLiteral("CPF deve conter apenas números");
    if (s.size() != 11) return QStringLiteral("CPF deve ter 11 dígitos");
    if (allSame(s)) return QStringLiteral("CPF inválido");
    // With maxWeight 11, nine digits take weights 2..10 from the right and ten digits take 2..11,
    // so the cycle never restarts.
    const int d1 = mod11Digit(s.left(9), 11);
    const int d2 = mod11Digit(s.left(9) + QChar(u'0' + d1), 11);
    if (s.at(9).unicode() - 48 != d1 || s.at(10).unicode() - 48 != d2)
        return QStringLiteral("Dígito verificador do CPF inválido");
    return QString();
}

QString ValidarCNPJ(const QString& documento)
{
    const QString s = cleanDocument(documento);
    if (s.isEmpty()) return QStringLiteral("CNPJ não informado");
    if (s.size() != 14) return QStringLiteral("CNPJ deve ter 14 caracteres");
    for (int i = 0; i < 12; ++i) {
        const QChar c = s.at(i);
        const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        if (!ok) return QStringLiteral("CNPJ deve conter apenas letras e números");
    }
    // Only the first twelve characters may be letters; the two check characters must be digits.
    if (!allDigits(s.mid(12))) return QStringLiteral("Os dígitos verificadores do CNPJ devem ser números");
    if (allSame(s)) return QStringLiteral("CNPJ inválido");
    // With maxWeight 9, twelve characters take weights 2..9 and then 2..5 from the right.
    const int d1 = mod11Digit(s.left(12), 9);
    const int d2 = mod11Digit(s.left(12) + QChar(u'0' + d1), 9);
    if (s.at(12).unicode() - 48 != d1 || s.at(13).unicode() - 48 != d2)
        return QStringLiteral("Dígito verificador do CNPJ inválido");
    return QString();
}

QString ValidarCNPJouCPF(const QString& documento)
{
    const QString s = cleanDocument(documento);
    if (s.isEmpty()) return QStringLiteral("CPF/CNPJ não informado");
    // The cleaned text is passed on; cleaning it again in the callee changes nothing.
    if (s.size() == 11) return ValidarCPF(s);
    if (s.size() == 14) return ValidarCNPJ(s);
    return QStringLiteral("CPF/CNPJ deve ter 11 ou 14 caracteres");
}

QString ValidarGTIN(const QString& gtin)
{
    const QString s = gtin.trimmed();
    if (s.isEmpty()) return QStringLiteral("GTIN não informado");
    if (!allDigits(s)) return QStringLiteral("GTIN deve conter apenas números");
    if (s.size() != 8 && s.size() != 12 && s.size() != 13 && s.size() != 14)
        return QStringLiteral("GTIN deve ter 8, 12, 13 ou 14 dígitos");
    int sum = 0;
    // Weights 3 and 1 alternate from the digit left of the check digit.
    for (int i = s.size() - 2, w = 3; i >= 0; --i, w = 4 - w) sum += (s.at(i).unicode() - 48) * w;
    // 86 gives (10 - 6) % 10 = 4, which matches the last digit. The outer % 10 turns a sum ending
    // in 0 into check digit 0 rather than 10.
    const int digit = (10 - sum % 10) % 10;
    if (s.back().unicode() - 48 != digit) return QStringLiteral("Dígito verificador do GTIN inválido");
    return QString();
}
