// The monitor's process pass as a program of its own, for timing from outside beside `ps`: the process and
// per-process memory samplers set up as the metric engine sets them up (sharing one reading of the process
// table and of the running applications per pass), run PASSES times back to back on a clock that moves a
// second per pass (so no reading is carried over), then the last pass printed one process a line, as
// `ps -eo pid,pcpu,rss,comm` prints it.
//   dovrek_processes [PASSES]     (1 by default: a first pass, user names and histories empty)

#include "Core/Clock.h"
#include "Monitor/MetricEngine.h"
#include "Platform/linux/LinuxPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace nerul;

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::atoi(argv[1]) : 1;
    if (passes < 1) {
        std::fprintf(stderr, "usage: %s [PASSES]\n", argv[0]);
        return 2;
    }
    const auto clock = std::make_shared<FakeClock>();
    MetricEngine::Sources sources;
    sources.clock = clock;
    useLinuxSamplers(sources);
    std::vector<ProcessRecord> processes;
    std::vector<ProcessMemoryRecord> memory;
    for (int i = 0; i < passes; ++i) {
        clock->advance(1);
        processes = sources.processes->sample();
        memory = sources.processMemory->sample();
    }
    std::map<std::int32_t, std::uint64_t> rss;
    for (const auto& m : memory)
        rss[m.id] = m.rssBytes;
    std::string out = "    PID %CPU   RSS COMMAND\n";
    char line[512];
    for (const auto& p : processes) {
        const auto it = rss.find(p.id);
        const auto kib = it == rss.end() ? static_cast<unsigned long long>(p.memoryMB * 1024) : it->second / 1024;
        std::snprintf(line, sizeof line, "%7d %4.1f %5llu %s\n", p.id, p.cpu, static_cast<unsigned long long>(kib),
                      p.name.c_str());
        out += line;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
