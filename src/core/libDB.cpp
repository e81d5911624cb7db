/*
 * Provides the program's database manager, which holds connection settings and keeps them in
 * conexao.ini with the password encrypted. Connect opens a settings dialog when one is needed,
 * then retries the connection until it succeeds or the dialog is cancelled. The manager also
 * builds updatable queries, scalar lookups and SQL statements on one shared connection. Most
 * methods run their body through a guard that receives a default value, and the manager's guard
 * also records lastError_ and failed_ so callers can read an ok flag. SELECT text is split into
 * clauses and rejoined to add filters and counts. Field values are rendered as SQL literals, and
 * formats and the currency flag are set by field type. The same code supplies the connection
 * dialog, an in-memory dataset and a combo lookup that owns its pieces.
 */
#include "libDB.h"

#include "libDBMetadata.h"

#include "datamodule.h"
#include "libApplication.h"
#include "libDBModel.h"
#include "libDialogSeam.h"
#include "libText.h"
#include "libcrypt.h"
#include "libfirebird.h"
#include "libformat.h"
#include "libinifile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kIni = QStringLiteral("conexao.ini");
const QString kSection = QStringLiteral("conexao");
const QString kCrLf = QStringLiteral("\r\n");

// Error-only guard of the database unit: reports under the unit "libdb" and keeps the message.
template <class T, class F>
T dbGuard(T def, F&& body, QString* lastError, bool* failed, const std::source_location& loc)
{
    // Free helpers pass null for lastError and failed; only the manager passes its own members.
    return db_detail::metaGuard(def, std::forward<F>(body), lastError, failed, loc);
}

template <class F>
void dbGuardVoid(F&& body, const std::source_location loc = std::source_location::current())
{
    // The body is wrapped to return 0 because the guard needs a value type.
    dbGuard(0, [&] {
        body();
        return 0;
    }, nullptr, nullptr, loc);
}

template <class T, class F>
T dbGuardFree(T def, F&& body, const std::source_location loc = std::source_location::current())
{
    // loc defaults at the call site, so the report names the caller and not this helper.
    return dbGuard(def, std::forward<F>(body), nullptr, nullptr, loc);
}

bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Whole names of a key list: any character that cannot be part of an identifier separates them.
QStringList keyNames(const QString& keys)
{
    // Names are upper-cased so they match upper-cased field names regardless of case. For example,
    // "id, Empresa;x" gives ID, EMPRESA and X.
    QStringList out;
    QString cur;
    for (QChar c : keys) {
        if (isIdentChar(c)) {
            cur += c;
        } else if (!cur.isEmpty()) {
            out << TextUpperCase(cur);
            cur.clear();
        }
    }
    if (!cur.isEmpty()) out << TextUpperCase(cur);
    return out;
}

// Marks the characters that lie outside quoted texts and parentheses.
std::vector<bool> topLevelMask(const QString& t)
{
    // Characters inside quotes or parentheses, and the quote and parenthesis characters
    // themselves, stay false.
    std::vector<bool> top(size_t(t.size()), false);
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // A doubled quote closes the text and reopens it at once, so 'it''s' stays masked from end
        // to end.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char(')')) {
            // An unmatched closing parenthesis is ignored, so depth never goes negative.
            if (depth > 0) --depth;
            continue;
        }
        top[size_t(i)] = depth == 0;
    }
    return top;
}

// First top-level occurrence of the keyword (letters case ignored) at or after 'from'; -1 when none.
qsizetype findKeyword(const QString& upper, const std::vector<bool>& top, const QString& keyword, qsizetype from)
{
    // Only the start position of each match is tested. The keywords passed in carry their
    // surrounding spaces, so a keyword inside a subquery or string is skipped.
    qsizetype p = upper.indexOf(keyword, from);
    while (p >= 0) {
        if (top[size_t(p)]) return p;
        p = upper.indexOf(keyword, p + 1);
    }
    return -1;
}

// Pads to two digits, so 7 becomes "07".
QString twoDigits(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

QString sqlDate(TDateTime v)
{
    // The floor drops the time part. The date is written month first, then day, then a four-digit
    // year.
    const QDate d = DateToQ(std::floor(v));
    return twoDigits(d.month()) + QLatin1Char('/') + twoDigits(d.day()) + QLatin1Char('/') +
           QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
}

void splitTime(TDateTime v, TDateTime& day, int& h, int& m, int& s, int& ms)
{
    day = std::floor(v);
    // Rounds to whole milliseconds.
    qint64 total = std::llround((v - day) * 86400000.0);
    // Rounding can reach a full day; a fraction of 0.999999999 gives 86400000 ms. That moves to 0
    // ms of the next day, so the hour never reads 24.
    if (total >= 86400000) {
        total -= 86400000;
        day += 1;
    }
    h = int(total / 3600000);
    m = int(total / 60000 % 60);
    s = int(total / 1000 % 60);
    ms = int(total % 1000);
}

// isNumericClass includes integer types for formats; isFloatClass excludes them and is used for
// the currency flag.
bool isNumericClass(TFieldType t) { return FieldTypeIsFloat(t) || FieldTypeIsExact(t) || FieldTypeIsInteger(t); }
bool isFloatClass(TFieldType t) { return FieldTypeIsFloat(t) || FieldTypeIsExact(t); }

}   // namespace

// =============================================================================================
// TBVDBManager: connection
TBVDBManager::TBVDBManager()
    : Connection(std::make_shared<TBVConnection>()), Password(FirebirdPassword()), Port(FirebirdPort),
      Protocol(FirebirdProtocol), User(FirebirdUser)
{
}

TBVDBManager::~TBVDBManager() = default;

template <class T, class F>
T TBVDBManager::guard(T def, F&& body, bool* ok, const std::source_location loc)
{
    // *ok takes the negation of failed_ as the guard leaves it after this call.
    T r = dbGuard(def, std::forward<F>(body), &lastError_, &failed_, loc);
    if (ok) *ok = !failed_;
    return r;
}

bool TBVDBManager::IsMySql()
{
    return guard(false, [&] {
        if (!Connection) RaiseError(QStringLiteral("Conexão não definida!"));
        // Compares the first five characters of the protocol with case ignored, so any protocol
        // text starting with mysql counts.
        return TextLowerCase(TextCopy(Connection->Protocol, 1, 5)) == QLatin1String("mysql");
    }, nullptr);
}

bool TBVDBManager::IsFirebird()
{
    return guard(false, [&] {
        if (!Connection) RaiseError(QStringLiteral("Conexão não definida!"));
        return TextLowerCase(TextCopy(Connection->Protocol, 1, 8)) == QLatin1String("firebird");
    }, nullptr);
}

TBVConnection& TBVDBManager::applyCommonConfig()
{
    // The settings both drivers take from the manager; the connection is closed first.
    if (!Connection) RaiseError(QStringLiteral("Conexão não definida!"));
    TBVConnection& c = *Connection;
    // The connection is closed first, so the settings below take effect on the next connect.
    if (c.Connected()) c.Disconnect();
    c.AutoCommit = true;
    c.ClientCodepage = QStringLiteral("UTF8");
    c.ControlsCodePage = QStringLiteral("cCP_UTF8");
    c.Database = Database;
    c.HostName = HostName;
    c.LibraryLocation = LibraryLocation;
    c.LoginPrompt = false;
    c.Password = Password;
    c.Port = Port;
    c.Protocol = Protocol;
    c.TransactIsolationLevel = tiReadCommitted;
    c.User = User;
    return c;
}

void TBVDBManager::ApplyConfigFirebird()
{
    guard(0, [&] {
        TBVConnection& c = applyCommonConfig();
        // The joined property text is searched first, so repeated calls add the wait option only
        // once.
        if (!c.Properties.join(kCrLf).contains(QLatin1String("isc_tpb_wait"))) c.Properties << QStringLiteral("isc_tpb_wait");
        return 0;
    }, nullptr);
}

void TBVDBManager::ApplyConfigMySQL()
{
    guard(0, [&] {
        applyCommonConfig();
        return 0;
    }, nullptr);
}

void TBVDBManager::LoadConnectionIni()
{
    // Without the file every member is left as it is, and each key that is absent falls back to
    // the current member value.
    if (!IniExists(kIni)) return;
    Database = IniLoadString(kIni, kSection, QStringLiteral("Database"), Database);
    HostName = IniLoadString(kIni, kSection, QStringLiteral("Host"), HostName);
    User = IniLoadString(kIni, kSection, QStringLiteral("Username"), User);
    Port = IniLoadInteger(kIni, kSection, QStringLiteral("Port"), Port);
    // The password is replaced only when its key exists, so a missing key never overwrites it with
    // a decrypted empty value.
    if (IniValueExists(kIni, kSection, QStringLiteral("Password")))
        Password = Decrypt(IniLoadString(kIni, kSection, QStringLiteral("Password"), QString()));
    QString p = TextLowerCase(IniLoadString(kIni, kSection, QStringLiteral("Protocol"), Protocol));
    // Any protocol beginning with firebird or mysql is reduced to that bare name; other values are
    // kept lowercased.
    if (TextCopy(p, 1, 8) == QLatin1String("firebird")) p = QStringLiteral("firebird");
    else if (TextCopy(p, 1, 5) == QLatin1String("mysql")) p = QStringLiteral("mysql");
    Protocol = p;
}

void TBVDBManager::SaveConnectionIni()
{
    IniSaveString(kIni, kSection, QStringLiteral("Database"), Database);
    IniSaveString(kIni, kSection, QStringLiteral("Host"), HostName);
    // All six keys are written every time, and only the password is encrypted.
    IniSaveString(kIni, kSection, QStringLiteral("Password"), Encrypt(Password));
    IniSaveString(kIni, kSection, QStringLiteral("Username"), User);
    IniSaveInteger(kIni, kSection, QStringLiteral("Port"), Port);
    IniSaveString(kIni, kSection, QStringLiteral("Protocol"), Protocol);
}

bool TBVDBManager::runDialog(int mode)
{
    // The dialog writes the confirmed values straight into this manager through Manager, and
    // returns false on cancel.
    TFormConexao form;
    form.Manager = this;
    return form.Execute(mode);
}

void TBVDBManager::Connect(int mode)
{
    guard(0, [&] {
        // Mode 0 means an automatic start; a dialog shown from it uses mode 1, which shows only
        // the host field.
        const int dialogMode = mode == 0 ? 1 : mode;
        if (TextTrim(HostName).isEmpty()) HostName = QStringLiteral("127.0.0.1");
        // Whether the file existed is read before loading, because LoadConnectionIni does not
        // create it.
        const bool hadFile = IniExists(kIni);
        LoadConnectionIni();
        // A dialog is shown when the caller asks for one, or on a first run where Server is unset
        // and no ini file exists.
        const bool needed = mode != 0 || (!Server && !hadFile);
        auto terminate = [] {
            ApplicationTerminate();
            if (dmDados()) dmDados()->Terminate(0);
        };
        if (needed) {
            if (!runDialog(dialogMode)) {
                terminate();
                return 0;
            }
            SaveConnectionIni();
        }
        // Each failed attempt shows the error, reopens the dialog, saves the new settings and
        // tries again. The loop ends only on success or cancel, and every attempt applies the
        // Firebird configuration.
        for (;;) {
            QString error;
            try {
                ApplyConfigFirebird();
                Connection->Connect();
                return 0;
            } catch (const std::exception& e) {
                error = ExceptionMessage(e);
            }
            DialogError(QStringLiteral("Erro ao conectar: ") + kCrLf + error);
            if (!runDialog(dialogMode)) {
                terminate();
                return 0;
            }
            SaveConnectionIni();
        }
    }, nullptr);
}

bool TBVDBManager::CreateDatabase()
{
    return guard(false, [&] {
        ApplyConfigFirebird();
        Connection->CreateDatabase();
        return true;
    }, nullptr);
}

// =============================================================================================
// Queries
std::unique_ptr<TBVDataset> TBVDBManager::CreateQuery(const QString& sql, bool createFields, const TBVParams& params)
{
    // The params are assigned to the query before any fields are created from it.
    auto q = std::make_unique<TBVDataset>(Connection);
    q->SetSQL(sql);
    q->Params() = params;
    guard(0, [&] {
        if (createFields && !TextTrim(sql).isEmpty()) {
            q->CreateFieldsFromQuery();
            // Required is cleared on every created field, so the dataset does not demand values
            // for them.
            for (int i = 0; i < q->FieldCount(); ++i) q->Fields(i)->Required = false;
        }
        return 0;
    }, nullptr);
    return q;
}

std::unique_ptr<TBVDataset> TBVDBManager::CreateQuery(const TBVFieldDefList& fields, const QString& keys,
                                                      const QString& table, const QString& sql)
{
    auto q = std::make_unique<TBVDataset>(Connection);
    q->SetUpdateObject(std::make_unique<TBVUpdateSQL>());
    guard(0, [&] {
        // The SELECT is split so its FROM, WHERE, GROUP BY, HAVING and ORDER BY clauses can be
        // reused in RefreshSQL.
        std::unique_ptr<TBVSelectSQL> split = ExtractSQL(sql);
        if (!split) split = std::make_unique<TBVSelectSQL>();
        const QStringList keyList = keyNames(keys);
        QStringList insCols, insVals, updSets, keyConds, selList;
        for (const TBVFieldDef& d : fields) {
            if (d.FieldName.isEmpty()) continue;
            if (TextUpperCase(d.TableName) == TextUpperCase(table)) {
                // Key conditions compare with OLD_ parameters, so updates and deletes find the row
                // by its key before the edit.
                if (keyList.contains(TextUpperCase(d.FieldName))) keyConds << d.FieldName + QStringLiteral(" = :OLD_") + d.FieldName;
                // Calculated fields stay out of INSERT and UPDATE but still appear in the select
                // list.
                if (!(d.Options & (fdoCalculated | fdoInternalCalc))) {
                    insCols << d.FieldName;
                    insVals << QStringLiteral(":") + d.FieldName;
                    updSets << d.FieldName + QStringLiteral(" = :") + d.FieldName;
                }
            }
            // Calculated fields are not qualified with a table name. For example, fields ID and
            // NOME of table CLIENTE with key "id" give UPDATE CLIENTE SET ID = :ID, NOME = :NOME
            // WHERE ID = :OLD_ID.
            QString item = (d.Options & fdoCalculated) ? d.FieldName : d.TableName + QLatin1Char('.') + d.FieldName;
            if (!d.FieldAlias.isEmpty()) item += QStringLiteral(" AS ") + d.FieldAlias;
            selList << item;
        }
        const QString keyCond = keyConds.join(QStringLiteral(" AND "));
        TBVUpdateSQL& u = *q->UpdateObject();
        // A new row never overwrites a stored one: a key that exists is refused by the server.
        u.InsertSQL = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + insCols.join(QStringLiteral(", ")) +
                      QStringLiteral(") VALUES (") + insVals.join(QStringLiteral(", ")) + QStringLiteral(")");
        u.ModifySQL = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + updSets.join(QStringLiteral(", ")) +
                      QStringLiteral(" WHERE ") + keyCond;
        u.DeleteSQL = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + keyCond;
        QString where;
        if (split->WhereClause.isEmpty()) where = QStringLiteral("WHERE ") + keyCond;
        else where = QStringLiteral("WHERE (") + TextTrim(split->WhereClause.mid(5)) + QStringLiteral(") AND ") + keyCond;
        u.RefreshSQL = QStringLiteral("SELECT ") + selList.join(QStringLiteral(", ")) + QLatin1Char(' ') + split->FromClause +
                       QLatin1Char(' ') + where + QLatin1Char(' ') + split->GroupByClause + QLatin1Char(' ') +
                       split->HavingClause + QLatin1Char(' ') + split->OrderByClause;
        q->SetSQL(sql);
        // Parameter aliases are registered only for fields of the updated table that have an
        // alias.
        for (const TBVFieldDef& d : fields)
            if (!d.FieldName.isEmpty() && !d.FieldAlias.isEmpty() && TextUpperCase(d.TableName) == TextUpperCase(table))
                q->AddParamAlias(d.FieldName, d.FieldAlias);
        q->CreateFieldsFromQuery();
        for (const TBVFieldDef& d : fields) {
            if (d.FieldName.isEmpty()) continue;
            // Fields are looked up by alias when one is set, since that is the name the query
            // gives the column.
            const QString name = d.FieldAlias.isEmpty() ? d.FieldName : d.FieldAlias;
            TBVField& f = q->FieldByName(name);
            f.Required = false;
            if (!d.DisplayLabel.isEmpty()) f.SetDisplayLabel(d.DisplayLabel);
            if (d.Options & fdoCurrency) SetFieldCurrency(&f, true);
            if (!d.DisplayFormat.isEmpty()) SetFieldDisplayFormat(&f, d.DisplayFormat);
            if (!d.EditFormat.isEmpty()) SetFieldEditFormat(&f, d.EditFormat);
        }
        return 0;
    }, nullptr);
    return q;
}

void TBVDBManager::AddCalcFieldStr(TBVDataset* dataset, const QString& name, int size)
{
    guard(0, [&] {
        dataset->AddField(name, ftWideString, size, fkCalculated);
        return 0;
    }, nullptr);
}

void TBVDBManager::AddCalcFieldFloat(TBVDataset* dataset, const QString& name)
{
    guard(0, [&] {
        dataset->AddField(name, ftFloat, 0, fkCalculated);
        return 0;
    }, nullptr);
}

bool TBVDBManager::ApplyPost(TBVDataset* dataset)
{
    return guard(false, [&] {
        // Post runs only in edit or insert state; any other state shows an error and returns
        // false.
        if (dataset->State() == dsEdit || dataset->State() == dsInsert) {
            dataset->Post();
            return true;
        }
        DialogError(QStringLiteral("O dataset ") + dataset->objectName() + QStringLiteral(" não está em edição!"));
        return false;
    }, nullptr);
}

bool TBVDBManager::ApplyDelete(TBVDataset* dataset)
{
    return guard(false, [&] {
        dataset->Delete();
        return true;
    }, nullptr);
}

bool TBVDBManager::ExecuteSQL(const QString& sql, const TBVParams& params)
{
    int rows = 0;
    // The affected-row count is discarded.
    return ExecuteSQL(sql, rows, params);
}

bool TBVDBManager::ExecuteSQL(const QString& sql, int& rowsAffected, const TBVParams& params)
{
    bool ok = false;
    guard(0, [&] {
        QStringList names;
        auto stmt = Connection->PrepareNamed(sql, names, [&](const QString& n) {
            QVariant v;
            return DBParamValue(params, n, v);
        });
        std::vector<QVariant> values;
        // Values are gathered in the order PrepareNamed reported the names, so they line up with
        // the statement's parameters.
        for (const QString& n : names) {
            QVariant v;
            DBParamValue(params, n, v);
            values.push_back(v);
        }
        rowsAffected = int(stmt->Execute(values));
        return 0;
    }, &ok);
    return ok;
}

bool TBVDBManager::ExecuteSQLParamImage(const QString& sql, const QString& paramName, TFieldType, const QByteArray& data)
{
    bool ok = false;
    guard(0, [&] {
        const QString want = paramName.toUpper();
        QStringList names;
        // The name is upper-cased before the names are compared, and every name PrepareNamed
        // reports gets the same bytes.
        auto stmt = Connection->PrepareNamed(sql, names, [&](const QString& n) { return n == want; });
        std::vector<QVariant> values(size_t(names.size()), QVariant(data));
        stmt->Execute(values);
        return 0;
    }, &ok);
    return ok;
}

template <class T>
T TBVDBManager::getValue(const QString& sql, const TBVParams& params, bool* ok, T def,
                         const std::function<T(TBVField&)>& read, const std::source_location loc)
{
    return guard(def, [&]() -> T {
        TBVDataset q(Connection);
        q.SetSQL(sql);
        q.Params() = params;
        q.Open();
        // No column, no row or a null first value all return def without counting as a failure.
        if (q.FieldCount() > 0 && !q.IsEmpty() && !q.Fields(0)->IsNull()) return read(*q.Fields(0));
        return def;
    }, ok, loc);
}

int TBVDBManager::GetValueInteger(const QString& sql, const TBVParams& params, bool* ok)
{
    return getValue<int>(sql, params, ok, 0, [](TBVField& f) { return f.AsInteger(); });
}
TDateTime TBVDBManager::GetValueDate(const QString& sql, const TBVParams& params, bool* ok)
{
    // GetValueDate, GetValueTime and GetValueDatetime all return AsDateTime unchanged, so no part
    // of the value is dropped.
    return getValue<TDateTime>(sql, params, ok, 0, [](TBVField& f) { return f.AsDateTime(); });
}
TDateTime TBVDBManager::GetValueTime(const QString& sql, const TBVParams& params, bool* ok)
{
    return getValue<TDateTime>(sql, params, ok, 0, [](TBVField& f) { return f.AsDateTime(); });
}
TDateTime TBVDBManager::GetValueDatetime(const QString& sql, const TBVParams& params, bool* ok)
{
    return getValue<TDateTime>(sql, params, ok, 0, [](TBVField& f) { return f.AsDateTime(); });
}
QString TBVDBManager::GetValueString(const QString& sql, const TBVParams& params, bool* ok)
{
    return getValue<QString>(sql, params, ok, QString(), [](TBVField& f) { return f.AsString(); });
}
double TBVDBManager::GetValueNumber(const QString& sql, const TBVParams& params, bool* ok)
{
    return getValue<double>(sql, params, ok, 0.0, [](TBVField& f) { return f.AsFloat(); });
}
double TBVDBManager::GetTotalValue(const QString& sql, const TBVParams& params, bool* ok)
{
    // Reads exactly like GetValueNumber.
    return getValue<double>(sql, params, ok, 0.0, [](TBVField& f) { return f.AsFloat(); });
}
TBVNumeric TBVDBManager::GetValueNumeric(const QString& sql, const TBVParams& params, bool* ok)
{
    return getValue<TBVNumeric>(sql, params, ok, TBVNumeric(), [](TBVField& f) { return f.AsNumeric(); });
}

QString TBVDBManager::GetFieldListValues(const QString& sql, const TBVParams& params, bool* ok)
{
    return guard(QString(), [&] {
        TBVDataset q(Connection);
        q.SetSQL(sql);
        q.Params() = params;
        q.Open();
        QString out;
        if (q.FieldCount() == 0) return out;
        TBVField* f = q.Fields(0);
        // Walks every row of the first column. Nulls are skipped and each value ends with CRLF, so
        // rows A, null, B give "A\r\nB\r\n".
        while (!q.Eof()) {
            if (!f->IsNull()) out += f->AsString() + kCrLf;
            q.Next();
        }
        return out;
    }, ok);
}

QString TBVDBManager::GetSQLFromDataset(TBVDataset* dataset)
{
    return guard(QString(), [&] {
        if (!dataset || !dataset->IsQuery()) return QString();
        QString t = dataset->SQL();
        // Line breaks are normalised to LF, then every line, including the last, is written back
        // with CRLF.
        t.replace(kCrLf, QStringLiteral("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QString out;
        for (const QString& line : t.split(QLatin1Char('\n'))) out += line + kCrLf;
        return out;
    }, nullptr);
}

void TBVDBManager::SetSQLToDataset(TBVDataset* dataset, const QString& sql)
{
    guard(0, [&] {
        // The dataset is closed before the SQL changes and reopened only if it was open before. A
        // dataset that is not a query is just closed and reopened.
        const bool wasOpen = dataset->Active();
        if (wasOpen) dataset->Close();
        if (dataset->IsQuery()) dataset->SetSQL(sql);
        if (wasOpen) dataset->Open();
        return 0;
    }, nullptr);
}

// =============================================================================================
// SQL text
std::unique_ptr<TBVSelectSQL> TBVDBManager::ExtractSQL(const QString& sql)
{
    auto out = std::make_unique<TBVSelectSQL>();
    guard(0, [&] {
        QString t = sql;
        // Only CRLF becomes a space; keywords are matched with a single space on each side.
        t.replace(kCrLf, QStringLiteral(" "));
        const QString up = TextUpperCase(t);
        const std::vector<bool> top = topLevelMask(t);
        const QString kFrom = QStringLiteral(" FROM "), kWhere = QStringLiteral(" WHERE "),
                      kGroup = QStringLiteral(" GROUP BY "), kHaving = QStringLiteral(" HAVING "),
                      kOrder = QStringLiteral(" ORDER BY ");
        auto firstOf = [&](qsizetype from, std::initializer_list<QString> keys) -> qsizetype {
            for (const QString& k : keys) {
                const qsizetype p = findKeyword(up, top, k, from);
                if (p >= 0) return p;
            }
            return -1;
        };
        auto clause = [&](qsizetype start, std::initializer_list<QString> enders) -> QString {
            // The search starts one past the clause's own leading space, and the clause ends at
            // the earliest listed keyword that follows.
            const qsizetype end = firstOf(start + 1, enders);
            return end < 0 ? t.mid(start) : t.mid(start, end - start);
        };
        const qsizetype pFrom = findKeyword(up, top, kFrom, 0);
        if (pFrom >= 0) {
            // SelectClause is everything before FROM and stays empty without one. For example,
            // "SELECT A FROM T WHERE X=1 ORDER BY A" gives "SELECT A", "FROM T", "WHERE X=1" and
            // "ORDER BY A".
            out->SelectClause = t.left(pFrom);
            out->FromClause = clause(pFrom, {kWhere, kGroup, kHaving, kOrder});
        }
        const qsizetype pWhere = findKeyword(up, top, kWhere, 0);
        if (pWhere >= 0) out->WhereClause = clause(pWhere, {kGroup, kHaving, kOrder});
        const qsizetype pGroup = findKeyword(up, top, kGroup, 0);
        if (pGroup >= 0) out->GroupByClause = clause(pGroup, {kHaving, kOrder});
        const qsizetype pHaving = findKeyword(up, top, kHaving, 0);
        if (pHaving >= 0) out->HavingClause = clause(pHaving, {kOrder});
        const qsizetype pOrder = findKeyword(up, top, kOrder, 0);
        // ORDER BY always runs to the end of the text.
        if (pOrder >= 0) out->OrderByClause = t.mid(pOrder);
        out->SelectClause = TextTrim(out->SelectClause);
        out->FromClause = TextTrim(out->FromClause);
        out->WhereClause = TextTrim(out->WhereClause);
        out->GroupByClause = TextTrim(out->GroupByClause);
        out->HavingClause = TextTrim(out->HavingClause);
        out->OrderByClause = TextTrim(out->OrderByClause);
        return 0;
    }, nullptr);
    return out;
}

QString TBVDBManager::CombineSQL(const TBVSelectSQL& s)
{
    return guard(QString(), [&] {
        // SELECT and FROM are always written; empty optional clauses are skipped; each line ends
        // in CRLF.
        QString out = s.SelectClause + kCrLf + s.FromClause + kCrLf;
        for (const QString* c : {&s.WhereClause, &s.GroupByClause, &s.HavingClause, &s.OrderByClause})
            if (!c->isEmpty()) out += *c + kCrLf;
        return out;
    }, nullptr);
}

QString TBVDBManager::AddConditionToSQL(const QString& sql, const QString& condition)
{
    return guard(QString(), [&] {
        // The existing condition goes in parentheses, so a top-level OR in it cannot leak rows
        // past the added condition (often a company-sharing filter).
        const QString trimmed = TextTrim(sql);
        // The input may be just a WHERE clause and not a full query. In that case only that clause
        // is rebuilt and returned.
        if (TextUpperCase(trimmed).startsWith(QLatin1String("WHERE"))) {
            const QString old = TextTrim(trimmed.mid(5));
            if (old.isEmpty()) return QStringLiteral("WHERE ") + condition;
            // For example, "WHERE A=1 OR B=2" with "EMP=3" becomes "WHERE (A=1 OR B=2) AND
            // (EMP=3)".
            return QStringLiteral("WHERE (") + old + QStringLiteral(") AND (") + condition + QStringLiteral(")");
        }
        std::unique_ptr<TBVSelectSQL> s = ExtractSQL(sql);
        if (!s->WhereClause.isEmpty())
            s->WhereClause = QStringLiteral("WHERE (") + TextTrim(s->WhereClause.mid(5)) + QStringLiteral(") AND (") +
                             condition + QStringLiteral(")");
        else
            s->WhereClause = QStringLiteral("WHERE ") + condition;
        return CombineSQL(*s);
    }, nullptr);
}

int TBVDBManager::RecordCount(const QString& from)
{
    // from is appended after FROM as given, so it may carry joins and a WHERE.
    return GetValueInteger(QStringLiteral("SELECT COUNT(*) AS TOTAL FROM ") + from);
}

int TBVDBManager::RecordCountFromDataset(TBVDataset* dataset, const QString& fieldName)
{
    return guard(0, [&] {
        if (!dataset || !dataset->Active() || dataset->RecordCount() == 0) return 0;
        std::unique_ptr<TBVSelectSQL> s = ExtractSQL(GetSQLFromDataset(dataset));
        // A grouped query is counted by fetching all rows with Last. The previous position is then
        // restored when its bookmark is still valid.
        if (!s->GroupByClause.isEmpty()) {
            const TBookmark b = dataset->GetBookmark();
            dataset->Last();
            if (dataset->BookmarkValid(b)) dataset->GotoBookmark(b);
            return dataset->RecordCount();
        }
        // Otherwise the select list becomes a COUNT, and ORDER BY is dropped before the query runs
        // with the dataset's own params.
        s->SelectClause = TextTrim(fieldName).isEmpty()
                              ? QStringLiteral("SELECT COUNT(*) AS TOTAL")
                              : QStringLiteral("SELECT COUNT(") + fieldName + QStringLiteral(") AS TOTAL");
        s->OrderByClause.clear();
        bool ok = false;
        const double v = GetTotalValue(CombineSQL(*s), dataset->Params(), &ok);
        // Re-raising makes the outer guard return 0 with the count query's message.
        if (!ok) RaiseError(lastError_);
        return int(std::llround(v));
    }, nullptr);
}

int TBVDBManager::AutoIncrementField(const QString& fieldName, const QString& tableName, int maxLength)
{
    // Only all-digit values count toward the maximum. For example, '7', '12' and 'A3' give 12, so
    // the result is 13.
    QString sql = QStringLiteral("SELECT MAX(CAST(") + fieldName + QStringLiteral(" AS NUMERIC(18,0))) FROM ") + tableName +
                  QStringLiteral(" WHERE ") + fieldName + QStringLiteral(" SIMILAR TO '[0-9]+'");
    if (maxLength > 0)
        sql += QStringLiteral(" AND CHAR_LENGTH(") + fieldName + QStringLiteral(")  < ") + QString::number(maxLength + 1);
    // With no matching rows the maximum is null, GetTotalValue returns 0, and the result is 1.
    return int(std::llround(GetTotalValue(sql))) + 1;
}

// =============================================================================================
// Field conversions and formats
QString FieldToSql(TBVField* field)
{
    QString built;
    return dbGuardFree(QString(), [&] {
        // A null value is written as the unquoted word NULL.
        if (field->IsNull()) return QStringLiteral("NULL");
        const TFieldType t = field->DataType();
        if (FieldAsImage(field) || t == ftBytes || t == ftVarBytes) {
            // Binary values become a hex literal; bytes 01 and AB give X'01AB'.
            built = QStringLiteral("X'") + QString::fromLatin1(field->AsBytes().toHex().toUpper()) + QStringLiteral("'");
            return built;
        }
        built = field->AsString();
        if (t == ftDate) {
            built = sqlDate(field->AsDateTime());
        } else if (t == ftTime) {
            TDateTime day;
            int h, m, s, ms;
            splitTime(field->AsDateTime(), day, h, m, s, ms);
            // Time values keep hours, minutes and seconds only; milliseconds are dropped.
            built = twoDigits(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + twoDigits(s);
        } else if (t == ftDateTime || t == ftTimeStamp) {
            TDateTime day;
            int h, m, s, ms;
            splitTime(field->AsDateTime(), day, h, m, s, ms);
            // Date-time values are written as the date, a space and HH:MM:SS:mmm, with a colon
            // before the milliseconds.
            built = sqlDate(day) + QLatin1Char(' ') + twoDigits(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') +
                    twoDigits(s) + QLatin1Char(':') + QString::number(ms).rightJustified(3, QLatin1Char('0'));
        } else if (FieldAsNumber(field)) {
            // Exact types keep their decimal text; float types go through DBFloatText.
            built = FieldTypeIsExact(t) ? field->AsNumeric().ToString() : DBFloatText(field->AsFloat());
        }
        // Text, date, time and timestamp values are quoted with inner quotes doubled, so O'Brien
        // becomes 'O''Brien'.
        if (FieldAsQuoted(field)) built = QStringLiteral("'") + QString(built).replace(QStringLiteral("'"), QStringLiteral("''")) + QStringLiteral("'");
        return built;
    });
}

bool FieldAsString(TBVField* f)
{
    return dbGuardFree(false, [&] { return FieldTypeIsText(f->DataType()); });
}
bool FieldAsDate(TBVField* f)
{
    return dbGuardFree(false, [&] { return f->DataType() == ftDate; });
}
bool FieldAsTime(TBVField* f)
{
    return dbGuardFree(false, [&] { return f->DataType() == ftTime; });
}
bool FieldAsTimeStamp(TBVField* f)
{
    return dbGuardFree(false, [&] { return f->DataType() == ftDateTime || f->DataType() == ftTimeStamp; });
}
bool FieldAsNumber(TBVField* f)
{
    return dbGuardFree(false, [&] {
        const TFieldType t = f->DataType();
        // Integer types are not counted as numbers here, while FieldAsNumberType below counts
        // every float and exact type.
        return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd;
    });
}
bool FieldAsLongint(TBVField* f)
{
    return dbGuardFree(false, [&] { return FieldTypeIsInteger(f->DataType()); });
}
bool FieldAsQuoted(TBVField* f)
{
    return dbGuardFree(false, [&] { return FieldAsString(f) || FieldAsDate(f) || FieldAsTime(f) || FieldAsTimeStamp(f); });
}
bool FieldAsImage(TBVField* f)
{
    return dbGuardFree(false, [&] { return f->DataType() == ftBlob || f->DataType() == ftGraphic; });
}
bool FieldAsDateTimeType(TBVField* f)
{
    return dbGuardFree(false, [&] { return FieldTypeIsDateTime(f->DataType()); });
}
bool FieldAsNumberType(TBVField* f)
{
    return dbGuardFree(false, [&] { return isFloatClass(f->DataType()); });
}
bool FieldAsLongintType(TBVField* f)
{
    return dbGuardFree(false, [&] { return FieldTypeIsInteger(f->DataType()); });
}

QString GetFieldEditFormat(TBVField* f)
{
    return dbGuardFree(QString(), [&] {
        const TFieldType t = f->DataType();
        if (isNumericClass(t)) return f->EditFormat;
        // Date and time fields return the regional short format, and any other date-time type
        // returns "c"; text fields return nothing.
        if (t == ftDate) return FormatSettings().ShortDateFormat;
        if (t == ftTime) return FormatSettings().ShortTimeFormat;
        if (FieldTypeIsDateTime(t)) return QStringLiteral("c");
        return QString();
    });
}

void SetFieldEditFormat(TBVField* f, const QString& format)
{
    dbGuardVoid([&] {
        // Only numeric types accept an edit format; other types ignore the call.
        if (isNumericClass(f->DataType()) && f->EditFormat != format) f->EditFormat = format;
    });
}

QString GetFieldDisplayFormat(TBVField* f)
{
    return dbGuardFree(QString(), [&] {
        const TFieldType t = f->DataType();
        if (isNumericClass(t) || FieldTypeIsDateTime(t)) return f->DisplayFormat;
        return QString();
    });
}

void SetFieldDisplayFormat(TBVField* f, const QString& format)
{
    dbGuardVoid([&] {
        const TFieldType t = f->DataType();
        // Unlike the getter, date-time and timestamp fields keep their display format unchanged
        // here.
        if ((isNumericClass(t) || t == ftDate || t == ftTime) && f->DisplayFormat != format) f->DisplayFormat = format;
    });
}

bool GetFieldCurrency(TBVField* f)
{
    return dbGuardFree(false, [&] { return isFloatClass(f->DataType()) && f->Currency; });
}

void SetFieldCurrency(TBVField* f, bool value)
{
    dbGuardVoid([&] {
        // The currency flag is set only on float and exact types.
        if (isFloatClass(f->DataType())) f->Currency = value;
    });
}

// =============================================================================================
// TFormConexao
void TFormConexao::CreateControls()
{
    dbGuardVoid([&] {
        controls_.clear();
        // Mode 2 shows every field; any other mode shows only the host.
        const bool all = Mode == 2;
        auto add = [&](const QString& name, const QString& caption, bool visible, const QString& value) {
            TFormConexaoControl c;
            c.Name = name;
            c.Caption = caption;
            c.Visible = visible;
            c.Value = value;
            controls_.push_back(c);
            // The pointer into the vector stays valid only until the next push_back, so it is used
            // at once.
            return &controls_.back();
        };
        add(QStringLiteral("edip"), QStringLiteral("Nome ou IP do Servidor:"), true, Manager->HostName);
        add(QStringLiteral("edlocal"), QStringLiteral("Caminho do banco de dados:"), all, Manager->Database);
        add(QStringLiteral("edprotocolo"), QStringLiteral("Protocolo:"), all, Manager->Protocol);
        add(QStringLiteral("edporta"), QStringLiteral("Porta:"), all, QString::number(Manager->Port))->DigitsOnly = true;
        add(QStringLiteral("edusuario"), QStringLiteral("Usuário:"), all, Manager->User);
        add(QStringLiteral("edsenha"), QStringLiteral("Senha:"), all, Manager->Password)->PasswordChar = QLatin1Char('*');
    });
}

bool TFormConexao::ValidForm(const QVariantMap& values)
{
    return dbGuardFree(false, [&] {
        for (const TFormConexaoControl& c : controls_) {
            if (!c.Visible || !c.DigitsOnly) continue;
            // Only visible digit-only fields are checked, and a blank one passes so the port stays
            // as it was.
            const QString text = TextTrim(values.value(c.Name, c.Value).toString());
            if (text.isEmpty()) continue;
            bool ok = true;
            for (QChar ch : text) ok = ok && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
            qint64 port = 0;
            // The five-digit limit is checked before parsing, so a long digit string is refused
            // before it reaches the 1 to 65535 range test.
            if (ok) ok = text.size() <= 5 && TryStrToInt(text, port) && port >= 1 && port <= 65535;
            if (!ok) {
                DialogError(QStringLiteral("Valor inválido no campo \"") + c.Caption +
                            QStringLiteral("\": informe um número entre 1 e 65535!"));
                return false;
            }
        }
        return true;
    });
}

void TFormConexao::Confirmed(const QVariantMap& values)
{
    dbGuardVoid([&] {
        for (const TFormConexaoControl& c : controls_) {
            if (!c.Visible) continue;
            // A name missing from the answer falls back to the control's initial value.
            const QString v = values.value(c.Name, c.Value).toString();
            if (c.Name == QLatin1String("edip")) Manager->HostName = v;
            else if (c.Name == QLatin1String("edlocal")) Manager->Database = v;
            else if (c.Name == QLatin1String("edprotocolo")) Manager->Protocol = v;
            else if (c.Name == QLatin1String("edporta")) {
                // A blank port leaves Port unchanged.
                if (!TextTrim(v).isEmpty()) Manager->Port = TextTrim(v).toInt();
            } else if (c.Name == QLatin1String("edusuario")) Manager->User = v;
            else if (c.Name == QLatin1String("edsenha")) Manager->Password = v;
        }
    });
}

QVariant TFormConexao::showWindow(const TDialogRequest& req)
{
    // The plain window of the dialog for a person: OK on F2 (Enter does not confirm), Cancel on Esc.
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("TFormConexao"));
    dlg.setWindowTitle(req.caption);
    dlg.setFixedWidth(Width);
    auto* layout = new QVBoxLayout(&dlg);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    std::vector<QLineEdit*> edits;
    for (const TFormConexaoControl& c : controls_) {
        if (!c.Visible) continue;
        auto* ed = new QLineEdit(req.values.value(c.Name).toString(), &dlg);
        ed->setObjectName(c.Name);
        // The validator lets only digits be typed in the port field.
        if (c.DigitsOnly) ed->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ed));
        if (!c.PasswordChar.isNull()) ed->setEchoMode(QLineEdit::Password);
        form->addRow(new QLabel(c.Caption, &dlg), ed);
        edits.push_back(ed);
    }
    auto* buttons = new QHBoxLayout();
    auto* ok = new QPushButton(QStringLiteral("OK (F2)"), &dlg);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar (ESC)"), &dlg);
    ok->setObjectName(QStringLiteral("btOk"));
    cancel->setObjectName(QStringLiteral("btCancel"));
    for (QPushButton* b : {ok, cancel}) {
        // Both flags are cleared on both buttons, because a default or auto-default button would
        // take the Enter key.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), &dlg);
    QObject::connect(f2, &QShortcut::activated, &dlg, &QDialog::accept);
    // Cancel returns an invalid QVariant, which Execute treats as a cancel.
    if (dlg.exec() != QDialog::Accepted) return QVariant();
    QVariantMap values;
    // Values are keyed by object name, which is the control name.
    for (QLineEdit* ed : edits) values.insert(ed->objectName(), ed->text());
    return values;
}

bool TFormConexao::Execute(int mode)
{
    return dbGuardFree(false, [&] {
        Mode = mode;
        CreateControls();
        TDialogRequest req;
        req.kind = TDialogKind::Input;
        req.name = QStringLiteral("TFormConexao");
        req.caption = Title();
        QStringList captions;
        for (const TFormConexaoControl& c : controls_) {
            if (!c.Visible) continue;
            captions << c.Caption;
            req.values.insert(c.Name, c.Value);
        }
        req.text = captions.join(kCrLf);
        for (;;) {
            // A scripted provider answers in place of the window.
            const QVariant answer = DialogProvider()->Scripted() ? DialogAsk(req) : showWindow(req);
            if (!answer.isValid() || answer.typeId() != QMetaType::QVariantMap) {
                Canceled();
                return false;
            }
            // The answer is merged into the current values, and only known names are taken, so
            // extra keys are ignored.
            QVariantMap values = req.values;
            const QVariantMap given = answer.toMap();
            for (auto it = given.constBegin(); it != given.constEnd(); ++it)
                if (values.contains(it.key())) values.insert(it.key(), it.value());
            if (!ValidForm(values)) {
                req.values = values;   // the dialog stays open with what was typed
                continue;
            }
            Confirmed(values);
            return true;
        }
    });
}

// =============================================================================================
// TBVMemoryDataset
TBVMemoryDataset::~TBVMemoryDataset() = default;

void TBVMemoryDataset::Start()
{
    dbGuardVoid([&] {
        // Each call replaces the previous dataset and data source with new ones.
        Dataset = std::make_unique<TBVDataset>();
        DataSource = std::make_unique<TBVDataSource>(Dataset.get());
    });
}

TFieldDef* TBVMemoryDataset::AddField(const QString& name, TFieldType type, int size)
{
    return dbGuardFree(static_cast<TFieldDef*>(nullptr), [&] {
        if (!Dataset) RaiseError(QStringLiteral("O dataset em memória não foi iniciado!"));
        TFieldDef d;
        d.Name = name;
        d.DataType = type;
        // The size is cut to 16 bits, so 70000 becomes 4464; zero or negative sizes give 0.
        d.Size = size > 0 ? int(quint16(size)) : 0;
        Dataset->FieldDefs().push_back(d);
        return &Dataset->FieldDefs().back();
    });
}

void TBVMemoryDataset::Open()
{
    dbGuardVoid([&] {
        if (!Dataset) RaiseError(QStringLiteral("O dataset em memória não foi iniciado!"));
        // Closing first lets Open run whether or not the dataset was already active.
        Dataset->Close();
        Dataset->Open();
    });
}

void TBVMemoryDataset::Empty()
{
    dbGuardVoid([&] {
        if (!Dataset) RaiseError(QStringLiteral("O dataset em memória não foi iniciado!"));
        if (Dataset->Active()) Dataset->EmptyRows();
    });
}

void TBVMemoryDataset::Finish()
{
    dbGuardVoid([&] {
        // Calling this without Start does nothing.
        if (!Dataset) return;
        Dataset->Close();
        // The data source is released before the dataset it was created with.
        DataSource.reset();
        Dataset.reset();
    });
}

// =============================================================================================
// TMemoryLookup
TMemoryLookup::TMemoryLookup() = default;
// The destructor runs DestroyLookup, so a lookup that was never destroyed explicitly is still torn
// down.
TMemoryLookup::~TMemoryLookup() { DestroyLookup(); }

void TMemoryLookup::CreateLookup(TBVDBManager* manager, QComboBox* combo, const QString& listField, const QString& keyField,
                                 const QString& sql)
{
    dbGuardVoid([&] {
        keyField_ = keyField;
        keyStore_ = std::make_unique<TBVMemoryDataset>();
        // The key store is a one-field memory dataset left in edit state. This happens before the
        // binder is built, so the binder writes the selected key into it.
        keyStore_->Start();
        keyStore_->AddField(keyField, ftString, 36);
        keyStore_->Open();
        keyStore_->Dataset->Edit();
        listQuery_ = manager->CreateQuery(sql);
        listQuery_->Open();
        listSource_ = std::make_unique<TBVDataSource>(listQuery_.get());
        binder_ = std::make_unique<TBVLookupComboBinder>(combo, listQuery_.get(), listField, keyField,
                                                         keyStore_->Dataset.get(), keyField);
    });
}

QString TMemoryLookup::GetLookupValue()
{
    return dbGuardFree(QString(), [&] {
        // Before CreateLookup, or after DestroyLookup, the value is empty.
        if (!keyStore_ || !keyStore_->Dataset) return QString();
        TBVField& f = keyStore_->Dataset->FieldByName(keyField_);
        return f.IsNull() ? QString() : f.AsString();
    });
}

void TMemoryLookup::DestroyLookup()
{
    dbGuardVoid([&] {
        // The binder goes first because it refers to both datasets. The list query is closed
        // before its source and the query are freed. A second call finds every member empty and
        // does nothing.
        binder_.reset();
        if (keyStore_) keyStore_->Finish();
        keyStore_.reset();
        if (listQuery_) listQuery_->Close();
        listSource_.reset();
        listQuery_.reset();
    });
}
