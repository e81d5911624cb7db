/*
 * Holds the process-wide date and number format settings and the routines that format and parse
 * with them. The settings start from Brazilian conventions, and formatos.ini can override them.
 * FormatSettings returns one shared, mutable object, and helpers such as DateToStr and TimeToStr
 * read their patterns from it, so FormatCarregar or FormatSetBrazilian change every later result.
 * Dates are written by formatDT, which walks a pattern token by token and expands nested patterns;
 * parsing splits on the configured separators and takes the order of day, month and year from the
 * short date pattern. Numbers are rounded on their decimal text by roundedDigits and then laid out
 * by one of up to three ';'-separated sections, each parsed into a Section.
 */
#include "libformat.h"

#include "libinifile.h"
#include "libtrace.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <mutex>

// Builds the default settings by value: separators and patterns are fixed, and month and day names
// come from Qt's Portuguese (Brazil) locale.
TFormatSettings TFormatSettings::Brazilian()
{
    TFormatSettings f;
    f.CurrencyString = QStringLiteral("R$");
    f.CurrencyFormat = 2;      // "R$ 1" (symbol, blank, amount)
    f.NegCurrFormat = 14;      // "(R$ 1)"
    f.CurrencyDecimals = 2;
    f.DecimalSeparator = QLatin1Char(',');
    f.ThousandSeparator = QLatin1Char('.');
    f.ListSeparator = QLatin1Char(';');
    f.DateSeparator = QLatin1Char('/');
    f.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    f.LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    f.TimeSeparator = QLatin1Char(':');
    f.TimeAMString = QString();
    f.TimePMString = QString();
    f.ShortTimeFormat = QStringLiteral("hh:nn");
    f.LongTimeFormat = QStringLiteral("hh:nn:ss");
    f.TwoDigitYearCenturyWindow = 50;
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    for (int m = 1; m <= 12; ++m) {
        f.ShortMonthNames << br.monthName(m, QLocale::ShortFormat);
        f.LongMonthNames << br.monthName(m, QLocale::LongFormat);
    }
    // Day lists are indexed 0 = Sunday to 6 = Saturday. Qt numbers Monday 1 to Sunday 7, so index
    // 0 asks for day 7, and formatDT reads the lists with dayOfWeek() % 7 to match.
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;   // Sunday first
        f.ShortDayNames << br.dayName(qtDay, QLocale::ShortFormat);
        f.LongDayNames << br.dayName(qtDay, QLocale::LongFormat);
    }
    return f;
}

// A function-local static, created on the first call and shared for the rest of the process;
// callers receive a reference and may modify it.
TFormatSettings& FormatSettings()
{
    static TFormatSettings settings = TFormatSettings::Brazilian();
    return settings;
}

void FormatSetBrazilian() { FormatSettings() = TFormatSettings::Brazilian(); }

// Each key's default is the current value, so a missing file or key leaves that setting unchanged
// and only keys present in the file override the defaults.
void FormatCarregar()
{
    guardedNoDepth([] {
        TFormatSettings& f = FormatSettings();
        const QString file = QStringLiteral("formatos.ini");
        const QString sec = QStringLiteral("formatos");
        // A separator setting keeps only the first character of its text; an empty value leaves
        // the target as it was.
        auto chr = [&](const char* key, QChar& target) {
            const QString v = IniLoadString(file, sec, QString::fromLatin1(key), QString(target));
            if (!v.isEmpty()) target = v.at(0);
        };
        f.CurrencyString = IniLoadString(file, sec, QStringLiteral("CurrencyString"), f.CurrencyString);
        f.CurrencyFormat = quint8(IniLoadInteger(file, sec, QStringLiteral("CurrencyFormat"), f.CurrencyFormat));
        f.NegCurrFormat = quint8(IniLoadInteger(file, sec, QStringLiteral("NegCurrFormat"), f.NegCurrFormat));
        f.CurrencyDecimals = quint8(IniLoadInteger(file, sec, QStringLiteral("CurrencyDecimals"), f.CurrencyDecimals));
        chr("DecimalSeparator", f.DecimalSeparator);
        chr("ThousandSeparator", f.ThousandSeparator);
        chr("ListSeparator", f.ListSeparator);
        chr("DateSeparator", f.DateSeparator);
        f.ShortDateFormat = IniLoadString(file, sec, QStringLiteral("ShortDateFormat"), f.ShortDateFormat);
        f.LongDateFormat = IniLoadString(file, sec, QStringLiteral("LongDateFormat"), f.LongDateFormat);
        chr("TimeSeparator", f.TimeSeparator);
        f.TimeAMString = IniLoadString(file, sec, QStringLiteral("TimeAMString"), f.TimeAMString);
        f.TimePMString = IniLoadString(file, sec, QStringLiteral("TimePMString"), f.TimePMString);
        f.ShortTimeFormat = IniLoadString(file, sec, QStringLiteral("ShortTimeFormat"), f.ShortTimeFormat);
        f.LongTimeFormat = IniLoadString(file, sec, QStringLiteral("LongTimeFormat"), f.LongTimeFormat);
        f.TwoDigitYearCenturyWindow =
            quint16(IniLoadInteger(file, sec, QStringLiteral("TwoDigitYearCenturyWindow"), f.TwoDigitYearCenturyWindow));
    });
}

// ---------------------------------------------------------------------------------------------
// Date and time

namespace {
// Zero-pads on the left and never truncates, so pad(7, 2) gives "07" and pad(2024, 2) stays
// "2024".
QString pad(int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

// Appends the expansion of pat to out. Letters are read in case-insensitive runs, and the run
// length picks the form. The letters c, t, ddddd and dddddd expand other patterns from fs by
// recursion; nesting stops after two levels, so a stored pattern that refers back to itself cannot
// loop forever.
void formatDT(QString& out, const QString& pat, const QDateTime& dt, const TFormatSettings& fs, int nesting)
{
    if (nesting > 2) return;
    const QDate d = dt.date();
    const QTime t = dt.time();
    const int n = pat.size();
    bool lastWasHour = false;
    // Any am/pm marker anywhere in the pattern switches every hour field to the 12-hour clock.
    bool hasAmPm = pat.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                   pat.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
                   pat.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    int i = 0;
    // Counts how many characters from position i match c, ignoring case; for example, "hh" at i
    // gives 2.
    auto run = [&](QChar c) {
        int k = i;
        while (k < n && pat.at(k).toLower() == c) ++k;
        return k - i;
    };
    while (i < n) {
        const QChar c = pat.at(i);
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes. An unclosed quote runs to the end of the
        // pattern.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = pat.indexOf(c, i + 1);
            if (j < 0) j = n;
            out += pat.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        // The date separator, the time separator and quoted text leave lastWasHour unchanged, so
        // in "hh:mm" the m run still follows the hour and is read as minutes.
        if (c == QLatin1Char('/')) { out += fs.DateSeparator; ++i; continue; }
        if (c == QLatin1Char(':')) { out += fs.TimeSeparator; ++i; continue; }
        // For 2024-03-05, d gives "5", dd gives "05", ddd and dddd give the short and long day
        // names, ddddd expands the short date pattern and longer runs expand the long date
        // pattern.
        if (lc == QLatin1Char('d')) {
            const int k = run(QLatin1Char('d'));
            if (k == 1) out += QString::number(d.day());
            else if (k == 2) out += pad(d.day(), 2);
            else if (k == 3) out += fs.ShortDayNames.value(d.dayOfWeek() % 7);
            else if (k == 4) out += fs.LongDayNames.value(d.dayOfWeek() % 7);
            else if (k == 5) formatDT(out, fs.ShortDateFormat, dt, fs, nesting + 1);
            else formatDT(out, fs.LongDateFormat, dt, fs, nesting + 1);
            i += k; lastWasHour = false; continue;
        }
        if (lc == QLatin1Char('m')) {
            const int k = run(QLatin1Char('m'));
            // An m or mm run right after an hour run means minutes; otherwise m runs mean the
            // month, its number or its short or long name.
            if (lastWasHour && k <= 2) {
                out += k == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            } else if (k == 1) out += QString::number(d.month());
            else if (k == 2) out += pad(d.month(), 2);
            else if (k == 3) out += fs.ShortMonthNames.value(d.month() - 1);
            else out += fs.LongMonthNames.value(d.month() - 1);
            i += k; lastWasHour = false; continue;
        }
        if (lc == QLatin1Char('y')) {
            const int k = run(QLatin1Char('y'));
            // One or two y characters give the last two digits (2024 gives "24"); three or more
            // give the full year padded to four digits.
            out += k <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            i += k; lastWasHour = false; continue;
        }
        if (lc == QLatin1Char('h')) {
            const int k = run(QLatin1Char('h'));
            int h = t.hour();
            // On the 12-hour clock, 0 becomes 12 and 13 becomes 1.
            if (hasAmPm) { h %= 12; if (h == 0) h = 12; }
            out += k == 1 ? QString::number(h) : pad(h, 2);
            i += k; lastWasHour = true; continue;
        }
        if (lc == QLatin1Char('n')) {
            const int k = run(QLatin1Char('n'));
            out += k == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            i += k; lastWasHour = false; continue;
        }
        if (lc == QLatin1Char('s')) {
            const int k = run(QLatin1Char('s'));
            out += k == 1 ? QString::number(t.second()) : pad(t.second(), 2);
            i += k; lastWasHour = false; continue;
        }
        if (lc == QLatin1Char('z')) {
            const int k = run(QLatin1Char('z'));
            out += k == 1 ? QString::number(t.msec()) : pad(t.msec(), 3);
            i += k; lastWasHour = false; continue;
        }
        if (lc == QLatin1Char('t')) {
            const int k = run(QLatin1Char('t'));
            // t expands the short time pattern and tt or longer expands the long one.
            formatDT(out, k == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs, nesting + 1);
            i += k; continue;
        }
        // c expands the short date pattern, then adds a blank and the long time pattern only when
        // the time is not exactly midnight.
        if (lc == QLatin1Char('c')) {
            formatDT(out, fs.ShortDateFormat, dt, fs, nesting + 1);
            if (t.msecsSinceStartOfDay() != 0) {
                out += QLatin1Char(' ');
                formatDT(out, fs.LongTimeFormat, dt, fs, nesting + 1);
            }
            ++i; continue;
        }
        // An 'a' that begins none of the three markers falls through and is copied as plain text.
        // For am/pm and a/p, the case of the first letter alone decides the case of the output;
        // ampm outputs the configured strings, which are empty in the Brazilian defaults.
        if (lc == QLatin1Char('a')) {
            const QString rest = pat.mid(i);
            const bool pm = t.hour() >= 12;
            if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                out += pm ? QStringLiteral("pm") : QStringLiteral("am");
                if (c.isUpper()) out = out.left(out.size() - 2) + (pm ? QStringLiteral("PM") : QStringLiteral("AM"));
                i += 5; continue;
            }
            if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
                out += pm ? (c.isUpper() ? QStringLiteral("P") : QStringLiteral("p"))
                          : (c.isUpper() ? QStringLiteral("A") : QStringLiteral("a"));
                i += 3; continue;
            }
            if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4; continue;
            }
        }
        out += c;
        ++i;
    }
}
}

QString FormatDateTime(const QString& pattern, const QDateTime& value, const TFormatSettings& fs)
{
    QString out;
    // An empty pattern means "c": the short date, followed by the long time when the time is not
    // midnight.
    formatDT(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, value, fs, 0);
    return out;
}

QString FormatDateTime(const QString& pattern, TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(pattern, DateTimeToQ(value), fs);
}

QString DateToStr(TDateTime v) { return FormatDateTime(FormatSettings().ShortDateFormat, v); }
QString TimeToStr(TDateTime v) { return FormatDateTime(FormatSettings().LongTimeFormat, v); }
QString DateTimeToStr(TDateTime v) { return FormatDateTime(QStringLiteral("c"), v); }

namespace {
// Needs two or three parts split on the date separator. With two parts, the year is the one left
// out and the current year is used. Day, month or year missing from the short date pattern have
// index -1, sort first and are skipped.
bool parseDatePart(const QString& s, QDate& out, const TFormatSettings& fs)
{
    const QStringList parts = s.trimmed().split(fs.DateSeparator);
    if (parts.size() < 2 || parts.size() > 3) return false;
    // The order of day, month and year follows the short date pattern.
    const QString f = fs.ShortDateFormat.toLower();
    const qsizetype pd = f.indexOf(QLatin1Char('d')), pm = f.indexOf(QLatin1Char('m')), py = f.indexOf(QLatin1Char('y'));
    QList<QPair<qsizetype, char>> order{{pd, 'd'}, {pm, 'm'}, {py, 'y'}};
    // Sorting the (position, letter) pairs gives the order of the fields in the text; "dd/mm/yyyy"
    // reads day, then month, then year.
    std::sort(order.begin(), order.end());
    int day = 0, month = 0, year = QDate::currentDate().year();
    int idx = 0;
    for (const auto& o : order) {
        if (o.first < 0) continue;
        if (idx >= parts.size()) {
            if (o.second == 'y') break;
            return false;
        }
        bool ok = false;
        const QString p = parts.at(idx).trimmed();
        const int v = p.toInt(&ok);
        if (!ok) return false;
        if (o.second == 'd') day = v;
        else if (o.second == 'm') month = v;
        else {
            year = v;
            // One or two digits are placed in the window [now - window, now - window + 99]. With
            // now = 2024 and window 50, the century is 1900: "30" becomes 1930, which is below
            // 1974, so it moves to 2030; "99" stays 1999. With a window of 0, the century is 2000
            // and no shift happens.
            if (p.size() <= 2) {
                const int now = QDate::currentDate().year();
                int century = (now - fs.TwoDigitYearCenturyWindow) / 100 * 100;
                year += century;
                if (fs.TwoDigitYearCenturyWindow > 0 && year < now - fs.TwoDigitYearCenturyWindow) year += 100;
            }
        }
        ++idx;
    }
    // QDate rejects impossible values such as 31/02, so these fail here and not earlier.
    QDate d(year, month, day);
    if (!d.isValid()) return false;
    out = d;
    return true;
}

// Drops a trailing pm or am in any case, then reads up to four fields as hour, minute, second and
// milliseconds. Fields left out stay zero, so "14" is 14:00:00.
bool parseTimePart(const QString& s, QTime& out, const TFormatSettings& fs)
{
    QString t = s.trimmed();
    bool pm = false, am = false;
    for (const QString& mark : {QStringLiteral("pm"), QStringLiteral("am")}) {
        if (t.endsWith(mark, Qt::CaseInsensitive)) {
            (mark == QLatin1String("pm") ? pm : am) = true;
            t.chop(2);
            t = t.trimmed();
        }
    }
    const QStringList parts = t.split(fs.TimeSeparator);
    if (parts.isEmpty() || parts.size() > 4) return false;
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        QString p = parts.at(i).trimmed();
        // A fraction on the seconds gives milliseconds from its first three digits padded on the
        // right: "07.5" gives 7 seconds and 500 ms. A fourth field, when present, later replaces
        // this value.
        if (i == 2 && p.contains(QLatin1Char('.'))) {   // seconds with fraction
            const QStringList sp = p.split(QLatin1Char('.'));
            v[3] = sp.value(1).left(3).leftJustified(3, QLatin1Char('0')).toInt();
            p = sp.value(0);
        }
        v[i] = p.toInt(&ok);
        if (!ok) return false;
    }
    // The 12-hour marks adjust the hour: 3 pm gives 15 and 12 am gives 0. QTime then rejects
    // hours, minutes or seconds that are out of range.
    if (pm && v[0] < 12) v[0] += 12;
    if (am && v[0] == 12) v[0] = 0;
    QTime tm(v[0], v[1], v[2], v[3]);
    if (!tm.isValid()) return false;
    out = tm;
    return true;
}
}

bool TryStrToDate(const QString& s, TDateTime& out, const TFormatSettings& fs)
{
    QDate d;
    if (!parseDatePart(s, d, fs)) return false;
    out = DateFromQ(d);
    return true;
}

bool TryStrToTime(const QString& s, TDateTime& out, const TFormatSettings& fs)
{
    QTime t;
    if (!parseTimePart(s, t, fs)) return false;
    out = TimeFromQ(t);
    return true;
}

// Text without a blank is tried first as a date and then as a time. Otherwise the text before the
// first blank must be a date and the rest a time, and both must parse.
bool TryStrToDateTime(const QString& s, TDateTime& out, const TFormatSettings& fs)
{
    const QString t = s.trimmed();
    const qsizetype sp = t.indexOf(QLatin1Char(' '));
    QDate d;
    if (sp < 0) {
        if (parseDatePart(t, d, fs)) { out = DateFromQ(d); return true; }
        QTime tm;
        if (parseTimePart(t, tm, fs)) { out = TimeFromQ(tm); return true; }
        return false;
    }
    QTime tm;
    if (!parseDatePart(t.left(sp), d, fs) || !parseTimePart(t.mid(sp + 1), tm, fs)) return false;
    out = DateTimeFromQ(QDateTime(d, tm));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Numbers

namespace {
// Rounds half away from zero at the given decimals, on the decimal text of the value, so 1.005
// (stored as 1.00499999...) rounds the way a person expects.
QString roundedDigits(double value, int decimals)
{
    // Works on the absolute value, so the result never has a sign and callers add any sign
    // themselves. The result always has exactly decimals fraction digits, so 2.5 with 3 decimals
    // gives "2.500".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", std::fabs(value));
    // Work on an exact decimal expansion of the shortest round-trip text.
    QString txt = QString::fromLatin1(buf);
    double back = txt.toDouble();
    // Fifteen significant digits are used when they read back to the same double, so 1.005 gives
    // "1.005"; otherwise seventeen digits keep the value exact.
    if (back != std::fabs(value)) {
        std::snprintf(buf, sizeof buf, "%.17g", std::fabs(value));
        txt = QString::fromLatin1(buf);
    }
    // Expand exponent form.
    QString mant = txt;
    int exp = 0;
    const qsizetype e = txt.indexOf(QLatin1Char('e'));
    if (e >= 0) { mant = txt.left(e); exp = txt.mid(e + 1).toInt(); }
    QString intPart = mant.section(QLatin1Char('.'), 0, 0);
    QString frac = mant.contains(QLatin1Char('.')) ? mant.section(QLatin1Char('.'), 1) : QString();
    QString digits = intPart + frac;
    // pointPos counts the digits before the decimal point. For 1.5e-07, the digits are "15" with
    // pointPos -6; six leading zeros are added and pointPos becomes 0.
    int pointPos = int(intPart.size()) + exp;
    if (pointPos < 0) { digits = QString(-pointPos, QLatin1Char('0')) + digits; pointPos = 0; }
    if (pointPos > digits.size()) digits += QString(pointPos - digits.size(), QLatin1Char('0'));
    // digits with the point after pointPos characters; keep 'decimals' fraction digits.
    const int keep = pointPos + decimals;
    if (digits.size() < keep) digits += QString(keep - digits.size(), QLatin1Char('0'));
    // The first dropped digit decides the rounding. For 1.005 with 2 decimals, the digits are
    // "1005" and keep is 3, so the '5' at position 3 rounds "100" up to "101", which gives "1.01".
    bool up = keep < digits.size() && digits.at(keep) >= QLatin1Char('5');
    QString kept = digits.left(keep);
    // When no digit is kept, "0" stands in front of the point, so the rest of the code always has
    // an integer part.
    if (kept.isEmpty()) kept = QStringLiteral("0"), pointPos = 1;
    if (up) {
        int i = int(kept.size()) - 1;
        while (i >= 0) {
            if (kept.at(i) == QLatin1Char('9')) { kept[i] = QLatin1Char('0'); --i; }
            else { kept[i] = QChar(kept.at(i).unicode() + 1); break; }
        }
        // A carry through every digit adds a leading 1 and moves the point one place right, so
        // "999" becomes "1000".
        if (i < 0) { kept.prepend(QLatin1Char('1')); ++pointPos; }
    }
    QString ip = kept.left(pointPos);
    QString fp = kept.mid(pointPos);
    while (ip.size() > 1 && ip.at(0) == QLatin1Char('0')) ip.remove(0, 1);
    if (ip.isEmpty()) ip = QStringLiteral("0");
    return fp.isEmpty() ? ip : ip + QLatin1Char('.') + fp;
}

// One parsed pattern section. The prefix is the text before the first placeholder and the suffix
// the text after it. minInt counts '0' before the point, maxFrac counts all placeholders after it,
// and minFrac is the position of the last '0' after it. expDigits is the least number of exponent
// digits.
struct Section {
    QString prefix, suffix;
    int minInt = 0, minFrac = 0, maxFrac = 0;
    bool thousands = false, hasDigits = false, scientific = false;
    int expDigits = 0;
    bool expSignAlways = false;
    QString expChar;
};

// "#,##0.00" gives minInt 1, thousands true and minFrac = maxFrac = 2. "0.0#" gives minFrac 1 and
// maxFrac 2. Once any text follows the digits, done is set and every later character, placeholders
// included, goes to the suffix.
Section parseSection(const QString& p)
{
    Section s;
    bool inDigits = false, afterPoint = false, done = false;
    int i = 0;
    const int n = p.size();
    while (i < n) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = p.indexOf(c, i + 1);
            if (j < 0) j = n;
            (s.hasDigits ? s.suffix : s.prefix) += p.mid(i + 1, j - i - 1);
            i = j + 1;
            if (s.hasDigits) done = true;
            continue;
        }
        if (!done && (c == QLatin1Char('0') || c == QLatin1Char('#'))) {
            s.hasDigits = true; inDigits = true;
            if (afterPoint) { ++s.maxFrac; if (c == QLatin1Char('0')) s.minFrac = s.maxFrac; }
            else if (c == QLatin1Char('0')) ++s.minInt;
            ++i; continue;
        }
        if (!done && c == QLatin1Char('.') ) { afterPoint = true; s.hasDigits = true; ++i; continue; }
        if (!done && c == QLatin1Char(',')) { if (!afterPoint) s.thousands = true; ++i; continue; }
        // E or e counts as an exponent only after a placeholder and only when a sign follows. E+
        // always shows the exponent sign; E- shows only a minus.
        if (!done && inDigits && (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < n &&
            (p.at(i + 1) == QLatin1Char('+') || p.at(i + 1) == QLatin1Char('-'))) {
            s.scientific = true; s.expChar = c; s.expSignAlways = p.at(i + 1) == QLatin1Char('+');
            i += 2;
            while (i < n && p.at(i) == QLatin1Char('0')) { ++s.expDigits; ++i; }
            continue;
        }
        if (s.hasDigits) { done = true; s.suffix += c; } else s.prefix += c;
        ++i;
    }
    return s;
}

// A section without placeholders returns its literal text alone, whatever the value.
QString applySection(const Section& s, double value, const TFormatSettings& fs)
{
    if (!s.hasDigits) return s.prefix + s.suffix;
    QString body;
    if (s.scientific) {
        int exp = 0;
        double m = std::fabs(value);
        if (m != 0) {
            // Picks the exponent that leaves max(minInt, 1) integer digits. 12345 with "0.00E+00"
            // gives exponent 4 and mantissa 1.2345, so the output is "1,23E+04".
            exp = int(std::floor(std::log10(m))) - (std::max(s.minInt, 1) - 1);
            m /= std::pow(10.0, exp);
        }
        QString digits = roundedDigits(m, s.maxFrac);
        // When rounding pushes the mantissa up to the next power of ten, as 9.999 with two
        // decimals becoming "10.00", the exponent goes up by one and the mantissa is rounded
        // again, which gives "1.00".
        if (digits.startsWith(QLatin1String("10")) && m != 0 && std::fabs(digits.toDouble() - std::pow(10, std::max(s.minInt,1))) < 1e-9) {
            m /= 10; ++exp; digits = roundedDigits(m, s.maxFrac);
        }
        QString ip = digits.section(QLatin1Char('.'), 0, 0), fp = digits.section(QLatin1Char('.'), 1);
        while (fp.size() > s.minFrac && fp.endsWith(QLatin1Char('0'))) fp.chop(1);
        body = ip + (fp.isEmpty() ? QString() : QString(fs.DecimalSeparator) + fp);
        QString es = QString::number(std::abs(exp)).rightJustified(s.expDigits, QLatin1Char('0'));
        body += s.expChar + (exp < 0 ? QStringLiteral("-") : (s.expSignAlways ? QStringLiteral("+") : QString())) + es;
        return s.prefix + body + s.suffix;
    }
    const QString digits = roundedDigits(value, s.maxFrac);
    QString ip = digits.section(QLatin1Char('.'), 0, 0);
    QString fp = digits.contains(QLatin1Char('.')) ? digits.section(QLatin1Char('.'), 1) : QString();
    while (fp.size() > s.minFrac && fp.endsWith(QLatin1Char('0'))) fp.chop(1);
    // A zero integer part is dropped when the pattern has no '0' before the point, so "#.##" on
    // 0.5 gives ",5".
    if (ip == QLatin1String("0") && s.minInt == 0) ip.clear();
    if (ip.size() < s.minInt) ip = ip.rightJustified(s.minInt, QLatin1Char('0'));
    // Groups the digits in threes from the right, so 1234567 becomes "1.234.567" with the
    // Brazilian separator.
    if (s.thousands && ip.size() > 3) {
        QString g;
        int cnt = 0;
        for (qsizetype k = ip.size() - 1; k >= 0; --k) {
            g.prepend(ip.at(k));
            if (++cnt % 3 == 0 && k > 0) g.prepend(fs.ThousandSeparator);
        }
        ip = g;
    }
    body = ip + (fp.isEmpty() ? QString() : QString(fs.DecimalSeparator) + fp);
    return s.prefix + body + s.suffix;
}
}

// NaN and infinities give fixed texts, and an empty pattern defers to FloatToStr.
QString FormatFloat(const QString& pattern, double value, const TFormatSettings& fs)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (pattern.isEmpty()) return FloatToStr(value, fs);
    // Split on ";" outside quotes.
    QStringList sections;
    QString cur;
    QChar quote;
    // A ';' inside quotes stays in the section text. An unclosed quote takes in the rest of the
    // pattern.
    for (QChar c : pattern) {
        if (!quote.isNull()) { cur += c; if (c == quote) quote = QChar(); continue; }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) { quote = c; cur += c; continue; }
        if (c == QLatin1Char(';')) { sections << cur; cur.clear(); continue; }
        cur += c;
    }
    sections << cur;
    const Section pos = parseSection(sections.at(0));
    const bool negative = value < 0;
    // Zero after rounding uses the third section when present.
    const QString rounded = roundedDigits(value, pos.scientific ? 15 : pos.maxFrac);
    const bool isZero = rounded.toDouble() == 0.0;
    if (isZero && sections.size() >= 3 && !sections.at(2).isEmpty())
        return applySection(parseSection(sections.at(2)), 0.0, fs);
    if (negative && !isZero) {
        // The negative section gets no minus sign from the code; its own literals, such as
        // parentheses, show the sign.
        if (sections.size() >= 2 && !sections.at(1).isEmpty())
            return applySection(parseSection(sections.at(1)), value, fs);
        return QLatin1Char('-') + applySection(pos, value, fs);
    }
    return applySection(pos, value, fs);
}

// Fifteen significant digits. The exponent is rewritten as E with a sign and at least two digits,
// so 1e20 gives "1E+20" and 1.5e-7 gives "1,5E-07"; the point then becomes the decimal separator.
QString FloatToStr(double value, const TFormatSettings& fs)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // 15 significant digits, as the classic routine shows values.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    QString s = QString::fromLatin1(buf);
    if (s.contains(QLatin1Char('e'))) {
        const qsizetype e = s.indexOf(QLatin1Char('e'));
        QString mant = s.left(e);
        const int exp = s.mid(e + 1).toInt();
        s = mant + QStringLiteral("E") + (exp < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
            QString::number(std::abs(exp)).rightJustified(2, QLatin1Char('0'));
    }
    s.replace(QLatin1Char('.'), fs.DecimalSeparator);
    return s;
}

bool TryStrToFloat(const QString& s, double& out, const TFormatSettings& fs)
{
    QString t = s.trimmed();
    if (t.isEmpty()) return false;
    // With a separator other than '.', any '.' rejects the text, so "1.234,5" fails while "1234,5"
    // gives 1234.5.
    if (fs.DecimalSeparator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.'))) return false;   // as the classic conversion: no group separators
        t.replace(fs.DecimalSeparator, QLatin1Char('.'));
    }
    bool ok = false;
    for (QChar c : t)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') ||
              c == QLatin1Char('e') || c == QLatin1Char('E')))
            return false;
    const double v = t.toDouble(&ok);
    if (!ok) return false;
    out = v;
    return true;
}

double StrToFloatDef(const QString& s, double def, const TFormatSettings& fs)
{
    double v = def;
    // Returns def whenever TryStrToFloat fails, including for empty text.
    return TryStrToFloat(s, v, fs) ? v : def;
}

// "$FF" and "0xff" (the prefix in any case) are read as hexadecimal, and everything else as
// decimal. Blanks around the text are trimmed first; QString::toLongLong fails on empty text and
// on overflow.
bool TryStrToInt(const QString& s, qint64& out)
{
    bool ok = false;
    QString t = s.trimmed();
    qint64 v;
    if (t.startsWith(QLatin1Char('$'))) v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) v = t.mid(2).toLongLong(&ok, 16);
    else v = t.toLongLong(&ok, 10);
    if (!ok) return false;
    out = v;
    return true;
}

int StrToIntDef(const QString& s, int def)
{
    qint64 v = 0;
    // Values that parse as 64-bit but do not fit in an int, such as "3000000000", give def.
    if (!TryStrToInt(s, v) || v < INT_MIN || v > INT_MAX) return def;
    return int(v);
}
