// The preview window: navigation, zoom, the two-copies rules, printing, e-mail and export.
#include "libreport.h"
#include "libreportpreview.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <thread>

namespace {

// Records every print request instead of sending it on: jobs[i] keeps the pages of the i-th call
// and dialogs[i] whether that call asked for the print dialog, so both vectors grow together;
// returning true reports each job as printed.
struct RecordingPrinter : TBVReportPrinter {
    std::vector<TBVReportPages> jobs;
    std::vector<bool> dialogs;
    bool Print(const TBVReportPages& pages, const QString&, bool showDialog) override
    {
        jobs.push_back(pages);
        dialogs.push_back(showDialog);
        return true;
    }
};

// Each test installs a fresh RecordingPrinter as the report printer, so job counts start at zero;
// TearDown clears the printer and the mail sender before the base teardown, so a hook set by one
// test does not reach the next.
class PreviewTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        printer_ = std::make_shared<RecordingPrinter>();
        SetReportPrinter(printer_);
    }
    void TearDown() override
    {
        SetReportPrinter(nullptr);
        SetReportMailSender(nullptr);
        MercatorTest::TearDown();
    }
    // A report of n lines of detail text, each band h units high.
    void build(TBVReport& r, TBVReportPageType type, int lines, int height = 0)
    {
        r.PageType = type;
        r.Title = "PREVIA";
        // An ASSERT inside this helper returns only from build, not from the calling test, so a
        // failed CreateReport leaves the test running on an empty report.
        ASSERT_TRUE(r.CreateReport());
        for (int i = 0; i < lines; ++i) {
            // Every line gets its own summary band holding one text control at top 1, spanning the
            // full width (100); with a height such as 900 each band takes a page.
            r.CreateBand(btSummary, false, height);
            r.CreateControl("LINHA " + QString::number(i + 1), raLeft, 1, 0, 100, TBVReportControlType::rctText);
        }
    }
    // Opens the preview of the job and runs the steps while the window is shown.
    void withPreview(TBVReport& r, const std::function<void(TBVReportPreview&)>& steps)
    {
        TBVReportPreview preview;
        preview.Report = r.Report.get();
        // Executar shows the window and runs its own event loop, so this zero-delay timer fires
        // only once the window is up; capturing preview by reference holds because Executar does
        // not return before the window closes.
        QTimer::singleShot(0, [&] {
            steps(preview);
            // The steps may leave the window open; rejecting it is what lets Executar return,
            // otherwise the test would wait forever.
            if (preview.Window())
                preview.Window()->reject();
        });
        preview.Executar();
        // Once Executar returns, the preview must no longer be busy and must have released its
        // window.
        EXPECT_FALSE(preview.Busy);
        EXPECT_EQ(preview.Window(), nullptr);
    }
    std::shared_ptr<RecordingPrinter> printer_;
};

TEST_F(PreviewTest, NavigationZoomAndLabels)
{
    TBVReport r;
    // With 900-unit bands each line takes a page, so five lines give the five pages counted below.
    build(r, TBVReportPageType::rptInteira, 5, 900);   // one band a page
    withPreview(r, [&](TBVReportPreview& p) {
        ASSERT_NE(p.Window(), nullptr);
        EXPECT_EQ(p.Window()->windowTitle(), "Relatório");
        EXPECT_EQ(p.Window()->findChild<QLabel*>("pnTitle")->text(), "PRÉ-VISUALIZANDO");
        for (const char* b : {"btClose", "btSave", "btMail", "btDouble", "btPrint", "btZoomMinus", "btZoomPlus", "btLast",
                 "btNext", "btPrior", "btFirst"})
            EXPECT_NE(p.Window()->findChild<QToolButton*>(b), nullptr) << b;
        EXPECT_EQ(p.PageLabel->text(), "Página 1 de 5");
        EXPECT_EQ(p.ZoomLabel->text(), "Zoom: 100%");
        // Both the real toolbar click and Event by name are exercised; zoom moves in 10-point
        // steps, so 100 becomes 110, and two steps down give 90.
        p.Window()->findChild<QToolButton*>("btZoomPlus")->click();
        EXPECT_EQ(p.ZoomLabel->text(), "Zoom: 110%");
        p.Event("btZoomMinus");
        p.Event("btZoomMinus");
        EXPECT_EQ(p.ZoomLabel->text(), "Zoom: 90%");
        p.Event("btNext");
        EXPECT_EQ(p.PageLabel->text(), "Página 2 de 5");
        // Navigation is clamped: Next after Last stays on page 5, and Prior after First below
        // stays on page 1.
        p.Event("btLast");
        p.Event("btNext");
        EXPECT_EQ(p.PageLabel->text(), "Página 5 de 5");
        p.Event("btPrior");
        EXPECT_EQ(p.PageLabel->text(), "Página 4 de 5");
        p.Event("btFirst");
        p.Event("btPrior");
        EXPECT_EQ(p.PageLabel->text(), "Página 1 de 5");
        // two copies on one sheet need a one-page report
        p.Event("btDouble");
        EXPECT_EQ(dialogs_->LastText(),
            "Só é possível imprimir relatórios em 2 vias na mesma página caso o relatório só tenha 1 página!");
        // Printing from the preview sends all five pages as one job and, for a full page, asks for
        // the print dialog.
        p.Event("btPrint");
        ASSERT_EQ(printer_->jobs.size(), 1u);
        EXPECT_EQ(printer_->jobs[0].Count(), 5);
        EXPECT_TRUE(printer_->dialogs[0]);
    });
}

TEST_F(PreviewTest, TwoCopiesRules)
{
    {
        TBVReport r;
        // A landscape page is refused for two copies, whatever its length.
        build(r, TBVReportPageType::rptPaisagem, 1);
        withPreview(r, [&](TBVReportPreview& p) { p.Event("btDouble"); });
        EXPECT_EQ(dialogs_->LastText(), "Não é possível imprimir relatórios em 2 vias na mesma página caso a orientação "
                                        "da página esteja em paisagem!");
    }
    {
        TBVReport r;
        build(r, TBVReportPageType::rptInteira, 1);
        // This band holds a control at top 700, below the middle of the page, which makes the
        // one-page report too tall for half a sheet; the refusal leaves the printer untouched.
        r.CreateBand(btSummary, false, 0);
        r.CreateControl("ABAIXO", raLeft, 700, 0, 50, TBVReportControlType::rctText);   // below the middle
        withPreview(r, [&](TBVReportPreview& p) { p.Event("btDouble"); });
        EXPECT_EQ(dialogs_->LastText(),
            "O relatório ultrapassa a metade da página, não é possível imprimir duas vias numa mesma página!");
        EXPECT_TRUE(printer_->jobs.empty());
    }
    // Cleared so the check inside the loop sees only the messages raised there.
    dialogs_->Clear();
    // Full and half pages with three short lines both fit half a sheet, so two copies print at
    // once with no message.
    for (auto type : {TBVReportPageType::rptInteira, TBVReportPageType::rptMeia}) {
        // printer_ lives for the whole test, so each pass empties it to look at its own job only.
        printer_->jobs.clear();
        TBVReport r;
        build(r, type, 3);
        withPreview(r, [&](TBVReportPreview& p) { p.Event("btDouble"); });
        EXPECT_TRUE(dialogs_->Texts().isEmpty()) << dialogs_->Texts().join("|").toStdString();
        ASSERT_EQ(printer_->jobs.size(), 1u);
        const TBVRPage& sheet = printer_->jobs[0].Pages.at(0);
        EXPECT_DOUBLE_EQ(sheet.SizeMM.width(), 210);
        // Both page types come out as one A4 portrait sheet of 210 × 297 mm, holding a single
        // image with both copies.
        EXPECT_DOUBLE_EQ(sheet.SizeMM.height(), 297);   // a half page prints two halves on one A4 sheet
        ASSERT_EQ(sheet.Items.size(), 1u);
        const QImage img = sheet.Items[0].image;
        // the copy is drawn in both halves
        auto inked = [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < img.width(); ++x)
                    if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                        return true;
            return false;
        };
        // The first copy must leave ink in the top quarter of the image.
        EXPECT_TRUE(inked(0, img.height() / 4));
        // The second copy must leave ink in the third quarter; starting two rows past the middle
        // keeps anything drawn on the midline itself out of the count.
        EXPECT_TRUE(inked(img.height() / 2 + 2, img.height() * 3 / 4));
    }
}

TEST_F(PreviewTest, MailEscAndBusy)
{
    // Seeded with "x" so that the empty strings expected later prove the sender replaced them.
    QString to = "x", tmpl = "x";
    QStringList files;
    bool existed = false;
    // The hook records the arguments of the send and checks the attachment on disk right then,
    // since the preview deletes it afterwards.
    SetReportMailSender([&](const QString& t, const QString& m, const QStringList& f) {
        to = t;
        tmpl = m;
        files = f;
        existed = !f.isEmpty() && QFile::exists(f[0]);
    });
    TBVReport r;
    build(r, TBVReportPageType::rptInteira, 2);
    int opened = 0;
    // Fires once PreviewReport has shown its window; the visible dialog named TBVReportPreview is
    // picked from the top-level widgets.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            if (!d || w->objectName() != "TBVReportPreview" || !d->isVisible())
                continue;
            ++opened;
            r.PreviewReport("segunda@teste");   // the job is busy: nothing happens
            // Mailing with no recipient and no template hands the sender a single file,
            // Temp/relatorio.pdf.
            d->findChild<QToolButton*>("btMail")->click();
            // Escape is sent as a key release, not a press, and closes the preview here.
            QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d, &esc);
        }
    });
    // Blocks until Escape closes the window; opened must then be 1, so the busy call inside the
    // timer added no window.
    r.PreviewReport();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(r.Busy);
    EXPECT_EQ(to, "");
    EXPECT_EQ(tmpl, "");
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith("Temp/relatorio.pdf"));
    EXPECT_TRUE(existed);
    // The attachment existed at send time and is gone now, so the preview deletes it after
    // sending.
    EXPECT_FALSE(QFile::exists(files[0]));   // removed after sending
}

TEST_F(PreviewTest, ExportarWithoutWindow)
{
    TBVReport r;
    build(r, TBVReportPageType::rptInteira, 2);
    // No Executar here: Exportar writes the file without ever showing a window.
    TBVReportPreview p;
    p.Report = r.Report.get();
    const QString file = rootPath("boleto.pdf");
    EXPECT_TRUE(p.Exportar(file));
    QProcess pr;
    // "-" makes pdftotext write to standard output, read back below.
    pr.start("pdftotext", {file, "-"});
    pr.waitForFinished();
    EXPECT_TRUE(pr.readAllStandardOutput().contains("LINHA 2"));
    // A name of only spaces counts as cancelled: false is returned and nothing is written.
    EXPECT_FALSE(p.Exportar("   "));   // a cancelled name saves nothing
}

} // namespace

namespace {

TEST_F(PreviewTest, SaveAsksForTheFileAndWritesItsFormat)
{
    TBVReport r;
    build(r, TBVReportPageType::rptInteira, 2);
    const QString file = rootPath("salvo.xlsx");
    // The queued answer becomes the result of the next dialog, so the save dialog returns a path
    // ending in .xlsx.
    dialogs_->Queue(QVariantMap{{"result", file}});
    withPreview(r, [&](TBVReportPreview& p) { p.Event("btSave"); });
    const auto requests = dialogs_->Requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().name, "DialogSave");
    // The dialog is offered *.pdf as the name and the PDF filter first, yet the extension of the
    // chosen path decides the format written.
    EXPECT_EQ(requests.last().values.value("filename").toString(), "*.pdf");
    EXPECT_TRUE(requests.last().values.value("filter").toString().startsWith("Arquivo PDF (*.pdf)"));
    QProcess f;
    // -b makes file print only the type, without the file name.
    f.start("file", {"-b", file});
    f.waitForFinished();
    EXPECT_TRUE(f.readAllStandardOutput().contains("Microsoft Excel 2007+"));
}

} // namespace

namespace {

TEST_F(PreviewTest, MailGoesThroughTheEmailWindow)
{
    TBVReport r;
    build(r, TBVReportPageType::rptInteira, 1);
    // No mail sender is set in this test, so btMail goes through the TFormEmail window, seen as a
    // dialog request.
    withPreview(r, [&](TBVReportPreview& p) { p.Event("btMail"); });
    bool asked = false;
    for (const auto& req : dialogs_->Requests())
        asked = asked || req.name == "TFormEmail";
    EXPECT_TRUE(asked);
    // The temporary PDF is deleted on this path too.
    EXPECT_FALSE(QFile::exists(rootPath("Temp/relatorio.pdf")));
}

} // namespace

namespace {

TEST_F(PreviewTest, PrintShowsTheDialogExceptForReceipts)
{
    // A full page and a receipt are printed straight from the report, without a preview window.
    for (auto type : {TBVReportPageType::rptInteira, TBVReportPageType::rptCupom}) {
        TBVReport r;
        build(r, type, 2);
        r.PrintReport();
        EXPECT_FALSE(r.Busy);
    }
    ASSERT_EQ(printer_->dialogs.size(), 2u);
    // Only the full page asks for the print dialog; the receipt, with CupomPaperWidth left as it
    // is, gets a page 74 mm wide.
    EXPECT_TRUE(printer_->dialogs[0]);
    EXPECT_FALSE(printer_->dialogs[1]);
    EXPECT_DOUBLE_EQ(printer_->jobs[1].Pages.at(0).SizeMM.width(), 74);
}

// Service threads print at the same time, each job with the header values it was created with.
TEST_F(PreviewTest, JobsOnSeveralThreads)
{
    std::vector<std::thread> threads;
    std::vector<QString> texts(3);
    for (int i = 0; i < 3; ++i) {
        // The values are global, but each TBVReport copies them when constructed, so setting them
        // for the next job does not touch one already made.
        SetReportHeaderValues({"", "EMPRESA " + QString::number(i), "", "", "", TBVReportHeader::rhLeft});
        // The shared_ptr is captured by value, so each thread keeps its own job alive.
        auto job = std::make_shared<TBVReport>();
        threads.emplace_back([this, job, i, &texts] {
            job->Title = "LISTA";
            job->PageType = TBVReportPageType::rptCupom;
            // Widths of 60, 70 and 80 mm, all above the 54 mm minimum.
            job->CupomPaperWidth = 60 + i * 10;
            // If CreateReport fails, this thread's slot stays empty and the checks below fail for
            // it.
            if (!job->CreateReport())
                return;
            job->CreateHeader();
            for (int k = 0; k < 200; ++k) {
                job->CreateBand(btSummary, false, 0);
                job->CreateControl("ITEM " + QString::number(k), raLeft, 1, 0, 100, TBVReportControlType::rctText);
            }
            // One file per thread, so no two jobs write the same PDF.
            const QString file = rootPath("t" + QString::number(i) + ".pdf");
            job->SaveReport(file);
            QProcess p;
            p.start("pdftotext", {file, "-"});
            p.waitForFinished();
            // texts was sized before the threads started and each thread writes only its own slot,
            // so no two threads touch the same element.
            texts[size_t(i)] = QString::fromUtf8(p.readAllStandardOutput());
        });
    }
    // Joined before texts is read or the header values are cleared.
    for (auto& t : threads)
        t.join();
    ClearReportHeaderValues();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(texts[size_t(i)].contains("EMPRESA " + QString::number(i))) << i;
        // ITEM 199 is the last of 200 bands, so the whole job reached the file.
        EXPECT_TRUE(texts[size_t(i)].contains("ITEM 199")) << i;
    }
}

} // namespace
