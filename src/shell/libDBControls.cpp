/*
 * Binds Qt widgets to columns of a TBVDataset through TBVDataLink. Each control creates one link
 * with a refresh lambda that copies the column into the widget, and its change signals call Write,
 * which puts a browsing dataset into edit or append mode before running the setter. The link
 * reconnects to the dataset's change signals whenever the source changes, and it skips refreshes
 * while a write is running, so a control never reloads itself mid-edit. Controls set loading_
 * while filling themselves so their own change signals do not write back. TDBGrid keeps the view's
 * current row and the dataset's RecNo in step both ways, and syncing_ breaks the loop. The free
 * functions build controls by class name, read, test and set their values, and handle special
 * keys.
 */
#include "libDBControls.h"

#include "libDBModel.h"
#include "libDialogSeam.h"
#include "libForms.h"
#include "libIcons.h"
#include "libText.h"
#include "libformat.h"
#include "libtrace.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

// ------------------------------------------------------------------ TBVDataLink

TBVDataLink::TBVDataLink(QWidget* control, std::function<void()> refresh)
    : QObject(control), control_(control), refresh_(std::move(refresh))
{
}

// Storing the source and then calling attach drops the connections to the old dataset before
// hooking up the new one; attach ends with a refresh, so the control shows the new column at once.
void TBVDataLink::SetDataSource(TBVDataSource* source)
{
    source_ = source;
    attach();
}

// Only the field name changes, so the dataset connections stay; the refresh shows the new column,
// or an empty value when the dataset has no column of that name.
void TBVDataLink::SetDataField(const QString& field)
{
    field_ = field;
    Refresh();
}

// source_ is a QPointer, so a deleted source reads as null here, as does no source at all.
TBVDataset* TBVDataLink::Dataset() const { return source_ ? source_->DataSet : nullptr; }

TBVField* TBVDataLink::Field() const
{
    TBVDataset* ds = Dataset();
    // A closed dataset, an empty field name or a name FindField does not know all yield nullptr,
    // and every control shows that as an empty value.
    if (!ds || !ds->Active() || field_.isEmpty()) return nullptr;
    return ds->FindField(field_);
}

// Checks the column first (missing, read-only or calculated), then the read-only flag of the three
// editor kinds that have one, and last that the widget still exists and is enabled.
bool TBVDataLink::CanModify() const
{
    TBVField* f = Field();
    if (!f || f->ReadOnly || f->Calculated()) return false;
    if (auto* e = qobject_cast<QLineEdit*>(control_.data()); e && e->isReadOnly()) return false;
    if (auto* e = qobject_cast<QPlainTextEdit*>(control_.data()); e && e->isReadOnly()) return false;
    if (auto* e = qobject_cast<QAbstractSpinBox*>(control_.data()); e && e->isReadOnly()) return false;
    return control_ && control_->isEnabled();
}

bool TBVDataLink::BeginEdit()
{
    if (!CanModify()) return false;
    TBVDataset* ds = Dataset();
    // Only a browsing dataset is switched: an empty one gets a new row through Append because
    // there is no row to edit, otherwise the current row goes into Edit. A dataset already in edit
    // or insert is left as it is. The result reads State again, so a switch that did not take
    // returns false.
    if (ds->State() == dsBrowse) {
        if (ds->IsEmpty()) ds->Append();
        else ds->Edit();
    }
    return ds->State() == dsEdit || ds->State() == dsInsert;
}

bool TBVDataLink::Write(const std::function<void(TBVField&)>& fn)
{
    // writing_ blocks re-entry: when fn's setter makes the dataset emit signals, Refresh returns
    // early and a nested Write returns false. The Clear guard resets writing_ even when fn throws.
    // Field() is not null here because BeginEdit has already passed CanModify.
    return guardedNoDepth(false, [&] {
        if (writing_ || !BeginEdit()) return false;
        writing_ = true;
        struct Clear { bool& b; ~Clear() { b = false; } } clear{writing_};
        fn(*Field());
        return true;
    });
}

void TBVDataLink::Refresh()
{
    // Skipped during a write so the control keeps what the user is typing; also skipped when the
    // control gave no refresh callback.
    if (writing_ || !refresh_) return;
    guardedNoDepth([&] { refresh_(); });
}

void TBVDataLink::attach()
{
    // Disconnecting by the stored handles does not need the old dataset pointer, which may already
    // be gone.
    for (const auto& c : connections_) QObject::disconnect(c);
    connections_.clear();
    dataset_ = Dataset();
    if (dataset_) {
        // The same refresh hangs on the open/close, scroll, state, row change, insert and remove
        // signals, so any of them repaints the control.
        const auto r = [this] { Refresh(); };
        connections_ << connect(dataset_, &TBVDataset::DataSetChanged, this, r)
                     << connect(dataset_, &TBVDataset::CurrentChanged, this, r)
                     << connect(dataset_, &TBVDataset::StateChanged, this, r)
                     << connect(dataset_, &TBVDataset::RowChanged, this, r)
                     << connect(dataset_, &TBVDataset::RowInserted, this, r)
                     << connect(dataset_, &TBVDataset::RowRemoved, this, r);
    }
    Refresh();
}

// ------------------------------------------------------------------ TDBEdit

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent)
{
    // Reloading the text resets edited_, so an editingFinished that follows a refresh writes
    // nothing.
    link_ = new TBVDataLink(this, [this] {
        TBVField* f = link_->Field();
        setText(f ? f->Text() : QString());
        edited_ = false;
    });
    // edited_ marks typing by the user; setText from a refresh does not emit textEdited, so it
    // never sets the flag.
    connect(this, &QLineEdit::textEdited, this, [this] {
        edited_ = true;
        TBVField* f = link_->Field();
        // Texts go in at once; numbers and dates when the edit is left (a half-typed number is no value).
        if (f && (f->DataType() == ftString || f->DataType() == ftWideString || f->DataType() == ftFixedChar ||
                  f->DataType() == ftMemo || f->DataType() == ftWideMemo))
            UpdateRecord();
    });
    // editingFinished fires on Return or when the focus leaves; UpdateRecord writes only after
    // real typing, so leaving an untouched edit does not put the row into edit mode.
    connect(this, &QLineEdit::editingFinished, this, &TDBEdit::UpdateRecord);
}

void TDBEdit::UpdateRecord()
{
    // The flag is cleared before writing so a second editingFinished, or the signals of the write
    // itself, do not repeat the write. Empty text clears the column instead of storing an empty
    // string.
    if (!edited_) return;
    edited_ = false;
    const QString t = text();
    link_->Write([&](TBVField& f) {
        if (t.isEmpty()) f.Clear();
        else f.SetText(t);
    });
}

// ------------------------------------------------------------------ TDBMemo

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    link_ = new TBVDataLink(this, [this] {
        // loading_ brackets setPlainText so the textChanged it fires is not written back into the
        // column.
        loading_ = true;
        TBVField* f = link_->Field();
        setPlainText(f ? f->AsString() : QString());
        loading_ = false;
    });
    // Unlike TDBEdit, the memo writes on every change, whatever the column type.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (loading_) return;
        const QString t = toPlainText();
        link_->Write([&](TBVField& f) {
            if (t.isEmpty()) f.Clear();
            else f.SetAsString(t);
        });
    });
}

// ------------------------------------------------------------------ TDBComboBox

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent)
{
    // A NULL or empty value selects no item (-1), and a value missing from the list also gets -1
    // from findText; an editable combo then shows the value as its edit text, so a value outside
    // the list stays visible.
    link_ = new TBVDataLink(this, [this] {
        loading_ = true;
        TBVField* f = link_->Field();
        const QString v = f && !f->IsNull() ? f->AsString() : QString();
        const int i = v.isEmpty() ? -1 : findText(v);
        setCurrentIndex(i);
        if (isEditable()) setEditText(v);
        loading_ = false;
    });
    connect(this, &QComboBox::currentIndexChanged, this, [this](int i) {
        // A non-editable combo writes the chosen item's text; index -1 (no selection) clears the
        // column.
        if (!loading_ && !isEditable()) writeText(i >= 0 ? itemText(i) : QString());
    });
    connect(this, &QComboBox::editTextChanged, this, [this](const QString& t) {
        // An editable combo writes on every change of its edit text.
        if (!loading_ && isEditable()) writeText(t);
    });
}

void TDBComboBox::SetItems(const QStringList& items)
{
    // loading_ keeps clear and addItems from writing an empty or first item into the column; the
    // refresh after it selects the column's current value in the new list.
    loading_ = true;
    clear();
    addItems(items);
    loading_ = false;
    link_->Refresh();
}

void TDBComboBox::writeText(const QString& text)
{
    link_->Write([&](TBVField& f) {
        if (text.isEmpty()) f.Clear();
        else f.SetAsString(text);
    });
}

void TDBComboBox::ClearColumn()
{
    // The refresh after the write is needed because Write suppresses refreshes while it runs.
    link_->Write([](TBVField& f) { f.Clear(); });
    link_->Refresh();
}

// ------------------------------------------------------------------ TDBLookupComboBox

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent)
{
    // Not editable, so only keys from the list can be picked.
    setEditable(false);
    link_ = new TBVDataLink(this, [this] { showKey(); });
    connect(this, &QComboBox::currentIndexChanged, this, &TDBLookupComboBox::picked);
}

void TDBLookupComboBox::SetListSource(TBVDataSource* list, const QString& keyField, const QString& listField,
                                      int listFieldIndex)
{
    // The list is read at once; while the list dataset is closed the combo stays empty until
    // ReloadList is called again.
    list_ = list;
    keyField_ = keyField;
    listField_ = listField;
    listFieldIndex_ = listFieldIndex;
    ReloadList();
}

void TDBLookupComboBox::ReloadList()
{
    // The Clear guard holds loading_ so clearing and filling never reach picked; keys_ is filled
    // in step with the items, one key per row. fields.value(listFieldIndex_, fields.last()) takes
    // the field at that index and falls back to the last one: with "NAME;CODE" both index 1 and
    // index 5 show CODE. An early return leaves the combo empty.
    guardedNoDepth([&] {
        loading_ = true;
        struct Clear { bool& b; ~Clear() { b = false; } } clear{loading_};
        QComboBox::clear();
        keys_.clear();
        TBVDataset* ds = list_ ? list_->DataSet : nullptr;
        if (!ds || !ds->Active()) return;
        const QStringList fields = listField_.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (fields.isEmpty()) return;
        const QString shownName = fields.value(listFieldIndex_, fields.last()).trimmed();
        TBVField& shown = ds->FieldByName(shownName);
        TBVField& key = ds->FieldByName(keyField_);
        ds->FetchAll();
        for (int r = 0; r < ds->RecordCount(); ++r) {
            addItem(ds->DisplayTextAt(r, shown.Index()));
            keys_ << ds->RawValueAt(r, key.Index());
        }
        setCurrentIndex(-1);
    });
    // showKey runs outside the guarded block, so the column's key is matched again even when the
    // list came out empty (then nothing is selected).
    showKey();
}

void TDBLookupComboBox::showKey()
{
    loading_ = true;
    TBVField* f = link_->Field();
    int index = -1;
    if (f && !f->IsNull()) {
        const QVariant raw = f->RawValue();
        // Keys match as variants or as strings, so an integer 7 in the list matches a column
        // holding "7"; the first match wins, so duplicate keys select the earliest row.
        for (int i = 0; i < keys_.size(); ++i)
            if (keys_[i] == raw || keys_[i].toString() == raw.toString()) { index = i; break; }
    }
    setCurrentIndex(index);
    loading_ = false;
}

void TDBLookupComboBox::picked(int index)
{
    // Changes made while loading and indexes outside keys_ are ignored, so only a user's pick
    // writes that row's raw key.
    if (loading_ || index < 0 || index >= keys_.size()) return;
    const QVariant key = keys_.at(index);
    link_->Write([&](TBVField& f) { f.SetRawValue(key); });
}

QVariant TDBLookupComboBox::KeyValue() const
{
    TBVField* f = link_->Field();
    // Returns the column's value, not the text shown in the combo.
    if (!f || f->IsNull()) return QVariant();
    return f->Value();
}

void TDBLookupComboBox::SetKeyValue(const QVariant& key)
{
    link_->Write([&](TBVField& f) {
        // An invalid or null key clears the column; showKey afterwards reselects, since Write
        // suppresses the refresh.
        if (!key.isValid() || key.isNull()) f.Clear();
        else f.SetValue(key);
    });
    showKey();
}

void TDBLookupComboBox::ClearColumn()
{
    SetKeyValue(QVariant());
}

// ------------------------------------------------------------------ TDBDateTimePicker

TDBDateTimePicker::TDBDateTimePicker(QWidget* parent) : TDateTimePicker(parent)
{
    link_ = new TBVDataLink(this, [this] {
        loading_ = true;
        TBVField* f = link_->Field();
        if (!f || f->IsNull()) SetNull();
        else SetValue(f->AsDateTime());
        loading_ = false;
    });
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (loading_) return;
        // The null state and the value are read before Write; a picker in its null state clears
        // the column.
        const bool null = IsNull();
        const TDateTime v = Value();
        link_->Write([&](TBVField& f) {
            if (null) f.Clear();
            else f.SetAsDateTime(v);
        });
    });
}

TDateTime TDBDateTimePicker::ColumnValue() const
{
    TBVField* f = link_->Field();
    // 0 stands for NULL and for a missing column; ColumnIsNull tells them apart from a real zero
    // value.
    return f && !f->IsNull() ? f->AsDateTime() : 0;
}

bool TDBDateTimePicker::ColumnIsNull() const
{
    TBVField* f = link_->Field();
    return !f || f->IsNull();
}

void TDBDateTimePicker::SetColumnValue(TDateTime value)
{
    // The refresh after the write updates the picker, because Write suppresses refreshes while it
    // runs.
    link_->Write([&](TBVField& f) { f.SetAsDateTime(value); });
    link_->Refresh();
}

void TDBDateTimePicker::ClearColumn()
{
    link_->Write([](TBVField& f) { f.Clear(); });
    link_->Refresh();
}

// ------------------------------------------------------------------ TDBGrid

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new TBVDatasetModel(nullptr, this))
{
    // The model starts with no dataset and this grid as parent; SetDataSource plugs the dataset
    // in.
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(26);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    setShowGrid(true);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // Grid to dataset: view rows count from 0 and RecNo from 1, so row 4 is record 5.
        // CheckBrowseMode runs before the cursor moves, and syncing_ silences this handler while
        // followDataset moves the view.
        if (syncing_ || !current.isValid() || !source_ || !source_->DataSet || !source_->DataSet->Active()) return;
        guardedNoDepth([&] {
            TBVDataset* ds = source_->DataSet;
            if (ds->RecNo() != current.row() + 1) {
                ds->CheckBrowseMode();
                ds->SetRecNo(current.row() + 1);
            }
        });
    });
}

void TDBGrid::SetDataSource(TBVDataSource* source)
{
    source_ = source;
    model_->SetDataset(source ? source->DataSet : nullptr);
    if (source && source->DataSet) {
        connect(source->DataSet, &TBVDataset::CurrentChanged, this, &TDBGrid::followDataset);
        connect(source->DataSet, &TBVDataset::DataSetChanged, this, &TDBGrid::followDataset);
    }
    followDataset();
}

void TDBGrid::followDataset()
{
    if (!source_ || !source_->DataSet || !source_->DataSet->Active()) return;
    // Dataset to grid: RecNo 1 is row 0, and a RecNo below 1 leaves the view alone. The model
    // fetches more rows until the target row exists or nothing more can be read, so jumping to the
    // last record loads the rows before it. The current column is kept, 0 when there is none.
    const int row = source_->DataSet->RecNo() - 1;
    if (row < 0) return;
    syncing_ = true;
    while (row >= model_->rowCount() && model_->canFetchMore(QModelIndex())) model_->fetchMore(QModelIndex());
    const QModelIndex i = model_->index(row, qMax(0, currentIndex().column()));
    if (i.isValid()) selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncing_ = false;
}

// ------------------------------------------------------------------ code-built windows

QWidget* CreateDataAwareControl(const QString& upperClass, const QString& options, QWidget* parent, int& rowHeight)
{
    // Options are upper-cased and matched with their trailing semicolon, so "password;" turns on
    // password echo. rowHeight is written only for grids (150) and memos (100); other classes
    // leave it as given.
    const QString opts = options.toUpper();
    if (upperClass == QLatin1String("TDBGRID")) {
        rowHeight = 150;
        auto* g = new TDBGrid(parent);
        g->setTabKeyNavigation(true);
        return g;
    }
    if (upperClass == QLatin1String("TDBEDIT")) {
        auto* e = new TDBEdit(parent);
        if (opts.contains(QLatin1String("PASSWORD;"))) e->setEchoMode(QLineEdit::Password);
        return e;
    }
    if (upperClass == QLatin1String("TDBCOMBOBOX")) {
        auto* c = new TDBComboBox(parent);
        c->setEditable(opts.contains(QLatin1String("EDITABLE;")));
        return c;
    }
    if (upperClass == QLatin1String("TDBMEMO")) {
        rowHeight = 100;
        return new TDBMemo(parent);
    }
    if (upperClass == QLatin1String("TDBLOOKUPCOMBOBOX")) return new TDBLookupComboBox(parent);
    return nullptr;
}

namespace {
TBVField* fieldOf(QWidget* control)
{
    // A TDBEdit first writes its pending text with UpdateRecord, so the value read is what is on
    // screen; any other widget yields nullptr.
    if (auto* c = qobject_cast<TDBEdit*>(control)) { c->UpdateRecord(); return c->Link()->Field(); }
    if (auto* c = qobject_cast<TDBComboBox*>(control)) return c->Link()->Field();
    if (auto* c = qobject_cast<TDBMemo*>(control)) return c->Link()->Field();
    if (auto* c = qobject_cast<TDBLookupComboBox*>(control)) return c->Link()->Field();
    return nullptr;
}
bool isDataAware(QWidget* control)
{
    // Five classes count as data-aware here; TDBDateTimePicker is not among them.
    return qobject_cast<TDBEdit*>(control) || qobject_cast<TDBComboBox*>(control) || qobject_cast<TDBMemo*>(control) ||
           qobject_cast<TDBLookupComboBox*>(control) || qobject_cast<TDBGrid*>(control);
}
}

bool DataAwareEmpty(QWidget* control, const QString&, bool& empty)
{
    // Returns false for other widgets and leaves empty untouched; a grid never counts as empty. A
    // lookup combo is empty when its key's text is empty, the other controls when the column is
    // NULL or missing.
    if (!isDataAware(control)) return false;
    if (qobject_cast<TDBGrid*>(control)) { empty = false; return true; }
    TBVField* f = fieldOf(control);
    if (qobject_cast<TDBLookupComboBox*>(control)) empty = !f || f->AsString().isEmpty();
    else empty = !f || f->IsNull();
    return true;
}

bool DataAwareValue(QWidget* control, const QString&, QVariant& value)
{
    if (!isDataAware(control)) return false;
    // A grid yields an invalid value, and so does a NULL or missing column.
    if (qobject_cast<TDBGrid*>(control)) { value = QVariant(); return true; }
    TBVField* f = fieldOf(control);
    value = f && !f->IsNull() ? f->Value() : QVariant();
    return true;
}

bool DataAwareSetValue(QWidget* control, const QString&, const QVariant& value)
{
    // Values go through the widgets so their own change handlers do the write. setText does not
    // emit textEdited, so it is emitted here, and UpdateRecord then writes at once even for number
    // columns. A value missing from a non-editable combo selects -1, which clears the column;
    // grids and other widgets return false.
    if (auto* c = qobject_cast<TDBEdit*>(control)) {
        c->setText(value.toString());
        Q_EMIT c->textEdited(c->text());
        c->UpdateRecord();
        return true;
    }
    if (auto* c = qobject_cast<TDBMemo*>(control)) { c->setPlainText(value.toString()); return true; }
    if (auto* c = qobject_cast<TDBComboBox*>(control)) {
        if (c->isEditable()) c->setEditText(value.toString());
        else c->setCurrentIndex(c->findText(value.toString()));
        return true;
    }
    if (auto* c = qobject_cast<TDBLookupComboBox*>(control)) { c->SetKeyValue(value); return true; }
    return false;
}

namespace {
template <class T>
T* ownerOf(QWidget* w)
{
    // Walks up from the widget through its parents and stops at the window, so a key in an inner
    // line edit or a cell editor finds the data-aware control around it.
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* t = qobject_cast<T*>(p)) return t;
        if (p->isWindow()) break;
    }
    return nullptr;
}
}

bool DataAwareKeyDown(QWidget* control, int key, Qt::KeyboardModifiers shift, int& consumed)
{
    // true means the key belongs to a data-aware control; consumed = 1 means it was handled here.
    // The grid is checked first, so a control inside a grid is handled as the grid.
    consumed = 0;
    if (auto* grid = ownerOf<TDBGrid>(control)) {
        TBVDataset* ds = grid->DataSource() ? grid->DataSource()->DataSet : nullptr;
        // Home and End move the dataset cursor, and followDataset moves the grid along with it.
        if (ds && ds->Active() && (key == Qt::Key_End || key == Qt::Key_Home)) {
            if (key == Qt::Key_End) ds->Last();
            else ds->First();
        }
        return true;   // the key itself passes on to the grid
    }
    if (auto* combo = ownerOf<TDBLookupComboBox>(control)) {
        if (key == Qt::Key_Delete && combo->Link()->CanModify()) {
            combo->ClearColumn();
            consumed = 1;
        }
        return true;
    }
    if (auto* combo = ownerOf<TDBComboBox>(control)) {
        // In an editable combo Delete is left to its text editing.
        if (key == Qt::Key_Delete && combo->Link()->CanModify() && !combo->isEditable()) {
            combo->ClearColumn();
            consumed = 1;
        }
        return true;
    }
    auto* picker = ownerOf<TDBDateTimePicker>(control);
    if (!picker) return false;
    // letter means neither Ctrl nor Alt is held; Shift does not count.
    const bool letter = !(shift & (Qt::ControlModifier | Qt::AltModifier));
    const bool keypad = shift & Qt::KeypadModifier;
    const bool writable = !picker->ColumnReadOnly();
    if (key == Qt::Key_Delete) {
        if (writable) {
            picker->ClearColumn();
            consumed = 1;
        }
        return true;
    }
    if (letter && (key == Qt::Key_A || key == Qt::Key_F)) {
        if (picker->Kind() == dtkDate) {
            // Holidays are shown only for date pickers, from the shown date or today when NULL,
            // with true for A; the key is consumed for any kind.
            const QDate shown = picker->ColumnIsNull() ? QDate::currentDate() : DateToQ(picker->ColumnValue());
            ShowHolidays(shown, key == Qt::Key_A);
        }
        consumed = 1;
        return true;
    }
    if (letter && key == Qt::Key_T && writable) {
        picker->SetColumnValue(Now());
        consumed = 1;
        return true;
    }
    // Keypad plus and minus step one day for date pickers and one hour (1/24 of a day) for time
    // pickers; other kinds write the value back unchanged. A NULL column starts from Now, so at
    // 10:00 minus on a time picker gives 09:00.
    if (keypad && (key == Qt::Key_Plus || key == Qt::Key_Minus) && writable) {
        TDateTime v = picker->ColumnIsNull() ? Now() : picker->ColumnValue();
        const int sign = key == Qt::Key_Plus ? 1 : -1;
        if (picker->Kind() == dtkDate) v += sign;
        else if (picker->Kind() == dtkTime) v += sign / 24.0;
        picker->SetColumnValue(v);
        consumed = 1;
        return true;
    }
    // Any other key in a picker still reports true, with consumed left at 0.
    return true;
}

void LoadImageFromField(TImage* image, TBVField* column, const QString& fileName)
{
    guardedNoDepth([&] {
        if (!image) return;
        // A NULL or missing column shows icon 100; an existing file named fileName comes before
        // the column's bytes; a load that fails raises an error naming the file or the field.
        if (!column || column->IsNull()) {
            image->Clear();
            IconLoad(image, 100);
            return;
        }
        if (!fileName.isEmpty() && QFileInfo(fileName).isFile()) {
            if (!image->LoadFromFile(fileName)) RaiseError(QStringLiteral("Imagem inválida: ") + fileName);
            return;
        }
        if (!image->LoadFromData(column->AsBytes())) RaiseError(QStringLiteral("Imagem inválida no campo ") + column->FieldName());
    });
}
