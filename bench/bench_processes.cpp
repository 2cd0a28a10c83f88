// One full process pass (processor use, memory, owner, path of every process, then resident size,
// footprint and history of every process) over this machine's process table, next to `ps` listing the
// same table. Wall time; the "per_process" counters are seconds per process.
//
// Then the TCP byte counters per process, read in-process from the kernel's socket dump, next to
// `ss -tinpH` listing the same sockets with their owners. Processor time: the whole process's for the
// in-process reader; for ss the child's ("Time"; the "CPU" column is what starting and reading it cost
// this process). The argument is the number of loopback connections the benchmark itself holds (two
// sockets each, both ends its own) on top of the machine's.

#include "Core/Shell.h"
#include "Monitor/ProcessNetworkProvider.h"
#include "Monitor/SystemSamplers.h"
#include "Platform/RunningApplications.h"
#include "Platform/linux/LinuxSocketCounters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace nerul;

namespace {

void perProcess(benchmark::State& state, double processes) {
    state.counters["processes"] = processes;
    state.counters["per_process"] = benchmark::Counter(
        processes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// The two samplers as the metric engine sets them up (sharing one reading of the process table and of
/// the running applications per pass), on a clock that moves a second per pass so that no reading is
/// carried over into the next pass.
struct EnginePass {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    MetricEngine::Sources sources;
    EnginePass() {
        sources.clock = clock;
        useSystemSamplers(sources);
    }
    std::size_t run() {
        clock->advance(1);
        const auto processes = sources.processes->sample();
        const auto records = sources.processMemory->sample();
        benchmark::DoNotOptimize(processes.data());
        benchmark::DoNotOptimize(records.data());
        return std::max(processes.size(), records.size());
    }
};

/// The engine's steady state: one sampler pair kept across passes.
void BM_ProcessPass(benchmark::State& state) {
    EnginePass pass;
    std::size_t n = 0;
    for (auto _ : state)
        n = pass.run();
    perProcess(state, static_cast<double>(n));
}
BENCHMARK(BM_ProcessPass)->UseRealTime()->Unit(benchmark::kMillisecond);

/// A first pass: new samplers, so user names and every history start empty.
void BM_ProcessPassCold(benchmark::State& state) {
    std::size_t n = 0;
    for (auto _ : state) {
        EnginePass pass;
        n = pass.run();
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

double childrenCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/// `n` loopback TCP connections held by this process while the object lives, so that the listings have
/// sockets with an owner besides whatever the machine has.
class LoopbackConnections {
public:
    /// Whether every connection was made; skips the benchmark when not.
    bool made(benchmark::State& state) const {
        if (!complete_) state.SkipWithError("the loopback connections could not be made");
        return complete_;
    }

    explicit LoopbackConnections(std::int64_t n) {
        complete_ = n <= 0;
        if (n <= 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const int listener = keep(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 128) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        for (std::int64_t i = 0; i < n; ++i) {
            const int client = keep(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&address), length) != 0) return;
            if (keep(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) < 0) return;
            ::send(client, "ping", 4, 0);
        }
        complete_ = true;
    }
    ~LoopbackConnections() {
        for (const int fd : fds_)
            ::close(fd);
    }

private:
    int keep(int fd) {
        if (fd >= 0) fds_.push_back(fd);
        return fd;
    }
    std::vector<int> fds_;
    bool complete_ = false;
};

/// The engine's steady state: one reader kept across calls, so the socket owners are remembered.
void BM_SocketCounters(benchmark::State& state) {
    LoopbackConnections connections(state.range(0));
    if (!connections.made(state)) return;
    LinuxSocketCounters counters;
    if (!counters.perProcess()) {
        state.SkipWithError("the socket dump cannot be read");
        return;
    }
    const auto scans = counters.fullScans();
    std::size_t n = 0;
    for (auto _ : state) {
        const auto r = counters.perProcess();
        n = r ? r->size() : 0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["processes"] = static_cast<double>(n);
    state.counters["walks"] = static_cast<double>(counters.fullScans() - scans);
}
BENCHMARK(BM_SocketCounters)->Arg(0)->Arg(256)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

/// A first call: nothing remembered, so every process's descriptors are walked.
void BM_SocketCountersCold(benchmark::State& state) {
    LoopbackConnections connections(state.range(0));
    if (!connections.made(state)) return;
    std::size_t n = 0;
    for (auto _ : state) {
        LinuxSocketCounters counters;
        const auto r = counters.perProcess();
        n = r ? r->size() : 0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["processes"] = static_cast<double>(n);
}
BENCHMARK(BM_SocketCountersCold)->Arg(0)->Arg(256)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

/// The peer: `ss -tinpH`, started, read to its end and its listing added up per process.
void BM_SsSocketListing(benchmark::State& state) {
    LoopbackConnections connections(state.range(0));
    if (!connections.made(state)) return;
    std::size_t n = 0;
    for (auto _ : state) {
        const double before = childrenCpuSeconds();
        const auto r =
            Shell::execute(ProcessNetworkProvider::socketTool, ProcessNetworkProvider::socketArgs(),
                           ProcessNetworkProvider::timeoutSeconds);
        state.SetIterationTime(childrenCpuSeconds() - before);
        if (!r || r->exitStatus != 0) {
            state.SkipWithError("ss did not run");
            return;
        }
        const auto rows = ProcessNetworkProvider::parseSocketStats(r->output);
        n = rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["processes"] = static_cast<double>(n);
}
BENCHMARK(BM_SsSocketListing)->Arg(0)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
