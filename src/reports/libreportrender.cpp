// Lays a report out into pages and paints pages onto any QPainter device.
#include "libreport.h"

#include "libDateTime.h"
#include "libformat.h"
#include "libtrace.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QPaintDevice>

#include <zint.h>

#include <cmath>
#include <deque>

int ReportTextHeight(const QFont& font, const QString& text, int width, bool wrap);
const QImage& ReportMetricsDevice();

namespace {

int zintSymbology(TBVBarcodeType t)
{
    switch (t) {
    case TBVBarcodeType::bcCode39: return BARCODE_CODE39;
    case TBVBarcodeType::bcEAN8:
    case TBVBarcodeType::bcEAN13: return BARCODE_EANX;
    case TBVBarcodeType::bcCode128A:
    case TBVBarcodeType::bcCode128B:
    case TBVBarcodeType::bcCode128C: return BARCODE_CODE128;   // the encoder picks the code sets
    case TBVBarcodeType::bcInterleaved2of5: return BARCODE_C25INTER;
    case TBVBarcodeType::bcIndustrial2of5: return BARCODE_C25IND;
    case TBVBarcodeType::bcUPCA: return BARCODE_UPCA;
    }
    // Enum values not listed above fall back to Code 39.
    return BARCODE_CODE39;
}

// The bars of a bar code scaled into an area; empty when the text cannot be encoded.
QList<QRectF> barcodeBars(TBVBarcodeType type, const QString& text, const QRectF& area)
{
    QList<QRectF> bars;
    // Empty text or an area with no width or height gives no bars.
    if (text.isEmpty() || area.width() <= 0 || area.height() <= 0)
        return bars;
    zint_symbol* sym = ZBarcode_Create();
    if (!sym)
        return bars;
    sym->symbology = zintSymbology(type);
    // zint draws no human-readable line; emitControls adds the text as its own item.
    sym->show_hrt = 0;
    sym->input_mode = UNICODE_MODE;
    const QByteArray data = text.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(sym, reinterpret_cast<const unsigned char*>(data.constData()),
        int(data.size()), 0);
    // Codes below ZINT_ERROR are warnings and are still drawn. Bars are scaled separately in x and
    // y, so the symbol stretches to fill the area whatever its aspect ratio.
    if (rc < ZINT_ERROR && sym->vector && sym->vector->width > 0 && sym->vector->height > 0) {
        const double sx = area.width() / sym->vector->width;
        const double sy = area.height() / sym->vector->height;
        for (zint_vector_rect* r = sym->vector->rectangles; r; r = r->next)
            bars << QRectF(area.left() + r->x * sx, area.top() + r->y * sy, r->width * sx, r->height * sy);
    }
    ZBarcode_Delete(sym);
    return bars;
}

// Null or invalid values give empty text. With a mask, dates are formatted at midnight, date-times
// as they are, strings pass unchanged and numbers go through FormatFloat. Anything else, and every
// value without a mask, falls back to the data's display text, or to toString when there is no
// data.
QString formatValue(const QVariant& v, const QString& mask, const TBVReportData* data, const QString& field)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (!mask.isEmpty()) {
        switch (v.typeId()) {
        case QMetaType::QDate: return FormatDateTime(mask, QDateTime(v.toDate(), QTime(0, 0)));
        case QMetaType::QDateTime: return FormatDateTime(mask, v.toDateTime());
        case QMetaType::QString: return v.toString();
        default: {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok)
                return FormatFloat(mask, d);
        }
        }
    }
    return data ? data->DisplayText(field) : v.toString();
}

// Lays out one report in a single pass over its records, appending items to the last page of out_.
// y_ is the vertical cursor in report units, and pass_ marks which control texts are current.
class Renderer {
public:
    // f_ converts millimetres (margins, page size) into report units.
    explicit Renderer(TBVRReport& r) : r_(r), f_(ReportUnitsPerMM) {}

    TBVReportPages run()
    {
        out_.Title = r_.Title;
        out_.Landscape = r_.Landscape;
        out_.CustomPaper = r_.CustomPaper;
        // Taken once, so every date control in one run shows the same time.
        now_ = FormatDateTime(FormatSettings().ShortDateFormat + " hh:nn:ss", QDateTime::currentDateTime());
        for (auto& c : r_.Items) {
            // The heights of the top-level footer bands are reserved at the bottom of every page
            // by limit and endPage.
            if (c->kind == TBVRContainer::ckBand && c->BandType == btFooter)
                footerHeight_ += c->Height;
        }
        for (auto* c : r_.AllContainers())
            for (auto& ctl : c->Controls) {
                // PrintPass is reset to 0 while pass_ starts at 1, so the first evaluate always
                // recomputes.
                ctl->PrintPass = 0;
                if (ctl->Expression) {
                    ctl->Expression->Reset();
                    if (ctl->Expression->HasAggregate())
                        aggregates_.push_back(ctl->Expression.get());
                }
            }
        TBVReportData* data = r_.DataSource;
        // The Enable guard below re-enables the controls on every way out of run.
        if (data)
            data->DisableControls();
        struct Enable {
            TBVReportData* d;
            ~Enable()
            {
                if (d)
                    d->EnableControls();
            }
        } enable{data};

        startPage();
        // Without a data source the loop runs once, so the bands print a single time.
        const int count = data ? data->RecordCount() : 1;
        // One remembered group value per top-level item, indexed by its position.
        std::vector<QVariant> groupValues(r_.Items.size());
        for (int rec = 0; rec < count; ++rec) {
            if (data)
                data->SetRecord(rec);
            // Aggregates take in the record before any band for it prints, so a group footer
            // printed for this record already includes it.
            for (auto* e : aggregates_)
                e->Accumulate(data);
            for (size_t i = 0; i < r_.Items.size(); ++i) {
                TBVRContainer* item = r_.Items[i].get();
                if (item->kind == TBVRContainer::ckGroup) {
                    const QVariant value = groupValue(item);
                    // A group starts on the first record or whenever its value changes; then its
                    // bands up to btColumnHeader print as headers.
                    const bool starts = rec == 0 || value != groupValues[i];
                    groupValues[i] = value;
                    if (starts)
                        for (auto& b : item->Bands)
                            if (b->kind == TBVRContainer::ckBand && b->BandType <= btColumnHeader)
                                printBand(b.get());
                    for (auto& b : item->Bands)
                        printDetail(b.get());
                    // To see whether the group ends, the data peeks at the next record and moves
                    // back. With values A, A, B: record 0 does not end, record 1 ends because B
                    // follows, and record 2 both starts and ends.
                    bool ends = rec == count - 1;
                    if (!ends && data) {
                        data->SetRecord(rec + 1);
                        ends = groupValue(item) != value;
                        data->SetRecord(rec);
                    }
                    if (ends) {
                        for (auto& b : item->Bands)
                            if (b->kind == TBVRContainer::ckBand && b->BandType >= btColumnFooter)
                                printBand(b.get());
                        // No page break after the last record, so no trailing blank page.
                        if (item->PageBreak && rec < count - 1) {
                            flushGrid();
                            endPage();
                            startPage();
                        }
                    }
                } else {
                    printDetail(item);
                }
            }
        }
        // Closes a half-filled grid row before the summary bands.
        flushGrid();
        for (auto& c : r_.Items)
            if (c->kind == TBVRContainer::ckBand && c->BandType == btSummary)
                printBand(c.get());
        // The last page also gets its column footers and footers.
        endPage();
        return std::move(out_);
    }

private:
    QVariant groupValue(TBVRContainer* g) const
    {
        // Without a data source the value is always null, so a group starts only on the first
        // record.
        if (!r_.DataSource)
            return QVariant();
        QVariantList values;
        for (const QString& f : g->DataFields.split(';', Qt::SkipEmptyParts))
            values << r_.DataSource->Value(f.trimmed());
        // Values come from semicolon-separated field names, and the list is compared as a whole; a
        // change in any one field starts a new group.
        return values;
    }

    double pageHeightUnits() const { return r_.PageSizeMM().height() * f_; }
    double limit() const
    {
        // An unlimited height never reaches a page break.
        if (r_.UnlimitedHeight)
            return 1e12;
        // The body ends at the page height minus the bottom margin and the reserved footer height.
        return pageHeightUnits() - r_.MarginBottom * f_ - footerHeight_;
    }

    void startPage()
    {
        TBVRPage p;
        p.SizeMM = r_.PageSizeMM();
        out_.Pages.push_back(std::move(p));
        y_ = r_.MarginTop * f_;
        ++pageNo_;
        // While inPageHeader_ is set, header bands cannot break the page, and each one moves
        // pageBodyTop_ down to its bottom.
        inPageHeader_ = true;
        for (auto& c : r_.Items)
            if (c->kind == TBVRContainer::ckBand
                && (c->BandType == btHeader || c->BandType == btColumnHeader || (c->BandType == btTitle && pageNo_ == 1)))
                printBand(c.get());
        inPageHeader_ = false;
    }

    void endPage()
    {
        for (auto& c : r_.Items)
            if (c->kind == TBVRContainer::ckBand && c->BandType == btColumnFooter)
                place(c.get(), y_);
        // Footers are stacked downward from the reserved bottom area, or from the cursor when the
        // height is unlimited.
        double fy = r_.UnlimitedHeight ? y_ : pageHeightUnits() - r_.MarginBottom * f_ - footerHeight_;
        for (auto& c : r_.Items)
            if (c->kind == TBVRContainer::ckBand && c->BandType == btFooter) {
                fy += place(c.get(), fy);
                y_ = std::max(y_, fy);
            }
        if (r_.UnlimitedHeight)
            out_.Pages.back().SizeMM.setHeight(std::max(y_ / f_ + r_.MarginBottom, 10.0));
    }

    void printDetail(TBVRContainer* c)
    {
        if (c->kind == TBVRContainer::ckGrid)
            printGridCell(c);
        else if (c->kind == TBVRContainer::ckBand && c->BandType == btDetail)
            printBand(c);
    }

    void flushGrid()
    {
        // y_ only moves down once a row has cells, so a second call adds nothing.
        if (gridCol_ > 0) {
            y_ += gridRowHeight_;
            gridCol_ = 0;
        }
    }

    // Cells fill ColCount columns from left to right. The row height comes from the row's first
    // cell, and only that cell can start a new page. Each cell sits at the left margin plus
    // col*(CellWidth + ColSpacing*f_).
    void printGridCell(TBVRContainer* g)
    {
        bool print = true;
        if (g->BeforePrint)
            g->BeforePrint(*g, print);
        if (!print)
            return;
        if (gridCol_ == 0) {
            gridRowHeight_ = g->Height;
            // hasContent keeps a row taller than the page from breaking one empty page after
            // another.
            if (y_ + gridRowHeight_ > limit() && hasContent())
                newPage();
        }
        // A new pass makes every control re-read its text for this record.
        ++pass_;
        const double x = r_.MarginLeft * f_ + gridCol_ * (g->CellWidth() + g->ColSpacing * f_);
        emitControls(g, x, y_);
        if (++gridCol_ >= g->ColCount)
            flushGrid();
    }

    // Content means the cursor is more than half a unit below the page header bands.
    bool hasContent() const { return !out_.Pages.empty() && y_ > pageBodyTop_ + 0.5; }

    void newPage()
    {
        endPage();
        startPage();
    }

    // Measures a band; the band's controls get their texts for this pass.
    double measure(TBVRContainer* c)
    {
        double h = c->Height;
        // AutoSize grows a band to its lowest visible control plus 2, never below its design
        // height: Height 20 with a memo at Top 5 that is 40 high gives 47.
        if (c->AutoSize) {
            double bottom = 0;
            for (auto& ctl : c->Controls) {
                if (!ctl->Visible)
                    continue;
                bottom = std::max(bottom, double(ctl->Top + printedHeight(ctl.get())));
            }
            h = std::max(h, bottom + 2);
        }
        return h;
    }

    void printBand(TBVRContainer* c)
    {
        // A band always closes any open grid row first; BeforePrint can then skip it.
        flushGrid();
        bool print = true;
        if (c->BeforePrint)
            c->BeforePrint(*c, print);
        if (!print)
            return;
        ++pass_;
        const double h = measure(c);
        // The band is measured before the break test. After a new page, the pass moves on so that
        // texts such as page numbers are read again for the new page.
        if (!inPageHeader_ && y_ + h > limit() && hasContent()) {
            newPage();
            ++pass_;
        }
        y_ += place(c, y_);
        if (inPageHeader_)
            pageBodyTop_ = y_;
    }

    // Draws a band at a height; returns its height.
    double place(TBVRContainer* c, double y)
    {
        // Column footers and footers take a fresh pass, so they read values at the moment they are
        // placed at the page's end.
        if (c->BandType == btColumnFooter || c->BandType == btFooter)
            ++pass_;
        const double h = measure(c);
        const double x = r_.MarginLeft * f_;
        emitControls(c, x, y);
        if (c->BottomBorder) {
            TBVRItem it;
            it.kind = TBVRItem::Line;
            // The border runs half a unit above the band's bottom, across the band's width.
            it.line = QLineF(x, y + h - 0.5, x + c->Width, y + h - 0.5);
            page().Items.push_back(it);
        }
        return h;
    }

    TBVRPage& page() { return out_.Pages.back(); }

    QString textOf(TBVRControl* ctl)
    {
        TBVReportData* data = r_.DataSource;
        switch (ctl->kind) {
        case TBVRControl::ckDBText:
        case TBVRControl::ckDBMemo:
            // For data controls, Text is the field name.
            return data ? formatValue(data->Value(ctl->Text), ctl->DisplayMask, data, ctl->Text) : QString();
        case TBVRControl::ckResult: {
            // A result with no expression shows 0.
            const double v = ctl->Expression ? ctl->Expression->Evaluate(data) : 0;
            return ctl->DisplayMask.isEmpty() ? FloatToStr(v) : FormatFloat(ctl->DisplayMask, v);
        }
        case TBVRControl::ckSysDate: return ctl->Text + now_;
        case TBVRControl::ckSysPage: return ctl->Text + QString::number(pageNo_);
        default: return ctl->Text;
        }
    }

    // Text and height of a control in this pass, computed once.
    void evaluate(TBVRControl* ctl)
    {
        // measure and emitControls in the same pass share one computed text and height, so an
        // expression is evaluated once per pass.
        if (ctl->PrintPass == pass_)
            return;
        ctl->PrintPass = pass_;
        ctl->PrintText = textOf(ctl);
        ctl->PrintHeight = ctl->Height;
        // A memo with a line break, or wider than its control, gets its wrapped height. Otherwise
        // it takes one font line, rounded up. Every other kind keeps its design height.
        if (ctl->kind == TBVRControl::ckDBMemo) {
            // The metrics are built once and then kept on the control.
            if (!ctl->Metrics)
                ctl->Metrics = std::make_shared<QFontMetricsF>(ctl->Font, &ReportMetricsDevice());
            const QString& t = ctl->PrintText;
            const QFontMetricsF& fm = *ctl->Metrics;
            if (t.contains('\n') || fm.horizontalAdvance(t) > ctl->Width)
                ctl->PrintHeight = ReportTextHeight(ctl->Font, t, ctl->Width, true);
            else
                ctl->PrintHeight = int(std::ceil(fm.height()));
        }
    }
    int printedHeight(TBVRControl* ctl)
    {
        evaluate(ctl);
        return ctl->PrintHeight;
    }

    // Each visible control becomes one item, and a bar code with text becomes two. Positions are
    // the control's offsets from the band origin at x, y.
    void emitControls(TBVRContainer* c, double x, double y)
    {
        for (auto& ctlp : c->Controls) {
            TBVRControl* ctl = ctlp.get();
            if (!ctl->Visible)
                continue;
            TBVRItem it;
            it.rect = QRectF(x + ctl->Left, y + ctl->Top, ctl->Width, printedHeight(ctl));
            it.font = ctl->Font;
            it.color = ctl->Color;
            it.align = ctl->Alignment;
            switch (ctl->kind) {
            case TBVRControl::ckLine:
                it.kind = TBVRItem::Line;
                it.line = QLineF(it.rect.left(), it.rect.center().y(), it.rect.right(), it.rect.center().y());
                break;
            case TBVRControl::ckVertLine:
                it.kind = TBVRItem::Line;
                it.line = QLineF(it.rect.center().x(), it.rect.top(), it.rect.center().x(), it.rect.bottom());
                break;
            case TBVRControl::ckBox:
                it.kind = TBVRItem::Rect;
                break;
            case TBVRControl::ckImage: {
                if (ctl->Picture.isNull())
                    continue;
                it.kind = TBVRItem::Image;
                it.image = ctl->Picture;
                QSizeF natural = ctl->Picture.size();
                QRectF target = it.rect;
                if (ctl->Scaled) {
                    // Scaled fits the picture inside the rect while keeping its aspect. Stretch
                    // fills the rect. Otherwise the picture keeps its natural size, cut to the
                    // rect by cropping from its top-left. Center then centres whichever target
                    // results.
                    natural.scale(it.rect.size(), Qt::KeepAspectRatio);
                    target.setSize(natural);
                } else if (!ctl->Stretch) {
                    target.setSize(natural.boundedTo(it.rect.size()));
                    it.image = ctl->Picture.copy(0, 0, int(target.width()), int(target.height()));
                }
                if (ctl->Center)
                    target.moveCenter(it.rect.center());
                it.rect = target;
                break;
            }
            case TBVRControl::ckBarcode: {
                it.kind = TBVRItem::Bars;
                QRectF area = it.rect;
                // A strip one font line high is kept below the bars for the text; the bars keep at
                // least 1 unit.
                const int textH = ctl->BarcodeShowText ? ReportLineHeight(ctl->Font) : 0;
                area.setHeight(std::max(1.0, area.height() - textH));
                QList<QRectF> bars = barcodeBars(ctl->BarcodeType, ctl->Text, area);
                it.bars = bars;
                if (ctl->BarcodeShowText) {
                    TBVRItem t;
                    t.kind = TBVRItem::Text;
                    t.rect = QRectF(it.rect.left(), area.bottom(), it.rect.width(), textH);
                    t.text = ctl->Text;
                    t.font = ctl->Font;
                    t.color = ctl->Color;
                    t.align = raCenter;
                    // Both items are pushed here, and the loop moves on to the next control.
                    page().Items.push_back(it);
                    page().Items.push_back(t);
                    continue;
                }
                break;
            }
            case TBVRControl::ckAngleText:
                // Angled text uses the control's static Text, drawn turned 90 degrees.
                it.kind = TBVRItem::Text;
                it.text = ctl->Text;
                it.angle = 90;
                break;
            default:
                it.kind = TBVRItem::Text;
                // Already evaluated through printedHeight in this pass, so this reads the cached
                // text.
                evaluate(ctl);
                it.text = ctl->PrintText;
                it.wrap = ctl->WordWrap;
                break;
            }
            page().Items.push_back(it);
            // The aggregate restarts after each printing, so the next footer's total counts only
            // the records after this one.
            if (ctl->Expression && ctl->Expression->HasAggregate())
                ctl->Expression->Reset();
        }
    }

    TBVRReport& r_;
    const double f_;
    TBVReportPages out_;
    double y_ = 0;
    double pageBodyTop_ = 0;
    double footerHeight_ = 0;
    int pageNo_ = 0;
    bool inPageHeader_ = false;
    int gridCol_ = 0;
    double gridRowHeight_ = 0;
    QString now_;
    quint64 pass_ = 1;
    std::vector<TBVReportExpression*> aggregates_;
};

} // namespace

TBVReportPages TBVRReport::Prepare()
{
    // BeforePrint may change the report before layout. guarded is given empty pages as its
    // fallback result.
    return guarded(TBVReportPages(), [&] {
        if (BeforePrint)
            BeforePrint(*this);
        Renderer r(*this);
        return r.run();
    });
}

void PaintReportPage(QPainter& p, const TBVRPage& page, const QRectF& target)
{
    // metrics in report units, one per font of the page
    std::deque<std::pair<QFont, QFontMetricsF>> metrics;
    // A deque keeps earlier entries in place when a new one is added, so the references it returns
    // stay valid.
    auto metricsFor = [&](const QFont& f) -> const QFontMetricsF& {
        for (const auto& m : metrics)
            if (m.first == f)
                return m.second;
        metrics.emplace_back(f, QFontMetricsF(f, &ReportMetricsDevice()));
        return metrics.back().second;
    };
    const QSizeF units = page.SizeUnits();
    // A page with no width draws nothing; this also avoids dividing by zero below.
    if (units.width() <= 0)
        return;
    // One uniform scale from the width ratio, so the height follows the page's proportions.
    const double s = target.width() / units.width();
    const double dpi = p.device() ? p.device()->logicalDpiY() : 96;
    p.save();
    p.translate(target.topLeft());
    p.scale(s, s);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const TBVRItem& it : page.Items) {
        switch (it.kind) {
        case TBVRItem::Text: {
            QFont f = it.font;
            // Point sizes are multiplied by 96/dpi: on a 600-dpi device a 12-point font becomes
            // 1.92 points before the page scale applies.
            f.setPointSizeF(it.font.pointSizeF() * 96.0 / dpi);
            p.setFont(f);
            p.setPen(it.color);
            int flags = it.align == raRight ? Qt::AlignRight : it.align == raCenter ? Qt::AlignHCenter : Qt::AlignLeft;
            // The origin moves to the rect's bottom-left and turns -90 degrees, so the text runs
            // upward in a rect whose width and height are swapped.
            if (it.angle == 90) {
                p.save();
                p.translate(it.rect.left(), it.rect.bottom());
                p.rotate(-90);
                p.drawText(QRectF(0, 0, it.rect.height(), it.rect.width()), flags | Qt::AlignVCenter, it.text);
                p.restore();
                break;
            }
            // one line that fits: drawn at its baseline without a text layout
            const QFontMetricsF& fm = metricsFor(it.font);
            const double advance = fm.horizontalAdvance(it.text);
            // Measured with the unchanged font on the metrics device, the same measure evaluate
            // uses for layout.
            if (!it.text.contains('\n') && advance <= it.rect.width()) {
                double x = it.rect.left();
                if (it.align == raRight)
                    x = it.rect.right() - advance;
                else if (it.align == raCenter)
                    x = it.rect.left() + (it.rect.width() - advance) / 2;
                p.drawText(QPointF(x, it.rect.top() + fm.ascent()), it.text);
                break;
            }
            // Everything else is drawn top-aligned in a rect 2 units taller, either wrapped or
            // kept on a single line.
            flags |= Qt::AlignTop | (it.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
            if (!it.wrap) {
                p.save();
                // The clip keeps a non-wrapping line that is too long inside its rect.
                p.setClipRect(it.rect.adjusted(0, 0, 0, 2));
                p.drawText(it.rect.adjusted(0, 0, 0, 2), flags, it.text);
                p.restore();
            } else {
                p.drawText(it.rect.adjusted(0, 0, 0, 2), flags, it.text);
            }
            break;
        }
        case TBVRItem::Line: {
            QPen pen(it.color, 1);
            if (it.dotted)
                pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            p.drawLine(it.line);
            break;
        }
        case TBVRItem::Rect:
            p.setPen(QPen(it.color, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(it.rect);
            break;
        case TBVRItem::Image:
            p.drawImage(it.rect, it.image);
            break;
        case TBVRItem::Bars:
            // Bars are filled in the item's colour with no outline.
            p.setPen(Qt::NoPen);
            p.setBrush(it.color);
            for (const QRectF& b : it.bars)
                p.drawRect(b);
            p.setBrush(Qt::NoBrush);
            break;
        }
    }
    p.restore();
}

QImage RenderReportPageImage(const TBVRPage& page, double dpi)
{
    // A4 at 150 dpi gives 210/25.4*150 = 1240 by 1754 pixels; each side is at least 1 pixel.
    const QSizeF px = page.SizeMM / 25.4 * dpi;
    QImage img(std::max(1, int(std::lround(px.width()))), std::max(1, int(std::lround(px.height()))),
        QImage::Format_ARGB32_Premultiplied);
    // 150 dpi is stored as 150/0.0254 = 5906 dots per metre.
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    img.fill(Qt::white);
    QPainter p(&img);
    PaintReportPage(p, page, QRectF(0, 0, img.width(), img.height()));
    p.end();
    return img;
}
