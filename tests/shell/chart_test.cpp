/*
 * Drives the bar-chart window of TBVChart against in-memory datasets built by months.
 * CreateBarChart shows a form and returns only after it closes, so each test schedules a
 * zero-delay timer that inspects the chart while the form is up, sends F2 to print through the
 * installed print job provider, then Escape to close. The printed PDF is checked with pdfinfo and
 * pdftoppm: one landscape page whose ink stays inside the frame given by PrintRect. The fixture
 * removes the provider after each test. Empty data, unknown fields and the chart log are covered
 * too.
 */
#include "libChart.h"
#include "libDB.h"
#include "libDBDataset.h"
#include "libfiles.h"
#include "libtrace.h"
#include "libPrintJobSeam.h"
#include "shelltest.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace {
// A memory dataset with the columns of the financial evolution.
std::unique_ptr<TBVMemoryDataset> months(const QList<QPair<QString, double>>& rows, const char* label = "VMESANO")
{
    // Fields are declared between Start and Open; each row is then appended, filled and posted in
    // turn.
    auto m = std::make_unique<TBVMemoryDataset>();
    m->Start();
    m->AddField(QString::fromLatin1(label), ftString, 20);
    m->AddField(QStringLiteral("VVALOR"), ftFloat, 0);
    m->Open();
    for (const auto& r : rows) {
        m->Dataset->Append();
        m->Dataset->FieldByName(QString::fromLatin1(label)).SetAsString(r.first);
        m->Dataset->FieldByName(QStringLiteral("VVALOR")).SetAsFloat(r.second);
        m->Dataset->Post();
    }
    return m;
}

// Three months, one with a fractional value, used by the first and last tests.
const QList<QPair<QString, double>> kThree{{"01/2024", 1500.5}, {"02/2024", 900}, {"03/2024", 2100}};

void key(QWidget* w, int k)
{
    // Sends a key press straight to the widget, synchronously.
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}
}   // namespace

class ChartTest : public ShellTest {
protected:
    void TearDown() override
    {
        // Cleared so a PDF provider set by one test does not print for the next.
        SetPrintJobProvider(nullptr);
        ShellTest::TearDown();
    }
};

TEST_F(ChartTest, ThreeRecordsThreeBarsPrintedInTheFrameAndEscCloses)
{
    auto data = months(kThree);
    const QString pdf = rootPath("grafico.pdf");
    // Print jobs go to this PDF file, and Jobs counts them.
    auto printer = std::make_shared<TBVPdfPrintJobProvider>(pdf);
    SetPrintJobProvider(printer);
    TBVChart chart;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QDialog* form = chart.Form();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Evolução Financeira"));
        QChart* c = chart.Chart();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->title(), QStringLiteral("Evolução Financeira"));
        const auto series = c->series();
        ASSERT_EQ(series.size(), 1);
        auto* bars = qobject_cast<QBarSeries*>(series[0]);
        ASSERT_NE(bars, nullptr);
        ASSERT_EQ(bars->barSets().size(), 1);
        QBarSet* set = bars->barSets()[0];
        ASSERT_EQ(set->count(), 3);
        EXPECT_DOUBLE_EQ(set->at(0), 1500.5);
        EXPECT_DOUBLE_EQ(set->at(2), 2100);
        EXPECT_TRUE(bars->isLabelsVisible());
        const auto axes = c->axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        EXPECT_EQ(qobject_cast<QBarCategoryAxis*>(axes[0])->categories(),
                  (QStringList{"01/2024", "02/2024", "03/2024"}));
        key(form, Qt::Key_F2);   // prints to the PDF provider
        seen = true;
        // Escape closes the form, which is what lets CreateBarChart return.
        key(form, Qt::Key_Escape);
    });
    chart.CreateBarChart(data->DataSource.get(), QStringLiteral("VVALOR"), QStringLiteral("VMESANO"),
                         QStringLiteral("Evolução Financeira"));
    EXPECT_TRUE(seen);
    // CreateBarChart reads every record, leaving the cursor at the end.
    EXPECT_TRUE(data->Dataset->Eof());   // left after the last record
    EXPECT_EQ(chart.Form(), nullptr);   // freed after closing
    EXPECT_EQ(printer->Jobs, 1);
    EXPECT_TRUE(dialogs_->Requests().isEmpty());

    // One landscape page; everything drawn lies inside the page less a tenth on each side.
    QProcess info;
    info.start(QStringLiteral("/usr/bin/pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << out.toStdString();
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(out);
    ASSERT_TRUE(m.hasMatch());
    // Wider than tall: landscape.
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble());
    QProcess ppm;
    // Rendered at 40 dpi into a single PNG named pagina.png.
    ppm.start(QStringLiteral("/usr/bin/pdftoppm"), {"-png", "-r", "40", "-singlefile", pdf, rootPath("pagina")});
    ASSERT_TRUE(ppm.waitForFinished(30000));
    const QImage page(rootPath("pagina.png"));
    ASSERT_FALSE(page.isNull());
    // The frame is widened by a pixel on each side so edge pixels from rounding still count as
    // inside.
    const QRect frame = TBVChart::PrintRect(page.width(), page.height()).adjusted(-1, -1, 1, 1);
    int inside = 0, outside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 240) (frame.contains(x, y) ? inside : outside)++;
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(ChartTest, PrintFrameOfAPage)
{
    // Margins are a tenth of each side: 4800 / 10 = 480 and 3300 / 10 = 330; QRect's right and
    // bottom are inclusive, hence the +1 to reach 4320 and 2970.
    const QRect r = TBVChart::PrintRect(4800, 3300);
    EXPECT_EQ(r.left(), 480);
    EXPECT_EQ(r.top(), 330);
    EXPECT_EQ(r.right() + 1, 4320);
    EXPECT_EQ(r.bottom() + 1, 2970);
}

TEST_F(ChartTest, EmptyDataCancelledPrintAndUnknownField)
{
    auto empty = months({}, "VTOTALIZADOR");
    TBVChart chart;
    // Stays -1 if the timer never ran or found no bar series; an empty series reads as 0.
    int bars = -1;
    QTimer::singleShot(0, [&] {
        auto* s = qobject_cast<QBarSeries*>(chart.Chart()->series().value(0));
        bars = s ? int(s->barSets().value(0) ? s->barSets()[0]->count() : 0) : -1;
        key(chart.Form(), Qt::Key_F2);   // the default provider while scripted: cancelled, nothing printed
        key(chart.Form(), Qt::Key_Escape);
    });
    chart.CreateBarChart(empty->DataSource.get(), QStringLiteral("VVALOR"), QStringLiteral("VTOTALIZADOR"), QStringLiteral("Curva ABC - x"));
    EXPECT_EQ(bars, 0);
    EXPECT_TRUE(dialogs_->Requests().isEmpty());

    // An unknown field is reported; the window still opens and closes.
    auto model = months(kThree);
    QTimer::singleShot(0, [&] { key(chart.Form(), Qt::Key_Escape); });
    // An unknown value field raises a message naming it.
    chart.CreateBarChart(model->DataSource.get(), QStringLiteral("NAOEXISTE"), QStringLiteral("VMESANO"), QStringLiteral("t"));
    ASSERT_FALSE(dialogs_->Requests().isEmpty());
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("NAOEXISTE")));
    // With TraceBlocked cleared for this call only, the unknown label field shows up in
    // log_libchart.txt under CreateListSource.
    TraceBlocked = false;
    QTimer::singleShot(0, [&] { key(chart.Form(), Qt::Key_Escape); });
    chart.CreateBarChart(model->DataSource.get(), QStringLiteral("VVALOR"), QStringLiteral("NAOEXISTE"), QStringLiteral("t"));
    TraceBlocked = true;
    EXPECT_TRUE(FileRead(FileDirLogs() + QStringLiteral("log_libchart.txt")).contains(QStringLiteral("CreateListSource")));
}
