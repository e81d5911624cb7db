// The database manager's metadata operations: table, field, key, trigger and generator names from
// the Firebird system tables, and switching triggers on and off.
#include "libDB.h"

#include "libText.h"
#include "libtrace.h"

namespace {

// Written after each name, so a non-empty list ends with CR LF and an empty result is an empty
// string.
const QString kCrLf = QStringLiteral("\r\n");

// The trimmed values of one column, each followed by CR LF, in the order the server gives them.
QString NameList(TBVDBManager& m, const QString& sql, const QString& column, const TBVParams& params = {})
{
    std::unique_ptr<TBVDataset> q = m.CreateQuery(sql, true, params);
    q->Open();
    QString out;
    // Names are trimmed because the system-table name columns are fixed-width and padded with
    // blanks.
    for (q->First(); !q->Eof(); q->Next()) out += q->FieldByName(column).AsString().trimmed() + kCrLf;
    q->Close();
    return out;
}

// Maps the trigger type codes listed here to the event clause of a CREATE TRIGGER statement. Any
// other code gives an empty string, and EnableTriggers skips that trigger.
QString TriggerEventWords(int type)
{
    switch (type) {
    case 1: return QStringLiteral("BEFORE INSERT");
    case 2: return QStringLiteral("AFTER INSERT");
    case 3: return QStringLiteral("BEFORE UPDATE");
    case 4: return QStringLiteral("AFTER UPDATE");
    case 5: return QStringLiteral("BEFORE DELETE");
    case 6: return QStringLiteral("AFTER DELETE");
    case 17: return QStringLiteral("BEFORE INSERT OR UPDATE");
    case 18: return QStringLiteral("AFTER INSERT OR UPDATE");
    case 25: return QStringLiteral("BEFORE INSERT OR DELETE");
    case 26: return QStringLiteral("AFTER INSERT OR DELETE");
    case 27: return QStringLiteral("BEFORE UPDATE OR DELETE");
    case 28: return QStringLiteral("AFTER UPDATE OR DELETE");
    case 113: return QStringLiteral("BEFORE INSERT OR UPDATE OR DELETE");
    case 114: return QStringLiteral("AFTER INSERT OR UPDATE OR DELETE");
    default: return QString();
    }
}

}  // namespace

QString TBVDBManager::GetTableNames()
{
    // Lists the names of relations whose type and system flag are both 0, in the server's order.
    return guardedNoDepth(QString(), [&] {
        return NameList(*this,
                        QStringLiteral("SELECT RDB$RELATION_NAME AS TNAME FROM RDB$RELATIONS "
                                       "WHERE RDB$RELATION_TYPE = 0 AND RDB$SYSTEM_FLAG = 0"),
                        QStringLiteral("TNAME"));
    });
}

QString TBVDBManager::GetFieldNames(const QString& tableName)
{
    return guardedNoDepth(QString(), [&] {
        // The table name is bound as given, with no case folding, and the field names come in the
        // server's order.
        return NameList(*this,
                        QStringLiteral("SELECT RDB$FIELD_NAME AS FNAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TABELA"),
                        QStringLiteral("FNAME"), {{QStringLiteral("TABELA"), tableName}});
    });
}

QString TBVDBManager::GetKeyFieldNames(const QString& tableName)
{
    return guardedNoDepth(QString(), [&] {
        // Joins index segments to the constraint whose name equals the index name. There is no
        // filter on constraint type, so fields of every constraint the join matches are listed,
        // each once per segment.
        return NameList(*this,
                        QStringLiteral("SELECT S.RDB$FIELD_NAME AS KNAME FROM RDB$INDEX_SEGMENTS S "
                                       "JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = S.RDB$INDEX_NAME "
                                       "JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$CONSTRAINT_NAME = I.RDB$INDEX_NAME "
                                       "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME "
                                       "WHERE I.RDB$RELATION_NAME = :TABELA AND R.RDB$RELATION_TYPE = 0 "
                                       "AND R.RDB$SYSTEM_FLAG = 0"),
                        QStringLiteral("KNAME"), {{QStringLiteral("TABELA"), tableName}});
    });
}

QString TBVDBManager::GetGeneratorNames()
{
    return guardedNoDepth(QString(), [&] {
        // Lists only generators with a system flag of 0.
        return NameList(*this, QStringLiteral("SELECT RDB$GENERATOR_NAME AS GNAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0"),
                        QStringLiteral("GNAME"));
    });
}

bool TBVDBManager::TableExists(const QString& tableName)
{
    return guardedNoDepth(false, [&] {
        // Existence is judged by whether the lookup returns a non-empty value, and the name is
        // compared exactly as passed.
        return !GetValueString(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOME"),
                               {{QStringLiteral("NOME"), tableName}})
                    .isEmpty();
    });
}

bool TBVDBManager::FieldExists(const QString& fieldName, const QString& tableName)
{
    return guardedNoDepth(false, [&] {
        return !GetValueString(QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS "
                                              "WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :CAMPO"),
                               {{QStringLiteral("TABELA"), tableName}, {QStringLiteral("CAMPO"), fieldName}})
                    .isEmpty();
    });
}

bool TBVDBManager::TriggerExists(const QString& triggerName)
{
    return guardedNoDepth(false, [&] {
        return !GetValueString(QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :NOME"),
                               {{QStringLiteral("NOME"), triggerName}})
                    .isEmpty();
    });
}

// Rewrites each matching trigger with CREATE OR ALTER, keeping its event, position and source but
// switching it to ACTIVE or INACTIVE. An empty tableName covers every table.
void TBVDBManager::EnableTriggers(bool active, const QString& tableName)
{
    guardedNoDepth([&] {
        // Rows are copied out, so the reading query can be closed before any trigger is altered.
        struct Trigger { QString name, table, words; int sequence; QString source; };
        std::vector<Trigger> triggers;
        {
            std::unique_ptr<TBVDataset> q =
                CreateQuery(QStringLiteral("SELECT * FROM RDB$TRIGGERS WHERE RDB$TRIGGER_SOURCE IS NOT NULL"));
            q->Open();
            for (q->First(); !q->Eof(); q->Next()) {
                const QString table = q->FieldByName(QStringLiteral("RDB$RELATION_NAME")).AsString().trimmed();
                // Compares table names case-insensitively, so "clientes" matches CLIENTES.
                if (!tableName.isEmpty() && TextUpperCase(table) != TextUpperCase(tableName)) continue;
                const QString words = TriggerEventWords(int(q->FieldByName(QStringLiteral("RDB$TRIGGER_TYPE")).AsInteger()));
                // Drops triggers whose type code has no event words, since no statement could be
                // built for them.
                if (words.isEmpty()) continue;
                triggers.push_back({q->FieldByName(QStringLiteral("RDB$TRIGGER_NAME")).AsString().trimmed(), table, words,
                                    int(q->FieldByName(QStringLiteral("RDB$TRIGGER_SEQUENCE")).AsInteger()),
                                    q->FieldByName(QStringLiteral("RDB$TRIGGER_SOURCE")).AsString()});
            }
            q->Close();
        }
        // The statements run after the reading query is closed.
        for (const Trigger& t : triggers)
            ExecuteSQL(QStringLiteral("CREATE OR ALTER TRIGGER ") + t.name + QStringLiteral(" FOR ") + t.table + QLatin1Char(' ')
                       + (active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")) + QLatin1Char(' ') + t.words
                       + QStringLiteral(" POSITION ") + QString::number(t.sequence) + t.source);
    });
}
