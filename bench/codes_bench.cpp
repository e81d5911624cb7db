// Municipality code lookups in the shipped table (the file parsed once while it stays unchanged),
// against the plain ini read that parses the file on every call.
#include "libfiles.h"
#include "libibge.h"
#include "libinifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
struct Root {
    QTemporaryDir dir;
    Root()
    {
        FileDirInitRoot(dir.path() + QLatin1Char('/'));
        QDir().mkpath(dir.path() + QStringLiteral("/Configura"));
        QFile::copy(QStringLiteral(MERCATOR_SOURCE_DIR "/data/Configura/municipios_ibge.ini"),
                    dir.path() + QStringLiteral("/Configura/municipios_ibge.ini"));
    }
};
Root& root()
{
    static Root r;
    return r;
}

void BM_IbgeCodigoMunicipio(benchmark::State& state)
{
    root();
    const QString name = QStringLiteral("Santa Bárbara d'Oeste"), uf = QStringLiteral("SP");
    for (auto _ : state) benchmark::DoNotOptimize(IbgeCodigoMunicipio(name, uf));
}
BENCHMARK(BM_IbgeCodigoMunicipio);

void BM_IniLoadStringUncached(benchmark::State& state)
{
    root();
    const QString file = QStringLiteral("municipios_ibge.ini"), sec = QStringLiteral("UF35-SANTA BARBARA DOESTE");
    for (auto _ : state) benchmark::DoNotOptimize(IniLoadString(file, sec, QStringLiteral("COD_IBGE"), QString()));
}
BENCHMARK(BM_IniLoadStringUncached)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
