#pragma once
// The data-aware controls: an edit, a combo, a memo, a lookup combo, a date-time picker and a grid
// over the program's dataset. Every control reaches its column through the one binder, TBVDataLink:
// it follows the dataset (open, scroll, edit, post, refresh) and writes the control's value into the
// column, putting a browsing dataset into edit mode first.
#include "libControls.h"
#include "libDBDataset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>

#include <functional>

class TBVDatasetModel;

class TBVDataLink : public QObject {
    Q_OBJECT
public:
    TBVDataLink(QWidget* control, std::function<void()> refresh);
    void SetDataSource(TBVDataSource* source);
    TBVDataSource* DataSource() const { return source_; }
    void SetDataField(const QString& field);
    const QString& DataField() const { return field_; }
    TBVDataset* Dataset() const;
    // The bound column, nullptr when the dataset is closed or has no such column.
    TBVField* Field() const;
    // The column can be written: dataset open, column not read-only, control not read-only.
    bool CanModify() const;
    // Puts a browsing dataset into edit mode (an empty dataset gets a new row); false when the
    // column cannot be written.
    bool BeginEdit();
    // Writes through fn between BeginEdit and the refresh guard.
    bool Write(const std::function<void(TBVField&)>& fn);
    // Shows the column's value in the control (not while the control itself writes).
    void Refresh();
    bool Writing() const { return writing_; }
private:
    void attach();
    QPointer<QWidget> control_;
    std::function<void()> refresh_;
    QPointer<TBVDataSource> source_;
    QPointer<TBVDataset> dataset_;
    QString field_;
    bool writing_ = false;
    QList<QMetaObject::Connection> connections_;
};

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    TBVDataLink* Link() const { return link_; }
    void SetDataSource(TBVDataSource* source) { link_->SetDataSource(source); }
    void SetDataField(const QString& field) { link_->SetDataField(field); }
    // Writes the typed text into the column (also done when the edit loses the focus).
    void UpdateRecord();
private:
    TBVDataLink* link_;
    bool edited_ = false;
};

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    TBVDataLink* Link() const { return link_; }
    void SetDataSource(TBVDataSource* source) { link_->SetDataSource(source); }
    void SetDataField(const QString& field) { link_->SetDataField(field); }
private:
    TBVDataLink* link_;
    bool loading_ = false;
};

// A combo whose chosen text is the column's value.
class TDBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget* parent = nullptr);
    TBVDataLink* Link() const { return link_; }
    void SetDataSource(TBVDataSource* source) { link_->SetDataSource(source); }
    void SetDataField(const QString& field) { link_->SetDataField(field); }
    void SetItems(const QStringList& items);
    void ClearColumn();
private:
    void writeText(const QString& text);
    TBVDataLink* link_;
    bool loading_ = false;
};

// A combo over the rows of a list dataset: it shows a list field and writes the chosen row's key into
// its own column.
class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
    TBVDataLink* Link() const { return link_; }
    void SetDataSource(TBVDataSource* source) { link_->SetDataSource(source); }
    void SetDataField(const QString& field) { link_->SetDataField(field); }
    // The list: its key field and its list fields ("A;B"); listFieldIndex picks the one shown.
    void SetListSource(TBVDataSource* list, const QString& keyField, const QString& listField, int listFieldIndex = 0);
    // Reads the list rows again.
    void ReloadList();
    // The key of the column (Null when empty).
    QVariant KeyValue() const;
    void SetKeyValue(const QVariant& key);
    void ClearColumn();
private:
    void picked(int index);
    void showKey();
    TBVDataLink* link_;
    QPointer<TBVDataSource> list_;
    QString keyField_, listField_;
    int listFieldIndex_ = 0;
    QVariantList keys_;
    bool loading_ = false;
};

// The date-time picker over a column; a NULL column is shown as "NÃO INFORMADO".
class TDBDateTimePicker : public TDateTimePicker {
    Q_OBJECT
public:
    explicit TDBDateTimePicker(QWidget* parent = nullptr);
    TBVDataLink* Link() const { return link_; }
    void SetDataSource(TBVDataSource* source) { link_->SetDataSource(source); }
    void SetDataField(const QString& field) { link_->SetDataField(field); }
    bool ColumnReadOnly() const { return isReadOnly() || !link_->CanModify(); }
    // The column's value (0 when NULL) and its setters.
    TDateTime ColumnValue() const;
    bool ColumnIsNull() const;
    void SetColumnValue(TDateTime value);
    void ClearColumn();
private:
    TBVDataLink* link_;
    bool loading_ = false;
};

// The grid over a dataset: the rows read so far, the visible fields; the current row follows the
// dataset's cursor both ways.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    void SetDataSource(TBVDataSource* source);
    TBVDataSource* DataSource() const { return source_; }
    TBVDatasetModel* Model() const { return model_; }
private:
    void followDataset();
    QPointer<TBVDataSource> source_;
    TBVDatasetModel* model_;
    bool syncing_ = false;
};

// Shows the picture of a blob column: the no-image picture for NULL, else the miniature file of that
// name when it exists, else the column's bytes.
void LoadImageFromField(TImage* image, TBVField* column, const QString& fileName);
