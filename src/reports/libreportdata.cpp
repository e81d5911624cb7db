/*
 * Supplies the report engine with field values one record at a time and evaluates its formulas.
 * TBVReportMemoryData keeps rows in memory and looks fields up case-insensitively.
 * TBVReportDatasetData wraps a program dataset, mapping 0-based record indexes to the dataset's
 * 1-based RecNo, and saves and restores the position around nested DisableControls and
 * EnableControls calls. TBVReportExpression parses a formula once into a node tree and keeps
 * pointers to its aggregate nodes. Accumulate is called for each record, Evaluate then combines
 * the totals with the current record, and Reset clears the totals to start again.
 */
#include "libreportdata.h"

#include "libDBDataset.h"
#include "libDateTime.h"
#include "libDBDriver.h"
#include "libformat.h"
#include "libtrace.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

// A null or invalid value gives an empty string. Floating values get the currency symbol, a space
// and 2 decimals when the field is currency, and FloatToStr otherwise. Dates use the short date
// format; date-times add the time with the format string " hh:nn:ss". Every other type, integers
// included, uses QVariant's own text.
QString TBVReportData::DisplayText(const QString& name) const
{
    const QVariant v = Value(name);
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return IsCurrency(name) ? FormatSettings().CurrencyString + " " + FormatFloat(",0.00", v.toDouble())
                                : FloatToStr(v.toDouble());
    case QMetaType::QDate:
        return FormatDateTime(FormatSettings().ShortDateFormat, QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime:
        return FormatDateTime(FormatSettings().ShortDateFormat + " hh:nn:ss", v.toDateTime());
    default:
        return v.toString();
    }
}

void TBVReportMemoryData::AddField(const QString& name, bool currency)
{
    fields_ << name;
    currency_.push_back(currency);
}

void TBVReportMemoryData::AppendRow(const QVariantList& values)
{
    // Short rows are padded with null values up to the field count; longer rows are stored as
    // given.
    QVariantList row = values;
    while (row.size() < fields_.size())
        row << QVariant();
    rows_.push_back(row);
}

// With duplicate names, the first case-insensitive match wins; -1 means the field is unknown.
int TBVReportMemoryData::indexOf(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TBVReportMemoryData::Value(const QString& name) const
{
    const int i = indexOf(name);
    // An unknown field or a current record outside the stored rows gives a null value.
    if (i < 0 || record_ < 0 || record_ >= int(rows_.size()))
        return QVariant();
    return rows_[size_t(record_)][i];
}

bool TBVReportMemoryData::IsCurrency(const QString& name) const
{
    const int i = indexOf(name);
    // currency_ runs parallel to fields_, one flag per AddField call.
    return i >= 0 && currency_[size_t(i)];
}

// ---------------------------------------------------------------------------------------------
// Program datasets

int TBVReportDatasetData::RecordCount() const
{
    // FetchAll runs before counting so the count covers every row, not just those fetched so far.
    // An inactive or missing dataset counts 0.
    if (!dataset_ || !dataset_->Active())
        return 0;
    dataset_->FetchAll();
    return dataset_->RecordCount();
}

void TBVReportDatasetData::SetRecord(int index)
{
    // Converts the 0-based index to RecNo and moves only when the dataset is not already there.
    if (dataset_ && dataset_->Active() && dataset_->RecNo() != index + 1)
        dataset_->SetRecNo(index + 1);
}

int TBVReportDatasetData::Record() const
{
    // An inactive or missing dataset reports record 0.
    return dataset_ && dataset_->Active() ? dataset_->RecNo() - 1 : 0;
}

bool TBVReportDatasetData::HasField(const QString& name) const
{
    return dataset_ && dataset_->FindField(name);
}

QVariant TBVReportDatasetData::Value(const QString& name) const
{
    TBVField* f = dataset_ ? dataset_->FindField(name) : nullptr;
    // A missing field, an inactive or empty dataset, or a null field gives an invalid value.
    // Integer, exact and floating types are all returned as double.
    if (!f || !dataset_->Active() || dataset_->IsEmpty() || f->IsNull())
        return QVariant();
    const TFieldType t = f->DataType();
    if (FieldTypeIsInteger(t) || FieldTypeIsExact(t) || FieldTypeIsFloat(t))
        return f->AsFloat();
    // Plain dates come back as a QDate; other date and time types as a QDateTime.
    if (t == ftDate)
        return QVariant::fromValue(DateTimeToQ(f->AsDateTime()).date());
    if (FieldTypeIsDateTime(t))
        return DateTimeToQ(f->AsDateTime());
    if (t == ftBoolean)
        return f->AsBoolean();
    return f->AsString();
}

bool TBVReportDatasetData::IsCurrency(const QString& name) const
{
    TBVField* f = dataset_ ? dataset_->FindField(name) : nullptr;
    if (!f)
        return false;
    // A field counts as currency by its currency type, by a floating type flagged Currency, or by
    // any '$' in its display format.
    return f->DataType() == ftCurrency || (FieldTypeIsFloat(f->DataType()) && f->Currency)
        || f->DisplayFormat.contains('$');
}

QString TBVReportDatasetData::DisplayText(const QString& name) const
{
    TBVField* f = dataset_ ? dataset_->FindField(name) : nullptr;
    if (!f || !dataset_->Active() || dataset_->IsEmpty())
        return QString();
    // Uses the field's own display text, so the field's formatting replaces the base class's.
    return f->DisplayText();
}

void TBVReportDatasetData::DisableControls()
{
    if (!dataset_)
        return;
    // depth_ counts nested calls, so the position is saved only on the outermost one. Every
    // DisableControls needs a matching EnableControls.
    if (depth_++ == 0)
        savedRecNo_ = dataset_->Active() ? dataset_->RecNo() : 0;
    dataset_->DisableControls();
}

void TBVReportDatasetData::EnableControls()
{
    if (!dataset_)
        return;
    // The saved position is restored only when the outermost call ends and the record moved. A
    // saved 0 (dataset inactive when saving) means no restore.
    if (--depth_ == 0 && dataset_->Active() && savedRecNo_ > 0 && dataset_->RecNo() != savedRecNo_)
        dataset_->SetRecNo(savedRecNo_);
    dataset_->EnableControls();
}

// ---------------------------------------------------------------------------------------------
// Formula evaluation

struct TBVReportExpression::Node {
    enum Kind { Number, Field, Add, Sub, Mul, Div, Neg, Sum, Count, Avg, Min, Max } kind = Number;
    double number = 0;
    QString field;
    std::unique_ptr<Node> a, b;
    // aggregate state
    double acc = 0;
    long count = 0;
};

namespace {

using Node = TBVReportExpression::Node;

class Parser {
public:
    Parser(const QString& text, std::vector<Node*>& aggs) : s_(text), aggs_(aggs) {}

    // Recursive descent: expr handles + and -, term handles * and /, and factor handles signs,
    // brackets, numbers and names. The whole text must be used, so "1 2" fails.
    std::unique_ptr<Node> parse()
    {
        auto n = expr();
        skip();
        if (p_ < s_.size())
            fail();
        return n;
    }

private:
    [[noreturn]] void fail() { RaiseError("Expressão inválida: " + s_); }
    void skip()
    {
        while (p_ < s_.size() && s_[p_].isSpace())
            ++p_;
    }
    bool take(QChar c)
    {
        skip();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    static std::unique_ptr<Node> make(Node::Kind k, std::unique_ptr<Node> a = {}, std::unique_ptr<Node> b = {})
    {
        auto n = std::make_unique<Node>();
        n->kind = k;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }
    std::unique_ptr<Node> expr()
    {
        auto n = term();
        // Operators fold to the left: "10-4-3" becomes (10-4)-3 = 3.
        for (;;) {
            if (take('+'))
                n = make(Node::Add, std::move(n), term());
            else if (take('-'))
                n = make(Node::Sub, std::move(n), term());
            else
                return n;
        }
    }
    std::unique_ptr<Node> term()
    {
        auto n = factor();
        for (;;) {
            if (take('*'))
                n = make(Node::Mul, std::move(n), factor());
            else if (take('/'))
                n = make(Node::Div, std::move(n), factor());
            else
                return n;
        }
    }
    std::unique_ptr<Node> factor()
    {
        skip();
        if (p_ >= s_.size())
            fail();
        if (take('-'))
            return make(Node::Neg, factor());
        if (take('+'))
            return factor();
        if (take('(')) {
            auto n = expr();
            if (!take(')'))
                fail();
            return n;
        }
        const QChar c = s_[p_];
        // Digits and dots are scanned together, so "1.2.3" is read as one number and fails to
        // convert.
        if (c.isDigit() || c == '.') {
            const int start = p_;
            while (p_ < s_.size() && (s_[p_].isDigit() || s_[p_] == '.'))
                ++p_;
            bool ok = false;
            auto n = make(Node::Number);
            n->number = s_.mid(start, p_ - start).toDouble(&ok);
            if (!ok)
                fail();
            return n;
        }
        // Names may contain dots, so "T.VALOR" is one field name. The five function names match
        // case-insensitively, and a field can never be called by one of them.
        if (c.isLetter() || c == '_') {
            const int start = p_;
            while (p_ < s_.size() && (s_[p_].isLetterOrNumber() || s_[p_] == '_' || s_[p_] == '.'))
                ++p_;
            const QString word = s_.mid(start, p_ - start);
            const QString up = word.toUpper();
            static const struct { const char* name; Node::Kind kind; } funcs[] = {
                {"SUM", Node::Sum}, {"COUNT", Node::Count}, {"AVG", Node::Avg}, {"MIN", Node::Min}, {"MAX", Node::Max}};
            for (const auto& f : funcs) {
                if (up != QLatin1String(f.name))
                    continue;
                auto n = make(f.kind);
                // Brackets are optional, so "COUNT" and "COUNT()" both count records. Every other
                // function needs an argument, so "SUM" alone fails.
                if (take('(')) {
                    if (!take(')')) {
                        n->a = expr();
                        if (!take(')'))
                            fail();
                    }
                }
                if (f.kind != Node::Count && !n->a)
                    fail();
                // The outer node is recorded after its argument is parsed. In SUM(SUM(X)) the
                // inner sum therefore comes first in the list and is updated first.
                aggs_.push_back(n.get());
                return n;
            }
            auto n = make(Node::Field);
            n->field = word;
            return n;
        }
        fail();
    }

    QString s_;
    int p_ = 0;
    std::vector<Node*>& aggs_;
};

// No data, a null value and text that cannot be read as a number all give 0.
double valueOf(const TBVReportData* data, const QString& field)
{
    if (!data)
        return 0;
    const QVariant v = data->Value(field);
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d;
    return StrToFloatDef(v.toString(), 0);
}

double eval(const Node* n, const TBVReportData* data, bool rowMode)
{
    switch (n->kind) {
    case Node::Number: return n->number;
    // Aggregate nodes return their accumulated state, not the current record's value.
    case Node::Field: return valueOf(data, n->field);
    case Node::Add: return eval(n->a.get(), data, rowMode) + eval(n->b.get(), data, rowMode);
    case Node::Sub: return eval(n->a.get(), data, rowMode) - eval(n->b.get(), data, rowMode);
    case Node::Mul: return eval(n->a.get(), data, rowMode) * eval(n->b.get(), data, rowMode);
    case Node::Div: {
        const double d = eval(n->b.get(), data, rowMode);
        // Division by zero gives 0: "5/0" is 0.
        return d == 0 ? 0 : eval(n->a.get(), data, rowMode) / d;
    }
    case Node::Neg: return -eval(n->a.get(), data, rowMode);
    case Node::Sum: return n->acc;
    case Node::Count: return double(n->count);
    // AVG, MIN and MAX give 0 before any record has been accumulated.
    case Node::Avg: return n->count ? n->acc / double(n->count) : 0;
    case Node::Min:
    case Node::Max: return n->count ? n->acc : 0;
    }
    return 0;
}

} // namespace

TBVReportExpression::TBVReportExpression(const QString& formula)
{
    // A formula that fails to parse raises its error from this constructor.
    Parser p(formula, aggregates_);
    root_ = p.parse();
}

TBVReportExpression::~TBVReportExpression() = default;

bool TBVReportExpression::HasAggregate() const { return !aggregates_.empty(); }

void TBVReportExpression::Accumulate(const TBVReportData* data)
{
    // Each aggregate evaluates its argument against the current record. COUNT has no argument, so
    // only its count grows. The first record sets MIN and MAX outright. SUM(QTD) over quantities 2
    // and 3 leaves acc 5 and count 2, so AVG(QTD) gives 2.5.
    for (Node* n : aggregates_) {
        const double v = n->a ? eval(n->a.get(), data, true) : 0;
        switch (n->kind) {
        case Node::Min: n->acc = n->count ? std::min(n->acc, v) : v; break;
        case Node::Max: n->acc = n->count ? std::max(n->acc, v) : v; break;
        default: n->acc += v; break;
        }
        ++n->count;
    }
}

void TBVReportExpression::Reset()
{
    for (Node* n : aggregates_) {
        n->acc = 0;
        n->count = 0;
    }
}

double TBVReportExpression::Evaluate(const TBVReportData* data) const
{
    // After four records totalling 100, "SUM(VALOR)/COUNT" gives 25.
    return eval(root_.get(), data, false);
}
