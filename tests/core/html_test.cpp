/*
 * Tests the calendar and text helpers: encoding and decoding day-count dates, Easter and the
 * feasts that move with it, national holidays, fractional months between two dates, duration
 * texts, month and weekday names taken from the regional settings, URL encoding and decoding, and
 * HTML colour and font markup. Dates are built with the local D helper, so a test can vary the
 * time of day while comparing by day.
 */
#include "libformat.h"
#include "libhtml.h"
#include "libtrace.h"
#include "testsupport.h"

#include <cmath>

class HtmlTest : public MercatorTest {};

namespace {
// The whole days come from EncodeDate and the day fraction from EncodeTime, so the two simply add.
TDateTime D(int y, int m, int d, int h = 0, int n = 0, int s = 0) { return EncodeDate(y, m, d) + EncodeTime(h, n, s, 0); }
// This is one millisecond as a fraction of a day, which has 86,400,000 ms.
constexpr double kMs = 1.0 / 86400000.0;
}

TEST_F(HtmlTest, CalendarHelpers)
{
    int y, m, d, h, n, s, ms;
    // Adding 250 ms on a leap day checks that milliseconds survive DecodeTime and that 29 February
    // decodes.
    const TDateTime v = D(2024, 2, 29, 13, 45, 30) + 250 * kMs;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, n, s, ms);
    EXPECT_EQ(QList<int>({y, m, d, h, n, s, ms}), QList<int>({2024, 2, 29, 13, 45, 30, 250}));
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
    // 45382 is 1/1/2024's 45292 plus 31 + 29 + 30 days.
    EXPECT_DOUBLE_EQ(EncodeDate(2024, 3, 31), 45382);
    EXPECT_DOUBLE_EQ(DateOf(v), EncodeDate(2024, 2, 29));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);
}

TEST_F(HtmlTest, Easter)
{
    // The years lie on both sides of 2000, with Easters from as early as 25 March to as late as 23
    // April.
    struct { int year, month, day; } cases[] = {
        {1978, 3, 26}, {2019, 4, 21}, {1981, 4, 19}, {2049, 4, 18}, {2024, 3, 31},
        {2025, 4, 20}, {2046, 3, 25}, {2062, 3, 26}, {1954, 4, 18}, {2000, 4, 23},
    };
    for (const auto& c : cases) EXPECT_EQ(DataPascoa(c.year), EncodeDate(c.year, c.month, c.day)) << c.year;
}

TEST_F(HtmlTest, MovableFeasts)
{
    // Only the year of the reference date matters; its time of day is ignored.
    const TDateTime any2024 = D(2024, 7, 1, 15, 0);
    // Index 1 is 47 days before Easter, giving 13/2/2024, and index 2 is two days before it. Index
    // 3 is Easter itself, and index 4 is 60 days after, giving 30/5/2024. Index 9 also gives
    // Easter.
    EXPECT_EQ(DataFeriadoMovel(1, any2024), EncodeDate(2024, 2, 13));
    EXPECT_EQ(DataFeriadoMovel(2, D(2025, 1, 1)), EncodeDate(2025, 4, 18));
    EXPECT_EQ(DataFeriadoMovel(3, any2024), EncodeDate(2024, 3, 31));
    EXPECT_EQ(DataFeriadoMovel(4, any2024), EncodeDate(2024, 5, 30));
    EXPECT_EQ(DataFeriadoMovel(9, any2024), EncodeDate(2024, 3, 31));
}

TEST_F(HtmlTest, NationalHolidays)
{
    // The name is set on a holiday and cleared otherwise. Each case starts the name at "x", and
    // non-holidays expect "".
    struct { TDateTime date; bool holiday; const char* name; } cases[] = {
        {D(2024, 4, 21, 15, 30), true, "Tiradentes"},
        {D(2024, 2, 13), true, "Carnaval"},
        {D(2024, 2, 13, 10, 0), true, "Carnaval"},   // a holiday is the whole day
        {D(2024, 2, 13, 23, 59, 59), true, "Carnaval"},
        {D(2024, 2, 14), false, ""},
        {D(2024, 11, 2), true, "Finados"},
        {D(2024, 11, 3), false, ""},
        {D(2024, 1, 1), true, "Confraternização Universal"},
        {D(2024, 9, 7, 8, 0), true, "Independência do Brasil"},
        {D(2024, 10, 12), true, "Nossa Senhora Aparecida"},
        {D(2024, 11, 15), true, "Proclamação da República"},
        {D(2024, 12, 25), true, "Natal"},
        {D(2024, 5, 1), true, "Dia do Trabalho"},
        {D(2024, 3, 29, 12, 0), true, "Sexta-Feira Santa"},
        {D(2024, 3, 31), true, "Páscoa"},
        {D(2024, 5, 30, 9, 0), true, "Corpus Crist"},
        {D(2019, 4, 21), true, "Páscoa"},   // Easter on Tiradentes: the feast's name replaces the fixed one
    };
    for (const auto& c : cases) {
        QString name = QStringLiteral("x");
        EXPECT_EQ(FeriadoNacional(c.date, name), c.holiday) << FormatDateTime(QStringLiteral("c"), c.date).toStdString();
        EXPECT_EQ(name, QString::fromUtf8(c.name));
    }
}

TEST_F(HtmlTest, MonthsBetweenDates)
{
    // From 10/1 to 1/3/2023, January counts its 22 remaining days over 31 and February its 28 over
    // 28, each less one millisecond. The end day at midnight adds nothing.
    const double jan = (22 - kMs) / 31, feb = (28 - kMs) / 28;
    EXPECT_NEAR(MesesEntreDatas(D(2023, 1, 10), D(2023, 3, 1)), jan + feb, 1e-12);
    // Equal dates, or an end before the start, give 0.
    EXPECT_EQ(MesesEntreDatas(D(2023, 5, 5), D(2023, 5, 5)), 0);
    EXPECT_EQ(MesesEntreDatas(D(2023, 5, 6), D(2023, 5, 5)), 0);
    // Fifteen days inside May count as 15/31 of a month.
    EXPECT_NEAR(MesesEntreDatas(D(2023, 5, 5), D(2023, 5, 20)), 15.0 / 31, 1e-12);
    // Half a day inside one month.
    EXPECT_NEAR(MesesEntreDatas(D(2024, 2, 10, 6, 0), D(2024, 2, 10, 18, 0)), 0.5 / 29, 1e-12);
    // A whole year: each month less one millisecond over its days.
    double year = 0;
    for (int m = 1; m <= 12; ++m) year += (DaysInAMonth(2023, m) - kMs) / DaysInAMonth(2023, m);
    EXPECT_NEAR(MesesEntreDatas(D(2023, 1, 1), D(2024, 1, 1)), year, 1e-9);
    // The end's month entered only before the start's time of day is not visited.
    EXPECT_NEAR(MesesEntreDatas(D(2023, 1, 31, 12, 0), D(2023, 2, 1, 6, 0)), (0.5 - kMs) / 31, 1e-12);
    // Out of the calendar: nothing to count, and no endless walk.
    EXPECT_EQ(MesesEntreDatas(D(2023, 1, 1), std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(MesesEntreDatas(D(2023, 1, 1), std::nan("")), 0);
}

TEST_F(HtmlTest, DurationTexts)
{
    // The span is in days, and the text always ends with seconds. Days, hours and minutes appear
    // only when non-zero, so 0.5 gives "12 hora(s), 0 segundo(s)".
    struct { double span; const char* text; } spans[] = {
        {1.5 + 30.0 / 86400, "1 dia(s), 12 hora(s), 30 segundo(s)"},
        {0, "0 segundo(s)"},
        {0.5, "12 hora(s), 0 segundo(s)"},
        {(2 * 3600 + 5 * 60 + 7) / 86400.0, "2 hora(s), 5 minuto(s), 7 segundo(s)"},
        {3 + 60.0 / 86400, "3 dia(s), 1 minuto(s), 0 segundo(s)"},
    };
    for (const auto& c : spans) EXPECT_EQ(TempoDecorridoTexto(c.span), QString::fromUtf8(c.text)) << c.span;

    // Whole seconds are shown with only the non-zero units, so 0 and negatives give empty text.
    // 90061 = 86400 + 3600 + 60 + 1 gives one of each unit.
    struct { qint64 n; const char* text; } secs[] = {
        {86399, "23 horas, 59 minutos, 59 segundos"}, {90061, "1 dias, 1 horas, 1 minutos, 1 segundos"},
        {3600, "1 horas"}, {60, "1 minutos"}, {86400, "1 dias"}, {1, "1 segundos"}, {0, ""}, {-5, ""},
        {2 * 86400 + 5, "2 dias, 5 segundos"},
    };
    for (const auto& c : secs) EXPECT_EQ(SegundosTexto(c.n), QString::fromUtf8(c.text)) << c.n;
}

TEST_F(HtmlTest, MonthAndWeekdayNames)
{
    // Months run 1 to 12 and weekdays 1 (Sunday) to 7; anything outside these ranges gives empty
    // text.
    EXPECT_EQ(NomeMes(3), QStringLiteral("março"));
    EXPECT_EQ(NomeMes(1), QStringLiteral("janeiro"));
    EXPECT_EQ(NomeMes(12), QStringLiteral("dezembro"));
    EXPECT_EQ(NomeMes(0), QString());
    EXPECT_EQ(NomeMes(13), QString());
    EXPECT_EQ(NomeDiaSemana(1), QStringLiteral("domingo"));
    EXPECT_EQ(NomeDiaSemana(7), QStringLiteral("sábado"));
    EXPECT_EQ(NomeDiaSemana(0), QString());
    EXPECT_EQ(NomeDiaSemana(8), QString());
    // The names come from the regional formats.
    FormatSettings().LongMonthNames[2] = QStringLiteral("March");
    EXPECT_EQ(NomeMes(3), QStringLiteral("March"));
}

TEST_F(HtmlTest, UrlEncode)
{
    // The escaped characters are a fixed set rather than a range: '×', '€' and '¿' pass through,
    // while '÷' and 'ñ' are escaped. URL punctuation and '%' are never escaped, and an escape is
    // the character's single-byte value in upper-case hex rather than UTF-8.
    struct { const char* in; const char* out; } cases[] = {
        {"São João, 10%", "S%E3o%20Jo%E3o%2C%2010%"},
        {"a\"b", "a%22b"},
        {"2×3", "2×3"},
        {"!'<>\\^`~", "%21%27%3C%3E%5C%5E%60%7E"},
        {"a&b=c?d/e#f+g:h;i@j", "a&b=c?d/e#f+g:h;i@j"},
        {"‚ˆŠŽ‘’“”", "%82%88%8A%8E%91%92%93%94"},
        {"ÀÖØ÷ÿ", "%C0%D6%D8%F7%FF"},
        {"€¿ñ", "€¿%F1"},
    };
    for (const auto& c : cases) EXPECT_EQ(HtmUrlEncode(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(HtmlTest, UrlDecode)
{
    // Upper-case two-byte UTF-8 escapes such as those for ã, Æ, ¡ and ÿ are decoded. Lowercase
    // hex, '+', single-byte escapes like %2C, and %C2%A0 stay as written. In "%C3%C3%A7" the first
    // %C3 has no partner and is kept, while the pair after it becomes ç.
    struct { const char* in; const char* out; } cases[] = {
        {"S%C3%A3o%20Jo%C3%A3o", "São João"},
        {"S%c3%a3o", "S%c3%a3o"},
        {"a+b%2C", "a+b%2C"},
        {"%C3%86", "Æ"},
        {"%C2%A0", "%C2%A0"},
        {"%C2%A1%C2%BF%C3%80%C3%BF", "¡¿Àÿ"},
        {"%C3%C3%A7", "%C3ç"},
    };
    for (const auto& c : cases) EXPECT_EQ(HtmUrlDecode(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(HtmlTest, ColoursAndHtmlText)
{
    // Colours come out as #RRGGBB in upper-case hex, and an invalid QColor gives empty text.
    EXPECT_EQ(HtmColorToHtm(QColor(Qt::red)), QStringLiteral("#FF0000"));
    EXPECT_EQ(HtmColorToHtm(QColor(Qt::blue)), QStringLiteral("#0000FF"));
    EXPECT_EQ(HtmColorToHtm(QColor(0x12, 0xAB, 0x0C)), QStringLiteral("#12AB0C"));
    EXPECT_EQ(HtmColorToHtm(QColor()), QString());

    QFont arial(QStringLiteral("Arial"));
    arial.setBold(true);
    arial.setItalic(true);
    // Tags nest as FONT, then B, I, U and S. Only '&', '<' and '>' are escaped, using upper-case
    // entity names, and quotes and line breaks pass through. An existing entity is escaped again
    // rather than kept.
    EXPECT_EQ(HtmTextToHtm(QStringLiteral("a<b"), &arial, QColor(Qt::red)),
              QStringLiteral("<FONT FACE=\"Arial\" COLOR=\"#FF0000\"><B><I>a&LT;b</I></B></FONT>"));
    QFont all(QStringLiteral("Courier New"));
    all.setBold(true);
    all.setItalic(true);
    all.setUnderline(true);
    all.setStrikeOut(true);
    EXPECT_EQ(HtmTextToHtm(QStringLiteral("x"), &all, QColor(Qt::black)),
              QStringLiteral("<FONT FACE=\"Courier New\" COLOR=\"#000000\"><B><I><U><S>x</S></U></I></B></FONT>"));
    EXPECT_EQ(HtmTextToHtm(QStringLiteral("a&b")), QStringLiteral("a&AMP;b"));
    EXPECT_EQ(HtmTextToHtm(QStringLiteral("&LT;")), QStringLiteral("&AMP;LT;"));
    EXPECT_EQ(HtmTextToHtm(QStringLiteral("\"x\"\n>")), QStringLiteral("\"x\"\n&GT;"));
}
