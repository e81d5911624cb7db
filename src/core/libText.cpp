#include "libText.h"

#include <QList>

namespace {
// Code-point view of a QString: a surrogate pair is one character.
QList<uint> codePoints(const QString& s) { return s.toUcs4(); }
QString fromCodePoints(const QList<uint>& cps, qsizetype from, qsizetype count)
{
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData() + from), count);
}
}

int TextLength(const QString& s)
{
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

QString TextCopy(const QString& s, int index, int count)
{
    const QList<uint> cps = codePoints(s);
    if (index < 1) index = 1;
    if (count <= 0 || index > cps.size()) return QString();
    const qsizetype from = index - 1;
    const qsizetype n = std::min<qsizetype>(count, cps.size() - from);
    return fromCodePoints(cps, from, n);
}

int TextPos(const QString& sub, const QString& s)
{
    if (sub.isEmpty()) return 0;
    const qsizetype unitPos = s.indexOf(sub);
    if (unitPos < 0) return 0;
    return TextLength(s.left(unitPos)) + 1;
}

QString TextUpperCase(const QString& s) { return s.toUpper(); }
QString TextLowerCase(const QString& s) { return s.toLower(); }

QString TextTrim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32) ++b;
    while (e > b && s.at(e - 1).unicode() <= 32) --e;
    return s.mid(b, e - b);
}
