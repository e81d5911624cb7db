/*
 * Exact decimal numbers (TBVNumeric), text forms of doubles, field type groups, the rewriting of
 * named parameters, and the life of connections and transactions for every driver. A TBVNumeric is
 * a qint64 Value read at a decimal Scale of 0 to 18; rescaling and parsing round half away from
 * zero and raise through overflow() when out of range. DBParseParams turns ":NAME" markers into
 * positional '?' and lists the names in order, and PrepareNamed hands that text to the driver. A
 * connection picks its driver from the Protocol prefix and bumps a generation counter on every
 * connect, create and disconnect. A TBVTransaction starts in its constructor and rolls back in its
 * destructor unless Commit or Rollback ran first.
 */
#include "libDBDriver.h"

#include "libDBFirebird.h"
#include "libDBMySQL.h"
#include "libText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {
// 10^0 through 10^18, the largest powers that fit a qint64; the index is a scale or a scale
// difference, so scales must stay within 0..18.
constexpr qint64 kPow10[] = {1LL,
                             10LL,
                             100LL,
                             1000LL,
                             10000LL,
                             100000LL,
                             1000000LL,
                             10000000LL,
                             100000000LL,
                             1000000000LL,
                             10000000000LL,
                             100000000000LL,
                             1000000000000LL,
                             10000000000000LL,
                             100000000000000LL,
                             1000000000000000LL,
                             10000000000000000LL,
                             100000000000000000LL,
                             1000000000000000000LL};

// Rescaled and FromDouble report every out-of-range number through here, with this one message and
// error code.
[[noreturn]] void overflow()
{
    throw EBVDatabaseError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                                          "-numeric value is out of range"),
                           335544321);
}

// Digits and decimal exponent of a text like "-123.45E-3": the value is digits * 10^exp.
bool splitDecimal(const QString& text, bool& negative, QString& digits, int& exp)
{
    // Accepts an optional sign, digits with at most one point, then an optional exponent; each
    // digit after the point lowers exp by one, so "-123.45E-3" gives digits "12345" and exp -2 - 3
    // = -5.
    negative = false;
    digits.clear();
    exp = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool any = false, point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
            if (point) --exp;
            any = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    // No digit at all ("", "-", ".") fails; ".5" passes, as digits "5" with exp -1.
    if (!any) return false;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool eneg = false;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
            eneg = text[i] == QLatin1Char('-');
            ++i;
        }
        int e = 0;
        bool anyE = false;
        for (; i < n && text[i].isDigit(); ++i) {
            e = e * 10 + text[i].digitValue();
            // Exponents above 1000 are refused, which also keeps e from overflowing an int.
            if (e > 1000) return false;
            anyE = true;
        }
        if (!anyE) return false;
        exp += eneg ? -e : e;
    }
    // Anything left over, such as "12a" or a second point, makes the parse fail.
    return i == n;
}
}   // namespace

// ---------------------------------------------------------------------------------------------
double TBVNumeric::ToDouble() const
{
    // Through the exact text, so 1234567.89 is the nearest double of that decimal.
    return ToString().toDouble();
}

// Fraction zeros at the end are dropped: Value 12300 at Scale 3 gives "12.3", and Value 5000 at
// Scale 3 gives "5".
QString TBVNumeric::ToString(QChar sep) const
{
    const bool neg = Value < 0;
    // Magnitude as unsigned text (handles the minimum value).
    const quint64 mag = neg ? quint64(0) - quint64(Value) : quint64(Value);
    QString digits = QString::number(mag);
    if (Scale > 0) {
        // Left-pads so the whole part keeps a digit: Value 5 at Scale 3 becomes "0005", then whole
        // "0" and frac "005", giving "0.005".
        if (digits.size() <= Scale) digits = QString(Scale - digits.size() + 1, QLatin1Char('0')) + digits;
        QString whole = digits.left(digits.size() - Scale);
        QString frac = digits.mid(digits.size() - Scale);
        while (frac.endsWith(QLatin1Char('0'))) frac.chop(1);
        digits = frac.isEmpty() ? whole : whole + sep + frac;
    }
    if (neg && mag != 0) digits.prepend(QLatin1Char('-'));
    return digits;
}

// Raising the scale multiplies with an overflow check; lowering it divides and rounds half away
// from zero.
TBVNumeric TBVNumeric::Rescaled(int scale) const
{
    if (scale < 0 || scale > 18) overflow();
    if (scale == Scale) return *this;
    if (scale > Scale) {
        const qint64 f = kPow10[scale - Scale];
        qint64 out;
        if (__builtin_mul_overflow(Value, f, &out)) overflow();
        return TBVNumeric(out, scale);
    }
    const qint64 f = kPow10[Scale - scale];
    qint64 q = Value / f;
    const qint64 r = Value % f;
    // -12345 from scale 3 to 1: f = 100, q = -123, r = -45, and 90 < 100, so -12.3; for -12355, r
    // = -55 and 110 >= 100, so q becomes -124.
    if (r != 0 && (r < 0 ? -r : r) * 2 >= f) q += Value < 0 ? -1 : 1;
    return TBVNumeric(q, scale);
}

bool TBVNumeric::TryParse(const QString& text0, int scale, TBVNumeric& out, QChar sep, QChar thousand)
{
    if (scale < 0 || scale > 18) return false;
    QString text = text0.trimmed();
    // The thousand separator is removed first; a '.' still present after that, when sep is not
    // '.', is refused rather than read as a point.
    if (!thousand.isNull() && thousand != sep) text.remove(thousand);
    if (sep != QLatin1Char('.')) {
        if (text.contains(QLatin1Char('.'))) return false;
        text.replace(sep, QLatin1Char('.'));
    }
    bool neg;
    QString digits;
    int exp;
    if (!splitDecimal(text, neg, digits, exp)) return false;
    // value = digits * 10^exp; wanted: digits * 10^(exp + scale), rounded half away from zero.
    int shift = exp + scale;
    if (shift < 0) {
        const int drop = -shift;
        // When every digit is dropped, only an exact drop can round: "6E-3" at scale 2 drops one
        // of one digit and gives 1 (0.01), while "6E-4" gives 0.
        if (drop >= digits.size()) {
            const bool roundUp = drop == digits.size() && digits[0].digitValue() >= 5;
            digits = roundUp ? QStringLiteral("1") : QStringLiteral("0");
        } else {
            const bool roundUp = digits[digits.size() - drop].digitValue() >= 5;
            digits.chop(drop);
            if (roundUp) {
                // increment the digit string
                int i = int(digits.size()) - 1;
                while (i >= 0) {
                    if (digits[i] == QLatin1Char('9')) {
                        digits[i] = QLatin1Char('0');
                        --i;
                    } else {
                        digits[i] = QChar(digits[i].unicode() + 1);
                        break;
                    }
                }
                // A carry past the first digit adds a new one: "999" becomes "1000".
                if (i < 0) digits.prepend(QLatin1Char('1'));
            }
        }
        shift = 0;
    }
    while (digits.size() > 1 && digits[0] == QLatin1Char('0')) digits.remove(0, 1);
    // Appending zeros multiplies by 10^shift; zero stays "0", so "0E50" is not rejected for
    // length.
    if (shift > 0 && digits != QLatin1String("0")) digits += QString(shift, QLatin1Char('0'));
    // More than 19 digits cannot fit in 64 bits; toULongLong also fails beyond the quint64 range.
    if (digits.size() > 19) return false;
    bool ok = false;
    const quint64 mag = digits.toULongLong(&ok);
    if (!ok) return false;
    if (neg) {
        // The negative side allows one more unit of magnitude, so the minimum qint64 parses.
        if (mag > quint64(std::numeric_limits<qint64>::max()) + 1) return false;
        out = TBVNumeric(qint64(quint64(0) - mag), scale);
    } else {
        if (mag > quint64(std::numeric_limits<qint64>::max())) return false;
        out = TBVNumeric(qint64(mag), scale);
    }
    return true;
}

// Goes through the shortest decimal text, so 0.1 rounds as the decimal "0.1" and not as its binary
// expansion; NaN, infinities and out-of-range values raise.
TBVNumeric TBVNumeric::FromDouble(double value, int scale)
{
    if (!std::isfinite(value)) overflow();
    TBVNumeric n;
    if (!TryParse(DBFloatText(value), scale, n)) overflow();
    return n;
}

bool TBVNumeric::operator==(const TBVNumeric& o) const
{
    // Compares at the larger scale, so (150, 2) equals (15, 1); an overflow while rescaling counts
    // as not equal.
    const int s = std::max(Scale, o.Scale);
    try {
        return Rescaled(s).Value == o.Rescaled(s).Value;
    } catch (...) {
        return false;
    }
}

// to_chars with no precision gives the shortest scientific text that reads back to the same
// double. The digits are then laid out plainly for exponents -4..14 and in E notation otherwise:
// 1234.5 gives "1234.5", 0.00012 gives "0.00012", 1500 gives "1500", and 1e15 gives "1E15".
QString DBFloatText(double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero also takes this branch and yields "0".
    if (value == 0) return QStringLiteral("0");
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string s(buf, r.ptr);   // e.g. "-1.2345e+03"
    const size_t e = s.find('e');
    std::string mant = s.substr(0, e);
    const int exp = std::stoi(s.substr(e + 1));
    bool neg = false;
    if (!mant.empty() && mant[0] == '-') {
        neg = true;
        mant.erase(0, 1);
    }
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    if (exp < -4 || exp >= 15) {
        out.append(digits, 0, 1);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('E');
        out.append(std::to_string(exp));
    } else if (exp < 0) {
        out.append("0.");
        out.append(size_t(-exp - 1), '0');
        out.append(digits);
    } else {
        const size_t intLen = size_t(exp) + 1;
        if (digits.size() <= intLen) {
            out = digits + std::string(intLen - digits.size(), '0');
        } else {
            out = digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    }
    if (neg) out.insert(out.begin(), '-');
    return QString::fromLatin1(out.c_str());
}

// The type groups used to choose a value's form; ftCurrency counts as a float type, while only the
// BCD types count as exact.
bool FieldTypeIsText(TFieldType t)
{
    return t == ftString || t == ftMemo || t == ftFmtMemo || t == ftFixedChar || t == ftWideString ||
           t == ftFixedWideChar || t == ftWideMemo;
}
bool FieldTypeIsInteger(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}
bool FieldTypeIsExact(TFieldType t) { return t == ftBCD || t == ftFMTBcd; }
bool FieldTypeIsFloat(TFieldType t) { return t == ftFloat || t == ftCurrency; }
bool FieldTypeIsDateTime(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }
bool FieldTypeIsBinary(TFieldType t) { return t == ftBlob || t == ftGraphic || t == ftBytes || t == ftVarBytes; }

// ---------------------------------------------------------------------------------------------
namespace {
// The characters that continue a parameter name after the colon.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
}

// Quoted text, quoted identifiers and both comment styles are copied unchanged. Each ":NAME" that
// take accepts, or every one when take is empty, becomes '?', and its upper-cased name is appended
// once per occurrence: "a = :id or b = :Id" gives "a = ? or b = ?" with order ID, ID.
QString DBParseParams(const QString& sql, const std::function<bool(const QString&)>& take, QStringList& order)
{
    order.clear();
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // Quoted text or identifier: doubled quotes stay inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote stays inside the text, as in 'it''s'; an unclosed quote
                    // copies the rest of the statement.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0) j = n;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        // A colon right after another colon is not a parameter, so a "::" pair stays as written.
        if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql[i + 1]) && !(i > 0 && sql[i - 1] == QLatin1Char(':'))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            if (!take || take(name)) {
                order << name;
                out += QLatin1Char('?');
            } else {
                // A name that take refuses is copied back with its colon.
                out += sql.mid(i, j - i);
            }
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Tries the exact upper-case key first, then scans case-insensitively, ignoring a leading ':' in
// the keys; the first match in iteration order wins.
bool DBParamValue(const TBVParams& params, const QString& upperName, QVariant& value)
{
    auto it = params.constFind(upperName);
    if (it != params.constEnd()) {
        value = it.value();
        return true;
    }
    for (auto i = params.constBegin(); i != params.constEnd(); ++i) {
        QString k = i.key();
        if (k.startsWith(QLatin1Char(':'))) k.remove(0, 1);
        if (k.compare(upperName, Qt::CaseInsensitive) == 0) {
            value = i.value();
            return true;
        }
    }
    return false;
}

bool EBVDatabaseError::IsDuplicateKey() const
{
    return ErrorCode == 335544665 /* unique key violation */ || ErrorCode == 335544349 /* no_dup */ ||
           ErrorCode == 1062 /* MySQL duplicate entry */ || ErrorCode == 1586;
}

// ---------------------------------------------------------------------------------------------
TBVConnection::TBVConnection() = default;
// Disconnect errors are swallowed, since an exception leaving a destructor would terminate the
// program.
TBVConnection::~TBVConnection()
{
    try {
        Disconnect();
    } catch (...) {
    }
}

bool TBVConnection::IsFirebirdProtocol() const { return TextLowerCase(TextCopy(Protocol, 1, 8)) == QLatin1String("firebird"); }
bool TBVConnection::IsMySqlProtocol() const
{
    const QString p = TextLowerCase(TextCopy(Protocol, 1, 5));
    return p == QLatin1String("mysql") || TextLowerCase(TextCopy(Protocol, 1, 7)) == QLatin1String("mariadb");
}

// A "mysql" or "mariadb" prefix picks the MySQL driver, a "firebird" prefix or an empty protocol
// picks Firebird, and any other protocol raises.
std::unique_ptr<TBVDriver> TBVConnection::makeDriver() const
{
    if (IsMySqlProtocol()) return CreateMySQLDriver();
    if (IsFirebirdProtocol() || Protocol.trimmed().isEmpty()) return CreateFirebirdDriver();
    throw EBVDatabaseError(QStringLiteral("Protocolo não suportado: \"%1\"").arg(Protocol), 0);
}

void TBVConnection::Connect()
{
    // Connecting twice does nothing; on failure the driver is dropped, so Connected() stays false.
    if (Connected()) return;
    driver_ = makeDriver();
    try {
        driver_->Connect(*this);
    } catch (...) {
        driver_.reset();
        throw;
    }
    ++generation_;
    if (AfterConnect) AfterConnect();
}

void TBVConnection::CreateDatabase()
{
    // Any open connection is closed before the driver creates the database.
    Disconnect();
    driver_ = makeDriver();
    try {
        driver_->CreateDatabase(*this);
    } catch (...) {
        driver_.reset();
        throw;
    }
    ++generation_;
    if (AfterConnect) AfterConnect();
}

void TBVConnection::Disconnect()
{
    // The driver is moved out before its Disconnect runs, so the connection counts as disconnected
    // even if that call throws.
    if (!driver_) return;
    ++generation_;
    auto d = std::move(driver_);
    d->Disconnect();
}

bool TBVConnection::Connected() const { return driver_ && driver_->Connected(); }

TBVDriver& TBVConnection::Driver()
{
    // Every caller that needs the driver gets this error when there is no live connection.
    if (!Connected()) throw EBVDatabaseError(QStringLiteral("A conexão com o banco de dados não está ativa!"), 0);
    return *driver_;
}

bool TBVConnection::InTransaction() const { return driver_ && driver_->InTransaction(); }

std::unique_ptr<TBVStatement> TBVConnection::PrepareNamed(const QString& sql, QStringList& names,
                                                          const std::function<bool(const QString&)>& take)
{
    // Fills names in the order of the '?' markers; the driver sees only positional markers.
    const QString text = DBParseParams(sql, take, names);
    return Driver().Prepare(text);
}

// ---------------------------------------------------------------------------------------------
TBVTransaction::TBVTransaction(TBVConnection& connection) : connection_(connection)
{
    // The transaction starts at construction; if neither Commit nor Rollback runs, the destructor
    // rolls it back.
    connection_.Driver().StartTransaction();
    active_ = true;
}

TBVTransaction::~TBVTransaction()
{
    if (active_) {
        try {
            Rollback();
        } catch (...) {
        }
    }
}

void TBVTransaction::Commit()
{
    if (!active_) throw EBVDatabaseError(QStringLiteral("A transação não está ativa!"), 0);
    try {
        connection_.Driver().Commit();
        active_ = false;
    } catch (...) {
        // Rollback clears active_, so the destructor does not try again.
        Rollback();   // a commit the server refused undoes the whole unit
        throw;
    }
}

void TBVTransaction::Rollback()
{
    if (!active_) return;
    // Cleared before the driver call, so a failed rollback is not retried; after a disconnect
    // there is nothing to roll back.
    active_ = false;
    if (connection_.Connected()) connection_.Driver().Rollback();
}
