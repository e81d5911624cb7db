#pragma once
// What the report engine needs of the records it prints: a row count, a cursor set by row index,
// and field values by name (a null QVariant is a NULL field). Datasets are given to a report through
// this interface; TBVReportMemoryData is a small in-memory table for documents and tests.
// Also the formula evaluator of result controls: numbers, field names, + - * /, parentheses, and the
// aggregates SUM(x), COUNT, AVG(x), MIN(x), MAX(x).
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TBVReportData {
public:
    virtual ~TBVReportData() = default;
    virtual int RecordCount() const = 0;
    virtual void SetRecord(int index) = 0;
    virtual int Record() const = 0;
    virtual bool HasField(const QString& name) const = 0;
    // The value of the current record's field; a null QVariant when the field is NULL or unknown.
    virtual QVariant Value(const QString& name) const = 0;
    // Currency fields print with the currency format when their control has no mask.
    virtual bool IsCurrency(const QString& /*name*/) const { return false; }
    // The field's text when its control has no display mask.
    virtual QString DisplayText(const QString& name) const;
    // Controls bound to the data are frozen while a report runs over it.
    virtual void DisableControls() {}
    virtual void EnableControls() {}
};

class TBVReportMemoryData : public TBVReportData {
public:
    void AddField(const QString& name, bool currency = false);
    void AppendRow(const QVariantList& values);   // in field order; missing values are NULL
    void Empty() { rows_.clear(); record_ = 0; }

    int RecordCount() const override { return int(rows_.size()); }
    void SetRecord(int index) override { record_ = index; }
    int Record() const override { return record_; }
    bool HasField(const QString& name) const override { return indexOf(name) >= 0; }
    QVariant Value(const QString& name) const override;
    bool IsCurrency(const QString& name) const override;
    QStringList Fields() const { return fields_; }
    int DisableCount() const { return disabled_; }
    void DisableControls() override { ++disabled_; }
    void EnableControls() override { --disabled_; }

private:
    int indexOf(const QString& name) const;
    QStringList fields_;
    std::vector<bool> currency_;
    std::vector<QVariantList> rows_;
    int record_ = 0;
    int disabled_ = 0;
};

class TBVDataset;
class TBVDataSource;

// The records of a program dataset. The cursor's record is restored when the report is done.
class TBVReportDatasetData : public TBVReportData {
public:
    explicit TBVReportDatasetData(TBVDataset* dataset) : dataset_(dataset) {}
    int RecordCount() const override;
    void SetRecord(int index) override;
    int Record() const override;
    bool HasField(const QString& name) const override;
    // Numbers as double, dates as QDateTime, texts as QString; NULL as a null QVariant.
    QVariant Value(const QString& name) const override;
    bool IsCurrency(const QString& name) const override;
    QString DisplayText(const QString& name) const override;
    void DisableControls() override;
    void EnableControls() override;
    TBVDataset* DataSet() const { return dataset_; }

private:
    TBVDataset* dataset_;
    int savedRecNo_ = 0;
    int depth_ = 0;
};

// A parsed formula. Aggregates accumulate the rows given to Accumulate until Reset.
class TBVReportExpression {
public:
    explicit TBVReportExpression(const QString& formula);   // raises EBVError on a syntax error
    ~TBVReportExpression();
    TBVReportExpression(const TBVReportExpression&) = delete;
    TBVReportExpression& operator=(const TBVReportExpression&) = delete;

    bool HasAggregate() const;
    // Adds the current record to every aggregate of the formula.
    void Accumulate(const TBVReportData* data);
    void Reset();
    // The value: aggregates give their accumulated result, fields the current record's value.
    double Evaluate(const TBVReportData* data) const;

    struct Node;
private:
    std::unique_ptr<Node> root_;
    std::vector<Node*> aggregates_;
};
