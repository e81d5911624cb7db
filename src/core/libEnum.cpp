/*
 * Implements the enumeration conversions over a TBVEnumInfo table: ordinal to identifier name or
 * display text, the reverse lookups, and CR LF joined lists. Each public function runs inside
 * guardedNoDepth with a fallback, so a raised error such as an out-of-range ordinal yields 0, an
 * empty string, or what was built before it. Reverse lookups ignore letter case and take the first
 * match.
 */
#include "libEnum.h"

#include "libText.h"
#include "libtrace.h"

#include <QStringList>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

void checkOrdinal(const TBVEnumInfo& info, int ordinal)
{
    if (ordinal < 0 || ordinal >= int(info.names.size()))
        RaiseError(QStringLiteral("Valor %1 fora da enumeração %2").arg(ordinal).arg(QString::fromUtf8(info.typeName)));
}

QString nameOf(const TBVEnumInfo& info, int ordinal)
{
    return QString::fromUtf8(info.names[size_t(ordinal)]);
}

bool sameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

}   // namespace

namespace TBVEnumCore {

bool FindEnum(const TBVEnumInfo& info, const QString& name)
{
    bool found = false;
    guardedNoDepth([&] {
        // Matches whole lines of the joined list with Name untrimmed, so " abFirst" is not found.
        const QStringList lines = EnumToStringList(info).split(kLineBreak);
        for (const QString& line : lines) {
            if (sameText(line, name)) {
                found = true;
                return;
            }
        }
    });
    return found;
}

int StringToEnum(const TBVEnumInfo& info, const QString& name)
{
    return guardedNoDepth(0, [&] {
        // A blank or unknown name gives ordinal 0, indistinguishable from a real match on the
        // first name.
        if (TextTrim(name).isEmpty() || !FindEnum(info, name))
            return 0;
        for (size_t i = 0; i < info.names.size(); ++i)
            if (sameText(QString::fromUtf8(info.names[i]), name))
                return int(i);
        return 0;
    });
}

QString EnumToString(const TBVEnumInfo& info, int ordinal)
{
    return guardedNoDepth(QString(), [&] {
        checkOrdinal(info, ordinal);
        return nameOf(info, ordinal);
    });
}

QString EnumToStringList(const TBVEnumInfo& info)
{
    QString result;
    guardedNoDepth([&] {
        for (size_t i = 0; i < info.names.size(); ++i)
            result += QString::fromUtf8(info.names[i]) + kLineBreak;
        // Trimming drops the CR LF after the last item, so splitting yields one line per value.
        result = TextTrim(result);
    });
    return result;
}

QString EnumToTranslated(const TBVEnumInfo& info, int ordinal)
{
    QString result;
    guardedNoDepth([&] {
        checkOrdinal(info, ordinal);
        result = nameOf(info, ordinal);
        // Described texts are upper-cased ("Cheque" shows as "CHEQUE"); Texts kind shows them as
        // written.
        if (info.kind != TBVEnumTextKind::NamesOnly && size_t(ordinal) < info.texts.size()) {
            const QString text = QString::fromUtf8(info.texts[size_t(ordinal)]);
            if (!text.isEmpty())
                result = info.kind == TBVEnumTextKind::Described ? TextUpperCase(text) : text;
        }
        // A text made only of spaces also falls back to the identifier name.
        if (TextTrim(result).isEmpty())
            result = nameOf(info, ordinal);
    });
    return result;
}

QString EnumToTranslatedList(const TBVEnumInfo& info)
{
    QString result;
    guardedNoDepth([&] {
        for (size_t i = 0; i < info.names.size(); ++i)
            result += EnumToTranslated(info, int(i)) + kLineBreak;
        result = TextTrim(result);
    });
    return result;
}

int TranslatedToEnum(const TBVEnumInfo& info, const QString& text)
{
    return guardedNoDepth(0, [&] {
        const QStringList lines = EnumToTranslatedList(info).split(kLineBreak);
        // Lines map to ordinals by position, so of two values sharing a display text the lower
        // ordinal wins.
        for (qsizetype i = 0; i < lines.size() && i < qsizetype(info.names.size()); ++i)
            if (sameText(lines.at(i), text))
                return int(i);
        return 0;
    });
}

QString TranslatedToString(const TBVEnumInfo& info, const QString& text)
{
    return guardedNoDepth(QString(), [&] { return EnumToString(info, TranslatedToEnum(info, text)); });
}

QString StringToTranslated(const TBVEnumInfo& info, const QString& name)
{
    return guardedNoDepth(QString(), [&] { return EnumToTranslated(info, StringToEnum(info, name)); });
}

}   // namespace TBVEnumCore
