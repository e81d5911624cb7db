#pragma once
// The program's dataset: an in-memory row set with typed fields, a cursor, the browse, edit and
// insert states, the before/after events in the classic order, calculated fields, bookmarks,
// refresh of the current row and a disable-controls counter. A query dataset reads its rows on
// demand from the database and posts through its insert, update and delete statements (":OLD_"
// parameters hold the values the row had); a memory dataset is the same without a query.
#include "libDBDriver.h"
#include "libDateTime.h"

#include <QHash>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TBVDataset;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
using enum TDataSetState;
enum class TFieldKind { fkData, fkCalculated, fkInternalCalc };
using enum TFieldKind;
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
using enum TAlignment;

// A field definition of a memory dataset (what the table is created from).
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftString;
    int Size = 0;
    int Precision = 0;
    int Scale = 0;
    bool Required = false;
};

// One field (column) of a dataset.
class TBVField {
public:
    TBVField(TBVDataset* dataset, const QString& name, TFieldType type, int size, TFieldKind kind);

    TBVDataset* DataSet() const { return dataset_; }
    const QString& FieldName() const { return name_; }
    int Index() const { return index_; }
    TFieldType DataType() const { return type_; }
    TFieldKind FieldKind() const { return kind_; }
    int Size() const { return size_; }
    int Precision() const { return precision_; }
    int Scale() const { return scale_; }
    void SetPrecisionScale(int precision, int scale);
    bool Calculated() const { return kind_ == fkCalculated; }
    QString Origin;   // "TABLE.COLUMN" when the server tells it

    QString DisplayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void SetDisplayLabel(const QString& s) { label_ = s; }
    QString DisplayFormat;
    QString EditFormat;
    bool Currency = false;
    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    TAlignment Alignment = taLeftJustify;

    // Values.
    bool IsNull() const;
    void Clear();
    // The value in its public form: QString, qlonglong, TBVNumeric (exact numbers), double,
    // QDate / QTime / QDateTime, QByteArray, bool; an invalid QVariant for NULL.
    QVariant Value() const;
    void SetValue(const QVariant& v);
    QVariant OldValue() const;   // the value the row had before the edit (public form)

    QString AsString() const;   // regional formats (decimal comma, dd/mm/yyyy)
    void SetAsString(const QString& s);
    qint32 AsInteger() const;
    void SetAsInteger(qint32 v) { SetAsLargeInt(v); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 v);
    double AsFloat() const;
    void SetAsFloat(double v);
    TBVNumeric AsNumeric() const;   // exact for BCD fields
    void SetAsNumeric(const TBVNumeric& v);
    ::Currency AsCurrency() const;    // exact for BCD fields of up to four decimals
    void SetAsCurrency(const ::Currency& v) { SetAsNumeric(TBVNumeric::FromCurrency(v)); }
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime v);
    bool AsBoolean() const;
    void SetAsBoolean(bool v);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray& v);

    // Edit text and display text, through OnGetText / OnSetText when set.
    QString Text() const;
    void SetText(const QString& s);
    QString DisplayText() const;

    std::function<void(TBVField& sender, QString& text, bool displayText)> OnGetText;
    std::function<void(TBVField& sender, const QString& text)> OnSetText;
    std::function<void(TBVField& sender)> OnChange;

    // The value as the row keeps it (see libDBDriver.h), and its setter.
    QVariant RawValue() const;
    void SetRawValue(const QVariant& raw);
    // The raw value turned into a statement parameter.
    QVariant ParamValue(bool old = false) const;

private:
    friend class TBVDataset;
    QString defaultText(bool displayText) const;
    QVariant toRaw(const QVariant& v) const;
    QVariant publicValue(const QVariant& raw) const;

    TBVDataset* dataset_;
    QString name_;
    QString label_;
    TFieldType type_;
    int size_;
    int precision_ = 0;
    int scale_ = 0;
    TFieldKind kind_;
    int index_ = -1;
};

// The update statements of a query dataset.
struct TBVUpdateSQL {
    QString InsertSQL;
    QString ModifySQL;
    QString DeleteSQL;
    QString RefreshSQL;
};

using TBookmark = qint64;
enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };

class TBVDataset : public QObject {
    Q_OBJECT
public:
    // A memory dataset (no connection) or a query dataset over the connection.
    explicit TBVDataset(std::shared_ptr<TBVConnection> connection = nullptr, QObject* parent = nullptr);
    ~TBVDataset() override;

    // -- query --
    std::shared_ptr<TBVConnection> Connection() const { return connection_; }
    bool IsQuery() const { return connection_ != nullptr; }
    QString SQL() const { return sql_; }
    void SetSQL(const QString& sql);   // the dataset must be closed
    TBVParams& Params() { return params_; }
    TBVUpdateSQL* UpdateObject() { return update_.get(); }
    void SetUpdateObject(std::unique_ptr<TBVUpdateSQL> u);
    // Other names under which statement parameters find a field (a column selected under an
    // alias is written under its column name).
    void AddParamAlias(const QString& name, const QString& fieldName);

    // -- fields --
    std::deque<TFieldDef>& FieldDefs() { return fieldDefs_; }
    // Creates persistent fields from the statement's columns (the dataset must be closed).
    void CreateFieldsFromQuery();
    TBVField* AddField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    void ClearFields();
    int FieldCount() const { return int(fields_.size()); }
    TBVField* Fields(int i) const { return fields_.at(size_t(i)).get(); }
    TBVField* FindField(const QString& name) const;
    TBVField& FieldByName(const QString& name) const;   // raises when missing

    // -- state --
    void Open();
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool a) { a ? Open() : Close(); }
    TDataSetState State() const { return state_; }
    bool Modified() const { return modified_; }

    // -- navigation --
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    // Rows read so far (Last or FetchAll read every row), plus those appended.
    int RecordCount() const;
    int RecNo() const;   // 1-based; 0 when empty
    void SetRecNo(int recNo);
    void FetchAll();
    bool AllFetched() const { return !cursor_; }
    // Reads up to 'count' more rows; answers how many came.
    int FetchMore(int count);

    TBookmark GetBookmark() const { return RecNo(); }
    bool BookmarkValid(TBookmark b);
    void GotoBookmark(TBookmark b);

    bool Locate(const QString& fieldNames, const QVariant& values, int options = 0);
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // -- editing --
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    // Reads the current row again from the database (the refresh statement).
    void RefreshRecord();
    // Runs the query again and returns to the same record number.
    void Refresh();
    // Removes every row (memory datasets; a query dataset's rows are dropped locally).
    void EmptyRows();

    // -- grids and controls --
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return controlsDisabled_ > 0; }
    // The value, display text and edit text of a field on any row, without moving the cursor.
    QVariant RawValueAt(int row, int field);
    QString DisplayTextAt(int row, int field);

    // -- events (a handler may throw EAbort to stop the step) --
    using TDataSetNotifyEvent = std::function<void(TBVDataset&)>;
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnCalcFields, OnNewRecord;

    // Internal: the row that field reads and writes go to.
    QVariant& slot(int field);
    const QVariant* slotPtr(int field) const;
    QVariant oldSlot(int field) const;
    void fieldWritten(TBVField& f);

Q_SIGNALS:
    // Rows reset (open, close, refresh, controls enabled again).
    void DataSetChanged();
    // Rows appended at the end by reading further.
    void RowsFetched(int first, int last);
    void RowInserted(int row);
    void RowRemoved(int row);
    void RowChanged(int row);
    void CurrentChanged();
    void StateChanged();

private:
    using Row = std::vector<QVariant>;
    struct Prepared {
        QString sql;
        quint64 generation = 0;
        std::unique_ptr<TBVStatement> stmt;
        QStringList names;
    };

    void checkActive() const;
    void startInsert(bool append);
    void checkConnection() const;
    void fire(const TDataSetNotifyEvent& e) { if (e) e(*this); }
    void doBeforeScroll() { fire(BeforeScroll); }
    void doAfterScroll();
    bool fetchOne();
    bool fetchTo(int index);
    void bindColumns(const std::vector<TBVColumnInfo>& cols);
    void calcRow(Row& row);
    bool hasCalc() const { return calcCount_ > 0; }
    Row newRow() const;
    void reindex();
    Prepared& prepared(Prepared& p, const QString& sql);
    qint64 runUpdate(Prepared& p, const QString& sql, const Row* newValues, const Row* oldValues,
                     std::vector<QVariant>* returning = nullptr);
    QVariant paramFor(const QString& upperName, const Row* newValues, const Row* oldValues, bool& found) const;
    int fieldForName(const QString& upperName) const;
    void notifyReset();
    void closeCursor();
    bool matches(int row, const QList<int>& fields, const QVariantList& values, int options);

    std::shared_ptr<TBVConnection> connection_;
    QString sql_;
    TBVParams params_;
    std::unique_ptr<TBVUpdateSQL> update_;
    QHash<QString, QString> aliasTargets_;

    std::deque<TFieldDef> fieldDefs_;
    std::vector<std::unique_ptr<TBVField>> fields_;
    QHash<QString, int> fieldIndex_;
    bool defaultFields_ = false;   // fields made at open from the columns (not persistent)
    int calcCount_ = 0;
    std::vector<int> colToField_;   // column index -> field index (-1: not shown)
    bool identityLayout_ = false;

    std::unique_ptr<TBVStatement> selectStmt_;
    std::unique_ptr<TBVCursor> cursor_;
    std::vector<QVariant> fetchBuf_;
    std::vector<Row> rows_;
    int cur_ = -1;
    bool eof_ = true, bof_ = true;
    TDataSetState state_ = dsInactive;
    bool modified_ = false;
    Row editBuf_;
    int insertPos_ = -1;
    Row* override_ = nullptr;   // a row read outside the cursor (calculations, grids)
    Row* activeRow();
    const Row* activeRow() const;
    void openInternal();
    QString selectSql_;
    quint64 selectGen_ = 0;
    QStringList selectNames_;
    QString selectParamKey_;
    int controlsDisabled_ = 0;
    Prepared insertStmt_, modifyStmt_, deleteStmt_, refreshStmt_;
};

// A data source: what grids and data-aware controls attach to.
class TBVDataSource : public QObject {
    Q_OBJECT
public:
    explicit TBVDataSource(TBVDataset* dataset = nullptr, QObject* parent = nullptr) : QObject(parent), DataSet(dataset) {}
    TBVDataset* DataSet;
};
