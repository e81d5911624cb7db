#pragma once
// Writers of a prepared report: PDF (Qt's PDF writer), XLSX (libxlsxwriter), XLS (BIFF8 inside an
// OLE2 compound file), RTF and HTML. The format is chosen by the file's extension.
#include "libreport.h"

#include <QByteArray>
#include <QString>

// Writes the pages to the file in the format of its extension (.pdf .xlsx .xls .rtf .htm .html).
bool ReportExportFile(const TBVReportPages& pages, const QString& fileName, QString* error = nullptr);

bool ReportExportPDF(const TBVReportPages& pages, const QString& fileName);
bool ReportExportXLSX(const TBVReportPages& pages, const QString& fileName);
bool ReportExportXLS(const TBVReportPages& pages, const QString& fileName);
bool ReportExportRTF(const TBVReportPages& pages, const QString& fileName);
bool ReportExportHTML(const TBVReportPages& pages, const QString& fileName);

// The texts of the pages as a table: one row per distinct top, one column per distinct left.
struct TBVReportCell {
    int Row = 0, Col = 0;
    QString Text;
    bool Bold = false;
};
struct TBVReportTable {
    std::vector<TBVReportCell> Cells;
    int Rows = 0, Cols = 0;
};
TBVReportTable ReportTextTable(const TBVReportPages& pages);

// An OLE2 compound file holding one stream of the given name.
QByteArray CompoundFileWithStream(const QString& streamName, const QByteArray& stream);
// A BIFF8 workbook stream with one sheet of the cells.
QByteArray Biff8Workbook(const TBVReportTable& table, const QString& sheetName);
