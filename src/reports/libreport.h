#pragma once
#include "libReportPage.h"
// The page report builder. A job (TBVReport) lays out a report in code: a page format, a current
// font given as font flags, bands and groups made one after another, and controls placed by a top
// in report units and a left and width in percent of the band. The engine objects below (TBVRReport
// with its bands, grids, groups and controls) are rendered through QPainter into a page list
// (TBVReportPages) that feeds the preview, the printer and every export alike.
//
// Report units: one unit is 1/96 inch. All positions and sizes are in units; millimetres are
// converted with GetFactor.
#include "libEnumTypes.h"
#include "libReportHeader.h"
#include "libreportdata.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QTableView;
class TBVDataset;
class QFontMetricsF;

// Units per millimetre: 96 units per inch over 25.4 mm per inch.
constexpr double ReportUnitsPerMM = 96.0 / 25.4;

enum class TBVReportControlType : int {
    rctText = 0,
    rctField = 1,
    rctExpCount = 2,
    rctExpCurrency = 3,
    rctBarcode = 4,
    rctBarcodeText = 5,
    rctImage = 6,
    rctImageCenter = 7,
    rctImageStretch = 8,
    rctImageCenterStretch = 9,
    rctImageScaled = 10,
    rctImageCenterScaled = 11,
    rctImageLogoRectangle = 12,
    rctAngleText = 13,
    rctLine = 14,
    rctBox = 15,
    rctVertLine = 16,
    rctTextBold = 17,
};

// Band kinds.
enum TBVReportBandType : int {
    btHeader = 0,
    btTitle = 1,
    btColumnHeader = 2,
    btDetail = 3,
    btColumnFooter = 4,
    btSummary = 5,
    btFooter = 6,
};

// Bar-code symbologies.
enum class TBVBarcodeType { bcCode39, bcEAN8, bcEAN13, bcCode128A, bcCode128B, bcCode128C, bcInterleaved2of5,
    bcIndustrial2of5, bcUPCA };

// Alignments: 0 left, 1 right, 2 centre.
enum TBVReportAlign : int { raLeft = 0, raRight = 1, raCenter = 2 };

// ---------------------------------------------------------------------------------------------
// Engine objects

class TBVRContainer;
class TBVRReport;

class TBVRControl {
public:
    enum Kind { ckLabel, ckMemo, ckDBText, ckDBMemo, ckResult, ckBarcode, ckImage, ckAngleText, ckLine, ckBox,
        ckVertLine, ckSysDate, ckSysPage };
    Kind kind = ckLabel;
    QString Text;        // caption, field name, formula, bar-code text or image file
    int Left = 0, Top = 0, Width = 0, Height = 0;
    QFont Font;          // point size
    QColor Color = Qt::black;
    int Alignment = raLeft;
    bool AutoSize = false;
    bool WordWrap = false;
    bool Visible = true;
    QString DisplayMask;
    // bar codes
    TBVBarcodeType BarcodeType = TBVBarcodeType::bcCode39;
    bool BarcodeShowText = false;
    // images
    QImage Picture;
    bool Stretch = false, Center = false, Scaled = false;
    // rotated text: alignment gives the vertical layout
    int Angle = 0;
    TBVRContainer* Parent = nullptr;
    std::unique_ptr<TBVReportExpression> Expression;   // result controls
    // Text and height of the current print pass (kept by the renderer).
    QString PrintText;
    int PrintHeight = 0;
    quint64 PrintPass = 0;
    std::shared_ptr<QFontMetricsF> Metrics;
};

class TBVRContainer {
public:
    enum Kind { ckBand, ckGrid, ckGroup };
    Kind kind = ckBand;
    int BandType = btDetail;
    bool BottomBorder = false;
    int Width = 0, Height = 0;
    bool AutoSize = false;
    int GroupIndex = 0;
    QFont Font;
    QColor FontColor = Qt::black;
    // grids
    int ColCount = 1;
    double ColSpacing = 0;   // mm
    // groups
    QString DataFields;
    bool PageBreak = false;
    std::vector<std::unique_ptr<TBVRContainer>> Bands;
    TBVRContainer* Parent = nullptr;
    std::vector<std::unique_ptr<TBVRControl>> Controls;
    // Before-print event; clearing print skips the band for this pass.
    std::function<void(TBVRContainer& sender, bool& print)> BeforePrint;
    // Width of one cell (grids) or of the whole band.
    int CellWidth() const;
};

// One thing drawn on a page, in report units from the paper's top-left corner.
struct TBVRItem {
    enum Kind { Text, Line, Rect, Image, Bars };
    Kind kind = Text;
    QRectF rect;
    QString text;
    QFont font;
    QColor color = Qt::black;
    int align = raLeft;
    bool wrap = false;
    int angle = 0;
    QImage image;
    QList<QRectF> bars;     // bar rectangles in units, absolute
    QLineF line;
    bool dotted = false;
};

struct TBVRPage {
    QSizeF SizeMM;
    std::vector<TBVRItem> Items;
    QSizeF SizeUnits() const { return SizeMM * ReportUnitsPerMM; }
};

struct TBVReportPages {
    std::vector<TBVRPage> Pages;
    QString Title;
    bool Landscape = false;
    bool CustomPaper = false;
    int Count() const { return int(Pages.size()); }
};

// Draws one page into the target rectangle of a painter (the page is scaled to the rectangle).
void PaintReportPage(QPainter& painter, const TBVRPage& page, const QRectF& target);
// A page drawn into a white image at the given dots per inch.
QImage RenderReportPageImage(const TBVRPage& page, double dpi);

class TBVRReport {
public:
    TBVRReport();
    ~TBVRReport();
    // Page set-up
    QSizeF PaperMM{210, 297};     // portrait size
    bool Landscape = false;
    bool CustomPaper = false;
    double MarginLeft = 10, MarginRight = 10, MarginTop = 10, MarginBottom = 10;   // mm
    bool UnlimitedHeight = false;
    bool PageBreaking = true;
    QString Title;
    QString PrinterName;
    TBVReportData* DataSource = nullptr;
    std::vector<std::unique_ptr<TBVRContainer>> Items;   // bands, grids and groups in creation order
    std::function<void(TBVRReport&)> BeforePrint;

    QSizeF PageSizeMM() const;             // oriented
    int ClientWidth() const;               // printable width in units
    double ClientHeight() const;           // printable height in units
    // Lays the report out into pages (runs BeforePrint first).
    TBVReportPages Prepare();
    // Every container, groups' bands included.
    std::vector<TBVRContainer*> AllContainers() const;
};

// ---------------------------------------------------------------------------------------------
// Printing seam: the default sends pages to a Qt printer; tests install a recording printer.

class TBVReportPrinter {
public:
    virtual ~TBVReportPrinter() = default;
    // Prints the pages; with showDialog the print dialog is shown first. False when nothing printed.
    virtual bool Print(const TBVReportPages& pages, const QString& printerName, bool showDialog) = 0;
};
void SetReportPrinter(std::shared_ptr<TBVReportPrinter> printer);
std::shared_ptr<TBVReportPrinter> ReportPrinter();

// ---------------------------------------------------------------------------------------------
// The job

struct TBVReportNullField {
    QString FieldName;
    TBVRControl* Control = nullptr;
};

struct TBVReportSubtotalItem {
    QString Caption;
    double Value = 0;
};

class TBVReportSubtotal {
public:
    void AddTotal(const QString& caption, double value);   // a zero value adds nothing
    std::vector<TBVReportSubtotalItem> Items;
};

struct TBVReportCustomerField {
    int Alignment = raLeft;
    TBVReportControlType ControlType = TBVReportControlType::rctText;
    bool SameLine = false;
    int Left = 0;
    int Width = 0;
    QString Text;
};
using TBVReportCustomerFields = std::vector<std::unique_ptr<TBVReportCustomerField>>;

// A column of a data grid as the report of a grid sees it.
struct TBVReportGridColumn {
    QString Caption;
    QString FieldName;
    int Alignment = raLeft;
    int Width = 0;         // pixels
    bool Visible = true;
    bool Currency = false;
};
struct TBVReportGridSource {
    std::vector<TBVReportGridColumn> Columns;
    TBVReportData* DataSource = nullptr;
};

// The workstation's default page format.
// Reads the program-wide DefaultPageType (libReportPage) from the workstation's print settings ("impressao.ini", [geral] formatopadrao).
void SetDefaultPageType();

class TBVReport {
public:
    TBVReport();   // copies the current report-header values
    ~TBVReport();
    TBVReport(const TBVReport&) = delete;
    TBVReport& operator=(const TBVReport&) = delete;

    // Caller fields
    TBVReportPageType PageType = TBVReportPageType::rptInteira;
    TBVReportData* DataSource = nullptr;
    QString Title, SubTitle;
    int PrinterIndex = 0;
    QString DisplayMask;
    QString FontName = "Arial";
    int FontSize = 10;
    QColor FontColor = Qt::black;
    bool FontBold = false, FontItalic = false;
    bool MultiLine = false;
    TBVBarcodeType BarcodeType = TBVBarcodeType::bcCode39;
    int BarcodeHeight = 40;
    int ImageHeight = 35;
    // The header values of this job (copied when the job is created).
    TBVReportHeaderValues Header;
    // The receipt geometry of this job (set by the receipt builder).
    double CupomPaperWidth = 74, CupomLeftMargin = 1, CupomRightMargin = 1, CupomBottomMargin = 10;
    bool CupomPageBreak = true;
    int CupomFontIncrement = 0;

    // Engine state
    std::unique_ptr<TBVRReport> Report;
    TBVRContainer* Band = nullptr;
    TBVRContainer* Grid = nullptr;
    TBVRContainer* Group = nullptr;
    TBVRControl* LastControl = nullptr;
    bool Busy = false;
    int BandCount = 0;
    bool GroupOpen = false;
    bool GridMode = false;
    int LinePosition = 0;
    std::vector<TBVReportNullField> NullFields;

    bool CreateReport();
    void SetFont(int flags);
    void CreateBand(int bandType, bool bottomBorder, int height);
    void CreateGrid(int height);
    void StartGroup(const QString& dataField, bool pageBreak);
    void EndGroup();
    TBVRControl* CreateControl(const QString& text, int alignment, int top, double left, double width,
        TBVReportControlType kind);
    void CreateLineControls(const QStringList& texts, const QList<int>& alignments, const QList<double>& widths,
        int top, const QList<TBVReportControlType>& kinds);
    int TopNextControl(int gap);
    int TopBelowControls(TBVRContainer* band, int gap);
    double GetFactor() const;
    void CreateSpace(double mm);
    void HideLastControlIfNullField(const QString& fieldName);
    void PreviewReport(const QString& email = QString());
    void PrintReport();
    void SaveReport(const QString& fileName);
    void FreeReport();

    // Standard blocks
    void CreateHeader();
    void CreateCustomer(const QString& title, const QString& name, const QString& address, const QString& phone,
        const QString& fax, const QString& document, const QString& barcode, double issueDate,
        const TBVReportCustomerFields* extraFields = nullptr);
    void CreateSubTotal(const TBVReportSubtotal& subtotal);
    void CreateGridFromDBGrid(const TBVReportGridSource& grid, const QStringList& totalFields,
        const QStringList& totalFunctions);

    // Gives the job a program dataset as its data source (set before CreateReport).
    void SetDataSet(TBVDataset* dataset);
    // The whole report of a grid view over a dataset model: its visible columns as the user sees them.
    void CreateGridFromDBGrid(const QTableView* grid, const QStringList& totalFields, const QStringList& totalFunctions);
    static TBVReportGridSource GridSource(const QTableView* grid, std::unique_ptr<TBVReportData>& data);

    // The pages of the report (prepares it).
    TBVReportPages Prepare();

private:
    TBVRContainer* newContainer(TBVRContainer::Kind kind);
    void beforePrintBand(TBVRContainer& band, bool& print);
    void beforePrint(TBVRReport& report);
    QFont currentFont(bool addBold = false) const;
    bool spaceAdded_ = false;
    std::unique_ptr<TBVReportData> ownedData_;
};

// The font of a control of the report: Arial at the size, with the style.
QFont ReportFont(const QString& name, double pointSize, bool bold, bool italic);
// Height in units of one line of a font.
int ReportLineHeight(const QFont& font);
