/*
 * Shows a TBVDataset as a Qt table model and binds a combo box to a lookup dataset. The model
 * keeps a map from view columns to field indexes (columns_) and a row count (rows_). The columns
 * are either the dataset's visible fields or a fixed list of field names. The dataset's signals
 * add, remove and repaint rows as records are fetched or edited, and each change is wrapped in the
 * matching begin/end calls. The binder fills a combo box from one dataset and writes the chosen
 * row's key into a field of another.
 */
#include "libDBModel.h"

#include <QComboBox>

// SetDataset already wraps its work in beginResetModel/endResetModel, so the constructor needs no
// reset of its own.
TBVDatasetModel::TBVDatasetModel(TBVDataset* dataset, QObject* parent) : QAbstractTableModel(parent)
{
    SetDataset(dataset);
}

void TBVDatasetModel::SetDataset(TBVDataset* dataset)
{
    // Cuts every connection from the old dataset to this model, so a dataset that is swapped out
    // no longer moves rows_.
    if (dataset_) dataset_->disconnect(this);
    beginResetModel();
    dataset_ = dataset;
    if (dataset_) {
        // With fixed column names the column count does not change, so the rows are removed and
        // inserted instead of resetting the model. For example, 50 old rows and 20 new ones give a
        // removal of 0..49, then an insertion of 0..19.
        connect(dataset_, &TBVDataset::DataSetChanged, this, [this] {
            // Fixed columns over new rows (a reopen, a new order): the rows are replaced and the
            // views keep their column layout (hidden columns, widths, positions).
            const std::vector<int> before = columns_;
            const int oldRows = rows_;
            reset();
            if (!names_.isEmpty() && !columns_.empty()) {
                const int newRows = rows_;
                // rows_ is put back to the old count so that beginRemoveRows runs while the model
                // still reports the rows being removed.
                rows_ = oldRows;
                if (rows_ > 0) {
                    beginRemoveRows(QModelIndex(), 0, rows_ - 1);
                    rows_ = 0;
                    endRemoveRows();
                }
                if (newRows > 0) {
                    beginInsertRows(QModelIndex(), 0, newRows - 1);
                    rows_ = newRows;
                    endInsertRows();
                }
                return;
            }
            // Without fixed names the columns may change, so a full reset is needed. The old
            // columns and rows are restored until beginResetModel, so views never read the new
            // state before the reset starts.
            const std::vector<int> after = columns_;
            const int newRows = rows_;
            columns_ = before;
            rows_ = oldRows;
            beginResetModel();
            columns_ = after;
            rows_ = newRows;
            endResetModel();
        });
        connect(dataset_, &TBVDataset::RowsFetched, this, [this](int, int last) {
            // Batches already covered are ignored. With rows_ at 100 and last at 149, rows
            // 100..149 are inserted and rows_ becomes 150.
            if (last + 1 <= rows_) return;
            beginInsertRows(QModelIndex(), rows_, last);
            rows_ = last + 1;
            endInsertRows();
        });
        connect(dataset_, &TBVDataset::RowInserted, this, [this](int row) {
            // Assumes row lies within 0..rows_, since the insertion shifts every later row down by
            // one.
            beginInsertRows(QModelIndex(), row, row);
            ++rows_;
            endInsertRows();
        });
        connect(dataset_, &TBVDataset::RowRemoved, this, [this](int row) {
            // A removal past rows_ concerns a record the model never showed, so there is nothing
            // to tell the views.
            if (row >= rows_) return;
            beginRemoveRows(QModelIndex(), row, row);
            --rows_;
            endRemoveRows();
        });
        connect(dataset_, &TBVDataset::RowChanged, this, [this](int row) {
            if (row < 0 || row >= rows_ || columns_.empty()) return;
            // Repaints every column of the row, because the change is not reported per field.
            Q_EMIT dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
        });
    }
    reset();
    endResetModel();
}

// Rebuilds columns_ and rows_ without begin/end calls, so every caller must wrap it in a reset or
// row change. Each fixed name keeps a slot, holding -1 while the dataset is closed or the field is
// missing.
void TBVDatasetModel::reset()
{
    columns_.clear();
    rows_ = 0;
    if (!names_.isEmpty()) {
        // Fixed columns stay while the dataset is closed, so the views keep their layout.
        for (const QString& n : names_) {
            TBVField* f = dataset_ && dataset_->Active() ? dataset_->FindField(n) : nullptr;
            columns_.push_back(f ? f->Index() : -1);
        }
    }
    if (!dataset_ || !dataset_->Active()) return;
    if (names_.isEmpty()) {
        for (int i = 0; i < dataset_->FieldCount(); ++i)
            if (dataset_->Fields(i)->Visible) columns_.push_back(i);
    }
    // The row count is whatever the dataset holds now; later rows arrive through RowsFetched.
    rows_ = dataset_->RecordCount();
}

void TBVDatasetModel::SetColumnFields(const QStringList& names, const QStringList& titles)
{
    beginResetModel();
    names_ = names;
    titles_ = titles;
    reset();
    endResetModel();
}

int TBVDatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int TBVDatasetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

TBVField* TBVDatasetModel::FieldOfColumn(int column) const
{
    // Returns null for out-of-range columns and for fixed names that have no field (-1).
    if (!dataset_ || column < 0 || column >= int(columns_.size()) || columns_[size_t(column)] < 0) return nullptr;
    return dataset_->Fields(columns_[size_t(column)]);
}

QVariant TBVDatasetModel::data(const QModelIndex& index, int role) const
{
    if (!dataset_ || !index.isValid() || index.row() >= rows_ || index.column() >= int(columns_.size())) return QVariant();
    const int f = columns_[size_t(index.column())];
    // A fixed column whose field is missing shows as an empty cell.
    if (f < 0) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        try {
            return dataset_->DisplayTextAt(index.row(), f);
        } catch (const std::exception&) {
            // A value that cannot be formatted shows as an empty cell instead of breaking the
            // paint.
            return QVariant();
        }
    case Qt::EditRole: return dataset_->RawValueAt(index.row(), f);
    case Qt::TextAlignmentRole: {
        const TAlignment a = dataset_->Fields(f)->Alignment;
        // Right and centre alignment map to their Qt forms, and every other value falls back to
        // left. All cells are centred vertically.
        const Qt::Alignment h = a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    default: return QVariant();
    }
}

QVariant TBVDatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal) {
        // A non-empty title given for the column wins, and otherwise the field's own label is
        // shown.
        if (section >= 0 && section < titles_.size() && !titles_.at(section).isEmpty()) return titles_.at(section);
        TBVField* f = FieldOfColumn(section);
        return f ? QVariant(f->DisplayLabel()) : QVariant();
    }
    // Row headers count from 1.
    return section + 1;
}

bool TBVDatasetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && dataset_ && dataset_->Active() && !dataset_->AllFetched();
}

void TBVDatasetModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !dataset_ || !dataset_->Active()) return;
    try {
        // Rows are added by the fetch's own signals; a failing fetch leaves the model as it was.
        dataset_->FetchMore(FetchBatch);
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------------------------------------
TBVLookupComboBinder::TBVLookupComboBinder(QComboBox* combo, TBVDataset* list, const QString& listField,
                                           const QString& listKey, TBVDataset* store, const QString& dataField)
    : QObject(nullptr), combo_(combo), list_(list), listField_(listField), listKey_(listKey), store_(store),
      dataField_(dataField)
{
    // Fills the combo before connecting, so the initial fill cannot reach picked().
    Reload();
    connect(combo, &QComboBox::currentIndexChanged, this, &TBVLookupComboBinder::picked);
}

void TBVLookupComboBinder::Reload()
{
    if (!combo_) return;
    // Blocks currentIndexChanged while the items are rebuilt, so clearing and refilling never
    // writes into the store dataset.
    const QSignalBlocker block(combo_);
    combo_->clear();
    keys_.clear();
    if (!list_ || !list_->Active()) return;
    // Fetches every row first, so that RecordCount covers the whole list and not just the first
    // batch.
    list_->FetchAll();
    TBVField& shown = list_->FieldByName(listField_);
    TBVField& key = list_->FieldByName(listKey_);
    for (int r = 0; r < list_->RecordCount(); ++r) {
        combo_->addItem(list_->DisplayTextAt(r, shown.Index()));
        // keys_ is kept parallel to the combo items, and item i's key is keys_[i].
        keys_ << list_->RawValueAt(r, key.Index());
    }
    // Starts with no item chosen; the blocker stops this from writing -1's key.
    combo_->setCurrentIndex(-1);
}

void TBVLookupComboBinder::picked(int index)
{
    guardedNoDepth([&] {
        // Index -1 (no selection) and indexes beyond keys_ are ignored, as is a closed store.
        if (!store_ || !store_->Active() || index < 0 || index >= keys_.size()) return;
        // Puts the store into edit mode only when it is not already editing or inserting, so a
        // pending insert is kept.
        if (store_->State() != dsEdit && store_->State() != dsInsert) store_->Edit();
        store_->FieldByName(dataField_).SetValue(keys_.at(index));
    });
}
