// The report builder: page set-up, geometry rules, fonts, data-bound controls, outputs.
#include "libreport.h"
#include "libreportexport.h"
#include "testsupport.h"

#include <QFile>
#include <QFontInfo>
#include <QProcess>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cmath>
#include <map>

namespace {

// Runs a program, waits up to 30 seconds and returns what it wrote to standard output as UTF-8;
// standard error is dropped, and a program that fails or times out yields whatever it wrote,
// possibly nothing.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Header values are global, so they are cleared both before and after each test.
class ReportTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        ClearReportHeaderValues();
    }
    void TearDown() override
    {
        ClearReportHeaderValues();
        MercatorTest::TearDown();
    }
    // -layout keeps the controls of one band on one text line, which lets the tests compare whole
    // rows.
    QString pdfText(const QString& file) { return run("pdftotext", {"-layout", file, "-"}); }
};

TEST_F(ReportTest, ArialResolvesToLiberationSans)
{
    // A font asked for as Arial must end up as Liberation Sans, the family QFontInfo reports for
    // the font actually used.
    QFontInfo info(ReportFont("Arial", 10, false, false));
    EXPECT_EQ(info.family(), "Liberation Sans");
}

// The lower bound is inclusive: 53 mm is refused with a message, 54 mm is accepted silently.
TEST_F(ReportTest, ReceiptNarrowerThan54mmIsRefused)
{
    TBVReport r;
    r.PageType = TBVReportPageType::rptCupom;
    r.CupomPaperWidth = 53;
    EXPECT_FALSE(r.CreateReport());
    EXPECT_EQ(dialogs_->LastText(), "A largura do cupom não pode ser inferior a 54 mm!");
    r.CupomPaperWidth = 54;
    dialogs_->Clear();
    EXPECT_TRUE(r.CreateReport());
    EXPECT_TRUE(dialogs_->Texts().isEmpty());
}

// pdfinfo reports points and tags only the full sizes as A4; the half page is A4 wide, 595, but
// only 397 tall.
TEST_F(ReportTest, PageSizesInPdf)
{
    const struct {
        TBVReportPageType type;
        const char* size;
    } cases[] = {{TBVReportPageType::rptMeia, "595 x 397 pts"}, {TBVReportPageType::rptPaisagem, "842 x 595 pts (A4)"},
        {TBVReportPageType::rptInteira, "595 x 842 pts (A4)"}};
    for (const auto& c : cases) {
        TBVReport r;
        r.PageType = c.type;
        r.Title = "TESTE";
        ASSERT_TRUE(r.CreateReport());
        // The header prints the title, found again in the PDF text below.
        r.CreateHeader();
        const QString file = rootPath("x.pdf");
        r.SaveReport(file);
        const QString info = run("pdfinfo", {file});
        EXPECT_TRUE(info.contains(QString("Page size:       ") + c.size)) << info.toStdString();
        EXPECT_TRUE(pdfText(file).contains("TESTE"));
        // The same file is reused on each pass; FreeReport clears the report before the next one.
        r.FreeReport();
    }
}

TEST_F(ReportTest, LineControlsAndBandGrowth)
{
    TBVReport r;
    ASSERT_TRUE(r.CreateReport());
    r.CreateBand(btDetail, false, 0);
    const int W = r.Band->Width;
    EXPECT_EQ(W, 718);   // 190 mm of printable A4 width
    // Three controls of 30 % each: round(0.3 × 718) = round(215.4) = 215, and the first two are 2
    // units narrower than their share, 213.
    r.CreateLineControls({"A", "B", "C"}, {0, 0, 0}, {30, 30, 30}, 5,
        {TBVReportControlType::rctText, TBVReportControlType::rctText, TBVReportControlType::rctText});
    ASSERT_EQ(r.Band->Controls.size(), 3u);
    const auto& c = r.Band->Controls;
    const int w30 = int(std::nearbyint(0.3 * W));
    EXPECT_EQ(c[0]->Width, w30 - 2);
    EXPECT_EQ(c[1]->Width, w30 - 2);
    // The last control ends 4 units before the band edge, at 714.
    EXPECT_EQ(c[2]->Left + c[2]->Width, W - 4);
    EXPECT_EQ(c[0]->Left, 1);   // text controls start at 1 at least
    EXPECT_EQ(r.LinePosition, 0);
    int lowest = 0;
    for (const auto& x : c)
        lowest = std::max(lowest, x->Top + x->Height);
    // The band grows to the bottom of its lowest control plus 2.
    EXPECT_EQ(r.Band->Height, lowest + 2);
    // a line at 0 % starts at 0; a control running past the edge is cut 4 units before it
    TBVRControl* line = r.CreateControl("", 0, 40, 0, 50, TBVReportControlType::rctLine);
    EXPECT_EQ(line->Left, 0);
    // Starting at 50 % with a width of 60 % would end at 110 %, so the control is cut to end at
    // 714.
    TBVRControl* wide = r.CreateControl("X", 0, 40, 50, 60, TBVReportControlType::rctText);
    EXPECT_EQ(wide->Left + wide->Width, W - 4);
    // TopNextControl measures from the last control created, here wide; TopBelowControls measures
    // from the lowest control of the band it is given.
    EXPECT_EQ(r.TopNextControl(3), wide->Top + wide->Height + 3);
    EXPECT_EQ(r.TopBelowControls(r.Band, 2), std::max(line->Top + line->Height, wide->Top + wide->Height) + 2);
    // A new group has no control to stack below, so TopNextControl counts from 0 and gives just
    // the gap.
    r.StartGroup("X", false);
    EXPECT_EQ(r.TopNextControl(5), 5);
}

TEST_F(ReportTest, FontFlagsAndReceiptIncrement)
{
    TBVReport r;
    // Each SetFont call sets size, bold and italic from the flag word; these two words give 14
    // plain and then 10 bold italic.
    r.SetFont(0x81);
    EXPECT_EQ(r.FontSize, 14);
    EXPECT_FALSE(r.FontBold);
    r.SetFont(0x300);
    EXPECT_EQ(r.FontSize, 10);
    EXPECT_TRUE(r.FontBold);
    EXPECT_TRUE(r.FontItalic);

    TBVReport c;
    c.PageType = TBVReportPageType::rptCupom;
    // On a receipt the increment applies to each control's font, not to FontSize: 10 - 3 gives a
    // 7-point control while FontSize stays 10.
    c.CupomFontIncrement = -3;
    ASSERT_TRUE(c.CreateReport());
    c.CreateBand(btSummary, false, 0);
    TBVRControl* ctl = c.CreateControl("X", 0, 1, 0, 100, TBVReportControlType::rctText);
    EXPECT_EQ(ctl->Font.pointSize(), 7);
    EXPECT_EQ(c.FontSize, 10);
    // The factor turns millimetres into units, 96 / 25.4 ≈ 3.78 per mm; 190 mm × 3.78 ≈ 718, the
    // band width used in the other tests.
    EXPECT_DOUBLE_EQ(c.GetFactor(), 96 / 25.4);
}

TEST_F(ReportTest, NullFieldControlIsHiddenOnNullRecords)
{
    TBVReportMemoryData data;
    data.AddField("NOME");
    data.AddField("OBS");
    data.AppendRow({"ANA", "OBSUM"});
    data.AppendRow({"BETO", QVariant()});
    data.AppendRow({"CAIO", "OBSTRES"});
    TBVReport r;
    r.DataSource = &data;
    ASSERT_TRUE(r.CreateReport());
    r.CreateBand(btDetail, false, 0);
    r.CreateControl("NOME", 0, 1, 0, 30, TBVReportControlType::rctField);
    r.CreateControl("ROTULO", 0, 1, 40, 20, TBVReportControlType::rctText);
    // Ties the control created last, ROTULO, to the OBS field, so it is hidden on records where
    // OBS is null; the OBS control itself prints nothing there.
    r.HideLastControlIfNullField("OBS");
    r.CreateControl("OBS", 0, 1, 60, 30, TBVReportControlType::rctField);
    const QString file = rootPath("n.pdf");
    r.SaveReport(file);
    // Only rows holding one of the three names are kept, with their spacing collapsed, so headers
    // or page numbers don't matter.
    const QStringList lines = pdfText(file).split('\n', Qt::SkipEmptyParts);
    QStringList ours;
    for (const QString& l : lines)
        if (l.contains("ANA") || l.contains("BETO") || l.contains("CAIO"))
            ours << l.simplified();
    ASSERT_EQ(ours.size(), 3);
    EXPECT_EQ(ours[0], "ANA ROTULO OBSUM");
    EXPECT_EQ(ours[1], "BETO");
    EXPECT_EQ(ours[2], "CAIO ROTULO OBSTRES");
    // Once done, the report must leave the data source with no disable pending.
    EXPECT_EQ(data.DisableCount(), 0);
}

TEST_F(ReportTest, GroupsAggregatesAndRowExpressions)
{
    TBVReportMemoryData data;
    data.AddField("GRUPO");
    data.AddField("CUSTO");
    data.AddField("ESTOQUE");
    data.AppendRow({"A", 2.0, 3.0});
    data.AppendRow({"A", 1.5, 2.0});
    data.AppendRow({"B", 10.0, 1.0});
    TBVReport r;
    r.DataSource = &data;
    ASSERT_TRUE(r.CreateReport());
    r.StartGroup("GRUPO", false);
    // This column header band prints before each group, showing A and then B.
    r.CreateBand(btColumnHeader, true, 0);
    r.CreateControl("GRUPO", 0, 1, 0, 20, TBVReportControlType::rctField);
    r.CreateBand(btDetail, false, 0);
    r.CreateControl("ITEM", 0, 1, 0, 20, TBVReportControlType::rctText);
    // Evaluated per row: 2 × 3 = 6 and 1.5 × 2 = 3 in group A, 10 × 1 = 10 in B; currency uses a
    // decimal comma.
    r.CreateControl("CUSTO*ESTOQUE", 1, 1, 30, 20, TBVReportControlType::rctExpCurrency);
    r.CreateBand(btSummary, false, 0);
    r.CreateControl("SUBTOTAL", 0, 1, 0, 20, TBVReportControlType::rctText);
    // SUM and COUNT inside the group restart for each group: A gives 9,00 and 2, B gives 10,00 and
    // 1.
    r.CreateControl("SUM(CUSTO*ESTOQUE)", 1, 1, 30, 20, TBVReportControlType::rctExpCurrency);
    r.CreateControl("COUNT", 1, 1, 60, 20, TBVReportControlType::rctExpCount);
    r.EndGroup();
    r.CreateBand(btSummary, false, 0);
    r.CreateControl("GERAL", 0, 1, 0, 20, TBVReportControlType::rctText);
    // The band after EndGroup sums over all records: 6 + 3 + 10 = 19.
    r.CreateControl("SUM(CUSTO*ESTOQUE)", 1, 1, 30, 20, TBVReportControlType::rctExpCurrency);
    const QString file = rootPath("g.pdf");
    r.SaveReport(file);
    QStringList lines;
    for (const QString& l : pdfText(file).split('\n', Qt::SkipEmptyParts))
        lines << l.simplified();
    // simplified turns blank lines into empty strings, which are dropped so only printed rows
    // remain.
    lines.removeAll(QString());
    const QStringList expected = {"A", "ITEM 6,00", "ITEM 3,00", "SUBTOTAL 9,00 2", "B", "ITEM 10,00",
        "SUBTOTAL 10,00 1", "GERAL 19,00"};
    EXPECT_EQ(lines, expected) << lines.join(" | ").toStdString();
}

TEST_F(ReportTest, SubtotalRowsAndGridWidths)
{
    TBVReportSubtotal s;
    // A zero total is dropped.
    s.AddTotal("ZERO", 0);
    EXPECT_TRUE(s.Items.empty());
    for (int i = 1; i <= 5; ++i)
        s.AddTotal("T" + QString::number(i), i);
    TBVReport r;
    ASSERT_TRUE(r.CreateReport());
    r.CreateBand(btSummary, false, 0);
    // Five totals fill two label/value columns down the first column first, T1 to T3, then T4 and
    // T5; each row has four controls and the empty cell of the last row still counts, hence 12.
    r.CreateSubTotal(s);
    ASSERT_EQ(r.Band->Controls.size(), 12u);
    QStringList rows;
    for (size_t i = 0; i < 12; i += 4)
        rows << r.Band->Controls[i]->Text + r.Band->Controls[i + 2]->Text;
    EXPECT_EQ(rows, QStringList({"T1:T4:", "T2:T5:", "T3:"}));
    // Values are shown as money with a decimal comma, in bold; labels get a colon.
    EXPECT_EQ(r.Band->Controls[1]->Text, "R$ 1,00");
    EXPECT_TRUE(r.Band->Controls[1]->Font.bold());

    TBVReportMemoryData data;
    data.AddField("A");
    data.AddField("B");
    data.AddField("C");
    data.AppendRow({"x", "y", 1.0});
    TBVReportGridSource grid;
    // The hidden OCULTA column is left out, and the visible widths 100, 100 and 50 become 40 %, 40
    // % and 20 % of the page.
    grid.Columns = {{"COL A", "A", 0, 100, true, false}, {"OCULTA", "Z", 0, 80, false, false},
        {"COL B", "B", 0, 100, true, false}, {"COL C", "C", 1, 50, true, false}};
    grid.DataSource = &data;
    // the grid report previews; a scripted session closes the window at once
    TBVReport g;
    g.Title = "GRADE";
    std::vector<int> widths;
    // CreateGridFromDBGrid shows a preview and does not return until it closes, so the timer reads
    // the header widths from the open window and then rejects it.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "TBVReportPreview") {
                for (const auto& item : g.Report->Items)
                    if (item->BandType == btColumnHeader)
                        for (const auto& c : item->Controls)
                            widths.push_back(c->Width);
                static_cast<QDialog*>(w)->reject();
            }
    });
    g.CreateGridFromDBGrid(grid, {"c"}, {"SUM"});
    ASSERT_EQ(widths.size(), 3u);
    const int W = 718;
    // First column: round(718 × 0.4) = round(287.2) = 287, less 2 gives 285.
    EXPECT_EQ(widths[0], int(std::nearbyint(W * 0.4)) - 2);
    // The last column starts at round(718 × 0.8) = 574 and ends at 714, so it is 140 wide.
    EXPECT_EQ(widths[2], W - 4 - (int(std::nearbyint(W * 0.8))));
}

} // namespace

namespace {

TEST_F(ReportTest, MultiColumnDetailGrid)
{
    TBVReportMemoryData data;
    data.AddField("ETIQUETA");
    for (int i = 1; i <= 7; ++i)
        data.AppendRow({"ET" + QString::number(i)});
    TBVReport r;
    r.DataSource = &data;
    ASSERT_TRUE(r.CreateReport());
    r.CreateGrid(40);
    r.Grid->ColCount = 3;
    r.Grid->ColSpacing = 2;
    const int cell = r.Grid->CellWidth();
    // Two gaps of 2 mm, 2 × 2 × 3.78 ≈ 15.1 units, leave 702.9 for three cells; truncating 234.3
    // gives 234.
    EXPECT_EQ(cell, int((718 - 96 / 25.4 * 2 * 2) / 3));
    TBVRControl* c = r.CreateControl("ETIQUETA", raLeft, 1, 0, 100, TBVReportControlType::rctField);
    // The control is sized against one cell, not the band: it ends at 234 - 4 = 230.
    EXPECT_EQ(c->Left + c->Width, cell - 4);   // widths follow one column of the grid
    // Prepare lays out the pages without saving a file; all seven labels fit on one page.
    const TBVReportPages pages = r.Prepare();
    ASSERT_EQ(pages.Count(), 1);
    std::map<QString, QPointF> at;
    for (const auto& it : pages.Pages[0].Items)
        at[it.text] = it.rect.topLeft();
    ASSERT_EQ(at.size(), 7u);
    // Cells fill across first: ET1 to ET3 share a row, ET4 starts the next row 40 units lower, the
    // height given to CreateGrid, and ET7 returns to the first column.
    EXPECT_EQ(at["ET1"].y(), at["ET3"].y());
    EXPECT_EQ(at["ET4"].y(), at["ET1"].y() + 40);
    EXPECT_EQ(at["ET7"].x(), at["ET1"].x());
    // The column step is the whole cell plus the unrounded gap, 234 + 7.56 ≈ 241.56.
    EXPECT_NEAR(at["ET2"].x() - at["ET1"].x(), cell + 96 / 25.4 * 2, 0.01);
}

TEST_F(ReportTest, FormulaErrorsAreReported)
{
    TBVReport r;
    ASSERT_TRUE(r.CreateReport());
    r.CreateBand(btSummary, false, 0);
    TBVRControl* ok = r.CreateControl("SUM(A)", raLeft, 1, 0, 20, TBVReportControlType::rctExpCount);
    // An unbalanced expression is reported and not added; CreateControl then returns the control
    // created before it.
    EXPECT_EQ(r.CreateControl("SUM(A", raLeft, 1, 30, 20, TBVReportControlType::rctExpCount), ok);
    ASSERT_FALSE(dialogs_->Texts().isEmpty());
    EXPECT_TRUE(dialogs_->LastText().contains("Expressão inválida: SUM(A"));
    EXPECT_EQ(r.Band->Controls.size(), 1u);
}

} // namespace

namespace {

TEST_F(ReportTest, DefaultPageTypeFromWorkstationSettings)
{
    // formatopadrao under [geral] selects the default page type; when the key is missing it falls
    // back to rptInteira.
    writeFile("Configura/impressao.ini", "[geral]\nformatopadrao=rptMeia\n");
    SetDefaultPageType();
    EXPECT_EQ(DefaultPageType(), TBVReportPageType::rptMeia);
    writeFile("Configura/impressao.ini", "[geral]\n");
    SetDefaultPageType();
    EXPECT_EQ(DefaultPageType(), TBVReportPageType::rptInteira);
}

TEST_F(ReportTest, HeaderValuesAreCopiedPerJob)
{
    SetReportHeaderValues({"", "EMPRESA A", "", "", "", TBVReportHeader::rhLeft});
    // a copies the values as they are now: EMPRESA A, aligned left.
    TBVReport a;
    SetReportHeaderAlign("rhCenter");
    // rhCenter from the call before stays, and b picks it up through ReportHeaderValues.
    SetReportHeaderAlign("");   // an empty setting keeps the alignment
    SetReportHeaderValues({"", "EMPRESA B", "", "", "", ReportHeaderValues().ReportHeaderAlign});
    TBVReport b;
    EXPECT_EQ(a.Header.ReportHeader1, "EMPRESA A");
    EXPECT_EQ(a.Header.ReportHeaderAlign, TBVReportHeader::rhLeft);
    EXPECT_EQ(b.Header.ReportHeader1, "EMPRESA B");
    EXPECT_EQ(b.Header.ReportHeaderAlign, TBVReportHeader::rhCenter);
}

} // namespace
