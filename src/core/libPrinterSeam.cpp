/*
 * Holds the process-wide printer provider under a mutex, creating the dialog-based default when
 * none is set.
 */
#include "libPrinterSeam.h"

#include "libDialogSeam.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

#include <mutex>

namespace {
class TDefaultPrinterProvider : public TBVPrinterProvider {
public:
    bool SelectPrinter(QPrinter& printer) override
    {
        // Returns false, read as cancelled, when dialogs are scripted or the application is not a
        // QApplication.
        if (DialogProvider()->Scripted() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    }
};

std::mutex gMutex;
std::shared_ptr<TBVPrinterProvider> gProvider;
}

bool TBVPdfPrinterProvider::SelectPrinter(QPrinter& printer)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(FileName);
    // FileName is reused, so each job overwrites the previous file.
    ++Jobs;
    return true;
}

void SetPrinterProvider(std::shared_ptr<TBVPrinterProvider> provider)
{
    std::lock_guard lock(gMutex);
    gProvider = std::move(provider);
}

std::shared_ptr<TBVPrinterProvider> PrinterProvider()
{
    std::lock_guard lock(gMutex);
    if (!gProvider) gProvider = std::make_shared<TDefaultPrinterProvider>();
    // The shared_ptr keeps the provider alive for the caller even if another is installed
    // meanwhile.
    return gProvider;
}
