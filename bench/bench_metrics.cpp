// Processor cost of the metric engine on this machine's real sources (the Bluetooth D-Bus source and
// notifications are left out), per tick and per provider (see DOVREK_BENCH_STANDINS below). The tick
// benchmarks subscribe to every figure, the per-process memory and network lists included.
//
// With DOVREK_ENGINE_SECONDS=N set, one more benchmark runs the engine on the real clock at a 1-second
// interval for N seconds, for the side-by-side run of bench/metrics_vs_peers.sh. It subscribes to what the
// System Monitor page reads (as MonitorViewModel does for that page): every figure and the process table
// (sampled on the first and every fifth tick), not the per-process memory and network lists, which only
// their own pages read; like the page's LiveMetrics, the subscriber copies each snapshot it is sent.

#include "../tests/Monitor/FakeSamplers.h"
#include "../tests/Monitor/MetricTestSupport.h"
#include "Core/SettingsKeys.h"
#include "Monitor/DiskProvider.h"
#include "Monitor/MetricEngine.h"
#include "Monitor/SystemSamplers.h"
#include "Platform/linux/LinuxAccessoryBatteries.h"
#include "Platform/linux/LinuxGraphicsStats.h"
#include "Platform/linux/LinuxMemoryStats.h"
#include "Platform/linux/LinuxNetworkStats.h"
#include "Platform/linux/LinuxPlatform.h"
#include "Platform/linux/LinuxPowerSources.h"
#include "Platform/linux/LinuxProcessorStats.h"
#include "Platform/linux/LinuxThermalState.h"
#include "Platform/linux/LinuxVolumeStats.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

using namespace nerul;

namespace {

MetricEngine::Sources benchSources(std::shared_ptr<Clock> clock) {
    auto s = linuxMetricSources();
    s.clock = std::move(clock);
    useLinuxSamplers(s);
    // DOVREK_BENCH_STANDINS=processes,memory,network,sensors puts stand-ins in place of those samplers, to
    // see what each of them costs.
    if (const char* list = std::getenv("DOVREK_BENCH_STANDINS")) {
        const std::string w = list;
        if (w.find("processes") != std::string::npos) s.processes = std::make_shared<FakeProcessSampler>();
        if (w.find("memory") != std::string::npos)
            s.processMemory = std::make_shared<FakeProcessMemorySampler>();
        if (w.find("network") != std::string::npos)
            s.processNetwork = std::make_shared<FakeProcessNetworkSampler>();
        if (w.find("sensors") != std::string::npos) s.smc = std::make_shared<FakeSMCReader>();
    }
    s.settings = std::make_shared<SettingsStore>();
    Settings::refreshIntervalSec.set(*s.settings, 1);
    return s;
}

double cpuSeconds(int who) {
    rusage u{};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/// The process and the tools it ran (ss for the per-process network figures).
double processCpuSeconds() {
    return cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
}

} // namespace

// One engine tick per iteration, light and heavy ticks in their real mix (every fifth is heavy). The
// time is the whole process's processor time: the engine works on its own thread.
static void BM_EngineTick(benchmark::State& state) {
    auto clock = std::make_shared<test::GateClock>();
    MetricEngine engine(benchSources(clock));
    auto stream = engine.subscribe();
    stream.next();
    engine.start();
    stream.next(); // the first tick only sets the baselines
    for (auto _ : state) {
        clock->allow(1);
        benchmark::DoNotOptimize(stream.next());
    }
    engine.stop();
    clock->allow(1);
}
BENCHMARK(BM_EngineTick)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same with a pause between ticks, as in the real loop: caches and branch predictors have gone cold
// by the next tick, which costs more than back-to-back ticks do. The time still counts processor time
// only (the pauses are idle).
static void BM_EngineTickAfterPause(benchmark::State& state) {
    auto clock = std::make_shared<test::GateClock>();
    MetricEngine engine(benchSources(clock));
    auto stream = engine.subscribe();
    stream.next();
    engine.start();
    stream.next();
    for (auto _ : state) {
        clock->allow(1);
        benchmark::DoNotOptimize(stream.next());
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
    }
    engine.stop();
    clock->allow(1);
}
BENCHMARK(BM_EngineTickAfterPause)
    ->Arg(250)
    ->Iterations(20)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

template <class F> static void runProvider(benchmark::State& state, F&& sample) {
    for (auto _ : state)
        benchmark::DoNotOptimize(sample());
}

static void BM_CPUProvider(benchmark::State& state) {
    CPUProvider p(std::make_shared<LinuxProcessorStats>());
    runProvider(state, [&] { return p.sample(); });
}
BENCHMARK(BM_CPUProvider)->Unit(benchmark::kMicrosecond);

static void BM_MemoryProvider(benchmark::State& state) {
    MemoryProvider p(std::make_shared<LinuxMemoryStats>());
    runProvider(state, [&] { return p.sample(); });
}
BENCHMARK(BM_MemoryProvider)->Unit(benchmark::kMicrosecond);

static void BM_DiskProvider(benchmark::State& state) {
    DiskProvider p(std::make_shared<LinuxVolumeStats>(), Clock::system());
    runProvider(state, [&] { return p.sample(); });
}
BENCHMARK(BM_DiskProvider)->Unit(benchmark::kMicrosecond);

static void BM_NetworkProvider(benchmark::State& state) {
    NetworkProvider p(std::make_shared<LinuxNetworkStats>(), Clock::system());
    runProvider(state, [&] { return p.sample(); });
}
BENCHMARK(BM_NetworkProvider)->Unit(benchmark::kMicrosecond);

static void BM_BatteryAndThermal(benchmark::State& state) {
    BatteryProvider battery(std::make_shared<LinuxPowerSources>());
    LinuxThermalState thermal;
    runProvider(state, [&] { return std::make_pair(battery.sample(), thermal.thermalState()); });
}
BENCHMARK(BM_BatteryAndThermal)->Unit(benchmark::kMicrosecond);

static void BM_GPUProvider(benchmark::State& state) {
    GPUProvider p(std::make_shared<LinuxGraphicsStats>(), Clock::system());
    runProvider(state, [&] { return p.sample(); });
}
BENCHMARK(BM_GPUProvider)->Unit(benchmark::kMicrosecond);

static void BM_BluetoothProvider(benchmark::State& state) {
    BluetoothProvider p({std::make_shared<LinuxAccessoryBatteries>()}, CommandRunner::system());
    runProvider(state, [&] { return p.sample(); });
}
BENCHMARK(BM_BluetoothProvider)->Unit(benchmark::kMicrosecond);

/// What the System Monitor page subscribes to.
constexpr MetricEngine::Needs systemMonitorPageNeeds =
    MetricEngine::Need::all & ~(MetricEngine::Need::processMemory | MetricEngine::Need::processNetwork);

// The side-by-side run: the engine on the real clock at a 1-second interval for N seconds, followed as the
// System Monitor page follows it.
static void BM_EngineSideBySide(benchmark::State& state, double seconds) {
    for (auto _ : state) {
        const double before = processCpuSeconds();
        std::atomic<std::size_t> processes = 0;
        std::atomic<int> snapshots = 0;
        {
            MetricEngine engine(benchSources(Clock::system()));
            const auto page = engine.listen(
                [&](const MetricSnapshot& s) {
                    auto copy = std::make_shared<MetricSnapshot>(s);
                    benchmark::DoNotOptimize(copy);
                    processes = s.processes.size();
                    ++snapshots;
                },
                systemMonitorPageNeeds);
            engine.start();
            SystemClock().sleepFor(seconds);
            engine.stop();
        }
        state.counters["engine_cpu_ms"] = (processCpuSeconds() - before) * 1000;
        state.counters["seconds"] = seconds;
        state.counters["processes"] = static_cast<double>(processes.load());
        state.counters["snapshots"] = snapshots.load();
    }
}

static const bool sideBySideRegistered = [] {
    if (const char* s = std::getenv("DOVREK_ENGINE_SECONDS")) {
        const double seconds = std::atof(s);
        if (seconds > 0)
            benchmark::RegisterBenchmark("BM_EngineSideBySide", BM_EngineSideBySide, seconds)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    return true;
}();
