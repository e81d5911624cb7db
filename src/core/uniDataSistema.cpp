/*
 * Reads and updates the version stored in the database's SISTEMA table and compares it with the
 * program's compiled version numbers. It also parses update script file names and splits script
 * text into statements. Database access goes through Manager, which raises an error when there is
 * no connection; the guarded wrappers turn that error into each function's default result.
 */
#include "uniDataSistema.h"

#include "datamodule.h"
#include "libApplication.h"
#include "libDB.h"
#include "libDialogSeam.h"
#include "libtrace.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

TBVDBManager& Manager()
{
    TdmDados* dm = dmDados();
    if (!dm || !dm->DBManager) RaiseError(QStringLiteral("A conexão com a base de dados não está disponível!"));
    return *dm->DBManager;
}

// Marks the end of each SQL statement in an update script.
const QString kSeparador = QStringLiteral("@@FIM_DE_COMANDO_SQL@@");

}  // namespace

QString SisVersaoProgramaStr()
{
    return QString::number(SisVersaoPrograma1) + QLatin1Char('.') + QString::number(SisVersaoPrograma2)
           + QLatin1Char('.') + QString::number(SisVersaoPrograma3);
}

QString SisVersaoStr()
{
    // Empty string when there is no connection or the query fails.
    return guarded(QString(), [&] {
        return Manager().GetValueString(QStringLiteral(
            "SELECT FIRST 1 SIS_VERSAO1||'.'||SIS_VERSAO2||'.'||SIS_VERSAO3 AS VERSAOSTR FROM SISTEMA"));
    });
}

int SisVersaoNum(int part)
{
    // Only parts 1 to 3 query the database; any other part, or a failure, gives 0.
    return guarded(0, [&] {
        switch (part) {
        case 1: return Manager().GetValueInteger(QStringLiteral("SELECT FIRST 1 SIS_VERSAO1 FROM SISTEMA"));
        case 2: return Manager().GetValueInteger(QStringLiteral("SELECT FIRST 1 SIS_VERSAO2 FROM SISTEMA"));
        case 3: return Manager().GetValueInteger(QStringLiteral("SELECT FIRST 1 SIS_VERSAO3 FROM SISTEMA"));
        default: return 0;
        }
    });
}

bool SisUpdateVersaoDB(int first, int second, int build)
{
    // A zero argument takes the program's matching number, so SisUpdateVersaoDB(0, 0, 0) stores
    // the program version. The UPDATE has no WHERE clause, so it changes every row of SISTEMA.
    return guarded(false, [&] {
        if (first == 0) first = SisVersaoPrograma1;
        if (second == 0) second = SisVersaoPrograma2;
        if (build == 0) build = SisVersaoPrograma3;
        return Manager().ExecuteSQL(QStringLiteral("UPDATE SISTEMA SET SIS_VERSAO1 = ") + QString::number(first)
                                    + QStringLiteral(", SIS_VERSAO2 = ") + QString::number(second)
                                    + QStringLiteral(", SIS_VERSAO3 = ") + QString::number(build));
    });
}

void SisCorrige()
{
    // Each statement sets the third number only on rows whose second number matches. They run in
    // order, and an exception stops the ones that remain.
    guarded([&] {
        TBVDBManager& m = Manager();
        m.ExecuteSQL(QStringLiteral("UPDATE SISTEMA SET SIS_VERSAO3 = 350 WHERE SIS_VERSAO2 = 45"));
        m.ExecuteSQL(QStringLiteral("UPDATE SISTEMA SET SIS_VERSAO3 = 355 WHERE SIS_VERSAO2 = 46"));
        m.ExecuteSQL(QStringLiteral("UPDATE SISTEMA SET SIS_VERSAO3 = 362 WHERE SIS_VERSAO2 = 47"));
        m.ExecuteSQL(QStringLiteral("UPDATE SISTEMA SET SIS_VERSAO3 = 364 WHERE SIS_VERSAO2 = 48"));
    });
}

QString SisPodeExecutarMensagem(const QString& databaseVersion)
{
    return QStringLiteral("A versão encontrada no banco de dados é a \"") + databaseVersion
           + QStringLiteral("\", porém a versão atual do software é a \"") + SisVersaoProgramaStr()
           + QStringLiteral("\"!\r\nBaixe a versão correta no site ou atualize a versão do software em seu servidor!");
}

bool SisPodeExecutar()
{
    return guarded(true, [&] {
        // Only the third number is compared: the program runs when the database's value is equal
        // or greater. If the check itself fails, guarded returns true.
        if (SisVersaoNum(3) >= SisVersaoPrograma3) return true;
        DialogError(SisPodeExecutarMensagem(SisVersaoStr()));
        ApplicationTerminate();
        if (TdmDados* dm = dmDados()) dm->Terminate(0);
        return false;
    });
}

bool SisDesktop()
{
    // True unless the TOOLS parameter is present; also true if the lookup fails.
    return guardedNoDepth(true, [&] { return !FindParam(QStringLiteral("TOOLS")); });
}

bool SisUpdateFileName(const QString& fileName, int& first, int& second, int& build)
{
    // Example: "upd_1_46_355.txt" gives 1, 46 and 355. Any folder part is ignored and case does
    // not matter. Each number has at most 9 digits, so toInt does not overflow. When there is no
    // match, the outputs are left untouched.
    static const QRegularExpression re(QStringLiteral("^upd_(-?\\d{1,9})_(-?\\d{1,9})_(-?\\d{1,9})\\.txt$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QFileInfo(fileName).fileName());
    if (!m.hasMatch()) return false;
    first = m.captured(1).toInt();
    second = m.captured(2).toInt();
    build = m.captured(3).toInt();
    return true;
}

QStringList SisUpdateStatements(const QString& script)
{
    QStringList out;
    const QStringList parts = script.split(kSeparador);
    for (const QString& p : parts) {
        // A blank piece (between two separators, or the usual line break after the last one)
        // is no statement.
        if (p.trimmed().isEmpty()) continue;
        // Pieces are kept untrimmed, including their surrounding line breaks.
        out << p;
    }
    return out;
}

QStringList SisUpdateFiles(const QString& folder)
{
    struct Item { int build; QString name; QString path; };
    std::vector<Item> items;
    const QFileInfoList infos = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo& fi : infos) {
        int a = 0, b = 0, n = 0;
        if (!SisUpdateFileName(fi.fileName(), a, b, n)) continue;
        items.push_back({n, fi.fileName(), fi.absoluteFilePath()});
    }
    // Sorted by the third number as an integer, so upd_1_2_9 comes before upd_1_2_10; equal builds
    // are ordered by name, ignoring case. The first two numbers do not affect the order.
    std::sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
        if (x.build != y.build) return x.build < y.build;
        return x.name.compare(y.name, Qt::CaseInsensitive) < 0;
    });
    QStringList out;
    for (const Item& i : items) out << i.path;
    return out;
}
