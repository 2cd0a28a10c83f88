// Hot paths of the shared services: every visible text and byte count goes through these.

#include "Core/SettingsKeys.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/SettingsStore.h"

#include <benchmark/benchmark.h>

using namespace nerul;

static void BM_L10nTr(benchmark::State& state) {
    // The language is set once before the loop, so the timing covers only the lookups.
    Settings::appLanguage.set(SettingsStore::standard(), "zh-Hans");
    for (auto _ : state) benchmark::DoNotOptimize(L10n::tr("clean.log.started"));
}
BENCHMARK(BM_L10nTr);

static void BM_L10nTrFallbackToKey(benchmark::State& state) {
    Settings::appLanguage.set(SettingsStore::standard(), "fr");
    for (auto _ : state) benchmark::DoNotOptimize(L10n::tr("no.such.key"));
}
BENCHMARK(BM_L10nTrFallbackToKey);

static void BM_FormatBytes(benchmark::State& state) {
    std::int64_t n = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format::bytes(n));
        // Steps through 1, 20, 153, 1084 and so on, so the loop formats sizes of many magnitudes.
        // The reset past 2^50 keeps the next product below 2^53, far from signed overflow.
        n = n * 7 + 13;
        if (n > (std::int64_t{1} << 50)) n = 1;
    }
}
BENCHMARK(BM_FormatBytes);

static void BM_FormatBytesShort(benchmark::State& state) {
    std::int64_t n = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format::bytesShort(n));
        // The same sequence as in BM_FormatBytes, which keeps the two timings comparable.
        n = n * 7 + 13;
        if (n > (std::int64_t{1} << 50)) n = 1;
    }
}
BENCHMARK(BM_FormatBytesShort);
