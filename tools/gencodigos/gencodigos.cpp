/*
 * Turns the public ";" code lists into ini text: readRows splits each file into rows, the two Gera
 * functions check every row and append one section per entry through section, and
 * GeraTabelasCodigos reads the three inputs from the data folder and writes the two ini files. An
 * invalid, repeated or colliding row stops the work with a message in error.
 */
#include "gencodigos.h"

#include "libibge.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace {
// Rows of a ";" file with one header line, each with at least `columns` fields.
bool readRows(const QByteArray& csv, int columns, const QString& what, QList<QStringList>& rows, QString& error)
{
    // Starting at i = 1 skips the header; i + 1 is the line's 1-based number in the file, so the
    // third line is reported as "linha 3".
    const QStringList lines = QString::fromUtf8(csv).split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        QString l = lines.at(i);
        // Files with CR LF endings are handled by dropping the CR, and blank lines, including the
        // one after a final newline, are skipped.
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        if (l.trimmed().isEmpty()) continue;
        const QStringList f = l.split(QLatin1Char(';'));
        // Rows with more fields than `columns` are accepted; callers only read the first ones.
        if (f.size() < columns) {
            error = QStringLiteral("%1, linha %2: esperados %3 campos").arg(what).arg(i + 1).arg(columns);
            return false;
        }
        rows << f;
    }
    return true;
}

bool isCode(const QString& s)
{
    // Only ASCII digits count, and an empty string fails, so " 12" is rejected and callers trim
    // before asking.
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// A section name the ini reader takes back unchanged.
bool isSectionName(const QString& s)
{
    // Surrounding spaces would be trimmed away, a bracket would end the header early and a line
    // break would split it, so any of these is refused.
    return !s.isEmpty() && s == s.trimmed() && !s.contains(QLatin1Char('[')) && !s.contains(QLatin1Char(']')) &&
           !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r'));
}

void section(QByteArray& ini, const QString& name, const QString& key, const QString& value)
{
    // Sections are separated by one blank line, none before the first; e.g. section(ini, "UF_AB",
    // "COD_IBGE", "12") appends "[UF_AB]\nCOD_IBGE=12\n".
    if (!ini.isEmpty()) ini += '\n';
    ini += '[' + name.toUtf8() + "]\n" + key.toUtf8() + '=' + value.toUtf8() + '\n';
}
}

bool GeraMunicipiosIbge(const QByteArray& estadosCsv, const QByteArray& municipiosCsv, QByteArray& ini, QString& error)
{
    QList<QStringList> states, towns;
    // States are read first because each town row is checked against the state codes they define.
    if (!readRows(estadosCsv, 2, QStringLiteral("estados.csv"), states, error) ||
        !readRows(municipiosCsv, 4, QStringLiteral("municipios.csv"), towns, error))
        return false;
    ini.clear();
    QHash<QString, QString> stateCode;   // abbreviation -> code
    for (const QStringList& s : states) {
        const QString uf = s.at(0).trimmed().toUpper(), code = s.at(1).trimmed();
        // The abbreviation must be two characters, its code digits only and not seen before; "EX"
        // is refused as well.
        if (uf.size() != 2 || !isCode(code) || stateCode.contains(uf) || uf == QLatin1String("EX")) {
            error = QStringLiteral("estados.csv: estado inválido ou repetido: %1").arg(s.join(QLatin1Char(';')));
            return false;
        }
        stateCode.insert(uf, code);
        section(ini, QStringLiteral("UF_") + uf, QStringLiteral("COD_IBGE"), code);
    }
    QHash<QString, QString> seen;   // section (case-folded) -> original name
    for (const QStringList& t : towns) {
        const QString uf = t.at(0).trimmed().toUpper(), ufCode = t.at(1).trimmed(), code = t.at(2).trimmed();
        const QString name = t.at(3).trimmed();
        // The town's second column must equal the code estados.csv gave for its abbreviation.
        if (stateCode.value(uf) != ufCode || !isCode(code)) {
            error = QStringLiteral("municipios.csv: linha inválida: %1").arg(t.join(QLatin1Char(';')));
            return false;
        }
        const QString normalised = IbgeNomeNormalizado(name);
        // With state code 12 and a normalised name "ABC" the section becomes "UF12-ABC".
        const QString sec = QStringLiteral("UF") + ufCode + QLatin1Char('-') + normalised;
        if (normalised.isEmpty() || !isSectionName(sec)) {
            error = QStringLiteral("municipios.csv: nome inválido: %1 (%2)").arg(name, uf);
            return false;
        }
        // Names are compared case-folded, so two towns whose normalised names differ only in case
        // collide, and the error quotes both original names.
        const QString folded = sec.toCaseFolded();
        if (seen.contains(folded)) {
            error = QStringLiteral("municipios.csv: \"%1\" e \"%2\" (%3) ficam iguais: %4")
                        .arg(seen.value(folded), name, uf, normalised);
            return false;
        }
        seen.insert(folded, name);
        section(ini, sec, QStringLiteral("COD_IBGE"), code);
    }
    return true;
}

bool GeraPaisesBacen(const QByteArray& paisesCsv, QByteArray& ini, QString& error)
{
    QList<QStringList> rows;
    if (!readRows(paisesCsv, 2, QStringLiteral("paises.csv"), rows, error)) return false;
    ini.clear();
    QSet<QString> seen;
    for (const QStringList& r : rows) {
        // The country name is the section itself, so it must pass isSectionName and be unique
        // ignoring case.
        const QString code = r.at(0).trimmed(), name = r.at(1).trimmed();
        if (!isCode(code) || !isSectionName(name)) {
            error = QStringLiteral("paises.csv: linha inválida: %1").arg(r.join(QLatin1Char(';')));
            return false;
        }
        if (seen.contains(name.toCaseFolded())) {
            error = QStringLiteral("paises.csv: país repetido: %1").arg(name);
            return false;
        }
        seen.insert(name.toCaseFolded());
        section(ini, name, QStringLiteral("CODIGO"), code);
    }
    return true;
}

bool GeraTabelasCodigos(const QString& dataDir, const QString& outDir, QString& error)
{
    auto read = [&](const QString& rel, QByteArray& out) {
        QFile f(QDir(dataDir).filePath(rel));
        if (!f.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("não foi possível ler %1").arg(f.fileName());
            return false;
        }
        out = f.readAll();
        return true;
    };
    auto write = [&](const QString& name, const QByteArray& content) {
        QFile f(QDir(outDir).filePath(name));
        // A short write counts as a failure, like a failed open.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size()) {
            error = QStringLiteral("não foi possível gravar %1").arg(f.fileName());
            return false;
        }
        return true;
    };
    QByteArray estados, municipios, paises, ibge, bacen;
    // All inputs are read and both texts built before the output folder is created, so a bad row
    // leaves no file behind.
    if (!read(QStringLiteral("ibge/estados.csv"), estados) || !read(QStringLiteral("ibge/municipios.csv"), municipios) ||
        !read(QStringLiteral("bacen/paises.csv"), paises))
        return false;
    if (!GeraMunicipiosIbge(estados, municipios, ibge, error) || !GeraPaisesBacen(paises, bacen, error)) return false;
    QDir().mkpath(outDir);
    // municipios_ibge.ini is written first; if the second write fails it stays in place.
    return write(QStringLiteral("municipios_ibge.ini"), ibge) && write(QStringLiteral("paises_bacen.ini"), bacen);
}
