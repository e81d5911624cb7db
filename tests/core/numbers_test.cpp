/*
 * Pins the numeric and text helpers of the numbers unit with tables of inputs and expected
 * outputs: rounding, measure steps, profit and price, compound interest, quantity scaling and
 * validation, document masks and address word parsing. Most tests loop over a case array and
 * stream the input into the failure message, so a broken row names itself. The ValidaQuantidade
 * test clears the dialog recorder before each row because that function reports its errors through
 * dialogs.
 */
#include "libformat.h"
#include "libhtml.h"
#include "libnumbers.h"
#include "libtrace.h"
#include "testsupport.h"

class NumbersTest : public MercatorTest {};

TEST_F(NumbersTest, Arredonda)
{
    // Halves round away from zero (2.5 → 3, -2.5 → -3), and 1.005, not exact in binary, still
    // rounds up to 1.01; a negative casas rounds left of the point, so 1234.5 at -2 gives 1200 and
    // 1250 gives 1300.
    struct { double v; int casas; double expected; } cases[] = {
        {2.675, 2, 2.68}, {-2.5, 0, -3},   {1.005, 2, 1.01}, {2.5, 0, 3},      {-2.675, 2, -2.68},
        {1.004, 2, 1},    {1234.5, -2, 1200}, {1250, -2, 1300}, {0.125, 2, 0.13}, {-0.0049, 2, 0},
        {123.456789, 5, 123.45679},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Arredonda(c.v, c.casas), c.expected) << c.v << " " << c.casas;
    // Both sides are compared after rounding: 1.004 rounds to 1.00 and matches, while 1.005
    // becomes 1.01 and does not.
    EXPECT_TRUE(ArredondaIguais(1.004, 1.0, 2));
    EXPECT_FALSE(ArredondaIguais(1.005, 1.0, 2));
}

TEST_F(NumbersTest, ArredondaCasasUnderBothDecimalSeparators)
{
    // Running under both separator settings shows the results do not depend on the format
    // settings.
    for (const char sep : {',', '.'}) {
        FormatSettings().DecimalSeparator = QLatin1Char(sep);
        FormatSettings().ThousandSeparator = QLatin1Char(sep == ',' ? '.' : ',');
        // Here a negative digits value counts decimal places, unlike Arredonda: 2.345 at -2 gives
        // 2.35, 1.5e-7 at -7 gives 2e-7, and 5 with 40 comes back unchanged.
        struct { double v; int digits; double expected; } cases[] = {
            {2.345, -2, 2.35}, {2.344, -2, 2.34}, {3, -2, 3},        {2.35, -2, 2.35}, {0.125, -2, 0.13},
            {2.5, 0, 3},       {1e-7, -2, 0},     {1.5e-7, -7, 2e-7}, {2.0049, -2, 2},  {2.3450001, -2, 2.35},
            {1e20, -2, 1e20},  {5, 40, 5},
        };
        for (const auto& c : cases)
            EXPECT_NEAR(ArredondaCasas(c.v, c.digits), c.expected, std::abs(c.expected) * 1e-12 + 1e-18)
                << sep << " " << c.v << " " << c.digits;
        // The upward rounding of one call does not carry over to the next.
        ArredondaCasas(2.345, -2);
        EXPECT_NEAR(ArredondaCasas(2.35, -2), 2.35, 1e-12);
        EXPECT_NEAR(ArredondaCasas(2.344, -2), 2.34, 1e-12);
    }
}

TEST_F(NumbersTest, Measures)
{
    // Values round up to the next multiple of 0.05 or 0.10 while exact multiples stay: 1.21 gives
    // 1.25 and 1.3, 0.001 gives 0.05 and 0.1, and 1.2 stays 1.2.
    struct { double v, m005, m010; } cases[] = {
        {1.23, 1.25, 1.3}, {1.25, 1.25, 1.3}, {2.99, 3, 3}, {1.21, 1.25, 1.3}, {2, 2, 2}, {1.2, 1.2, 1.2}, {0.001, 0.05, 0.1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ArredondaMedida005(c.v), c.m005) << c.v;
        EXPECT_DOUBLE_EQ(ArredondaMedida010(c.v), c.m010) << c.v;
    }
}

TEST_F(NumbersTest, ProfitAndPrice)
{
    // Mode 0 is profit as a share of price, (100-80)/100 = 20%; mode 1 is profit as a share of
    // cost, 20/80 = 25%.
    EXPECT_DOUBLE_EQ(CalculaLucro(0, 80, 100), 20);
    EXPECT_DOUBLE_EQ(CalculaLucro(1, 80, 100), 25);
    // A zero cost or price, or an unknown mode, gives 0; 1/3 comes out as 33.33333, five decimals.
    EXPECT_DOUBLE_EQ(CalculaLucro(0, 0, 100), 0);
    EXPECT_DOUBLE_EQ(CalculaLucro(1, 80, 0), 0);
    EXPECT_DOUBLE_EQ(CalculaLucro(2, 80, 100), 0);
    EXPECT_DOUBLE_EQ(CalculaLucro(0, 2, 3), 33.33333);
    // CalculaPreco inverts this: 80/(1-0.20) = 100 and 80*1.25 = 100; a negative margin returns
    // the cost unchanged.
    EXPECT_DOUBLE_EQ(CalculaPreco(0, 80, 20), 100);
    EXPECT_DOUBLE_EQ(CalculaPreco(1, 80, 25), 100);
    EXPECT_DOUBLE_EQ(CalculaPreco(0, 80, -5), 80);
    EXPECT_DOUBLE_EQ(CalculaPreco(0, 1, 100), 10000);   // 100% or more is taken as 99.99%
    // 10/(1-0.30) = 14.2857… comes back with three decimals, 14.286.
    EXPECT_DOUBLE_EQ(CalculaPreco(0, 10, 30), 14.286);
    EXPECT_DOUBLE_EQ(CalculaPreco(3, 80, 25), 0);
}

TEST_F(NumbersTest, CompoundInterest)
{
    const Currency amount = Currency::FromDouble(1000);
    const TDateTime start = EncodeDate(2023, 1, 1);
    // An end date before or equal to the start yields a zero amount.
    EXPECT_EQ(JurosCompostos(amount, 0.01, start + 1, start), Currency());
    EXPECT_EQ(JurosCompostos(amount, 0.01, start, start), Currency());
    const double m = MesesEntreDatas(start, EncodeDate(2024, 1, 1));
    const Currency year = JurosCompostos(amount, 0.01, start, EncodeDate(2024, 1, 1));
    // The interest is the amount times (1+rate)^months - 1, with fractional months taken from
    // MesesEntreDatas.
    EXPECT_EQ(year, Currency::FromDouble(1000 * (std::pow(1.01, m) - 1)));
    EXPECT_NEAR(year.ToDouble(), 126.8250, 0.001);   // about twelve months at 1%
}

TEST_F(NumbersTest, MultiplicaQuantidade)
{
    // Inputs use a decimal comma. A result of 1000 or more moves to the larger unit (500 G ×2 → 1
    // KG), a value below 1 to the smaller (0,5 KG → 500 G), and compact rows coarsen the figure
    // (12,34 L → 12,300 L). An unknown unit such as CX is dropped.
    struct { const char* text; bool compact; double factor; const char* expected; } cases[] = {
        {"500 G", false, 2, "1 KG"},
        {"1500 ML", false, 1, "1,500 L"},
        {"0,5 KG", true, 1, "500 G"},
        {"0,5 KG", false, 1, "500 G"},
        {"2 CX", false, 1, "2 "},
        {"1 caixa custo", false, 1, "1 caixa UN"},
        {"  ", false, 1, ""},
        {"250 ML", false, 3, "750 ML"},
        {"250 ML", true, 6, "1,500 L"},
        {"999,6 ML", true, 1, "1 L"},
        {"0,5 G", false, 1, "500 MG"},
        {"1,2345 KG", false, 1, "1,235 KG"},
        {"2,345 KG", true, 1, "2,350 KG"},
        {"12,34 L", true, 1, "12,300 L"},
        {"60,6 L", true, 1, "61,000 L"},
        {"3 UN", false, 2.5, "7,5 UN"},
        {"1 KG", false, 3, "3 KG"},
        {"0,0004 G", true, 1, "0 MG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MultiplicaQuantidade(QString::fromUtf8(c.text), c.compact, c.factor), QString::fromUtf8(c.expected)) << c.text;

    // A unit with no number throws EBVError, whose message joins two texts with \r.
    try {
        MultiplicaQuantidade(QStringLiteral("KG"), false, 1);
        ADD_FAILURE() << "no error";
    } catch (const EBVError& e) {
        EXPECT_EQ(e.message(), QStringLiteral(" não é um valor válido para a quantidade !\rA quantidade KG informada não é válida !"));
    }
    // Two decimal commas also throw.
    EXPECT_THROW(MultiplicaQuantidade(QStringLiteral("1,2,3 G"), false, 1), EBVError);
}

TEST_F(NumbersTest, ValidaQuantidade)
{
    // Minimums at or below zero are raised to 0,000001, 0.9999995 is accepted against a minimum of
    // 1, and the ceiling is 9999999; messages print numbers with a decimal comma.
    struct { double q, min; bool ok; const char* message; } cases[] = {
        {0.9999995, 1, true, nullptr},
        {0.5, 1, false, "A quantidade deve ser no mínimo de 1!"},
        {0.5, 1.5, false, "A quantidade deve ser no mínimo de 1,5!"},
        {0, 0, false, "A quantidade deve ser no mínimo de 0,000001!"},
        {-1, -5, false, "A quantidade deve ser no mínimo de 0,000001!"},
        {9999999, 0, true, nullptr},
        {9999999.5, 0, false, "A quantidade deve ser no máximo de 9999999!"},
        {1, 0, true, nullptr},
    };
    for (const auto& c : cases) {
        // Dialogs are cleared per row so each failing row must raise exactly one error dialog.
        dialogs_->Clear();
        EXPECT_EQ(ValidaQuantidade(c.q, c.min), c.ok) << c.q;
        if (c.message) {
            ASSERT_EQ(dialogs_->Requests().size(), 1);
            EXPECT_EQ(dialogs_->Requests().at(0).kind, TDialogKind::Error);
            EXPECT_EQ(dialogs_->LastText(), QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(dialogs_->Requests().isEmpty());
        }
    }
}

TEST_F(NumbersTest, FormataCPFCNPJ)
{
    // Fourteen characters take the 00.000.000/0000-00 mask and eleven the 000.000.000-00 mask;
    // masked input is reformatted the same way, other lengths come back unchanged, and letters are
    // kept but upper-cased.
    struct { const char* in; const char* out; } cases[] = {
        {"12345678000195", "12.345.678/0001-95"}, {"12.345.678/0001-95", "12.345.678/0001-95"},
        {"12345678909", "123.456.789-09"},        {"123.456.789-09", "123.456.789-09"},
        {"1234567800019", "1234567800019"},       {"", ""}, {"abc", ""},
        {"12ABC34501DE35", "12.ABC.345/01DE-35"}, {"12.abc.345/01de-35", "12.ABC.345/01DE-35"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormataCPFCNPJ(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(NumbersTest, AddressWords)
{
    // A known leading word or abbreviation gives the type, with RUA as fallback; the name drops a
    // matched full word but keeps the space after it, and stays whole after an abbreviation such
    // as ROD. or when nothing matches.
    struct { const char* in; const char* type; const char* name; } streets[] = {
        {"ROD. BR 101", "RODOVIA", "ROD. BR 101"},
        {"VIADUTO DO CHÁ", "VIADUTO", " DO CHÁ"},
        {"Via Anchieta", "VIA", " Anchieta"},
        {"AV. PAULISTA", "RUA", "AV. PAULISTA"},
        {"Rua das Flores", "RUA", " das Flores"},
        {"Rodovia SP 340", "RODOVIA", " SP 340"},
        {"sítio bom", "SÍTIO", " bom"},
        {"Travessa Vila Nova", "RUA", "Travessa Vila Nova"},   // "VILA" lies beyond the first 10 characters
        {"", "RUA", ""},
    };
    for (const auto& c : streets) {
        EXPECT_EQ(TipoLogradouro(QString::fromUtf8(c.in)), QString::fromUtf8(c.type)) << c.in;
        EXPECT_EQ(NomeLogradouro(QString::fromUtf8(c.in)), QString::fromUtf8(c.name)) << c.in;
    }
    // District types match with or without accents and are returned accented; BAIRRO is the
    // fallback.
    struct { const char* in; const char* type; } districts[] = {
        {"Chacara Flora", "CHÁCARA"}, {"Chácara Flora", "CHÁCARA"}, {"Centro", "BAIRRO"},
        {"Jardim América", "JARDIM"}, {"Núcleo Bandeirante", "NÚCLEO"}, {"Conjunto Residencial X", "CONJUNTO"},
        {"Parque das Nações Zona Sul", "PARQUE"},
    };
    for (const auto& c : districts) EXPECT_EQ(TipoBairro(QString::fromUtf8(c.in)), QString::fromUtf8(c.type)) << c.in;
}
