#pragma once
// The lowest layer of the database unit: the exact decimal value, the field types, the named
// parameters, the driver interface and the connection object. Only the database manager and the
// dataset talk to a driver.
#include "libCurrency.h"
#include "libtrace.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Exact decimal: a 64-bit integer scaled by 10^Scale (NUMERIC/DECIMAL columns, never doubles).
struct TBVNumeric {
    qint64 Value = 0;   // the unscaled digits
    int Scale = 0;      // decimals, 0..18

    TBVNumeric() = default;
    TBVNumeric(qint64 value, int scale) : Value(value), Scale(scale) {}

    double ToDouble() const;
    // Exact decimal text with "." (or the given separator), trailing zeros dropped: 10.00 -> "10".
    QString ToString(QChar decimalSeparator = QLatin1Char('.')) const;
    // The same value at another scale; rounds half away from zero when decimals are dropped.
    // Raises on overflow.
    TBVNumeric Rescaled(int scale) const;
    // Parses "-1234.5", "1234,5", "1.234,5" (separators given), "1E-3". False when unreadable or
    // out of range for the scale.
    static bool TryParse(const QString& text, int scale, TBVNumeric& out, QChar decimalSeparator = QLatin1Char('.'),
                         QChar thousandSeparator = QChar());
    // The double rounded half away from zero at the scale, from its shortest decimal text (so
    // 0.285 becomes 0.29 at two decimals). Raises on overflow.
    static TBVNumeric FromDouble(double value, int scale);
    bool operator==(const TBVNumeric& o) const;   // same value, whatever the scales
    // The program's money value (four decimals) and back (rounded half away from zero).
    static TBVNumeric FromCurrency(const Currency& c) { return TBVNumeric(c.Raw(), 4); }
    Currency ToCurrency() const { return Currency::FromRaw(Rescaled(4).Value); }
};
Q_DECLARE_METATYPE(TBVNumeric)

// A money value as a statement parameter (exact, four decimals).
inline QVariant DBParam(const Currency& c) { return QVariant::fromValue(TBVNumeric::FromCurrency(c)); }

// The shortest decimal text that reads back to the same double: at most 17 significant digits,
// "." as separator, the exponent form ("1E-5", "1.5E20") below 1E-4 and from 1E15 on.
QString DBFloatText(double value);

// ---------------------------------------------------------------------------------------------
// Field data types (the dataset's type codes).
enum class TFieldType {
    ftUnknown,
    ftString, ftMemo, ftFmtMemo, ftFixedChar, ftWideString, ftFixedWideChar, ftWideMemo,
    ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint,
    ftFloat, ftCurrency, ftBCD, ftFMTBcd,
    ftDate, ftTime, ftDateTime, ftTimeStamp,
    ftBlob, ftGraphic, ftBytes, ftVarBytes,
    ftBoolean,
};
using enum TFieldType;

// How each type keeps its value inside a row (a QVariant; an invalid QVariant is NULL):
//   texts and memos: QString; integers: qlonglong; BCD/FMTBcd: qlonglong scaled by the field's
//   Scale; float/currency: double; date, time, date-time: double (TDateTime); blobs and bytes:
//   QByteArray; boolean: bool.
bool FieldTypeIsText(TFieldType t);
bool FieldTypeIsInteger(TFieldType t);
bool FieldTypeIsExact(TFieldType t);     // BCD, FMTBcd
bool FieldTypeIsFloat(TFieldType t);     // float, currency
bool FieldTypeIsDateTime(TFieldType t);  // date, time, date-time, timestamp
bool FieldTypeIsBinary(TFieldType t);    // blob, graphic, bytes, var bytes

// One column of a result.
struct TBVColumnInfo {
    QString Name;        // the name the column is found under (its alias)
    QString FieldName;   // the table column, when the server tells it
    QString Relation;    // the table, when the server tells it
    TFieldType DataType = ftUnknown;
    int Size = 0;        // characters for texts, bytes for byte strings
    int Precision = 0;   // digits of exact numbers
    int Scale = 0;       // decimals of exact numbers
    bool Nullable = true;
};

// ---------------------------------------------------------------------------------------------
// Named parameters: ":NAME" in the text. Values are QVariants: QString, integers, double,
// TBVNumeric, bool, QByteArray, QDate, QTime, QDateTime, or a double TDateTime for a date, time or
// timestamp parameter; an invalid or null QVariant is NULL.
using TBVParams = QVariantMap;

// Replaces each ":NAME" outside quotes, quoted identifiers and comments by "?" when 'take' accepts
// the name, and lists the taken names in order (upper-case). Other ":NAME" texts stay as written
// (variables of procedure bodies). A name is letters, digits, "_" and "$".
QString DBParseParams(const QString& sql, const std::function<bool(const QString& upperName)>& take,
                      QStringList& order);
// The value of a parameter by name, letters case ignored; false when absent.
bool DBParamValue(const TBVParams& params, const QString& upperName, QVariant& value);

// A database error, with the server's error code (0 when none).
class EBVDatabaseError : public EBVError {
public:
    EBVDatabaseError(const QString& message, qint64 code) : EBVError(message), ErrorCode(code) {}
    qint64 ErrorCode;
    // The server refused a duplicate value of a primary or unique key.
    bool IsDuplicateKey() const;
};

// ---------------------------------------------------------------------------------------------
// Driver interface.
class TBVCursor {
public:
    virtual ~TBVCursor() = default;
    // Fills 'row' (one value a column, in row form) with the next row; false at the end.
    virtual bool Fetch(std::vector<QVariant>& row) = 0;
};

class TBVStatement {
public:
    virtual ~TBVStatement() = default;
    virtual const std::vector<TBVColumnInfo>& Columns() const = 0;
    virtual int ParamCount() const = 0;
    // True when the statement answers rows (a SELECT, or a statement with RETURNING values).
    virtual bool ReturnsRows() const = 0;
    // Runs a SELECT and gives its rows. The cursor lives in the connection's transaction.
    virtual std::unique_ptr<TBVCursor> Open(const std::vector<QVariant>& params) = 0;
    // Runs any other statement; answers the number of rows it affected. 'returning' receives the
    // one row of RETURNING values, when the statement has them.
    virtual qint64 Execute(const std::vector<QVariant>& params, std::vector<QVariant>* returning = nullptr) = 0;
};

class TBVConnection;
class TBVDriver {
public:
    virtual ~TBVDriver() = default;
    virtual void Connect(const TBVConnection& settings) = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    // Prepares a statement whose parameters are "?" marks.
    virtual std::unique_ptr<TBVStatement> Prepare(const QString& sql) = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
    virtual void CreateDatabase(const TBVConnection& settings) = 0;
};

// ---------------------------------------------------------------------------------------------
// Transaction isolation levels of a connection.
enum class TZTransactIsolationLevel { tiNone, tiReadUncommitted, tiReadCommitted, tiRepeatableRead, tiSerializable };
using enum TZTransactIsolationLevel;

// The connection object: its settings (copied in by the manager) and the driver that serves it.
// A manager and its clones share one connection; one thread at a time.
class TBVConnection {
public:
    TBVConnection();
    ~TBVConnection();
    TBVConnection(const TBVConnection&) = delete;
    TBVConnection& operator=(const TBVConnection&) = delete;

    bool AutoCommit = true;
    QString ClientCodepage;
    QString ControlsCodePage;
    QString Database;
    QString HostName;
    QString LibraryLocation;   // kept for the settings; the client library is linked in
    bool LoginPrompt = false;
    QString Password;
    int Port = 0;
    QStringList Properties;
    QString Protocol;
    TZTransactIsolationLevel TransactIsolationLevel = tiReadCommitted;
    QString User;

    // Called after every connect (and database creation) of this connection object, so that a
    // session state kept in the database is written again; not copied to clones.
    std::function<void()> AfterConnect;

    void Connect();      // raises EBVDatabaseError when refused
    void Disconnect();
    bool Connected() const;
    // Creates the database file named by the settings (Firebird), UTF8, and leaves it connected.
    void CreateDatabase();

    bool IsFirebirdProtocol() const;
    bool IsMySqlProtocol() const;

    // The driver of a connected connection (raises when not connected).
    TBVDriver& Driver();
    // Explicit transaction of the scoped transaction object; statements commit one by one
    // otherwise.
    bool InTransaction() const;
    // Prepares a statement with named parameters. 'take' chooses which ":NAME" marks become
    // parameters (all when null); 'names' receives them in order.
    std::unique_ptr<TBVStatement> PrepareNamed(const QString& sql, QStringList& names,
                                               const std::function<bool(const QString&)>& take = nullptr);

    // Connection generation: changes at every connect and disconnect, so prepared statements
    // kept by datasets know when to prepare again.
    quint64 Generation() const { return generation_; }

private:
    std::unique_ptr<TBVDriver> makeDriver() const;
    std::unique_ptr<TBVDriver> driver_;
    quint64 generation_ = 1;
};

// The scoped transaction: everything the connection runs meanwhile is one unit of work. Commit
// explicitly; a transaction left without Commit rolls back when the object goes. Nesting is
// refused.
class TBVTransaction {
public:
    explicit TBVTransaction(TBVConnection& connection);
    explicit TBVTransaction(const std::shared_ptr<TBVConnection>& connection) : TBVTransaction(*connection) {}
    ~TBVTransaction();
    TBVTransaction(const TBVTransaction&) = delete;
    TBVTransaction& operator=(const TBVTransaction&) = delete;

    void Commit();
    void Rollback();
    bool Active() const { return active_; }

private:
    TBVConnection& connection_;
    bool active_ = false;
};
