/*
 * Implements the Firebird driver behind the TBVDriver interface with the Firebird OO API. FbDriver
 * attaches and owns a shared FbAttachment holding three things: the attachment, the explicit
 * transaction started by StartTransaction, and a read-only transaction that reads outside an
 * explicit one share. FbStatement and FbCursor keep that state alive through shared_ptr and check
 * its alive flag before calling the server. A statement is prepared once and its input metadata is
 * rebuilt so values are written in a few fixed forms. On each Open or Execute a message buffer is
 * filled from QVariants, and rows are decoded into the row forms the header lists. Outside an
 * explicit transaction each Execute commits in its own write transaction, and every FbException is
 * turned into EBVDatabaseError at the entry points through fbCall.
 */
#include "libDBFirebird.h"

#include "libformat.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <cmath>
#include <cstring>

using namespace Firebird;

namespace {

// The process-wide master interface, fetched once on first use through a function-local static;
// every status, util and provider object below comes from it.
IMaster* master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

// Character set ids, always compared against the low byte of a charset value (the code masks with
// & 0xFF wherever they are used).
constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUnicodeFss = 3;
constexpr unsigned kCharsetUtf8 = 4;
constexpr int kDateOffset = 15018;            // 30/12/1899 in Firebird's day numbers
// 86400 seconds a day times 10000 ticks a second.
constexpr qint64 kTicksPerDay = 864000000;    // 1/10000 s

// Status holder that throws FbException on error.
struct Status {
    IStatus* raw;
    ThrowStatusWrapper w;
    Status() : raw(master()->getStatus()), w(raw) {}
    // Each holder takes its own IStatus from the master and disposes it when the scope ends.
    ~Status() { raw->dispose(); }
    // Overloaded so that calls written as f(&st) hand the API the throwing wrapper rather than the
    // holder; an error status then raises FbException.
    ThrowStatusWrapper* operator&() { return &w; }
};

// Ends an interface object with its closing call (free, close, commit) while the attachment lives;
// when that is not possible or fails, only drops the reference. The pointer ends null.
template <class T, class End>
void endOrRelease(T*& obj, bool alive, End end)
{
    if (!obj) return;
    if (alive) {
        try {
            Status st;
            end(obj, st);
            // Cleared only after the closing call succeeded, since that call ends the object and
            // the release below must then be skipped.
            obj = nullptr;
        } catch (const FbException&) {
        }
    }
    // Reached when the attachment is gone or the closing call raised; the FbException is swallowed
    // so this can run in destructors and cleanup paths.
    if (obj) obj->release();
    obj = nullptr;
}

// Rolls a transaction back; when that fails, only drops the reference.
void rollbackOrRelease(ITransaction* tra)
{
    // Never raises, so it can run inside catch blocks that rethrow the first error; on success the
    // rollback itself ends the object.
    try {
        Status st;
        tra->rollback(&st);
    } catch (const FbException&) {
        tra->release();
    }
}

// Builds the message from the whole status vector and picks the code: the first of the duplicate,
// read-only and conflict codes listed below, otherwise the first gds code. For a vector whose
// first gds code is some other code and whose second is isc_no_dup, the result carries isc_no_dup,
// so IsDuplicateKey and the checks in this file see it.
EBVDatabaseError toError(const FbException& e)
{
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    const intptr_t* v = e.getStatus()->getErrors();
    qint64 first = 0;
    qint64 chosen = 0;
    // Walks the vector as kind and value pairs; an isc_arg_cstring entry carries a length and a
    // pointer, so it spans three slots, and the walk stops at isc_arg_end.
    for (int i = 0; v && v[i] != isc_arg_end;) {
        const intptr_t arg = v[i];
        if (arg == isc_arg_gds) {
            const qint64 code = v[i + 1];
            if (!first) first = code;
            if (code == isc_unique_key_violation || code == isc_no_dup || code == isc_read_only_trans ||
                code == isc_lock_conflict || code == isc_update_conflict)
                if (!chosen) chosen = code;
            i += 2;
        } else if (arg == isc_arg_cstring) {
            i += 3;
        } else {
            i += 2;
        }
    }
    return EBVDatabaseError(QString::fromUtf8(buf).trimmed(), chosen ? chosen : first);
}

// Runs f and turns any FbException into EBVDatabaseError, so callers only see the interface's
// error type; an EBVDatabaseError thrown inside f passes through untouched.
template <class F>
auto fbCall(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const FbException& e) {
        throw toError(e);
    }
}

// The most bytes one character takes in the charset, used to turn server byte lengths into
// character counts and to trim CHAR padding; any other charset, octets included, counts one byte a
// character.
unsigned bytesPerChar(unsigned charset)
{
    switch (charset & 0xFF) {
    case kCharsetUtf8: return 4;
    case kCharsetUnicodeFss: return 3;
    default: return 1;
    }
}

// Builds a transaction parameter block. Any level other than repeatable read and serializable,
// tiNone included, becomes read committed with rec_version.
QByteArray tpbFor(const TBVConnection& c, bool readOnly)
{
    // Isolation from the level; the properties list adds or overrides the rest.
    QByteArray t;
    t.append(char(isc_tpb_version3));
    t.append(char(readOnly ? isc_tpb_read : isc_tpb_write));
    switch (c.TransactIsolationLevel) {
    case tiRepeatableRead: t.append(char(isc_tpb_concurrency)); break;
    case tiSerializable: t.append(char(isc_tpb_consistency)); break;
    default:
        t.append(char(isc_tpb_read_committed));
        t.append(char(isc_tpb_rec_version));
        break;
    }
    // Later properties override earlier ones: "isc_tpb_wait" followed by "isc_tpb_nowait" ends as
    // nowait, and nowait is the default.
    bool wait = false;
    int lockTimeout = -1;
    bool noRecVersion = false;
    // Each entry is trimmed and lower-cased; for "isc_tpb_lock_timeout=10" the text after the
    // 21-character prefix gives 10, while unreadable text gives 0, which writes no timeout.
    for (const QString& p0 : c.Properties) {
        const QString p = p0.trimmed().toLower();
        if (p == QLatin1String("isc_tpb_wait")) wait = true;
        else if (p == QLatin1String("isc_tpb_nowait")) wait = false;
        else if (p == QLatin1String("isc_tpb_no_rec_version")) noRecVersion = true;
        else if (p.startsWith(QLatin1String("isc_tpb_lock_timeout="))) lockTimeout = p.mid(21).toInt();
    }
    // Overwrites the rec_version byte the default case appended last; concurrency and consistency
    // add no such byte, so they are left as they are.
    if (noRecVersion && c.TransactIsolationLevel != tiRepeatableRead && c.TransactIsolationLevel != tiSerializable) {
        t[t.size() - 1] = char(isc_tpb_no_rec_version);
    }
    // Read-only transactions never wait on locks, whatever the properties say.
    if (readOnly) {
        t.append(char(isc_tpb_nowait));
        return t;
    }
    t.append(char(wait ? isc_tpb_wait : isc_tpb_nowait));
    // Written as tag, length 4 and the value in little-endian order: 10 gives the bytes 10, 0, 0,
    // 0. With nowait, or a timeout of zero or less, nothing is added.
    if (wait && lockTimeout > 0) {
        t.append(char(isc_tpb_lock_timeout));
        t.append(char(4));
        for (int i = 0; i < 4; ++i) t.append(char((lockTimeout >> (8 * i)) & 0xFF));
    }
    return t;
}

class FbDriver;

// Shared state of one attachment, kept alive by statements and cursors.
struct FbAttachment {
    IAttachment* att = nullptr;
    // Set false as soon as Disconnect begins; statements, cursors and cleanup helpers check it
    // before any server call.
    bool alive = false;
    // Set by StartTransaction; while it is set, every prepare, open and execute runs in it and
    // commits nothing on its own.
    ITransaction* explicitTra = nullptr;
    // Shared read-only transaction for prepares and plain selects outside an explicit one, counted
    // by readUsers and committed when the count drops to zero.
    ITransaction* readTra = nullptr;
    int readUsers = 0;
    // Built once at attach, so later changes to the isolation level or properties take effect only
    // on the next connect.
    QByteArray tpbWrite, tpbRead;

    // Starts a new transaction from the stored block; the caller owns it, and an error raises
    // FbException.
    ITransaction* start(bool readOnly)
    {
        Status st;
        const QByteArray& tpb = readOnly ? tpbRead : tpbWrite;
        return att->startTransaction(&st, unsigned(tpb.size()), reinterpret_cast<const unsigned char*>(tpb.constData()));
    }
    // Starts the shared read transaction on first use; every acquire must be paired with one
    // releaseRead.
    ITransaction* acquireRead()
    {
        if (!readTra) readTra = start(true);
        ++readUsers;
        return readTra;
    }
    void releaseRead()
    {
        // The count is clamped at zero. The commit is tried only while the attachment is alive,
        // and a failed commit is ignored, leaving the transaction in readTra for the next acquire
        // or for Disconnect.
        if (--readUsers <= 0) {
            readUsers = 0;
            if (readTra && alive) {
                try {
                    Status st;
                    readTra->commit(&st);
                    readTra = nullptr;
                } catch (const FbException&) {
                }
            }
        }
    }
};

// Where one parameter or column lies in a message buffer, and how it is typed.
struct Slot {
    unsigned type = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    int subType = 0;
    // Byte offsets of the value and of its 16-bit null indicator within the message buffer.
    unsigned offset = 0, nullOffset = 0;
};

// Copies the description of entry i of a message; every getter raises through the Status on error.
Slot readSlot(IMessageMetadata* meta, Status& st, unsigned i)
{
    Slot s;
    s.type = meta->getType(&st, i);
    s.scale = meta->getScale(&st, i);
    s.length = meta->getLength(&st, i);
    s.charset = meta->getCharSet(&st, i);
    s.subType = meta->getSubType(&st, i);
    s.offset = meta->getOffset(&st, i);
    s.nullOffset = meta->getNullOffset(&st, i);
    return s;
}

// Text form of a value bound to a text or blob parameter. Exact decimals and doubles are written
// without locale, booleans as 1 or 0, and Qt dates and times in the fixed patterns below with
// milliseconds. For example, TBVNumeric(12340, 2) gives "123.4".
QString paramText(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<TBVNumeric>()) return v.value<TBVNumeric>().ToString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return DBFloatText(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    default: return v.toString();
    }
}

// Raises with the 1-based parameter number, the expected kind and the value's text, and error code
// 0.
[[noreturn]] void badParam(int index, const QVariant& v, const char* what)
{
    throw EBVDatabaseError(QStringLiteral("Valor inválido para o parâmetro %1 (%2): \"%3\"")
                               .arg(index + 1)
                               .arg(QString::fromLatin1(what))
                               .arg(v.toString()),
                           0);
}

// Qt date and time values convert through the library helpers, while numbers are taken as a
// TDateTime already. Text is tried in the program's formats (date-time, then date, then time) and
// then as ISO 8601 with milliseconds and as an ISO date. Anything else raises.
TDateTime paramDateTime(int index, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return DateTimeFromQ(v.toDateTime());
    case QMetaType::QDate: return DateFromQ(v.toDate());
    case QMetaType::QTime: return TimeFromQ(v.toTime());
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong: return v.toDouble();
    case QMetaType::QString: {
        TDateTime d = 0;
        const QString s = v.toString().trimmed();
        if (TryStrToDateTime(s, d) || TryStrToDate(s, d) || TryStrToTime(s, d)) return d;
        const QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (iso.isValid()) return DateTimeFromQ(iso);
        const QDate isoDate = QDate::fromString(s, Qt::ISODate);
        if (isoDate.isValid()) return DateFromQ(isoDate);
        break;
    }
    default: break;
    }
    badParam(index, v, "data/hora");
}

// Gives the unscaled digits for an INT64 slot at 'scale' decimals: the int 5 at scale 2 becomes
// TBVNumeric(500, 2). Rescaled and FromDouble raise on overflow, and an unsigned value above the
// qint64 range is refused.
TBVNumeric paramNumeric(int index, const QVariant& v, int scale)
{
    if (v.userType() == qMetaTypeId<TBVNumeric>()) return v.value<TBVNumeric>().Rescaled(scale);
    switch (v.typeId()) {
    case QMetaType::Bool: return TBVNumeric(v.toBool() ? 1 : 0, 0).Rescaled(scale);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return TBVNumeric(v.toLongLong(), 0).Rescaled(scale);
    case QMetaType::ULongLong: {
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) badParam(index, v, "número");
        return TBVNumeric(v.toLongLong(), 0).Rescaled(scale);
    }
    case QMetaType::Double:
    case QMetaType::Float: return TBVNumeric::FromDouble(v.toDouble(), scale);
    default: {
        TBVNumeric n;
        const QString s = v.toString().trimmed();
        // Text is read first with "." as the decimal separator and no thousand separator, then
        // with the program's own separators.
        if (TBVNumeric::TryParse(s, scale, n)) return n;
        if (TBVNumeric::TryParse(s, scale, n, FormatSettings().DecimalSeparator, FormatSettings().ThousandSeparator)) return n;
        badParam(index, v, "número");
    }
    }
}

double paramDouble(int index, const QVariant& v)
{
    if (v.userType() == qMetaTypeId<TBVNumeric>()) return v.value<TBVNumeric>().ToDouble();
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        bool ok = false;
        const QString s = v.toString().trimmed();
        d = s.toDouble(&ok);
        if (ok) return d;
        if (TryStrToFloat(s, d)) return d;
        badParam(index, v, "número");
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) badParam(index, v, "número");
    return d;
}

class FbStatement;

// Cursor over an open result set. It reads rows into its own buffer and decodes them through a raw
// pointer to the statement that opened it. ownsTra_ means the cursor commits its transaction when
// it ends, and readShared_ means it holds one use of the shared read transaction.
class FbCursor : public TBVCursor {
public:
    FbCursor(std::shared_ptr<FbAttachment> a, IResultSet* rs, ITransaction* tra, bool ownsTra, bool readShared,
             const FbStatement* stmt);
    // Ending the cursor closes the result set, commits an owned transaction and gives back a
    // shared read use.
    ~FbCursor() override { finish(); }
    bool Fetch(std::vector<QVariant>& row) override;
    bool prefetch();   // reads the first row ahead; false at the end

private:
    void finish();
    std::shared_ptr<FbAttachment> a_;
    IResultSet* rs_;
    ITransaction* tra_;
    bool ownsTra_;
    bool readShared_;
    const FbStatement* stmt_;
    std::vector<unsigned char> buf_;
    // One status reused by every Fetch for the cursor's lifetime.
    Status status_;
    // True while buf_ holds a row read by prefetch that Fetch has not yet returned.
    bool havePrefetched_ = false;
    bool atEnd_ = false;
};

class FbStatement : public TBVStatement {
public:
    FbStatement(std::shared_ptr<FbAttachment> a, const QString& sql) : a_(std::move(a))
    {
        fbCall([&] {
            Status st;
            const QByteArray text = sql.toUtf8();
            // Preparing needs a transaction: the explicit one when open, otherwise one use of the
            // shared read transaction, which Rel gives back when the lambda ends, even when
            // prepare raises.
            ITransaction* tra = a_->explicitTra ? a_->explicitTra : a_->acquireRead();
            struct Rel {
                FbAttachment* a;
                bool rel;
                ~Rel() { if (rel) a->releaseRead(); }
            } rel{a_.get(), a_->explicitTra == nullptr};
            // Prepared in SQL dialect 3, with the metadata fetched along with the prepare.
            stmt_ = a_->att->prepare(&st, tra, unsigned(text.size()), text.constData(), 3,
                                     IStatement::PREPARE_PREFETCH_METADATA);
            type_ = stmt_->getType(&st);
            // Input message: texts as VARYING UTF8, integers and scaled numbers as INT64.
            IMessageMetadata* in = stmt_->getInputMetadata(&st);
            const unsigned nIn = in->getCount(&st);
            if (nIn > 0) {
                IMetadataBuilder* b = in->getBuilder(&st);
                for (unsigned i = 0; i < nIn; ++i) {
                    const unsigned t = in->getType(&st, i);
                    // CHAR and VARCHAR inputs become VARCHAR, so fillParams always writes a length
                    // prefix. Non-octet texts are sent as UTF8 with the server's byte length, at
                    // least 1.
                    if (t == SQL_TEXT || t == SQL_VARYING) {
                        b->setType(&st, i, SQL_VARYING);
                        if ((in->getCharSet(&st, i) & 0xFF) != kCharsetOctets) b->setCharSet(&st, i, kCharsetUtf8);
                        b->setLength(&st, i, std::max(1u, in->getLength(&st, i)));
                    } else if (t == SQL_SHORT || t == SQL_LONG) {
                        b->setType(&st, i, SQL_INT64);
                        b->setLength(&st, i, 8);
                        b->setScale(&st, i, in->getScale(&st, i));
                    } else if (t == SQL_FLOAT || t == SQL_D_FLOAT) {
                        b->setType(&st, i, SQL_DOUBLE);
                        b->setLength(&st, i, 8);
                    } else if (t == SQL_NULL) {
                        b->setType(&st, i, SQL_VARYING);
                        b->setCharSet(&st, i, kCharsetUtf8);
                        b->setLength(&st, i, 32000);
                    }
                }
                // The rebuilt metadata replaces the server's for the input message: slot offsets
                // are read from it, and inBuf_ is sized once here and reused by every run.
                inMeta_ = b->getMetadata(&st);
                b->release();
                params_.resize(nIn);
                for (unsigned i = 0; i < nIn; ++i) params_[i] = readSlot(inMeta_, st, i);
                inBuf_.assign(inMeta_->getMessageLength(&st), 0);
            }
            in->release();
            // Output message, as the server describes it.
            IMessageMetadata* out = stmt_->getOutputMetadata(&st);
            const unsigned nOut = out->getCount(&st);
            if (nOut > 0) {
                // Output metadata is kept as the server describes it; the extra reference keeps it
                // past the release of 'out' below.
                outMeta_ = out;
                outMeta_->addRef();
                cols_.resize(nOut);
                columns_.resize(nOut);
                for (unsigned i = 0; i < nOut; ++i) {
                    const Slot& c = cols_[i] = readSlot(out, st, i);
                    TBVColumnInfo& ci = columns_[i];
                    ci.Name = QString::fromUtf8(out->getAlias(&st, i));
                    ci.FieldName = QString::fromUtf8(out->getField(&st, i));
                    ci.Relation = QString::fromUtf8(out->getRelation(&st, i));
                    // An expression without an alias is found under its field name.
                    if (ci.Name.isEmpty()) ci.Name = ci.FieldName;
                    ci.Nullable = out->isNullable(&st, i);
                    const bool octets = (c.charset & 0xFF) == kCharsetOctets;
                    switch (c.type) {
                    case SQL_VARYING:
                        ci.DataType = octets ? ftVarBytes : ftString;
                        // Size counts characters: a VARCHAR(10) in UTF8 has a byte length of 40,
                        // so Size is 10; octet columns keep their byte length.
                        ci.Size = int(octets ? c.length : c.length / bytesPerChar(c.charset));
                        break;
                    case SQL_TEXT:
                        ci.DataType = octets ? ftBytes : ftFixedChar;
                        ci.Size = int(octets ? c.length : c.length / bytesPerChar(c.charset));
                        break;
                    case SQL_SHORT:
                    case SQL_LONG:
                    case SQL_INT64:
                        // A negative Firebird scale marks an exact number. NUMERIC(9,2) stored as
                        // INTEGER has scale -2 and becomes ftBCD with Scale 2, and its Precision
                        // comes from the storage type (4, 9 or 18).
                        if (c.scale < 0) {
                            ci.DataType = ftBCD;
                            ci.Scale = -c.scale;
                            ci.Precision = c.type == SQL_SHORT ? 4 : c.type == SQL_LONG ? 9 : 18;
                        } else {
                            ci.DataType = c.type == SQL_SHORT ? ftSmallint : c.type == SQL_LONG ? ftInteger : ftLargeint;
                        }
                        break;
                    case SQL_FLOAT:
                    case SQL_D_FLOAT:
                    case SQL_DOUBLE: ci.DataType = ftFloat; break;
                    case SQL_TIMESTAMP: ci.DataType = ftDateTime; break;
                    case SQL_TYPE_DATE: ci.DataType = ftDate; break;
                    case SQL_TYPE_TIME: ci.DataType = ftTime; break;
                    case SQL_BOOLEAN: ci.DataType = ftBoolean; break;
                    // Blob subtype 1 is text and becomes a memo; any other subtype is binary.
                    case SQL_BLOB: ci.DataType = c.subType == 1 ? ftMemo : ftBlob; break;
                    // Types without a case are listed as strings of size 0, and decodeRow gives
                    // NULL for them.
                    default: ci.DataType = ftString; ci.Size = 0; break;
                    }
                }
                outLength_ = out->getMessageLength(&st);
            }
            out->release();
        });
    }

    // Drops the metadata references, then frees the server statement only while the attachment is
    // alive; otherwise it only releases it.
    ~FbStatement() override
    {
        if (inMeta_) inMeta_->release();
        if (outMeta_) outMeta_->release();
        endOrRelease(stmt_, a_->alive, [](IStatement* s, Status& st) { s->free(&st); });
    }

    const std::vector<TBVColumnInfo>& Columns() const override { return columns_; }
    int ParamCount() const override { return int(params_.size()); }
    // Only the two select kinds answer true, so statements that have output columns but another
    // kind are served by Open through a one-row cursor.
    bool ReturnsRows() const override
    {
        return type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd;
    }

    std::unique_ptr<TBVCursor> Open(const std::vector<QVariant>& params) override
    {
        checkAlive();
        // A non-select runs through Execute, and its single row of output values is handed out
        // once by a small cursor; with no output columns at all, Open raises instead.
        if (!ReturnsRows()) {
            if (columns_.empty()) throw EBVDatabaseError(QStringLiteral("A instrução SQL não retorna registros!"), 0);
            // EXECUTE PROCEDURE or RETURNING: one row.
            auto row = std::make_shared<std::vector<QVariant>>();
            Execute(params, row.get());
            struct OneRow : TBVCursor {
                std::shared_ptr<std::vector<QVariant>> r;
                bool Fetch(std::vector<QVariant>& out) override
                {
                    if (!r) return false;
                    out = *r;
                    r.reset();
                    return true;
                }
            };
            auto c = std::make_unique<OneRow>();
            c->r = row;
            return c;
        }
        return fbCall([&]() -> std::unique_ptr<TBVCursor> {
            const bool forUpdate = type_ == isc_info_sql_stmt_select_for_upd;
            // Inside an explicit transaction the cursor uses it, neither owning nor sharing it, so
            // nothing is committed when the cursor ends.
            if (a_->explicitTra) {
                fillParams(params, a_->explicitTra);
                Status st;
                IResultSet* rs = stmt_->openCursor(&st, a_->explicitTra, inMeta_, inBuf_.empty() ? nullptr : inBuf_.data(),
                                                   outMeta_, 0);
                auto c = std::make_unique<FbCursor>(a_, rs, a_->explicitTra, false, false, this);
                c->prefetch();
                return c;
            }
            // Plain selects take one use of the shared read transaction before the try block. Once
            // the cursor exists, its finish gives that use back (prefetch finishes on error), so
            // the catch releases it only when no cursor was built.
            if (!forUpdate) {
                ITransaction* tra = a_->acquireRead();
                std::unique_ptr<FbCursor> c;
                try {
                    fillParams(params, tra);
                    Status st;
                    IResultSet* rs = stmt_->openCursor(&st, tra, inMeta_, inBuf_.empty() ? nullptr : inBuf_.data(), outMeta_, 0);
                    c = std::make_unique<FbCursor>(a_, rs, tra, false, true, this);
                    c->prefetch();
                    return c;
                } catch (const FbException& e) {
                    if (!c) a_->releaseRead();
                    c.reset();
                    EBVDatabaseError err = toError(e);
                    // Only a read-only refusal falls through to a retry in a write transaction;
                    // any other error is raised as it is.
                    if (err.ErrorCode != isc_read_only_trans) throw err;
                }
            }
            // A selectable procedure that writes, or SELECT ... FOR UPDATE: its own transaction,
            // committed when the cursor ends.
            ITransaction* tra = a_->start(false);
            // The cursor owns this write transaction and commits it when it ends; if opening
            // fails, it is rolled back here before the error propagates.
            try {
                fillParams(params, tra);
                Status st;
                IResultSet* rs = stmt_->openCursor(&st, tra, inMeta_, inBuf_.empty() ? nullptr : inBuf_.data(), outMeta_, 0);
                auto c = std::make_unique<FbCursor>(a_, rs, tra, true, false, this);
                c->prefetch();
                return c;
            } catch (...) {
                rollbackOrRelease(tra);
                throw;
            }
        });
    }

    qint64 Execute(const std::vector<QVariant>& params, std::vector<QVariant>* returning) override
    {
        checkAlive();
        // A statement that commits on its own and waited on a row that another transaction then
        // changed and committed runs again on the committed row, as one statement would in a
        // serial order (read-committed statement restart).
        for (int attempt = 1;; ++attempt) {
            try {
                return executeOnce(params, returning);
            } catch (const EBVDatabaseError& e) {
                // Up to five runs in all, and only outside an explicit transaction and only on
                // isc_update_conflict; any other error, or the fifth conflict, is raised.
                if (a_->explicitTra || e.ErrorCode != isc_update_conflict || attempt >= 5) throw;
            }
        }
    }

    // Runs once, either in the explicit transaction or in a new write transaction that it commits
    // on success and rolls back on any error.
    qint64 executeOnce(const std::vector<QVariant>& params, std::vector<QVariant>* returning)
    {
        return fbCall([&]() -> qint64 {
            ITransaction* tra = a_->explicitTra;
            const bool own = tra == nullptr;
            if (own) tra = a_->start(false);
            try {
                fillParams(params, tra);
                std::vector<unsigned char> out;
                if (outMeta_) out.assign(outLength_, 0);
                Status st;
                stmt_->execute(&st, tra, inMeta_, inBuf_.empty() ? nullptr : inBuf_.data(), outMeta_,
                               out.empty() ? nullptr : out.data());
                // The affected-row count is read only for insert, update, delete and procedure
                // calls; every other kind answers 0.
                qint64 n = 0;
                if (type_ == isc_info_sql_stmt_insert || type_ == isc_info_sql_stmt_update ||
                    type_ == isc_info_sql_stmt_delete || type_ == isc_info_sql_stmt_exec_procedure)
                    n = qint64(stmt_->getAffectedRecords(&st));
                // RETURNING values are decoded before the commit, since a blob column is read
                // through the same transaction.
                if (returning && outMeta_) decodeRow(out.data(), *returning, tra);
                if (own) {
                    tra->commit(&st);
                    tra = nullptr;
                }
                return n;
            } catch (...) {
                if (own && tra) rollbackOrRelease(tra);
                throw;
            }
        });
    }

    // Turns one output message into row values in the forms the header lists; a nonzero null
    // indicator gives an invalid QVariant.
    void decodeRow(const unsigned char* buf, std::vector<QVariant>& row, ITransaction* tra) const
    {
        row.resize(cols_.size());
        for (size_t i = 0; i < cols_.size(); ++i) {
            const Slot& c = cols_[i];
            if (*reinterpret_cast<const short*>(buf + c.nullOffset)) {
                row[i] = QVariant();
                continue;
            }
            const unsigned char* p = buf + c.offset;
            switch (c.type) {
            case SQL_VARYING: {
                // A VARCHAR value carries a 16-bit byte length ahead of its data.
                const unsigned len = *reinterpret_cast<const quint16*>(p);
                if ((c.charset & 0xFF) == kCharsetOctets)
                    row[i] = QByteArray(reinterpret_cast<const char*>(p + 2), int(len));
                else
                    row[i] = QString::fromUtf8(reinterpret_cast<const char*>(p + 2), int(len));
                break;
            }
            case SQL_TEXT: {
                if ((c.charset & 0xFF) == kCharsetOctets) {
                    row[i] = QByteArray(reinterpret_cast<const char*>(p), int(c.length));
                } else {
                    QString s = QString::fromUtf8(reinterpret_cast<const char*>(p), int(c.length));
                    // CHAR lengths are in bytes. A CHAR(3) in UTF8 holding "abc" arrives as 12
                    // bytes, the 3 letters plus 9 spaces, and is cut back to 3 characters.
                    // Single-byte charsets keep their padding.
                    const unsigned bpc = bytesPerChar(c.charset);
                    if (bpc > 1) {
                        const qsizetype chars = qsizetype(c.length / bpc);
                        if (s.size() > chars) {
                            // Cut the padding beyond the declared characters (surrogates kept whole).
                            qsizetype pos = 0, n = 0;
                            while (pos < s.size() && n < chars) {
                                // A high surrogate followed by its pair counts as one character.
                                pos += (s.at(pos).isHighSurrogate() && pos + 1 < s.size()) ? 2 : 1;
                                ++n;
                            }
                            s.truncate(pos);
                        }
                    }
                    row[i] = s;
                }
                break;
            }
            case SQL_SHORT: row[i] = qlonglong(*reinterpret_cast<const qint16*>(p)); break;
            case SQL_LONG: row[i] = qlonglong(*reinterpret_cast<const qint32*>(p)); break;
            case SQL_INT64: row[i] = qlonglong(*reinterpret_cast<const qint64*>(p)); break;
            case SQL_FLOAT: row[i] = double(*reinterpret_cast<const float*>(p)); break;
            case SQL_D_FLOAT:
            case SQL_DOUBLE: row[i] = *reinterpret_cast<const double*>(p); break;
            case SQL_TIMESTAMP: {
                const ISC_TIMESTAMP* ts = reinterpret_cast<const ISC_TIMESTAMP*>(p);
                row[i] = FirebirdToDateTime(ts->timestamp_date, ts->timestamp_time);
                break;
            }
            case SQL_TYPE_DATE: row[i] = FirebirdToDateTime(*reinterpret_cast<const ISC_DATE*>(p), 0); break;
            // A TIME gets the day of kDateOffset, so its TDateTime has no whole part; a DATE gets
            // time 0 instead.
            case SQL_TYPE_TIME: row[i] = FirebirdToDateTime(kDateOffset, *reinterpret_cast<const ISC_TIME*>(p)); break;
            case SQL_BOOLEAN: row[i] = bool(*p != 0); break;
            case SQL_BLOB: {
                // Blobs are read whole while the row is decoded, in the transaction the row came
                // from.
                const QByteArray bytes = readBlob(*reinterpret_cast<const ISC_QUAD*>(p), tra);
                if (c.subType == 1) row[i] = QString::fromUtf8(bytes);
                else row[i] = bytes;
                break;
            }
            default: row[i] = QVariant(); break;
            }
        }
    }

private:
    friend class FbCursor;

    // Refuses to run once the attachment is gone, before any buffer is filled.
    void checkAlive() const
    {
        if (!a_->alive) throw EBVDatabaseError(QStringLiteral("A conexão com o banco de dados não está ativa!"), 0);
    }

    // Reads segments of up to 32768 bytes until RESULT_NO_DATA; on error the handle is released
    // rather than closed, and the error propagates.
    QByteArray readBlob(ISC_QUAD id, ITransaction* tra) const
    {
        Status st;
        IBlob* blob = a_->att->openBlob(&st, tra, &id, 0, nullptr);
        QByteArray out;
        char buf[32768];
        try {
            for (;;) {
                unsigned got = 0;
                const int r = blob->getSegment(&st, sizeof buf, buf, &got);
                if (r == IStatus::RESULT_NO_DATA) break;
                out.append(buf, int(got));
            }
            blob->close(&st);
        } catch (...) {
            blob->release();
            throw;
        }
        return out;
    }

    // Creates the blob in the transaction that will run the statement and writes it in segments of
    // 32768 bytes; the returned id is what the parameter carries, and an empty array gives an
    // empty blob.
    ISC_QUAD writeBlob(const QByteArray& bytes, ITransaction* tra)
    {
        Status st;
        ISC_QUAD id;
        IBlob* blob = a_->att->createBlob(&st, tra, &id, 0, nullptr);
        try {
            for (qsizetype pos = 0; pos < bytes.size(); pos += 32768) {
                const qsizetype n = std::min<qsizetype>(32768, bytes.size() - pos);
                blob->putSegment(&st, unsigned(n), bytes.constData() + pos);
            }
            blob->close(&st);
        } catch (...) {
            blob->release();
            throw;
        }
        return id;
    }

    // Writes each value into inBuf_ at its slot, setting the null indicator to -1 for NULL and 0
    // otherwise. The value count must equal the parameter count exactly. The transaction is used
    // only to create blobs.
    void fillParams(const std::vector<QVariant>& values, ITransaction* tra)
    {
        if (values.size() != params_.size())
            throw EBVDatabaseError(QStringLiteral("Número de parâmetros incorreto: %1 esperados, %2 informados")
                                       .arg(params_.size())
                                       .arg(values.size()),
                                   0);
        unsigned char* buf = inBuf_.data();
        for (size_t i = 0; i < params_.size(); ++i) {
            const Slot& p = params_[i];
            const QVariant& v = values[i];
            short* nullFlag = reinterpret_cast<short*>(buf + p.nullOffset);
            if (!v.isValid() || v.isNull()) {
                *nullFlag = -1;
                continue;
            }
            *nullFlag = 0;
            unsigned char* d = buf + p.offset;
            switch (p.type) {
            case SQL_VARYING:
            case SQL_TEXT: {
                // Byte arrays go as they are; any other value goes as the UTF8 bytes of paramText.
                QByteArray bytes = (v.typeId() == QMetaType::QByteArray) ? v.toByteArray() : paramText(v).toUtf8();
                // The limit is the slot's byte length, so 10 characters of 3-byte text need 30
                // bytes. A longer value raises with isc_arith_except as the code instead of being
                // cut.
                if (unsigned(bytes.size()) > p.length)
                    throw EBVDatabaseError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                                                          "-string right truncation (parâmetro %1: %2 bytes, máximo %3)")
                                               .arg(i + 1)
                                               .arg(bytes.size())
                                               .arg(p.length),
                                           isc_arith_except);
                if (p.type == SQL_VARYING) {
                    *reinterpret_cast<quint16*>(d) = quint16(bytes.size());
                    std::memcpy(d + 2, bytes.constData(), size_t(bytes.size()));
                } else {
                    // CHAR values are space-padded to the full length.
                    std::memset(d, ' ', p.length);
                    std::memcpy(d, bytes.constData(), size_t(bytes.size()));
                }
                break;
            }
            case SQL_INT64: {
                // The slot's negative scale is the number of decimals: at scale -2 the value 1.5
                // is written as 150.
                const TBVNumeric n = paramNumeric(int(i), v, -p.scale);
                *reinterpret_cast<qint64*>(d) = n.Value;
                break;
            }
            // FLOAT inputs were widened to DOUBLE at prepare, so this one case serves both.
            case SQL_DOUBLE: *reinterpret_cast<double*>(d) = paramDouble(int(i), v); break;
            case SQL_TIMESTAMP: {
                int days;
                unsigned t;
                FirebirdFromDateTime(paramDateTime(int(i), v), days, t);
                ISC_TIMESTAMP* ts = reinterpret_cast<ISC_TIMESTAMP*>(d);
                ts->timestamp_date = days;
                ts->timestamp_time = t;
                break;
            }
            case SQL_TYPE_DATE: {
                int days;
                unsigned t;
                FirebirdFromDateTime(paramDateTime(int(i), v), days, t);
                *reinterpret_cast<ISC_DATE*>(d) = days;
                break;
            }
            case SQL_TYPE_TIME: {
                int days;
                unsigned t;
                TDateTime dt = paramDateTime(int(i), v);
                FirebirdFromDateTime(dt, days, t);
                *reinterpret_cast<ISC_TIME*>(d) = t;
                break;
            }
            // Text is true for TRUE, 1, S, SIM or T in any letter case, and false for any other
            // text; other types go through QVariant::toBool.
            case SQL_BOOLEAN: {
                bool b = false;
                if (v.typeId() == QMetaType::QString) {
                    const QString s = v.toString().trimmed().toUpper();
                    b = s == QLatin1String("TRUE") || s == QLatin1String("1") || s == QLatin1String("S") ||
                        s == QLatin1String("SIM") || s == QLatin1String("T");
                } else {
                    b = v.toBool();
                }
                *d = b ? 1 : 0;
                break;
            }
            case SQL_BLOB: {
                const QByteArray bytes = (v.typeId() == QMetaType::QByteArray) ? v.toByteArray() : paramText(v).toUtf8();
                *reinterpret_cast<ISC_QUAD*>(d) = writeBlob(bytes, tra);
                break;
            }
            // Any other slot type raises with its Firebird type number.
            default: throw EBVDatabaseError(QStringLiteral("Tipo de parâmetro não suportado: %1").arg(p.type), 0);
            }
        }
    }

    std::shared_ptr<FbAttachment> a_;
    IStatement* stmt_ = nullptr;
    // Statement kind the server reported at prepare; it drives ReturnsRows, the path Open takes
    // and the affected-row count.
    unsigned type_ = 0;
    IMessageMetadata* inMeta_ = nullptr;
    IMessageMetadata* outMeta_ = nullptr;
    std::vector<Slot> params_;
    std::vector<Slot> cols_;
    std::vector<TBVColumnInfo> columns_;
    // Input message shared by every run of the statement and overwritten by each fillParams.
    std::vector<unsigned char> inBuf_;
    // Byte size of the output message; each cursor and each execute allocates its own buffer of
    // this size.
    unsigned outLength_ = 0;
};

FbCursor::FbCursor(std::shared_ptr<FbAttachment> a, IResultSet* rs, ITransaction* tra, bool ownsTra, bool readShared,
                   const FbStatement* stmt)
    : a_(std::move(a)), rs_(rs), tra_(tra), ownsTra_(ownsTra), readShared_(readShared), stmt_(stmt)
{
    // Each cursor has its own output buffer, so several cursors of one statement can be open at
    // once.
    buf_.assign(stmt->outLength_, 0);
}

// Reads the first row while the opener can still handle errors. At the end or on error the cursor
// finishes at once, so an empty result gives its transaction back before the first Fetch.
bool FbCursor::prefetch()
{
    Status st;
    try {
        havePrefetched_ = rs_->fetchNext(&st, buf_.data()) == IStatus::RESULT_OK;
    } catch (...) {
        finish();
        throw;
    }
    if (!havePrefetched_) finish();
    return havePrefetched_;
}

// Answers the prefetched row first and then reads on; once finish has run, it answers false
// without calling the server.
bool FbCursor::Fetch(std::vector<QVariant>& row)
{
    if (atEnd_) return false;
    return fbCall([&] {
        if (!havePrefetched_) {
            Status& st = status_;
            if (!a_->alive) throw EBVDatabaseError(QStringLiteral("A conexão com o banco de dados não está ativa!"), 0);
            if (rs_->fetchNext(&st, buf_.data()) != IStatus::RESULT_OK) {
                finish();
                return false;
            }
        }
        havePrefetched_ = false;
        stmt_->decodeRow(buf_.data(), row, tra_);
        return true;
    });
}

// Only the first call acts: it closes the result set before committing an owned transaction, then
// gives back the shared read use.
void FbCursor::finish()
{
    if (atEnd_) return;
    atEnd_ = true;
    havePrefetched_ = false;
    endOrRelease(rs_, a_->alive, [](IResultSet* r, Status& st) { r->close(&st); });
    if (ownsTra_) endOrRelease(tra_, a_->alive, [](ITransaction* t, Status& st) { t->commit(&st); });
    tra_ = nullptr;
    if (readShared_) a_->releaseRead();
    readShared_ = false;
}

// Driver the connection object creates; it holds at most one attachment at a time.
class FbDriver : public TBVDriver {
public:
    // Disconnects and swallows any error, because a destructor must not throw.
    ~FbDriver() override
    {
        try {
            Disconnect();
        } catch (...) {
        }
    }

    void Connect(const TBVConnection& c) override
    {
        // An already connected driver ignores Connect, so changed settings take effect only after
        // a disconnect.
        if (Connected()) return;
        attach(c, false);
    }

    void CreateDatabase(const TBVConnection& c) override
    {
        // Creating drops the current attachment first and leaves the new database attached.
        if (Connected()) Disconnect();
        attach(c, true);
    }

    // Marks the attachment dead first, so statements and cursors still holding it stop calling the
    // server and only release their references. It then rolls back the explicit transaction,
    // commits the read one and detaches. If any step raises, whatever remains is released and the
    // error is dropped.
    void Disconnect() override
    {
        if (!a_ || !a_->att) return;
        // A local copy keeps the shared state alive to the end of this method, after a_ is reset.
        auto a = a_;
        a->alive = false;
        try {
            Status st;
            if (a->explicitTra) {
                a->explicitTra->rollback(&st);
                a->explicitTra = nullptr;
            }
            if (a->readTra) {
                a->readTra->commit(&st);
                a->readTra = nullptr;
            }
            a->att->detach(&st);
            a->att = nullptr;
        } catch (const FbException&) {
        }
        if (a->explicitTra) a->explicitTra->release();
        if (a->readTra) a->readTra->release();
        if (a->att) a->att->release();
        a->explicitTra = a->readTra = nullptr;
        a->att = nullptr;
        a_.reset();
    }

    bool Connected() const override { return a_ && a_->alive; }

    std::unique_ptr<TBVStatement> Prepare(const QString& sql) override
    {
        if (!Connected()) throw EBVDatabaseError(QStringLiteral("A conexão com o banco de dados não está ativa!"), 0);
        return std::make_unique<FbStatement>(a_, sql);
    }

    void StartTransaction() override
    {
        if (!Connected()) throw EBVDatabaseError(QStringLiteral("A conexão com o banco de dados não está ativa!"), 0);
        if (a_->explicitTra) throw EBVDatabaseError(QStringLiteral("Já existe uma transação em andamento!"), 0);
        // Nesting is refused; a new write transaction with the connection's settings becomes the
        // explicit one.
        fbCall([&] { a_->explicitTra = a_->start(false); });
    }
    void Commit() override
    {
        // Without an explicit transaction this does nothing. When the commit raises, the
        // transaction stays current, so Rollback can still end it.
        if (!a_ || !a_->explicitTra) return;
        fbCall([&] {
            Status st;
            a_->explicitTra->commit(&st);
            a_->explicitTra = nullptr;
        });
    }
    void Rollback() override
    {
        // The transaction is unhooked before the call, so even a failed rollback leaves none
        // current; on failure its reference is released and the error is raised as
        // EBVDatabaseError.
        if (!a_ || !a_->explicitTra) return;
        ITransaction* t = a_->explicitTra;
        a_->explicitTra = nullptr;
        fbCall([&] {
            try {
                Status st;
                t->rollback(&st);
            } catch (...) {
                t->release();
                throw;
            }
        });
    }
    bool InTransaction() const override { return a_ && a_->explicitTra; }

private:
    // Attaches, or creates when asked. The DPB carries the user and password when given, the UTF8
    // client charset and dialect 3, plus a 16384-byte page size and the UTF8 default charset when
    // creating.
    void attach(const TBVConnection& c, bool create)
    {
        fbCall([&] {
            Status st;
            IUtil* util = master()->getUtilInterface();
            IXpbBuilder* dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
            struct Dispose {
                IXpbBuilder* b;
                ~Dispose() { b->dispose(); }
            } disposeDpb{dpb};
            const QByteArray user = c.User.toUtf8(), pass = c.Password.toUtf8();
            if (!user.isEmpty()) dpb->insertString(&st, isc_dpb_user_name, user.constData());
            if (!pass.isEmpty()) dpb->insertString(&st, isc_dpb_password, pass.constData());
            dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
            dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
            if (create) {
                dpb->insertInt(&st, isc_dpb_page_size, 16384);
                dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
            }
            // With a host, the path becomes host, "/port" when Port is above 0, ":" and the
            // database; host "srv", port 3050 and database "db.fdb" give "srv/3050:db.fdb".
            // Without a host the database text is used as it is.
            QString target = c.Database;
            const QString host = c.HostName.trimmed();
            if (!host.isEmpty())
                target = host + (c.Port > 0 ? QStringLiteral("/") + QString::number(c.Port) : QString()) +
                         QStringLiteral(":") + c.Database;
            const QByteArray path = target.toUtf8();
            IProvider* prov = master()->getDispatcher();
            struct Rel {
                IProvider* p;
                ~Rel() { p->release(); }
            } relProv{prov};
            // A new FbAttachment is made only after the server call succeeds; a failure raises
            // through fbCall and leaves a_ unchanged.
            IAttachment* att = create ? prov->createDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st))
                                      : prov->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
            auto a = std::make_shared<FbAttachment>();
            a->att = att;
            a->alive = true;
            a->tpbWrite = tpbFor(c, false);
            a->tpbRead = tpbFor(c, true);
            a_ = a;
        });
    }

    std::shared_ptr<FbAttachment> a_;
};

}   // namespace

// Day 15018 at time 0 gives 0.0. Before that day the fraction is subtracted, since a negative
// TDateTime still counts its fraction forward from midnight: day 15017 at 216000000 ticks (06:00)
// gives -1.25.
TDateTime FirebirdToDateTime(int days, unsigned time)
{
    const double d = double(days - kDateOffset);
    const double f = double(time) / double(kTicksPerDay);
    return d >= 0 ? d + f : d - f;
}

// Inverse of the above: the whole part gives the day and the absolute fraction gives the ticks, so
// -1.25 gives day 15017 and 216000000 ticks. When rounding reaches a full day, the ticks wrap to 0
// and the day moves one away from zero.
void FirebirdFromDateTime(TDateTime value, int& days, unsigned& time)
{
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    qint64 ticks = qint64(std::llround(frac * double(kTicksPerDay)));
    if (ticks >= kTicksPerDay) {
        ticks -= kTicksPerDay;
        whole += value >= 0 ? 1 : -1;
    }
    days = int(whole) + kDateOffset;
    time = unsigned(ticks);
}

// Returns a new, unconnected Firebird driver.
std::unique_ptr<TBVDriver> CreateFirebirdDriver() { return std::make_unique<FbDriver>(); }
