#pragma once
// The program's money value: a 64-bit integer of ten-thousandths (four decimal places), exact under
// addition and subtraction. Conversions from double and products round half away from zero at the
// fourth decimal. Text conversions follow the regional formats.
#include "libformat.h"

#include <QString>

#include <compare>
#include <cstdint>

class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    constexpr Currency(int units) : raw_(qint64(units) * Scale) {}   // NOLINT: whole amounts convert freely

    static constexpr Currency FromRaw(qint64 raw) { Currency c; c.raw_ = raw; return c; }
    // Rounds half away from zero at four decimals; raises for a value out of range or not a number.
    static Currency FromDouble(double value);
    static Currency FromUnits(qint64 units);

    constexpr qint64 Raw() const { return raw_; }
    double ToDouble() const { return double(raw_) / double(Scale); }
    // Rounds half away from zero at 0 to 4 decimals.
    Currency Round(int decimals) const;

    Currency operator-() const { return FromRaw(-raw_); }
    Currency& operator+=(Currency o);
    Currency& operator-=(Currency o);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, qint64 n);
    friend Currency operator*(qint64 n, Currency a) { return a * n; }
    friend Currency operator*(Currency a, int n) { return a * qint64(n); }
    friend Currency operator*(int n, Currency a) { return a * qint64(n); }
    friend Currency operator*(Currency a, Currency b);            // rounded at four decimals
    friend Currency operator*(Currency a, double f);              // rounded at four decimals
    friend Currency operator*(double f, Currency a) { return a * f; }
    friend Currency operator/(Currency a, double d);              // rounded at four decimals; raises on 0
    friend double operator/(Currency a, Currency b);              // a ratio; raises on 0

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    qint64 raw_ = 0;
};

// Shortest text of the amount: integer part, the regional decimal separator and the significant
// decimals (none for a whole amount), as "1234,5".
QString CurrToStr(Currency value, const TFormatSettings& fs = FormatSettings());
// Reads an optional sign, digits and optionally the regional decimal separator with more digits;
// more than four decimals round half away from zero. Blanks around the number are allowed.
bool TryStrToCurr(const QString& s, Currency& out, const TFormatSettings& fs = FormatSettings());
Currency StrToCurrDef(const QString& s, Currency def, const TFormatSettings& fs = FormatSettings());
// The amount formatted with a number pattern of FormatFloat (",0.00").
QString FormatCurr(const QString& pattern, Currency value, const TFormatSettings& fs = FormatSettings());
