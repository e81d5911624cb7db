/*
 * Shows a prepared report in a modal dialog, with one row of buttons for paging, zoom, print,
 * two-copy print, e-mail, save and close. Every button sends its object name to Event, which
 * changes the page or zoom or runs an action, and then calls showPage and Update. Executar builds
 * the window, prepares the pages, runs the dialog and tears everything down when the dialog
 * closes. Printing and mailing go through replaceable senders held in function statics, and one
 * shared mutex guards both of them.
 */
#include "libreportpreview.h"
#include "libTheme.h"

#include "libDialogSeam.h"
#include "libDialogs.h"
#include "libEmail.h"
#include "libForms.h"
#include "libIcons.h"
#include "libInterface.h"
#include "libfiles.h"
#include "libreportexport.h"
#include "libtrace.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

namespace {

// A function-local static, built on first use; it guards both printerHolder and mailSender.
std::mutex& seamMutex()
{
    static std::mutex m;
    return m;
}
TBVReportMailSender defaultMailSender()
{
    // The default sender hands the message straight to MailEnviar.
    return [](const QString& to, const QString& tmpl, const QStringList& files) { MailEnviar(to, tmpl, files); };
}
TBVReportMailSender& mailSender()
{
    // Set once to the default; SetReportMailSender replaces it under seamMutex.
    static TBVReportMailSender s = defaultMailSender();
    return s;
}

// Prints pages on a Qt printer.
class TBVQtReportPrinter : public TBVReportPrinter {
public:
    // Returns false when there are no pages, when a dialog is asked for in scripted mode, when the
    // dialog is cancelled, or when the painter cannot begin; otherwise it returns the result of
    // ending the painter.
    bool Print(const TBVReportPages& pages, const QString& printerName, bool showDialog) override
    {
        if (pages.Pages.empty())
            return false;
        QPrinter printer(QPrinter::HighResolution);
        if (!printerName.isEmpty())
            printer.setPrinterName(printerName);
        printer.setFullPage(true);
        printer.setDocName(pages.Title);
        auto sizeOf = [](const TBVRPage& pg) {
            // ExactMatch keeps the page's own millimetre size instead of snapping it to the
            // nearest standard paper.
            return QPageSize(pg.SizeMM, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        };
        // The first page's size is set before the dialog opens, so the dialog starts with that
        // paper.
        printer.setPageSize(sizeOf(pages.Pages.front()));
        // Full page with zero margins makes paperRect cover the whole sheet, so each page is
        // painted edge to edge.
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (showDialog) {
            // Under a scripted dialog provider nothing is shown and nothing is printed.
            if (DialogProvider()->Scripted())
                return false;
            QPrintDialog dialog(&printer);
            if (dialog.exec() != QDialog::Accepted)
                return false;
        }
        QPainter p;
        if (!p.begin(&printer))
            return false;
        for (size_t i = 0; i < pages.Pages.size(); ++i) {
            if (i > 0) {
                // The size must be set before newPage so the new sheet takes this page's own size.
                printer.setPageSize(sizeOf(pages.Pages[i]));
                printer.newPage();
            }
            // PaintReportPage scales the page's units to the width of this device-pixel rectangle.
            PaintReportPage(p, pages.Pages[i], printer.paperRect(QPrinter::DevicePixel));
        }
        return p.end();
    }
};

std::shared_ptr<TBVReportPrinter>& printerHolder()
{
    // Starts as the Qt printer; SetReportPrinter swaps it.
    static std::shared_ptr<TBVReportPrinter> p = std::make_shared<TBVQtReportPrinter>();
    return p;
}

// Draws the current page at the zoom.
class TBVPageView : public QWidget {
public:
    explicit TBVPageView(TBVReportPreview* owner) : owner_(owner) { setAttribute(Qt::WA_OpaquePaintEvent, false); }
    QSize pixelSize() const
    {
        // A 1x1 size when there are no pages keeps the widget from ever being empty.
        if (owner_->PageCount() == 0)
            return QSize(1, 1);
        // CurrentPage is 1-based. Zoom is a percentage, so a page 800 units wide at zoom 150 is
        // drawn 1200 pixels wide.
        const QSizeF s = owner_->Pages().Pages[size_t(owner_->CurrentPage() - 1)].SizeUnits() * owner_->Zoom() / 100.0;
        return s.toSize();
    }
    // The extra 20 pixels give the 10-pixel border that paintEvent leaves around the page.
    QSize sizeHint() const override { return pixelSize() + QSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (owner_->PageCount() == 0)
            return;
        const QSize s = pixelSize();
        // Centred across the width but never closer than 10 pixels to the left edge; always 10
        // pixels from the top.
        const QRect target(std::max(10, (width() - s.width()) / 2), 10, s.width(), s.height());
        p.fillRect(target, Qt::white);
        PaintReportPage(p, owner_->Pages().Pages[size_t(owner_->CurrentPage() - 1)], target);
    }

private:
    TBVReportPreview* owner_;
};

} // namespace

// A null printer puts back the default Qt printer.
void SetReportPrinter(std::shared_ptr<TBVReportPrinter> printer)
{
    std::lock_guard lock(seamMutex());
    printerHolder() = printer ? printer : std::make_shared<TBVQtReportPrinter>();
}

std::shared_ptr<TBVReportPrinter> ReportPrinter()
{
    // Returns a copy of the shared pointer, so the caller keeps its printer alive even if another
    // one is set meanwhile.
    std::lock_guard lock(seamMutex());
    return printerHolder();
}

void SetReportMailSender(TBVReportMailSender sender)
{
    std::lock_guard lock(seamMutex());
    // An empty function puts back the default sender.
    mailSender() = sender ? std::move(sender) : defaultMailSender();
}

TBVReportPreview::TBVReportPreview() = default;

TBVReportPreview::~TBVReportPreview()
{
    // The filter is removed before the dialog is deleted, so it no longer reaches this object.
    if (form_)
        form_->removeEventFilter(this);
    delete form_;
}

// PDF comes first, matching the default extension that askFileName passes.
QString TBVReportPreview::SaveFilter()
{
    return QStringLiteral("Arquivo PDF (*.pdf);;Arquivo RTF (*.rtf);;Planilha do Excel 97-2003 (*.xls);;"
                          "Planilha do Excel (*.xlsx);;Página HTML (*.htm)");
}

// The dialog has no parent; form_ owns it, and every widget below is parented under it, so
// deleting form_ frees them all.
void TBVReportPreview::buildWindow()
{
    form_ = new QDialog(nullptr);
    form_->setObjectName("TBVReportPreview");
    form_->setWindowTitle("Relatório");
    form_->installEventFilter(this);
    auto* main = new QVBoxLayout(form_);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    auto* top = new QWidget(form_);
    top->setObjectName("pnTop");
    top->setFixedHeight(70);
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(3);
    // made right to left; shown left to right
    struct B {
        const char* caption;
        const char* name;
        int icon;
    };
    // Event compares against these object names, so renaming one breaks that button.
    static const B buttons[] = {{"PRIMEIRA", "btFirst", 15}, {"ANTERIOR", "btPrior", 17}, {"PRÓXIMA", "btNext", 18},
        {"ÚLTIMA", "btLast", 16}, {"ZOOM +", "btZoomPlus", 19}, {"ZOOM -", "btZoomMinus", 20},
        {"IMPRIME", "btPrint", 21}, {"2 VIAS", "btDouble", 22}, {"E-MAIL", "btMail", 23}, {"SALVAR", "btSave", 26},
        {"FECHAR", "btClose", 27}};
    for (const B& b : buttons) {
        auto* bt = new QToolButton(top);
        bt->setObjectName(QString::fromUtf8(b.name));
        bt->setToolTip(QString::fromUtf8(b.caption));
        bt->setFixedSize(70, 70);
        IconLoad(bt, b.icon);
        // The caption becomes the button text only when no icon loaded.
        if (bt->icon().isNull())
            bt->setText(QString::fromUtf8(b.caption));
        else
            bt->setIconSize(QSize(48, 48));
        // The name is captured by value, so each click dispatches by the button's own name.
        const QString name = bt->objectName();
        QObject::connect(bt, &QToolButton::clicked, this, [this, name] { Event(name); });
        tl->addWidget(bt);
    }
    tl->addStretch(1);
    main->addWidget(top);

    auto* title = new QLabel("PRÉ-VISUALIZANDO", form_);
    title->setObjectName("pnTitle");
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    main->addWidget(title);

    scroll_ = new QScrollArea(form_);
    scroll_->setObjectName("PreviewControl");
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The page view reads pages_, page_ and zoom_ through this object's accessors.
    pageView_ = new TBVPageView(this);
    scroll_->setWidget(pageView_);
    main->addWidget(scroll_, 1);

    auto* bottom = new QWidget(form_);
    bottom->setFixedHeight(28);
    auto* bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(3, 0, 3, 0);
    bl->setSpacing(3);
    // PageLabel and ZoomLabel are nulled again when the window closes, and Update checks them for
    // that reason.
    PageLabel = new QLabel("página", bottom);
    PageLabel->setObjectName("PageLabel");
    PageLabel->setFixedWidth(200);
    ZoomLabel = new QLabel("zoom", bottom);
    ZoomLabel->setObjectName("ZoomLabel");
    ZoomLabel->setFixedWidth(200);
    bl->addWidget(PageLabel, 0, Qt::AlignVCenter | Qt::AlignLeft);
    bl->addWidget(ZoomLabel, 0, Qt::AlignVCenter | Qt::AlignLeft);
    bl->addStretch(1);
    main->addWidget(bottom);
}

// Returns at once when already Busy or when there is no Report. The Clear guard runs on every exit
// from the lambda: it deletes the window, nulls the labels and clears Busy.
void TBVReportPreview::Executar()
{
    guarded([&] {
        if (Busy || !Report)
            return;
        Busy = true;
        struct Clear {
            TBVReportPreview* p;
            ~Clear()
            {
                if (p->form_)
                    p->form_->removeEventFilter(p);
                delete p->form_;
                p->form_ = nullptr;
                p->PageLabel = p->ZoomLabel = nullptr;
                p->Busy = false;
            }
        } clear{this};
        buildWindow();
        // Every run prepares fresh pages and starts over at page 1 and 100% zoom.
        pages_ = Report->Prepare();   // the data's controls are frozen while it prepares
        zoom_ = 100;
        page_ = 1;
        showPage();
        Update();
        if (QScreen* s = QGuiApplication::primaryScreen())
            form_->setGeometry(s->availableGeometry());
        form_->setWindowState(Qt::WindowMaximized);
        ApplyThemeObject().TitleBarCreate(form_, "Relatório", true);
        ApplyThemeObject().SetThemeToControls(form_);
        // Blocks until the dialog closes through FECHAR, Escape or the window's own close button.
        form_->exec();
    });
}

void TBVReportPreview::showPage()
{
    if (!pageView_)
        return;
    // pageView_ is only ever created as a TBVPageView. Resizing it to its hint lets the scroll
    // area's scrollbars follow the page and zoom.
    pageView_->resize(static_cast<TBVPageView*>(pageView_)->sizeHint());
    pageView_->update();
}

void TBVReportPreview::Update()
{
    guardedNoDepth([&] {
        // The labels exist only while the window is open.
        if (PageLabel)
            PageLabel->setText("Página " + QString::number(page_) + " de " + QString::number(pages_.Count()));
        if (ZoomLabel)
            ZoomLabel->setText("Zoom: " + QString::number(zoom_) + "%");
    });
}

bool TBVReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Only key releases on the dialog itself are handled. Every key is passed to ProcessKeyDown
    // with the focused widget, and Escape also closes the dialog and consumes the event.
    if (form_ && watched == static_cast<QObject*>(form_) && event->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        int key = k->key();
        guardedNoDepth([&] { ProcessKeyDown(QApplication::focusWidget(), key, k->modifiers()); });
        if (key == Qt::Key_Escape) {
            form_->reject();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QString TBVReportPreview::askFileName()
{
    QString result;
    // An empty result means the dialog was cancelled.
    DialogSave(SaveFilter(), "pdf", QString(), "*.pdf", result);
    return result;
}

// Page moves are clamped to 1 through max(count, 1): NEXT on page 3 of 3 stays on 3, and with no
// pages LAST gives 1. Zoom moves in steps of 10 within 10..500.
void TBVReportPreview::Event(const QString& name)
{
    guarded([&] {
        const int count = pages_.Count();
        if (name == "btFirst")
            page_ = 1;
        else if (name == "btPrior")
            page_ = std::max(1, page_ - 1);
        else if (name == "btNext")
            page_ = std::min(std::max(count, 1), page_ + 1);
        else if (name == "btLast")
            page_ = std::max(count, 1);
        else if (name == "btZoomPlus")
            zoom_ = std::min(zoom_ + 10, 500);
        else if (name == "btZoomMinus")
            zoom_ = std::max(zoom_ - 10, 10);
        else if (name == "btPrint") {
            // Zoom and title are reset before printing, so the preview also shows 100% afterwards.
            zoom_ = 100;
            pages_.Title = "Relatório";
            ReportPrinter()->Print(pages_, Report ? Report->PrinterName : QString(), true);
        } else if (name == "btDouble")
            printDouble();
        else if (name == "btMail") {
            // The sender is copied under the lock and called outside it, so a sender that calls
            // SetReportMailSender does not wait on the non-recursive mutex. The PDF is deleted
            // right after the sender returns, so the sender must finish with the file before then.
            const QString file = FileDirTemp() + "relatorio.pdf";
            if (ReportExportPDF(pages_, file)) {
                TBVReportMailSender sender;
                {
                    std::lock_guard lock(seamMutex());
                    sender = mailSender();
                }
                if (sender)
                    sender(MailTo, MailTemplate, {file});
                QFile::remove(file);
            }
        } else if (name == "btSave") {
            zoom_ = 100;
            pages_.Title = "Relatório";
            // A blank name means nothing is saved; the export's result is not checked.
            const QString file = askFileName();
            if (!file.trimmed().isEmpty())
                ReportExportFile(pages_, file);
        } else if (name == "btClose") {
            if (form_)
                form_->reject();
        }
        showPage();
        Update();
    });
}

// Two copies of one portrait page go on one sheet. For custom paper the sheet is A4, 297/25.4*150
// = 1754 pixels high, so half = 877. Otherwise the sheet is the page's own size, and any non-white
// pixel in its lower half refuses the print.
void TBVReportPreview::printDouble()
{
    if (pages_.Landscape) {
        DialogError("Não é possível imprimir relatórios em 2 vias na mesma página caso a orientação da página esteja "
                    "em paisagem!");
        return;
    }
    if (pages_.Count() > 1) {
        DialogError("Só é possível imprimir relatórios em 2 vias na mesma página caso o relatório só tenha 1 página!");
        return;
    }
    if (pages_.Count() == 0)
        return;
    const double dpi = 150;
    const TBVRPage& page = pages_.Pages.front();
    const QImage img = RenderReportPageImage(page, dpi);
    const QSizeF sheetMM = pages_.CustomPaper ? QSizeF(210, 297) : page.SizeMM;
    const int sheetH = pages_.CustomPaper ? int(std::lround(297 / 25.4 * dpi)) : img.height();
    const int half = int(sheetH * 0.5);
    if (!pages_.CustomPaper) {
        for (int y = half; y < img.height(); ++y) {
            // Only the colour bits are compared, so alpha is ignored. Column 0 is skipped.
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 1; x < img.width(); ++x)
                if ((line[x] & 0x00FFFFFF) != 0x00FFFFFF) {
                    DialogError("O relatório ultrapassa a metade da página, não é possível imprimir duas vias numa "
                                "mesma página!");
                    return;
                }
        }
    }
    QImage sheet(img.width(), sheetH, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The whole page image is squeezed into each half, and the second copy starts one pixel
        // below the fold.
        p.drawImage(QRect(0, 0, sheet.width(), half), img);
        p.drawImage(QRect(0, half + 1, sheet.width(), sheetH - half - 1), img);
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        // The dotted fold line stops 60 pixels short of each edge.
        p.drawLine(60, half, sheet.width() - 60, half);
    }
    TBVReportPages out;
    out.Title = pages_.Title;
    TBVRPage pg;
    pg.SizeMM = sheetMM;
    TBVRItem it;
    it.kind = TBVRItem::Image;
    it.image = sheet;
    // The sheet image covers the whole page in report units.
    it.rect = QRectF(QPointF(0, 0), pg.SizeUnits());
    pg.Items.push_back(it);
    out.Pages.push_back(pg);
    ReportPrinter()->Print(out, Report ? Report->PrinterName : QString(), true);
}

// Works on Report directly rather than on the preview's pages. It returns false when there is no
// report, when the name is still blank after asking, when no pages are prepared, or when the
// export fails. Setting Report->Title changes the report itself.
bool TBVReportPreview::Exportar(const QString& fileName)
{
    return guarded(false, [&] {
        if (!Report)
            return false;
        QString name = fileName.trimmed();
        if (name.isEmpty())
            name = askFileName();
        if (name.trimmed().isEmpty())
            return false;
        Report->Title = "Relatório";
        const TBVReportPages pages = Report->Prepare();
        if (pages.Pages.empty())
            return false;
        return ReportExportFile(pages, name);
    });
}
