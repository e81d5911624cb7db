// Reports over the program's datasets: field texts, currency, NULL fields, the cursor kept, and
// the report of a grid view.
#include "libDB.h"
#include "libDBDataset.h"
#include "libDBModel.h"
#include "libreport.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QTableView>
#include <QTimer>

namespace {

class DatasetReportTest : public MercatorTest {
protected:
    // Builds an in-memory dataset with three fields and three records. The second record's OBS is
    // never set, so it stays null for the null-field checks.
    void SetUp() override
    {
        MercatorTest::SetUp();
        mem_.Start();
        mem_.AddField("NOME", ftString, 40);
        mem_.AddField("VALOR", ftCurrency, 0);
        mem_.AddField("OBS", ftString, 40);
        mem_.Open();
        add("ARROZ", 12.5, "TIPO 1");
        add("FEIJAO", 8.25, QVariant());
        add("CAFE", 1234.0, "TORRADO");
    }
    void TearDown() override
    {
        mem_.Finish();
        MercatorTest::TearDown();
    }
    // Appends and posts one record. An invalid QVariant skips setting OBS, leaving the field null.
    void add(const QString& nome, double valor, const QVariant& obs)
    {
        TBVDataset& d = *mem_.Dataset;
        d.Append();
        d.FieldByName("NOME").SetValue(nome);
        d.FieldByName("VALOR").SetAsFloat(valor);
        if (obs.isValid())
            d.FieldByName("OBS").SetValue(obs);
        d.Post();
    }
    // Layout mode keeps each report line on one text line, which the line-by-line checks rely on.
    QString pdfText(const QString& file)
    {
        QProcess p;
        p.start("pdftotext", {"-layout", file, "-"});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    TBVMemoryDataset mem_;
};

TEST_F(DatasetReportTest, FieldsTotalsAndNullsFromADataset)
{
    TBVDataset& d = *mem_.Dataset;
    // The cursor starts on record 2 so the test can check afterwards that the report put it back.
    d.SetRecNo(2);
    TBVReport r;
    r.SetDataSet(&d);
    ASSERT_TRUE(r.CreateReport());
    r.CreateBand(btDetail, false, 0);
    r.CreateLineControls({"NOME", "VALOR", "OBS"}, {0, 1, 0}, {30, 30, 40}, 1,
        {TBVReportControlType::rctField, TBVReportControlType::rctField, TBVReportControlType::rctField});
    // The literal star is tied to OBS by HideLastControlIfNullField. It is hidden on records where
    // OBS is null, so the second line has no star.
    r.CreateControl("*", 0, 1, 95, 5, TBVReportControlType::rctText);
    r.HideLastControlIfNullField("OBS");
    r.CreateBand(btSummary, false, 0);
    // The total is 12.5 + 8.25 + 1234 = 1254.75, printed as "1.254,75" with a dot for thousands
    // and a comma for decimals.
    r.CreateControl("SUM(VALOR)", 1, 1, 30, 30, TBVReportControlType::rctExpCurrency);
    const QString file = rootPath("d.pdf");
    r.SaveReport(file);
    QStringList lines;
    for (const QString& l : pdfText(file).split('\n'))
        if (!l.trimmed().isEmpty())
            lines << l.simplified();
    // Blank lines are dropped and spaces collapsed, leaving three detail lines and one total line.
    ASSERT_EQ(lines.size(), 4) << lines.join("|").toStdString();
    EXPECT_TRUE(lines[0].startsWith("ARROZ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("12,50"));
    EXPECT_TRUE(lines[0].endsWith("TIPO 1 *"));
    EXPECT_FALSE(lines[1].contains("*"));
    EXPECT_TRUE(lines[2].contains("1.234,00"));
    EXPECT_EQ(lines[3], "1.254,75");
    EXPECT_EQ(d.RecNo(), 2);   // the cursor is back where it was
    EXPECT_FALSE(d.ControlsDisabled());
}

TEST_F(DatasetReportTest, GridViewReport)
{
    TBVDatasetModel model(mem_.Dataset.get());
    QTableView view;
    view.setModel(&model);
    view.setColumnWidth(0, 100);
    view.setColumnWidth(1, 100);
    view.setColumnWidth(2, 50);
    TBVReportGridSource src;
    std::unique_ptr<TBVReportData> data;
    // GridSource maps each view column to a field name. VALOR, a currency field, is flagged as
    // Currency, and NOME is not.
    src = TBVReport::GridSource(&view, data);
    ASSERT_EQ(src.Columns.size(), 3u);
    EXPECT_EQ(src.Columns[1].FieldName, "VALOR");
    EXPECT_TRUE(src.Columns[1].Currency);
    EXPECT_FALSE(src.Columns[0].Currency);

    TBVReport r;
    r.Title = "GRADE";
    std::vector<int> widths;
    std::vector<TBVRControl::Kind> totals;
    QString text;
    // CreateGridFromDBGrid blocks in a preview dialog. This zero-delay timer, queued before the
    // call, runs inside that dialog's event loop. It records the column header widths and the
    // summary control kinds from r.Report, then rejects the dialog so the call returns.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "TBVReportPreview" && w->isVisible()) {
                for (const auto& item : r.Report->Items) {
                    if (item->BandType == btColumnHeader)
                        for (const auto& c : item->Controls)
                            widths.push_back(c->Width);
                    if (item->BandType == btSummary)
                        for (const auto& c : item->Controls)
                            totals.push_back(c->kind);
                }
                static_cast<QDialog*>(w)->reject();
            }
    });
    // Totals are requested for "valor" in lower case and for "NADA", which is not a grid field.
    // The second summary control, under VALOR, still becomes a result control.
    r.CreateGridFromDBGrid(&view, {"valor", "NADA"}, {"SUM", "SUM"});
    ASSERT_EQ(widths.size(), 3u);
    // Each of the first two columns gets 40 % of 718, which is 287.2 rounded to 287, minus 2,
    // giving 285.
    EXPECT_EQ(widths[0], int(std::nearbyint(718 * 0.4)) - 2);
    EXPECT_EQ(widths[1], int(std::nearbyint(718 * 0.4)) - 2);
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[1], TBVRControl::ckResult);
    EXPECT_EQ(r.Report, nullptr);   // freed after the preview
}

} // namespace
