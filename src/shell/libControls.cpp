/*
 * Widgets for code-built windows. TEditButton pairs a line edit with a button whose clicks become
 * its own signal. TDateTimePicker uses its lowest allowed date-time as a null marker for the date
 * kinds, shown as the special text. TCheckListBox adds tick boxes to list items. TImage keeps the
 * loaded picture and rescales it to every new size. TTIPropertyGrid lists an object's readable
 * properties of a few types as text, parses edits back through TextToValue and writes them to the
 * object, then shows what the object holds.
 */
#include "libControls.h"

#include "libformat.h"

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QRect>
#include <QToolButton>

// --- TEditButton

TEditButton::TEditButton(QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this))
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(edit_, 1);
    l->addWidget(button_);
    button_->setText(QStringLiteral("..."));
    button_->setAutoRaise(true);
    // The button never takes focus and the widget hands its focus to the edit, so tabbing or
    // focusing the widget lands in the text.
    button_->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(edit_);
    connect(button_, &QToolButton::clicked, this, &TEditButton::ButtonClick);
}

QString TEditButton::text() const { return edit_->text(); }
void TEditButton::setText(const QString& text) { edit_->setText(text); }

// --- TDateTimePicker

namespace {
// The null marker of the picker; it is also its minimum, so no real value can sit below it.
const QDateTime kNullDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

TDateTimePicker::TDateTimePicker(QWidget* parent) : QDateTimeEdit(parent)
{
    // QDateTimeEdit shows specialValueText when the value equals the minimum, so the minimum set
    // here is what makes the null marker display as the null text.
    setMinimumDateTime(kNullDateTime);
    setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    SetKind(dtkDateTime);
}

void TDateTimePicker::SetKind(TDateTimeKind kind)
{
    kind_ = kind;
    switch (kind) {
    case dtkDate:
        setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        setSpecialValueText(NullText());
        setCalendarPopup(true);
        SetNull();
        break;
    case dtkTime:
        setDisplayFormat(QStringLiteral("HH:mm"));
        // The time kind shows no special text: its marker value means 00:00, a real time, so
        // IsNull never reports it as null.
        setSpecialValueText(QString());
        setCalendarPopup(false);
        setDateTime(kNullDateTime);
        break;
    case dtkDateTime:
        setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
        setSpecialValueText(NullText());
        setCalendarPopup(true);
        SetNull();
        break;
    }
}

bool TDateTimePicker::IsNull() const { return kind_ != dtkTime && dateTime() == kNullDateTime; }

void TDateTimePicker::SetNull() { setDateTime(kNullDateTime); }

TDateTime TDateTimePicker::Value() const
{
    // A null date kind answers 0, and SetValue(0) makes a date kind null again, so the two calls
    // round-trip.
    if (IsNull()) return 0;
    switch (kind_) {
    case dtkDate: return DateFromQ(date());
    case dtkTime: return TimeFromQ(time());
    case dtkDateTime: break;
    }
    return DateTimeFromQ(dateTime());
}

void TDateTimePicker::SetValue(TDateTime value)
{
    if (kind_ == dtkTime) {
        // Only the time part of value is used; it is placed on the marker's date.
        setDateTime(QDateTime(kNullDateTime.date(), TimeToQ(value)));
        return;
    }
    if (value == 0) { SetNull(); return; }
    setDateTime(kind_ == dtkDate ? QDateTime(DateToQ(value), QTime(0, 0)) : DateTimeToQ(value));
}

void TDateTimePicker::keyPressEvent(QKeyEvent* event)
{
    // Typing a digit into a null date starts from today, so that the sections have a value to edit.
    if (IsNull() && !isReadOnly() && !event->text().isEmpty() && event->text().at(0).isDigit()) {
        // Today's date at 00:00 with the day section selected, so the typed digit then goes into
        // the day instead of into the null text.
        setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        setSelectedSection(QDateTimeEdit::DaySection);
    }
    QDateTimeEdit::keyPressEvent(event);
}

// --- TCheckListBox

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {}

void TCheckListBox::SetItems(const QStringList& items)
{
    clear();
    for (const QString& t : items) {
        auto* it = new QListWidgetItem(t, this);
        // Every item starts unchecked; a previous list and its ticks are removed by clear.
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
}

bool TCheckListBox::Checked(int index) const
{
    const QListWidgetItem* it = item(index);
    // An index out of range has no item and answers false, just as an unchecked one.
    return it && it->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool checked)
{
    if (QListWidgetItem* it = item(index)) it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QStringList TCheckListBox::CheckedItems() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        if (Checked(i)) out << item(i)->text();
    return out;
}

void TCheckListBox::SetColumns(int columns)
{
    if (columns <= 1) {
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        return;
    }
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Each cell is the width at this call divided by columns less 4, at least 80; at 400 pixels
    // and 3 columns that is 400 / 3 - 4 = 129. Items fill a column top to bottom before wrapping
    // to the next.
    setGridSize(QSize(qMax(80, width() / columns - 4), fontMetrics().height() + 6));
}

// --- TImage

TImage::TImage(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(1, 1);
}

bool TImage::LoadFromFile(const QString& fileName)
{
    QPixmap p;
    if (!p.load(fileName)) return false;
    SetPicture(p);
    return true;
}

bool TImage::LoadFromData(const QByteArray& bytes)
{
    QPixmap p;
    if (!p.loadFromData(bytes)) return false;
    SetPicture(p);
    return true;
}

void TImage::SetPicture(const QPixmap& picture)
{
    // The original picture is kept and every refresh scales from it, so repeated resizes do not
    // lose quality.
    picture_ = picture;
    refresh();
}

void TImage::Clear()
{
    picture_ = QPixmap();
    QLabel::clear();
}

void TImage::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void TImage::refresh()
{
    if (picture_.isNull()) { QLabel::clear(); return; }
    setPixmap(picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// --- TTIPropertyGrid

namespace {
// Only these types are listed in the grid; they match the cases ValueToText and TextToValue
// handle, with Int passing through the default text conversions.
bool listedType(int id)
{
    switch (id) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::Double: case QMetaType::QString:
    case QMetaType::QColor: case QMetaType::QFont: case QMetaType::QRect:
        return true;
    default:
        return false;
    }
}
}

TTIPropertyGrid::TTIPropertyGrid(QWidget* parent) : QTableWidget(0, 2, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Propriedade"), QStringLiteral("Valor")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    connect(this, &QTableWidget::cellChanged, this, &TTIPropertyGrid::cellEdited);
}

QString TTIPropertyGrid::ValueToText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: return FloatToStr(v.toDouble());
    case QMetaType::QColor: return v.value<QColor>().name();
    case QMetaType::QFont: return v.value<QFont>().toString();
    // A rectangle is written as x,y,width,height, the same form TextToValue reads back.
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    default: return v.toString();
    }
}

bool TTIPropertyGrid::TextToValue(const QString& text, int typeId, QVariant& out)
{
    const QString t = text.trimmed();
    switch (typeId) {
    case QMetaType::Bool:
        // Only the words true and false, in any case, are accepted; anything else is refused.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { out = true; return true; }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { out = false; return true; }
        return false;
    case QMetaType::Int: {
        bool ok = false;
        const int i = t.toInt(&ok);
        if (ok) out = i;
        return ok;
    }
    case QMetaType::Double: {
        double d = 0;
        if (!TryStrToFloat(t, d)) return false;
        out = d;
        return true;
    }
    case QMetaType::QColor: {
        const QColor c = QColor::fromString(t);
        if (!c.isValid()) return false;
        out = c;
        return true;
    }
    case QMetaType::QFont: {
        QFont f;
        if (!f.fromString(t)) return false;
        out = f;
        return true;
    }
    case QMetaType::QRect: {
        // Exactly four comma-separated integers, each allowed surrounding spaces; for "10, 20, 30,
        // 40" the result is x 10, y 20, width 30, height 40.
        const QStringList p = t.split(QLatin1Char(','));
        if (p.size() != 4) return false;
        int n[4];
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            n[i] = p[i].trimmed().toInt(&ok);
            if (!ok) return false;
        }
        out = QRect(n[0], n[1], n[2], n[3]);
        return true;
    }
    case QMetaType::QString:
        // Text is stored as typed, without the trimming used for the other types.
        out = text;
        return true;
    default:
        return false;
    }
}

void TTIPropertyGrid::SetTIObject(QObject* object)
{
    object_ = object;
    // Filling the cells raises cellChanged; the flag keeps cellEdited from writing those values
    // back to the object.
    loading_ = true;
    setRowCount(0);
    if (object) {
        const QMetaObject* mo = object->metaObject();
        for (int i = 0; i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            if (!p.isReadable() || !listedType(p.typeId())) continue;
            const int row = rowCount();
            insertRow(row);
            auto* name = new QTableWidgetItem(QString::fromLatin1(p.name()));
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            // The property's type id is kept on the name cell so cellEdited knows how to parse an
            // edit of that row.
            name->setData(Qt::UserRole, p.typeId());
            setItem(row, 0, name);
            auto* value = new QTableWidgetItem(ValueToText(p.read(object)));
            if (!p.isWritable()) value->setFlags(value->flags() & ~Qt::ItemIsEditable);
            setItem(row, 1, value);
        }
    }
    loading_ = false;
}

int TTIPropertyGrid::PropertyRow(const QString& name) const
{
    for (int r = 0; r < rowCount(); ++r)
        if (item(r, 0) && item(r, 0)->text() == name) return r;
    return -1;
}

void TTIPropertyGrid::cellEdited(int row, int column)
{
    // object_ is a QPointer, so an object deleted since SetTIObject makes it null and edits are
    // ignored.
    if (loading_ || column != 1 || !object_) return;
    QTableWidgetItem* name = item(row, 0);
    QTableWidgetItem* value = item(row, 1);
    if (!name || !value) return;
    const QByteArray prop = name->text().toLatin1();
    QVariant v;
    if (TextToValue(value->text(), name->data(Qt::UserRole).toInt(), v)) object_->setProperty(prop.constData(), v);
    // Show what the object holds now (a refused text returns to the current value).
    loading_ = true;
    value->setText(ValueToText(object_->property(prop.constData())));
    loading_ = false;
}

