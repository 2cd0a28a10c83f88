// The cleaning scan and its process signals.
//
//   build/bench/bench_cleaning                         all benchmarks on a small generated home
//   NERUL_BENCH_CACHE_HOME=/path/to/home build/bench/bench_cleaning --benchmark_filter=FullScanOnce
//                                                      one full scan of that home (timed against du -s
//                                                      by bench/cleaning_side_by_side.sh); with
//                                                      NERUL_BENCH_REPORT=file, every item offered is
//                                                      written there (rule, bytes, path); with
//                                                      NERUL_BENCH_SCAN_WORKERS=n, the scan measures
//                                                      with n workers (0: on its own thread); with
//                                                      NERUL_BENCH_PHASES=1, the time each rule took
//                                                      goes to standard error
//
// Nothing here touches the real journal or clean history: the process's journal is put in a temporary
// folder and the settings store is an in-memory one.

#include "Cleaning/CleanEngine.h"
#include "Cleaning/CleanHistoryStore.h"
#include "Cleaning/CleanRuleRegistry.h"
#include "Cleaning/rules/UserCacheRule.h"
#include "Core/SettingsStore.h"
#include "Platform/linux/LinuxRunningApplications.h"
#include "Safety/OperationJournal.h"
#include "Safety/SafetyPlatform.h"
#include "Platform/linux/LinuxPlatform.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace nerul;

namespace {

std::string makeTempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "nerul-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    return std::filesystem::canonical(tmpl).string();
}

// The engine's journal, history and settings, kept away from the user's.
struct Isolation {
    std::string folder = makeTempFolder();
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>();
    std::shared_ptr<OperationJournal> journal =
        std::make_shared<OperationJournal>(folder + "/Nerul/journal.jsonl");
    std::shared_ptr<CleanHistoryStore> history =
        std::make_shared<CleanHistoryStore>(folder + "/Nerul/clean-history.json", nullptr, Clock::system());
    Isolation() { SettingsStore::setStandard(settings); }
    ~Isolation() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// The home to scan: $NERUL_BENCH_CACHE_HOME, or a small one made here (200 folders of 50 files).
struct Home {
    std::string path;
    bool generated = false;
    Home() {
        if (const char* h = std::getenv("NERUL_BENCH_CACHE_HOME"); h && *h) {
            path = h;
            return;
        }
        generated = true;
        path = makeTempFolder();
        const std::string data(2000, 'x');
        for (int d = 0; d < 200; ++d) {
            const std::string folder = path + "/Library/Caches/com.example.app" + std::to_string(d);
            std::filesystem::create_directories(folder);
            for (int f = 0; f < 50; ++f)
                std::ofstream(folder + "/f" + std::to_string(f)) << data;
        }
    }
    ~Home() {
        std::error_code ec;
        if (generated) std::filesystem::remove_all(path, ec);
    }
};

const Isolation& isolation() {
    static const Isolation i;
    return i;
}

const Home& home() {
    static const Home h;
    return h;
}

// The gate of clean scope around the scanned home, without a Trash (nothing is removed here).
std::shared_ptr<const SafetyPlatform> platformFor(const std::string& homePath) {
    return std::make_shared<SafetyPlatform>(SafetyScope::clean,
                                            SafetyServices{.homePath = homePath,
                                                           .settings = isolation().settings,
                                                           .journal = isolation().journal,
                                                           .runner = CommandRunner::system(),
                                                           .paths = PlatformPaths::linuxDefaults(homePath)});
}

CleanEngine::Services servicesFor(const std::string& homePath) {
    CleanEngine::Services s;
    s.home = homePath;
    // The Linux folders below the scanned home, as a session whose home it is would name them.
    s.paths = PlatformPaths::linuxDefaults(homePath);
    s.applications = LinuxPlatform::runningApplications();
    s.clock = Clock::system();
    s.runner = CommandRunner::system();
    s.history = isolation().history;
    // $NERUL_BENCH_SCAN_WORKERS: the scan's measuring threads (0: none); unset, one per core up to 8.
    if (const char* w = std::getenv("NERUL_BENCH_SCAN_WORKERS"); w && *w)
        s.scanWorkers = static_cast<std::size_t>(std::strtoul(w, nullptr, 10));
    return s;
}

double peakRssMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One full scan with the catalogue's rules, from scan() to the last event.
void FullScan(benchmark::State& state) {
    isolation();
    const std::string h = home().path;
    CleanEngine engine(CleanRuleRegistry(), std::nullopt, platformFor(h), servicesFor(h));
    std::int64_t items = 0, bytes = 0;
    const char* phasesEnv = std::getenv("NERUL_BENCH_PHASES");
    const bool phases = phasesEnv && *phasesEnv == '1';
    for (auto _ : state) {
        const auto begun = std::chrono::steady_clock::now();
        auto last = begun;
        std::string rule = "(start)";
        const auto lap = [&](const std::string& next) {
            const auto now = std::chrono::steady_clock::now();
            if (phases)
                std::fprintf(stderr, "%-20s %7.1f ms  (at %7.1f ms)\n", rule.c_str(),
                             std::chrono::duration<double, std::milli>(now - last).count(),
                             std::chrono::duration<double, std::milli>(now - begun).count());
            last = now;
            rule = next;
        };
        auto stream = engine.scan();
        while (auto event = stream.next()) {
            if (const auto* phase = std::get_if<ScanEvents::Phase>(&*event)) lap(phase->ruleID);
            if (const auto* done = std::get_if<ScanEvents::ScanCompleted>(&*event)) {
                items = 0;
                for (const auto& c : done->result.candidates)
                    items += static_cast<std::int64_t>(c.items.size());
                bytes = done->result.totalReclaimable();
                // $NERUL_BENCH_REPORT names a file that gets one line per item offered: rule, bytes, path.
                if (const char* report = std::getenv("NERUL_BENCH_REPORT"); report && *report) {
                    std::ofstream out(report);
                    for (const auto& c : done->result.candidates)
                        for (const auto& i : c.items)
                            out << c.id << '\t' << i.size << '\t' << i.url << '\n';
                }
            }
        }
        lap("(end)");
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["peakRssMiB"] = peakRssMiB();
}
BENCHMARK(FullScan)->Unit(benchmark::kMillisecond);
BENCHMARK(FullScan)->Name("FullScanOnce")->Iterations(1)->Unit(benchmark::kMillisecond);

// The user cache rule alone, with a context made once.
void UserCacheRuleScan(benchmark::State& state) {
    isolation();
    CleanEngine engine(CleanRuleRegistry::of({}), std::nullopt, platformFor(home().path),
                       servicesFor(home().path));
    const UserCacheRule rule;
    const ScanContext context = engine.makeContext(rule.title());
    for (auto _ : state) {
        auto items = rule.scan(context);
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(UserCacheRuleScan)->Unit(benchmark::kMillisecond);

// The context of one rule: running applications, process table, environment and the version file.
void MakeContext(benchmark::State& state) {
    isolation();
    CleanEngine engine(CleanRuleRegistry::of({}), std::nullopt, platformFor(home().path),
                       servicesFor(home().path));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.makeContext("title"));
}
BENCHMARK(MakeContext)->Unit(benchmark::kMicrosecond);

// The running applications of this machine.
void RunningApplicationsList(benchmark::State& state) {
    const LinuxRunningApplications source;
    for (auto _ : state)
        benchmark::DoNotOptimize(source.list());
}
BENCHMARK(RunningApplicationsList)->Unit(benchmark::kMicrosecond);

// A process name that matches nothing: every process of the table is looked at.
void HasProcessMiss(benchmark::State& state) {
    const ProcessSnapshot snapshot(LinuxPlatform::runningApplications(), "/proc");
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshot.hasProcess("no such process (x)"));
}
BENCHMARK(HasProcessMiss)->Unit(benchmark::kMicrosecond);

} // namespace
