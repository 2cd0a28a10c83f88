// One full process pass (processor use, memory, owner, path of every process, then resident size,
// footprint and history of every process) over this machine's process table, next to `ps` listing the
// same table and next to the floor: a minimal sampler that lists the table and reads every process's
// stat and status through descriptors it keeps open (one pread each), parsing only the figures the pass
// shows. Wall time; the "per_process" counters are seconds per process.
//
// Then the TCP byte counters per process, read in-process from the kernel's socket dump, next to
// `ss -tinpH` listing the same sockets with their owners. Processor time: the whole process's for the
// in-process reader; for ss the child's ("Time"; the "CPU" column is what starting and reading it cost
// this process). The argument is the number of loopback connections the benchmark itself holds (two
// sockets each, both ends its own) on top of the machine's.

#include "Core/FileIO.h"
#include "Core/Shell.h"
#include "Core/TextUtil.h"
#include "Monitor/ProcessMemoryProvider.h"
#include "Monitor/ProcessMonitor.h"
#include "Monitor/ProcessNetworkProvider.h"
#include "Monitor/SystemSamplers.h"
#include "Platform/RecentProcessTable.h"
#include "Platform/RecentRunningApplications.h"
#include "Platform/RunningApplications.h"
#include "Platform/linux/LinuxProcessTable.h"
#include "Platform/linux/LinuxSocketCounters.h"
#include "Platform/linux/LinuxPlatform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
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
    /// With `base`, the same samplers over that table in place of the engine's own.
    explicit EnginePass(std::shared_ptr<ProcessTable> base = nullptr) {
        sources.clock = clock;
        useLinuxSamplers(sources);
        if (!base) return;
        const auto apps =
            std::make_shared<RecentRunningApplications>(LinuxPlatform::runningApplications(), clock);
        const auto table = std::make_shared<RecentProcessTable>(std::move(base), clock);
        sources.processes = std::make_shared<ProcessMonitor>(table, apps, clock);
        sources.processMemory = std::make_shared<ProcessMemoryProvider>(table, apps, clock);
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

/// The same over a table that keeps no file open: every read opens and closes its file.
void BM_ProcessPassReopen(benchmark::State& state) {
    EnginePass pass(std::make_shared<LinuxProcessTable>());
    std::size_t n = 0;
    for (auto _ : state)
        n = pass.run();
    perProcess(state, static_cast<double>(n));
}
BENCHMARK(BM_ProcessPassReopen)->UseRealTime()->Unit(benchmark::kMillisecond);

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

/// The floor a pass is measured against: what any sampler of these figures must do at least. It lists
/// /proc, keeps each process's stat and status open from pass to pass (opening them for new processes,
/// closing them for processes that left) and reads each with one pread, taking the processor time,
/// start time and resident size from stat and the owner and anonymous memory from status.
class KeepOpenFloor {
public:
    std::size_t pass() {
        std::vector<std::int32_t> pids;
        DIR* dir = ::opendir("/proc");
        if (!dir) return 0;
        while (const dirent* e = ::readdir(dir))
            if (e->d_name[0] >= '1' && e->d_name[0] <= '9') pids.push_back(std::atoi(e->d_name));
        ::closedir(dir);
        std::map<std::int32_t, Files> next;
        std::size_t read = 0;
        for (const auto pid : pids) {
            auto node = files_.extract(pid);
            Files f = node ? std::move(node.mapped()) : open(pid);
            if (!f.stat) continue;
            std::uint64_t sum = 0;
            if (!readStat(f.stat.get(), sum)) continue;
            sum += readStatus(f.status.get());
            benchmark::DoNotOptimize(sum);
            next.emplace(pid, std::move(f));
            ++read;
        }
        files_ = std::move(next); // the files of processes that left close here
        return read;
    }

private:
    struct Files {
        UniqueFd stat;
        UniqueFd status;
    };
    static Files open(std::int32_t pid) {
        const std::string dir = "/proc/" + std::to_string(pid);
        return {UniqueFd(::open((dir + "/stat").c_str(), O_RDONLY | O_CLOEXEC)),
                UniqueFd(::open((dir + "/status").c_str(), O_RDONLY | O_CLOEXEC))};
    }
    /// utime + stime + starttime + rss: the numbered fields 14, 15, 22 and 24 after the command.
    static bool readStat(int fd, std::uint64_t& sum) {
        char buf[1024];
        const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        const std::string_view text(buf, static_cast<std::size_t>(n));
        auto pos = text.rfind(')');
        if (pos == std::string_view::npos) return false;
        for (int field = 3; field <= 24 && pos != std::string_view::npos; ++field) {
            pos = text.find(' ', pos + 1);
            if (field == 14 || field == 15 || field == 22 || field == 24) {
                std::uint64_t v = 0;
                std::from_chars(text.data() + pos + 1, text.data() + text.size(), v);
                sum += v;
            }
        }
        return true;
    }
    static std::uint64_t readStatus(int fd) {
        char buf[4096];
        const ssize_t n = fd < 0 ? -1 : ::pread(fd, buf, sizeof buf, 0);
        if (n <= 0) return 0;
        const std::string_view text(buf, static_cast<std::size_t>(n));
        std::uint64_t uid = 0;
        if (const auto at = text.find("\nUid:"); at != std::string_view::npos) {
            auto p = text.find('\t', at + 5);
            p = text.find('\t', p + 1);
            if (p != std::string_view::npos)
                std::from_chars(text.data() + p + 1, text.data() + text.size(), uid);
        }
        return uid + kilobyteField(text, "RssAnon").value_or(0) + kilobyteField(text, "VmSwap").value_or(0);
    }
    std::map<std::int32_t, Files> files_;
};

void BM_KeepOpenFloor(benchmark::State& state) {
    KeepOpenFloor floor;
    std::size_t n = floor.pass();
    for (auto _ : state)
        n = floor.pass();
    perProcess(state, static_cast<double>(n));
}
BENCHMARK(BM_KeepOpenFloor)->UseRealTime()->Unit(benchmark::kMillisecond);

/// The application look-up both samplers make on every pass.
void BM_RunningApplications(benchmark::State& state) {
    const auto apps = LinuxPlatform::runningApplications();
    std::size_t n = 0;
    for (auto _ : state) {
        const auto list = apps->processes();
        n = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["applications"] = static_cast<double>(n);
}
BENCHMARK(BM_RunningApplications)->UseRealTime()->Unit(benchmark::kMillisecond);

double childrenCpuSeconds();

/// The peer: `ps -eo pid,pcpu,rss,comm`, started and read to its end. The processor time of this process
/// is only what starting and reading ps cost; ps's own (user + system, from its resource usage) is the
/// "ps_cpu" counter, in seconds per run. bench/processes_vs_ps.sh times ps and the pass from outside.
void BM_Ps(benchmark::State& state) {
    std::size_t n = 0;
    const double before = childrenCpuSeconds();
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
    state.counters["ps_cpu"] = benchmark::Counter(childrenCpuSeconds() - before, benchmark::Counter::kAvgIterations);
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
