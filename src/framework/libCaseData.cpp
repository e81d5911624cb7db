// The dataset side of the record module: building and opening the dataset, keys, defaults,
// validations, the record operations under their case events, the field text handlers, lists,
// predefined searches, delete rules, sub-details, the dataset event bridge and field access.
#include "libCase.h"

#include "libDB.h"
#include "libDialogSeam.h"
#include "libText.h"
#include "libValidador.h"
#include "libcrypt.h"
#include "libformat.h"
#include "libtrace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cmath>
#include <set>

namespace {

// Single parameter name used by every key-bound query in this file. Each query binds its own value
// under it, and the lookup query removes it before reopening so a value from an earlier widened
// statement is not left bound.
const QString kKeyParam = QStringLiteral("BV_CASEKEY");

// A missing column and a null column both give empty text. As a result, comparisons against
// OldValue treat null and an empty string as the same value.
QString columnText(TBVField* c) { return c && !c->IsNull() ? c->AsString() : QString(); }

// Precedence: an explicit non-blank DISPLAYFORMAT wins. Then come currency (regional currency
// string in front), percent, and up to six optional decimals for plain numerics. Any other field
// type gets an empty mask, which callers read as "use the default conversion".
QString displayFormatOf(const TCaseField& f)
{
    if (!f.DISPLAYFORMAT.trimmed().isEmpty()) return f.DISPLAYFORMAT;
    if (f.OPTIONS.Has(cfoCurrency)) return FormatSettings().CurrencyString + QStringLiteral(" ,0.00");
    if (f.OPTIONS.Has(cfoPercent)) return QStringLiteral(" ,0.##%");
    if (f.FIELDTYPE == cftNumeric) return QStringLiteral(",0.######");
    return QString();
}

// Same precedence as the display mask, but edit masks carry no currency symbol. They keep up to
// six decimals (currency: two fixed plus four optional), so opening a value for editing does not
// round away stored precision.
QString editFormatOf(const TCaseField& f)
{
    if (!f.EDITFORMAT.trimmed().isEmpty()) return f.EDITFORMAT;
    if (f.OPTIONS.Has(cfoCurrency)) return QStringLiteral(",0.00####");
    if (f.OPTIONS.Has(cfoPercent)) return QStringLiteral(",0.######%");
    if (f.FIELDTYPE == cftNumeric) return QStringLiteral(",0.######");
    return QString();
}

// The currency form of a value: symbol, thousands and the regional decimals.
QString currencyText(double value)
{
    // The mask follows the regional decimal count: with CurrencyDecimals 2 it is ",0.00", and with
    // 0 it stays ",0". The absolute value is formatted, and the sign is added in front of the
    // whole result at the end.
    const auto& fs = FormatSettings();
    QString mask = QStringLiteral(",0");
    if (fs.CurrencyDecimals > 0) mask += QLatin1Char('.') + QString(fs.CurrencyDecimals, QLatin1Char('0'));
    const QString digits = FormatFloat(mask, std::fabs(value));
    const QString sym = fs.CurrencyString;
    // Symbol placement by CurrencyFormat: 0 gives symbol then digits, 1 gives digits then symbol,
    // 3 gives digits, space, symbol, and any other value gives symbol, space, digits. For example,
    // -5 with symbol "R$", format 2 and two decimals becomes "-R$ 5.00".
    const QString pos = fs.CurrencyFormat == 0 ? sym + digits
                        : fs.CurrencyFormat == 1 ? digits + sym
                        : fs.CurrencyFormat == 3 ? digits + QLatin1Char(' ') + sym
                                                 : sym + QLatin1Char(' ') + digits;
    return value < 0 ? QLatin1Char('-') + pos : pos;
}

// Float, exact-decimal and integer data types count as numeric. CreateDataset uses this to decide
// which columns of a plain query receive a display mask.
bool isNumericColumn(TBVField* c)
{
    const TFieldType t = c->DataType();
    return FieldTypeIsFloat(t) || FieldTypeIsExact(t) || FieldTypeIsInteger(t);
}

// The default argument is evaluated at the call site, so the reported location is the caller's
// line, not this function's.
void reportNow(const std::source_location loc = std::source_location::current())
{
    trace_detail::reportCurrent(trace_detail::Where(loc), false);
}

} // namespace

// Recognised keywords are compared after trimming and lower-casing: the date keywords give today's
// date as text, and the time keywords give the current time. Anything else is returned exactly as
// given, untrimmed. For example, " Data " becomes today's date, while "0" stays "0".
QString CaseDefaultValueText(const QString& defaultValue)
{
    const QString k = defaultValue.trimmed().toLower();
    if (k == u"data" || k == u"current_date" || k == u"date") return DateToStr(Date());
    if (k == u"hora" || k == u"current_time" || k == u"time") return TimeToStr(Now());
    return defaultValue;
}

// =============================================================================================
// Field: column, texts, lists.
TCaseField::~TCaseField()
{
    // The column handlers installed by SetTextEvent capture this field, so they are detached here
    // before the field goes away. This only works while the module and its dataset still exist;
    // the module destructor clears Fields before it resets the dataset for that reason.
    if (Module && Module->Dataset)
        if (TBVField* c = Module->Dataset->FindField(GetFieldNameDataset())) {
            c->OnGetText = nullptr;
            c->OnSetText = nullptr;
            c->OnChange = nullptr;
        }
}

// Looks the column up by its dataset name on every call; nothing is cached. Returns null when the
// name is blank or the module or dataset is missing, so every caller checks for null.
TBVField* TCaseField::GetField() const
{
    const QString name = GetFieldNameDataset();
    if (name.trimmed().isEmpty() || !Module || !Module->Dataset) return nullptr;
    return Module->Dataset->FindField(name);
}

void TCaseField::SetAlignment()
{
    guardedNoDepth([&] {
        if (TBVField* c = GetField()) c->Alignment = GetAlignment() ? taRightJustify : taLeftJustify;
    });
}

int TCaseField::GetWidth() const
{
    return guardedNoDepth(100, [&] {
        if (WIDTH != 0) return WIDTH;
        TBVField* c = GetField();
        if (!c) return 100;
        // An explicit non-zero WIDTH wins. Otherwise memo fields and text columns longer than 20
        // characters get 200, and everything else, including a missing column, gets 100.
        if (FIELDTYPE == cftMemo || (FieldTypeIsText(c->DataType()) && c->Size() > 20)) return 200;
        return 100;
    });
}

// Compares the current column text with the OldValue snapshot taken by CaptureOldValues after
// insert or edit began. A field without a column never counts as edited.
bool TCaseField::GetValueEdited() const
{
    return guardedNoDepth(false, [&] {
        TBVField* c = GetField();
        return c && columnText(c) != OldValue;
    });
}

// A field with no column reports "not empty", so required checks and group checks never fail on
// it. A non-null GetField implies Module and Dataset exist, which makes the dereference below
// valid.
bool TCaseField::IsEmpty() const
{
    return guardedNoDepth(false, [&] {
        TBVField* c = GetField();
        if (!c) return false;
        // A closed dataset or a null column is empty whatever the field type.
        if (!Module->Dataset->Active() || c->IsNull()) return true;
        switch (FIELDTYPE) {
        case cftCombo:
        case cftLookup:
        case cftMemo:
        case cftText: return c->AsString().trimmed().isEmpty();
        // Numeric zero counts as empty, and because the fallback is 0, text that does not parse as
        // a number is empty too. For example, "0,00" gives 0, which is empty. Field types that
        // reach the default branch are never empty once non-null.
        case cftNumeric: return StrToFloatDef(c->AsString(), 0) == 0;
        case cftDate: return c->AsDateTime() == 0;
        default: return false;
        }
    });
}

// Called by CreateDataset for each field after the dataset exists. The lambdas capture this, which
// is why the field destructor clears them again.
void TCaseField::SetTextEvent()
{
    guardedNoDepth([&] {
        TBVField* c = GetField();
        if (!c) return;
        c->OnGetText = [this](TBVField& s, QString& text, bool display) { FieldGetText(s, text, display); };
        c->OnSetText = [this](TBVField& s, const QString& text) { FieldSetText(s, text); };
        c->OnChange = [this](TBVField& s) { FieldChange(s); };
    });
}

// Builds the text the column shows or edits. Null or closed gives empty text. Enciphered values
// are deciphered first. Numbers and dates are re-masked, with the display or edit mask chosen by
// displayText. The field's own display transform runs last.
void TCaseField::FieldGetText(TBVField& column, QString& text, bool displayText)
{
    guardedNoDepth([&] {
        // The out-parameter is cleared first, so every early return leaves empty text.
        text.clear();
        if (!column.DataSet() || !column.DataSet()->Active()) return;
        if (column.IsNull()) return;
        QString t = column.AsString();
        // For enciphered fields the column holds the ciphertext, so all further work uses the
        // deciphered text rather than the column's typed value.
        if (OPTIONS.Has(cfoCrypto)) t = DecryptDouble(t);
        const TFieldType type = column.DataType();
        if (FieldTypeIsFloat(type) || FieldTypeIsExact(type)) {
            double v = 0;
            // Blank text gives 0. Enciphered fields parse the deciphered text, because AsFloat
            // would read the ciphertext.
            if (!t.trimmed().isEmpty()) v = OPTIONS.Has(cfoCrypto) ? StrToFloatDef(t, 0) : column.AsFloat();
            const QString fmt = displayText ? GetFieldDisplayFormat(&column) : GetFieldEditFormat(&column);
            // Currency display uses the regional currency form. Magnitudes of 1e19 or more fall
            // back to FloatToStr instead. Edit text and non-currency values use the chosen mask,
            // or FloatToStr when the mask is empty.
            if (OPTIONS.Has(cfoCurrency) && displayText) t = std::fabs(v) < 1e19 ? currencyText(v) : FloatToStr(v);
            else t = fmt.isEmpty() ? FloatToStr(v) : FormatFloat(fmt, v);
        } else if (FieldTypeIsInteger(type)) {
            const QString fmt = displayText ? GetFieldDisplayFormat(&column) : GetFieldEditFormat(&column);
            if (!fmt.isEmpty()) t = FormatFloat(fmt, double(column.AsLargeInt()));
        } else if (FieldTypeIsDateTime(type)) {
            const QString fmt = displayText ? GetFieldDisplayFormat(&column) : GetFieldEditFormat(&column);
            if (!fmt.isEmpty()) t = FormatDateTime(fmt, column.AsDateTime());
        }
        // Integer and date columns without a mask keep the column's own string. Every result still
        // passes through CaseFieldTextForDisplay.
        text = CaseFieldTextForDisplay(*this, t);
    });
}

// Input text first passes through CaseFieldTextForStore.
void TCaseField::FieldSetText(TBVField& column, const QString& text)
{
    guardedNoDepth([&] {
        const QString v = CaseFieldTextForStore(*this, text);
        // An empty result sets the column to null instead of storing an empty string.
        if (v.isEmpty()) column.Clear();
        else column.SetAsString(v);
    });
}

// Applies only to time fields with at least one truncation option. Every other field, and a null
// value, is left untouched.
void TCaseField::FieldChange(TBVField& column)
{
    guardedNoDepth([&] {
        if (FIELDTYPE != cftTime || column.IsNull()) return;
        const bool noMs = OPTIONS.Has(cfoEliminateMillisecs), noSecs = OPTIONS.Has(cfoEliminateSecs);
        if (!noMs && !noSecs) return;
        const TDateTime value = column.AsDateTime();
        // Only the fraction of the day is used. The rebuilt value keeps just the time of day, with
        // no whole-day part.
        const double dayFrac = value - std::floor(value);
        qint64 ms = std::llround(dayFrac * 86400000.0);
        int h = int(ms / 3600000), m = int(ms / 60000 % 60), s = int(ms / 1000 % 60), z = int(ms % 1000);
        if (noMs) z = 0;
        if (noSecs) s = 0;
        const TDateTime rebuilt = (h * 3600000.0 + m * 60000.0 + s * 1000.0 + z) / 86400000.0;
        // The column is written only when the rounded millisecond count differs. Writing fires
        // OnChange again, and on that second pass the values already match, so the handler stops
        // instead of recursing.
        if (std::llround(rebuilt * 86400000.0) != std::llround(value * 86400000.0)) column.SetAsDateTime(rebuilt);
    });
}

// Fixed LISTITEMS win when any of them is non-blank; they are returned joined with CRLF. Otherwise
// the distinct values of the list column, or of the field's own column and table when no list ones
// are set, are read in order. With no DB manager the result is empty.
QString TCaseField::GetComboInputListItens()
{
    return guardedNoDepth(QString(), [&] {
        // The items are joined without a separator just to test whether all of them are blank.
        if (!LISTITEMS.join(QString()).trimmed().isEmpty()) return LISTITEMS.join(QStringLiteral("\r\n"));
        if (!Module || !Module->DBManager) return QString();
        const QString column = LISTFIELDVIEW.isEmpty() ? FIELDNAME : LISTFIELDVIEW;
        const QString table = LISTTABLENAME.isEmpty() ? TABLENAME : LISTTABLENAME;
        return Module->DBManager->GetFieldListValues(QStringLiteral("SELECT DISTINCT ") + column + QStringLiteral(" FROM ") +
                                                     table + QStringLiteral(" ORDER BY ") + column);
    });
}

// Only combo field types are checked, and any other type returns false. MatchFixedString combined
// with MatchCaseSensitive makes the match exact, so "abc" and "ABC" are different items.
bool TCaseField::ItemInCombo(const QString& text) const
{
    return guardedNoDepth(false, [&] {
        if (FIELDTYPE != cftCombo && FIELDTYPE != cftNoDBCombo) return false;
        auto* combo = qobject_cast<QComboBox*>(ControlInput);
        // The input control must be a QComboBox; any other widget gives false.
        return combo && combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0;
    });
}

// Adds the text only when it is absent, so repeated calls never create duplicates. Unlike
// ItemInCombo, the field type is not checked.
void TCaseField::InsertItemCombo(const QString& text)
{
    guardedNoDepth([&] {
        auto* combo = qobject_cast<QComboBox*>(ControlInput);
        if (combo && combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) combo->addItem(text);
    });
}

// Created once. It holds two string columns of size 100: the stored key and the shown text.
void TCaseField::CreateLookupMemory()
{
    guardedNoDepth([&] {
        if (LookupMemory) return;
        LookupMemory = std::make_shared<TBVMemoryDataset>();
        LookupMemory->Start();
        LookupMemory->AddField(QStringLiteral("DAT_KEYFIELD"), ftString, 100);
        LookupMemory->AddField(QStringLiteral("DAT_VIEWFIELD"), ftString, 100);
        LookupMemory->Open();
        // These raw pointers point into the memory dataset owned by LookupMemory. They stay valid
        // only while that shared pointer lives.
        LookupDataset = LookupMemory->Dataset.get();
        LookupDataSource = LookupMemory->DataSource.get();
    });
}

// Rebuilds the rows from the fixed lists, and only while the field is active. The key comes from
// LISTVALUES at the same index, or from the item itself when the values list is shorter. For
// example, items {"Yes","No"} with values {"S"} give rows (S,Yes) and (No,No).
void TCaseField::UpdateLookupMemory()
{
    guardedNoDepth([&] {
        if (!GetActive()) return;
        if (!LookupMemory) CreateLookupMemory();
        TBVDataset* ds = LookupMemory->Dataset.get();
        // Deletes rows until the dataset is empty, so old items never mix with the new ones.
        ds->First();
        while (!ds->IsEmpty()) ds->Delete();
        for (int i = 0; i < LISTITEMS.size(); ++i) {
            ds->Append();
            ds->FieldByName(QStringLiteral("DAT_VIEWFIELD")).SetAsString(LISTITEMS.at(i));
            // The key column is filled after the shown column within the same appended row; both
            // are written before Post.
            ds->FieldByName(QStringLiteral("DAT_KEYFIELD")).SetAsString(i < LISTVALUES.size() ? LISTVALUES.at(i) : LISTITEMS.at(i));
            ds->Post();
        }
    });
}

// Holds a single key column. GetNoDBValue and SetNoDBValue keep it at one row to pass a lookup
// value that has no database column behind it.
void TCaseField::CreateNoDBLookupMemory()
{
    guardedNoDepth([&] {
        if (NoDBLookupMemory) return;
        NoDBLookupMemory = std::make_shared<TBVMemoryDataset>();
        NoDBLookupMemory->Start();
        NoDBLookupMemory->AddField(QStringLiteral("DAT_KEYFIELD"), ftString, 100);
        NoDBLookupMemory->Open();
    });
}

// Created once, and only when there is a DB manager. The shared pointer takes ownership of the
// query from the unique_ptr the manager returns, and the data source is bound to that query.
void TCaseField::CreateLookupDataset()
{
    guardedNoDepth([&] {
        if (lookupQuery_ || !Module || !Module->DBManager) return;
        lookupQuery_ = std::shared_ptr<TBVDataset>(Module->DBManager->CreateQuery(LISTSQL, false).release());
        lookupSource_ = std::make_shared<TBVDataSource>(lookupQuery_.get());
        LookupDataset = lookupQuery_.get();
        LookupDataSource = lookupSource_.get();
    });
}

// Reopens the lookup query with the list statement. It adds an ORDER BY on the shown column when
// the statement has none, and may widen the statement so the record's current value stays
// selectable.
void TCaseField::UpdateLookupDataset()
{
    guardedNoDepth([&] {
        if (!lookupQuery_) CreateLookupDataset();
        if (!lookupQuery_) return;
        TBVDBManager* db = Module->DBManager;
        QString text = LISTSQL;
        if (db && !LISTFIELDVIEW.isEmpty()) {
            auto s = db->ExtractSQL(text);
            // An existing ORDER BY in LISTSQL is kept; only a missing one is filled in.
            if (s->OrderByClause.trimmed().isEmpty()) s->OrderByClause = QStringLiteral("ORDER BY ") + LISTFIELDVIEW;
            text = db->CombineSQL(*s);
        }
        TBVDataset* q = lookupQuery_.get();
        q->Close();
        // The key parameter is removed before SetSQL, so a value bound by an earlier widened open
        // does not carry over.
        q->Params().remove(kKeyParam);
        q->SetSQL(text);
        q->Open();
        TBVField* c = GetField();
        // The widening applies only when forced selection is on, the record has a value, the
        // statement text contains "WHERE " in any case, and the reopened rows lack that key.
        if (db && LISTFORCESELECTEDRECORD && c && !c->IsNull() && text.toUpper().contains(QLatin1String("WHERE ")) &&
            !q->Locate(LISTFIELDKEY, c->Value())) {
            q->Close();
            auto s = db->ExtractSQL(text);
            // The current key is ORed onto the existing condition. For example, "WHERE ACTIVE = 1"
            // becomes "WHERE ACTIVE = 1 OR (KEY = :BV_CASEKEY)", bound to the record's value.
            s->WhereClause += QStringLiteral(" OR (") + LISTFIELDKEY + QStringLiteral(" = :") + kKeyParam + QLatin1Char(')');
            q->Params().insert(kKeyParam, c->Value());
            q->SetSQL(db->CombineSQL(*s));
            q->Open();
        }
    });
}

// Starts the lookup module and opens its dataset filtered on the field's value. It returns false
// when there is no lookup module, the field is empty, or the module has no dataset.
bool TCaseField::OpenLookupDataset()
{
    return guardedNoDepth(false, [&] {
        if (!LookupModule) return false;
        LookupModule->Start();
        // The dataset is closed before the empty check, so an empty field always leaves the lookup
        // module closed.
        if (LookupModule->Dataset) LookupModule->Dataset->Close();
        if (IsEmpty() || !LookupModule->Dataset) return false;
        LookupModule->Dataset->Params().insert(kKeyParam, GetField()->Value());
        return LookupModule->OpenDataset(QStringLiteral("WHERE ") + LISTFIELDKEY + QStringLiteral(" = :") + kKeyParam);
    });
}

// Copies the column's text into the input widget chosen by FIELDTYPE. The widget must be of the
// matching class; otherwise nothing happens.
void TCaseField::GetNoDBValue()
{
    guardedNoDepth([&] {
        TBVField* c = GetField();
        if (!ControlInput || FIELDNAME.isEmpty() || !c) return;
        const QString t = columnText(c);
        switch (FIELDTYPE) {
        case cftNoDBText:
            if (auto* e = qobject_cast<QLineEdit*>(ControlInput)) e->setText(t);
            break;
        case cftNoDBTime:
        case cftNoDBDate:
            if (auto* e = qobject_cast<QDateTimeEdit*>(ControlInput)) {
                TDateTime v = 0;
                // Blank text clears the editor. Text that parses as a time or date is shown, and
                // anything else raises an error with the offending text.
                if (t.trimmed().isEmpty()) e->clear();
                else if (FIELDTYPE == cftNoDBTime ? TryStrToTime(t, v) : TryStrToDate(t, v)) e->setDateTime(DateTimeToQ(v));
                else RaiseError(QStringLiteral("\"%1\" não é um valor válido").arg(t));
            }
            break;
        case cftNoDBBoolean:
            // The box is checked only when the text equals item 1 of the boolean format; any other
            // text unchecks it.
            if (auto* e = qobject_cast<QCheckBox*>(ControlInput)) e->setChecked(t == GetBoolFormatItem(1));
            break;
        case cftNoDBNumeric:
            if (auto* e = qobject_cast<QDoubleSpinBox*>(ControlInput)) e->setValue(StrToFloatDef(t, 0));
            break;
        case cftNoDBMemo:
            if (auto* e = qobject_cast<QPlainTextEdit*>(ControlInput)) e->setPlainText(t);
            else if (auto* e2 = qobject_cast<QTextEdit*>(ControlInput)) e2->setPlainText(t);
            break;
        case cftNoDBCombo:
            if (auto* e = qobject_cast<QComboBox*>(ControlInput)) e->setCurrentText(t);
            break;
        case cftNoDBLookup:
            if (NoDBLookupMemory) {
                TBVDataset* ds = NoDBLookupMemory->Dataset.get();
                if (!ds->IsEmpty()) ds->Delete();
                ds->Append();
                ds->FieldByName(QStringLiteral("DAT_KEYFIELD")).SetAsString(t);
                ds->Post();
            }
            break;
        default: break;
        }
    });
}

// The reverse of GetNoDBValue: reads the widget chosen by FIELDTYPE into the column. Through
// store, an empty value becomes null rather than an empty string.
void TCaseField::SetNoDBValue()
{
    guardedNoDepth([&] {
        TBVField* c = GetField();
        if (!ControlInput || FIELDNAME.isEmpty() || !c) return;
        auto store = [&](const QString& v) {
            if (v.isEmpty()) c->Clear();
            else c->SetAsString(v);
        };
        switch (FIELDTYPE) {
        case cftNoDBText:
            // A blank or whitespace-only line becomes null, but non-blank text is stored
            // untrimmed.
            if (auto* e = qobject_cast<QLineEdit*>(ControlInput)) store(e->text().trimmed().isEmpty() ? QString() : e->text());
            break;
        case cftNoDBTime:
        case cftNoDBDate:
            if (auto* e = qobject_cast<QDateTimeEdit*>(ControlInput)) {
                // An editor that shows special value text at its minimum date-time is treated as
                // "no value", and the column becomes null.
                const bool none = !e->specialValueText().isEmpty() && e->dateTime() == e->minimumDateTime();
                if (none) c->Clear();
                else {
                    const TDateTime v = FIELDTYPE == cftNoDBTime ? TimeFromQ(e->time()) : DateFromQ(e->date());
                    // The stored text uses EDITFORMAT when set, and otherwise the regional time or
                    // date format.
                    store(!EDITFORMAT.isEmpty() ? FormatDateTime(EDITFORMAT, v) : FIELDTYPE == cftNoDBTime ? TimeToStr(v) : DateToStr(v));
                }
            }
            break;
        case cftNoDBBoolean:
            if (auto* e = qobject_cast<QCheckBox*>(ControlInput)) store(GetBoolFormatItem(e->isChecked() ? 1 : 0));
            break;
        case cftNoDBNumeric:
            if (auto* e = qobject_cast<QDoubleSpinBox*>(ControlInput)) store(FloatToStr(e->value()));
            break;
        case cftNoDBMemo:
            if (auto* e = qobject_cast<QPlainTextEdit*>(ControlInput)) store(e->toPlainText());
            else if (auto* e2 = qobject_cast<QTextEdit*>(ControlInput)) store(e2->toPlainText());
            break;
        case cftNoDBCombo:
            if (auto* e = qobject_cast<QComboBox*>(ControlInput)) store(e->currentText());
            break;
        case cftNoDBLookup:
            if (NoDBLookupMemory && !NoDBLookupMemory->Dataset->IsEmpty())
                store(NoDBLookupMemory->Dataset->FieldByName(QStringLiteral("DAT_KEYFIELD")).AsString());
            break;
        default: break;
        }
    });
}

// Gives the text a user sees for the field. Images, a missing column and a closed dataset give
// empty text. Booleans become SIM or NÃO. Keyed lookups show the list's view column for the stored
// key.
QString TCaseField::GetDisplayValue()
{
    return guardedNoDepth(QString(), [&] {
        TBVField* c = GetField();
        if (FIELDTYPE == cftImage || !c || !Module->Dataset->Active()) return QString();
        QString t = c->DisplayText();
        // When the column has no display text, the raw string is used.
        if (t.isEmpty()) t = c->AsString();
        // The comparison is against the module's boolean format items, so only the exact format
        // texts are mapped.
        if (FIELDTYPE == cftBoolean) {
            if (t == GetBoolFormatItem(0)) t = QStringLiteral("NÃO");
            else if (t == GetBoolFormatItem(1)) t = QStringLiteral("SIM");
        }
        if (FIELDTYPE == cftLookup && !LISTFIELDKEY.isEmpty()) {
            if (c->IsNull() || !Module->DBManager) return QString();
            TBVDBManager* db = Module->DBManager;
            // A keyed lookup runs one query per call: the list statement with the key condition
            // added, after WHERE or ANDed onto the existing condition.
            auto s = db->ExtractSQL(LISTSQL);
            const QString cond = LISTFIELDKEY + QStringLiteral(" = :") + kKeyParam;
            s->WhereClause = s->WhereClause.trimmed().isEmpty() ? QStringLiteral("WHERE ") + cond
                                                                : s->WhereClause + QStringLiteral(" AND ") + cond;
            // The key is bound as a parameter, so the stored value is never spliced into the
            // statement. An empty result or a missing view column gives empty text.
            auto q = db->CreateQuery(db->CombineSQL(*s), true, TBVParams{{kKeyParam, c->Value()}});
            q->Open();
            QString r;
            if (!q->IsEmpty())
                if (TBVField* v = q->FindField(LISTFIELDVIEW)) r = columnText(v);
            q->Close();
            return r;
        }
        // Lookups without a key field map the stored text through ListItemOf instead of querying.
        if (FIELDTYPE == cftLookup && LISTFIELDKEY.isEmpty() && !t.isEmpty()) t = ListItemOf(t);
        return t;
    });
}

// =============================================================================================
// Module: dataset.
void CaseModuleListRemove(TCaseForm* module);

// The module is first removed from the module list, then the dataset handlers that capture this
// are cleared.
TCaseForm::~TCaseForm()
{
    CaseModuleListRemove(this);
    // The dataset outlives nothing of the module: its handlers go before the items and the module.
    if (Dataset) {
        for (auto* e : {&Dataset->BeforeOpen, &Dataset->AfterOpen, &Dataset->BeforeClose, &Dataset->AfterClose,
                        &Dataset->BeforeInsert, &Dataset->AfterInsert, &Dataset->BeforeEdit, &Dataset->AfterEdit,
                        &Dataset->BeforeDelete, &Dataset->AfterDelete, &Dataset->BeforePost, &Dataset->AfterPost,
                        &Dataset->BeforeCancel, &Dataset->AfterCancel, &Dataset->BeforeScroll, &Dataset->AfterScroll,
                        &Dataset->OnCalcFields})
            *e = nullptr;
    }
    // The order matters. Fields are cleared while the dataset still exists, so each field
    // destructor can find its column and detach its handlers. The data source is dropped before
    // the dataset it points at.
    Fields.clear();
    dataSource_.reset();
    dataset_.reset();
    Dataset = nullptr;
}
// Does nothing when a dataset exists or there is no DB manager. Modules with visible buttons get a
// query built from field definitions, key and table, with every dataset event bridged. Other
// modules get a plain query on SQL, where only numeric columns receive display masks.
void TCaseForm::CreateDataset()
{
    guardedNoDepth([&] {
        if (Dataset || !DBManager) return;
        std::unique_ptr<TBVDataset> q;
        // Search-option fields have no column behind them, so no definition is built for them.
        if (!VISIBLEBUTTONS.Empty()) {
            TBVFieldDefList defs;
            for (auto& f : Fields) {
                if (f->FIELDTYPE == cftSearchOptions) continue;
                TBVFieldDef d;
                d.FieldName = f->FIELDNAME;
                d.FieldAlias = f->FIELDNAMEVIEW;
                d.TableName = f->TABLENAME.trimmed().isEmpty() ? TABLENAME : f->TABLENAME;
                d.DisplayFormat = displayFormatOf(*f);
                d.EditFormat = editFormatOf(*f);
                d.Options = (f->OPTIONS.Has(cfoInternalCalc) ? fdoInternalCalc : 0) |
                            (f->OPTIONS.Has(cfoCalculated) ? fdoCalculated : 0) | (f->OPTIONS.Has(cfoCurrency) ? fdoCurrency : 0);
                defs.Add(d);
            }
            // A null query raises the manager's last error, so the assignments below never run on
            // null.
            q = DBManager->CreateQuery(defs, KEYFIELD, TABLENAME, SQL);
            if (!q) RaiseError(DBManager->LastError());
            q->BeforeOpen = [this](TBVDataset&) { DatasetBeforeOpen(); };
            q->AfterOpen = [this](TBVDataset&) { DatasetAfterOpen(); };
            q->BeforeClose = [this](TBVDataset&) { DatasetBeforeClose(); };
            q->AfterClose = [this](TBVDataset&) { DatasetAfterClose(); };
            q->BeforeInsert = [this](TBVDataset&) { DatasetBeforeInsert(); };
            q->AfterInsert = [this](TBVDataset&) { DatasetAfterInsert(); };
            q->BeforeEdit = [this](TBVDataset&) { DatasetBeforeEdit(); };
            q->AfterEdit = [this](TBVDataset&) { DatasetAfterEdit(); };
            q->BeforeDelete = [this](TBVDataset&) { DatasetBeforeDelete(); };
            q->AfterDelete = [this](TBVDataset&) { DatasetAfterDelete(); };
            q->BeforePost = [this](TBVDataset&) { DatasetBeforePost(); };
            q->AfterPost = [this](TBVDataset&) { DatasetAfterPost(); };
            q->BeforeCancel = [this](TBVDataset&) { DatasetBeforeCancel(); };
            q->AfterCancel = [this](TBVDataset&) { DatasetAfterCancel(); };
            q->BeforeScroll = [this](TBVDataset&) { DatasetBeforeScroll(); };
            q->AfterScroll = [this](TBVDataset&) { DatasetBeforeScroll(); };
        } else {
            // This branch opens SQL as a plain query, so masks go on the existing numeric columns
            // rather than through field definitions.
            q = DBManager->CreateQuery(SQL, true);
            if (!q) RaiseError(DBManager->LastError());
            for (auto& f : Fields) {
                if (f->FIELDTYPE == cftSearchOptions) continue;
                TBVField* c = q->FindField(f->GetFieldNameDataset());
                if (c && isNumericColumn(c)) SetFieldDisplayFormat(c, displayFormatOf(*f));
            }
        }
        q->OnCalcFields = [this](TBVDataset&) { DatasetCalcFields(); };
        q->setObjectName(ID);
        // Ownership moves into dataset_, and Dataset is only an alias for it.
        dataset_ = std::shared_ptr<TBVDataset>(q.release());
        // Dataset must be assigned before the loop below, because SetTextEvent and SetAlignment
        // find their columns through Module->Dataset.
        Dataset = dataset_.get();
        UpdateSQL = Dataset->UpdateObject();
        for (auto& f : Fields) {
            f->SetTextEvent();
            f->SetAlignment();
        }
        dataSource_ = std::make_shared<TBVDataSource>(Dataset);
        DataSource = dataSource_.get();
    });
}

// True only for an open dataset in edit or insert state.
bool TCaseForm::DatasetInEdit() const
{
    return Dataset && Dataset->Active() && (Dataset->State() == dsEdit || Dataset->State() == dsInsert);
}

// Builds the statement to open from SQL without changing SQL itself. It adds a row window, where
// and order. Non-MySQL servers get FIRST/SKIP after SELECT, and MySQL gets LIMIT/OFFSET at the
// end. For example, rows 10 and skip 20 give "SELECT FIRST 10 SKIP 20 ..." or "... LIMIT 10 OFFSET
// 20".
QString TCaseForm::BuildOpenSQL(const QString& where, const QString& orderBy, bool replaceWhere, int skip, int rows)
{
    if (!DBManager) RaiseError(QStringLiteral("O dataset não foi inicializado!"));
    const bool mysql = DBManager->IsMySql();
    // A zero or negative rows or skip adds nothing, so a call with rows 0 and skip 0 opens
    // everything.
    QString window;
    if (!mysql) {
        if (rows > 0) window = QStringLiteral(" FIRST ") + QString::number(rows);
        if (skip > 0) window += QStringLiteral(" SKIP ") + QString::number(skip);
    }
    auto s = DBManager->ExtractSQL(SQL);
    if (!window.isEmpty()) {
        // Only the first "SELECT " in any case is rewritten, and its seven characters are replaced
        // with the keyword plus the window.
        const int at = s->SelectClause.indexOf(QLatin1String("SELECT "), 0, Qt::CaseInsensitive);
        if (at >= 0) s->SelectClause.replace(at, 7, QStringLiteral("SELECT") + window + QLatin1Char(' '));
    }
    if (!where.trimmed().isEmpty()) {
        // With no existing condition, or with replaceWhere, the given text is used as is, so it
        // must carry its own WHERE.
        if (s->WhereClause.trimmed().isEmpty() || replaceWhere) {
            s->WhereClause = where;
        } else {
            // Both conditions in parentheses, so that an OR in either cannot widen the other.
            auto bare = [](QString w) {
                w = w.trimmed();
                // A leading WHERE is stripped only when a space or the end follows it, so a
                // condition starting with a name like WHEREVER is kept whole.
                if (w.startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive) && (w.size() == 5 || w.at(5).isSpace()))
                    w = w.mid(5).trimmed();
                return w;
            };
            // For example, "WHERE A = 1 OR B = 2" and "WHERE C = 3" become "WHERE (A = 1 OR B = 2)
            // AND (C = 3)".
            s->WhereClause = QStringLiteral("WHERE (") + bare(s->WhereClause) + QStringLiteral(") AND (") + bare(where) + QLatin1Char(')');
        }
    }
    if (!orderBy.trimmed().isEmpty()) s->OrderByClause = orderBy;
    if (mysql && rows > 0) {
        QString limit = QStringLiteral("LIMIT ") + QString::number(rows);
        if (skip > 0) limit += QStringLiteral(" OFFSET ") + QString::number(skip);
        // LIMIT is appended to the order clause so that, once recombined, it follows any ORDER BY.
        s->OrderByClause = s->OrderByClause.isEmpty() ? limit : s->OrderByClause + QLatin1Char(' ') + limit;
    }
    return DBManager->CombineSQL(*s);
}

// Opens the dataset on a statement rebuilt from SQL each time, between the before and after
// open-dataset case events. A missing dataset raises an error.
bool TCaseForm::OpenDataset(const QString& where, const QString& orderBy, bool replaceWhere, int skip, int rows)
{
    return guardedNoDepth(false, [&] {
        ensureStarted();
        DoCaseEvent(ID, cekOpenDataset, 0, this);
        if (!Dataset) RaiseError(QStringLiteral("O dataset não foi inicializado!"));
        // The statement is built before the dataset is closed, so a build error leaves the current
        // rows open.
        const QString sql = BuildOpenSQL(where, orderBy, replaceWhere, skip, rows);
        LastOpenStart = Now();
        Dataset->Close();
        Dataset->SetSQL(sql);
        Dataset->Open();
        // The duration is the difference of two TDateTime values, so it is measured in days.
        LastOpenDuration = Now() - LastOpenStart;
        DoCaseEvent(ID, cekOpenDataset, 1, this);
        return true;
    });
}

// Returns 0 for a missing, closed or empty dataset. The key column is passed only when the module
// has exactly one key.
int TCaseForm::GetRecordCount()
{
    return guardedNoDepth(0, [&] {
        if (!Dataset || !Dataset->Active() || Dataset->IsEmpty()) return 0;
        return DBManager->RecordCountFromDataset(Dataset, GetKeyCount() == 1 ? GetKeyList().front() : QString());
    });
}

// The key text of the current record. It is empty when the dataset is closed, when it is empty and
// not being edited, or when there are no keys. A record being inserted into an empty dataset still
// yields its key.
QString TCaseForm::GetKeyValue()
{
    return guardedNoDepth(QString(), [&] {
        if (!Dataset || !Dataset->Active()) return QString();
        if (!DatasetInEdit() && Dataset->IsEmpty()) return QString();
        const int n = GetKeyCount();
        if (n == 0) return QString();
        if (n == 1) return columnText(Dataset->FindField(GetKeyList().front()));
        QString key;
        // Composite keys end each part with ';'. For example, keys 10 and A give "10;A;". Null
        // parts give empty segments, so "10;;" is still non-empty.
        for (const QString& k : GetKeyList()) key += columnText(Dataset->FindField(k)) + QLatin1Char(';');
        return key;
    });
}

// =============================================================================================
// Module: values and record operations.
void TCaseForm::SetDefaultValues()
{
    // Fills defaults only while the dataset is in edit or insert, between the default-values case
    // events. Defaults come first, so a field given a default is no longer null and gets no UUID
    // or auto-increment code.
    guardedNoDepth([&] {
        ensureStarted();
        DoCaseEvent(ID, cekDefaultValues, 0, this);
        if (DatasetInEdit()) {
            for (auto& f : Fields) {
                if (f->FIELDNAME.isEmpty()) continue;
                TBVField* c = f->GetField();
                if (!c) continue;
                // Only empty fields get the default, after keyword substitution. Fields the user
                // filled are never overwritten.
                if (f->IsEmpty() && !f->DEFAULTVALUE.isEmpty()) c->SetText(CaseDefaultValueText(f->DEFAULTVALUE));
                // A lookup left with empty text is set to null, so no empty-string key is stored.
                if (f->FIELDTYPE == cftLookup && c->AsString().isEmpty()) c->Clear();
                if (f->OPTIONS.Has(cfoCreateUUID) && c->IsNull()) c->SetAsString(TextUUID(true));
                // The next code is asked from the DB manager for the field's own table, or the
                // module's table when none is set.
                if (f->OPTIONS.Has(cfoAutoIncrement) && c->IsNull() && DBManager) {
                    const QString table = f->TABLENAME.trimmed().isEmpty() ? TABLENAME : f->TABLENAME;
                    c->SetAsString(QString::number(DBManager->AutoIncrementField(f->FIELDNAME, table, 6)));
                }
            }
        }
        DoCaseEvent(ID, cekDefaultValues, 1, this);
    });
}

// Copies every input widget of a named field into its column, but only while the dataset is in
// edit or insert.
void TCaseForm::SetNoDBValues()
{
    guardedNoDepth([&] {
        DoCaseEvent(ID, cekNoDBValues, 0, this);
        if (DatasetInEdit())
            for (auto& f : Fields)
                if (!f->FIELDNAME.isEmpty() && f->ControlInput) f->SetNoDBValue();
        DoCaseEvent(ID, cekNoDBValues, 1, this);
    });
}

// Appends a record and runs the input window. It returns false when the module is disabled, the
// dataset cannot be opened, or input does not succeed.
bool TCaseForm::ExecuteInsert()
{
    return guardedNoDepth(false, [&] {
        if (!Enabled) return false;
        ensureStarted();
        if (!Dataset) RaiseError(QStringLiteral("O dataset não foi inicializado!"));
        // A closed dataset is opened with a ten-row window, just so Append has an open dataset.
        if (!Dataset->Active() && !OpenDataset(QString(), QString(), false, 0, 10)) return false;
        DoCaseEvent(ID, cekInsert, 0, this);
        Dataset->Append();
        // The insert case events surround both the append and the input window, whether or not
        // input succeeds.
        const bool result = ExecuteInput(QString(), false);
        // A record the edit window left unsaved is dropped, not left half-inserted.
        if (!result && Dataset->State() == dsInsert) Dataset->Cancel();
        DoCaseEvent(ID, cekInsert, 1, this);
        return result;
    });
}

// Refreshes the current record, enters edit and runs the input window. Without a key an error is
// shown, and a failed input cancels the edit.
bool TCaseForm::ExecuteEdit(const QString& focusField, bool hideSaveInsert)
{
    return guardedNoDepth(false, [&] {
        if (!Enabled) return false;
        ensureStarted();
        if (!Dataset || !Dataset->Active() || GetKeyValue().isEmpty()) {
            DialogError(QStringLiteral("Nenhum registro para alterar!"));
            return false;
        }
        DoCaseEvent(ID, cekEdit, 0, this);
        // The refresh picks up changes saved since the rows were read. A failure is ignored so the
        // edit can still go ahead.
        try {
            Dataset->RefreshRecord();
        } catch (...) {
            // The row may have left the statement's condition.
        }
        Dataset->Edit();
        const bool result = ExecuteInput(focusField, hideSaveInsert);
        if (!result && Dataset->State() == dsEdit) Dataset->Cancel();
        DoCaseEvent(ID, cekEdit, 1, this);
        return result;
    });
}

// Checks each field in order and stops at the first failure. The control is focused only when it
// is visible, enabled and the field active, then an error dialog is shown and false returned.
// Required checks run before the document and GTIN checks.
bool TCaseForm::ValidateRequiredFields()
{
    return guardedNoDepth(false, [&] {
        ensureStarted();
        // Every failure path returns false through this helper, so each failure shows exactly one
        // dialog.
        auto fail = [&](TCaseField* f, const QString& message) {
            if (f->ControlInput && f->ControlInput->isVisible() && f->ControlInput->isEnabled() && f->GetActive()) f->ControlInput->setFocus();
            DialogError(message);
            return false;
        };
        for (auto& f : Fields) {
            if (f->OPTIONS.Has(cfoRequired) && f->GetActive() && f->IsEmpty())
                return fail(f.get(), QStringLiteral("É necessário preencher o campo ") + f->DISPLAYNAME + QStringLiteral("!"));
            TBVField* c = f->GetField();
            if (!c || f->IsEmpty()) continue;
            // Enciphered fields are deciphered before validation, so the checks see the plain
            // value.
            const QString text = f->OPTIONS.Has(cfoCrypto) ? DecryptDouble(columnText(c)) : columnText(c);
            if (f->OPTIONS.Has(cfoCnpjCpf) && !text.trimmed().isEmpty()) {
                QString doc;
                // Letters and digits are kept and upper-cased, and punctuation is dropped. For
                // example, "12.345.678/0001-90" is validated as "12345678000190". A non-empty
                // return from the validator is its message.
                for (QChar ch : text)
                    if (ch.isLetterOrNumber()) doc += ch.toUpper();
                const QString r = ValidarCNPJouCPF(doc);
                if (!r.isEmpty())
                    return fail(f.get(), QStringLiteral("O CPF/CNPJ preenchido é inválido!\r\nCampo: ") + f->DISPLAYNAME +
                                             QStringLiteral("!\r\nRetorno da validação: ") + r);
            }
            // The literal "SEM GTIN", compared in upper case, is accepted without validation.
            // Other text is reduced to its digits before the check.
            if (f->OPTIONS.Has(cfoGTIN) && !text.trimmed().isEmpty() && TextUpperCase(text.trimmed()) != u"SEM GTIN") {
                QString digits;
                for (QChar ch : text)
                    if (ch.isDigit()) digits += ch;
                const QString r = ValidarGTIN(digits);
                if (!r.isEmpty())
                    return fail(f.get(), QStringLiteral("O gtin/ean preenchido é inválido!\r\nCampo: ") + f->DISPLAYNAME +
                                             QStringLiteral("!\r\nRetorno da validação: ") + r);
            }
        }
        return true;
    });
}

// Saves the current record. It enters edit if needed, validates, fills defaults and widget values
// between the save case events, posts, tells the user about replaced auto codes, and refreshes.
// The dataset must be open.
bool TCaseForm::ExecuteSave()
{
    return guardedNoDepth(false, [&] {
        ensureStarted();
        if (!Dataset || !Dataset->Active()) {
            DialogError(QStringLiteral("O dataset não está ativo!"));
            return false;
        }
        // Edit comes before validation, so defaults and widget values are written into a record in
        // edit state.
        if (!DatasetInEdit()) Dataset->Edit();
        if (!ValidateRequiredFields()) return false;
        DoCaseEvent(ID, cekSave, 0, this);
        SetDefaultValues();
        SetNoDBValues();
        // Auto-increment codes given here may meet the same code saved meanwhile by another
        // workstation: the save then takes the next free code and tells the user.
        std::vector<std::pair<TCaseField*, QString>> autoCodes;
        // Auto codes are collected only for inserts and only when non-null, keeping the code the
        // user was shown.
        if (Dataset->State() == dsInsert)
            for (auto& f : Fields)
                if (f->OPTIONS.Has(cfoAutoIncrement))
                    if (TBVField* c = f->GetField(); c && !c->IsNull()) autoCodes.push_back({f.get(), c->AsString()});
        // Without auto codes the manager's ApplyPost is used, and its false return ends the save.
        // With auto codes the dataset's own Post runs, and duplicate-key errors are caught below.
        for (int attempt = 0;; ++attempt) {
            try {
                if (autoCodes.empty()) {
                    if (!DBManager->ApplyPost(Dataset)) return false;
                } else {
                    Dataset->Post();
                }
                break;
            } catch (const EBVDatabaseError& e) {
                // Any other error, an empty code list, a state other than insert, or more than 20
                // retries (21 attempts in all) is rethrown unchanged.
                if (!e.IsDuplicateKey() || autoCodes.empty() || attempt >= 20 || Dataset->State() != dsInsert) throw;
                bool changed = false;
                for (auto& [f, shown] : autoCodes) {
                    const QString table = f->TABLENAME.trimmed().isEmpty() ? TABLENAME : f->TABLENAME;
                    const int next = DBManager->AutoIncrementField(f->FIELDNAME, table, 6);
                    TBVField* c = f->GetField();
                    if (c->AsString() != QString::number(next)) {
                        c->SetAsString(QString::number(next));
                        changed = true;
                    }
                }
                // When the manager returns the same codes again, retrying cannot help, so the
                // error is rethrown.
                if (!changed) throw;
            }
        }
        // One message is shown per field whose saved code differs from the code collected before
        // posting.
        for (auto& [f, shown] : autoCodes) {
            const QString saved = columnText(f->GetField());
            if (saved != shown)
                DialogInfo(QStringLiteral("O código ") + shown + QStringLiteral(" do campo ") + f->DISPLAYNAME +
                           QStringLiteral(" foi usado por outra estação; o registro foi gravado com o código ") + saved + QStringLiteral("!"));
        }
        try {
            Dataset->RefreshRecord();
        } catch (...) {
            // The row may have left the statement's condition.
        }
        DoCaseEvent(ID, cekSave, 1, this);
        return true;
    });
}

namespace {

// Deletes the rows of one sub-detail that belong to a master key, and first, level by level, the
// rows of the detail module's own attached sub-details (their keys read before anything goes).
void deleteDetailRows(TCaseSubdetail* s, const QVariant& masterKey, std::set<TCaseForm*>& visiting)
{
    // Nothing happens without a detail module, link field, table or DB manager.
    TCaseForm* d = s->DetailModule;
    if (!d || !d->DBManager || s->DETAILFIELD.trimmed().isEmpty() || d->TABLENAME.trimmed().isEmpty()) return;
    if (!visiting.insert(d).second) return;   // a cycle of links
    // Both the select and the delete below bind the master key under the same parameter.
    const QString cond = QStringLiteral(" WHERE ") + s->DETAILFIELD + QStringLiteral(" = :") + kKeyParam;
    const TBVParams params{{kKeyParam, masterKey}};
    bool hasDeeper = false;
    // Deeper levels are walked only when the detail module has sub-details with modules of their
    // own and a single-column key.
    for (auto& sub : d->Subdetails) hasDeeper = hasDeeper || sub->DetailModule;
    if (hasDeeper && d->GetKeyCount() == 1) {
        const QString keyColumn = d->GetKeyList().front();
        auto q = d->DBManager->CreateQuery(QStringLiteral("SELECT ") + keyColumn + QStringLiteral(" FROM ") + d->TABLENAME + cond, true, params);
        q->Open();
        // All keys are read and the query closed before recursing, so nested deletes never run
        // while the cursor is open.
        std::vector<QVariant> keys;
        for (q->First(); !q->Eof(); q->Next()) keys.push_back(q->Fields(0)->Value());
        q->Close();
        for (const QVariant& k : keys)
            for (auto& sub : d->Subdetails) deleteDetailRows(sub.get(), k, visiting);
    }
    int rows = 0;
    if (!d->DBManager->ExecuteSQL(QStringLiteral("DELETE FROM ") + d->TABLENAME + cond, rows, params))
        RaiseError(d->DBManager->LastError());
    // The module leaves the visiting set on the way back, so it can still be reached again through
    // another branch that is not a cycle.
    visiting.erase(d);
}

// Gives an invalid QVariant when there is no master, key field or column, or when the key is null.
QVariant masterKeyValue(TCaseForm* master)
{
    TCaseField* k = master ? master->GetKeyField() : nullptr;
    TBVField* c = k ? k->GetField() : nullptr;
    return c && !c->IsNull() ? c->Value() : QVariant();
}

} // namespace

// Deletes the sub-detail rows, then the master row, inside one transaction. Commit is reached only
// when every delete succeeded.
void TCaseForm::deleteRecordWithDetails(const QString& key)
{
    (void)key;
    TBVTransaction tx(DBManager->Connection);
    // An invalid key means no detail rows are deleted, and only the master row goes.
    const QVariant masterKey = masterKeyValue(this);
    if (masterKey.isValid()) {
        // Seeding the set with this module makes any sub-detail that links back to it be skipped.
        std::set<TCaseForm*> visiting{this};
        for (auto& s : Subdetails) deleteDetailRows(s.get(), masterKey, visiting);
    }
    // The master row is deleted through the dataset, after its detail rows.
    Dataset->Delete();
    tx.Commit();
}

// Checks run in a fixed order before the delete: a key must exist, each active delete rule must
// allow it, no linked module may hold records, and the user must confirm.
bool TCaseForm::ExecuteDelete()
{
    return guardedNoDepth(false, [&] {
        if (!Enabled) return false;
        ensureStarted();
        const QString key = GetKeyValue();
        if (!Dataset || !Dataset->Active() || key.isEmpty()) {
            DialogError(QStringLiteral("Nenhum registro para remover!"));
            return false;
        }
        // Each rule shows its own message when it refuses, so no further message is shown here.
        for (auto& d : Deletes)
            if (d->Active && !d->Autorized()) return false;
        if (TCaseForm* other = FindVinculos()) {
            DialogError(QStringLiteral("Existem registros vinculados a este no módulo \"") + other->FORMNAME +
                        QStringLiteral("\", não é possível remover este registro!"));
            return false;
        }
        // The user is asked only after all automatic checks have passed.
        if (!DialogQuestionWarn(QStringLiteral("Deseja remover este registro?"))) return false;
        DoCaseEvent(ID, cekDelete, 0, this);
        deleteRecordWithDetails(key);
        DoCaseEvent(ID, cekDelete, 1, this);
        return true;
    });
}

// True when every named field still matches its OldValue. Unknown names and fields without columns
// are skipped, so an empty list gives true.
bool TCaseForm::CompareValues(const QStringList& names)
{
    return guardedNoDepth(false, [&] {
        for (const QString& n : names) {
            TCaseField* f = FieldByName(n);
            TBVField* c = f ? f->GetField() : nullptr;
            if (!c) continue;
            if (columnText(c) != f->OldValue) return false;
        }
        return true;
    });
}

// An empty list means all fields. Only active, writable fields shown in the input window count as
// edited.
bool TCaseForm::InputEdited(const QStringList& names)
{
    return guardedNoDepth(false, [&] {
        ensureStarted();
        std::vector<TCaseField*> list;
        if (names.isEmpty())
            for (auto& f : Fields) list.push_back(f.get());
        else
            for (const QString& n : names)
                if (TCaseField* f = FieldByName(n)) list.push_back(f);
        for (TCaseField* f : list)
            if (f->GetActive() && !f->OPTIONS.Has(cfoReadOnly) && f->OPTIONS.Has(cfoShowInInput) && f->GetValueEdited()) return true;
        return false;
    });
}

// Snapshots every field's current text, with empty text for a field without a column.
// GetValueEdited and CompareValues compare against this snapshot.
void TCaseForm::CaptureOldValues()
{
    guardedNoDepth([&] {
        for (auto& f : Fields) f->OldValue = columnText(f->GetField());
    });
}

// Finds another module whose table holds records pointing at this record's key. It returns the
// first module with a positive count, or null.
TCaseForm* TCaseForm::FindVinculos()
{
    return guardedNoDepth(static_cast<TCaseForm*>(nullptr), [&]() -> TCaseForm* {
        ensureStarted();
        // Composite keys are never checked, and null is returned for them.
        if (GetKeyCount() != 1) return nullptr;
        TCaseField* key = GetKeyField();
        TBVField* keyColumn = key ? key->GetField() : nullptr;
        if (!key || !keyColumn || keyColumn->IsNull() || !DBManager) return nullptr;
        // This module's detail modules, through every level, are never "linked records".
        std::set<TCaseForm*> skip{this};
        // Walks the sub-detail tree recursively. Inserting into skip both marks a module and stops
        // cycles.
        std::function<void(TCaseForm*)> collect = [&](TCaseForm* m) {
            for (auto& s : m->Subdetails)
                if (s->DetailModule && skip.insert(s->DetailModule).second) collect(s->DetailModule);
        };
        collect(this);
        // Modules sharing an ID with a descendant are skipped, and each ID is queried once even
        // when several instances exist.
        std::set<QString> seenIDs;
        for (auto& s : skip)
            if (s != this) seenIDs.insert(s->ID);
        for (TCaseForm* m : CaseModuleList()) {
            if (skip.count(m) || seenIDs.count(m->ID)) continue;
            seenIDs.insert(m->ID);
            // Modules that have not started or have no table are not counted.
            if (!m->Started || m->TABLENAME.trimmed().isEmpty()) continue;
            TCaseField* match = nullptr;
            for (auto& f : m->Fields) {
                // The match needs a lookup field with the same name as this key whose list key is
                // that same name. Its list statement's FROM clause must also contain this table
                // name as text.
                if (f->FIELDNAME != key->FIELDNAME || f->FIELDTYPE != cftLookup || f->LISTFIELDKEY != key->FIELDNAME) continue;
                if (!DBManager->ExtractSQL(f->LISTSQL)->FromClause.contains(TABLENAME)) continue;
                match = f.get();
            }
            if (!match) continue;
            TCaseField* otherKey = m->GetKeyField();
            // COUNT uses the other module's key column, or * when it has none.
            const QString counted = otherKey ? otherKey->FIELDNAME : QStringLiteral("*");
            const double n = DBManager->GetTotalValue(QStringLiteral("SELECT COUNT(") + counted + QStringLiteral(") FROM ") + m->TABLENAME +
                                                          QStringLiteral(" WHERE ") + key->FIELDNAME + QStringLiteral(" = :") + kKeyParam,
                                                      TBVParams{{kKeyParam, keyColumn->Value()}});
            if (n > 0) return m;
        }
        return nullptr;
    });
}

// =============================================================================================
// Searches, delete rules, sub-details.
void TCaseSearch::OpenDataSet()
{
    // The search's SQL is passed as a where added to the module's own condition. The description
    // is set only when OpenDataset returns true.
    guardedNoDepth([&] {
        if (!Module) return;
        if (Module->OpenDataset(SQL, QString(), false)) Module->SearchDescription = DISPLAYTEXT;
    });
}

// Counts the rows the search would open. The module is started first, and a missing module or DB
// manager gives 0.
int TCaseSearch::GetCount()
{
    return guardedNoDepth(0, [&] {
        if (!Module) return 0;
        Module->Start();
        if (!Module->DBManager) return 0;
        // The same condition as the list the search opens: the module's own and the search's.
        auto s = Module->DBManager->ExtractSQL(Module->BuildOpenSQL(SQL, QString(), false, 0, 0));
        // Rows and skip of 0 add no window, and the select list is replaced by COUNT(*). The order
        // is dropped because a count does not need it.
        s->SelectClause = QStringLiteral("SELECT COUNT(*)");
        s->OrderByClause.clear();
        return int(std::llround(Module->DBManager->GetTotalValue(Module->DBManager->CombineSQL(*s))));
    });
}

// Returns true when the rule cannot apply: no module, dataset, DB manager, key column, or a null
// key. Otherwise any non-zero count refuses the delete with a message naming MODULENAME when set.
bool TCaseDelete::Autorized()
{
    return guardedNoDepth(true, [&] {
        if (!Module || !Module->Dataset || !Module->DBManager) return true;
        TCaseField* key = Module->GetKeyField();
        TBVField* c = key ? key->GetField() : nullptr;
        if (!c || c->IsNull()) return true;
        // A WHERE is appended to SQL, so the rule's statement must end where a WHERE clause can
        // follow.
        const double n = Module->DBManager->GetTotalValue(SQL + QStringLiteral(" WHERE ") + SEARCHFIELD + QStringLiteral(" = :") + kKeyParam,
                                                          TBVParams{{kKeyParam, c->Value()}});
        if (n == 0) return true;
        if (!MODULENAME.trimmed().isEmpty())
            DialogError(QStringLiteral("Existem registros vinculados a este no módulo \"") + MODULENAME +
                        QStringLiteral("\", não é possível remover este registro!"));
        else
            DialogError(QStringLiteral("Existem registros vinculados a este, não é possível remover este registro!"));
        return false;
    });
}

// Opens the detail module on the rows whose link field equals the master's key. The key is bound
// before the open, and a null master key is bound as an invalid value.
void TCaseSubdetail::OpenDataSet()
{
    guardedNoDepth([&] {
        const QVariant key = masterKeyValue(Master);
        if (!DetailModule || !Master || !Master->GetKeyField() || !Master->GetKeyField()->GetField()) return;
        DetailModule->Start();
        if (!DetailModule->Dataset) return;
        // The condition goes through OpenDataset with replaceWhere false, so it is ANDed with the
        // detail module's own condition.
        DetailModule->Dataset->Params().insert(kKeyParam, key);
        DetailModule->OpenDataset(QStringLiteral("WHERE ") + DETAILFIELD + QStringLiteral(" = :") + kKeyParam);
    });
}

// Deletes this sub-detail's rows for the master's current key, including deeper attached levels.
void TCaseSubdetail::DeleteAllRecords()
{
    guardedNoDepth([&] {
        if (!DetailModule || !Master || !Master->GetKeyField() || !Master->GetKeyField()->GetField()) return;
        // The master is seeded into the set so a sub-detail linking back to it is skipped.
        std::set<TCaseForm*> visiting{Master};
        deleteDetailRows(this, masterKeyValue(Master), visiting);
    });
}

// Returns 0 when the detail module, its DB manager, the master, or either key field is missing.
int TCaseSubdetail::RecordCount()
{
    return guardedNoDepth(0, [&] {
        if (!DetailModule || !DetailModule->DBManager || !Master) return 0;
        TCaseField* mk = Master->GetKeyField();
        if (!mk || !mk->GetField() || !DetailModule->GetKeyField()) return 0;
        // Counts the detail table's column named like the master's key, filtered on the link
        // field, so rows where that column is null are not counted.
        return DetailModule->DBManager->GetValueInteger(QStringLiteral("SELECT COUNT(") + mk->FIELDNAME + QStringLiteral(") FROM ") +
                                                            DetailModule->TABLENAME + QStringLiteral(" WHERE ") + DETAILFIELD +
                                                            QStringLiteral(" = :") + kKeyParam,
                                                        TBVParams{{kKeyParam, masterKeyValue(Master)}});
    });
}

// =============================================================================================
// Dataset event bridge: notifications only; nothing raised here stops the dataset.
void TCaseForm::datasetEvent(TCaseEventKind kind, int phase)
{
    // Phase 0 is sent before the dataset action and 1 after.
    guardedNoDepth([&] { DoCaseEvent(ID, kind, phase, this); });
}

void TCaseForm::DatasetBeforeOpen() { datasetEvent(cekDatasetOpen, 0); }
void TCaseForm::DatasetAfterOpen() { datasetEvent(cekDatasetOpen, 1); }
void TCaseForm::DatasetBeforeClose() { datasetEvent(cekDatasetClose, 0); }
void TCaseForm::DatasetAfterClose() { datasetEvent(cekDatasetClose, 1); }
void TCaseForm::DatasetBeforeScroll() { datasetEvent(cekDatasetScroll, 0); }
void TCaseForm::DatasetBeforeInsert() { datasetEvent(cekDatasetInsert, 0); }
void TCaseForm::DatasetAfterInsert()
{
    // The snapshot is taken before the event, so handlers and later GetValueEdited calls compare
    // against the values as editing began.
    CaptureOldValues();
    datasetEvent(cekDatasetInsert, 1);
}
void TCaseForm::DatasetBeforeEdit() { datasetEvent(cekDatasetEdit, 0); }
void TCaseForm::DatasetAfterEdit()
{
    CaptureOldValues();
    datasetEvent(cekDatasetEdit, 1);
}
void TCaseForm::DatasetBeforeDelete() { datasetEvent(cekDatasetDelete, 0); }
void TCaseForm::DatasetAfterDelete() { datasetEvent(cekDatasetDelete, 1); }
void TCaseForm::DatasetBeforePost()
{
    guardedNoDepth([&] {
        // An empty key fills defaults here too, so records posted outside ExecuteSave still get
        // UUIDs, codes and defaults.
        if (GetKeyValue().isEmpty()) SetDefaultValues();
        // Defaults run first, so replace tags can use default values. Each [FIELDNAME] tag in an
        // active field with the option becomes that field's display value.
        for (auto& f : Fields)
            if (f->GetActive() && f->OPTIONS.Has(cfoReplaceFlags))
                if (TBVField* c = f->GetField()) c->SetAsString(ReplaceFieldToValue(c->AsString()));
    });
    datasetEvent(cekDatasetPost, 0);
}
void TCaseForm::DatasetAfterPost() { datasetEvent(cekDatasetPost, 1); }
void TCaseForm::DatasetBeforeCancel() { datasetEvent(cekDatasetCancel, 0); }
void TCaseForm::DatasetAfterCancel() { datasetEvent(cekDatasetCancel, 1); }
// Calculated fields raise only the after phase.
void TCaseForm::DatasetCalcFields() { datasetEvent(cekDatasetCalcFields, 1); }

// =============================================================================================
// Field access.
TBVField* TCaseForm::ColumnOf(const QString& name, TCaseField** field)
{
    // Every accessor below goes through here. A closed dataset, an unknown name or a missing
    // column each show a dialog and return null, and the accessor then returns its neutral value.
    ensureStarted();
    if (!Dataset || !Dataset->Active()) {
        DialogError(QStringLiteral("O dataset não está ativo em ") + FORMNAME + QStringLiteral("!"));
        return nullptr;
    }
    TCaseField* f = FieldByName(name);
    if (!f) {
        DialogError(QStringLiteral("Não foi possível encontrar o campo ") + name + QStringLiteral(" em ") + FORMNAME + QStringLiteral("!"));
        return nullptr;
    }
    TBVField* c = f->GetField();
    if (!c) {
        DialogError(QStringLiteral("Não foi possível encontrar o campo ") + name + QStringLiteral(" na tabela em ") + FORMNAME + QStringLiteral("!"));
        return nullptr;
    }
    if (field) *field = f;
    return c;
}

// A null column, shown through the dialog, gives an invalid QVariant.
QVariant TCaseForm::GetFieldValue(const QString& name)
{
    return guardedNoDepth(QVariant(), [&] {
        TBVField* c = ColumnOf(name);
        return c ? c->Value() : QVariant();
    });
}

void TCaseForm::SetFieldValue(const QString& name, const QVariant& value)
{
    guardedNoDepth([&] {
        if (TBVField* c = ColumnOf(name)) c->SetValue(value);
    });
}

QString TCaseForm::GetFieldDisplayValue(const QString& name)
{
    return guardedNoDepth(QString(), [&] {
        TCaseField* f = nullptr;
        return ColumnOf(name, &f) ? f->GetDisplayValue() : QString();
    });
}

// Enciphered fields are returned deciphered.
QString TCaseForm::GetFieldValueStr(const QString& name)
{
    return guardedNoDepth(QString(), [&] {
        TCaseField* f = nullptr;
        TBVField* c = ColumnOf(name, &f);
        if (!c) return QString();
        return f->OPTIONS.Has(cfoCrypto) ? DecryptDouble(columnText(c)) : columnText(c);
    });
}

// Stores text with size limits. Enciphered values that no longer fit are refused, and plain text
// is cut to the column size. Empty text becomes null. New combo values are also added to the list
// table and the combo.
void TCaseForm::SetFieldValueStr(const QString& name, const QString& value)
{
    guardedNoDepth([&] {
        TCaseField* f = nullptr;
        TBVField* c = ColumnOf(name, &f);
        if (!c) return;
        QString v = value;
        // Only text columns have a size limit here; other types use 0, meaning no cut.
        const int size = FieldTypeIsText(c->DataType()) ? c->Size() : 0;
        if (f->OPTIONS.Has(cfoCrypto)) {
            v = EncryptDouble(v);
            // An enciphered value cut short could never be read back.
            if (size > 0 && TextLength(v) > size) {
                DialogError(QStringLiteral("O valor do campo ") + f->DISPLAYNAME + QStringLiteral(" é longo demais para ser gravado cifrado!"));
                return;
            }
        } else if (size > 0) {
            // The copy starts at position 1. For example, with size 5, "abcdefg" is stored as
            // "abcde".
            v = TextCopy(v, 1, size);
        }
        if (v.isEmpty()) c->Clear();
        else c->SetAsString(v);
        // Only combos with a list table and column, a control and a DB manager, whose stored text
        // is not yet an item, qualify.
        if (f->FIELDTYPE == cftCombo && !f->LISTFIELDVIEW.isEmpty() && !f->LISTTABLENAME.isEmpty() && f->ControlInput &&
            !f->ItemInCombo(c->AsString()) && DBManager) {
            DBManager->ExecuteSQL(QStringLiteral("UPDATE OR INSERT INTO ") + f->LISTTABLENAME + QStringLiteral(" ( ") + f->LISTFIELDVIEW +
                                      QStringLiteral(" ) VALUES ( :") + kKeyParam + QStringLiteral(" ) MATCHING ( ") + f->LISTFIELDVIEW +
                                      QStringLiteral(" )"),
                                  TBVParams{{kKeyParam, c->AsString()}});
            f->InsertItemCombo(c->AsString());
        }
    });
}

// A blank column gives 0 instead of a conversion error; the Int and DT getters below do the same.
double TCaseForm::GetFieldValueFloat(const QString& name)
{
    return guardedNoDepth(0.0, [&] {
        TBVField* c = ColumnOf(name);
        return c && !columnText(c).trimmed().isEmpty() ? c->AsFloat() : 0.0;
    });
}

void TCaseForm::SetFieldValueFloat(const QString& name, double value)
{
    guardedNoDepth([&] {
        if (TBVField* c = ColumnOf(name)) c->SetAsFloat(value);
    });
}

int TCaseForm::GetFieldValueInt(const QString& name)
{
    return guardedNoDepth(0, [&] {
        TBVField* c = ColumnOf(name);
        return c && !columnText(c).trimmed().isEmpty() ? c->AsInteger() : 0;
    });
}

void TCaseForm::SetFieldValueInt(const QString& name, int value)
{
    guardedNoDepth([&] {
        if (TBVField* c = ColumnOf(name)) c->SetAsInteger(value);
    });
}

TDateTime TCaseForm::GetFieldValueDT(const QString& name)
{
    return guardedNoDepth(TDateTime(0), [&] {
        TBVField* c = ColumnOf(name);
        return c && !columnText(c).trimmed().isEmpty() ? c->AsDateTime() : TDateTime(0);
    });
}

void TCaseForm::SetFieldValueDT(const QString& name, TDateTime value)
{
    guardedNoDepth([&] {
        if (TBVField* c = ColumnOf(name)) c->SetAsDateTime(value);
    });
}

// =============================================================================================
// Links and record utilities.
void TCaseForm::OpenFormLink(TCaseForm* other, const QString& where, const QString& linkField, const QString& captionSuffix)
{
    // Opens the other module filtered on this record's key, shows it, and then restores its
    // statement, master, caption and link default, on both the normal and the error path.
    guardedNoDepth([&] {
        other->Start();
        if (GetKeyValue().trimmed().isEmpty()) {
            DialogError(QStringLiteral("Faça uma pesquisa antes para acessar o Controle de ") + other->FORMNAME + QStringLiteral("!"));
            return;
        }
        TCaseField* key = GetKeyField();
        const QString literal = key && key->GetField() ? FieldToSql(key->GetField()) : QString();
        // The saved values are taken before any change, so restore can bring both SQL and BaseSQL
        // back to the saved base.
        const QString savedSQL = other->BaseSQL;
        TCaseForm* savedMaster = other->Master;
        const QString savedName = other->FORMNAME;
        TCaseField* link = other->FieldByName(linkField);
        // Restore clears the link field's default rather than restoring an earlier value.
        auto restore = [&] {
            other->Master = savedMaster;
            if (link) link->DEFAULTVALUE.clear();
            other->FORMNAME = savedName;
            other->SQL = other->BaseSQL = savedSQL;
        };
        try {
            other->SQL = other->BaseSQL =
                DBManager->AddConditionToSQL(other->BaseSQL, other->TABLENAME + QLatin1Char('.') + linkField + QStringLiteral(" = ") + literal);
            other->Master = this;
            // The link default makes records inserted in the other module take this record's key.
            if (link) link->DEFAULTVALUE = GetKeyValue();
            other->OpenDataset(where, QString(), false);
            // The suffix is added after the open, so it is shown only during the view, and restore
            // removes it again.
            if (!captionSuffix.trimmed().isEmpty()) other->FORMNAME = other->FORMNAME + QStringLiteral(" - ") + captionSuffix;
            other->ExecuteView();
        } catch (...) {
            restore();
            throw;
        }
        restore();
    });
}

// Like OpenFormLink but permanent: the key condition, the master and the link default stay set
// with no restore. Each call adds the condition to the current BaseSQL.
void TCaseForm::CreateFormLink(TCaseForm* other, const QString& linkField)
{
    guardedNoDepth([&] {
        other->Start();
        if (GetKeyValue().trimmed().isEmpty()) {
            DialogError(QStringLiteral("Faça uma pesquisa antes para vincular o Controle de ") + other->FORMNAME + QStringLiteral("!"));
            return;
        }
        TCaseField* key = GetKeyField();
        const QString literal = key && key->GetField() ? FieldToSql(key->GetField()) : QString();
        other->SQL = other->BaseSQL =
            DBManager->AddConditionToSQL(other->BaseSQL, other->TABLENAME + QLatin1Char('.') + linkField + QStringLiteral(" = ") + literal);
        other->Master = this;
        if (TCaseField* link = other->FieldByName(linkField)) link->DEFAULTVALUE = GetKeyValue();
    });
}

// Copies source fields into this module pairwise by index, stopping at the shorter list. Empty
// source fields are never copied, and with onlyEmpty only empty fields here are filled.
void TCaseForm::GetExternalData(const QStringList& names, bool onlyEmpty, TCaseForm* source, const QStringList& sourceNames)
{
    guardedNoDepth([&] {
        for (int i = 0; i < names.size() && i < sourceNames.size(); ++i) {
            TCaseField* mine = FieldByName(names.at(i));
            TCaseField* theirs = source->FieldByName(sourceNames.at(i));
            if ((!onlyEmpty || (mine && mine->IsEmpty())) && theirs && !theirs->IsEmpty())
                SetFieldValue(names.at(i), source->GetFieldValue(sourceNames.at(i)));
        }
    });
}

// Writes paired fields into the target record, entering edit if needed, and posts after each
// field.
void TCaseForm::SetExternalData(const QStringList& names, bool onlyChanged, TCaseForm* target, const QStringList& targetNames)
{
    guardedNoDepth([&] {
        for (int i = 0; i < names.size() && i < targetNames.size(); ++i) {
            TCaseField* mine = FieldByName(names.at(i));
            if (onlyChanged && !(mine && mine->GetValueEdited())) continue;
            target->ensureStarted();
            if (!target->DatasetInEdit()) target->Dataset->Edit();
            target->SetFieldValue(targetNames.at(i), GetFieldValue(names.at(i)));
            // The first failed post stops the loop, so later pairs are not written.
            if (!target->DBManager->ApplyPost(target->Dataset)) return;
        }
    });
}

// Builds one "\r\nName = text" line per filled, visible, writable and permitted field.
QString TCaseForm::GetRecordDetails()
{
    return guardedNoDepth(QString(), [&] {
        QString out;
        for (auto& f : Fields) {
            if (!f->OPTIONS.Has(cfoShowInInput) || !f->GetActive() || f->OPTIONS.Has(cfoReadOnly) || f->OPTIONS.Has(cfoAccessDenied))
                continue;
            TBVField* c = f->GetField();
            if (!c || c->IsNull() || f->IsEmpty()) continue;
            // Secrets never reach the audit text.
            QString text = f->OPTIONS.Has(cfoCrypto) || f->OPTIONS.Has(cfoPassword) ? QStringLiteral("********") : c->DisplayText();
            // Line breaks in any form become "#13", so every field stays on one line. CRLF is
            // replaced first so it yields a single "#13".
            text.replace(QLatin1String("\r\n"), QLatin1String("#13"));
            text.replace(QLatin1Char('\n'), QLatin1String("#13"));
            text.replace(QLatin1Char('\r'), QLatin1String("#13"));
            out += QStringLiteral("\r\n") + f->DISPLAYNAME + QStringLiteral(" = ") + text;
        }
        return out;
    });
}

// Joins the display values of the named non-empty fields, skipping unknown names and empty texts.
QString TCaseForm::GetFieldDisplayList(const QStringList& names, const QString& separator)
{
    return guardedNoDepth(QString(), [&] {
        QString out;
        for (const QString& n : names) {
            TCaseField* f = FieldByName(n);
            if (!f || f->IsEmpty()) continue;
            const QString t = f->GetDisplayValue();
            if (!t.isEmpty()) out += separator + t;
        }
        // The leading separator is removed. For example, values "x" and "y" with ", " give "x, y".
        if (!separator.isEmpty() && out.startsWith(separator)) out.remove(0, separator.size());
        return out;
    });
}

// Replaces each [FIELDNAME] tag, in any case, with that field's display value. For example, "Code
// [CODE]" becomes "Code 42". If anything fails, the original text is returned.
QString TCaseForm::ReplaceFieldToValue(const QString& text)
{
    return guardedNoDepth(text, [&] {
        QString out = text;
        for (auto& f : Fields) {
            const QString tag = QLatin1Char('[') + f->FIELDNAME + QLatin1Char(']');
            // Fields without a name, and tags absent from the text, are skipped without computing
            // a display value.
            if (f->FIELDNAME.isEmpty() || !out.contains(tag, Qt::CaseInsensitive)) continue;
            out.replace(tag, f->GetDisplayValue(), Qt::CaseInsensitive);
        }
        return out;
    });
}

bool TCaseForm::GroupIsEmpty(const QString& group)
{
    return guardedNoDepth(false, [&] {
        ensureStarted();
        // The group name is compared case-insensitively. A field without a column reports
        // non-empty, so it makes its group count as non-empty.
        for (auto& f : Fields)
            if (f->GROUP.compare(group, Qt::CaseInsensitive) == 0 && !f->IsEmpty()) return false;
        return true;
    });
}

// Writes the form caption as the table comment and each own field's display name as a column
// comment. This runs only for modules with a caption, a table, an insert button and a DB manager.
void TCaseForm::UpdateDBDescriptions()
{
    guardedNoDepth([&] {
        ensureStarted();
        if (FORMNAME.trimmed().isEmpty() || TABLENAME.trimmed().isEmpty() || !VISIBLEBUTTONS.Has(cfbInsert) || !DBManager) return;
        // Single quotes are doubled. For example, it's becomes 'it''s'.
        auto quoted = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); };
        // COMMENT ON takes no parameters: the captions are written as quoted literals.
        DBManager->ExecuteSQL(QStringLiteral("COMMENT ON TABLE ") + TABLENAME + QStringLiteral(" IS ") + quoted(FORMNAME));
        for (auto& f : Fields) {
            const QString own = f->TABLENAME.trimmed().isEmpty() ? TABLENAME : f->TABLENAME;
            // Fields of other tables, fields without a name or caption, search options and
            // calculated fields get no column comment.
            if (own.compare(TABLENAME, Qt::CaseInsensitive) != 0 || f->FIELDNAME.trimmed().isEmpty() || f->DISPLAYNAME.trimmed().isEmpty() ||
                f->FIELDTYPE == cftSearchOptions || f->OPTIONS.Has(cfoCalculated))
                continue;
            DBManager->ExecuteSQL(QStringLiteral("COMMENT ON COLUMN ") + TABLENAME + QLatin1Char('.') + f->FIELDNAME + QStringLiteral(" IS ") +
                                  quoted(f->DISPLAYNAME));
        }
    });
}
