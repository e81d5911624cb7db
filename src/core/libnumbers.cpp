/*
 * Numeric helpers. They cover rounding (half away from zero after trimming binary noise, by the
 * next printed decimal digit, or up to 0.05 and 0.1 steps), profit and price conversions, compound
 * interest, scaling and displaying quantity texts with units, quantity limits, CPF/CNPJ masks, and
 * picking the type word at the start of an address or neighbourhood name. The rounding functions
 * build on powerOfTen, fifteenDigits and fractionDigits. The address functions share wordOf over
 * ordered tables.
 */
#include "libnumbers.h"

#include <QRegularExpression>

#include "libDialogSeam.h"
#include "libformat.h"
#include "libhtml.h"
#include "libText.h"
#include "libtrace.h"

#include <QByteArray>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// The value at 15 significant digits read back: drops the binary noise below them, whatever the
// regional decimal separator is.
double fifteenDigits(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return std::strtod(buf, nullptr);
}

// Multiplies out |n| tens. A large |n| overflows to infinity, or to 0 after the reciprocal, and
// Arredonda then returns 0.
double powerOfTen(int n)
{
    double f = 1;
    for (int i = 0; i < std::abs(n); ++i) f *= 10;
    return n < 0 ? 1 / f : f;
}

// The decimals of the value written with 15 significant digits in plain (not exponent) notation;
// empty for a whole number.
QByteArray fractionDigits(double v)
{
    // Example: 0.0123 prints as 1.23000000000000e-02, giving digits 123, exponent -2, intDigits -1
    // and the result "0123". 12.5 gives digits 125, intDigits 2 and the result "5".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));   // d.dddddddddddddde[+-]x
    const QByteArray text(buf);
    const qsizetype e = text.indexOf('e');
    QByteArray digits = text.left(e);
    digits.remove(1, 1);
    while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
    const int intDigits = text.mid(e + 1).toInt() + 1;   // digits before the point
    if (intDigits >= digits.size()) return QByteArray();
    if (intDigits <= 0) return QByteArray(-intDigits, '0') + digits;
    return digits.mid(intDigits);
}

// Factor that turns an amount in this unit into litres (ML, L), kilograms (MG, G, KG) or units
// (UN), the base units MultiplicaQuantidade displays from.
struct Unit {
    const char* name;
    double factor;
};
const Unit kUnits[] = {{"ML", 0.001}, {"L", 1}, {"MG", 0.000001}, {"G", 0.001}, {"KG", 1}, {"UN", 1}};

// key is searched for in the text's prefix and result is returned, so a spelling without an accent
// can map to the accented one (CHACARA to CHÁCARA).
struct Word {
    const char* key;
    const char* result;
};
// Test order; a key that begins with a shorter key comes before it (VIADUTO before VIA).
const Word kStreetTypes[] = {
    {"RUA", "RUA"},         {"ROD.", "RODOVIA"},       {"ROD:", "RODOVIA"}, {"RODOVIA", "RODOVIA"},
    {"RUELA", "RUELA"},     {"RIO", "RIO"},            {"SÍTIO", "SÍTIO"},  {"SUP QUADRA", "SUP QUADRA"},
    {"VALE", "VALE"},       {"VIADUTO", "VIADUTO"},    {"VIA", "VIA"},      {"VIELA", "VIELA"},
    {"VILA", "VILA"},       {"VARGEM", "VARGEM"},
};
const Word kNeighbourhoodTypes[] = {
    {"BAIRRO", "BAIRRO"},     {"BOSQUE", "BOSQUE"},         {"CHÁCARA", "CHÁCARA"},     {"CHACARA", "CHÁCARA"},
    {"CONJUNTO", "CONJUNTO"}, {"DESMENBRAMENTO", "DESMENBRAMENTO"}, {"DISTRITO", "DISTRITO"},
    {"FAVELA", "FAVELA"},     {"FAZENDA", "FAZENDA"},       {"GLEBA", "GLEBA"},         {"HORTO", "HORTO"},
    {"JARDIM", "JARDIM"},     {"LOTEAMENTO", "LOTEAMENTO"}, {"NÚCLEO", "NÚCLEO"},       {"PARQUE", "PARQUE"},
    {"RESIDENCIAL", "RESIDENCIAL"}, {"SÍTIO", "SÍTIO"},     {"TROPICAL", "TROPICAL"},   {"VILA", "VILA"},
    {"ZONA", "ZONA"},
};

// Searches anywhere in the first prefixLength characters of the upper-cased text, not only at its
// start, and the first table entry found wins. With no match the fallback is returned, so "AV
// PAULISTA" gives RUA for streets.
template <size_t N>
QString wordOf(const QString& text, int prefixLength, const Word (&table)[N], const char* fallback)
{
    const QString p = TextCopy(TextUpperCase(text), 1, prefixLength);
    for (const Word& w : table)
        if (p.contains(QString::fromUtf8(w.key))) return QString::fromUtf8(w.result);
    return QString::fromUtf8(fallback);
}

// Raises the thousandths of the fraction to the next multiple of step. 1.23 with step 50 gives
// 230, then 250, so 1.25. 1.96 with step 100 reaches 1000 and gives 2.0. For a negative value the
// remainder is negative and ++c moves toward zero: -1.23 with step 50 gives -1.2.
double measure(double valor, int step)
{
    if (!std::isfinite(valor)) return valor;
    const double i = std::trunc(valor);
    long long c = std::llround((valor - i) * 1000);
    while (c % step != 0) ++c;
    return i + c / 1000.0;
}
}

// Rounds half away from zero on the value scaled by 10^casas, after fifteenDigits removes the
// product's binary noise. 1.005 x 100 is 100.49999999999999 in binary and is read back as 100.5,
// so the result is 1.01. -2.5 at 0 places gives -3. Negative casas round to tens: 1234 at -2 gives
// 1200.
double Arredonda(double valor, int casas)
{
    if (!std::isfinite(valor)) return valor;
    const double f = powerOfTen(casas);
    if (f == 0 || !std::isfinite(f)) return 0;
    const double x = fifteenDigits(valor * f);
    double i = std::trunc(x);
    const double r = x - i;
    if (r >= 0.5) i += 1;
    if (r <= -0.5) i -= 1;
    return i / f;
}

// Equal when both round to the same value, so 1.004 and 1.0049 agree at two places.
bool ArredondaIguais(double a, double b, int casas) { return Arredonda(a, casas) == Arredonda(b, casas); }

// Picks the direction from the decimal text, not the binary value. frac holds the printed
// decimals, and with negative digitos index |digitos| is the digit just past the kept places. With
// -2, 1.235 has frac 235, so the '5' takes ceil(1.235 / 0.01) = 124, times 0.01. 1.234 takes
// nearbyint(123.4) = 123. A negative value with a '5' there moves toward zero through ceil. Whole
// numbers come back unchanged.
double ArredondaCasas(double valor, int digitos)
{
    if (!std::isfinite(valor) || digitos < -37 || digitos > 37) return valor;
    const QByteArray frac = fractionDigits(valor);
    if (frac.isEmpty()) return valor;
    const int d = std::abs(digitos);
    const double f = powerOfTen(digitos);
    // The upward rounding is chosen for this one rounding only; nothing global changes.
    if (frac.size() > d && frac.at(d) >= '5') return std::ceil(valor / f) * f;
    return std::nearbyint(valor / f) * f;
}

double ArredondaMedida005(double valor) { return measure(valor, 50); }
double ArredondaMedida010(double valor) { return measure(valor, 100); }

// Mode 0 gives the profit as a share of the price, mode 1 as a share of the cost: cost 80 and
// price 100 give 20 and 25. A non-positive cost or price, or any other mode, gives 0. Only mode 0
// is rounded, to 5 places.
double CalculaLucro(int modo, double custo, double preco)
{
    if (custo <= 0 || preco <= 0) return 0;
    if (modo == 0) return Arredonda(100 - custo * 100 / preco, 5);
    if (modo == 1) return (preco / custo - 1) * 100;
    return 0;
}

// Inverse of CalculaLucro. Mode 0 with cost 80 and 20 gives 80 x 100 / 80 = 100; mode 1 with 25
// gives 80 + 20 = 100. Both are rounded to 3 places. Mode 0 clamps the percentage to 0..99.99 so
// the divisor stays at least 0.01.
double CalculaPreco(int modo, double custo, double percentual)
{
    if (modo == 0) {
        double p = percentual;
        if (p < 0) p = 0;
        if (p >= 100) p = 99.99;
        return Arredonda(custo * 100 / (100 - p), 3);
    }
    if (modo == 1) return Arredonda(custo + custo * percentual / 100, 3);
    return 0;
}

// Returns only the interest, valor x ((1 + taxa)^m - 1), with m from MesesEntreDatas. A whole m is
// raised by repeated multiplication, a fractional one through exp and log. taxa 0.01 with m = 12
// gives about 12.68% of valor. A start after the end gives a default Currency.
Currency JurosCompostos(Currency valor, double taxa, TDateTime inicio, TDateTime fim)
{
    if (inicio > fim) return Currency();
    const double m = MesesEntreDatas(inicio, fim);
    double power;
    if (m == std::trunc(m)) {
        power = 1;
        for (long long k = 0; k < (long long)m; ++k) power *= 1 + taxa;
    } else {
        power = std::exp(m * std::log(1 + taxa));
    }
    return Currency::FromDouble(valor.ToDouble() * (power - 1));
}

// A text containing CUSTO is returned with its first CUSTO replaced by UN and nothing scaled.
// Otherwise all digits, commas and points form the number, and all letters from GKLMNU form the
// unit, wherever they stand: "2 litros" gives 2 and L, and "1 unidade" gives UN.
QString MultiplicaQuantidade(const QString& texto, bool compacto, double fator)
{
    if (TextTrim(texto).isEmpty()) return QString();
    const QString upper = TextUpperCase(texto);
    if (upper.contains(QLatin1String("CUSTO"))) {
        QString out = texto;
        const qsizetype at = out.indexOf(QLatin1String("CUSTO"), 0, Qt::CaseInsensitive);
        if (at >= 0) out.replace(at, 5, QStringLiteral("UN"));
        return out;
    }
    QString number, unit;
    for (QChar c : upper) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') || c == QLatin1Char('.')) number += c;
        else if (QStringLiteral("GKLMNU").contains(c)) unit += c;
    }
    double n = 0;
    if (!TryStrToFloat(number, n))
        RaiseError(number + QStringLiteral(" não é um valor válido para a quantidade !") + QLatin1Char('\r') +
                   QStringLiteral("A quantidade ") + texto + QStringLiteral(" informada não é válida !"));
    double q = n * fator;
    bool known = false;
    for (const Unit& u : kUnits)
        if (unit == QLatin1String(u.name)) { q *= u.factor; known = true; }
    // An unknown unit, including no unit at all, is shown scaled but unconverted: the number, a
    // space and the collected letters.
    if (!known) return FloatToStr(q) + QLatin1Char(' ') + unit;

    QString shown, value;
    const QString fixed3 = QStringLiteral("0.000");
    // q is now in litres, kilograms or units. The displayed unit is the largest one in which the
    // amount is at least 1.
    if (unit == QLatin1String("ML") || unit == QLatin1String("L")) shown = q >= 1 ? QStringLiteral("L") : QStringLiteral("ML");
    else if (unit == QLatin1String("UN")) shown = unit;
    else shown = q >= 1 ? QStringLiteral("KG") : (q * 1000 >= 1 ? QStringLiteral("G") : QStringLiteral("MG"));

    // In compact form, more than 999 of the small unit is shown as one of the next unit: 0.9996 L
    // is 999.6 ML and becomes "1 L".
    if (shown == QLatin1String("MG") || shown == QLatin1String("ML")) {
        const double v = q * (shown == QLatin1String("MG") ? 1000000 : 1000);
        if (!compacto) value = FloatToStr(Arredonda(v, 1));
        else if (v <= 999) value = FloatToStr(Arredonda(v, 0));
        else return shown == QLatin1String("MG") ? QStringLiteral("1 G") : QStringLiteral("1 L");
    } else if (shown == QLatin1String("G")) {
        const double v = q * 1000;
        if (!compacto) value = FloatToStr(Arredonda(v, 3));
        else if (v <= 999) value = FloatToStr(Arredonda(v, 0));
        else return QStringLiteral("1 KG");
    } else if (shown == QLatin1String("KG") || shown == QLatin1String("L")) {
        // Compact form keeps 2 decimals under 3, 1 under 50 and none from 50 up, still printed
        // with three decimal places by the "0.000" pattern.
        if (!compacto) value = FormatFloat(fixed3, Arredonda(q, 3));
        else value = FormatFloat(fixed3, Arredonda(q, q < 3 ? 2 : (q < 50 ? 1 : 0)));
    } else {
        value = FloatToStr(q);
    }
    QString out = value + QLatin1Char(' ') + shown;
    // Drops the zero decimals of a whole kilogram amount written with a comma separator, so "2,000
    // KG" becomes "2 KG". Litres keep them.
    const qsizetype at = out.indexOf(QLatin1String(",000 KG"));
    if (at >= 0) out.replace(at, 7, QStringLiteral(" KG"));
    return out;
}

// Checks in order and shows one error dialog, for the first failure only: below a positive
// minimum, with a 0.000001 tolerance so 0.9999995 passes a minimum of 1; then below 0.000001; then
// above 9999999.
bool ValidaQuantidade(double quantidade, double minimo)
{
    if (minimo > quantidade + 0.000001 && minimo > 0) {
        DialogError(QStringLiteral("A quantidade deve ser no mínimo de ") + FloatToStr(minimo) + QLatin1Char('!'));
        return false;
    }
    if (quantidade < 0.000001) {
        DialogError(QStringLiteral("A quantidade deve ser no mínimo de 0,000001!"));
        return false;
    }
    if (quantidade > 9999999) {
        DialogError(QStringLiteral("A quantidade deve ser no máximo de 9999999!"));
        return false;
    }
    return true;
}

// Tries the alphanumeric form first: 14 upper-cased letters or digits, with at least one letter
// among the first 12 and two digits last, so "12abc34501de35" gives 12.ABC.345/01DE-35. Otherwise
// only ASCII digits count: 14 get the CNPJ mask, 11 the CPF mask 000.000.000-00, and any other
// count comes back as bare digits.
QString FormataCPFCNPJ(const QString& texto)
{
    // An alphanumeric CNPJ (letters in its 12-character root) keeps its letters.
    QString a;
    for (QChar c : texto)
        if (c.isLetterOrNumber()) a += c.toUpper();
    if (a.size() == 14 && a.left(12).contains(QRegularExpression(QStringLiteral("^[0-9A-Z]*[A-Z][0-9A-Z]*$"))) &&
        a.mid(12).contains(QRegularExpression(QStringLiteral("^[0-9]{2}$"))))
        return a.mid(0, 2) + QLatin1Char('.') + a.mid(2, 3) + QLatin1Char('.') + a.mid(5, 3) + QLatin1Char('/') +
               a.mid(8, 4) + QLatin1Char('-') + a.mid(12, 2);
    QString d;
    for (QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
    if (d.size() == 14)
        return d.mid(0, 2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3) + QLatin1Char('/') +
               d.mid(8, 4) + QLatin1Char('-') + d.mid(12, 2);
    if (d.size() == 11)
        return d.mid(0, 3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) + QLatin1Char('-') + d.mid(9, 2);
    return d;
}

// The type is searched for in the first 10 characters only, with RUA when nothing matches.
QString TipoLogradouro(const QString& endereco) { return wordOf(endereco, 10, kStreetTypes, "RUA"); }

// The type is cut only when the address begins with the returned word. An abbreviation ("ROD. 10"
// gives RODOVIA) or a fallback type leaves the address whole.
QString NomeLogradouro(const QString& endereco)
{
    const QString tipo = TipoLogradouro(endereco);
    if (TextUpperCase(endereco).startsWith(tipo)) return TextCopy(endereco, TextLength(tipo) + 1, TextLength(endereco));
    return endereco;
}

// Same search over the first 14 characters, with BAIRRO when nothing matches; both CHACARA
// spellings give CHÁCARA.
QString TipoBairro(const QString& nome) { return wordOf(nome, 14, kNeighbourhoodTypes, "BAIRRO"); }
