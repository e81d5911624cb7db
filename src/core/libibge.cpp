/*
 * Looks up IBGE state and municipality codes in a cached INI file, the municipality section built
 * from the state's own code and a normalised name. Text lookups trim the stored value and give an
 * empty text when the key is absent. The integer variants pass that text through wholeNumber,
 * whose error is turned into 0 by the surrounding guard.
 */
#include "libibge.h"

#include "libText.h"
#include "libinifile.h"
#include "libtrace.h"

namespace {
const QString kFile = QStringLiteral("municipios_ibge.ini");
const QString kKey = QStringLiteral("COD_IBGE");

// Empty text counts as 0; any other text that is not a base-10 integer raises an error, which the
// caller's guard turns into 0.
int wholeNumber(const QString& text)
{
    const QString t = TextTrim(text);
    if (t.isEmpty()) return 0;
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (!ok) RaiseError(QStringLiteral("\"%1\" não é um número inteiro válido").arg(t));
    return v;
}
}

QString IbgeNomeNormalizado(const QString& municipio)
{
    static const QString set =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ,-.");
    // Accents are removed before filtering, so an accented letter keeps its plain form instead of
    // being dropped.
    return TextTrim(TextUpperCase(TextTrim(TextFilter(TextRemoveAcentos(municipio), set))));
}

QString IbgeCodigoUF(const QString& uf)
{
    return guardedNoDepth(QString(), [&] {
        if (TextTrim(uf).isEmpty()) return QString();
        const QString section = QStringLiteral("UF_") + TextTrim(TextUpperCase(uf));
        // The blank default trims to empty, so a missing state gives an empty text.
        return TextTrim(IniLoadStringCached(kFile, section, kKey, QStringLiteral(" ")));
    });
}

int IbgeCodigoUFInt(const QString& uf)
{
    return guardedNoDepth(0, [&] { return wholeNumber(IbgeCodigoUF(uf)); });
}

QString IbgeCodigoMunicipio(const QString& municipio, const QString& uf)
{
    return guardedNoDepth(QString(), [&] {
        if (TextTrim(municipio).isEmpty() || TextTrim(uf).isEmpty()) return QString();
        // Compared exactly: "EX" must already be upper-case and untrimmed to skip the file.
        if (uf == QLatin1String("EX")) return QStringLiteral("9999999");
        const QString section = QStringLiteral("UF") + IbgeCodigoUF(uf) + QLatin1Char('-') + IbgeNomeNormalizado(municipio);
        return TextTrim(IniLoadStringCached(kFile, section, kKey, QStringLiteral(" ")));
    });
}

int IbgeCodigoMunicipioInt(const QString& municipio, const QString& uf)
{
    return guardedNoDepth(0, [&] { return wholeNumber(IbgeCodigoMunicipio(municipio, uf)); });
}
