#pragma once
// The print-job seam: where a print job goes. The GUI provider shows the platform's print dialog;
// the PDF provider sends every job to a PDF file (tests, exports). While the dialog seam is
// scripted (tests, the services mode) the default provider answers "cancelled" without a dialog.
#include <QString>

#include <memory>

class QPrinter;

class TBVPrintJobProvider {
public:
    virtual ~TBVPrintJobProvider() = default;
    // Prepares the printer for one job (the print dialog); false when the user cancelled.
    virtual bool SelectPrinter(QPrinter& printer) = 0;
};

class TBVPdfPrintJobProvider : public TBVPrintJobProvider {
public:
    explicit TBVPdfPrintJobProvider(const QString& fileName) : FileName(fileName) {}
    bool SelectPrinter(QPrinter& printer) override;
    QString FileName;
    int Jobs = 0;   // jobs sent so far
};

void SetPrintJobProvider(std::shared_ptr<TBVPrintJobProvider> provider);   // nullptr: the default
std::shared_ptr<TBVPrintJobProvider> PrintJobProvider();
