#pragma once
// The rows of a data source shown as a bar chart in a maximised modal window that can be printed:
// one bar per record at X = the record number, its value over it, the label texts under the bars.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

class TBVDataSource;
class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QChart;
class QChartView;

class QKeyEvent;
class QPushButton;
class QRect;

class TBVChart : public QObject {
    Q_OBJECT
public:
    // DataSource: the data source of an open dataset, one bar per record. Shows the window
    // modally and frees everything after it closes; the dataset is left after its last record.
    void CreateBarChart(TBVDataSource* DataSource, const QString& ValueField, const QString& LabelField,
                        const QString& Title);

    // The drawing rectangle of a page: the page less a tenth on each side (integer division).
    static QRect PrintRect(int pageWidth, int pageHeight);

    // The window while it is shown (tests).
    QDialog* Form() const { return form_; }
    QChart* Chart() const { return chart_; }

    void FormKeyDown(QKeyEvent* event);
    void ButtonPrintClick();
    void ButtonCloseClick();
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
private:
    void CreateForm(const QString& title);
    void CreateListSource(TBVDataSource* source, const QString& labelField);
    void CreateDBSource(TBVDataSource* source, const QString& valueField, const QString& labelField);
    void DestroySources();
    void DestroyForm();

    QDialog* form_ = nullptr;
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QBarSeries* series_ = nullptr;
    QBarCategoryAxis* listSource_ = nullptr;   // the label texts of the bottom axis
    QBarSet* dbSource_ = nullptr;              // the bar values
    QPushButton* btprint_ = nullptr;
    QPushButton* btclose_ = nullptr;
};
