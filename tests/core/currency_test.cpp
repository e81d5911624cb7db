/*
 * Tests the fixed-point Currency type. It covers conversion from double at four decimal places
 * with half-away-from-zero rounding, exact arithmetic, comparison, rounding to fewer decimals, and
 * text conversion. Raw() is the amount times 10,000, so 1.5 is raw 15000. Text uses a comma as the
 * default decimal separator, and passing settings overrides it.
 */
#include "libCurrency.h"
#include "libtrace.h"
#include "testsupport.h"

class CurrencyTest : public MercatorTest {};

TEST_F(CurrencyTest, FromDoubleRoundsHalfAwayFromZeroAtFourDecimals)
{
    // 1.00005 sits on the half and goes up to 10001, while -1.00005 goes down to -10001. 0.00004
    // drops to 0. 0.1 + 0.2 is not exactly 0.3 as a double, yet it still lands on raw 3000.
    struct { double v; qint64 raw; } cases[] = {
        {2.675, 26750},       {1.00005, 10001},    {-1.00005, -10001},  {0.00004, 0},
        {0.00005, 1},         {-0.00005, -1},      {1234567.89, 12345678900}, {1e-30, 0},
        {0.1 + 0.2, 3000},
    };
    for (const auto& c : cases) EXPECT_EQ(Currency::FromDouble(c.v).Raw(), c.raw) << c.v;
    // 1e300 times 10,000 cannot fit in qint64, and NaN has no value, so both raise EBVError
    // instead of giving a raw value.
    EXPECT_THROW(Currency::FromDouble(1e300), EBVError);
    EXPECT_THROW(Currency::FromDouble(std::nan("")), EBVError);
}

TEST_F(CurrencyTest, ArithmeticIsExact)
{
    Currency sum;
    // Each 0.1 is the integer raw 1000, so ten additions give exactly raw 10000. Ten double
    // additions would not.
    for (int i = 0; i < 10; ++i) sum += Currency::FromDouble(0.1);
    EXPECT_EQ(sum, Currency(1));
    EXPECT_EQ(Currency::FromDouble(10.5) - Currency::FromDouble(0.25), Currency::FromDouble(10.25));
    EXPECT_EQ(Currency::FromDouble(1.5) * 3, Currency::FromDouble(4.5));
    EXPECT_EQ(Currency::FromDouble(1.0001) * Currency::FromDouble(0.5), Currency::FromRaw(5001));   // 0.50005 -> 0.5001
    // The negative product -0.50005 also rounds away from zero, to -5001 rather than -5000.
    EXPECT_EQ(Currency::FromDouble(-1.0001) * Currency::FromDouble(0.5), Currency::FromRaw(-5001));
    // Dividing by a double rounds back to four decimals: 10 / 3 = 3.33333… becomes raw 33333.
    EXPECT_EQ(Currency(10) / 3.0, Currency::FromRaw(33333));
    EXPECT_DOUBLE_EQ(Currency(3) / Currency(4), 0.75);
    EXPECT_THROW(Currency(1) / 0.0, EBVError);
    EXPECT_THROW(Currency::FromRaw(std::numeric_limits<qint64>::max()) + Currency::FromRaw(1), EBVError);
    EXPECT_LT(Currency::FromDouble(0.0001), Currency::FromDouble(0.0002));
    // Round(n) keeps n decimals, with the half going away from zero on either sign. At zero
    // decimals, 2.5 becomes 3.
    EXPECT_EQ(Currency::FromDouble(2.345).Round(2), Currency::FromDouble(2.35));
    EXPECT_EQ(Currency::FromDouble(-2.345).Round(2), Currency::FromDouble(-2.35));
    EXPECT_EQ(Currency::FromDouble(2.5).Round(0), Currency(3));
    EXPECT_DOUBLE_EQ(Currency::FromDouble(12.34).ToDouble(), 12.34);
}

TEST_F(CurrencyTest, TextUsesTheRegionalFormats)
{
    // Default output has a comma separator, no thousands grouping and no trailing zeros, so 1234.5
    // gives "1234,5" and 3 gives "3".
    struct { double v; const char* text; } out[] = {
        {1234.5, "1234,5"}, {-0.0001, "-0,0001"}, {3, "3"}, {0, "0"}, {10.25, "10,25"},
    };
    for (const auto& c : out) EXPECT_EQ(CurrToStr(Currency::FromDouble(c.v)), QString::fromUtf8(c.text)) << c.v;

    // Parsing trims spaces, takes a sign and a bare leading comma, and rounds at the fifth
    // decimal. A dot, empty text, two commas, a lone sign or a value too large for raw form are
    // rejected.
    struct { const char* text; bool ok; qint64 raw; } in[] = {
        {"1234,5", true, 12345000}, {" -0,0001 ", true, -1}, {"+7", true, 70000}, {"1,00005", true, 10001},
        {"1,00004", true, 10000},   {",5", true, 5000},      {"1.5", false, 0},   {"", false, 0},
        {"abc", false, 0},          {"1,2,3", false, 0},     {"-", false, 0},     {"99999999999999999999", false, 0},
    };
    for (const auto& c : in) {
        Currency v;
        EXPECT_EQ(TryStrToCurr(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v.Raw(), c.raw) << c.text;
        }
    }
    // A copy of the Brazilian settings with a dot separator switches both output and parsing to
    // "1.5".
    TFormatSettings us = TFormatSettings::Brazilian();
    us.DecimalSeparator = QLatin1Char('.');
    EXPECT_EQ(CurrToStr(Currency::FromDouble(1.5), us), QStringLiteral("1.5"));
    EXPECT_EQ(StrToCurrDef(QStringLiteral("1.5"), Currency(), us), Currency::FromDouble(1.5));
    // The ",0.00" pattern adds thousands grouping and two fixed decimals, with the default
    // settings' separators: 1234.5 becomes "1.234,50".
    EXPECT_EQ(FormatCurr(QStringLiteral(",0.00"), Currency::FromDouble(1234.5)), QStringLiteral("1.234,50"));
}
