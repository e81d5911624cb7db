// The most called text routines over a typical record text (character positions walked from the
// start of the text).
#include "libText.h"
#include "libcrypt.h"

#include <benchmark/benchmark.h>

namespace {
// A record-like text with accented letters, so the character routines meet multi-byte text.
const QString kText = QStringLiteral("Avenida São João, 1234 - Conceição - São Paulo/SP - CEP: 01035-000 - ação");

void BM_TextUpperCase(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(TextUpperCase(kText));
}
BENCHMARK(BM_TextUpperCase);

void BM_TextPos(benchmark::State& state)
{
    // The substring sits at the very end of kText, so the search covers the whole text.
    const QString sub = QStringLiteral("ação");
    for (auto _ : state) benchmark::DoNotOptimize(TextPos(sub, kText));
}
BENCHMARK(BM_TextPos);

void BM_TextCopy(benchmark::State& state)
{
    // Copies 20 characters starting at position 40.
    for (auto _ : state) benchmark::DoNotOptimize(TextCopy(kText, 40, 20));
}
BENCHMARK(BM_TextCopy);

void BM_TextLength(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(TextLength(kText));
}
BENCHMARK(BM_TextLength);

void BM_EncryptDecryptDouble(benchmark::State& state)
{
    const QString key = QStringLiteral("chave de teste");
    // Each iteration times encryption followed by decryption with the same key.
    for (auto _ : state) benchmark::DoNotOptimize(DecryptDouble(EncryptDouble(QStringLiteral("senha123"), key), key));
}
BENCHMARK(BM_EncryptDecryptDouble);
}

BENCHMARK_MAIN();
