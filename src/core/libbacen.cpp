/*
 * Reads the central bank's country table through the ini helpers. Section names are the country
 * names, and each section's CODIGO key holds the code. Every function falls back to an empty text
 * or zero when guardedNoDepth catches a failure.
 */
#include "libbacen.h"

#include "libText.h"
#include "libinifile.h"
#include "libtrace.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace {
const QString kFile = QStringLiteral("paises_bacen.ini");
}

QString BacenPaisesNomes()
{
    return guardedNoDepth(QString(), [&] {
        // The section list comes as one text joined by CRLF, and empty pieces are dropped.
        QStringList names = IniSectionList(kFile).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // stable_sort keeps the file's order for names the collator treats as equal.
        std::stable_sort(names.begin(), names.end(),
                         [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        QString out;
        for (const QString& n : names) out += n + QStringLiteral("\r\n");
        return out;
    });
}

QString BacenCodigoPais(const QString& pais)
{
    return guardedNoDepth(QString(), [&] { return IniLoadString(kFile, pais, QStringLiteral("CODIGO"), QString()); });
}

int BacenCodigoPaisInt(const QString& pais)
{
    return guardedNoDepth(0, [&] {
        const QString t = TextTrim(BacenCodigoPais(pais));
        // A country without a code gives 0, while a code that is not a number raises.
        if (t.isEmpty()) return 0;
        bool ok = false;
        const int v = t.toInt(&ok, 10);
        if (!ok) RaiseError(QStringLiteral("\"%1\" não é um número inteiro válido").arg(t));
        return v;
    });
}
