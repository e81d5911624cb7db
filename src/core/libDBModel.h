#pragma once
// Grids see a dataset through one table model: a row per record read so far (more are read as
// the view scrolls), a column per visible field with its display label, the display text of each
// value and the field's alignment. Also the combo binder of the memory lookup.
#include "libDBDataset.h"

#include <QAbstractTableModel>
#include <QPointer>

class QComboBox;

class TBVDatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TBVDatasetModel(TBVDataset* dataset = nullptr, QObject* parent = nullptr);
    void SetDataset(TBVDataset* dataset);
    TBVDataset* Dataset() const { return dataset_; }
    // Rows read per fetchMore.
    int FetchBatch = 256;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // The field shown in a column.
    TBVField* FieldOfColumn(int column) const;
    // Fixes the columns to these fields, in this order, with these titles (the record grids register
    // their columns so); an empty list goes back to the dataset's visible fields. The columns stay
    // while the dataset is closed or reopened; a name missing from the dataset shows nothing.
    void SetColumnFields(const QStringList& names, const QStringList& titles = {});
    QStringList ColumnFields() const { return names_; }
    // Rows read so far (the view never asks for more than it scrolls to).
    int FetchedRows() const { return rows_; }

private:
    void reset();
    QPointer<TBVDataset> dataset_;
    std::vector<int> columns_;   // field indexes shown
    QStringList names_, titles_;
    int rows_ = 0;
};

class TBVLookupComboBinder : public QObject {
    Q_OBJECT
public:
    TBVLookupComboBinder(QComboBox* combo, TBVDataset* list, const QString& listField, const QString& listKey,
                         TBVDataset* store, const QString& dataField);
    void Reload();

private:
    void picked(int index);
    QPointer<QComboBox> combo_;
    TBVDataset* list_;
    QString listField_, listKey_;
    TBVDataset* store_;
    QString dataField_;
    QVariantList keys_;
};
