// One full process pass (processor use, memory, owner, path of every process, then resident size,
// footprint and history of every process) over this machine's process table, next to `ps` listing the
// same table. Wall time; the "per_process" counters are seconds per process.

#include "Core/Shell.h"
#include "Monitor/ProcessMemoryProvider.h"
#include "Monitor/ProcessMonitor.h"
#include "Platform/RunningApplications.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace nerul;

namespace {

void perProcess(benchmark::State& state, double processes) {
    state.counters["processes"] = processes;
    state.counters["per_process"] = benchmark::Counter(
        processes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// The engine's steady state: one sampler pair kept across passes.
void BM_ProcessPass(benchmark::State& state) {
    ProcessMonitor monitor;
    ProcessMemoryProvider memory;
    std::size_t n = 0;
    for (auto _ : state) {
        const auto processes = monitor.sample();
        const auto records = memory.sample();
        n = std::max(processes.size(), records.size());
        benchmark::DoNotOptimize(processes.data());
        benchmark::DoNotOptimize(records.data());
    }
    perProcess(state, static_cast<double>(n));
}
BENCHMARK(BM_ProcessPass)->UseRealTime()->Unit(benchmark::kMillisecond);

/// A first pass: new samplers, so user names and every history start empty.
void BM_ProcessPassCold(benchmark::State& state) {
    std::size_t n = 0;
    for (auto _ : state) {
        ProcessMonitor monitor;
        ProcessMemoryProvider memory;
        const auto processes = monitor.sample();
        const auto records = memory.sample();
        n = std::max(processes.size(), records.size());
        benchmark::DoNotOptimize(processes.data());
        benchmark::DoNotOptimize(records.data());
    }
    perProcess(state, static_cast<double>(n));
}
BENCHMARK(BM_ProcessPassCold)->UseRealTime()->Unit(benchmark::kMillisecond);

/// The application look-up both samplers make on every pass.
void BM_RunningApplications(benchmark::State& state) {
    const auto apps = RunningApplications::system();
    std::size_t n = 0;
    for (auto _ : state) {
        const auto list = apps->processes();
        n = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["applications"] = static_cast<double>(n);
}
BENCHMARK(BM_RunningApplications)->UseRealTime()->Unit(benchmark::kMillisecond);

/// The peer: `ps -eo pid,pcpu,rss,comm`, started and read to its end.
void BM_Ps(benchmark::State& state) {
    std::size_t n = 0;
    for (auto _ : state) {
        const auto r = Shell::execute("/usr/bin/ps", {"-eo", "pid,pcpu,rss,comm"}, 30);
        if (!r || r->exitStatus != 0) {
            state.SkipWithError("ps did not run");
            return;
        }
        n = static_cast<std::size_t>(std::count(r->output.begin(), r->output.end(), '\n')) - 1;
        benchmark::DoNotOptimize(r->output.data());
    }
    perProcess(state, static_cast<double>(n));
}
BENCHMARK(BM_Ps)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
