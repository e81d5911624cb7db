/*
 * Runs SQL against a MySQL or MariaDB server through the C client library and turns its results
 * into the program's driver, statement and cursor types. MyDriver owns one connection record,
 * shared with every MyStatement it prepares, so statements can see whether the connection is still
 * open. A statement is prepared once. Its columns are mapped to the program's field types, and
 * each Open or Execute binds fresh parameters before running. Open reads the whole result into
 * memory before returning a cursor that hands the rows out one by one. Text from the server is
 * decoded as UTF-8, because the session charset is set to utf8mb4 on connect.
 */
#include "libDBMySQL.h"

#include "libDateTime.h"

#include <mysql.h>

#include <cstring>

namespace {

// Connection state shared by the driver and its statements. The driver clears alive and db on
// Disconnect; a statement that outlives the driver checks alive before touching its handle.
// inTransaction tracks only transactions begun by StartTransaction.
struct MyConn {
    MYSQL* db = nullptr;
    bool alive = false;
    bool inTransaction = false;
};

// Turns the connection's last client error into an EBVDatabaseError carrying the server error
// number; it never returns.
[[noreturn]] void raiseConn(MYSQL* db)
{
    throw EBVDatabaseError(QString::fromUtf8(mysql_error(db)), qint64(mysql_errno(db)));
}
[[noreturn]] void raiseStmt(MYSQL_STMT* s)
{
    throw EBVDatabaseError(QString::fromUtf8(mysql_stmt_error(s)), qint64(mysql_stmt_errno(s)));
}

void query(MyConn& c, const char* sql)
{
    if (mysql_query(c.db, sql) != 0) raiseConn(c.db);
}

// Parses a date, time or datetime value from the server's text form. isNull is set for unreadable
// text and for the server's zero date. For time columns, text longer than 8 characters is read
// with milliseconds: "12:34:56.789" has 12 characters, so it uses the HH:mm:ss.zzz pattern.
TDateTime parseDateTime(const QByteArray& s, TFieldType t, bool& isNull)
{
    isNull = false;
    const QString text = QString::fromLatin1(s).trimmed();
    if (t == ftTime) {
        const QTime tm = QTime::fromString(text.left(12), text.size() > 8 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
        if (!tm.isValid()) {
            isNull = true;
            return 0;
        }
        return TimeFromQ(tm);
    }
    // The server's all-zero date cannot be a QDate, so it is reported as null rather than as an
    // error.
    if (text.startsWith(QLatin1String("0000-00-00"))) {
        isNull = true;
        return 0;
    }
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        isNull = true;
        return 0;
    }
    TDateTime v = DateFromQ(d);
    // A datetime carries its time after the date and one separator, so the time text starts at
    // index 11; an unreadable time part leaves only the date.
    if (t != ftDate && text.size() > 11) {
        const QString tp = text.mid(11);
        QTime tm = QTime::fromString(tp.left(12), tp.size() > 8 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
        if (tm.isValid()) v += TimeFromQ(tm);
    }
    return v;
}

// A server-side prepared statement. Its column metadata is read once at prepare time, and its
// parameter count is checked on every run.
class MyStatement : public TBVStatement {
public:
    MyStatement(std::shared_ptr<MyConn> c, const QString& sql) : c_(std::move(c))
    {
        stmt_ = mysql_stmt_init(c_->db);
        if (!stmt_) raiseConn(c_->db);
        const QByteArray text = sql.toUtf8();
        // On a failed prepare, the error is copied before the handle is closed, because closing
        // discards the message the exception needs.
        if (mysql_stmt_prepare(stmt_, text.constData(), text.size()) != 0) {
            EBVDatabaseError e(QString::fromUtf8(mysql_stmt_error(stmt_)), qint64(mysql_stmt_errno(stmt_)));
            mysql_stmt_close(stmt_);
            stmt_ = nullptr;
            throw e;
        }
        paramCount_ = int(mysql_stmt_param_count(stmt_));
        MYSQL_RES* meta = mysql_stmt_result_metadata(stmt_);
        if (meta) {
            const unsigned n = mysql_num_fields(meta);
            MYSQL_FIELD* f = mysql_fetch_fields(meta);
            columns_.resize(n);
            for (unsigned i = 0; i < n; ++i) {
                TBVColumnInfo& ci = columns_[i];
                ci.Name = QString::fromUtf8(f[i].name);
                ci.FieldName = QString::fromUtf8(f[i].org_name);
                ci.Relation = QString::fromUtf8(f[i].org_table);
                // Character set number 63 is treated here as binary data, which decides between
                // the byte and text field types below.
                ci.Nullable = !(f[i].flags & NOT_NULL_FLAG);
                const bool binary = f[i].charsetnr == 63;
                switch (f[i].type) {
                case MYSQL_TYPE_TINY:
                case MYSQL_TYPE_SHORT: ci.DataType = ftSmallint; break;
                case MYSQL_TYPE_LONG:
                case MYSQL_TYPE_INT24:
                case MYSQL_TYPE_YEAR: ci.DataType = ftInteger; break;
                case MYSQL_TYPE_LONGLONG: ci.DataType = ftLargeint; break;
                case MYSQL_TYPE_DECIMAL:
                case MYSQL_TYPE_NEWDECIMAL:
                    // A decimal fits the exact BCD type only up to 18 decimals and a display
                    // length of 20; anything wider falls back to floating point. The display
                    // length counts the sign and the decimal point: length 12 with 2 decimals
                    // gives Precision 10 and Scale 2.
                    if (f[i].decimals <= 18 && f[i].length <= 20) {
                        ci.DataType = ftBCD;
                        ci.Scale = int(f[i].decimals);
                        ci.Precision = int(f[i].length) - (f[i].decimals > 0 ? 2 : 1);
                    } else {
                        ci.DataType = ftFloat;
                    }
                    break;
                case MYSQL_TYPE_FLOAT:
                case MYSQL_TYPE_DOUBLE: ci.DataType = ftFloat; break;
                case MYSQL_TYPE_DATE:
                case MYSQL_TYPE_NEWDATE: ci.DataType = ftDate; break;
                case MYSQL_TYPE_TIME: ci.DataType = ftTime; break;
                case MYSQL_TYPE_DATETIME:
                case MYSQL_TYPE_TIMESTAMP: ci.DataType = ftDateTime; break;
                case MYSQL_TYPE_TINY_BLOB:
                case MYSQL_TYPE_MEDIUM_BLOB:
                case MYSQL_TYPE_LONG_BLOB:
                case MYSQL_TYPE_BLOB: ci.DataType = binary ? ftBlob : ftMemo; break;
                case MYSQL_TYPE_STRING:
                    ci.DataType = binary ? ftBytes : ftFixedChar;
                    // For text columns the reported length is in bytes. Dividing by 4 gives
                    // characters under the utf8mb4 session charset, so a length of 400 becomes
                    // Size 100.
                    ci.Size = int(binary ? f[i].length : f[i].length / 4);
                    break;
                default:
                    ci.DataType = binary ? ftVarBytes : ftString;
                    ci.Size = int(binary ? f[i].length : f[i].length / 4);
                    break;
                }
            }
            mysql_free_result(meta);
        }
    }
    // After Disconnect the client handle is already gone, so the statement handle is closed only
    // while the shared connection is still alive.
    ~MyStatement() override
    {
        if (stmt_ && c_->alive) mysql_stmt_close(stmt_);
    }

    const std::vector<TBVColumnInfo>& Columns() const override { return columns_; }
    int ParamCount() const override { return paramCount_; }
    bool ReturnsRows() const override { return !columns_.empty(); }

    // Executes the query, buffers every row in memory and returns a cursor over them. The
    // statement's result is freed before returning, so the cursor never touches the client
    // library.
    std::unique_ptr<TBVCursor> Open(const std::vector<QVariant>& params) override
    {
        if (columns_.empty()) throw EBVDatabaseError(QStringLiteral("A instrução SQL não retorna registros!"), 0);
        run(params);
        const my_bool update = 1;
        // This attribute makes store_result compute each column's longest value, so the buffers
        // below can be sized to fit most values in a single fetch.
        mysql_stmt_attr_set(stmt_, STMT_ATTR_UPDATE_MAX_LENGTH, &update);
        if (mysql_stmt_store_result(stmt_) != 0) raiseStmt(stmt_);
        MYSQL_RES* meta = mysql_stmt_result_metadata(stmt_);
        MYSQL_FIELD* f = mysql_fetch_fields(meta);
        const size_t n = columns_.size();
        std::vector<MYSQL_BIND> bind(n);
        std::vector<QByteArray> bufs(n);
        std::vector<unsigned long> lengths(n);
        std::vector<my_bool> nulls(n), errors(n);
        for (size_t i = 0; i < n; ++i) {
            std::memset(&bind[i], 0, sizeof(MYSQL_BIND));
            // Each buffer holds the longest stored value, with a floor of 64 bytes, plus one spare
            // byte.
            bufs[i].resize(qsizetype(std::max<unsigned long>(f[i].max_length, 64) + 1));
            // Every column is fetched as raw bytes or as text and converted afterwards by convert,
            // instead of binding native C types per column.
            bind[i].buffer_type = FieldTypeIsBinary(columns_[i].DataType) ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
            bind[i].buffer = bufs[i].data();
            bind[i].buffer_length = (unsigned long)(bufs[i].size());
            bind[i].length = &lengths[i];
            bind[i].is_null = &nulls[i];
            bind[i].error = &errors[i];
        }
        mysql_free_result(meta);
        if (mysql_stmt_bind_result(stmt_, bind.data()) != 0) raiseStmt(stmt_);
        auto cursor = std::make_unique<Rows>();
        for (;;) {
            const int r = mysql_stmt_fetch(stmt_);
            if (r == MYSQL_NO_DATA) break;
            // Only result 1 is an error. A truncation result falls through, and the affected
            // columns are read again below at their full length.
            if (r == 1) {
                EBVDatabaseError e(QString::fromUtf8(mysql_stmt_error(stmt_)), qint64(mysql_stmt_errno(stmt_)));
                mysql_stmt_free_result(stmt_);
                throw e;
            }
            std::vector<QVariant> row(n);
            for (size_t i = 0; i < n; ++i) {
                if (nulls[i]) continue;
                QByteArray raw;
                // The reported length is larger than the buffer, so that column is fetched again
                // into an exactly sized array.
                if (lengths[i] > bind[i].buffer_length) {
                    raw.resize(qsizetype(lengths[i]));
                    MYSQL_BIND b;
                    std::memset(&b, 0, sizeof b);
                    b.buffer_type = bind[i].buffer_type;
                    b.buffer = raw.data();
                    b.buffer_length = lengths[i];
                    mysql_stmt_fetch_column(stmt_, &b, unsigned(i), 0);
                } else {
                    raw = QByteArray(bufs[i].constData(), qsizetype(lengths[i]));
                }
                row[i] = convert(raw, columns_[i]);
            }
            cursor->rows.push_back(std::move(row));
        }
        mysql_stmt_free_result(stmt_);
        return cursor;
    }

    // A statement that returns rows runs through Open; only its first row is copied into
    // returning, and the count is 0. Otherwise the count comes from the affected-rows figure; the
    // CLIENT_FOUND_ROWS flag set on connect makes it count matched rows. The error value -1
    // becomes 0.
    qint64 Execute(const std::vector<QVariant>& params, std::vector<QVariant>* returning) override
    {
        if (!columns_.empty()) {
            auto cur = Open(params);
            std::vector<QVariant> row;
            if (returning && cur->Fetch(row)) *returning = row;
            return 0;
        }
        run(params);
        const my_ulonglong n = mysql_stmt_affected_rows(stmt_);
        return n == (my_ulonglong)-1 ? 0 : qint64(n);
    }

private:
    // The cursor over buffered rows. Fetch moves each row out, so a row can be read only once.
    struct Rows : TBVCursor {
        std::vector<std::vector<QVariant>> rows;
        size_t pos = 0;
        bool Fetch(std::vector<QVariant>& out) override
        {
            if (pos >= rows.size()) return false;
            out = std::move(rows[pos++]);
            return true;
        }
    };

    // Converts one column's bytes to a QVariant according to its mapped type. Integers become
    // qlonglong, exact decimals become the parsed numeric's Value, and unknown types are decoded
    // as UTF-8 text.
    static QVariant convert(const QByteArray& raw, const TBVColumnInfo& ci)
    {
        switch (ci.DataType) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint: return qlonglong(raw.toLongLong());
        case ftBCD: {
            TBVNumeric n;
            // The decimal text is parsed at the column's Scale; text that does not parse yields
            // null instead of an error.
            if (TBVNumeric::TryParse(QString::fromLatin1(raw), ci.Scale, n)) return qlonglong(n.Value);
            return QVariant();
        }
        case ftFloat: return raw.toDouble();
        case ftDate:
        case ftTime:
        case ftDateTime: {
            bool isNull = false;
            const TDateTime v = parseDateTime(raw, ci.DataType, isNull);
            return isNull ? QVariant() : QVariant(v);
        }
        case ftBlob:
        case ftBytes:
        case ftVarBytes: return raw;
        default: return QString::fromUtf8(raw);
        }
    }

    // Checks that the connection is alive and the parameter count matches, binds every parameter
    // and executes. The buffer vectors are local, so they stay alive until mysql_stmt_execute has
    // read them.
    void run(const std::vector<QVariant>& params)
    {
        if (!c_->alive) throw EBVDatabaseError(QStringLiteral("A conexão com o banco de dados não está ativa!"), 0);
        if (int(params.size()) != paramCount_)
            throw EBVDatabaseError(QStringLiteral("Número de parâmetros incorreto: %1 esperados, %2 informados")
                                       .arg(paramCount_)
                                       .arg(params.size()),
                                   0);
        const size_t n = params.size();
        std::vector<MYSQL_BIND> bind(n);
        std::vector<QByteArray> bytes(n);
        std::vector<qint64> ints(n);
        std::vector<double> dbls(n);
        std::vector<MYSQL_TIME> times(n);
        std::vector<unsigned long> lens(n);
        for (size_t i = 0; i < n; ++i) {
            MYSQL_BIND& b = bind[i];
            std::memset(&b, 0, sizeof b);
            const QVariant& v = params[i];
            // An invalid or null QVariant is sent as SQL NULL with no buffer.
            if (!v.isValid() || v.isNull()) {
                b.buffer_type = MYSQL_TYPE_NULL;
                continue;
            }
            if (v.userType() == qMetaTypeId<TBVNumeric>()) {
                // Exact numerics are sent as their decimal text, so no precision is lost through a
                // double.
                bytes[i] = v.value<TBVNumeric>().ToString().toLatin1();
                b.buffer_type = MYSQL_TYPE_NEWDECIMAL;
            } else {
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Short:
                case QMetaType::Long:
                // Booleans and every integer width are widened to a 64-bit integer; the continue
                // skips the length setup meant for byte buffers.
                case QMetaType::Bool:
                    ints[i] = v.toLongLong();
                    b.buffer_type = MYSQL_TYPE_LONGLONG;
                    b.buffer = &ints[i];
                    continue;
                case QMetaType::Double:
                case QMetaType::Float:
                    dbls[i] = v.toDouble();
                    b.buffer_type = MYSQL_TYPE_DOUBLE;
                    b.buffer = &dbls[i];
                    continue;
                case QMetaType::QDate:
                case QMetaType::QDateTime:
                case QMetaType::QTime: {
                    MYSQL_TIME& t = times[i];
                    std::memset(&t, 0, sizeof t);
                    // A QTime alone is placed on the day 1899-12-30 only to build a QDateTime. Its
                    // date parts are zeroed again further down.
                    const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0))
                                         : v.typeId() == QMetaType::QTime ? QDateTime(QDate(1899, 12, 30), v.toTime())
                                                                          : v.toDateTime();
                    t.year = unsigned(dt.date().year());
                    t.month = unsigned(dt.date().month());
                    t.day = unsigned(dt.date().day());
                    t.hour = unsigned(dt.time().hour());
                    t.minute = unsigned(dt.time().minute());
                    t.second = unsigned(dt.time().second());
                    // Qt gives milliseconds and the client expects microseconds: 250 ms becomes
                    // 250000.
                    t.second_part = (unsigned long)(dt.time().msec()) * 1000;
                    if (v.typeId() == QMetaType::QDate) {
                        t.time_type = MYSQL_TIMESTAMP_DATE;
                        b.buffer_type = MYSQL_TYPE_DATE;
                    } else if (v.typeId() == QMetaType::QTime) {
                        t.year = t.month = t.day = 0;
                        t.time_type = MYSQL_TIMESTAMP_TIME;
                        b.buffer_type = MYSQL_TYPE_TIME;
                    } else {
                        t.time_type = MYSQL_TIMESTAMP_DATETIME;
                        b.buffer_type = MYSQL_TYPE_DATETIME;
                    }
                    b.buffer = &t;
                    continue;
                }
                case QMetaType::QByteArray:
                    bytes[i] = v.toByteArray();
                    b.buffer_type = MYSQL_TYPE_BLOB;
                    break;
                default:
                    bytes[i] = v.toString().toUtf8();
                    b.buffer_type = MYSQL_TYPE_STRING;
                    break;
                }
            }
            // Text and byte parameters share this setup: the length points at lens[i], which holds
            // the byte count of the encoded value.
            lens[i] = (unsigned long)(bytes[i].size());
            b.buffer = bytes[i].data();
            b.buffer_length = lens[i];
            b.length = &lens[i];
        }
        // Binding is skipped when there are no parameters, so a statement without placeholders
        // runs directly.
        if (n > 0 && mysql_stmt_bind_param(stmt_, bind.data()) != 0) raiseStmt(stmt_);
        if (mysql_stmt_execute(stmt_) != 0) raiseStmt(stmt_);
    }

    std::shared_ptr<MyConn> c_;
    MYSQL_STMT* stmt_ = nullptr;
    int paramCount_ = 0;
    std::vector<TBVColumnInfo> columns_;
};

class MyDriver : public TBVDriver {
public:
    ~MyDriver() override { Disconnect(); }

    // Connecting while already connected does nothing; the existing session and its settings stay
    // in place.
    void Connect(const TBVConnection& s) override
    {
        if (Connected()) return;
        open(s, true);
    }

    // Drops any current connection and checks the name. The name is spliced into backquoted SQL,
    // so only letters, digits, '_' and '$' are accepted. The server is then reached without a
    // database, the database is created if absent with utf8mb4, and it becomes the current one.
    void CreateDatabase(const TBVConnection& s) override
    {
        Disconnect();
        const QString name = s.Database.trimmed();
        for (QChar ch : name)
            if (!(ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('$')))
                throw EBVDatabaseError(QStringLiteral("Nome de banco de dados inválido: \"%1\"").arg(name), 0);
        open(s, false);
        const QByteArray sql = (QStringLiteral("CREATE DATABASE IF NOT EXISTS `") + name +
                                QStringLiteral("` CHARACTER SET utf8mb4"))
                                   .toUtf8();
        query(*c_, sql.constData());
        if (mysql_select_db(c_->db, name.toUtf8().constData()) != 0) raiseConn(c_->db);
    }

    // Marks the shared state dead before closing, so statements still holding it skip their own
    // close. Resetting c_ drops only the driver's reference.
    void Disconnect() override
    {
        if (!c_) return;
        c_->alive = false;
        if (c_->db) mysql_close(c_->db);
        c_->db = nullptr;
        c_.reset();
    }
    bool Connected() const override { return c_ && c_->alive; }

    std::unique_ptr<TBVStatement> Prepare(const QString& sql) override
    {
        if (!Connected()) throw EBVDatabaseError(QStringLiteral("A conexão com o banco de dados não está ativa!"), 0);
        return std::make_unique<MyStatement>(c_, sql);
    }
    void StartTransaction() override
    {
        if (!Connected()) throw EBVDatabaseError(QStringLiteral("A conexão com o banco de dados não está ativa!"), 0);
        if (c_->inTransaction) throw EBVDatabaseError(QStringLiteral("Já existe uma transação em andamento!"), 0);
        query(*c_, "START TRANSACTION");
        c_->inTransaction = true;
    }
    // The flag is cleared only after a successful commit, so after a failure the transaction still
    // counts as open and Rollback can run.
    void Commit() override
    {
        if (!c_ || !c_->inTransaction) return;
        if (mysql_commit(c_->db) != 0) raiseConn(c_->db);
        c_->inTransaction = false;
    }
    // The flag is cleared before rolling back, so a failed rollback does not leave the driver
    // believing a transaction is still open.
    void Rollback() override
    {
        if (!c_ || !c_->inTransaction) return;
        c_->inTransaction = false;
        if (mysql_rollback(c_->db) != 0) raiseConn(c_->db);
    }
    bool InTransaction() const override { return c_ && c_->inTransaction; }

private:
    void open(const TBVConnection& s, bool withDatabase)
    {
        auto c = std::make_shared<MyConn>();
        c->db = mysql_init(nullptr);
        if (!c->db) throw EBVDatabaseError(QStringLiteral("Sem memória para a conexão MySQL"), 0);
        mysql_options(c->db, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        const unsigned timeout = 15;
        mysql_options(c->db, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        const QByteArray host = (s.HostName.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : s.HostName.trimmed()).toUtf8();
        const QByteArray user = s.User.toUtf8(), pass = s.Password.toUtf8(), db = s.Database.trimmed().toUtf8();
        if (!mysql_real_connect(c->db, host.constData(), user.constData(), pass.constData(),
                                withDatabase && !db.isEmpty() ? db.constData() : nullptr, unsigned(s.Port > 0 ? s.Port : 3306),
                                nullptr, CLIENT_FOUND_ROWS)) {
            EBVDatabaseError e(QString::fromUtf8(mysql_error(c->db)), qint64(mysql_errno(c->db)));
            mysql_close(c->db);
            throw e;
        }
        c->alive = true;
        try {
            // The program doubles quotes inside texts; a backslash is an ordinary character.
            query(*c, "SET SESSION sql_mode = TRIM(BOTH ',' FROM CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES'))");
            // Each statement commits on its own unless StartTransaction has begun an explicit
            // transaction.
            query(*c, "SET autocommit = 1");
        } catch (...) {
            c->alive = false;
            mysql_close(c->db);
            throw;
        }
        c_ = c;
    }

    std::shared_ptr<MyConn> c_;
};

}   // namespace

std::unique_ptr<TBVDriver> CreateMySQLDriver() { return std::make_unique<MyDriver>(); }
