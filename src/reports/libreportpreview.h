#pragma once
// The report preview window: pages and zooms through a prepared report, prints it, prints two
// copies of a one-page report on one sheet, saves it (PDF, RTF, XLS, XLSX, HTML) and e-mails it as
// a PDF. Exportar saves a report to a file without the window.
#include "libreport.h"

#include <QObject>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QLabel;
class QWidget;
class QScrollArea;

// Sends a report attachment by e-mail (recipient, template name, attachment files).
using TBVReportMailSender = std::function<void(const QString&, const QString&, const QStringList&)>;
void SetReportMailSender(TBVReportMailSender sender);

class TBVReportPreview : public QObject {
    Q_OBJECT
public:
    TBVReportPreview();
    ~TBVReportPreview() override;

    TBVRReport* Report = nullptr;
    QString MailTo;
    QString MailTemplate;
    bool Busy = false;

    void Executar();
    bool Exportar(const QString& fileName);
    void Update();
    void Event(const QString& buttonName);

    // State of the open window.
    QDialog* Window() const { return form_; }
    QLabel* PageLabel = nullptr;
    QLabel* ZoomLabel = nullptr;
    int Zoom() const { return zoom_; }
    int CurrentPage() const { return page_; }
    int PageCount() const { return pages_.Count(); }
    const TBVReportPages& Pages() const { return pages_; }

    // The filter list of the save dialog.
    static QString SaveFilter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void showPage();
    void printDouble();
    QString askFileName();

    QDialog* form_ = nullptr;
    QWidget* pageView_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    TBVReportPages pages_;
    int zoom_ = 100;
    int page_ = 1;
};
