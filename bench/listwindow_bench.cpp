// The module list window on a table of 100,000 rows: the time until the grid shows its first rows,
// and scrolling a few pages, which reads only the rows it shows (never the whole result). Runs with
// the offscreen platform unless another is chosen.
#include "libCase.h"
#include "libCaseFormView.h"
#include "libDB.h"
#include "libDBControls.h"
#include "libDBModel.h"
#include "libDialogSeam.h"
#include "libfiles.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>

namespace {
// Rows inserted into CLIENTE. The benchmark fails when the dataset holds this many or reports all
// rows fetched.
constexpr int kRows = 100000;

// Temporary directory, manager and list module, kept for the whole run.
struct Env {
    QTemporaryDir dir{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/mercator-bench-XXXXXX")
                                                                 : QDir::tempPath() + QStringLiteral("/mercator-bench-XXXXXX")};
    std::unique_ptr<TBVDBManager> m;
    std::unique_ptr<TCaseForm> module;
};

// Built once, on the first call. It sets the lock directory, the file root and a scripted dialog
// provider, then creates and fills the table in one transaction. It then writes the form
// definition and starts the module on it.
Env& env()
{
    static Env* e = [] {
        auto* x = new Env();
        const QString lock = x->dir.path() + QStringLiteral("/lock");
        QDir().mkpath(lock);
        qputenv("FIREBIRD_LOCK", lock.toUtf8());
        const QString root = x->dir.path() + QStringLiteral("/root/");
        FileDirInitRoot(root);
        // With a scripted provider in place, no dialog can wait for a person.
        SetDialogProvider(std::make_shared<TBVScriptedDialogProvider>());
        x->m = std::make_unique<TBVDBManager>();
        x->m->HostName.clear();
        x->m->Database = x->dir.path() + QStringLiteral("/bench.fdb");
        if (!x->m->CreateDatabase()) qFatal("create: %s", qPrintable(x->m->LastError()));
        x->m->ExecuteSQL(QStringLiteral("CREATE TABLE CLIENTE (CLI_CODIGO VARCHAR(36) NOT NULL PRIMARY KEY, CLI_NOME VARCHAR(100), "
                                        "CLI_CIDADE VARCHAR(60), CLI_LIMITE NUMERIC(15,2), CLI_NASCIMENTO DATE)"));
        {
            TBVTransaction tr(x->m->Connection);
            QStringList names;
            auto st = x->m->Connection->PrepareNamed(QStringLiteral("INSERT INTO CLIENTE VALUES (:K, :N, :C, :L, :D)"), names);
            // Keys are i zero-padded to 36 digits, so the definition's ORDER BY CLI_CODIGO keeps
            // insert order.
            for (int i = 0; i < kRows; ++i)
                st->Execute({QStringLiteral("%1").arg(i, 36, 10, QLatin1Char('0')), QStringLiteral("Cliente número %1 da Silva").arg(i),
                             QStringLiteral("São Paulo"), QVariant::fromValue(TBVNumeric(100000 + i, 2)), 30000.0 + (i % 9000)});
            tr.Commit();
        }
        // The definition is written into the Estrutura directory under the file root. The module
        // names only the file.
        QDir().mkpath(root + QStringLiteral("Estrutura"));
        QFile def(root + QStringLiteral("Estrutura/cliente.xml"));
        def.open(QIODevice::WriteOnly);
        // Five columns are shown in the grid by default. CLI_LIMITE also carries a SUM summary and
        // currency formatting.
        def.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<FORM><FORMNAME>Clientes</FORMNAME><ID>CLI</ID><TABLENAME>CLIENTE</TABLENAME><KEYFIELD>CLI_CODIGO</KEYFIELD>
<SQL>SELECT * FROM CLIENTE ORDER BY CLI_CODIGO</SQL><VISIBLEBUTTONS>cfbInsert;cfbEdit;cfbDelete;</VISIBLEBUTTONS>
<FIELDLIST>
<ITEM><FIELDNAME>CLI_CODIGO</FIELDNAME><DISPLAYNAME>Código</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><OPTIONS>cfoShowInGridDefault;cfoShowInSearch;</OPTIONS></ITEM>
<ITEM><FIELDNAME>CLI_NOME</FIELDNAME><DISPLAYNAME>Nome</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><OPTIONS>cfoShowInGridDefault;cfoShowInSearch;cfoShowInInput;</OPTIONS></ITEM>
<ITEM><FIELDNAME>CLI_CIDADE</FIELDNAME><DISPLAYNAME>Cidade</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><OPTIONS>cfoShowInGridDefault;cfoShowInInput;</OPTIONS></ITEM>
<ITEM><FIELDNAME>CLI_LIMITE</FIELDNAME><DISPLAYNAME>Limite</DISPLAYNAME><FIELDTYPE>cftNumeric</FIELDTYPE><SUMMARY>SUM(CLI_LIMITE)</SUMMARY><OPTIONS>cfoShowInGridDefault;cfoCurrency;</OPTIONS></ITEM>
<ITEM><FIELDNAME>CLI_NASCIMENTO</FIELDNAME><DISPLAYNAME>Nascimento</DISPLAYNAME><FIELDTYPE>cftDate</FIELDTYPE><OPTIONS>cfoShowInGridDefault;</OPTIONS></ITEM>
</FIELDLIST></FORM>)");
        def.close();
        x->module = std::make_unique<TCaseForm>();
        x->module->DefinitionFile = QStringLiteral("cliente.xml");
        // The module borrows the manager owned by the same Env.
        x->module->DBManager = x->m.get();
        x->module->Start();
        return x;
    }();
    return *e;
}

double minOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Opening the list window on all 100,000 rows until the grid has painted its first rows.
void BM_ListWindowFirstRows(benchmark::State& state)
{
    // Each iteration opens a new view on the same module and reopens its dataset.
    Env& e = env();
    qputenv("MERCATOR_NO_MAXIMIZE", "1");
    for (auto _ : state) {
        TfrCaseView view;
        view.resize(1200, 800);
        e.module->OpenDataset();
        view.ViewStart(e.module.get());
        view.show();
        // Until the grid holds a first page of rows (what the user sees).
        for (int i = 0; i < 200 && view.grView->model()->rowCount() < 25; ++i) QApplication::processEvents();
        const int fetched = e.module->Dataset->RecordCount();
        if (view.grView->model()->rowCount() < 25) state.SkipWithError("no first page shown");
        // Either condition shows that the whole result was read rather than only the first rows.
        if (e.module->Dataset->AllFetched() || fetched >= kRows) state.SkipWithError("the whole result was fetched");
        state.counters["fetched"] = fetched;
        // Scrolling is untimed. Its only output is the counter and the check after it.
        state.PauseTiming();
        // Twenty pages down: still only the rows shown are read.
        for (int i = 0; i < 20; ++i) {
            // The key is sent straight to the grid, so it is the grid, not the window, that pages
            // down.
            QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(view.grView, &down);
            QApplication::processEvents();
        }
        state.counters["fetched_after_scroll"] = e.module->Dataset->RecordCount();
        if (e.module->Dataset->AllFetched()) state.SkipWithError("scrolling fetched the whole result");
        // Hidden before timing resumes. The view is then destroyed at the end of the iteration.
        view.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListWindowFirstRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ComputeStatistics("min", minOf);
} // namespace

int main(int argc, char** argv)
{
    // Offscreen is set only when no platform was chosen. It has to be set before QApplication is
    // constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
