// Database manager: metadata from the Firebird system tables, trigger switching, generators, the
// server's clock, reopening a dataset on its row, and copying a row as text or as a statement.
#include "libDBMetadata.h"

#include "libDB.h"
#include "libText.h"

using db_detail::metaGuard;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// User tables: the condition on RDB$RELATIONS under the alias R.
const QString kUserTable = QStringLiteral("R.RDB$RELATION_TYPE = 0 AND R.RDB$SYSTEM_FLAG = 0");

// Runs a query and answers its first column, one trimmed value a line, each followed by CR LF.
QString nameList(TBVDBManager& m, const QString& sql, const TBVParams& params = {})
{
    std::unique_ptr<TBVDataset> q = m.CreateQuery(sql, true, params);
    q->Open();
    QString out;
    while (!q->Eof()) {
        out += TextTrim(q->Fields(0)->AsString()) + kCrLf;
        q->Next();
    }
    return out;
}

TBVParams nameParam(const QString& name) { return {{QStringLiteral("NOME"), name}}; }

// The record-copy text's escape: a backslash before ";" and before a backslash.
QString escapeValue(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (QChar c : v) {
        if (c == QLatin1Char(';') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Reads one value from 'text' at 'pos' up to the first unescaped ";". False (and 'pos' unchanged)
// when no ";" is left.
bool readValue(const QString& text, qsizetype& pos, QString& value)
{
    QString v;
    for (qsizetype i = pos; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            v += text[++i];
        } else if (c == QLatin1Char(';')) {
            value = v;
            pos = i + 1;
            return true;
        } else {
            v += c;
        }
    }
    return false;
}

// The key fields of a table query: the ":OLD_" parameters of its delete statement, each found
// as the field that shows that column of the table (under an alias too). Empty when the dataset
// has no update statements or a key column is not among its fields.
std::vector<TBVField*> keyFieldsOf(TBVDataset* d)
{
    std::vector<TBVField*> out;
    TBVUpdateSQL* u = d->UpdateObject();
    if (!u) return out;
    const QString del = u->DeleteSQL;
    const QString up = TextUpperCase(del);
    QString table;
    const QString kDelete = QStringLiteral("DELETE FROM ");
    const qsizetype pd = up.indexOf(kDelete);
    if (pd >= 0) {
        qsizetype e = pd + kDelete.size();
        while (e < up.size() && !up[e].isSpace()) ++e;
        table = up.mid(pd + kDelete.size(), e - pd - kDelete.size());
    }
    const QString kOld = QStringLiteral(":OLD_");
    for (qsizetype p = up.indexOf(kOld); p >= 0; p = up.indexOf(kOld, p + 1)) {
        qsizetype e = p + kOld.size();
        while (e < up.size() && (up[e].isLetterOrNumber() || up[e] == QLatin1Char('_') || up[e] == QLatin1Char('$'))) ++e;
        const QString column = up.mid(p + kOld.size(), e - p - kOld.size());
        TBVField* found = nullptr;
        for (int i = 0; i < d->FieldCount() && !found; ++i)
            if (TextUpperCase(d->Fields(i)->Origin) == table + QLatin1Char('.') + column) found = d->Fields(i);
        if (!found) found = d->FindField(column);
        if (!found) return {};
        out.push_back(found);
    }
    return out;
}

}   // namespace

QString db_detail::QuoteIdentifier(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// =============================================================================================
// Metadata
QString TBVDBManager::GetTableNames()
{
    return metaGuard(QString(), [&] {
        return nameList(*this, QStringLiteral("SELECT R.RDB$RELATION_NAME AS TNAME FROM RDB$RELATIONS R WHERE ") + kUserTable);
    }, &lastError_, &failed_);
}

QString TBVDBManager::GetFieldNames(const QString& tableName)
{
    return metaGuard(QString(), [&] {
        return nameList(*this,
                        QStringLiteral("SELECT RDB$FIELD_NAME AS FNAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :NOME"),
                        nameParam(tableName));
    }, &lastError_, &failed_);
}

QString TBVDBManager::GetKeyFieldNames(const QString& tableName)
{
    return metaGuard(QString(), [&] {
        // The primary key's columns only (a foreign or unique key is no key of the row), named
        // or not, in the key's own order.
        return nameList(*this,
                        QStringLiteral("SELECT S.RDB$FIELD_NAME AS KNAME FROM RDB$RELATION_CONSTRAINTS C "
                                       "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                                       "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = C.RDB$RELATION_NAME "
                                       "WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND C.RDB$RELATION_NAME = :NOME AND ") +
                            kUserTable + QStringLiteral(" ORDER BY S.RDB$FIELD_POSITION"),
                        nameParam(tableName));
    }, &lastError_, &failed_);
}

QString TBVDBManager::GetGeneratorNames()
{
    return metaGuard(QString(), [&] {
        return nameList(*this, QStringLiteral("SELECT RDB$GENERATOR_NAME AS GNAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0"));
    }, &lastError_, &failed_);
}

bool TBVDBManager::TableExists(const QString& tableName)
{
    return metaGuard(false, [&] {
        return !GetValueString(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOME"),
                               nameParam(tableName))
                    .isEmpty();
    }, &lastError_, &failed_);
}

bool TBVDBManager::FieldExists(const QString& fieldName, const QString& tableName)
{
    return metaGuard(false, [&] {
        return !GetValueString(QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS "
                                              "WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :CAMPO"),
                               {{QStringLiteral("TABELA"), tableName}, {QStringLiteral("CAMPO"), fieldName}})
                    .isEmpty();
    }, &lastError_, &failed_);
}

bool TBVDBManager::TriggerExists(const QString& triggerName)
{
    return metaGuard(false, [&] {
        return !GetValueString(QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :NOME"),
                               nameParam(triggerName))
                    .isEmpty();
    }, &lastError_, &failed_);
}

// =============================================================================================
// Triggers and generators
void TBVDBManager::EnableTriggers(bool active, const QString& tableName)
{
    metaGuard(0, [&] {
        struct Trigger {
            QString name;
            bool active;
        };
        std::vector<Trigger> matched;
        {
            std::unique_ptr<TBVDataset> q = CreateQuery(
                QStringLiteral("SELECT T.RDB$TRIGGER_NAME, T.RDB$RELATION_NAME, T.RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS T "
                               "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = T.RDB$RELATION_NAME "
                               "WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 AND ") +
                kUserTable);
            q->Open();
            const QString wanted = TextUpperCase(TextTrim(tableName));
            while (!q->Eof()) {
                const QString relation = TextTrim(q->Fields(1)->AsString());
                if (wanted.isEmpty() || TextUpperCase(relation) == wanted)
                    matched.push_back({TextTrim(q->Fields(0)->AsString()), q->Fields(2)->AsInteger() == 0});
                q->Next();
            }
        }
        for (const Trigger& t : matched) {
            bool want = active;
            if (active) {
                // Back to the state recorded when it was switched off; active without a record.
                want = triggerStates_.value(t.name, true);
                triggerStates_.remove(t.name);
            } else if (!triggerStates_.contains(t.name)) {
                triggerStates_.insert(t.name, t.active);
            }
            if (want == t.active) continue;
            // A failing statement is reported by ExecuteSQL; the next trigger still goes.
            ExecuteSQL(QStringLiteral("ALTER TRIGGER ") + db_detail::QuoteIdentifier(t.name) +
                       (want ? QStringLiteral(" ACTIVE") : QStringLiteral(" INACTIVE")));
        }
        return 0;
    }, &lastError_, &failed_);
}

qint64 TBVDBManager::IncGenerator(const QString& generatorName, qint64 increment)
{
    return metaGuard(qint64(0), [&] {
        std::unique_ptr<TBVDataset> q = CreateQuery(QStringLiteral("SELECT GEN_ID(") + generatorName + QLatin1Char(',') +
                                                    QString::number(increment) + QStringLiteral(") AS TOTAL FROM RDB$DATABASE"));
        q->Open();
        if (q->IsEmpty()) return qint64(0);
        return q->FieldByName(QStringLiteral("TOTAL")).AsLargeInt();
    }, &lastError_, &failed_);
}

// =============================================================================================
// Server clock
TDateTime TBVDBManager::CurrentDate()
{
    return GetValueDate(QStringLiteral("SELECT CURRENT_DATE AS DATA FROM RDB$DATABASE"));
}

TDateTime TBVDBManager::CurrentTime()
{
    return GetValueTime(QStringLiteral("SELECT CURRENT_TIME AS HORA FROM RDB$DATABASE"));
}

// =============================================================================================
// Datasets
void TBVDBManager::ReopenDataset(TBVDataset* dataset)
{
    metaGuard(0, [&] {
        if (!dataset) return 0;
        // A table query finds its row again by its key; other datasets return to the position.
        const std::vector<TBVField*> keys = dataset->Active() ? keyFieldsOf(dataset) : std::vector<TBVField*>();
        const bool byKey = !keys.empty() && !dataset->IsEmpty();
        QStringList names;
        QVariantList values;
        if (byKey)
            for (TBVField* f : keys) {
                names << f->FieldName();
                values << f->Value();
            }
        const TBookmark bookmark = dataset->GetBookmark();
        dataset->Close();
        dataset->Open();
        if (byKey) {
            // Locate leaves the first row current when the key is gone.
            dataset->Locate(names.join(QLatin1Char(';')), values.size() == 1 ? values.first() : QVariant(values));
        } else if (dataset->BookmarkValid(bookmark)) {
            dataset->GotoBookmark(bookmark);
        }
        return 0;
    }, &lastError_, &failed_);
}

QString TBVDBManager::UpdateOrInsert(TBVDataset* dataset, const QStringList& excluded)
{
    return metaGuard(QString(), [&] {
        std::unique_ptr<TBVSelectSQL> split = ExtractSQL(GetSQLFromDataset(dataset));
        QString from = TextTrim(TextUpperCase(split->FromClause));
        const qsizetype p = from.indexOf(QStringLiteral("FROM "));
        if (p >= 0) from.remove(p, 5);
        qsizetype end = 0;
        while (end < from.size() && !from[end].isSpace()) ++end;
        const QString table = from.left(end);
        QStringList names, values;
        for (int i = 0; i < dataset->FieldCount(); ++i) {
            TBVField* f = dataset->Fields(i);
            if (excluded.contains(f->FieldName())) continue;
            names << f->FieldName();
            values << FieldToSql(f);
        }
        return QStringLiteral("UPDATE OR INSERT INTO ") + table + QStringLiteral(" ( ") + names.join(QStringLiteral(", ")) +
               QStringLiteral(" ) VALUES ( ") + values.join(QStringLiteral(", ")) + QStringLiteral(" ) ");
    }, &lastError_, &failed_);
}

QString TBVDBManager::CloneRecordToStr(TBVDataset* dataset, const QStringList& excluded)
{
    QString out;
    return metaGuard(QString(), [&] {
        for (int i = 0; i < dataset->FieldCount(); ++i) {
            TBVField* f = dataset->Fields(i);
            if (excluded.contains(f->FieldName())) continue;
            out += escapeValue(f->Text()) + QLatin1Char(';');
        }
        return out;
    }, &lastError_, &failed_);
}

void TBVDBManager::CloneStrToRecord(TBVDataset* dataset, const QStringList& excluded, const QString& text)
{
    metaGuard(0, [&] {
        qsizetype pos = 0;
        for (int i = 0; i < dataset->FieldCount(); ++i) {
            TBVField* f = dataset->Fields(i);
            if (excluded.contains(f->FieldName())) continue;
            QString value;
            if (!readValue(text, pos, value)) value.clear();
            f->SetText(value);
        }
        return 0;
    }, &lastError_, &failed_);
}

QString TBVDBManager::GetFieldValuesFromDataset(TBVDataset* dataset)
{
    QString out;
    return metaGuard(QString(), [&] {
        for (int i = 0; i < dataset->FieldCount(); ++i) {
            TBVField* f = dataset->Fields(i);
            if (f->IsNull()) continue;
            out += f->FieldName() + QStringLiteral(" = ") + f->Text() + kCrLf;
        }
        return TextTrim(out);
    }, &lastError_, &failed_);
}
