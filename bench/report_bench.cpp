// The report engine over a 10,000-row list with one group and a summary: layout into pages, and
// layout plus the PDF file. The counter "pages/s" is report pages per second.
#include "libreport.h"
#include "libreportexport.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Built once, on the first call. Category is i/500 zero-padded to two digits, so "CATEGORIA 00" to
// "CATEGORIA 19" each cover 500 consecutive rows, and group breaks come in order. Stock is i%37
// and cost is 1.25*(i%101).
TBVReportMemoryData& rows()
{
    static TBVReportMemoryData d = [] {
        TBVReportMemoryData m;
        m.AddField("PRO_CATEGORIA");
        m.AddField("PRO_CODIGO");
        m.AddField("PRO_DESCRICAO");
        m.AddField("PRO_EST_ATUAL");
        m.AddField("PRO_VAL_CUSTO", true);
        for (int i = 0; i < 10000; ++i)
            m.AppendRow({QString("CATEGORIA %1").arg(i / 500, 2, 10, QChar('0')), QString::number(100000 + i),
                QString("PRODUTO DE TESTE NÚMERO %1 EMBALAGEM 12 UN").arg(i), double(i % 37), 1.25 * (i % 101)});
        return m;
    }();
    return d;
}

// The order of calls sets the band layout. A column header is created first, then the group's
// header band, then the detail band and the group summary. After EndGroup comes the grand summary.
// Every line uses the same five widths and alignments.
void build(TBVReport& r)
{
    r.Title = "LISTAGEM DE PRODUTOS";
    r.DataSource = &rows();
    r.CreateReport();
    r.CreateHeader();
    const QList<double> widths = {15, 45, 12, 14, 14};
    const QList<int> aligns = {0, 0, 1, 1, 1};
    using K = TBVReportControlType;
    r.SetFont(264);
    r.CreateBand(btColumnHeader, true, 0);
    r.CreateLineControls({"CÓDIGO", "DESCRIÇÃO", "ESTOQUE", "CUSTO", "TOTAL"}, aligns, widths, 1,
        {K::rctText, K::rctText, K::rctText, K::rctText, K::rctText});
    r.SetFont(0);
    r.StartGroup("PRO_CATEGORIA", false);
    r.SetFont(272);
    r.CreateBand(btColumnHeader, false, 0);
    r.CreateControl("PRO_CATEGORIA", 0, 1, 0, 100, K::rctField);
    r.SetFont(0);
    r.CreateBand(btDetail, false, 0);
    r.CreateLineControls({"PRO_CODIGO", "PRO_DESCRICAO", "PRO_EST_ATUAL", "PRO_VAL_CUSTO", "PRO_VAL_CUSTO*PRO_EST_ATUAL"},
        aligns, widths, 1, {K::rctField, K::rctField, K::rctField, K::rctField, K::rctExpCurrency});
    r.SetFont(256);
    r.CreateBand(btSummary, true, 0);
    r.CreateLineControls({"SUBTOTAL", "", "SUM(PRO_EST_ATUAL)", "", "SUM(PRO_VAL_CUSTO*PRO_EST_ATUAL)"}, aligns, widths, 1,
        {K::rctText, K::rctText, K::rctExpCount, K::rctText, K::rctExpCurrency});
    r.EndGroup();
    r.CreateBand(btSummary, false, 0);
    r.CreateLineControls({"TOTAL GERAL", "COUNT", "SUM(PRO_EST_ATUAL)", "", "SUM(PRO_VAL_CUSTO*PRO_EST_ATUAL)"}, aligns,
        widths, 1, {K::rctText, K::rctExpCount, K::rctExpCount, K::rctText, K::rctExpCurrency});
}

void BM_ReportLayout(benchmark::State& state)
{
    TBVReport r;
    build(r);
    int64_t pages = 0;
    for (auto _ : state) {
        // The report is laid out again on each iteration. Pages are summed so they can be turned
        // into a rate.
        const TBVReportPages p = r.Prepare();
        pages += p.Count();
    }
    // kIsRate divides the page total by the elapsed time, giving pages per second.
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReportLayout)->Unit(benchmark::kMillisecond);

void BM_ReportToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    TBVReport r;
    build(r);
    int64_t pages = 0;
    for (auto _ : state) {
        const TBVReportPages p = r.Prepare();
        // Each iteration overwrites the same file in the temporary directory.
        ReportExportPDF(p, dir.filePath("lista.pdf"));
        pages += p.Count();
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is constructed, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
