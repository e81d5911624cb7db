/*
 * Implements the four-decimal fixed-point money type declared in the header, storing each amount
 * as a 64-bit count of ten-thousandths. Sums, differences, integer products and range checks raise
 * instead of wrapping, and results with a fraction finer than a ten-thousandth are rounded half
 * away from zero. Conversion from double goes through the number's 15-digit decimal text and exact
 * integer rounding. Products with a double and quotients go through long double and checkedRaw.
 * Currency products use a 128-bit intermediate and divRound. Text output and parsing work on the
 * raw integer digit by digit with the regional decimal separator, and the pattern formatter passes
 * the double value to FormatFloat.
 */
#include "libCurrency.h"

#include "libtrace.h"

#include <QByteArray>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {
[[noreturn]] void overflow() { RaiseError(QStringLiteral("Valor monetário fora da faixa permitida")); }

// Takes a value already multiplied by Scale, rounds it half away from zero and raises on NaN or on
// a result outside qint64. For example, 12345.5 gives 12346, and -12345.5 mirrors to give -12346.
qint64 checkedRaw(long double scaled)
{
    if (std::isnan(scaled)) RaiseError(QStringLiteral("Valor monetário inválido"));
    const long double r = scaled < 0 ? -std::floor(-scaled + 0.5L) : std::floor(scaled + 0.5L);
    // The range test runs on the rounded long double before the cast, because converting an
    // out-of-range floating value to qint64 is undefined.
    if (r > (long double)std::numeric_limits<qint64>::max() || r < (long double)std::numeric_limits<qint64>::min())
        overflow();
    return qint64(r);
}

// a / b on integers rounded half away from zero.
qint64 divRound(__int128 a, __int128 b)
{
    // The sign is taken from both operands and the division runs on magnitudes, so the remainder
    // is never negative and one half-test serves both signs. For example, a=-7 and b=2 give q=3
    // with remainder 1, and 1*2>=2 makes q=4, so the result is -4.
    const bool neg = (a < 0) != (b < 0);
    const __int128 ua = a < 0 ? -a : a, ub = b < 0 ? -b : b;
    __int128 q = ua / ub;
    if ((ua % ub) * 2 >= ub) ++q;
    if (neg) q = -q;
    // The quotient of a 128-bit product can still exceed qint64, so the range is checked after the
    // sign is applied.
    if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min()) overflow();
    return qint64(q);
}
}

Currency Currency::FromDouble(double value)
{
    // The double's decimal form at 15 significant digits, rounded exactly in integers, so 2.675 is
    // taken as 2.675 and not as the binary 2.67499999...
    if (std::isnan(value) || std::isinf(value)) RaiseError(QStringLiteral("Valor monetário inválido"));
    char buf[64];
    // One digit before the point and 14 after it give 15 significant digits, a precision at which
    // doubles print their intended decimal.
    std::snprintf(buf, sizeof buf, "%.14e", value);   // d.dddddddddddddde[+-]x
    const QByteArray text(buf);
    const qsizetype e = text.indexOf('e');
    QByteArray digits = text.left(e);
    const bool neg = digits.startsWith('-');
    if (neg) digits.remove(0, 1);
    // The sign was removed above, so the point is always at index 1 here.
    digits.remove(1, 1);   // the point
    const __int128 mantissa = digits.toLongLong();
    // Traced example: 2.675 prints as 2.67500000000000e+00, so the mantissa is 267500000000000 and
    // shift = 0-14+4 = -10. The mantissa divided by 10^10 gives raw 26750.
    const int shift = text.mid(e + 1).toInt() - 14 + 4;   // value * 10^4 = mantissa * 10^shift
    __int128 raw;
    if (shift >= 0) {
        // A nonzero mantissa has at least 15 digits, so any shift this large overflows qint64
        // anyway. The cap also keeps the product inside __int128.
        if (shift > 18) overflow();
        __int128 p = 1;
        for (int i = 0; i < shift; ++i) p *= 10;
        raw = mantissa * p;
        if (raw > std::numeric_limits<qint64>::max()) overflow();
    } else if (shift < -20) {
        raw = 0;
    } else {
        __int128 p = 1;
        for (int i = 0; i < -shift; ++i) p *= 10;
        raw = divRound(mantissa, p);
    }
    // Only the magnitude was rounded and checked against the qint64 maximum, so negating it cannot
    // overflow.
    return FromRaw(neg ? -qint64(raw) : qint64(raw));
}

Currency Currency::FromUnits(qint64 units)
{
    // The limits are divided by Scale rather than multiplying units, so the check itself cannot
    // overflow.
    if (units > std::numeric_limits<qint64>::max() / Scale || units < std::numeric_limits<qint64>::min() / Scale)
        overflow();
    return FromRaw(units * Scale);
}

Currency Currency::Round(int decimals) const
{
    if (decimals >= 4) return *this;
    if (decimals < 0) decimals = 0;
    qint64 step = 1;
    // step is 10^(4-decimals). For example, decimals=2 gives step 100, and raw 12345 (1.2345)
    // becomes 123 rounded, times 100, which is 12300 (1.23).
    for (int i = decimals; i < 4; ++i) step *= 10;
    return FromRaw(divRound(raw_, step) * step);
}

Currency& Currency::operator+=(Currency o)
{
    // The builtin reports a wrapped result, and this raises instead of keeping it.
    if (__builtin_add_overflow(raw_, o.raw_, &raw_)) overflow();
    return *this;
}

Currency& Currency::operator-=(Currency o)
{
    if (__builtin_sub_overflow(raw_, o.raw_, &raw_)) overflow();
    return *this;
}

Currency operator*(Currency a, qint64 n)
{
    qint64 r;
    if (__builtin_mul_overflow(a.raw_, n, &r)) overflow();
    return Currency::FromRaw(r);
}

// Each raw value carries one Scale factor, so the 128-bit product is divided by Scale once. For
// example, 15000 (1.5) times 22500 (2.25) is 337500000, divided by 10000 gives 33750 (3.375).
Currency operator*(Currency a, Currency b) { return Currency::FromRaw(divRound(__int128(a.raw_) * b.raw_, Currency::Scale)); }

Currency operator*(Currency a, double f)
{
    if (std::isnan(f) || std::isinf(f)) RaiseError(QStringLiteral("Valor monetário inválido"));
    return Currency::FromRaw(checkedRaw((long double)a.raw_ * f));
}

Currency operator/(Currency a, double d)
{
    // Only an exact zero raises here; any other divisor goes to checkedRaw.
    if (d == 0) RaiseError(QStringLiteral("Divisão por zero"));
    return Currency::FromRaw(checkedRaw((long double)a.raw_ / d));
}

double operator/(Currency a, Currency b)
{
    if (b.raw_ == 0) RaiseError(QStringLiteral("Divisão por zero"));
    // The Scale factors cancel, so the ratio of raw values is the ratio of amounts.
    return double((long double)a.raw_ / (long double)b.raw_);
}

QString CurrToStr(Currency value, const TFormatSettings& fs)
{
    const qint64 raw = value.Raw();
    // The magnitude is formed in unsigned arithmetic, so the qint64 minimum has a magnitude
    // without overflow.
    const quint64 abs = raw < 0 ? quint64(0) - quint64(raw) : quint64(raw);
    QString out = QString::number(abs / Currency::Scale);
    // Traced example: raw -12500 gives 1 and "2500". The trailing zeros are then stripped to "25",
    // so the result is "-1,25" with a comma separator, and a whole amount gets no separator.
    QString frac = QString::number(abs % Currency::Scale).rightJustified(4, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    if (!frac.isEmpty()) out += fs.DecimalSeparator + frac;
    return raw < 0 ? QLatin1Char('-') + out : out;
}

bool TryStrToCurr(const QString& s, Currency& out, const TFormatSettings& fs)
{
    const QString t = s.trimmed();
    qsizetype i = 0;
    bool neg = false;
    // At most one sign is accepted. A second sign fails the digit test below.
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) neg = t.at(i++) == QLatin1Char('-');
    __int128 units = 0;
    qint64 frac = 0;
    int fracDigits = 0;
    bool any = false, point = false, roundUp = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // Only the first separator counts; a second one is not a digit and makes the parse fail.
        if (c == fs.DecimalSeparator && !point) { point = true; continue; }
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        any = true;
        const int d = c.unicode() - '0';
        if (!point) {
            units = units * 10 + d;
            // The limit is checked after every integer digit, so units*Scale below always fits.
            if (units > std::numeric_limits<qint64>::max() / Currency::Scale) return false;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (fracDigits == 4) {
            roundUp = d >= 5;   // the fifth decimal decides; half away from zero
            ++fracDigits;
        }
    }
    // Empty text, a lone sign or a lone separator leave out untouched and return false.
    if (!any) return false;
    // Missing decimals are padded. For example, "2,34567" gives frac 3456, and the fifth digit 7
    // sets roundUp, so raw is 23457. Digits after the fifth are ignored.
    for (int k = std::min(fracDigits, 4); k < 4; ++k) frac *= 10;
    qint64 raw = qint64(units) * Currency::Scale + frac + (roundUp ? 1 : 0);
    out = Currency::FromRaw(neg ? -raw : raw);
    return true;
}

Currency StrToCurrDef(const QString& s, Currency def, const TFormatSettings& fs)
{
    Currency v;
    return TryStrToCurr(s, v, fs) ? v : def;
}

QString FormatCurr(const QString& pattern, Currency value, const TFormatSettings& fs)
{
    // The value goes through double, so FormatFloat's pattern and rounding rules apply and not the
    // exact integer.
    return FormatFloat(pattern, value.ToDouble(), fs);
}
