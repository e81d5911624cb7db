/*
 * Holds the program's date, holiday and duration helpers and its URL and HTML text helpers, all
 * free functions with no state of their own. The holiday routines are layered: DataPascoa computes
 * Easter, DataFeriadoMovel offsets it per feast kind from kMovableFeasts, and FeriadoNacional
 * checks a day against both holiday tables. The URL encoder and decoder share the percent routine
 * that writes one byte as "%XX". HtmTextToHtm relies on HtmColorToHtm for the colour attribute,
 * and the month and weekday names come from the program-wide regional formats.
 */
#include "libhtml.h"

#include "libformat.h"
#include "libtrace.h"

#include <QHash>

#include <cmath>
#include <optional>

// ---- Dates, holidays and durations

namespace {
struct FixedHoliday {
    int month, day;
    const char* name;
};
const FixedHoliday kFixedHolidays[] = {
    {1, 1, "Confraternização Universal"},
    {4, 21, "Tiradentes"},
    {5, 1, "Dia do Trabalho"},
    {9, 7, "Independência do Brasil"},
    {10, 12, "Nossa Senhora Aparecida"},
    {11, 2, "Finados"},
    {11, 15, "Proclamação da República"},
    {12, 25, "Natal"},
};

struct MovableFeast {
    int kind, offset;
    const char* name;
};
const MovableFeast kMovableFeasts[] = {
    {1, -47, "Carnaval"},
    {2, -2, "Sexta-Feira Santa"},
    {3, 0, "Páscoa"},
    {4, 60, "Corpus Crist"},
};

constexpr TDateTime kLastMillisecond = 86399999.0 / 86400000.0;   // 23:59:59.999
constexpr TDateTime kFirstDay = -693593;   // 01/01/0001
constexpr TDateTime kLastDay = 2958465;    // 31/12/9999
}

// Walks day by day from start to end, handling each calendar month once, so a span of n days costs
// n steps.
double MesesEntreDatas(TDateTime inicio, TDateTime fim)
{
    if (!(inicio < fim)) return 0;
    // Dates of the years 1 to 9999 only (an infinite or absurd end would walk forever).
    if (inicio < kFirstDay || fim > kLastDay + 1) return 0;
    double total = 0;
    std::optional<int> lastMonth;
    // Each month is clipped to [inicio, fim]; e.g. Jan 1 00:00 to Feb 1 00:00 adds about 31/31 for
    // January and 0 for February, about 1 in all.
    for (TDateTime step = inicio; !(step > fim); step += 1) {
        int y, m, d;
        DecodeDate(step, y, m, d);
        // Consecutive days share a month until it changes, so comparing the month number alone is
        // enough; a year change also changes the month.
        if (lastMonth && *lastMonth == m) continue;
        lastMonth = m;
        const int days = DaysInAMonth(y, m);
        TDateTime s = EncodeDate(y, m, 1);
        TDateTime e = EncodeDate(y, m, days) + kLastMillisecond;
        if (s < inicio) s = inicio;
        if (e > fim) e = fim;
        total += (e - s) / days;
    }
    return total;
}

TDateTime DataPascoa(int ano)
{
    // Gauss's rule with the fixed constants 24 and 5; e.g. 2024 gives a=10, b=0, c=1, d=4, e=5, so
    // March 22 plus 9 days is March 31.
    const int a = ano % 19, b = ano % 4, c = ano % 7;
    const int d = (19 * a + 24) % 30;
    const int e = (2 * b + 4 * c + 6 * d + 5) % 7;
    QDate easter = QDate(ano, 3, 22).addDays(d + e);
    // The rule's two exceptions are moved back one week: April 26 to April 19, and April 25 (with
    // a > 10) to April 18.
    if (easter.month() == 4 && easter.day() == 26) easter = QDate(ano, 4, 19);
    else if (easter.month() == 4 && easter.day() == 25 && a > 10) easter = QDate(ano, 4, 18);
    return DateFromQ(easter);
}

TDateTime DataFeriadoMovel(int tipo, TDateTime data)
{
    int y, m, d;
    DecodeDate(data, y, m, d);
    // Only the year of the date is used; e.g. Carnival (kind 1) of 2024 is March 31 minus 47 days,
    // February 13.
    const TDateTime pascoa = DataPascoa(y);
    for (const auto& f : kMovableFeasts)
        if (f.kind == tipo) return pascoa + f.offset;
    // An unknown kind falls back to Easter itself, the same as kind 3.
    return pascoa;
}

bool FeriadoNacional(TDateTime data, QString& nome)
{
    nome.clear();
    int y, m, d;
    DecodeDate(data, y, m, d);
    // Fixed holidays are checked first, so a movable feast falling on the same day overwrites the
    // name.
    for (const auto& f : kFixedHolidays)
        if (f.month == m && f.day == d) nome = QString::fromUtf8(f.name);
    // Holidays are days: a date-time of the feast's day is the feast, whatever its time.
    const TDateTime dia = DateOf(data);
    for (const auto& f : kMovableFeasts)
        if (dia == DataFeriadoMovel(f.kind, data)) nome = QString::fromUtf8(f.name);
    return !nome.isEmpty();
}

QString TempoDecorridoTexto(TDateTime tempo)
{
    qint64 dias = 0;
    TDateTime resto = tempo;
    // Whole days are split off only from one day up; a smaller value goes whole to DecodeTime, and
    // milliseconds are dropped.
    if (tempo >= 1) {
        dias = qint64(std::trunc(tempo));
        resto = tempo - dias;
    }
    int h, n, s, ms;
    DecodeTime(resto, h, n, s, ms);
    // Seconds always appear, minutes, hours and days only when not zero; e.g. one day and 30
    // seconds gives "1 dia(s), 30 segundo(s)".
    QString out = QString::number(s) + QStringLiteral(" segundo(s)");
    if (n != 0) out = QString::number(n) + QStringLiteral(" minuto(s), ") + out;
    if (h != 0) out = QString::number(h) + QStringLiteral(" hora(s), ") + out;
    if (dias != 0) out = QString::number(dias) + QStringLiteral(" dia(s), ") + out;
    return out;
}

QString SegundosTexto(qint64 segundos)
{
    if (segundos <= 0) return QString();
    // E.g. 3661 gives {0, 1, 1, 1}, so "1 horas, 1 minutos, 1 segundos"; zero parts are left out.
    const qint64 parts[] = {segundos / 86400, segundos % 86400 / 3600, segundos % 3600 / 60, segundos % 60};
    const char* words[] = {" dias", " horas", " minutos", " segundos"};
    // Ten blanks mark the joins: trimmed() drops the trailing one and the others become ", ", so
    // no comma is left after the last part.
    const QString gap(10, QLatin1Char(' '));
    QString out;
    for (int i = 0; i < 4; ++i)
        if (parts[i] > 0) out += QString::number(parts[i]) + QLatin1String(words[i]) + gap;
    out = out.trimmed();
    out.replace(gap, QStringLiteral(", "));
    return out;
}

QString NomeMes(int mes)
{
    if (mes < 1 || mes > 12) return QString();
    // value() gives an empty text if the regional list is shorter than twelve names.
    return FormatSettings().LongMonthNames.value(mes - 1);
}

QString NomeDiaSemana(int dia)
{
    if (dia < 1 || dia > 7) return QString();
    return FormatSettings().LongDayNames.value(dia - 1);
}

// ---- URL and HTML text

namespace {
// The characters that HtmUrlEncode replaces, with their Windows-1252 codes, in the order replaced.
struct UrlCode {
    char16_t ch;
    quint8 code;
};
// Built once on first use; the 0xC0 to 0xFF codes equal both the Latin-1 code point and the
// Windows-1252 byte, so one number serves as character and code.
const QList<UrlCode>& urlEncodeTable()
{
    static const QList<UrlCode> table = [] {
        QList<UrlCode> t = {
            {u' ', 0x20}, {u'!', 0x21}, {u'"', 0x22}, {u'\'', 0x27}, {u',', 0x2C}, {u'<', 0x3C},
            {u'>', 0x3E}, {u'\\', 0x5C}, {u'^', 0x5E}, {u'`', 0x60}, {u'~', 0x7E},
            {u'\u201A', 0x82}, {u'\u02C6', 0x88}, {u'\u0160', 0x8A}, {u'\u017D', 0x8E},
            {u'\u2018', 0x91}, {u'\u2019', 0x92}, {u'\u201C', 0x93}, {u'\u201D', 0x94},
        };
        for (int c = 0xC0; c <= 0xFF; ++c)
            if (c != 0xD7) t.append({char16_t(c), quint8(c)});   // the multiplication sign stays
        return t;
    }();
    return table;
}
// Two upper-case hex digits after "%"; e.g. 0xE3 gives "%E3".
QString percent(int code) { return QStringLiteral("%%1").arg(code, 2, 16, QLatin1Char('0')).toUpper(); }
}

QString HtmUrlEncode(const QString& texto)
{
    // Each character maps to one code and the codes hold no character of the table, so one pass
    // over the text gives the same result as the table's replacements one after the other.
    QHash<char16_t, QString> codes;
    for (const auto& c : urlEncodeTable()) codes.insert(c.ch, percent(c.code));
    QString out;
    // No character grows beyond three, so one reservation covers the worst case.
    out.reserve(texto.size() * 3);
    for (QChar ch : texto) {
        const auto it = codes.constFind(ch.unicode());
        if (it != codes.constEnd()) out += *it;
        else out += ch;
    }
    return out;
}

// Replaces only exact upper-case sequences, leaving every other percent code as it is.
QString HtmUrlDecode(const QString& texto)
{
    QString out = texto;
    out.replace(QLatin1String("%20"), QLatin1String(" "));
    for (int c = 0xA1; c <= 0xFF; ++c) {
        // The two UTF-8 bytes of U+00A1 to U+00FF; e.g. "ã" (0xE3) is "%C3%A3", lead C3 and trail
        // 0xE3 - 0x40 = 0xA3.
        const int lead = c < 0xC0 ? 0xC2 : 0xC3;
        const int trail = c < 0xC0 ? c : c - 0x40;
        out.replace(percent(lead) + percent(trail), QString(QChar(c)), Qt::CaseSensitive);
    }
    return out;
}

QString HtmColorToHtm(const QColor& cor)
{
    // RaiseError inside the guard makes the call yield the empty QString given as its fallback.
    return guardedNoDepth(QString(), [&] {
        if (!cor.isValid()) RaiseError(QStringLiteral("Cor inválida"));
        // Converts HSV, CMYK or HSL colours so the red, green and blue parts are defined; e.g.
        // (255, 128, 0) gives "#FF8000".
        const QColor rgb = cor.toRgb();
        return QStringLiteral("#%1%2%3")
            .arg(rgb.red(), 2, 16, QLatin1Char('0'))
            .arg(rgb.green(), 2, 16, QLatin1Char('0'))
            .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
            .toUpper();
    });
}

QString HtmTextToHtm(const QString& texto, const QFont* fonte, const QColor& cor)
{
    QString s = texto;
    // "&" goes first so the ampersands of the entities added next are not escaped again; e.g.
    // "a<b" gives "a&LT;b".
    s.replace(QLatin1String("&"), QLatin1String("&AMP;"));
    s.replace(QLatin1String("<"), QLatin1String("&LT;"));
    s.replace(QLatin1String(">"), QLatin1String("&GT;"));
    if (!fonte) return s;
    QString open = QStringLiteral("<FONT FACE=\"%1\" COLOR=\"%2\">").arg(fonte->family(), HtmColorToHtm(cor));
    QString close = QStringLiteral("</FONT>");
    const struct { bool on; const char* tag; } styles[] = {
        {fonte->bold(), "B"}, {fonte->italic(), "I"}, {fonte->underline(), "U"}, {fonte->strikeOut(), "S"}};
    for (const auto& st : styles) {
        if (!st.on) continue;
        open += QStringLiteral("<%1>").arg(QLatin1String(st.tag));
        // Closing tags are prepended so they nest in reverse: bold and italic give
        // <B><I>text</I></B> inside the FONT tag.
        close = QStringLiteral("</%1>").arg(QLatin1String(st.tag)) + close;
    }
    return open + s + close;
}
