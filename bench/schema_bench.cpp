// Time to build a new embedded database from the schema scripts of data/SQL: file creation, the
// list of scripts, column descriptions, audit and synchronisation triggers, completion mark.
#include "datamodule.h"
#include "libDB.h"
#include "libfiles.h"
#include "libfirebird.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// All setup is done once, outside the loop. It covers the lock directory, the file root, a copy of
// every file in data/SQL into FileDirSQL, and an empty servidor.ini in FileDirConfigura.
void BM_SchemaBuild(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString lock = dir.path() + QStringLiteral("/lock");
    QDir().mkpath(lock);
    // An existing FIREBIRD_LOCK is left as it is.
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK")) qputenv("FIREBIRD_LOCK", lock.toUtf8());
    FileDirInitRoot(dir.path() + QStringLiteral("/root/"));
    const QDir source(QStringLiteral(MERCATOR_SOURCE_DIR "/data/SQL"));
    for (const QString& f : source.entryList(QDir::Files)) QFile::copy(source.filePath(f), FileDirSQL() + f);
    QFile marker(FileDirConfigura() + QStringLiteral("servidor.ini"));
    marker.open(QIODevice::WriteOnly);
    marker.close();
    int n = 0;
    for (auto _ : state) {
        // A new file per iteration (db1.fdb, db2.fdb and so on), passed through the global
        // FirebirdDatabase that CreateDatabase and the manager read.
        FirebirdDatabase = dir.path() + QStringLiteral("/db%1.fdb").arg(++n);
        TdmDados dm(nullptr, false);
        dm.CreateDatabase();
        auto m = std::make_unique<TBVDBManager>();
        m->HostName.clear();
        m->Database = FirebirdDatabase;
        m->ApplyConfigFirebird();
        m->Connection->Connect();
        // The connected manager is moved into the data module before CreateStructure runs on it.
        dm.DBManager = std::move(m);
        dm.CreateStructure();
        dm.DBManager->Connection->Disconnect();
        // Deleting the file is kept out of the timing.
        state.PauseTiming();
        QFile::remove(FirebirdDatabase);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SchemaBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
