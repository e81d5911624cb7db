/*
 * Builds a report layout step by step and sends it to preview, printing or file export. TBVReport
 * is a stateful builder: CreateReport makes the TBVRReport and resets the current band, grid,
 * group, font and line position. CreateBand, CreateGrid and StartGroup then add containers, and
 * CreateControl places controls in the current one, sized with font metrics. Hooks on the report
 * and its bands adjust cupom paper and hide controls bound to null fields at print time. Preview,
 * print and save do nothing before CreateReport; FreeReport drops the report and every raw pointer
 * into it.
 */
#include "libreport.h"

#include "libDialogSeam.h"
#include "libfiles.h"
#include "libformat.h"
#include "libinifile.h"
#include "libreportexport.h"
#include "libreportpreview.h"
#include "libtrace.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPrinterInfo>

#include <cmath>
#include <mutex>

void SetDefaultPageType()
{
    // The page type comes from the "formatopadrao" key of the "geral" section in impressao.ini,
    // converted by name to the enum.
    guardedNoDepth([&] {
        SetDefaultPageTypeValue(TBVEnumHelper<TBVReportPageType>::StringToEnum(
            IniLoadString("impressao.ini", "geral", "formatopadrao", QString())));
    });
}

namespace {
// Font metrics are taken at 96 dots per inch, so one pixel is one report unit.
const QImage& metricsDevice()
{
    // A function-local static is built once, and C++ makes that first construction thread-safe, so
    // every metrics call shares one 1x1 image.
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(3780);
        i.setDotsPerMeterY(3780);
        return i;
    }();
    return img;
}

}
const QImage& ReportMetricsDevice() { return metricsDevice(); }
namespace {
int roundEven(double v) { return int(std::nearbyint(v)); }

bool isTextKind(TBVReportControlType k)
{
    return k == TBVReportControlType::rctText || k == TBVReportControlType::rctField
        || k == TBVReportControlType::rctTextBold;
}
}

QFont ReportFont(const QString& name, double pointSize, bool bold, bool italic)
{
    QFont f(name);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    // No hinting and no kerning keep the measured widths independent of screen hinting, so layout
    // sizes stay stable.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

int ReportLineHeight(const QFont& font)
{
    QFontMetricsF fm(font, &metricsDevice());
    // Rounded up so a line never gets less room than the font needs.
    return int(std::ceil(fm.height()));
}

// Height in units of a text wrapped into a width.
int ReportTextHeight(const QFont& font, const QString& text, int width, bool wrap)
{
    QFontMetricsF fm(font, &metricsDevice());
    // Empty text still takes one line, so an empty memo keeps its row.
    if (text.isEmpty())
        return int(std::ceil(fm.height()));
    // The 1e6 height lets the text wrap without limit, and the width is at least 1 so a zero or
    // negative width still measures.
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(width, 1), 1e6),
        (wrap ? Qt::TextWordWrap : 0) | Qt::AlignLeft | Qt::AlignTop, text);
    // At least one line height even when the bounding box comes out shorter.
    return int(std::ceil(std::max(r.height(), fm.height())));
}

int ReportTextWidth(const QFont& font, const QString& text)
{
    QFontMetricsF fm(font, &metricsDevice());
    return int(std::ceil(fm.horizontalAdvance(text)));
}

// ---------------------------------------------------------------------------------------------
// Engine objects

int TBVRContainer::CellWidth() const
{
    // Bands and single-column grids use their whole width.
    if (kind != ckGrid || ColCount <= 1)
        return Width;
    // The gaps between columns are subtracted before dividing, truncating: Width 600, 3 columns
    // and gaps of 10 units each give (600 - 20) / 3 = 193.
    return int((Width - ReportUnitsPerMM * ColSpacing * (ColCount - 1)) / ColCount);
}

TBVRReport::TBVRReport() = default;
TBVRReport::~TBVRReport() = default;

QSizeF TBVRReport::PageSizeMM() const
{
    // Landscape swaps the paper's width and height.
    return Landscape ? QSizeF(PaperMM.height(), PaperMM.width()) : PaperMM;
}

int TBVRReport::ClientWidth() const
{
    return int((PageSizeMM().width() - MarginLeft - MarginRight) * ReportUnitsPerMM);
}

double TBVRReport::ClientHeight() const
{
    return (PageSizeMM().height() - MarginTop - MarginBottom) * ReportUnitsPerMM;
}

std::vector<TBVRContainer*> TBVRReport::AllContainers() const
{
    // Each top-level item is followed by its own bands; only one level of nesting is walked.
    std::vector<TBVRContainer*> all;
    for (const auto& c : Items) {
        all.push_back(c.get());
        for (const auto& b : c->Bands)
            all.push_back(b.get());
    }
    return all;
}

// ---------------------------------------------------------------------------------------------
// Subtotals

void TBVReportSubtotal::AddTotal(const QString& caption, double value)
{
    // Zero values are dropped, so they never become a subtotal line.
    if (value == 0)
        return;
    Items.push_back({caption, value});
}

// ---------------------------------------------------------------------------------------------
// The job

TBVReport::TBVReport() : Header(ReportHeaderValues()) {}

TBVReport::~TBVReport() = default;

double TBVReport::GetFactor() const
{
    // Before CreateReport there is no report, and millimetres pass through unscaled.
    return Report ? ReportUnitsPerMM : 1.0;
}

bool TBVReport::CreateReport()
{
    return guarded(false, [&] {
        // A cupom narrower than 54 mm is refused before any report is made.
        if (PageType == TBVReportPageType::rptCupom && CupomPaperWidth < 54) {
            DialogError("A largura do cupom não pode ser inferior a 54 mm!");
            return false;
        }
        // Replacing Report frees any earlier report, together with the containers the cursor
        // pointers below refer to.
        Report = std::make_unique<TBVRReport>();
        QStringList printers;
        {
            // the print-support plugin is loaded on the first call: one thread at a time
            static std::mutex printersMutex;
            std::lock_guard lock(printersMutex);
            printers = QPrinterInfo::availablePrinterNames();
        }
        // An index outside the printer list leaves PrinterName at its default.
        if (PrinterIndex >= 0 && PrinterIndex < printers.size())
            Report->PrinterName = printers[PrinterIndex];
        NullFields.clear();
        Report->BeforePrint = [this](TBVRReport& r) { beforePrint(r); };
        // Lets beforePrint add the cupom's bottom space once more for this new report.
        spaceAdded_ = false;
        switch (PageType) {
        case TBVReportPageType::rptInteira:
            break;
        case TBVReportPageType::rptMeia:
            Report->CustomPaper = true;
            Report->PaperMM = QSizeF(210, 140);
            break;
        case TBVReportPageType::rptPaisagem:
            Report->Landscape = true;
            break;
        case TBVReportPageType::rptCupom:
            Report->CustomPaper = true;
            // The cupom starts from the half-page size and then takes its own width and margins.
            Report->PaperMM = QSizeF(210, 140);
            Report->PaperMM.setWidth(CupomPaperWidth);
            Report->MarginLeft = CupomLeftMargin;
            Report->MarginRight = CupomRightMargin;
            Report->MarginBottom = CupomBottomMargin;
            break;
        }
        Report->DataSource = DataSource;
        Report->Title = Title;
        // Every cursor pointer is cleared because those pointers referred to containers of the
        // replaced report.
        Band = Grid = Group = nullptr;
        LastControl = nullptr;
        BandCount = 0;
        GroupOpen = GridMode = false;
        MultiLine = true;
        LinePosition = 0;
        BarcodeHeight = 40;
        BarcodeType = TBVBarcodeType::bcCode39;
        ImageHeight = 35;
        SetFont(0);
        FontColor = Qt::black;
        return true;
    });
}

void TBVReport::SetFont(int flags)
{
    FontName = "Arial";
    FontSize = 10;
    // Bits 0 to 7 each select a size, and the highest set bit wins because later bits overwrite:
    // flags 0x005 sets bits 0 and 2, giving 9.
    static const int sizes[] = {7, 8, 9, 10, 11, 12, 13, 14};
    for (int i = 0; i < 8; ++i)
        if (flags & (1 << i))
            FontSize = sizes[i];
    // Bit 0x100 adds bold and bit 0x200 adds italic; with no size bit the size stays 10.
    FontBold = flags & 0x100;
    FontItalic = flags & 0x200;
}

QFont TBVReport::currentFont(bool addBold) const
{
    double size = FontSize;
    // Cupom reports raise every size by CupomFontIncrement, and the result is held at 1 point or
    // more.
    if (PageType == TBVReportPageType::rptCupom)
        size += CupomFontIncrement;
    return ReportFont(FontName, std::max(size, 1.0), FontBold || addBold, FontItalic);
}

TBVRContainer* TBVReport::newContainer(TBVRContainer::Kind kind)
{
    auto c = std::make_unique<TBVRContainer>();
    c->kind = kind;
    // A new container spans the full printable width and takes the current font and colour.
    c->Width = Report->ClientWidth();
    c->Font = currentFont();
    c->FontColor = FontColor;
    TBVRContainer* raw = c.get();
    // While a group is open, bands and grids go into it; group containers themselves always go to
    // the report.
    if (GroupOpen && Group && kind != TBVRContainer::ckGroup) {
        c->Parent = Group;
        Group->Bands.push_back(std::move(c));
    } else {
        Report->Items.push_back(std::move(c));
    }
    return raw;
}

void TBVReport::CreateBand(int bandType, bool bottomBorder, int height)
{
    guarded([&] {
        if (!Report)
            RaiseError("O relatório não foi criado.");
        GridMode = false;
        TBVRContainer* b = newContainer(TBVRContainer::ckBand);
        // A height of 0 makes the band size itself to its controls.
        b->AutoSize = height == 0;
        b->BandType = bandType;
        b->BottomBorder = bottomBorder;
        b->Height = height;
        // GroupIndex is the running count of bands and grids made in this report.
        b->GroupIndex = BandCount;
        b->BeforePrint = [this](TBVRContainer& s, bool& p) { beforePrintBand(s, p); };
        Band = b;
        ++BandCount;
    });
}

void TBVReport::CreateGrid(int height)
{
    guarded([&] {
        if (!Report)
            RaiseError("O relatório não foi criado.");
        GridMode = true;
        TBVRContainer* g = newContainer(TBVRContainer::ckGrid);
        g->BandType = btDetail;
        g->Height = height;
        g->GroupIndex = BandCount;
        g->BeforePrint = [this](TBVRContainer& s, bool& p) { beforePrintBand(s, p); };
        Grid = g;
        ++BandCount;
    });
}

void TBVReport::StartGroup(const QString& dataField, bool pageBreak)
{
    guarded([&] {
        if (!Report)
            RaiseError("O relatório não foi criado.");
        // Clearing GroupOpen first makes newContainer place the new group in the report rather
        // than in the previous group.
        GroupOpen = false;   // groups are made in the report, never inside another group
        TBVRContainer* g = newContainer(TBVRContainer::ckGroup);
        g->DataFields = dataField;
        g->PageBreak = pageBreak;
        Group = g;
        GroupOpen = true;
    });
}

void TBVReport::EndGroup() { GroupOpen = false; }

TBVRControl* TBVReport::CreateControl(const QString& text, int alignment, int top, double left, double width,
    TBVReportControlType kind)
{
    // The fallback handed to guarded is the LastControl in effect before this call.
    return guarded(LastControl, [&]() -> TBVRControl* {
        // Controls go into the grid after CreateGrid and into the band after CreateBand, whichever
        // was made last.
        TBVRContainer* container = GridMode ? Grid : Band;
        if (!container)
            RaiseError("Nenhuma banda foi criada no relatório.");
        const int W = container->CellWidth();
        auto c = std::make_unique<TBVRControl>();
        c->Parent = container;
        c->Font = currentFont(kind == TBVReportControlType::rctTextBold);
        c->Color = FontColor;
        c->Alignment = alignment;
        c->Top = top;
        // left and width are percentages of the cell width: W 500 and left 30 give L = 150.
        int L = roundEven(W / 100.0 * left);
        // Text controls start at least one unit from the edge.
        if (isTextKind(kind))
            L = std::max(L, 1);
        int Wd = 0;
        // LinePosition is set by CreateLineControls: 1 leaves a two-unit gap after a cell, and 2
        // makes the last cell take the rest of the width.
        switch (LinePosition) {
        case 1: Wd = roundEven(W / 100.0 * width) - 2; break;
        case 2: Wd = W - L; break;
        default: Wd = roundEven(W / 100.0 * width); break;
        }
        c->Left = L;
        c->Width = Wd;
        bool setWidth = true;
        const int lineH = ReportLineHeight(c->Font);
        switch (kind) {
        case TBVReportControlType::rctText:
        case TBVReportControlType::rctTextBold:
            c->Text = text;
            if (MultiLine) {
                c->kind = TBVRControl::ckMemo;
                c->AutoSize = true;
                c->WordWrap = true;
                // The first height is measured with the requested width; it is measured again
                // below if the width is clamped.
                c->Height = ReportTextHeight(c->Font, text, Wd, true);
            } else {
                c->kind = TBVRControl::ckLabel;
                c->Height = lineH;
            }
            break;
        case TBVReportControlType::rctField:
            c->Text = text;
            c->kind = MultiLine ? TBVRControl::ckDBMemo : TBVRControl::ckDBText;
            c->AutoSize = MultiLine;
            c->WordWrap = MultiLine;
            // Only single-line fields take the display mask; memo fields show their text as is.
            if (!MultiLine)
                c->DisplayMask = DisplayMask;
            c->Height = lineH;
            break;
        case TBVReportControlType::rctExpCount:
        case TBVReportControlType::rctExpCurrency:
            c->kind = TBVRControl::ckResult;
            c->Text = text;
            c->Expression = std::make_unique<TBVReportExpression>(text);
            // Currency results always use ",0.00", and counts take the builder's DisplayMask.
            if (kind == TBVReportControlType::rctExpCurrency)
                c->DisplayMask = ",0.00";
            if (c->DisplayMask.isEmpty())
                c->DisplayMask = DisplayMask;
            c->Height = lineH;
            break;
        case TBVReportControlType::rctBarcode:
        case TBVReportControlType::rctBarcodeText:
            c->kind = TBVRControl::ckBarcode;
            c->Text = text;
            c->Height = BarcodeHeight;
            c->BarcodeType = BarcodeType;
            c->BarcodeShowText = kind == TBVReportControlType::rctBarcodeText;
            break;
        case TBVReportControlType::rctImage:
        case TBVReportControlType::rctImageCenter:
        case TBVReportControlType::rctImageStretch:
        case TBVReportControlType::rctImageCenterStretch:
        case TBVReportControlType::rctImageScaled:
        case TBVReportControlType::rctImageCenterScaled:
        case TBVReportControlType::rctImageLogoRectangle: {
            c->kind = TBVRControl::ckImage;
            c->Text = text;
            c->Stretch = kind == TBVReportControlType::rctImageStretch || kind == TBVReportControlType::rctImageCenterStretch
                || kind == TBVReportControlType::rctImageLogoRectangle;
            c->Center = kind == TBVReportControlType::rctImageCenter || kind == TBVReportControlType::rctImageCenterStretch
                || kind == TBVReportControlType::rctImageCenterScaled;
            c->Scaled = kind == TBVReportControlType::rctImageScaled || kind == TBVReportControlType::rctImageCenterScaled;
            // An image path is loaded only when it names an existing file; a read failure shows an
            // error and leaves Picture empty.
            if (!text.isEmpty() && QFileInfo(text).isFile()) {
                QImageReader reader(text);
                QImage img = reader.read();
                if (img.isNull())
                    DialogError("Erro ao carregar a imagem no cabeçalho do relatório: \n" + reader.errorString());
                else
                    c->Picture = img;
            }
            // The logo rectangle has a fixed 137 by 73 size that the width clamp below leaves
            // alone.
            if (kind == TBVReportControlType::rctImageLogoRectangle) {
                c->Height = 73;
                c->Width = 137;
                c->AutoSize = true;
                c->Scaled = true;
                setWidth = false;
            } else if (c->Scaled) {
                // Scaled images keep their aspect ratio at the cell width: Wd 200 and a 400x100
                // picture give a height of 50.
                c->Height = (!c->Picture.isNull() && c->Picture.width() > 0)
                    ? int(std::ceil(double(Wd) * c->Picture.height() / c->Picture.width()))
                    : ImageHeight;
            } else {
                c->Height = ImageHeight;
            }
            break;
        }
        case TBVReportControlType::rctAngleText:
            c->kind = TBVRControl::ckAngleText;
            c->Text = text;
            // Turned 90 degrees, the text's width becomes the height and one line height becomes
            // the width.
            c->Angle = 90;
            c->AutoSize = true;
            c->Width = lineH;
            c->Height = ReportTextWidth(c->Font, text) + 2;
            setWidth = false;
            break;
        case TBVReportControlType::rctLine:
            c->kind = TBVRControl::ckLine;
            c->Height = 6;
            break;
        case TBVReportControlType::rctBox:
            c->kind = TBVRControl::ckBox;
            c->Height = 6;
            break;
        case TBVReportControlType::rctVertLine:
            c->kind = TBVRControl::ckVertLine;
            c->Height = 6;
            break;
        }
        // Keeps a four-unit right margin: W 500, L 150 and Wd 350 give a width of 346.
        if (setWidth && c->Left + c->Width + 4 > W)
            c->Width = W - c->Left - 4;
        // The memo height is measured again because the clamp above may have narrowed it and added
        // wrapped lines.
        if (c->kind == TBVRControl::ckMemo)
            c->Height = ReportTextHeight(c->Font, c->Text, c->Width, true);
        // The container grows so the control plus two units fits; it never shrinks.
        if (c->Top + c->Height + 2 > container->Height)
            container->Height = c->Top + c->Height + 2;
        LastControl = c.get();
        container->Controls.push_back(std::move(c));
        return LastControl;
    });
}

void TBVReport::CreateLineControls(const QStringList& texts, const QList<int>& alignments, const QList<double>& widths,
    int top, const QList<TBVReportControlType>& kinds)
{
    guarded([&] {
        // The destructor sets LinePosition back to 0 on any exit, so later single CreateControl
        // calls use plain percentage widths.
        struct Reset {
            int& p;
            ~Reset() { p = 0; }
        } reset{LinePosition};
        // Only as many cells are made as the shortest list holds; extra entries in longer lists
        // are ignored.
        const int n = std::min({int(texts.size()), int(alignments.size()), int(widths.size()), int(kinds.size())});
        double left = 0;
        for (int i = 0; i < n; ++i) {
            // Every cell but the last leaves a gap, and the last takes the remaining width
            // whatever its own percentage.
            LinePosition = i < n - 1 ? 1 : 2;
            CreateControl(texts[i], alignments[i], top, left, widths[i], kinds[i]);
            left += widths[i];
        }
    });
}

int TBVReport::TopNextControl(int gap)
{
    TBVRContainer* current = GroupOpen ? Group : (GridMode ? Grid : Band);
    // The last control is used only when it belongs to the current container; otherwise the
    // position restarts at gap.
    if (LastControl && current && LastControl->Parent == current)
        return LastControl->Top + LastControl->Height + gap;
    return gap;
}

int TBVReport::TopBelowControls(TBVRContainer* band, int gap)
{
    int bottom = 0;
    // A null band or one with no controls gives just gap.
    if (band)
        for (const auto& c : band->Controls)
            bottom = std::max(bottom, c->Top + c->Height);
    return bottom + gap;
}

void TBVReport::CreateSpace(double mm)
{
    guarded([&] {
        // Spacing exists only on cupom paper; other page types add nothing.
        if (PageType != TBVReportPageType::rptCupom)
            return;
        // A fixed nonzero height makes a summary band that does not auto-size: the millimetres
        // times GetFactor, rounded.
        CreateBand(btSummary, false, int(std::lround(GetFactor() * mm)));
    });
}

void TBVReport::HideLastControlIfNullField(const QString& fieldName)
{
    // Without a control made yet, nothing is recorded.
    if (LastControl)
        NullFields.push_back({fieldName, LastControl});
}

void TBVReport::beforePrintBand(TBVRContainer&, bool&)
{
    TBVReportData* data = Report ? Report->DataSource : nullptr;
    for (auto& nf : NullFields) {
        if (!nf.Control)
            continue;
        const QVariant v = data ? data->Value(nf.FieldName) : QVariant();
        // With no data source every recorded control is hidden, since an empty QVariant is
        // invalid.
        nf.Control->Visible = !(v.isNull() || !v.isValid());
    }
}

void TBVReport::beforePrint(TBVRReport& r)
{
    if (PageType != TBVReportPageType::rptCupom)
        return;
    r.PageBreaking = false;
    r.CustomPaper = true;
    // The paper width is rounded to whole millimetres and page breaking is turned off for the
    // cupom.
    r.PaperMM.setWidth(std::round(CupomPaperWidth));
    r.UnlimitedHeight = !CupomPageBreak;
    // Without CupomPageBreak the height has no limit and the nominal paper height is held at 140
    // mm.
    if (!CupomPageBreak)
        r.PaperMM.setHeight(140);
    // spaceAdded_ makes sure the bottom-margin band is added once per CreateReport even when the
    // report is prepared again.
    if (!spaceAdded_) {
        spaceAdded_ = true;
        CreateSpace(CupomBottomMargin);
    }
}

TBVReportPages TBVReport::Prepare()
{
    if (!Report)
        return {};
    // Title is copied again so a change made after CreateReport still reaches the pages.
    Report->Title = Title;
    return Report->Prepare();
}

void TBVReport::PreviewReport(const QString& email)
{
    guarded([&] {
        // Busy blocks a second preview, print or save while one is running; the Clear guard resets
        // it on every exit.
        if (Busy || !Report)
            return;
        Busy = true;
        struct Clear {
            bool& b;
            ~Clear() { b = false; }
        } clear{Busy};
        Report->Title = Title;
        TBVReportPreview preview;
        preview.Report = Report.get();
        preview.MailTo = email;
        preview.MailTemplate = QString();
        preview.Executar();
    });
}

void TBVReport::PrintReport()
{
    guarded([&] {
        if (Busy || !Report)
            return;
        Busy = true;
        struct Clear {
            bool& b;
            ~Clear() { b = false; }
        } clear{Busy};
        const TBVReportPages pages = Prepare();
        ReportPrinter()->Print(pages, Report->PrinterName, PageType != TBVReportPageType::rptCupom);
    });
}

void TBVReport::SaveReport(const QString& fileName)
{
    guarded([&] {
        if (Busy || !Report)
            return;
        Busy = true;
        struct Clear {
            bool& b;
            ~Clear() { b = false; }
        } clear{Busy};
        const TBVReportPages pages = Prepare();
        QString error;
        ReportExportFile(pages, fileName, &error);   // a failed write is not reported
    });
}

void TBVReport::FreeReport()
{
    // The null-field list and cursor pointers are cleared before the report they point into is
    // destroyed.
    NullFields.clear();
    Band = Grid = Group = nullptr;
    LastControl = nullptr;
    Report.reset();
}
