/*
 * Implements the field and dataset objects that hold query results and edits in memory. A field
 * stores no value of its own: it reads and writes one slot of its dataset's active row, which is
 * an override row (during calculation, lookup or per-row display), the edit buffer while editing
 * or inserting, or else the current fetched row. Values are kept in a raw form per type family:
 * exact numbers as scaled 64-bit integers, dates and times as TDateTime doubles, binaries as byte
 * arrays. A query dataset prepares its statement on Open, caching it by SQL, connection generation
 * and the set of parameter names, maps result columns to fields by name, and fetches rows from the
 * cursor only as navigation needs them. Post and Delete run the update object's statements,
 * binding each parameter name to a field of the new row, an "OLD_" field of the old row, or a
 * dataset parameter. Fields can be added or cleared only while the dataset is closed.
 */
#include "libDBDataset.h"

#include "libformat.h"
#include "libText.h"

#include <cmath>

namespace {

// Marked [[noreturn]] so callers can rely on control never coming back after the edit-state check
// fails.
[[noreturn]] void notEditing() { RaiseError(QStringLiteral("O dataset não está em modo de edição ou inserção!")); }

// Builds a currency text from the format settings. The mask is ",0" plus one '0' per currency
// decimal, and the absolute value is formatted with it. CurrencyFormat 0 puts the symbol before
// the digits without a space, 1 after without a space, 3 after with a space, and every other value
// (2 included) before with a space. The minus sign is prepended to the whole text. With 2
// decimals, format 2 and symbol "R$", -5 gives "-" + "R$ " + the digits of mask ",0.00".
QString currencyText(double v)
{
    const TFormatSettings& fs = FormatSettings();
    QString mask = QStringLiteral(",0");
    if (fs.CurrencyDecimals > 0) mask += QStringLiteral(".") + QString(fs.CurrencyDecimals, QLatin1Char('0'));
    const QString num = FormatFloat(mask, std::fabs(v));
    QString s;
    switch (fs.CurrencyFormat) {
    case 0: s = fs.CurrencyString + num; break;
    case 1: s = num + fs.CurrencyString; break;
    case 3: s = num + QStringLiteral(" ") + fs.CurrencyString; break;
    default: s = fs.CurrencyString + QStringLiteral(" ") + num; break;
    }
    return v < 0 ? QStringLiteral("-") + s : s;
}

// Accepts Portuguese and English words and 1/0, compared trimmed and upper-cased, so "sim", " Yes
// " and "não" are all recognized. Returns false and leaves 'out' untouched for any other text,
// which lets callers raise their own message.
bool parseBool(const QString& s0, bool& out)
{
    const QString s = s0.trimmed().toUpper();
    if (s == QLatin1String("TRUE") || s == QLatin1String("1") || s == QLatin1String("S") || s == QLatin1String("SIM") ||
        s == QLatin1String("T") || s == QLatin1String("Y") || s == QLatin1String("YES")) {
        out = true;
        return true;
    }
    if (s == QLatin1String("FALSE") || s == QLatin1String("0") || s == QLatin1String("N") || s == QLatin1String("NÃO") ||
        s == QLatin1String("NAO") || s == QLatin1String("F") || s == QLatin1String("NO")) {
        out = false;
        return true;
    }
    return false;
}

// Tries the user's decimal and thousand separators first, then TryParse's own form, so both
// "1.234,56" under a comma-decimal locale and the separator-less form can be read at the given
// scale.
bool parseNumeric(const QString& s, int scale, TBVNumeric& n)
{
    const TFormatSettings& fs = FormatSettings();
    return TBVNumeric::TryParse(s, scale, n, fs.DecimalSeparator, fs.ThousandSeparator) || TBVNumeric::TryParse(s, scale, n);
}

bool parseFloat(const QString& s, double& d)
{
    if (TryStrToFloat(s, d)) return true;
    bool ok = false;
    d = s.trimmed().toDouble(&ok);
    return ok;
}

}   // namespace

// =============================================================================================
// TBVField
TBVField::TBVField(TBVDataset* dataset, const QString& name, TFieldType type, int size, TFieldKind kind)
    : dataset_(dataset), name_(name), type_(type), size_(size), kind_(kind)
{
    // Integer, float and exact types are right-aligned, and ftCurrency starts with the currency
    // display flag on.
    if (FieldTypeIsInteger(type) || FieldTypeIsFloat(type) || FieldTypeIsExact(type)) Alignment = taRightJustify;
    if (type == ftCurrency) Currency = true;
    // For exact types the size argument is the scale, and 0 or less means 2. An exact field
    // created with size 4 therefore stores 1.5 as the integer 15000. Precision starts at 18 until
    // SetPrecisionScale overrides it.
    if (FieldTypeIsExact(type)) {
        scale_ = size > 0 ? size : 2;
        precision_ = 18;
    }
}

// Used by fieldFromColumn and openInternal to replace the constructor's default precision and
// scale with the column's or definition's own values.
void TBVField::SetPrecisionScale(int precision, int scale)
{
    precision_ = precision;
    scale_ = scale;
}

// An invalid QVariant comes back when the dataset has no active row or the row is shorter than
// this field's index.
QVariant TBVField::RawValue() const
{
    const QVariant* p = dataset_->slotPtr(index_);
    return p ? *p : QVariant();
}

// Having no active row at all also counts as null.
bool TBVField::IsNull() const
{
    const QVariant* p = dataset_->slotPtr(index_);
    return !p || !p->isValid();
}

// In dsCalcFields only calculated fields may be written, and ReadOnly is ignored there. In every
// other state the dataset must be in edit or insert. fieldWritten is skipped for calculation
// writes, so they neither mark the row modified nor trigger another calculation pass.
void TBVField::SetRawValue(const QVariant& raw)
{
    const TDataSetState st = dataset_->State();
    const bool calcState = st == dsCalcFields;
    if (calcState) {
        if (kind_ != fkCalculated) RaiseError(QStringLiteral("O campo %1 não pode ser alterado no cálculo!").arg(name_));
    } else if (st != dsEdit && st != dsInsert) {
        notEditing();
    }
    if (ReadOnly && !calcState) RaiseError(QStringLiteral("O campo %1 não pode ser alterado!").arg(name_));
    // slot raises when there is no active row.
    dataset_->slot(index_) = raw;
    if (!calcState) dataset_->fieldWritten(*this);
}

void TBVField::Clear() { SetRawValue(QVariant()); }

// Turns raw storage into the outward value. An exact raw of 12345 with scale 2 becomes TBVNumeric
// 123.45, and date, time and timestamp doubles become Qt date/time values. Every other type is
// returned as stored.
QVariant TBVField::publicValue(const QVariant& raw) const
{
    if (!raw.isValid()) return QVariant();
    if (FieldTypeIsExact(type_)) return QVariant::fromValue(TBVNumeric(raw.toLongLong(), scale_));
    switch (type_) {
    case ftDate: return DateToQ(raw.toDouble());
    case ftTime: return TimeToQ(raw.toDouble());
    case ftDateTime:
    case ftTimeStamp: return DateTimeToQ(raw.toDouble());
    default: return raw;
    }
}

QVariant TBVField::Value() const { return publicValue(RawValue()); }
// Reads the pre-edit value through oldSlot: the stored row while editing, null while inserting.
QVariant TBVField::OldValue() const { return publicValue(dataset_->oldSlot(index_)); }
void TBVField::SetValue(const QVariant& v) { SetRawValue(toRaw(v)); }

// Converts an incoming value to this field's raw form by type family. An invalid or null value
// stores SQL NULL. Text that cannot be parsed for a numeric, date, time or boolean field raises
// with the text in the message. Types outside every family are stored unchanged.
QVariant TBVField::toRaw(const QVariant& v) const
{
    if (!v.isValid() || v.isNull()) return QVariant();
    const bool isNum = v.userType() == qMetaTypeId<TBVNumeric>();
    const int tid = v.typeId();
    const bool isString = tid == QMetaType::QString;
    if (FieldTypeIsText(type_)) {
        // Numbers and dates written into text fields are rendered with the locale's separators and
        // the date/time formats, and booleans become "True"/"False", matching AsString's output.
        if (isNum) return v.value<TBVNumeric>().ToString(FormatSettings().DecimalSeparator);
        if (tid == QMetaType::Double || tid == QMetaType::Float) return FloatToStr(v.toDouble());
        if (tid == QMetaType::QDate) return DateToStr(DateFromQ(v.toDate()));
        if (tid == QMetaType::QTime) return TimeToStr(TimeFromQ(v.toTime()));
        if (tid == QMetaType::QDateTime) return DateTimeToStr(DateTimeFromQ(v.toDateTime()));
        if (tid == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
        if (tid == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return v.toString();
    }
    if (FieldTypeIsInteger(type_)) {
        // Doubles are rounded half away from zero by llround, so 2.5 stores 3 and -2.5 stores -3.
        // An exact TBVNumeric is rescaled to 0 decimals.
        if (isNum) return qlonglong(v.value<TBVNumeric>().Rescaled(0).Value);
        if (tid == QMetaType::Double || tid == QMetaType::Float) return qlonglong(std::llround(v.toDouble()));
        if (isString) {
            qint64 i = 0;
            if (!TryStrToInt(v.toString().trimmed(), i))
                RaiseError(QStringLiteral("'%1' não é um valor inteiro válido").arg(v.toString()));
            return qlonglong(i);
        }
        return qlonglong(v.toLongLong());
    }
    // The stored integer is the TBVNumeric value at the field's scale. With scale 2, the integer 7
    // becomes TBVNumeric(7,0) rescaled to 700, and the string "1,5" under a comma-decimal locale
    // becomes 150.
    if (FieldTypeIsExact(type_)) {
        TBVNumeric n;
        if (isNum) n = v.value<TBVNumeric>().Rescaled(scale_);
        else if (tid == QMetaType::Double || tid == QMetaType::Float) n = TBVNumeric::FromDouble(v.toDouble(), scale_);
        else if (isString) {
            if (!parseNumeric(v.toString(), scale_, n))
                RaiseError(QStringLiteral("'%1' não é um valor numérico válido").arg(v.toString()));
        } else if (tid == QMetaType::Bool) n = TBVNumeric(v.toBool() ? 1 : 0, 0).Rescaled(scale_);
        else n = TBVNumeric(v.toLongLong(), 0).Rescaled(scale_);
        return qlonglong(n.Value);
    }
    if (FieldTypeIsFloat(type_)) {
        if (isNum) return v.value<TBVNumeric>().ToDouble();
        if (isString) {
            double d = 0;
            if (!parseFloat(v.toString(), d))
                RaiseError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(v.toString()));
            return d;
        }
        return v.toDouble();
    }
    // Dates and times are stored as day-count doubles with the time as the fraction. Strings try
    // the field's own parser first, then the combined date-time one.
    if (FieldTypeIsDateTime(type_)) {
        TDateTime d = 0;
        if (tid == QMetaType::QDate) d = DateFromQ(v.toDate());
        else if (tid == QMetaType::QDateTime) d = DateTimeFromQ(v.toDateTime());
        else if (tid == QMetaType::QTime) d = TimeFromQ(v.toTime());
        else if (isString) {
            const QString s = v.toString().trimmed();
            bool ok = false;
            if (type_ == ftDate) ok = TryStrToDate(s, d) || TryStrToDateTime(s, d);
            else if (type_ == ftTime) ok = TryStrToTime(s, d) || TryStrToDateTime(s, d);
            else ok = TryStrToDateTime(s, d) || TryStrToDate(s, d);
            if (!ok) {
                const QString what = type_ == ftDate ? QStringLiteral("uma data válida")
                                     : type_ == ftTime ? QStringLiteral("uma hora válida")
                                                       : QStringLiteral("uma data e hora válida");
                RaiseError(QStringLiteral("'%1' não é %2").arg(s, what));
            }
        } else d = v.toDouble();
        // ftDate drops the fraction and ftTime keeps only its absolute fraction. 45000.75 stores
        // 45000 in a date field and 0.75 in a time field, and -1.25 stores 0.25 as a time.
        if (type_ == ftDate) d = std::trunc(d);
        else if (type_ == ftTime) d = std::fabs(d - std::trunc(d));
        return d;
    }
    // Non-byte values written to binary fields are stored as their UTF-8 text.
    if (FieldTypeIsBinary(type_)) {
        if (tid == QMetaType::QByteArray) return v.toByteArray();
        return v.toString().toUtf8();
    }
    if (type_ == ftBoolean) {
        if (isString) {
            bool b = false;
            if (!parseBool(v.toString(), b)) RaiseError(QStringLiteral("'%1' não é um valor lógico válido").arg(v.toString()));
            return b;
        }
        return v.toBool();
    }
    return v;
}

// Null reads as an empty string. Exact values use the locale decimal separator. Binary content is
// read as Latin-1, the same encoding SetAsString writes it with.
QString TBVField::AsString() const
{
    const QVariant raw = RawValue();
    if (!raw.isValid()) return QString();
    if (FieldTypeIsText(type_)) return raw.toString();
    if (FieldTypeIsInteger(type_)) return QString::number(raw.toLongLong());
    if (FieldTypeIsExact(type_)) return TBVNumeric(raw.toLongLong(), scale_).ToString(FormatSettings().DecimalSeparator);
    if (FieldTypeIsFloat(type_)) return FloatToStr(raw.toDouble());
    switch (type_) {
    case ftDate: return DateToStr(raw.toDouble());
    case ftTime: return TimeToStr(raw.toDouble());
    case ftDateTime:
    case ftTimeStamp: return DateTimeToStr(raw.toDouble());
    case ftBoolean: return raw.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: break;
    }
    if (FieldTypeIsBinary(type_)) return QString::fromLatin1(raw.toByteArray());
    return raw.toString();
}

void TBVField::SetAsString(const QString& s)
{
    // An empty string clears a non-text field to NULL instead of failing to parse, while a text
    // field stores the empty string itself.
    if (!FieldTypeIsText(type_) && s.isEmpty()) {
        Clear();
        return;
    }
    // Binary fields take the text's Latin-1 bytes here, unlike toRaw, which uses UTF-8.
    if (FieldTypeIsBinary(type_)) {
        SetRawValue(s.toLatin1());
        return;
    }
    SetRawValue(toRaw(s));
}

// Null reads as 0. Exact values are rescaled to 0 decimals. Floats and dates are rounded with
// llround, so a datetime of 45000.6 gives 45001. Text is parsed and raises when it is not an
// integer.
qint64 TBVField::AsLargeInt() const
{
    const QVariant raw = RawValue();
    if (!raw.isValid()) return 0;
    if (FieldTypeIsExact(type_)) return TBVNumeric(raw.toLongLong(), scale_).Rescaled(0).Value;
    if (FieldTypeIsFloat(type_) || FieldTypeIsDateTime(type_)) return std::llround(raw.toDouble());
    if (FieldTypeIsText(type_)) {
        qint64 i = 0;
        if (!TryStrToInt(raw.toString().trimmed(), i)) RaiseError(QStringLiteral("'%1' não é um valor inteiro válido").arg(raw.toString()));
        return i;
    }
    if (type_ == ftBoolean) return raw.toBool() ? 1 : 0;
    return raw.toLongLong();
}

// The cast keeps only the low 32 bits of the 64-bit value.
qint32 TBVField::AsInteger() const { return qint32(AsLargeInt()); }
void TBVField::SetAsLargeInt(qint64 v) { SetRawValue(toRaw(qlonglong(v))); }

// Null reads as 0. Date and time fields return their raw day-count double, and booleans return 1
// or 0.
double TBVField::AsFloat() const
{
    const QVariant raw = RawValue();
    if (!raw.isValid()) return 0;
    if (FieldTypeIsExact(type_)) return TBVNumeric(raw.toLongLong(), scale_).ToDouble();
    if (FieldTypeIsText(type_)) {
        double d = 0;
        if (!parseFloat(raw.toString(), d)) RaiseError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(raw.toString()));
        return d;
    }
    if (type_ == ftBoolean) return raw.toBool() ? 1 : 0;
    return raw.toDouble();
}

// Text fields receive FloatToStr's text directly. Every other type goes through toRaw's conversion
// for doubles.
void TBVField::SetAsFloat(double v)
{
    if (FieldTypeIsText(type_)) SetRawValue(FloatToStr(v));
    else SetRawValue(toRaw(v));
}

// Null gives a default TBVNumeric. Text is parsed, and float or date values are converted, at a
// fixed scale of 6, so 1/3 stored in a float field reads as 0.333333.
TBVNumeric TBVField::AsNumeric() const
{
    const QVariant raw = RawValue();
    if (!raw.isValid()) return TBVNumeric();
    if (FieldTypeIsExact(type_)) return TBVNumeric(raw.toLongLong(), scale_);
    if (FieldTypeIsInteger(type_)) return TBVNumeric(raw.toLongLong(), 0);
    TBVNumeric n;
    if (FieldTypeIsText(type_)) {
        if (!parseNumeric(raw.toString(), 6, n)) RaiseError(QStringLiteral("'%1' não é um valor numérico válido").arg(raw.toString()));
        return n;
    }
    return TBVNumeric::FromDouble(AsFloat(), 6);
}

::Currency TBVField::AsCurrency() const
{
    // Exact, integer and text values take the exact TBVNumeric path. Floats and dates go through a
    // double.
    if (FieldTypeIsExact(type_) || FieldTypeIsInteger(type_) || FieldTypeIsText(type_)) return AsNumeric().ToCurrency();
    return ::Currency::FromDouble(AsFloat());
}

void TBVField::SetAsNumeric(const TBVNumeric& v) { SetRawValue(toRaw(QVariant::fromValue(v))); }

// Text is tried as a date-time, then a date, then a time. Every other type reads its numeric value
// as a TDateTime day count through AsFloat.
TDateTime TBVField::AsDateTime() const
{
    const QVariant raw = RawValue();
    if (!raw.isValid()) return 0;
    if (FieldTypeIsText(type_)) {
        TDateTime d = 0;
        const QString s = raw.toString().trimmed();
        if (!TryStrToDateTime(s, d) && !TryStrToDate(s, d) && !TryStrToTime(s, d))
            RaiseError(QStringLiteral("'%1' não é uma data e hora válida").arg(s));
        return d;
    }
    return AsFloat();
}

void TBVField::SetAsDateTime(TDateTime v)
{
    if (FieldTypeIsText(type_)) SetRawValue(DateTimeToStr(v));
    else SetRawValue(toRaw(v));
}

// Null reads as false. An exact field is true when its scaled integer is non-zero, so 0.01 at
// scale 2 (raw 1) reads true.
bool TBVField::AsBoolean() const
{
    const QVariant raw = RawValue();
    if (!raw.isValid()) return false;
    if (FieldTypeIsText(type_)) {
        bool b = false;
        if (!parseBool(raw.toString(), b)) RaiseError(QStringLiteral("'%1' não é um valor lógico válido").arg(raw.toString()));
        return b;
    }
    if (FieldTypeIsExact(type_)) return raw.toLongLong() != 0;
    return raw.toBool();
}

void TBVField::SetAsBoolean(bool v)
{
    if (FieldTypeIsText(type_)) SetRawValue(v ? QStringLiteral("True") : QStringLiteral("False"));
    else SetRawValue(toRaw(v));
}

// A raw that is not already a byte array is converted through AsString's text and encoded as
// UTF-8.
QByteArray TBVField::AsBytes() const
{
    const QVariant raw = RawValue();
    if (!raw.isValid()) return QByteArray();
    if (raw.typeId() == QMetaType::QByteArray) return raw.toByteArray();
    return AsString().toUtf8();
}

void TBVField::SetAsBytes(const QByteArray& v) { SetRawValue(toRaw(v)); }

// Display text uses DisplayFormat and edit text uses EditFormat. The currency symbol appears only
// in display text and only when no display format is set. Integer formats are applied through
// FormatFloat. A date format applies to display text only, so edit text of a date is always
// AsString.
QString TBVField::defaultText(bool displayText) const
{
    const QVariant raw = RawValue();
    if (!raw.isValid()) return QString();
    if (FieldTypeIsFloat(type_) || FieldTypeIsExact(type_)) {
        const double v = AsFloat();
        const QString fmt = displayText ? DisplayFormat : EditFormat;
        if (fmt.isEmpty() && displayText && Currency) return currencyText(v);
        if (!fmt.isEmpty()) return FormatFloat(fmt, v);
        return AsString();
    }
    if (FieldTypeIsInteger(type_)) {
        const QString fmt = displayText ? DisplayFormat : EditFormat;
        if (!fmt.isEmpty()) return FormatFloat(fmt, double(raw.toLongLong()));
        return AsString();
    }
    if (FieldTypeIsDateTime(type_)) {
        if (displayText && !DisplayFormat.isEmpty()) return FormatDateTime(DisplayFormat, raw.toDouble());
        return AsString();
    }
    return AsString();
}

// An OnGetText handler replaces the default text completely. The const_cast exists because the
// handler receives a mutable field.
QString TBVField::Text() const
{
    if (OnGetText) {
        QString t;
        OnGetText(const_cast<TBVField&>(*this), t, false);
        return t;
    }
    return defaultText(false);
}

QString TBVField::DisplayText() const
{
    if (OnGetText) {
        QString t;
        OnGetText(const_cast<TBVField&>(*this), t, true);
        return t;
    }
    return defaultText(true);
}

// An OnSetText handler takes over the parsing, so SetAsString is not called when one is assigned.
void TBVField::SetText(const QString& s)
{
    if (OnSetText) OnSetText(*this, s);
    else SetAsString(s);
}

// Gives the value to bind for this field. Exact values are sent as TBVNumeric, and date/time
// values as Qt date/time types only on a MySQL protocol connection, otherwise as the raw double.
// paramFor's conversion applies the same rule to rows other than the active one.
QVariant TBVField::ParamValue(bool old) const
{
    const QVariant raw = old ? dataset_->oldSlot(index_) : RawValue();
    if (!raw.isValid()) return QVariant();
    if (FieldTypeIsExact(type_)) return QVariant::fromValue(TBVNumeric(raw.toLongLong(), scale_));
    if (FieldTypeIsDateTime(type_) && dataset_->Connection() && dataset_->Connection()->IsMySqlProtocol())
        return publicValue(raw);
    return raw;
}

// =============================================================================================
// TBVDataset
TBVDataset::TBVDataset(std::shared_ptr<TBVConnection> connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection))
{
}

// The cursor is released before the statement it was opened from.
TBVDataset::~TBVDataset()
{
    cursor_.reset();
    selectStmt_.reset();
}

void TBVDataset::checkActive() const
{
    if (state_ == dsInactive) RaiseError(QStringLiteral("O dataset %1 não está aberto!").arg(objectName()));
}

void TBVDataset::checkConnection() const
{
    if (!connection_) RaiseError(QStringLiteral("O dataset %1 não tem conexão!").arg(objectName()));
}

// Closing first means an open dataset never shows rows of an old text. The statement cache is
// compared against sql_ on the next open.
void TBVDataset::SetSQL(const QString& sql)
{
    if (Active()) Close();
    sql_ = sql;
}

// Resetting the four cached statements makes the next Post, Delete or RefreshRecord prepare the
// new object's texts.
void TBVDataset::SetUpdateObject(std::unique_ptr<TBVUpdateSQL> u)
{
    update_ = std::move(u);
    insertStmt_ = Prepared();
    modifyStmt_ = Prepared();
    deleteStmt_ = Prepared();
    refreshStmt_ = Prepared();
}

// Both alias and target are upper-cased. fieldForName consults the alias map only after a direct
// field-name miss, so a parameter such as ":CODIGO" can bind a field with another name.
void TBVDataset::AddParamAlias(const QString& name, const QString& fieldName)
{
    aliasTargets_[name.toUpper()] = fieldName.toUpper();
}

// ---------------------------------------------------------------------------------------------
// Fields
void TBVDataset::reindex()
{
    // Rebuilds each field's position, the upper-cased name map that gives case-insensitive
    // lookups, and the count of calculated fields that hasCalc relies on.
    fieldIndex_.clear();
    calcCount_ = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->index_ = int(i);
        fieldIndex_.insert(fields_[i]->FieldName().toUpper(), int(i));
        if (fields_[i]->FieldKind() == fkCalculated) ++calcCount_;
    }
}

// Allowed only while closed. A name already present in any letter case is refused.
TBVField* TBVDataset::AddField(const QString& name, TFieldType type, int size, TFieldKind kind)
{
    if (Active()) RaiseError(QStringLiteral("O dataset %1 não pode estar aberto!").arg(objectName()));
    if (FindField(name)) RaiseError(QStringLiteral("O campo %1 já existe no dataset!").arg(name));
    // With defaultFields_ off, bindColumns keeps the field list as it is instead of rebuilding it
    // from the columns.
    if (defaultFields_) {
        // Persistent fields from now on: the columns' fields stay, the new one joins them.
        defaultFields_ = false;
    }
    fields_.push_back(std::make_unique<TBVField>(this, name, type, size, kind));
    reindex();
    return fields_.back().get();
}

// The list is left empty, so the next bindColumns creates default fields from the columns again.
void TBVDataset::ClearFields()
{
    if (Active()) RaiseError(QStringLiteral("O dataset %1 não pode estar aberto!").arg(objectName()));
    fields_.clear();
    reindex();
    defaultFields_ = false;
}

// Lookup is case-insensitive because both the map keys and the searched name are upper-cased.
TBVField* TBVDataset::FindField(const QString& name) const
{
    auto it = fieldIndex_.constFind(name.toUpper());
    return it == fieldIndex_.constEnd() ? nullptr : fields_[size_t(it.value())].get();
}

TBVField& TBVDataset::FieldByName(const QString& name) const
{
    TBVField* f = FindField(name);
    if (!f) RaiseError(QStringLiteral("%1: Campo \"%2\" não encontrado").arg(objectName(), name));
    return *f;
}

namespace {
// For exact columns the column's scale is passed as the size, because the field constructor reads
// size as the scale. Origin is set as "RELATION.FIELD" only when both parts are known, and a NOT
// NULL column makes the field Required.
std::unique_ptr<TBVField> fieldFromColumn(TBVDataset* ds, const TBVColumnInfo& c)
{
    int size = c.Size;
    if (FieldTypeIsExact(c.DataType)) size = c.Scale;
    auto f = std::make_unique<TBVField>(ds, c.Name, c.DataType, size, fkData);
    if (FieldTypeIsExact(c.DataType)) f->SetPrecisionScale(c.Precision, c.Scale);
    if (!c.Relation.isEmpty() && !c.FieldName.isEmpty()) f->Origin = c.Relation + QLatin1Char('.') + c.FieldName;
    f->Required = !c.Nullable;
    return f;
}
}   // namespace

// Creates persistent fields from the statement's columns without opening it. The callback lets
// PrepareNamed know which parameter names the dataset can supply. Reindexing after each push lets
// the following columns see the names already added, so a repeated column name gets no second
// field.
void TBVDataset::CreateFieldsFromQuery()
{
    checkConnection();
    if (Active()) RaiseError(QStringLiteral("O dataset %1 não pode estar aberto!").arg(objectName()));
    if (sql_.trimmed().isEmpty()) return;
    QStringList names;
    auto stmt = connection_->PrepareNamed(sql_, names, [this](const QString& n) {
        QVariant v;
        return DBParamValue(params_, n, v);
    });
    fields_.clear();
    for (const TBVColumnInfo& c : stmt->Columns()) {
        if (fieldIndex_.contains(c.Name.toUpper())) continue;
        fields_.push_back(fieldFromColumn(this, c));
        reindex();
    }
    reindex();
    // Marked persistent, so later opens keep these fields even when the columns change, and
    // bindColumns raises for any field whose column is gone.
    defaultFields_ = false;
    // The prepared statement serves the first open.
    selectStmt_ = std::move(stmt);
    selectSql_ = sql_;
    selectGen_ = connection_->Generation();
    selectNames_ = names;
    // The parameter-name key, such as "ID;NOME", lets openInternal reuse this prepared statement
    // only while the same set of parameters exists, because PrepareNamed's callback answers depend
    // on it.
    selectParamKey_ = QStringList(params_.keys()).join(QLatin1Char(';')).toUpper();
}

// Default fields are rebuilt only when the names or types of the columns differ in order, so
// fields and their handlers survive reopening an unchanged query. Each column is then mapped to
// the field of the same name, and the first column wins when names repeat. Columns without a field
// are dropped. Each non-calculated field must find a column or the open fails.
void TBVDataset::bindColumns(const std::vector<TBVColumnInfo>& cols)
{
    if (fields_.empty() || defaultFields_) {
        // Default fields follow the columns; kept across opens while the columns are the same.
        bool same = defaultFields_ && fields_.size() == cols.size();
        for (size_t i = 0; same && i < cols.size(); ++i)
            same = fields_[i]->FieldName() == cols[i].Name && fields_[i]->DataType() == cols[i].DataType;
        if (!same) {
            fields_.clear();
            for (const TBVColumnInfo& c : cols) {
                if (fieldIndex_.contains(c.Name.toUpper())) {
                    reindex();
                    continue;
                }
                fields_.push_back(fieldFromColumn(this, c));
                reindex();
            }
            reindex();
            defaultFields_ = true;
        }
    }
    colToField_.assign(cols.size(), -1);
    std::vector<bool> found(fields_.size(), false);
    for (size_t i = 0; i < cols.size(); ++i) {
        auto it = fieldIndex_.constFind(cols[i].Name.toUpper());
        if (it == fieldIndex_.constEnd()) continue;
        if (found[size_t(it.value())]) continue;
        colToField_[i] = it.value();
        found[size_t(it.value())] = true;
    }
    for (size_t f = 0; f < fields_.size(); ++f)
        if (!found[f] && fields_[f]->FieldKind() != fkCalculated)
            RaiseError(QStringLiteral("%1: Campo \"%2\" não encontrado").arg(objectName(), fields_[f]->FieldName()));
    // The identity layout holds only when the columns map one-to-one onto the fields in order.
    // Then fetched rows move straight into rows_. Fields A, B and calculated C over columns A, B
    // give {0,1} but sizes 2 against 3, so rows are copied field by field.
    identityLayout_ = cols.size() == fields_.size();
    for (size_t i = 0; identityLayout_ && i < cols.size(); ++i) identityLayout_ = colToField_[i] == int(i);
}

// ---------------------------------------------------------------------------------------------
// Rows
TBVDataset::Row TBVDataset::newRow() const { return Row(fields_.size()); }

// Priority order is the override row (calculation, Lookup, DisplayTextAt), then the edit buffer
// while editing or inserting, then the current fetched row. A null result means no record.
TBVDataset::Row* TBVDataset::activeRow()
{
    if (override_) return override_;
    if (state_ == dsEdit || state_ == dsInsert) return &editBuf_;
    if (cur_ >= 0 && size_t(cur_) < rows_.size()) return &rows_[size_t(cur_)];
    return nullptr;
}

const TBVDataset::Row* TBVDataset::activeRow() const { return const_cast<TBVDataset*>(this)->activeRow(); }

QVariant& TBVDataset::slot(int field)
{
    Row* r = activeRow();
    if (!r) RaiseError(QStringLiteral("O dataset %1 não tem registro atual!").arg(objectName()));
    return (*r)[size_t(field)];
}

// Unlike slot, this returns null instead of raising, both when there is no row and when the index
// is past the row's end.
const QVariant* TBVDataset::slotPtr(int field) const
{
    const Row* r = activeRow();
    if (!r || size_t(field) >= r->size()) return nullptr;
    return &(*r)[size_t(field)];
}

// While editing, the old value is the stored row; while inserting it is always null. Outside
// editing, or under an override, it is the active row's value, so OldValue equals Value then.
QVariant TBVDataset::oldSlot(int field) const
{
    if (!override_ && state_ == dsEdit && cur_ >= 0 && size_t(cur_) < rows_.size()) return rows_[size_t(cur_)][size_t(field)];
    if (!override_ && state_ == dsInsert) return QVariant();
    const QVariant* p = slotPtr(field);
    return p ? *p : QVariant();
}

// Only data-field writes mark the row modified. OnChange runs for every write, and calculated
// fields are recomputed after each data-field change. RowChanged is emitted only in edit state,
// because an inserted row is not in rows_ yet.
void TBVDataset::fieldWritten(TBVField& f)
{
    if (state_ != dsEdit && state_ != dsInsert) return;
    if (f.FieldKind() != fkCalculated) modified_ = true;
    if (f.OnChange) f.OnChange(f);
    if (hasCalc() && f.FieldKind() != fkCalculated) calcRow(editBuf_);
    if (!ControlsDisabled() && state_ == dsEdit) Q_EMIT RowChanged(cur_);
}

// Points the active row at 'row' and switches to dsCalcFields, so the handler's writes land in
// that row and only calculated fields may be written. The Restore guard puts back the previous
// override and state even when the handler raises. Calculated slots are cleared first, so a value
// the handler leaves unset ends up null instead of stale.
void TBVDataset::calcRow(Row& row)
{
    if (!hasCalc() || !OnCalcFields) return;
    Row* savedOverride = override_;
    const TDataSetState savedState = state_;
    override_ = &row;
    state_ = dsCalcFields;
    struct Restore {
        TBVDataset* d;
        Row* o;
        TDataSetState s;
        ~Restore()
        {
            d->override_ = o;
            d->state_ = s;
        }
    } restore{this, savedOverride, savedState};
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i]->FieldKind() == fkCalculated) row[i] = QVariant();
    OnCalcFields(*this);
}

// When the cursor is exhausted it is closed, so later calls return false at once without touching
// it.
bool TBVDataset::fetchOne()
{
    if (!cursor_) return false;
    if (!cursor_->Fetch(fetchBuf_)) {
        closeCursor();
        return false;
    }
    // In the identity layout the whole fetch buffer is moved in and replaced by a fresh one.
    // Otherwise values are scattered by colToField_, unmapped columns are dropped, and calculated
    // slots wait for calcRow.
    if (identityLayout_) {
        rows_.push_back(std::move(fetchBuf_));
        fetchBuf_ = Row();
    } else {
        Row r(fields_.size());
        for (size_t i = 0; i < colToField_.size(); ++i)
            if (colToField_[i] >= 0) r[size_t(colToField_[i])] = std::move(fetchBuf_[i]);
        rows_.push_back(std::move(r));
    }
    if (hasCalc()) calcRow(rows_.back());
    return true;
}

// Fetches until row 'index' exists and emits one RowsFetched for the whole range. With 3 rows
// loaded, index 5 fetches rows 3 to 5 and emits (3, 5). Returns whether the index now exists.
bool TBVDataset::fetchTo(int index)
{
    const int before = int(rows_.size());
    while (int(rows_.size()) <= index && fetchOne()) {
    }
    if (int(rows_.size()) > before && !ControlsDisabled()) Q_EMIT RowsFetched(before, int(rows_.size()) - 1);
    return index < int(rows_.size());
}

// A count of 0 or less asks fetchTo for an existing row, so nothing is fetched and 0 is returned.
int TBVDataset::FetchMore(int count)
{
    const int before = int(rows_.size());
    fetchTo(before + count - 1);
    return int(rows_.size()) - before;
}

void TBVDataset::FetchAll()
{
    if (!cursor_) return;
    const int before = int(rows_.size());
    while (fetchOne()) {
    }
    if (int(rows_.size()) > before && !ControlsDisabled()) Q_EMIT RowsFetched(before, int(rows_.size()) - 1);
}

void TBVDataset::closeCursor() { cursor_.reset(); }

// ---------------------------------------------------------------------------------------------
// Open and close
void TBVDataset::openInternal()
{
    rows_.clear();
    cursor_.reset();
    if (!IsQuery()) {
        // A memory dataset keeps its fields while names, types and sizes still match its field
        // definitions, and it keeps persistent fields outright. It starts with no rows.
        bool same = defaultFields_ && fields_.size() == fieldDefs_.size();
        for (size_t i = 0; same && i < fieldDefs_.size(); ++i)
            same = fields_[i]->FieldName() == fieldDefs_[i].Name && fields_[i]->DataType() == fieldDefs_[i].DataType &&
                   fields_[i]->Size() == fieldDefs_[i].Size;
        if (!same && (fields_.empty() || defaultFields_)) {
            fields_.clear();
            for (const TFieldDef& d : fieldDefs_) {
                auto f = std::make_unique<TBVField>(this, d.Name, d.DataType, d.Size, fkData);
                // Exact definitions default to precision 18 and take their scale from Scale, then
                // Size, then 2.
                if (FieldTypeIsExact(d.DataType)) f->SetPrecisionScale(d.Precision > 0 ? d.Precision : 18, d.Scale > 0 ? d.Scale : (d.Size > 0 ? d.Size : 2));
                f->Required = d.Required;
                fields_.push_back(std::move(f));
            }
            reindex();
            defaultFields_ = true;
        }
        identityLayout_ = true;
        return;
    }
    checkConnection();
    const QString paramKey = QStringList(params_.keys()).join(QLatin1Char(';')).toUpper();
    // Re-prepares when there is no statement, the text changed, the connection's generation
    // changed, or the set of parameter names changed.
    if (!selectStmt_ || selectSql_ != sql_ || selectGen_ != connection_->Generation() || selectParamKey_ != paramKey) {
        selectStmt_.reset();
        selectStmt_ = connection_->PrepareNamed(sql_, selectNames_, [this](const QString& n) {
            QVariant v;
            return DBParamValue(params_, n, v);
        });
        selectSql_ = sql_;
        selectGen_ = connection_->Generation();
        selectParamKey_ = paramKey;
    }
    bindColumns(selectStmt_->Columns());
    std::vector<QVariant> values;
    values.reserve(size_t(selectNames_.size()));
    // Values are collected in the order PrepareNamed reported the names, which is the order the
    // statement binds them.
    for (const QString& n : selectNames_) {
        QVariant v;
        DBParamValue(params_, n, v);
        values.push_back(v);
    }
    // Calculated fields always force the field-by-field copy.
    if (!identityLayout_ || hasCalc()) identityLayout_ = false;
    cursor_ = selectStmt_->Open(values);
    // The first row is fetched at once so Open knows whether the result is empty.
    fetchOne();
    // Inside a scoped transaction every row is read at once: the cursor ends with it.
    if (connection_->InTransaction())
        while (fetchOne()) {
        }
}

void TBVDataset::Open()
{
    // Opening an open dataset does nothing, so BeforeOpen does not fire twice.
    if (Active()) return;
    fire(BeforeOpen);
    try {
        openInternal();
    } catch (...) {
        cursor_.reset();
        rows_.clear();
        state_ = dsInactive;
        throw;
    }
    state_ = dsBrowse;
    modified_ = false;
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    notifyReset();
    fire(AfterOpen);
    if (!rows_.empty()) doAfterScroll();
}

// Pending edits are dropped without Post or Cancel events. The fields stay defined.
void TBVDataset::Close()
{
    if (!Active()) return;
    fire(BeforeClose);
    closeCursor();
    rows_.clear();
    editBuf_.clear();
    state_ = dsInactive;
    modified_ = false;
    cur_ = -1;
    eof_ = bof_ = true;
    notifyReset();
    fire(AfterClose);
}

// A pending edit is posted or cancelled first. The query is run again and rows are fetched up to
// the old position, which is clamped to the new result. With the cursor on row 10 and only 4 rows
// returned, the dataset lands on row 3. No scroll events fire.
void TBVDataset::Refresh()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeRefresh);
    const int rec = cur_;
    openInternal();
    if (rec >= 0) fetchTo(rec);
    cur_ = rows_.empty() ? -1 : std::min<int>(rec < 0 ? 0 : rec, int(rows_.size()) - 1);
    bof_ = cur_ <= 0;
    eof_ = rows_.empty();
    notifyReset();
    fire(AfterRefresh);
}

// Drops every row and any edit in progress without running Post or Cancel handlers. The dataset
// stays open with no current row.
void TBVDataset::EmptyRows()
{
    checkActive();
    if (state_ == dsEdit || state_ == dsInsert) {
        editBuf_.clear();
        state_ = dsBrowse;
        modified_ = false;
    }
    closeCursor();
    rows_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    notifyReset();
}

// Signals are suppressed while controls are disabled. EnableControls sends them once the count
// reaches zero.
void TBVDataset::notifyReset()
{
    if (!ControlsDisabled()) {
        Q_EMIT DataSetChanged();
        Q_EMIT StateChanged();
    }
}

void TBVDataset::doAfterScroll()
{
    fire(AfterScroll);
    if (!ControlsDisabled()) Q_EMIT CurrentChanged();
}

// ---------------------------------------------------------------------------------------------
// Navigation
bool TBVDataset::IsEmpty() const { return rows_.empty() && state_ != dsInsert; }
// Counts only the rows fetched so far, not rows still waiting in the cursor.
int TBVDataset::RecordCount() const { return Active() ? int(rows_.size()) : 0; }
// One-based. While inserting it reports the insert position, so the new row appears where it will
// land.
int TBVDataset::RecNo() const
{
    if (!Active()) return 0;
    if (state_ == dsInsert) return insertPos_ + 1;
    return cur_ + 1;
}

void TBVDataset::First()
{
    checkActive();
    CheckBrowseMode();
    doBeforeScroll();
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    doAfterScroll();
}

// Every remaining row is fetched so the last one is known.
void TBVDataset::Last()
{
    checkActive();
    CheckBrowseMode();
    doBeforeScroll();
    FetchAll();
    cur_ = int(rows_.size()) - 1;
    eof_ = true;
    bof_ = rows_.empty();
    doAfterScroll();
}

// Forward moves fetch rows on demand. An empty dataset (cur_ -1) just sets EOF. BeforeScroll fires
// even when nothing moves, and AfterScroll only when something did. With 3 rows on the second,
// MoveBy(5) moves 1, sets EOF and returns 1.
int TBVDataset::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    if (distance == 0) return 0;
    doBeforeScroll();
    int moved = 0;
    while (distance > 0) {
        if (cur_ >= 0 && fetchTo(cur_ + 1)) {
            ++cur_;
            ++moved;
            --distance;
            bof_ = false;
        } else {
            eof_ = true;
            break;
        }
    }
    while (distance < 0) {
        if (cur_ > 0) {
            --cur_;
            --moved;
            ++distance;
            eof_ = false;
        } else {
            bof_ = true;
            break;
        }
    }
    if (moved != 0) {
        if (moved > 0) bof_ = false;
        else eof_ = false;
        doAfterScroll();
    }
    return moved;
}

void TBVDataset::Next() { MoveBy(1); }
void TBVDataset::Prior() { MoveBy(-1); }

void TBVDataset::SetRecNo(int recNo)
{
    checkActive();
    CheckBrowseMode();
    // A number below 1, past the result, or equal to the current row returns silently without
    // scroll events.
    if (recNo < 1 || !fetchTo(recNo - 1) || recNo - 1 == cur_) return;
    doBeforeScroll();
    cur_ = recNo - 1;
    bof_ = eof_ = false;
    doAfterScroll();
}

// Bookmarks are one-based record numbers. Checking one may fetch rows up to it.
bool TBVDataset::BookmarkValid(TBookmark b)
{
    if (!Active() || b < 1) return false;
    return fetchTo(int(b) - 1);
}

void TBVDataset::GotoBookmark(TBookmark b)
{
    if (!BookmarkValid(b)) RaiseError(QStringLiteral("Registro não encontrado!"));
    SetRecNo(int(b));
}

// A null wanted value matches only a null field. Text fields compare as text, optionally
// case-insensitive and as a prefix. Other values are converted with the field's toRaw and compared
// with the stored raw, so "12" matches an integer 12. A value that cannot be converted simply does
// not match.
bool TBVDataset::matches(int row, const QList<int>& fields, const QVariantList& values, int options)
{
    for (qsizetype k = 0; k < fields.size(); ++k) {
        TBVField* f = fields_[size_t(fields[k])].get();
        const QVariant& raw = rows_[size_t(row)][size_t(fields[k])];
        const QVariant& v = values.value(k);
        if (!v.isValid() || v.isNull()) {
            if (raw.isValid()) return false;
            continue;
        }
        if (!raw.isValid()) return false;
        if (FieldTypeIsText(f->DataType())) {
            const QString a = raw.toString(), b = v.toString();
            const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if ((options & loPartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0) return false;
            continue;
        }
        QVariant want;
        try {
            want = f->toRaw(v);
        } catch (...) {
            return false;
        }
        if (raw != want) return false;
    }
    return true;
}

namespace {
// Splits on ';', trims, and drops empty parts, so "A; ;B" gives A and B.
QStringList splitNames(const QString& s)
{
    QStringList out;
    for (const QString& p : s.split(QLatin1Char(';')))
        if (!p.trimmed().isEmpty()) out << p.trimmed();
    return out;
}
}   // namespace

// Field names are resolved first, and an unknown one raises. One field takes 'values' as the value
// itself; several expect a list in the same order. The scan starts at the first row and fetches as
// needed. A failed search leaves the position unchanged.
bool TBVDataset::Locate(const QString& fieldNames, const QVariant& values, int options)
{
    checkActive();
    CheckBrowseMode();
    QList<int> idx;
    for (const QString& n : splitNames(fieldNames)) idx << FieldByName(n).Index();
    const QVariantList vals = idx.size() == 1 ? QVariantList{values} : values.toList();
    for (int r = 0; fetchTo(r); ++r) {
        if (matches(r, idx, vals, options)) {
            if (r != cur_) {
                doBeforeScroll();
                cur_ = r;
                bof_ = eof_ = false;
                doAfterScroll();
            }
            return true;
        }
    }
    return false;
}

// Does not move the cursor. The override makes FieldByName(...).Value() read the matched row.
// Several result fields come back as a list, and no match gives an invalid QVariant.
QVariant TBVDataset::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    checkActive();
    QList<int> idx;
    for (const QString& n : splitNames(keyFields)) idx << FieldByName(n).Index();
    const QVariantList vals = idx.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    for (int r = 0; fetchTo(r); ++r) {
        if (!matches(r, idx, vals, 0)) continue;
        Row* saved = override_;
        override_ = &rows_[size_t(r)];
        QVariantList out;
        try {
            for (const QString& n : splitNames(resultFields)) out << FieldByName(n).Value();
        } catch (...) {
            override_ = saved;
            throw;
        }
        override_ = saved;
        return out.size() == 1 ? out.first() : QVariant(out);
    }
    return QVariant();
}

// ---------------------------------------------------------------------------------------------
// Editing
void TBVDataset::CheckBrowseMode()
{
    // A modified record is posted, which may raise. An unmodified one is cancelled.
    if (state_ == dsEdit || state_ == dsInsert) {
        if (modified_) Post();
        else Cancel();
    }
}

void TBVDataset::Edit()
{
    checkActive();
    if (state_ == dsEdit || state_ == dsInsert) return;
    // Editing an empty dataset starts an insert instead.
    if (rows_.empty()) {
        Insert();
        return;
    }
    fire(BeforeEdit);
    // The edit buffer is a copy, so rows_ keeps the old values that OldValue and the update
    // statements' OLD_ parameters read.
    editBuf_ = rows_[size_t(cur_)];
    state_ = dsEdit;
    modified_ = false;
    fire(AfterEdit);
    if (!ControlsDisabled()) Q_EMIT StateChanged();
}

void TBVDataset::Insert()
{
    startInsert(false);
}

void TBVDataset::Append()
{
    startInsert(true);
}

// A new row in the edit buffer: before the current row, or after the last one (every row fetched).
void TBVDataset::startInsert(bool append)
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeInsert);
    doBeforeScroll();
    if (append) FetchAll();
    // Insert places the row before the current one, at 0 when empty. Append places it after every
    // row, which is why all rows are fetched first.
    insertPos_ = append ? int(rows_.size()) : (cur_ < 0 ? 0 : cur_);
    editBuf_ = newRow();
    state_ = dsInsert;
    modified_ = false;
    try {
        fire(OnNewRecord);
    } catch (...) {
        editBuf_.clear();
        state_ = dsBrowse;
        throw;
    }
    if (hasCalc()) calcRow(editBuf_);
    fire(AfterInsert);
    doAfterScroll();
    if (!ControlsDisabled()) Q_EMIT StateChanged();
}

void TBVDataset::Post()
{
    checkActive();
    if (state_ != dsEdit && state_ != dsInsert) notEditing();
    fire(BeforePost);
    // Only data fields are checked. A field holding an empty string passes; only NULL is refused.
    for (auto& f : fields_)
        if (f->Required && f->FieldKind() == fkData && !editBuf_[size_t(f->Index())].isValid())
            RaiseError(QStringLiteral("O campo \"%1\" deve ser preenchido!").arg(f->DisplayLabel()));
    if (IsQuery()) {
        if (!update_ || (state_ == dsInsert ? update_->InsertSQL : update_->ModifySQL).trimmed().isEmpty())
            RaiseError(QStringLiteral("O dataset %1 é somente leitura!").arg(objectName()));
        if (state_ == dsInsert) {
            try {
                // The insert binds only new values, so any OLD_ parameter is sent as NULL.
                runUpdate(insertStmt_, update_->InsertSQL, &editBuf_, nullptr);
            } catch (const EBVDatabaseError& e) {
                // A duplicate-key error is rethrown with a plain message and the original error
                // code.
                if (e.IsDuplicateKey()) throw EBVDatabaseError(QStringLiteral("Já existe um registro com esta chave!"), e.ErrorCode);
                throw;
            }
        } else {
            // Zero affected rows means the record no longer matches. The error is raised before
            // the state changes, so the dataset stays in edit.
            const qint64 n = runUpdate(modifyStmt_, update_->ModifySQL, &editBuf_, &rows_[size_t(cur_)]);
            if (n == 0)
                RaiseError(QStringLiteral("O registro não foi encontrado no banco de dados: pode ter sido alterado ou "
                                          "removido por outro usuário!"));
        }
    }
    // Memory datasets skip the statements and only store the row. Calculated fields are recomputed
    // on the stored row.
    const bool inserted = state_ == dsInsert;
    if (inserted) {
        rows_.insert(rows_.begin() + insertPos_, std::move(editBuf_));
        cur_ = insertPos_;
    } else {
        rows_[size_t(cur_)] = std::move(editBuf_);
    }
    editBuf_.clear();
    state_ = dsBrowse;
    modified_ = false;
    eof_ = bof_ = false;
    if (hasCalc()) calcRow(rows_[size_t(cur_)]);
    if (!ControlsDisabled()) {
        if (inserted) Q_EMIT RowInserted(cur_);
        else Q_EMIT RowChanged(cur_);
        Q_EMIT StateChanged();
    }
    fire(AfterPost);
}

void TBVDataset::Cancel()
{
    // Does nothing outside edit or insert.
    if (state_ != dsEdit && state_ != dsInsert) return;
    fire(BeforeCancel);
    editBuf_.clear();
    state_ = dsBrowse;
    modified_ = false;
    if (!ControlsDisabled()) {
        Q_EMIT StateChanged();
        if (cur_ >= 0) Q_EMIT RowChanged(cur_);
    }
    fire(AfterCancel);
}

void TBVDataset::Delete()
{
    checkActive();
    // Deleting a row being inserted only cancels it, and no delete statement runs.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (rows_.empty()) RaiseError(QStringLiteral("Operação não permitida em um dataset vazio!"));
    fire(BeforeDelete);
    doBeforeScroll();
    if (state_ == dsEdit) {
        editBuf_.clear();
        state_ = dsBrowse;
        modified_ = false;
    }
    if (IsQuery()) {
        if (!update_ || update_->DeleteSQL.trimmed().isEmpty())
            RaiseError(QStringLiteral("O dataset %1 é somente leitura!").arg(objectName()));
        // Only old values are passed, and paramFor falls back to them for names without OLD_, so
        // ":ID" and ":OLD_ID" bind the same value.
        const qint64 n = runUpdate(deleteStmt_, update_->DeleteSQL, nullptr, &rows_[size_t(cur_)]);
        if (n == 0)
            RaiseError(QStringLiteral("O registro não foi encontrado no banco de dados: pode ter sido alterado ou "
                                      "removido por outro usuário!"));
    }
    const int removed = cur_;
    rows_.erase(rows_.begin() + cur_);
    if (!ControlsDisabled()) Q_EMIT RowRemoved(removed);
    // When the last fetched row was deleted, one more row is fetched from the cursor if one is
    // pending; otherwise the cursor moves to the new last row, which is -1 when none remain.
    if (cur_ >= int(rows_.size())) {
        if (!fetchTo(cur_)) cur_ = int(rows_.size()) - 1;
    }
    eof_ = rows_.empty();
    bof_ = rows_.empty() || cur_ == 0;
    if (!ControlsDisabled()) Q_EMIT StateChanged();
    fire(AfterDelete);
    doAfterScroll();
}

// ---------------------------------------------------------------------------------------------
// Update statements
int TBVDataset::fieldForName(const QString& upperName) const
{
    auto it = fieldIndex_.constFind(upperName);
    if (it != fieldIndex_.constEnd()) return it.value();
    auto a = aliasTargets_.constFind(upperName);
    if (a != aliasTargets_.constEnd()) {
        auto f = fieldIndex_.constFind(a.value());
        if (f != fieldIndex_.constEnd()) return f.value();
    }
    return -1;
}

// Each update statement slot is re-prepared when its text or the connection generation changes.
// The callback accepts field names, "OLD_" plus a field name, and dataset parameters.
TBVDataset::Prepared& TBVDataset::prepared(Prepared& p, const QString& sql)
{
    if (!p.stmt || p.sql != sql || p.generation != connection_->Generation()) {
        p.stmt.reset();
        p.stmt = connection_->PrepareNamed(sql, p.names, [this](const QString& n) {
            if (fieldForName(n) >= 0) return true;
            if (n.startsWith(QLatin1String("OLD_")) && fieldForName(n.mid(4)) >= 0) return true;
            QVariant v;
            return DBParamValue(params_, n, v);
        });
        p.sql = sql;
        p.generation = connection_->Generation();
    }
    return p;
}

// Resolution order: a field (new row, or the old row when there is no new one), then "OLD_" plus a
// field from the old row, then the dataset's parameters. 'found' is false only when none apply. A
// field actually named "OLD_X" takes precedence over the OLD_ form.
QVariant TBVDataset::paramFor(const QString& upperName, const Row* newValues, const Row* oldValues, bool& found) const
{
    found = true;
    auto conv = [this](int f, const Row* row) -> QVariant {
        if (!row) return QVariant();
        const QVariant& raw = (*row)[size_t(f)];
        if (!raw.isValid()) return QVariant();
        TBVField* fld = fields_[size_t(f)].get();
        if (FieldTypeIsExact(fld->DataType())) return QVariant::fromValue(TBVNumeric(raw.toLongLong(), fld->Scale()));
        if (FieldTypeIsDateTime(fld->DataType()) && connection_ && connection_->IsMySqlProtocol()) return fld->publicValue(raw);
        return raw;
    };
    int f = fieldForName(upperName);
    if (f >= 0) return conv(f, newValues ? newValues : oldValues);
    if (upperName.startsWith(QLatin1String("OLD_"))) {
        f = fieldForName(upperName.mid(4));
        if (f >= 0) return conv(f, oldValues);
    }
    QVariant v;
    found = DBParamValue(params_, upperName, v);
    return v;
}

// Binds one value per prepared name, in order, and returns the affected row count from Execute.
// The 'found' result is not used, so an unresolved name binds whatever paramFor returned.
qint64 TBVDataset::runUpdate(Prepared& p, const QString& sql, const Row* newValues, const Row* oldValues,
                             std::vector<QVariant>* returning)
{
    checkConnection();
    prepared(p, sql);
    std::vector<QVariant> values;
    values.reserve(size_t(p.names.size()));
    for (const QString& n : p.names) {
        bool found = false;
        values.push_back(paramFor(n, newValues, oldValues, found));
    }
    return p.stmt->Execute(values, returning);
}

void TBVDataset::RefreshRecord()
{
    checkActive();
    // Does nothing for memory datasets, without a refresh statement, outside browse, or with no
    // current row.
    if (!IsQuery() || !update_ || update_->RefreshSQL.trimmed().isEmpty()) return;
    if (state_ != dsBrowse || cur_ < 0) return;
    prepared(refreshStmt_, update_->RefreshSQL);
    const Row& current = rows_[size_t(cur_)];
    std::vector<QVariant> values;
    for (const QString& n : refreshStmt_.names) {
        bool found = false;
        values.push_back(paramFor(n, &current, &current, found));
    }
    auto cursor = refreshStmt_.stmt->Open(values);
    std::vector<QVariant> got;
    // When the refresh statement returns no row, the row is left as it was.
    if (!cursor->Fetch(got)) return;   // the row left the statement: kept as it was
    cursor.reset();
    const auto& cols = refreshStmt_.stmt->Columns();
    Row& row = rows_[size_t(cur_)];
    // Columns are matched to fields by name, aliases included. Calculated fields are skipped here
    // and recomputed afterwards.
    for (size_t i = 0; i < cols.size() && i < got.size(); ++i) {
        const int f = fieldForName(cols[i].Name.toUpper());
        if (f >= 0 && fields_[size_t(f)]->FieldKind() != fkCalculated) row[size_t(f)] = got[i];
    }
    if (hasCalc()) calcRow(row);
    if (!ControlsDisabled()) Q_EMIT RowChanged(cur_);
}

// ---------------------------------------------------------------------------------------------
// Controls
void TBVDataset::DisableControls() { ++controlsDisabled_; }

void TBVDataset::EnableControls()
{
    // Calls nest. Only the call that brings the count back to zero emits the three signals, so
    // views redraw once. Extra calls at zero are ignored.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0) {
        Q_EMIT DataSetChanged();
        Q_EMIT StateChanged();
        Q_EMIT CurrentChanged();
    }
}

QVariant TBVDataset::RawValueAt(int row, int field)
{
    // During an edit the current row shows the edit buffer. An inserted row is not in rows_ and is
    // not reachable by index.
    if (state_ == dsEdit && row == cur_) return editBuf_[size_t(field)];
    if (!fetchTo(row)) return QVariant();
    return rows_[size_t(row)][size_t(field)];
}

// Uses the override so DisplayText and any OnGetText handler read the requested row. The Restore
// guard puts the previous override back even when formatting raises.
QString TBVDataset::DisplayTextAt(int row, int field)
{
    Row* r = nullptr;
    if (state_ == dsEdit && row == cur_) r = &editBuf_;
    else if (fetchTo(row)) r = &rows_[size_t(row)];
    if (!r) return QString();
    Row* saved = override_;
    override_ = r;
    struct Restore {
        TBVDataset* d;
        Row* s;
        ~Restore() { d->override_ = s; }
    } restore{this, saved};
    return fields_[size_t(field)]->DisplayText();
}
