// Database copy (DataPump) and the cloned managers and connections that a second database or
// another thread works through.
#include "libDB.h"
#include "libDBMetadata.h"
#include "libDateTime.h"
#include "libDialogSeam.h"
#include "libProgress.h"
#include "libText.h"
#include "libfiles.h"
#include "libformat.h"

#include <QFile>
#include <QHash>
#include <QScopeGuard>

#include <optional>

using db_detail::metaGuard;
using db_detail::QuoteIdentifier;

namespace {

// Line separator for the error file and for the name lists returned by the managers, which lines
// splits on.
const QString kCrLf = QStringLiteral("\r\n");
// Rows written to the target per transaction.
constexpr int kBatchRows = 500;
// The progress text changes every this many rows.
constexpr int kProgressEvery = 100;

// The progress of one copy, closed in every case.
class Progress {
public:
    // The destructor calls Finish, so the progress is closed even when the copy ends by an
    // exception; Status and Finish do nothing before Start.
    Progress() : p_(CreateProgress()) {}
    ~Progress() { Finish(); }
    void Start(const QString& caption, int maximum)
    {
        p_->StartProgress(caption, true, maximum);
        open_ = true;
    }
    void Status(const QString& text, int position)
    {
        if (open_) p_->StatusProgress(text, position);
    }
    void Finish()
    {
        if (open_) p_->FinishProgress();
        open_ = false;
    }

private:
    std::unique_ptr<TBVProgress> p_;
    bool open_ = false;
};

// Splits a CR LF separated list and drops empty entries: "A\r\nB\r\n" gives A and B.
QStringList lines(const QString& text)
{
    QStringList out;
    for (const QString& l : text.split(kCrLf))
        if (!l.isEmpty()) out << l;
    return out;
}

// Upper-case name -> stored name.
QHash<QString, QString> byUpperName(const QStringList& names)
{
    QHash<QString, QString> out;
    // When two names share an upper-case form, the later one wins.
    for (const QString& n : names) out.insert(TextUpperCase(n), n);
    return out;
}

// The error file of the copy: six-line records appended, UTF-8, CR LF.
class ErrorFile {
public:
    explicit ErrorFile(const QString& path) : path_(path) {}
    const QString& Path() const { return path_; }
    int Count() const { return count_; }
    // Opens the file in append mode for each record, so earlier records survive an exception later
    // in the copy. The count is raised before the write, so a record that fails to write still
    // counts.
    void Add(const QString& table, qint64 record, const QString& message)
    {
        ++count_;
        const QString text = QStringLiteral("ERRO COPIANDO TABELA!") + kCrLf + QStringLiteral("DATA/HORA: ") +
                             FormatDateTime(QStringLiteral("dd/mm/yyyy - hh:nn:ss"), Now()) + kCrLf +
                             QStringLiteral("TABELA: ") + table + kCrLf + QStringLiteral("REGISTRO: ") +
                             QString::number(record) + kCrLf + QStringLiteral("MENSAGEM: ") + message + kCrLf +
                             QString(42, QLatin1Char('-')) + kCrLf;
        QFile f(path_);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            RaiseError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path_, f.errorString()));
        f.write(text.toUtf8());
    }

private:
    QString path_;
    int count_ = 0;
};

// Only valid inside a catch block: it rethrows the exception being handled in order to read its
// message.
QString currentMessage()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}

// A row value in the form a statement parameter takes (exact numbers keep their scale).
QVariant paramOf(const QVariant& raw, const TBVColumnInfo& col)
{
    // Exact columns are bound as a TBVNumeric built from the raw integer at the column's scale;
    // invalid values become null parameters.
    if (!raw.isValid()) return QVariant();
    if (FieldTypeIsExact(col.DataType)) return QVariant::fromValue(TBVNumeric(raw.toLongLong(), col.Scale));
    return raw;
}

// running and total count rows across every table, for the progress position and text; total is
// filled before any table is copied.
struct PumpRun {
    TBVDBManager& source;
    TBVDBManager& target;
    ErrorFile& errors;
    Progress& progress;
    qint64 running = 0;
    qint64 total = 0;

    // Copies one table: every source row becomes one prepared UPDATE OR INSERT on the target,
    // with every value bound. A refused row is recorded and the next one goes on; an error of
    // the table itself is recorded and the copy goes on with the next table.
    void CopyTable(const QString& sourceTable, const QString& targetTable, qint64 tableRows)
    {
        qint64 recNo = 0;
        std::optional<TBVTransaction> batch;
        // Commits and discards the open batch; the next row that needs a transaction opens a fresh
        // one.
        auto commit = [&] {
            if (batch) {
                batch->Commit();
                batch.reset();
            }
        };
        try {
            QHash<QString, QString> targetCols = byUpperName(lines(target.GetFieldNames(targetTable)));
            // A computed column of the target takes no value: written, it would refuse every row.
            bool ok = false;
            // Asks the target's system tables for columns that have a computed expression; a
            // failed query stops this table through the outer catch.
            const QString computed = target.GetFieldListValues(
                QStringLiteral("SELECT RF.RDB$FIELD_NAME FROM RDB$RELATION_FIELDS RF "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                               "WHERE RF.RDB$RELATION_NAME = :NOME AND F.RDB$COMPUTED_BLR IS NOT NULL"),
                {{QStringLiteral("NOME"), targetTable}}, &ok);
            if (!ok) RaiseError(target.LastError());
            // The names are trimmed because they come back from system columns that may carry
            // padding.
            for (const QString& c : lines(computed)) targetCols.remove(TextUpperCase(TextTrim(c)));
            QStringList sourceCols, insertCols;
            // Only columns present in both tables are copied, matched without regard to case. The
            // insert list uses the target's own spelling in the same order, so the read values
            // line up with the placeholders.
            for (const QString& c : lines(source.GetFieldNames(sourceTable)))
                if (targetCols.contains(TextUpperCase(c))) {
                    sourceCols << QuoteIdentifier(c);
                    insertCols << QuoteIdentifier(targetCols.value(TextUpperCase(c)));
                }
            // With no shared column the table is skipped, but its rows still count as done, so the
            // progress can still reach its total.
            if (sourceCols.isEmpty()) {
                running += tableRows;
                return;
            }
            QStringList marks;
            // One numbered placeholder per column, in column order: three columns give ":V1, :V2,
            // :V3".
            for (qsizetype i = 1; i <= insertCols.size(); ++i) marks << QStringLiteral(":V%1").arg(i);
            QStringList paramNames;
            std::unique_ptr<TBVStatement> write = target.Connection->PrepareNamed(
                QStringLiteral("UPDATE OR INSERT INTO ") + QuoteIdentifier(targetTable) + QStringLiteral(" (") +
                    insertCols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                    QStringLiteral(")"),
                paramNames);
            // The rows are read one at a time from the source's cursor, never kept.
            QStringList noParams;
            std::unique_ptr<TBVStatement> read = source.Connection->PrepareNamed(
                QStringLiteral("SELECT ") + sourceCols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                    QuoteIdentifier(sourceTable),
                noParams);
            const std::vector<TBVColumnInfo> columns = read->Columns();
            std::unique_ptr<TBVCursor> cursor = read->Open({});
            std::vector<QVariant> row, values(columns.size());
            // Rows go in batches of one transaction each, unless the target's connection is
            // already inside the caller's transaction or also reads the source.
            const bool batching = source.Connection != target.Connection && !target.Connection->InTransaction();
            while (cursor->Fetch(row)) {
                ++recNo;
                ++running;
                // Running 200 of 1000 rows updates the text; running 201 does not.
                if (running % kProgressEvery == 0)
                    progress.Status(QStringLiteral("Copiando registro ") + QString::number(recNo) +
                                        QStringLiteral(" da tabela ") + sourceTable + QStringLiteral(" (total: ") +
                                        QString::number(running) + QStringLiteral(" de ") + QString::number(total) +
                                        QStringLiteral(")"),
                                    int(running));
                // A cancellation stops the whole copy; any other error on a row is logged with
                // that row's number, and the loop goes on.
                try {
                    for (size_t i = 0; i < columns.size(); ++i) values[i] = paramOf(row.at(i), columns[i]);
                    // The batch transaction opens lazily, at the first row after a commit.
                    if (!batch && batching) batch.emplace(target.Connection);
                    write->Execute(values);
                } catch (const EAbort&) {
                    throw;
                } catch (...) {
                    errors.Add(sourceTable, recNo, currentMessage());
                }
                // Every 500th row of the table, refused rows included, ends the batch.
                if (recNo % kBatchRows == 0) commit();
            }
            commit();
        } catch (const EAbort&) {
            throw;
        } catch (...) {
            const QString message = currentMessage();
            // What was written before the error stays written.
            try {
                // A failure while committing is swallowed, so the error file keeps the table's
                // original message.
                commit();
            } catch (...) {
            }
            errors.Add(sourceTable, recNo, message);
        }
    }
};

}   // namespace

// =============================================================================================
// Database copy
void TBVDBManager::DataPump(TBVDBManager& target, const QString& tableName)
{
    // The error file is created only when an error is written; finished is set only at the end of
    // the guarded body, so the closing dialogs appear only after a complete run.
    ErrorFile errors(FileDirLogs() + QStringLiteral("datapump.txt"));
    bool finished = false;
    metaGuard(0, [&] {
        // An old error file is removed first, so a file present afterwards can only hold this
        // run's errors.
        if (QFile::exists(errors.Path()) && !QFile::remove(errors.Path()))
            RaiseError(QStringLiteral("Não foi possível apagar o arquivo \"%1\"!").arg(errors.Path()));

        // Whatever happens from here on, the target's triggers are switched on again.
        bool triggersOff = false;
        auto restoreTriggers = qScopeGuard([&] {
            if (triggersOff) target.EnableTriggers(true, QString());
        });

        const QStringList sourceAll = lines(GetTableNames());
        const QHash<QString, QString> sourceByUpper = byUpperName(sourceAll);
        QStringList sourceTables;
        const QString wanted = TextTrim(tableName);
        // The named table is looked up in the source's own spelling, ignoring case; an unknown
        // name is used as given.
        if (!wanted.isEmpty()) sourceTables << sourceByUpper.value(TextUpperCase(wanted), wanted);
        else sourceTables = sourceAll;
        const QHash<QString, QString> targetTables = byUpperName(lines(target.GetTableNames()));

        struct Table {
            QString source, target;
            qint64 rows;
        };
        std::vector<Table> tables;
        Progress progress;
        PumpRun run{*this, target, errors, progress};
        // Tables missing from the target are skipped. Each table's row count is read up front, so
        // the progress maximum is the sum of the rows to copy.
        for (const QString& t : sourceTables) {
            const auto it = targetTables.constFind(TextUpperCase(t));
            if (it == targetTables.constEnd()) continue;
            const qint64 rows = RecordCount(QuoteIdentifier(t));
            tables.push_back({t, it.value(), rows});
            run.total += rows;
        }

        // The flag is set before the call, so the guard switches the triggers on again even if
        // switching them off throws partway through.
        triggersOff = true;
        target.EnableTriggers(false, QString());

        progress.Start(QStringLiteral("Copiando base de dados"), int(run.total));
        for (const Table& t : tables) run.CopyTable(t.source, t.target, t.rows);
        progress.Finish();

        // Generators are copied only in a full copy. Each source value is read by incrementing by
        // zero, and the matching target generator is then incremented by that value.
        if (wanted.isEmpty()) {
            const QHash<QString, QString> targetGenerators = byUpperName(lines(target.GetGeneratorNames()));
            for (const QString& g : lines(GetGeneratorNames())) {
                const auto it = targetGenerators.constFind(TextUpperCase(g));
                if (it == targetGenerators.constEnd()) continue;
                const qint64 value = IncGenerator(QuoteIdentifier(g), 0);
                target.IncGenerator(QuoteIdentifier(it.value()), value);
            }
        }
        // The guard is dismissed and the triggers are switched on directly, so a failure here
        // raises through the normal error path.
        restoreTriggers.dismiss();
        triggersOff = false;
        target.EnableTriggers(true, QString());
        finished = true;
        return 0;
    }, &lastError_, &failed_);
    if (!finished) return;
    // The warning is shown when errors were counted or the file exists, so a record whose write
    // failed after the file was created still leads to the warning.
    if (errors.Count() > 0 || QFile::exists(errors.Path()))
        DialogWarning(QStringLiteral("Cópia de base de dados finalizada, porém com erros!") + kCrLf +
                      QStringLiteral("Consulte o arquivo \"") + errors.Path() + QStringLiteral("\" para mais detalhes!"));
    else
        DialogInfo(QStringLiteral("Cópia de base de dados finalizada!"));
}

// =============================================================================================
// Clones
std::unique_ptr<TBVDBManager> TBVDBManager::CloneDatamanager(const TBVDBManager& manager)
{
    // The clone takes the same Connection value and the same connection settings; nothing else of
    // the manager is copied.
    return metaGuard(std::unique_ptr<TBVDBManager>(), [&] {
        auto m = std::make_unique<TBVDBManager>();
        m->Connection = manager.Connection;
        m->Database = manager.Database;
        m->HostName = manager.HostName;
        m->Server = manager.Server;
        m->LibraryLocation = manager.LibraryLocation;
        m->Password = manager.Password;
        m->Port = manager.Port;
        m->Protocol = manager.Protocol;
        m->User = manager.User;
        return m;
    }, nullptr, nullptr);
}

std::shared_ptr<TBVConnection> TBVDBManager::CloneConnection(const TBVConnection& c)
{
    // Builds a new connection object from the settings alone; it is not opened here.
    return metaGuard(std::shared_ptr<TBVConnection>(), [&] {
        auto n = std::make_shared<TBVConnection>();
        n->AutoCommit = c.AutoCommit;
        n->ClientCodepage = c.ClientCodepage;
        n->ControlsCodePage = c.ControlsCodePage;
        n->Database = c.Database;
        n->HostName = c.HostName;
        n->LibraryLocation = c.LibraryLocation;
        n->LoginPrompt = c.LoginPrompt;
        n->Password = c.Password;
        n->Port = c.Port;
        n->Properties = c.Properties;   // the wait mode among them
        n->Protocol = c.Protocol;
        n->TransactIsolationLevel = c.TransactIsolationLevel;
        n->User = c.User;
        return n;
    }, nullptr, nullptr);
}
