/*
 * Keeps the process-wide print-job provider behind a mutex and creates the dialog-based default on
 * first use.
 */
#include "libPrintJobSeam.h"

#include "libDialogSeam.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

#include <mutex>

namespace {
class TDefaultPrintJobProvider : public TBVPrintJobProvider {
public:
    bool SelectPrinter(QPrinter& printer) override
    {
        // Without widgets, or while dialogs are scripted, there is no dialog and false reads as
        // cancelled.
        if (DialogProvider()->Scripted() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    }
};

std::mutex gMutex;
std::shared_ptr<TBVPrintJobProvider> gProvider;
}

bool TBVPdfPrintJobProvider::SelectPrinter(QPrinter& printer)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(FileName);
    // Every job goes to the same file, so each one replaces the last.
    ++Jobs;
    return true;
}

void SetPrintJobProvider(std::shared_ptr<TBVPrintJobProvider> provider)
{
    std::lock_guard lock(gMutex);
    gProvider = std::move(provider);
}

std::shared_ptr<TBVPrintJobProvider> PrintJobProvider()
{
    std::lock_guard lock(gMutex);
    // Created lazily, so setting nullptr brings back the default at the next call.
    if (!gProvider) gProvider = std::make_shared<TDefaultPrintJobProvider>();
    return gProvider;
}
