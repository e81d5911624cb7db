/*
 * Implements the text helpers on Qt strings, counting positions in code points rather than UTF-16
 * units. The anonymous helpers turn 1-based character positions into unit offsets by walking from
 * the start, and the public routines translate their arguments through them before calling
 * QString. Number and date wording builds Portuguese words recursively from fixed word tables, and
 * the money form rounds to whole cents first. Every routine returns a new string except TextDelete
 * and TextInsert, which edit their argument in place.
 */
#include "libText.h"

#include "libformat.h"

#include <QUuid>

#include <cmath>

namespace {
// UTF-16 units taken by the character starting at unit i (a valid surrogate pair is one character;
// a lone surrogate is a character of its own).
inline qsizetype charUnits(const QString& s, qsizetype i)
{
    // Example: for a text holding a surrogate pair followed by "a", the result is 2 at unit 0 and
    // 1 at unit 2.
    return (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ? 2 : 1;
}

// Unit offset at which the character at 1-based position pos starts, walking from the start;
// s.size() for pos == length + 1; -1 when pos < 1 or pos > length + 1.
qsizetype unitOffset(const QString& s, qsizetype pos)
{
    if (pos < 1) return -1;
    qsizetype i = 0;
    // Each step skips one character. For "a", a pair and "b", position 3 gives offset 3: "a" takes
    // one unit and the pair takes two.
    for (qsizetype c = 1; c < pos; ++c) {
        // Running past the end before reaching pos means pos is beyond length + 1.
        if (i >= s.size()) return -1;
        i += charUnits(s, i);
    }
    return i;
}

// Unit offset reached after count characters from unit offset from (stops at the end).
qsizetype advanceChars(const QString& s, qsizetype from, qsizetype count)
{
    qsizetype i = from;
    while (count-- > 0 && i < s.size()) i += charUnits(s, i);
    return i;
}

// The text split into its characters.
QStringList characters(const QString& s)
{
    QStringList out;
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype n = charUnits(s, i);
        out << s.mid(i, n);
        i += n;
    }
    return out;
}

// Blank means empty after TextTrim, so a text of only spaces or control characters counts as
// blank.
bool isBlank(const QString& s) { return TextTrim(s).isEmpty(); }

// The tables are indexed directly: kUnits by 0..19, kTens and kHundreds by the leading digit.
// Their empty entries are never reached for a positive n, because n < 20 and n == 100 are handled
// first.
const char* const kUnits[] = {"", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove",
                              "dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete",
                              "dezoito", "dezenove"};
const char* const kTens[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta",
                             "oitenta", "noventa"};
const char* const kHundreds[] = {"", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos",
                                 "seiscentos", "setecentos", "oitocentos", "novecentos"};
// Indexed by month - 1.
const char* const kMonths[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho",
                               "agosto", "setembro", "outubro", "novembro", "dezembro"};

// The table words are UTF-8 source text, so they are decoded as UTF-8.
QString words(const char* w) { return QString::fromUtf8(w); }

// One scale step: the words of n div unit, the scale word, and " e " with the rest when not zero.
QString scaleWords(qint64 n, qint64 unit, const QString& group, const char* singular, const char* plural)
{
    // The singular is used only when the scale group is exactly one. For example, 1500000 is below
    // 2000000 and reads "um milhão e quinhentos mil".
    QString out = group + QString::fromUtf8(n < 2 * unit ? singular : plural);
    if (n % unit != 0) out += QStringLiteral(" e ") + TextNumeroExtenso(n % unit);
    return out;
}

// Whole cents of a value rounded to two decimals, halves away from zero (a representation error
// of the binary value does not turn a half into less than a half).
qint64 roundedCents(double v)
{
    const double scaled = std::fabs(v) * 100.0;
    double whole = std::floor(scaled);
    // The tolerance treats a fraction just under a half, caused by the binary representation, as a
    // half. For example, 1.005 scales to about 100.4999999, which passes the test and gives 101
    // cents.
    if (scaled - whole >= 0.5 - 1e-7) whole += 1.0;
    const qint64 c = static_cast<qint64>(whole);
    // Rounding works on the magnitude and then puts the sign back, so halves go away from zero for
    // negative values too.
    return v < 0 ? -c : c;
}
}

namespace {
// Characters in the first end units of s.
int charsBefore(const QString& s, qsizetype end)
{
    int n = 0;
    // Counts by stepping over whole pairs, so an end that falls inside a pair still counts that
    // pair once.
    for (qsizetype i = 0; i < end; i += charUnits(s, i)) ++n;
    return n;
}
}

int TextLength(const QString& s) { return charsBefore(s, s.size()); }

QString TextCopy(const QString& s, int index, int count)
{
    if (count <= 0 || index < 1) return QString();
    const qsizetype from = unitOffset(s, index);
    // from == s.size() means index is length + 1, one past the last character, which also gives an
    // empty result.
    if (from < 0 || from >= s.size()) return QString();
    // advanceChars stops at the end, so a count past the end takes the rest: TextCopy("abc", 2,
    // 10) is "bc".
    return s.mid(from, advanceChars(s, from, count) - from);
}

int TextPos(const QString& sub, const QString& s)
{
    if (sub.isEmpty()) return 0;
    const qsizetype unitPos = s.indexOf(sub);
    if (unitPos < 0) return 0;
    // indexOf works in UTF-16 units. Converting that unit offset back to characters and adding one
    // gives the 1-based position.
    return charsBefore(s, unitPos) + 1;
}

QString TextUpperCase(const QString& s) { return s.toUpper(); }
QString TextLowerCase(const QString& s) { return s.toLower(); }

// Codes up to 32 are the ASCII control characters and space. Other Unicode spaces, such as U+00A0,
// stay.
QString TextTrim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32) ++b;
    while (e > b && s.at(e - 1).unicode() <= 32) --e;
    return s.mid(b, e - b);
}

void TextDelete(QString& s, int start, int count)
{
    // Only a zero count returns here. A negative count continues and means "to the end" below.
    if (count == 0) return;
    const qsizetype from = unitOffset(s, start);
    // A start equal to length + 1 maps to s.size() and also leaves s unchanged.
    if (from < 0 || from >= s.size()) return;
    const qsizetype to = count < 0 ? s.size() : advanceChars(s, from, count);
    s.remove(from, to - from);
}

void TextInsert(const QString& source, QString& s, int pos)
{
    // unitOffset accepts length + 1, which lands on s.size(), so the source is appended.
    const qsizetype at = unitOffset(s, pos);
    if (at < 0) return;
    s.insert(at, source);
}

QString TextBetween(const QString& s, const QString& startMarker, const QString& endMarker)
{
    if (startMarker.isEmpty()) return QString();
    const qsizetype b = s.indexOf(startMarker);
    if (b < 0) return QString();
    const QString rest = s.mid(b + startMarker.size());
    // When everything after the start marker is blank, that blank remainder is returned as is,
    // even without an end marker.
    if (isBlank(rest)) return rest;
    // Otherwise an empty end marker gives nothing. TextBetween("a[x]b", "[", "]") gives "x".
    if (endMarker.isEmpty()) return QString();
    const qsizetype e = rest.indexOf(endMarker);
    if (e < 0) return QString();
    return rest.left(e);
}

QString TextEndereco(const QString& logradouro, const QString& numero, const QString& complemento,
                     const QString& bairro, const QString& cidade, const QString& uf, const QString& cep)
{
    // Without a street only the city and state are given, as in "Curitiba/PR". The state is added
    // even when the city is empty, giving "/PR".
    if (isBlank(logradouro)) {
        QString out = cidade;
        if (!uf.isEmpty()) out += QLatin1Char('/') + uf;
        return out;
    }
    QString out = logradouro;
    // Number, complement and district are each added with ", " only when not blank.
    for (const QString* part : {&numero, &complemento, &bairro})
        if (!isBlank(*part)) out += QStringLiteral(", ") + *part;
    // In this branch the state is written only together with a non-blank city.
    if (!isBlank(cidade)) {
        out += QStringLiteral(" - ") + cidade;
        if (!uf.isEmpty()) out += QLatin1Char('/') + uf;
    }
    if (!isBlank(cep)) out += QStringLiteral(" - CEP: ") + cep;
    return out;
}

QString TextCapitalize(const QString& s)
{
    // The text is lower-cased first and then split into characters, so a surrogate pair is
    // upper-cased as one unit.
    const QStringList chars = characters(TextLowerCase(s));
    const QString space = QStringLiteral(" ");
    QString out;
    out.reserve(s.size());
    // The first character is always capitalised, so "de souza" gives "De Souza".
    bool capitaliseNext = true;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QString& c = chars.at(i);
        out += capitaliseNext ? TextUpperCase(c) : c;
        // After a space the next character is capitalised unless another space follows within the
        // next three characters. For example, "joão da silva" gives "João da Silva": "da" stays
        // lower case because a space follows it.
        if (c == space) {
            capitaliseNext = true;
            for (qsizetype k = i + 1; k <= i + 3 && k < chars.size(); ++k)
                if (chars.at(k) == space) capitaliseNext = false;
        } else {
            capitaliseNext = false;
        }
    }
    return out;
}

QString TextPad(const QString& s, int length, int side, const QString& fill)
{
    if (length <= 0) return QString();
    // s is cut first, so a text longer than length only loses its end.
    const QString cut = TextCopy(s, 1, length);
    const int fillLen = TextLength(fill);
    const int missing = length - TextLength(cut);
    if (missing <= 0 || fillLen == 0 || side < 0 || side > 2) return cut;
    // Number of filling steps the classic loop would run.
    const int perStep = side == 2 ? 2 * fillLen : fillLen;
    // Steps are rounded up, and on both sides each step adds the fill twice. For example,
    // TextPad("ab", 7, 2, "*") has missing 5, perStep 2 and steps 3. That builds "***ab***", which
    // is cut to "***ab**", leaving the extra fill on the left.
    const int steps = (missing + perStep - 1) / perStep;
    const QString fills = fill.repeated(steps);
    QString out;
    switch (side) {
    case 0: out = cut + fills; break;
    case 1: out = fills + cut; break;
    default: out = fills + cut + fills; break;
    }
    // The final cut removes the overshoot of a multi-character fill. For example, TextPad("7", 4,
    // 0, "ab") builds "7abab" and returns "7aba".
    return TextCopy(out, 1, length);
}

QString TextRemoveAcentos(const QString& s)
{
    // Plain letters for U+00C0..U+00FF; 0 keeps the letter (Ð Ñ × Þ ß ð ñ ÷ þ).
    static const char kPlain[64] = {
        'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',   // C0-CF
        0,   0,   'O', 'O', 'O', 'O', 'O', 0,   'O', 'U', 'U', 'U', 'U', 'Y', 0,   0,     // D0-DF
        'a', 'a', 'a', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',   // E0-EF
        0,   0,   'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   'y',   // F0-FF
    };
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t u = out.at(i).unicode();
        // Only U+00C0..U+00FF is looked up, using the code minus 0xC0 as the table index. Every
        // other character is copied unchanged.
        if (u < 0xC0 || u > 0xFF) continue;
        if (const char p = kPlain[u - 0xC0]) out[i] = QLatin1Char(p);
    }
    return out;
}

QString TextFilter(const QString& s, const QString& charSet)
{
    QString out;
    out.reserve(s.size());
    // charSet.contains compares case-sensitively. The order and repeats of s are kept.
    for (const QChar c : s)
        if (c.unicode() < 128 && charSet.contains(c)) out += c;
    return out;
}

QString TextNumeroExtenso(qint64 n)
{
    // Outside 1 .. 10^15 - 1 the result is empty, so zero has no words.
    if (n <= 0 || n >= 1'000'000'000'000'000LL) return QString();
    if (n < 20) return words(kUnits[n]);
    if (n < 100) {
        QString out = words(kTens[n / 10]);
        if (n % 10 != 0) out += QStringLiteral(" e ") + TextNumeroExtenso(n % 10);
        return out;
    }
    // Exactly one hundred is "cem", and 101..199 use "cento". For example, 123 gives "cento e
    // vinte e três".
    if (n == 100) return QStringLiteral("cem");
    if (n < 1000) {
        QString out = words(kHundreds[n / 100]);
        if (n % 100 != 0) out += QStringLiteral(" e ") + TextNumeroExtenso(n % 100);
        return out;
    }
    if (n < 1'000'000) {
        // A thousands group of exactly one is "mil", never "um mil".
        QString out = n / 1000 == 1 ? QStringLiteral("mil") : TextNumeroExtenso(n / 1000) + QStringLiteral(" mil");
        if (n % 1000 != 0) out += QStringLiteral(" e ") + TextNumeroExtenso(n % 1000);
        return out;
    }
    // From a million up, the leading group is written in words by recursion and scaleWords adds
    // the scale word and the rest.
    if (n < 1'000'000'000LL)
        return scaleWords(n, 1'000'000LL, TextNumeroExtenso(n / 1'000'000LL), " milhão", " milhões");
    if (n < 1'000'000'000'000LL)
        return scaleWords(n, 1'000'000'000LL, TextNumeroExtenso(n / 1'000'000'000LL), " bilhão", " bilhões");
    return scaleWords(n, 1'000'000'000'000LL, TextNumeroExtenso(n / 1'000'000'000'000LL), " trilhão", " trilhões");
}

QString TextDataExtenso(int form, TDateTime date)
{
    const QDate d = DateToQ(date);
    // An invalid date returns before the month table is indexed.
    if (!d.isValid()) return QString();
    const QString month = words(kMonths[d.month() - 1]);
    switch (form) {
    case 0:
        return QStringLiteral("dia %1 (%2), do mês de %3 (%4), de %5 (%6)")
            .arg(TextNumeroExtenso(d.day()), FormatDateTime(QStringLiteral("dd"), date), month,
                 FormatDateTime(QStringLiteral("mm"), date), TextNumeroExtenso(d.year()),
                 FormatDateTime(QStringLiteral("yyyy"), date));
    case 1:
        return FormatDateTime(QStringLiteral("dddddd"), date);
    case 2:
        return QStringLiteral("ao(s) %1 dia(s) do mês de %2 do ano de %3")
            .arg(TextNumeroExtenso(d.day()), month, TextNumeroExtenso(d.year()));
    default:
        return QString();
    }
}

QString TextValorExtenso(double value, bool money)
{
    // Non-finite values and magnitudes of 10^15 or more give an empty text.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return QString();
    // Without money the fraction is dropped toward zero. For example, 2.9 reads "dois", and a
    // value between -1 and 1 or below gives an empty text.
    if (!money) return TextNumeroExtenso(static_cast<qint64>(std::trunc(value)));
    // The words come from the rounded value, so 1.999 is "dois reais".
    const qint64 cents = roundedCents(value);
    const qint64 whole = cents / 100;
    const qint64 c = cents % 100;
    QString out = TextNumeroExtenso(whole);
    // "real" is used only for a whole part of exactly one. A zero whole part leaves the reais out
    // entirely, so 0.50 gives "cinquenta centavos".
    if (!out.isEmpty()) out += whole > 1 ? QStringLiteral(" reais e ") : QStringLiteral(" real e ");
    out += TextNumeroExtenso(c);
    // For example, 1.999 gives cents 200, whole 2 and c 0, so "dois reais e " loses its trailing "
    // e ".
    if (c > 1)
        out += QStringLiteral(" centavos");
    else if (c == 1)
        out += QStringLiteral(" centavo");
    else if (c == 0)
        out.chop(3);   // the dangling " e "
    return out;
}

void TextCodigoBalanca(const QString& barcode, const QString& mask, QString& code, double& quantity, double& price)
{
    const bool isPrice = mask.contains(QLatin1Char('$'));
    const bool threeDecimals = mask.contains(QLatin1Char('#'));
    const bool keepTrailing = mask.contains(QLatin1Char('D'));
    const bool keepLeading = mask.contains(QLatin1Char('E'));
    QString positions;
    // Only A, P and Q take barcode positions; switch letters and other characters are skipped. For
    // example, mask "APPPPPQQQQQA$" maps a 12-character barcode.
    for (const QChar c : mask)
        if (c == QLatin1Char('A') || c == QLatin1Char('P') || c == QLatin1Char('Q')) positions += c;

    auto fail = [&] {
        code.clear();
        quantity = 0;
        price = 0;
    };
    const QStringList chars = characters(barcode);
    // The barcode needs exactly one character per position letter; otherwise all three outputs are
    // cleared.
    if (chars.size() != positions.size()) return fail();

    QString codeText, valueText;
    for (qsizetype i = 0; i < positions.size(); ++i) {
        if (positions.at(i) == QLatin1Char('P')) codeText += chars.at(i);
        else if (positions.at(i) == QLatin1Char('Q')) valueText += chars.at(i);
    }
    // The value positions must hold digits (an empty value does not convert either).
    if (valueText.isEmpty() || valueText.size() > 18) return fail();
    // The value is limited to 18 digits, which keeps this accumulation within qint64.
    qint64 value = 0;
    for (const QChar c : valueText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return fail();
        value = value * 10 + (c.unicode() - '0');
    }

    // Zeros of the code: as blanks they are trimmed at the ends unless kept; inner ones always stay.
    QString t = codeText;
    // Zeros become blanks so the trims below can strip them. For example, code text "01020" gives
    // "102" with neither switch and "1020" with "D".
    t.replace(QLatin1Char('0'), QLatin1Char(' '));
    qsizetype b = 0, e = t.size();
    if (!keepTrailing)
        while (e > b && t.at(e - 1).unicode() <= 32) --e;
    if (!keepLeading)
        while (b < e && t.at(b).unicode() <= 32) ++b;
    code = t.mid(b, e - b).replace(QLatin1Char(' '), QLatin1Char('0'));

    // For example, the value digits 01250 read as 12.5 with two decimals, or 1.25 with "#".
    const double number = static_cast<double>(value) / (threeDecimals ? 1000.0 : 100.0);
    quantity = number;
    // With "$" the number is the price and the quantity is zero. Without "$" the price keeps its
    // incoming value.
    if (isPrice) {
        price = number;
        quantity = 0;
    }
}

bool TextInArray(const QString& s, const QStringList& items) { return items.contains(s, Qt::CaseSensitive); }

QString TextUUID(bool withoutBraces)
{
    // The result is upper-cased after formatting, since QUuid writes lower-case hex.
    return QUuid::createUuid().toString(withoutBraces ? QUuid::WithoutBraces : QUuid::WithBraces).toUpper();
}

QStringList TextToList(const QString& s, QChar delimiter)
{
    QStringList out;
    if (s.isEmpty()) return out;
    const QChar quote = QLatin1Char('"');
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (true) {
        QString item;
        // A quote opens a quoted item only as the first character of an item, and never when the
        // quote is itself the delimiter. An unclosed quote takes the rest of the text.
        if (i < n && s.at(i) == quote && delimiter != quote) {
            // Quoted item: up to the closing quote, a doubled quote standing for one.
            ++i;
            while (i < n) {
                if (s.at(i) == quote) {
                    if (i + 1 < n && s.at(i + 1) == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += s.at(i++);
            }
            // Anything between the closing quote and the delimiter stays with the item.
            while (i < n && s.at(i) != delimiter) item += s.at(i++);
        } else {
            const qsizetype e = s.indexOf(delimiter, i);
            const qsizetype stop = e < 0 ? n : e;
            item = s.mid(i, stop - i);
            i = stop;
        }
        // For example, the text a,"b,""c""", splits into a, then b,"c", then an empty last item.
        out << item;
        if (i >= n) break;
        ++i;                       // the delimiter
        if (i >= n) {              // a text ending in the delimiter: a last empty item
            out << QString();
            break;
        }
    }
    return out;
}

int TextCount(const QString& s, const QString& sub)
{
    if (sub.isEmpty()) return 0;
    int n = 0;
    // The search resumes after the whole match, so "aa" in "aaaa" counts 2, not 3.
    for (qsizetype i = s.indexOf(sub); i >= 0; i = s.indexOf(sub, i + sub.size())) ++n;
    return n;
}

QString TextTruncate(const QString& s, int count)
{
    const QString cut = TextCopy(s, 1, count);
    // Comparing trimmed forms means that cutting only trailing blanks adds no "...":
    // TextTruncate("abc  ", 3) is "abc".
    return TextTrim(s) != TextTrim(cut) ? cut + QStringLiteral("...") : cut;
}

QStringList TextLines(const QString& s)
{
    QString t = s;
    // CR LF is replaced before a lone CR, so a CR LF pair makes one break, not two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList ls = t.split(QLatin1Char('\n'));
    // Only one trailing empty line is dropped, and an empty text gives an empty list.
    if (!ls.isEmpty() && ls.last().isEmpty()) ls.removeLast();
    return ls;
}
