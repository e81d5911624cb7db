#pragma once
// The column popup and layout keeper of every record grid: hide and show columns, export the rows
// to HTML, XML or CSV, and keep a personal layout (visibility, width, position of each column) in
// "Configura/<FileName>". The visible columns are kept in proportion so that they fill the grid.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "libDBControls.h"

class TBVPopGridColumn {
public:
    QString FieldName;
    int Index = 0;
    int Width = 100;
    bool Visible = true;
    int Column = -1;   // the grid's (logical) column
    QString FileName;
    TDBGrid* Grid = nullptr;
};

class TBVPopGrid : public QObject {
    Q_OBJECT
public:
    TBVPopGrid();
    ~TBVPopGrid() override;
    QString FileName;
    std::vector<std::unique_ptr<TBVPopGridColumn>> Columns;
    TDBGrid* Grid() const { return grid_; }

    void SetGrid(TDBGrid* grid);
    TBVPopGridColumn* AddColumn();
    void LoadGridcolumns();
    void LoadGrid();
    void SaveGrid();
    void RestartGrid();
    void CreateMenu();
    bool GridExport(const QString& format);
    void AdjustColumns(bool restoreWidths);
    void Adjust() { AdjustColumns(false); }
    bool ColumnExists() const;
    // The text of the layout file for the live columns.
    QString LayoutText() const;
    // The lines GridExport writes (no dialog, no file).
    QStringList ExportLines(const QString& format);
    // Runs one menu action by its tag.
    void GridClick(int tag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<TDBGrid> grid_;
};

// The widths that fill the available width: each width scaled by available / sum of the visible
// ones (halves to even), then the visible ones adjusted one pixel at a time, cycling from the first,
// until they sum to the available width exactly. Unchanged when they already do or sum to 0.
QList<int> PopGridAdjustWidths(const QList<int>& widths, const QList<bool>& visible, int available);
// XML text of a value: "&", "<", ">" escaped.
QString PopGridXmlText(const QString& text);
// One CSV cell followed by ";": quoted (inner quotes doubled) when it holds ";", a quote or a line break.
QString PopGridCsvCell(const QString& text);

// The column chooser ("Editar Colunas").
class TFormPopGrid {
public:
    static bool Execute(TBVPopGrid* popGrid);
};
