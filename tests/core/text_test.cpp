/*
 * Checks the libText helpers case by case in table-driven loops, each case printing its inputs
 * when it fails. Positions and counts in these helpers are 1-based and measured in Unicode code
 * points, so a character stored as two UTF-16 units counts as one. Most helpers answer
 * out-of-range input with an empty or unchanged string instead of failing. The later groups cover
 * Brazilian Portuguese formatting: addresses, numbers, amounts and dates in words, and product
 * data read from scale barcodes.
 */
#include "libText.h"

#include "libDateTime.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QSet>

namespace {
class TextTest : public MercatorTest {};

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");   // one character, a surrogate pair

TEST_F(TextTest, CharacterBasicsCountCodePoints)
{
    EXPECT_EQ(TextLength(QString()), 0);
    EXPECT_EQ(TextLength(u"São Paulo"_qs), 9);
    // QString::size() of this text is 4, but the emoji counts once, giving 3.
    EXPECT_EQ(TextLength(u"a"_qs + kEmoji + u"b"_qs), 3);

    struct PosCase { QString sub, s; int pos; };
    // TextPos returns the 1-based position of the first match, or 0 when there is none or the
    // searched text is empty. The emoji counts as one, so b is at 3, and the last case shows that
    // case must match.
    for (const auto& c : std::vector<PosCase>{{u"ão"_qs, u"São Paulo"_qs, 2},
                                              {QString(), u"abc"_qs, 0},
                                              {u"x"_qs, u"abc"_qs, 0},
                                              {u"b"_qs, u"a"_qs + kEmoji + u"b"_qs, 3},
                                              {u"Ão"_qs, u"São"_qs, 0}})   // exact comparison
        EXPECT_EQ(TextPos(c.sub, c.s), c.pos) << c.sub.toStdString() << " in " << c.s.toStdString();

    struct CopyCase { QString s; int start, count; QString expected; };
    // Start 0, a start past the end, or a count of zero or less yields empty text. A count running
    // past the end is clipped, so 5,100 gives Paulo.
    for (const auto& c : std::vector<CopyCase>{{u"São Paulo"_qs, 2, 2, u"ão"_qs},
                                               {u"São Paulo"_qs, 2, 0, QString()},
                                               {u"São Paulo"_qs, 2, -1, QString()},
                                               {u"São Paulo"_qs, 0, 3, QString()},
                                               {u"São Paulo"_qs, 10, 1, QString()},
                                               {u"São Paulo"_qs, 5, 100, u"Paulo"_qs},
                                               {u"a"_qs + kEmoji + u"b"_qs, 2, 1, kEmoji},
                                               {u"a"_qs + kEmoji + u"b"_qs, 3, 1, u"b"_qs}})
        EXPECT_EQ(TextCopy(c.s, c.start, c.count), c.expected) << c.s.toStdString() << " " << c.start << "," << c.count;

    struct DeleteCase { QString s; int start, count; QString expected; };
    // A count of -1 removes to the end, so 4,-1 leaves São. A start of 0, a start past the end or
    // a zero count leaves the string unchanged, and an oversized count is clipped.
    for (const auto& c : std::vector<DeleteCase>{{u"São Paulo"_qs, 4, -1, u"São"_qs},
                                                 {u"São Paulo"_qs, 2, 2, u"S Paulo"_qs},
                                                 {u"São Paulo"_qs, 0, 2, u"São Paulo"_qs},
                                                 {u"São Paulo"_qs, 10, 2, u"São Paulo"_qs},
                                                 {u"São Paulo"_qs, 1, 0, u"São Paulo"_qs},
                                                 {u"São Paulo"_qs, 5, 99, u"São "_qs},
                                                 {u"a"_qs + kEmoji + u"b"_qs, 2, 1, u"ab"_qs}}) {
        QString s = c.s;
        TextDelete(s, c.start, c.count);
        EXPECT_EQ(s, c.expected) << c.s.toStdString() << " " << c.start << "," << c.count;
    }

    struct InsertCase { QString source, s; int pos; QString expected; };
    // The source goes before the given 1-based position, and length plus one appends. Position 0,
    // or anything further than length plus one, is ignored; after the emoji, position 2 is the b.
    for (const auto& c : std::vector<InsertCase>{{u"ã"_qs, u"Sao"_qs, 2, u"Sãao"_qs},
                                                 {u"!"_qs, u"São"_qs, 4, u"São!"_qs},
                                                 {u"!"_qs, u"São"_qs, 5, u"São"_qs},
                                                 {u"!"_qs, u"São"_qs, 0, u"São"_qs},
                                                 {u"!"_qs, kEmoji + u"b"_qs, 2, kEmoji + u"!b"_qs}}) {
        QString s = c.s;
        TextInsert(c.source, s, c.pos);
        EXPECT_EQ(s, c.expected) << c.s.toStdString() << " @" << c.pos;
    }
}

TEST_F(TextTest, CaseMappingIsUnicode)
{
    EXPECT_EQ(TextUpperCase(u"ação"_qs), u"AÇÃO"_qs);
    // The mapping is full Unicode, so ß widens to SS and the result is longer than the input.
    EXPECT_EQ(TextUpperCase(u"straße"_qs), u"STRASSE"_qs);
    EXPECT_EQ(TextLowerCase(u"ÉLCIO ÇÃ"_qs), u"élcio çã"_qs);
    // Tabs, carriage returns and newlines are trimmed along with spaces; inner spaces stay.
    EXPECT_EQ(TextTrim(u"\t ab c \r\n"_qs), u"ab c"_qs);
}

TEST_F(TextTest, Between)
{
    struct Case { QString s, a, b, expected; };
    // The text between the first opening marker and the next closing marker is returned as is,
    // spaces included. A missing or mismatched closing marker, or an empty marker, gives an empty
    // string.
    for (const auto& c : std::vector<Case>{{u"x<chnfe>123</chnfe>y"_qs, u"<chnfe>"_qs, u"</chnfe>"_qs, u"123"_qs},
                                           {u"abc<tag>   "_qs, u"<tag>"_qs, u"</tag>"_qs, u"   "_qs},
                                           {u"<a>1</b>"_qs, u"<a>"_qs, u"</a>"_qs, QString()},
                                           {u"upd_0386.sql"_qs, u"upd_"_qs, u"."_qs, u"0386"_qs},
                                           {u"abc"_qs, u"<a>"_qs, u"</a>"_qs, QString()},
                                           {u"abc"_qs, QString(), u"c"_qs, QString()},
                                           {u"<a> x "_qs, u"<a>"_qs, QString(), QString()}})
        EXPECT_EQ(TextBetween(c.s, c.a, c.b), c.expected) << c.s.toStdString();
}

TEST_F(TextTest, Endereco)
{
    const QString e;
    // Street, number and complement are joined with commas. District, city/UF and CEP then follow,
    // each group after a dash.
    EXPECT_EQ(TextEndereco(u"Rua A"_qs, u"10"_qs, e, u"Centro"_qs, u"Curitiba"_qs, u"PR"_qs, u"80000-000"_qs),
              u"Rua A, 10, Centro - Curitiba/PR - CEP: 80000-000"_qs);
    // A blank street drops the number, district and CEP here, leaving only city/UF.
    EXPECT_EQ(TextEndereco(u"  "_qs, u"10"_qs, e, u"Centro"_qs, u"Curitiba"_qs, u"PR"_qs, u"80000-000"_qs), u"Curitiba/PR"_qs);
    EXPECT_EQ(TextEndereco(e, e, e, e, e, e, e), QString());
    // A state with no city is not printed.
    EXPECT_EQ(TextEndereco(u"Rua A"_qs, e, e, e, e, u"PR"_qs, e), u"Rua A"_qs);
    // A blank number and CEP are skipped, and a city with no state appears alone.
    EXPECT_EQ(TextEndereco(u"Rua A"_qs, u" "_qs, u"ap 2"_qs, e, u"Lapa"_qs, e, u" "_qs), u"Rua A, ap 2 - Lapa"_qs);
}

TEST_F(TextTest, Capitalize)
{
    struct Case { QString s, expected; };
    // Words are lowercased and their first letter raised, except da and e between other words. A
    // final da is raised, dos is raised, letters after a hyphen stay lowercase and double spaces
    // are kept.
    for (const auto& c : std::vector<Case>{{u"JOÃO DA SILVA"_qs, u"João da Silva"_qs},
                                           {u"maria e souza"_qs, u"Maria e Souza"_qs},
                                           {u"joão da"_qs, u"João Da"_qs},
                                           {u"élcio"_qs, u"Élcio"_qs},
                                           {u"ana-maria dos santos"_qs, u"Ana-maria Dos Santos"_qs},
                                           {u"rua  x"_qs, u"Rua  X"_qs},
                                           {QString(), QString()}})
        EXPECT_EQ(TextCapitalize(c.s), c.expected) << c.s.toStdString();
}

TEST_F(TextTest, Pad)
{
    struct Case { QString s; int length, side; QString fill, expected; };
    // Side 1 pads on the left, 0 on the right and 2 on both, with the odd extra on the left; an
    // unknown side such as 7 only cuts. A longer input is cut, keeping its start. The fill repeats
    // whole and the result is then cut: XY needs 3 more, two repeats give ababXY, and cutting to 5
    // leaves ababX.
    for (const auto& c : std::vector<Case>{{u"12"_qs, 5, 1, u"0"_qs, u"00012"_qs},
                                           {u"12"_qs, 5, 0, u"."_qs, u"12..."_qs},
                                           {u"ABC"_qs, 6, 2, u" "_qs, u"  ABC "_qs},
                                           {u"ABCDEFG"_qs, 3, 1, u"0"_qs, u"ABC"_qs},
                                           {u"XY"_qs, 5, 1, u"ab"_qs, u"ababX"_qs},
                                           {u"ção"_qs, 5, 0, u"N"_qs, u"çãoNN"_qs},
                                           {u"abc"_qs, 0, 0, u"0"_qs, QString()},
                                           {u"abc"_qs, 5, 0, QString(), u"abc"_qs},   // no fill: only cut
                                           {u"abcdef"_qs, 5, 7, u"0"_qs, u"abcde"_qs}})
        EXPECT_EQ(TextPad(c.s, c.length, c.side, c.fill), c.expected) << c.s.toStdString() << " " << c.length << "/" << c.side;
}

TEST_F(TextTest, RemoveAcentosAndFilter)
{
    // Accents are stripped from letters with a plain base, and Æ, Ø and ø reduce to one letter. As
    // the next case shows, Ñ, ß, Ð, þ, × and ÷ are kept unchanged.
    EXPECT_EQ(TextRemoveAcentos(u"Ação Última"_qs), u"Acao Ultima"_qs);
    EXPECT_EQ(TextRemoveAcentos(u"Ação Última Ñandu ÆØø"_qs), u"Acao Ultima Ñandu AOo"_qs);
    EXPECT_EQ(TextRemoveAcentos(u"Ñá ÿý ßÐ×÷þ"_qs), u"Ña yy ßÐ×÷þ"_qs);
    EXPECT_EQ(TextRemoveAcentos(QString()), QString());

    const QString digits = u"0123456789"_qs;
    // Only characters present in the allowed text are kept, in their order; here ç and ã are
    // dropped.
    EXPECT_EQ(TextFilter(u"1ção2"_qs, digits), u"12"_qs);
    EXPECT_EQ(TextFilter(u"(41) 3333-4444"_qs, digits), u"4133334444"_qs);
    EXPECT_EQ(TextFilter(u"São-Paulo, SP"_qs, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzã ,"_qs), u"SoPaulo, SP"_qs);
}

TEST_F(TextTest, NumbersInWords)
{
    struct Case { qint64 n; const char* words; };
    // Zero and negatives give an empty string. Groups join with e, even before hundreds (mil e
    // duzentos), and 100 is cem but 101 is cento e um. A lone thousand is mil without um, while
    // millions and above take um and plural forms. 999999999999999 is the largest value spelled
    // out, and 10^15 gives an empty string.
    for (const auto& c : std::vector<Case>{
             {0, ""}, {-5, ""}, {1, "um"}, {17, "dezessete"}, {19, "dezenove"}, {20, "vinte"}, {21, "vinte e um"},
             {100, "cem"}, {101, "cento e um"}, {200, "duzentos"}, {999, "novecentos e noventa e nove"},
             {1000, "mil"}, {1001, "mil e um"}, {1234, "mil e duzentos e trinta e quatro"},
             {2000, "dois mil"}, {21000, "vinte e um mil"}, {100000, "cem mil"},
             {1000000, "um milhão"}, {1001000, "um milhão e mil"}, {1500000, "um milhão e quinhentos mil"},
             {2500000, "dois milhões e quinhentos mil"}, {1000000000, "um bilhão"},
             {3000000017LL, "três bilhões e dezessete"}, {1000000000000LL, "um trilhão"},
             {999999999999999LL, "novecentos e noventa e nove trilhões e novecentos e noventa e nove bilhões e "
                                 "novecentos e noventa e nove milhões e novecentos e noventa e nove mil e "
                                 "novecentos e noventa e nove"},
             {1000000000000000LL, ""}})
        EXPECT_EQ(TextNumeroExtenso(c.n), QString::fromUtf8(c.words)) << c.n;
}

TEST_F(TextTest, AmountsInWords)
{
    struct Case { double v; bool money; const char* words; };
    // Values are rounded to cents before spelling: 1.999 becomes dois reais, 0.995 um real, 0.125
    // treze centavos and 2.675 sessenta e oito centavos. Zero, negatives and 1e15 give empty text.
    // With money false only the whole part is spelled, with no unit, so 2.5 gives dois and 0.9
    // gives nothing.
    for (const auto& c : std::vector<Case>{
             {2.25, true, "dois reais e vinte e cinco centavos"}, {0.01, true, "um centavo"},
             {1.01, true, "um real e um centavo"}, {1, true, "um real"}, {2, true, "dois reais"},
             {0.5, true, "cinquenta centavos"}, {1000.99, true, "mil reais e noventa e nove centavos"},
             {1.999, true, "dois reais"}, {0.995, true, "um real"}, {0.125, true, "treze centavos"},
             {2.675, true, "dois reais e sessenta e oito centavos"}, {0, true, ""}, {-3.5, true, ""},
             {2.5, false, "dois"}, {0.9, false, ""}, {-2, false, ""}, {1e15, true, ""}})
        EXPECT_EQ(TextValorExtenso(c.v, c.money), QString::fromUtf8(c.words)) << c.v << " " << c.money;
}

TEST_F(TextTest, DatesInWords)
{
    // 5 March 2024 is a Tuesday, as style 1 shows.
    const TDateTime d = DateFromQ(QDate(2024, 3, 5));
    // Style 0 spells the day, month and year with their numbers in brackets. Style 2 uses the
    // ao(s) dia(s) wording, and any other style returns an empty string.
    EXPECT_EQ(TextDataExtenso(0, d), u"dia cinco (05), do mês de março (03), de dois mil e vinte e quatro (2024)"_qs);
    EXPECT_EQ(TextDataExtenso(1, d), u"terça-feira, 5 de março de 2024"_qs);
    EXPECT_EQ(TextDataExtenso(2, d), u"ao(s) cinco dia(s) do mês de março do ano de dois mil e vinte e quatro"_qs);
    EXPECT_EQ(TextDataExtenso(0, DateFromQ(QDate(2001, 12, 17))),
              u"dia dezessete (17), do mês de dezembro (12), de dois mil e um (2001)"_qs);
    EXPECT_EQ(TextDataExtenso(3, d), QString());
    EXPECT_EQ(TextDataExtenso(-1, d), QString());
}

TEST_F(TextTest, ScaleBarcode)
{
    struct Case { QString barcode, mask, code; double quantity, price; };
    const QString bar = u"2001230005009"_qs;
    const double kUntouched = 7.77;   // a price the routine must leave alone
    // For 2001230005009 with mask APPPPPPQQQQQA, the A positions are ignored, P takes 001230 and Q
    // takes 00500. By default the code drops the leading zeros and the last P digit (123), and the
    // quantity is 500/100 = 5.00. # divides by 1000 instead, giving 0.500. $ sends the value to
    // the price and sets the quantity to 0, and both marks may also come first. E keeps the
    // leading zeros and D keeps the last digit.
    for (const auto& c : std::vector<Case>{
             {bar, u"APPPPPPQQQQQA"_qs, u"123"_qs, 5.00, kUntouched},
             {bar, u"APPPPPPQQQQQA#"_qs, u"123"_qs, 0.500, kUntouched},
             {bar, u"APPPPPPQQQQQA$"_qs, u"123"_qs, 0, 5.00},
             {bar, u"$#APPPPPPQQQQQA"_qs, u"123"_qs, 0, 0.500},
             {bar, u"APPPPPPQQQQQAE"_qs, u"00123"_qs, 5.00, kUntouched},
             {bar, u"APPPPPPQQQQQAD"_qs, u"1230"_qs, 5.00, kUntouched},
             {bar, u"APPPPPPQQQQQADE"_qs, u"001230"_qs, 5.00, kUntouched},
             {bar, u"A-PPPPPP.QQQQQ A de"_qs, u"123"_qs, 5.00, kUntouched},   // other characters take no position
             {u"2102030012349"_qs, u"APPPPPPQQQQQA"_qs, u"10203"_qs, 12.34, kUntouched},   // inner zeros stay
             {u"2000000012349"_qs, u"APPPPPPQQQQQA"_qs, QString(), 12.34, kUntouched},
             // Does not convert: empty code and zeros.
             {u"200123000500"_qs, u"APPPPPPQQQQQA"_qs, QString(), 0, 0},
             {u"2001230A05009"_qs, u"APPPPPPQQQQQA"_qs, QString(), 0, 0},
             {bar, u"APPPPPPAAAAAA"_qs, QString(), 0, 0}}) {
        // The outputs start non-empty so each case proves they are written. On a failed read
        // (wrong length, a non-digit or a mask without Q) the code is emptied and the price is
        // zeroed too.
        QString code = u"old"_qs;
        double quantity = 9.99, price = kUntouched;
        TextCodigoBalanca(c.barcode, c.mask, code, quantity, price);
        EXPECT_EQ(code, c.code) << c.barcode.toStdString() << " / " << c.mask.toStdString();
        EXPECT_DOUBLE_EQ(quantity, c.quantity) << c.mask.toStdString();
        EXPECT_DOUBLE_EQ(price, c.price) << c.mask.toStdString();
    }
}

TEST_F(TextTest, ListsAndCounts)
{
    // Matching is exact and case sensitive; an empty array never matches.
    EXPECT_TRUE(TextInArray(u"abc"_qs, {u"ABC"_qs, u"abc"_qs}));
    EXPECT_FALSE(TextInArray(u"abc"_qs, {u"ABC"_qs}));
    EXPECT_FALSE(TextInArray(u"abc"_qs, {}));

    struct ListCase { QString s; QChar d; QStringList expected; };
    // Splitting is CSV-style. A trailing or doubled delimiter yields an empty item, an empty
    // string yields no items and spaces are kept. Double-quoted fields may hold the delimiter, and
    // a doubled quote stands for one quote.
    for (const auto& c : std::vector<ListCase>{
             {u"a;b;"_qs, u';', {u"a"_qs, u"b"_qs, QString()}},
             {QString(), u';', {}},
             {u";"_qs, u';', {QString(), QString()}},
             {u" a b ; c"_qs, u';', {u" a b "_qs, u" c"_qs}},
             {u"\"x;y\";\"say \"\"hi\"\"\""_qs, u';', {u"x;y"_qs, u"say \"hi\""_qs}},
             {u"C:\\dir\\file"_qs, u'\\', {u"C:"_qs, u"dir"_qs, u"file"_qs}},
             {u"1X2XX3"_qs, u'X', {u"1"_qs, u"2"_qs, QString(), u"3"_qs}}})
        EXPECT_EQ(TextToList(c.s, c.d), c.expected) << c.s.toStdString();

    struct CountCase { QString s, sub; int n; };
    // Matches are counted without overlap, so aa occurs twice in aaaa and once in aaa; an empty
    // search text counts 0.
    for (const auto& c : std::vector<CountCase>{{u"aaaa"_qs, u"aa"_qs, 2}, {u"aaa"_qs, u"aa"_qs, 1},
                                                {u"São São"_qs, u"São"_qs, 2}, {u"abc"_qs, QString(), 0},
                                                {u"abc"_qs, u"x"_qs, 0}})
        EXPECT_EQ(TextCount(c.s, c.sub), c.n) << c.s.toStdString();

    struct TruncCase { QString s; int n; QString expected; };
    // Text longer than n is cut to n characters plus three dots, but when the part cut off is only
    // spaces no dots are added. n counts characters, so ação fits in 4, and n 0 gives just the
    // dots.
    for (const auto& c : std::vector<TruncCase>{{u"abcdef"_qs, 3, u"abc..."_qs}, {u"abc"_qs, 5, u"abc"_qs},
                                                {u"abc   "_qs, 4, u"abc "_qs}, {u"ação!"_qs, 4, u"ação..."_qs},
                                                {u"abc"_qs, 0, u"..."_qs}})
        EXPECT_EQ(TextTruncate(c.s, c.n), c.expected) << c.s.toStdString();
}

TEST_F(TextTest, Uuid)
{
    // Uppercase hexadecimal in the 8-4-4-4-12 layout.
    const QRegularExpression plain(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_qs);
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString u = TextUUID(true);
        ASSERT_EQ(u.size(), 36);
        EXPECT_TRUE(plain.match(u).hasMatch()) << u.toStdString();
        // With 1-based TextCopy the dashes sit at 9, 14, 19 and 24.
        for (int pos : {9, 14, 19, 24}) EXPECT_EQ(TextCopy(u, pos, 1), u"-"_qs);
        seen.insert(u);
    }
    // Fifty calls must give fifty distinct values.
    EXPECT_EQ(seen.size(), 50);
    // With false the same form is wrapped in braces, 38 characters in all.
    const QString braced = TextUUID(false);
    ASSERT_EQ(braced.size(), 38);
    EXPECT_TRUE(braced.startsWith(u'{') && braced.endsWith(u'}'));
    EXPECT_TRUE(plain.match(braced.mid(1, 36)).hasMatch());
}
}  // namespace
