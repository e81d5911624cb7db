/*
 * Tests the regional formatting layer: date and number patterns rendered with Portuguese names and
 * the comma as decimal separator, parsing that follows the same separators, overrides loaded from
 * Configura/formatos.ini, and the day-count date values. Settings loaded by FormatCarregar are
 * what FormatSettings returns afterwards.
 */
#include "libformat.h"
#include "libinifile.h"
#include "testsupport.h"

class FormatTest : public MercatorTest {};

TEST_F(FormatTest, DateTimePatterns)
{
    const QDateTime dt(QDate(2024, 6, 5), QTime(8, 9, 10, 7));
    // In these patterns "nn" is minutes, and "m" is the month unless it follows an hour. "zzz"
    // gives milliseconds, quoted text is copied as is, and "c" gives date and time.
    struct { const char* pattern; const char* expected; } cases[] = {
        {"dd/mm/yyyy - hh:nn:ss", "05/06/2024 - 08:09:10"},
        {"d/m/yy", "5/6/24"},
        {"hh:mm", "08:09"},          // m after h is minutes
        {"dd/mm/yyyy hh:nn:ss:zzz", "05/06/2024 08:09:10:007"},
        {"dddd, d 'de' mmmm", "quarta-feira, 5 de junho"},
        {"yyyymmdd", "20240605"},
        {"c", "05/06/2024 08:09:10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), dt), QString::fromUtf8(c.expected)) << c.pattern;
}

TEST_F(FormatTest, NumberPatterns)
{
    // Rounding is half away from zero on the digits as written. So 2.675 and 1.005, which are
    // stored just under the half in binary, still round up, and -2.5 with no decimals gives -3. A
    // leading ',' turns on grouping, the part after ';' formats negatives, and text around the
    // digits is kept.
    struct { const char* pattern; double v; const char* expected; } cases[] = {
        {",0.00", 1234567.891, "1.234.567,89"},
        {"0.00", 2.675, "2,68"},
        {"0.00", 1.005, "1,01"},
        {"0.00", -2.5, "-2,50"},
        {"0", -2.5, "-3"},
        {"0 bytes", 512, "512 bytes"},
        {"#,##0.00", 0.5, "0,50"},
        {"0.##", 1.5, "1,5"},
        {"R$ ,0.00", 10, "R$ 10,00"},
        {"0.00;(0.00)", -1, "(1,00)"},
        {"000000", 123, "000123"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.v), QString::fromUtf8(c.expected)) << c.pattern << " " << c.v;
}

TEST_F(FormatTest, ParsingFollowsTheRegionalSeparators)
{
    double v = 0;
    // The decimal separator is the regional comma, so "1,5" parses as 1.5.
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1,5"), v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("abc"), v));
    TDateTime d = 0;
    EXPECT_TRUE(TryStrToDate(QStringLiteral("05/06/2024"), d));
    EXPECT_EQ(DateToQ(d), QDate(2024, 6, 5));
    // A date that is not in the calendar is refused rather than rolled over into March.
    EXPECT_FALSE(TryStrToDate(QStringLiteral("31/02/2024"), d));
    EXPECT_TRUE(TryStrToDateTime(QStringLiteral("05/06/2024 08:09:10"), d));
    EXPECT_EQ(DateTimeToQ(d), QDateTime(QDate(2024, 6, 5), QTime(8, 9, 10)));
    // Trailing text makes the whole string fail, giving the default rather than 12.
    EXPECT_EQ(StrToIntDef(QStringLiteral("12abc"), -1), -1);
}

TEST_F(FormatTest, FormatosIniOverridesAndBlankSeparatorsKeepTheirValue)
{
    writeFile(QStringLiteral("Configura/formatos.ini"),
              "[formatos]\nCurrencyString=US$\nDecimalSeparator=\nThousandSeparator=,\nCurrencyDecimals=300\n"
              "ShortDateFormat=yyyy-mm-dd\n");
    // A blank DecimalSeparator keeps the comma it had, while ThousandSeparator ',' replaces the
    // dot, so both end up as ','. CurrencyDecimals 300 is stored as 300 mod 256 = 44.
    FormatCarregar();
    const TFormatSettings& f = FormatSettings();
    EXPECT_EQ(f.CurrencyString, QStringLiteral("US$"));
    EXPECT_EQ(f.DecimalSeparator, QLatin1Char(','));   // blank keeps the previous value
    EXPECT_EQ(f.ThousandSeparator, QLatin1Char(','));
    EXPECT_EQ(f.CurrencyDecimals, 300 % 256);           // cut to 8 bits
    EXPECT_EQ(f.ShortDateFormat, QStringLiteral("yyyy-mm-dd"));
    // Keys that are absent from the file keep their defaults.
    EXPECT_EQ(f.LongTimeFormat, QStringLiteral("hh:nn:ss"));
}

TEST_F(FormatTest, DateTimeValueConversions)
{
    // Date values count days from 30/12/1899, which is day 0. So 1/1/2024 is day 45292, and a
    // fraction of .5 is noon.
    EXPECT_EQ(DateFromQ(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(DateFromQ(QDate(2024, 1, 1)), 45292.0);
    EXPECT_EQ(DateTimeToQ(45292.5), QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
}
