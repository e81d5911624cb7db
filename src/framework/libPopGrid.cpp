/*
 * Keeps the column layout of a data grid. TBVPopGrid records each column's field name, width,
 * visual position and visibility in Columns, and can load or save them as an ini-style layout
 * file. It also scales the visible widths to fill the grid, and calls Adjust each time the grid is
 * resized. CreateMenu adds a context menu whose items go through GridClick to the column
 * checklist, the HTM, XML and CSV exports, and loading, saving or restoring the layout.
 * LoadGridcolumns must run once the model has its columns, because it takes the defaults from the
 * grid as it is then; LoadGrid and RestartGrid work only through Columns.
 */
#include "libPopGrid.h"

#include "libDBControls.h"
#include "libDBModel.h"
#include "libDialogs.h"
#include "libProgress.h"
#include "libfiles.h"
#include "libhtml.h"
#include "libinifile.h"
#include "libtrace.h"

#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>

#include <cmath>

namespace {
// Halves go to the even integer under the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int roundEven(double v) { return int(std::nearbyint(v)); }

QString layoutPath(const QString& fileName) { return IniFilePath(fileName); }

// Reads one key of a section of an ini text ("" when missing).
QString iniValue(const QString& text, const QString& section, const QString& key, bool& found)
{
    found = false;
    bool inSection = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // mid(1, size - 2) strips the brackets: "[NOME]" gives "NOME".
            inSection = line.mid(1, line.size() - 2).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            found = true;
            return line.mid(eq + 1).trimmed();
        }
    }
    return QString();
}
} // namespace

// Scales every width by available / (sum of visible widths), then corrects the rounding one pixel
// at a time until the visible widths add up exactly. Example: 100, 100, 100 into 400 give 133
// each, 399 in total, and then the first column gets 134.
QList<int> PopGridAdjustWidths(const QList<int>& widths, const QList<bool>& visible, int available)
{
    QList<int> out = widths;
    long long sum = 0;
    for (int i = 0; i < out.size(); ++i)
        if (visible.value(i)) sum += out[i];
    // Widths are left as they are when they already fit, when the visible widths add up to zero,
    // or when there is no room.
    if (sum == available || sum == 0 || available <= 0) return out;
    for (int& w : out) w = roundEven(double(w) / double(sum) * available);
    long long total = 0;
    int shown = 0;
    for (int i = 0; i < out.size(); ++i)
        if (visible.value(i)) {
            total += out[i];
            ++shown;
        }
    if (shown == 0) return out;
    // Cycles over the visible columns, taking a pixel from a column only while it is wider than 1,
    // or adding one, until the total matches.
    for (int i = 0; total != available; i = (i + 1) % int(out.size())) {
        if (!visible.value(i)) continue;
        if (total > available && out[i] > 1) {
            --out[i];
            --total;
        } else if (total < available) {
            ++out[i];
            ++total;
        }
    }
    return out;
}

// "&" is escaped first, so the entities added afterwards are not escaped twice: "a<b&c" gives
// "a&lt;b&amp;c"; this is meant for element text.
QString PopGridXmlText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    t.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    t.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return t;
}

// Cells are separated by ";". A cell holding ";", a quote or a line break is quoted with its
// quotes doubled, so say "hi" gives "say ""hi"""; followed by ";". Every cell, the last one
// included, ends with ";".
QString PopGridCsvCell(const QString& text)
{
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r'))) {
        QString t = text;
        t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + t + QStringLiteral("\";");
    }
    return text + QLatin1Char(';');
}

TBVPopGrid::TBVPopGrid() = default;
TBVPopGrid::~TBVPopGrid()
{
    // The filter is removed so the grid stops sending events to this object once it is destroyed.
    if (grid_) grid_->removeEventFilter(this);
}

void TBVPopGrid::SetGrid(TDBGrid* grid)
{
    // Only one grid is watched at a time, so the filter moves from the old grid to the new one.
    if (grid_) grid_->removeEventFilter(this);
    grid_ = grid;
    if (grid_) grid_->installEventFilter(this);
}

bool TBVPopGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed on to the base class and never consumed, so the grid still handles its
    // own resize.
    if (watched == grid_ && event->type() == QEvent::Resize) guardedNoDepth([&] { Adjust(); });
    return QObject::eventFilter(watched, event);
}

TBVPopGridColumn* TBVPopGrid::AddColumn()
{
    // A new column copies FileName and the grid at creation; changing them later does not update
    // the columns already added.
    auto c = std::make_unique<TBVPopGridColumn>();
    c->FileName = FileName;
    c->Grid = grid_;
    Columns.push_back(std::move(c));
    return Columns.back().get();
}

void TBVPopGrid::LoadGridcolumns()
{
    guardedNoDepth([&] {
        // Existing columns are discarded. Column keeps the logical index and Index the visual
        // position; without a field, the column number stands as its name.
        Columns.clear();
        if (!grid_) return;
        for (int i = 0; i < grid_->model()->columnCount(); ++i) {
            TBVPopGridColumn* c = AddColumn();
            TBVField* f = grid_->Model()->FieldOfColumn(i);
            c->FieldName = f ? f->FieldName() : QString::number(i);
            c->Index = grid_->horizontalHeader()->visualIndex(i);
            c->Width = grid_->columnWidth(i);
            c->Visible = true;
            c->Column = i;
        }
        // The Width values are captured before the widths are fitted, so they remain the widths
        // set by whoever built the grid.
        AdjustColumns(false);
    });
}

void TBVPopGrid::AdjustColumns(bool restoreWidths)
{
    guardedNoDepth([&] {
        if (!grid_) return;
        const int n = grid_->model()->columnCount();
        if (n == 0) return;
        int available = grid_->width();
        // Twenty-two pixels are kept for the vertical scroll bar unless its policy is always off.
        if (grid_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) available -= 22;
        // When asked, the widths stored in Columns are put back before measuring, so the fit
        // starts from them rather than from the current widths.
        if (restoreWidths)
            for (auto& c : Columns)
                if (c->Column >= 0 && c->Column < n) grid_->setColumnWidth(c->Column, c->Width);
        QList<int> widths;
        QList<bool> visible;
        for (int i = 0; i < n; ++i) {
            widths << grid_->columnWidth(i);
            visible << !grid_->isColumnHidden(i);
        }
        const QList<int> out = PopGridAdjustWidths(widths, visible, available);
        // Only widths that changed are set again.
        for (int i = 0; i < n; ++i)
            if (out[i] != widths[i]) grid_->setColumnWidth(i, out[i]);
    });
}

bool TBVPopGrid::ColumnExists() const
{
    if (!grid_) return false;
    for (int i = 0; i < grid_->model()->columnCount(); ++i)
        if (!grid_->isColumnHidden(i)) return true;
    return false;
}

void TBVPopGrid::LoadGrid()
{
    guardedNoDepth([&] {
        if (!grid_) return;
        QString text;
        QFile f(layoutPath(FileName));
        // A missing, unnamed or unreadable file leaves the text empty, so every column falls back
        // to its defaults in Columns.
        if (!FileName.isEmpty() && f.exists() && f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.readAll());
        const int n = grid_->model()->columnCount();
        QHeaderView* h = grid_->horizontalHeader();
        for (auto& c : Columns) {
            if (c->Column < 0 || c->Column >= n) continue;
            bool found = false;
            QString v = iniValue(text, c->FieldName, QStringLiteral("visible"), found);
            // A stored visible value of "1" or "true" shows the column; any other stored value
            // hides it.
            grid_->setColumnHidden(c->Column, !(found ? (v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0) : c->Visible));
            v = iniValue(text, c->FieldName, QStringLiteral("width"), found);
            bool ok = false;
            const int w = v.toInt(&ok);
            // A width that is missing or not a number falls back to the captured width.
            grid_->setColumnWidth(c->Column, found && ok ? w : c->Width);
            v = iniValue(text, c->FieldName, QStringLiteral("index"), found);
            int index = v.toInt(&ok);
            if (!found || !ok) index = c->Index;
            // Sections are moved in the order of Columns, from wherever each one is now, so a
            // later move can shift a column placed earlier.
            if (index >= 0 && index < n) h->moveSection(h->visualIndex(c->Column), index);
        }
        Adjust();
    });
}

// Writes one section per column, named after its field, with "visible", "width" and "index" lines
// ended by CRLF and a blank line after each; this is the form iniValue reads back.
QString TBVPopGrid::LayoutText() const
{
    QString out;
    if (!grid_) return out;
    for (auto& c : Columns) {
        if (c->Column < 0 || c->Column >= grid_->model()->columnCount()) continue;
        out += QLatin1Char('[') + c->FieldName + QStringLiteral("]\r\n");
        out += QStringLiteral("visible=") + (grid_->isColumnHidden(c->Column) ? QStringLiteral("0") : QStringLiteral("1")) + QStringLiteral("\r\n");
        out += QStringLiteral("width=") + QString::number(grid_->columnWidth(c->Column)) + QStringLiteral("\r\n");
        out += QStringLiteral("index=") + QString::number(grid_->horizontalHeader()->visualIndex(c->Column)) + QStringLiteral("\r\n");
        out += QStringLiteral("\r\n");
    }
    return out;
}

void TBVPopGrid::SaveGrid()
{
    guardedNoDepth([&] {
        if (!grid_ || FileName.isEmpty()) return;
        const QString path = layoutPath(FileName);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The old file is deleted before writing, so the layout holds only the current columns.
        QFile::remove(path);
        QFile f(path);
        // Failing to open the file raises an error instead of writing.
        if (!f.open(QIODevice::WriteOnly)) RaiseError(QStringLiteral("Não foi possível gravar o arquivo ") + path);
        f.write(LayoutText().toUtf8());
    });
}

// Returns the grid to the defaults captured by LoadGridcolumns and deletes the layout file, so a
// later LoadGrid also finds only the defaults.
void TBVPopGrid::RestartGrid()
{
    guardedNoDepth([&] {
        if (Columns.empty() || !grid_) return;
        const int n = grid_->model()->columnCount();
        QHeaderView* h = grid_->horizontalHeader();
        for (auto& c : Columns) {
            QFile::remove(layoutPath(FileName));
            if (c->Column < 0 || c->Column >= n) continue;
            grid_->setColumnHidden(c->Column, !c->Visible);
            grid_->setColumnWidth(c->Column, c->Width);
            if (c->Index < n) h->moveSection(h->visualIndex(c->Column), c->Index);
        }
        Adjust();
    });
}

void TBVPopGrid::CreateMenu()
{
    guardedNoDepth([&] {
        if (!grid_) return;
        auto* menu = new QMenu(grid_);
        menu->setObjectName(QStringLiteral("PopGridMenu"));
        // The numbers are the GridClick cases; the separator and "Cancelar" carry 0, which does
        // nothing.
        const std::pair<const char*, int> items[] = {
            {"Restaurar colunas", 7}, {"Salvar colunas", 6}, {"Carregar colunas", 5}, {"Exportar para csv...", 4},
            {"Exportar para xml...", 3}, {"Exportar para htm...", 2}, {"Ocultar/exibir colunas...", 1}, {"-", 0}, {"Cancelar", 0}};
        for (const auto& [caption, tag] : items) {
            if (QString::fromUtf8(caption) == u"-") {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(caption));
            const int t = tag;
            // The tag is captured by value, so each action keeps its own number after the loop
            // ends.
            QObject::connect(a, &QAction::triggered, this, [this, t] { guardedNoDepth([&] { GridClick(t); }); });
        }
        grid_->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is a child of the grid, so it lives as long as the grid; the request position
        // is in viewport coordinates, which is why it is mapped from the viewport.
        QObject::connect(grid_, &QWidget::customContextMenuRequested, menu,
                         [this, menu](const QPoint& p) { if (grid_) menu->popup(grid_->viewport()->mapToGlobal(p)); });
    });
}

void TBVPopGrid::GridClick(int tag)
{
    switch (tag) {
    case 1: TFormPopGrid::Execute(this); break;
    case 2: GridExport(QStringLiteral("HTM")); break;
    case 3: GridExport(QStringLiteral("XML")); break;
    case 4: GridExport(QStringLiteral("CSV")); break;
    case 5: LoadGrid(); break;
    case 6: SaveGrid(); break;
    case 7: RestartGrid(); break;
    default: break;
    }
}

// Builds the export in memory, header first, then one block per record. Columns are taken in the
// order shown on screen; hidden columns and columns without a field are left out.
QStringList TBVPopGrid::ExportLines(const QString& format)
{
    QStringList lines;
    const QString fmt = format.toUpper();
    TBVDataset* ds = grid_ && grid_->DataSource() ? grid_->DataSource()->DataSet : nullptr;
    if (!ds || !ds->Active()) return lines;
    QHeaderView* h = grid_->horizontalHeader();
    struct Col {
        int column;
        TBVField* field;
        int width;
        QString title, align;
    };
    std::vector<Col> cols;
    // v runs over visual positions, and logicalIndex maps each one to the model column.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (grid_->isColumnHidden(logical)) continue;
        TBVField* f = grid_->Model()->FieldOfColumn(logical);
        if (!f) continue;
        const QString align = f->Alignment == taRightJustify ? QStringLiteral("RIGHT")
                              : f->Alignment == taCenter     ? QStringLiteral("CENTER")
                                                             : QStringLiteral("LEFT");
        cols.push_back({logical, f, grid_->columnWidth(logical),
                        grid_->model()->headerData(logical, Qt::Horizontal).toString(), align});
    }
    if (cols.empty()) return lines;
    const QString white = HtmColorToHtm(QColor(255, 255, 255));
    QString rowTemplate;
    if (fmt == u"HTM") {
        long long total = 0;
        for (auto& c : cols) total += c.width;
        lines << QStringLiteral("<TABLE BGCOLOR=\"%1\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\" WIDTH=\"100%\">")
                     .arg(HtmColorToHtm(grid_->palette().color(QPalette::Base)));
        lines << QStringLiteral("<TR>");
        const QString grey = HtmColorToHtm(QColor(232, 232, 232));
        int i = 0;
        for (auto& c : cols) {
            // Each column's share of the total width becomes its percentage: widths 100 and 300
            // give 25% and 75%.
            const int p = total > 0 ? roundEven(double(c.width) / double(total) * 100.0) : 0;
            lines << QStringLiteral("  <TD BGCOLOR=\"%1\" ALIGN=%2 WIDTH=\"%3%\">%4</TD>").arg(grey, c.align).arg(p).arg(HtmTextToHtm(c.title));
            // Each cell of the row template holds the colour marker BVCOLORBV and a placeholder
            // DisplayText<n>; both are replaced for every record.
            rowTemplate += QStringLiteral("  <TD BGCOLOR=\"BVCOLORBV\" ALIGN=%1 WIDTH=\"%2%\">DisplayText%3</TD>\r\n").arg(c.align).arg(p).arg(i);
            ++i;
        }
        lines << QStringLiteral("</TR>");
    } else if (fmt == u"XML") {
        lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") << QStringLiteral("<dados>");
    } else {
        QString head;
        for (auto& c : cols) head += c.title + QLatin1Char(';');
        lines << head;
    }
    // The bookmark brings the user back to the current record on both the normal and the error
    // path.
    const TBookmark mark = ds->GetBookmark();
    ds->DisableControls();
    try {
        // The dataset goes to its end and back to the start before RecordCount is read for the
        // progress range.
        ds->Last();
        ds->First();
        TBVProgressScope progress(QStringLiteral("Gerando documento"), true, ds->RecordCount());
        progress.status(QStringLiteral("Gerando..."), 0);
        int n = 0;
        while (!ds->Eof()) {
            ++n;
            progress.status(QStringLiteral("Gerando registro ") + QString::number(n), n);
            if (fmt == u"HTM") {
                QString row = rowTemplate;
                row.replace(QStringLiteral("BVCOLORBV"), white);
                // The placeholders are replaced together with their ">" and "<", so DisplayText1
                // cannot match inside DisplayText10.
                for (int i = int(cols.size()) - 1; i >= 0; --i)
                    row.replace(QStringLiteral(">DisplayText%1<").arg(i),
                                QStringLiteral(">%1<").arg(HtmTextToHtm(cols[size_t(i)].field->DisplayText())));
                lines << QStringLiteral("<TR>");
                for (const QString& l : row.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) lines << l;
                lines << QStringLiteral("</TR>");
            } else if (fmt == u"XML") {
                lines << QStringLiteral("<registro>");
                // Element names are the field names, and the values are escaped with
                // PopGridXmlText.
                for (auto& c : cols)
                    lines << QLatin1Char('<') + c.field->FieldName() + QLatin1Char('>') + PopGridXmlText(c.field->DisplayText()) +
                                 QStringLiteral("</") + c.field->FieldName() + QLatin1Char('>');
                lines << QStringLiteral("</registro>");
            } else {
                QString line;
                for (auto& c : cols) line += PopGridCsvCell(c.field->DisplayText());
                lines << line;
            }
            ds->Next();
        }
    } catch (...) {
        // On any exception the position and the controls are restored before rethrowing, so the
        // grid does not stay frozen.
        if (ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
        ds->EnableControls();
        throw;
    }
    if (ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
    ds->EnableControls();
    if (fmt == u"HTM") lines << QStringLiteral("</TABLE>");
    else if (fmt == u"XML") lines << QStringLiteral("</dados>");
    return lines;
}

bool TBVPopGrid::GridExport(const QString& format)
{
    return guardedNoDepth(false, [&] {
        TBVDataset* ds = grid_ && grid_->DataSource() ? grid_->DataSource()->DataSet : nullptr;
        if (!ds || !ds->Active() || !ColumnExists()) return false;
        const QString fmt = format.toUpper();
        QString name;
        if (fmt == u"HTM") DialogSave(QStringLiteral("Página HTM (*.htm)|*.htm"), QStringLiteral("*.htm"), QString(), QString(), name);
        else if (fmt == u"XML") DialogSave(QStringLiteral("Arquivo XML (*.xml)|*.xml"), QStringLiteral("*.xml"), QString(), QString(), name);
        else DialogSave(QStringLiteral("Arquivo CSV (*.csv)|*.csv"), QStringLiteral("*.csv"), QString(), QString(), name);
        // A cancelled save dialog leaves the name empty, and nothing is exported.
        if (name.isEmpty()) return false;
        // The wait cursor is restored both when the export succeeds and when it throws.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QStringList lines;
        try {
            lines = ExportLines(fmt);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly)) RaiseError(QStringLiteral("Não foi possível gravar o arquivo ") + name);
        // Each line is written in UTF-8 and ended with CRLF.
        for (const QString& l : lines) f.write((l + QStringLiteral("\r\n")).toUtf8());
        return true;
    });
}

// Shows a checklist of the column titles with the visible columns ticked, then shows or hides each
// column from the answer. Widths are then fitted and the layout is saved.
bool TFormPopGrid::Execute(TBVPopGrid* popGrid)
{
    return guardedNoDepth(false, [&] {
        TDBGrid* grid = popGrid ? popGrid->Grid() : nullptr;
        if (!grid) return false;
        const int n = grid->model()->columnCount();
        QString items;
        QStringList ticked;
        for (int i = 0; i < n; ++i) {
            const QString title = grid->model()->headerData(i, Qt::Horizontal).toString();
            items += title + QStringLiteral("\r\n");
            if (!grid->isColumnHidden(i)) ticked << title;
        }
        QStringList chosen = ticked;
        if (!DialogInputChecklist(QStringLiteral("Editar Colunas"), QStringLiteral("Colunas:"), items, chosen)) return false;
        bool any = false;
        for (int i = 0; i < n; ++i) {
            // Columns are matched by title, so two columns with the same title are shown or hidden
            // together.
            const bool on = chosen.contains(grid->model()->headerData(i, Qt::Horizontal).toString());
            grid->setColumnHidden(i, !on);
            any = any || on;
            // A column shown again with no width gets its recorded width, held to between 100 and
            // 250: 0 gives 100, and 400 gives 250.
            if (on && grid->columnWidth(i) < 1) {
                int w = 0;
                for (auto& c : popGrid->Columns)
                    if (c->Column == i) w = c->Width;
                grid->setColumnWidth(i, std::clamp(w, 100, 250));
            }
        }
        // When every column is unticked, the first one is kept visible.
        if (!any && n > 0) grid->setColumnHidden(0, false);
        popGrid->AdjustColumns(true);
        popGrid->SaveGrid();
        return true;
    });
}
