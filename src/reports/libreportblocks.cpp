// The standard blocks of the report builder: page header, customer block, subtotals and the report
// of a data grid. Written only with the builder's own operations.
#include "libreport.h"

#include "libDBDataset.h"
#include "libDBModel.h"
#include "libformat.h"
#include "libtrace.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

#include <cmath>

namespace {

// A value as currency with 2 decimals in the regional format.
QString currencyText(double value)
{
    // Formats the absolute value first and adds the sign only through the chosen layout. A value
    // that rounds to zero prints with the positive layout: -0.004 formats as the same text as 0,
    // so no minus sign or brackets appear.
    const TFormatSettings& fs = FormatSettings();
    const QString num = FormatFloat(",0.00", std::fabs(value));
    const QString c = fs.CurrencyString;
    if (value >= 0 || num == FormatFloat(",0.00", 0)) {
        // The positive layout comes from CurrencyFormat. 0 puts the symbol right before the
        // number, 1 right after it, and 3 after it with a space. Any other value puts the symbol,
        // a space, then the number: with symbol "$" and a dot decimal separator, 12.5 under layout
        // 2 gives "$ 12.50".
        switch (fs.CurrencyFormat) {
        case 0: return c + num;
        case 1: return num + c;
        case 3: return num + " " + c;
        default: return c + " " + num;
        }
    }
    // The negative layout comes from NegCurrFormat, cases 0 to 15. Any value outside that range
    // falls back to the same text as case 9, a minus, the symbol, a space, then the number.
    switch (fs.NegCurrFormat) {
    case 0: return "(" + c + num + ")";
    case 1: return "-" + c + num;
    case 2: return c + "-" + num;
    case 3: return c + num + "-";
    case 4: return "(" + num + c + ")";
    case 5: return "-" + num + c;
    case 6: return num + "-" + c;
    case 7: return num + c + "-";
    case 8: return "-" + num + " " + c;
    case 9: return "-" + c + " " + num;
    case 10: return num + " " + c + "-";
    case 11: return c + " " + num + "-";
    case 12: return c + " -" + num;
    case 13: return num + "- " + c;
    case 14: return "(" + c + " " + num + ")";
    case 15: return "(" + num + " " + c + ")";
    default: return "-" + c + " " + num;
    }
}

// Only the centre and right header alignments are mapped; every other header value becomes left.
int alignOf(TBVReportHeader a)
{
    switch (a) {
    case TBVReportHeader::rhCenter: return raCenter;
    case TBVReportHeader::rhRight: return raRight;
    default: return raLeft;
    }
}

// Grows the band just enough to hold the control's bottom plus 2 units and never shrinks it. A
// control at top 14 with height 20 needs a band of at least 36. A null band or control changes
// nothing.
void growBand(TBVRContainer* band, const TBVRControl* c)
{
    if (band && c && c->Top + c->Height + 2 > band->Height)
        band->Height = c->Top + c->Height + 2;
}

} // namespace

// The page layout stacks everything in one bottom-bordered header band, keeping a running top. The
// receipt layout starts a new summary band for each element, with each control at top 1. MultiLine
// is changed freely inside and put back to the caller's value after the guarded block.
void TBVReport::CreateHeader()
{
    const bool savedMultiLine = MultiLine;
    guarded([&] {
        if (!Report)
            RaiseError("O relatório não foi criado.");
        const bool cupom = PageType == TBVReportPageType::rptCupom;
        MultiLine = false;
        int top = 14;
        int textLeft = 1;
        int logoBottom = 0;
        if (!cupom) {
            CreateBand(btHeader, true, 0);
            // The date and page controls are built by hand instead of through CreateControl,
            // because they need the system kinds ckSysDate and ckSysPage, which CreateControl's
            // control types do not offer.
            SetFont(513);
            for (int i = 0; i < 2; ++i) {
                auto c = std::make_unique<TBVRControl>();
                c->kind = i == 0 ? TBVRControl::ckSysDate : TBVRControl::ckSysPage;
                c->Text = i == 0 ? "data: " : "página: ";
                c->Parent = Band;
                c->Font = currentFont();
                c->Color = FontColor;
                c->Top = 1;
                c->Width = 150;
                // With width 150, a left of Band->Width - 150 makes the page-number control end
                // exactly at the band's right edge.
                c->Left = i == 0 ? 1 : Band->Width - 150;
                c->Alignment = i == 0 ? raLeft : raRight;
                c->Height = ReportLineHeight(c->Font);
                growBand(Band, c.get());
                LastControl = c.get();
                Band->Controls.push_back(std::move(c));
            }
        } else {
            CreateBand(btSummary, false, 0);
            MultiLine = true;
        }
        // The logo is used only when the path names an existing file. On a page it sits at left 1
        // and the running top. The header text then moves to left 142, and logoBottom keeps the
        // title from starting above the logo's bottom.
        const QString logo = Header.ReportLogoFile;
        if (!logo.isEmpty() && QFileInfo(logo).isFile()) {
            if (!cupom) {
                // CreateControl can return null, so its position is adjusted only when a control
                // came back.
                TBVRControl* c = CreateControl(logo, raCenter, 1, 1, 20, TBVReportControlType::rctImageLogoRectangle);
                if (c) {
                    c->Left = 1;
                    c->Top = top;
                    growBand(Band, c);
                    logoBottom = c->Top + c->Height + 2;
                    textLeft = 142;
                }
            } else {
                CreateBand(btSummary, false, 0);
                CreateControl(logo, raCenter, 1, 25, 50, TBVReportControlType::rctImageCenterScaled);
            }
        }
        const QString lines[4] = {Header.ReportHeader1, Header.ReportHeader2, Header.ReportHeader3, Header.ReportHeader4};
        for (int i = 0; i < 4; ++i) {
            // The font is set before the blank check, so the first line's font flags are in force
            // even when that line is skipped.
            SetFont(i == 0 ? 288 : 0);
            if (lines[i].trimmed().isEmpty())
                continue;
            if (!cupom) {
                // Each non-blank line starts at the running top, which then moves down by the
                // line's height plus 1. Its width is reset to run from textLeft to the band's
                // right edge, so lines never overlap the logo.
                TBVRControl* c = CreateControl(lines[i], alignOf(Header.ReportHeaderAlign), top, 0, 100,
                    TBVReportControlType::rctText);
                if (c) {
                    c->Left = textLeft;
                    c->Width = Band->Width - c->Left;
                    top = c->Top + c->Height + 1;
                }
            } else {
                CreateBand(btSummary, false, 0);
                CreateControl(lines[i], raCenter, 1, 0, 100, TBVReportControlType::rctText);
            }
        }
        // The separator is added when any header line or the logo path is non-blank, even when the
        // logo file does not exist. On a page it sits at the fixed top 86, and the title is then
        // meant to start at 89.
        if (!(lines[0] + lines[1] + lines[2] + lines[3] + logo).trimmed().isEmpty()) {
            if (!cupom) {
                CreateControl("", raLeft, 86, 0, 100, TBVReportControlType::rctLine);
                top = 89;
            } else {
                CreateBand(btSummary, false, 0);
                CreateControl("", raLeft, 1, 0, 100, TBVReportControlType::rctLine);
            }
        }
        // A tall logo can reach below 89 (or below the text); the title then starts under the logo
        // instead.
        if (top < logoBottom)
            top = logoBottom;
        SetFont(cupom ? 288 : 384);
        // The title's height moves the running top, so the multi-line subtitle starts right
        // beneath it.
        if (TBVRControl* c = CreateControl(Title, raCenter, top, 0, 100, TBVReportControlType::rctText))
            top = c->Top + c->Height + 1;
        SetFont(272);
        MultiLine = true;
        if (!SubTitle.trimmed().isEmpty())
            CreateControl(SubTitle, raCenter, top, 0, 100, TBVReportControlType::rctText);
        MultiLine = false;
        if (cupom) {
            CreateBand(btSummary, false, 0);
            CreateControl("", raLeft, 1, 0, 100, TBVReportControlType::rctLine);
        }
        SetFont(0);
    });
    MultiLine = savedMultiLine;
}

// Adds nothing for receipt page types. Otherwise it builds a bottom-bordered title band: the title
// on the left half and the issue date on the right half, then rows of right-aligned captions with
// left-aligned values, each row placed by TopNextControl(1).
void TBVReport::CreateCustomer(const QString& title, const QString& name, const QString& address, const QString& phone,
    const QString& fax, const QString& document, const QString& barcode, double issueDate,
    const TBVReportCustomerFields* extraFields)
{
    guarded([&] {
        if (!Report)
            RaiseError("O relatório não foi criado.");
        if (PageType == TBVReportPageType::rptCupom)
            return;
        QString phoneText = phone;
        if (!fax.trimmed().isEmpty())
            phoneText += " - FAX: " + fax;
        CreateBand(btTitle, true, 0);
        SetFont(832);
        CreateControl(title, raLeft, 1, 0, 50, TBVReportControlType::rctText);
        CreateControl("DATA EMISSÃO: " + FormatDateTime(FormatSettings().ShortDateFormat, issueDate), raRight, 1, 51, 50,
            TBVReportControlType::rctText);
        int top = TopNextControl(3);
        int limit = 100;
        // A bar code takes the right 27 percent starting at 73. The value columns then end at
        // limit 73 instead of 100, and the bar code gets a fixed height of 45 with the band grown
        // to fit.
        if (!barcode.trimmed().isEmpty()) {
            limit = 73;
            if (TBVRControl* c = CreateControl(barcode, raRight, top, 73, 27, TBVReportControlType::rctBarcodeText)) {
                c->Height = 45;
                growBand(Band, c);
            }
        }
        // FontSize is set after SetFont in both helpers, so the control created next uses 9
        // points.
        auto caption = [&](const QString& text, double left, double width) {
            SetFont(264);
            FontSize = 9;
            CreateControl(text, raRight, top, left, width, TBVReportControlType::rctText);
        };
        auto value = [&](const QString& text, double left, double width) {
            SetFont(0);
            FontSize = 9;
            CreateControl(text, raLeft, top, left, width, TBVReportControlType::rctText);
        };
        caption("NOME:", 0, 12);
        value(name, 13, limit - 13);
        top = TopNextControl(1);
        caption("ENDEREÇO:", 0, 12);
        value(address.trimmed(), 13, limit - 13);
        top = TopNextControl(1);
        caption("TELEFONE:", 0, 12);
        value(phoneText, 13, 45);
        caption("CPF/CNPJ:", 45, 12);
        // The document value spans from 58 to limit - 2. That is 40 percent wide without a bar
        // code, or 13 percent wide with one.
        value(document, 58, limit - 60);
        top = TopNextControl(1);
        // Extra fields flow left to right, and null entries are skipped. The sum adds each field's
        // Left plus Width, and a new row starts once it reaches 100. Two fields of left 0 and
        // width 50 share one row, while a single field at left 50 with width 50 closes its row at
        // once.
        if (extraFields) {
            int sum = 0;
            for (const auto& f : *extraFields) {
                if (!f)
                    continue;
                CreateControl(f->Text, f->Alignment, top, f->Left, f->Width, f->ControlType);
                sum += f->Left + f->Width;
                if (sum >= 100) {
                    sum = 0;
                    top = TopNextControl(1);
                }
            }
        }
        SetFont(0);
    });
}

// On a receipt, each item gets its own row: a right-aligned caption from 0 to 30 and its value
// from 31. With no items, nothing is added.
void TBVReport::CreateSubTotal(const TBVReportSubtotal& subtotal)
{
    guarded([&] {
        if (!Report)
            RaiseError("O relatório não foi criado.");
        const auto& items = subtotal.Items;
        if (PageType == TBVReportPageType::rptCupom) {
            for (const auto& it : items) {
                const int top = TopNextControl(1);
                SetFont(264);
                CreateControl(it.Caption, raRight, top, 0, 30, TBVReportControlType::rctText);
                SetFont(0);
                CreateControl(currencyText(it.Value), raLeft, top, 31, 70, TBVReportControlType::rctText);
            }
            return;
        }
        // Pages use two columns, with the first half of the items on the left and the rest on the
        // right. For 5 items, rows = 3: row 0 holds items 0 and 3, row 1 holds items 1 and 4, and
        // row 2 holds item 2 with the right pair left blank.
        const int n = int(items.size());
        const int rows = (n + 1) / 2;
        for (int i = 0; i < rows; ++i) {
            const int j = i + rows;
            const bool right = j < n;
            CreateLineControls(
                {items[size_t(i)].Caption + ":", currencyText(items[size_t(i)].Value),
                    right ? items[size_t(j)].Caption + ":" : QString(), right ? currencyText(items[size_t(j)].Value) : QString()},
                {raRight, raRight, raRight, raRight}, {30, 20, 30, 20}, TopNextControl(1),
                {TBVReportControlType::rctText, TBVReportControlType::rctTextBold, TBVReportControlType::rctText,
                    TBVReportControlType::rctTextBold});
        }
    });
}

// Builds, previews and frees a complete report in one call, so any report the job had open is
// replaced by this one.
void TBVReport::CreateGridFromDBGrid(const TBVReportGridSource& grid, const QStringList& totalFields,
    const QStringList& totalFunctions)
{
    guarded([&] {
        QStringList headers, fields, totals;
        QList<int> aligns;
        QList<double> widths;
        QList<TBVReportControlType> headerKinds, fieldKinds, totalKinds;
        int sum = 0;
        for (const auto& c : grid.Columns)
            if (c.Visible)
                sum += c.Width;
        bool hasTotals = false;
        for (const auto& c : grid.Columns) {
            if (!c.Visible)
                continue;
            headers << c.Caption;
            fields << c.FieldName;
            aligns << c.Alignment;
            // Visible widths become percentages of the total visible pixel width, truncated to
            // whole numbers. Widths 100, 200 and 100 give 25, 50 and 25, while 150, 150 and 100
            // give 37, 37 and 25. When the total is 0, every width is 0.
            widths << (sum > 0 ? double(int(double(c.Width) / sum * 100)) : 0.0);
            headerKinds << TBVReportControlType::rctText;
            fieldKinds << TBVReportControlType::rctField;
            QString total;
            TBVReportControlType totalKind = TBVReportControlType::rctText;
            // Totals pair the two lists up to the shorter one and match field names
            // case-insensitively; if a field is listed twice, the later pair wins. The formula
            // reads like SUM(VALOR). Currency fields get the currency result control, and all
            // others get the count kind.
            for (int i = 0; i < totalFields.size() && i < totalFunctions.size(); ++i) {
                if (c.FieldName.toUpper() != totalFields[i].toUpper())
                    continue;
                total = totalFunctions[i] + "(" + c.FieldName + ")";
                const bool currency = c.Currency || (grid.DataSource && grid.DataSource->IsCurrency(c.FieldName));
                totalKind = currency ? TBVReportControlType::rctExpCurrency : TBVReportControlType::rctExpCount;
                hasTotals = true;
            }
            totals << total;
            totalKinds << totalKind;
        }
        // The data source must be set before CreateReport. If that fails, nothing more is built.
        DataSource = grid.DataSource;
        if (!CreateReport())
            return;
        CreateHeader();
        SetFont(264);
        CreateBand(btColumnHeader, true, 0);
        CreateLineControls(headers, aligns, widths, 1, headerKinds);
        SetFont(0);
        CreateBand(btDetail, true, 0);
        CreateLineControls(fields, aligns, widths, 1, fieldKinds);
        // The summary band exists only when at least one visible column matched a total.
        if (hasTotals) {
            CreateBand(btSummary, false, 0);
            CreateLineControls(totals, aligns, widths, 1, totalKinds);
        }
        PreviewReport();
        FreeReport();
    });
}

// The job owns the adapter. Setting another dataset destroys the previous adapter, and a null
// dataset clears both the adapter and DataSource.
void TBVReport::SetDataSet(TBVDataset* dataset)
{
    ownedData_ = dataset ? std::make_unique<TBVReportDatasetData>(dataset) : nullptr;
    DataSource = ownedData_.get();
}

// Walks the columns in visual order through the header's logicalIndex, so the report follows the
// user's reordering. Columns without a field are skipped, and hidden ones are kept with Visible
// false. The adapter goes into data, which must outlive every use of src.DataSource. A null grid
// or a model that is not a dataset model leaves data untouched and returns no columns.
TBVReportGridSource TBVReport::GridSource(const QTableView* grid, std::unique_ptr<TBVReportData>& data)
{
    TBVReportGridSource src;
    if (!grid)
        return src;
    auto* model = qobject_cast<TBVDatasetModel*>(grid->model());
    if (!model)
        return src;
    data = model->Dataset() ? std::make_unique<TBVReportDatasetData>(model->Dataset()) : nullptr;
    src.DataSource = data.get();
    const QHeaderView* header = grid->horizontalHeader();
    for (int v = 0; v < model->columnCount(); ++v) {
        const int c = header ? header->logicalIndex(v) : v;
        TBVField* f = model->FieldOfColumn(c);
        if (!f)
            continue;
        TBVReportGridColumn col;
        col.Caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        col.FieldName = f->FieldName();
        col.Alignment = f->Alignment == TAlignment::taRightJustify ? raRight
            : f->Alignment == TAlignment::taCenter                 ? raCenter
                                                                   : raLeft;
        col.Width = grid->columnWidth(c);
        col.Visible = !grid->isColumnHidden(c);
        col.Currency = src.DataSource && src.DataSource->IsCurrency(col.FieldName);
        src.Columns.push_back(col);
    }
    return src;
}

void TBVReport::CreateGridFromDBGrid(const QTableView* grid, const QStringList& totalFields, const QStringList& totalFunctions)
{
    guarded([&] {
        // The adapter lives for the whole inner call, so the data source stays valid while the
        // report is built, previewed and freed.
        std::unique_ptr<TBVReportData> data;
        const TBVReportGridSource src = GridSource(grid, data);
        CreateGridFromDBGrid(src, totalFields, totalFunctions);
    });
}
