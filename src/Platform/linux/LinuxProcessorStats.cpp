/*
 * Splits the kernel's stat text into tick counters for each processor, and counts processors from
 * the sysfs CPU lists. Both count methods fall back to counting stat's own lines when their list
 * cannot be read or parsed. The public methods take the one mutex before they touch the kept
 * files, and countFromStat relies on that lock, so it must not take it again.
 */
#include "Platform/linux/LinuxProcessorStats.h"

namespace nerul {

LinuxProcessorStats::LinuxProcessorStats(const std::string& procRoot, const std::string& sysRoot)
    : stat_(procRoot + "/stat"), present_(sysRoot + "/devices/system/cpu/present"),
      online_(sysRoot + "/devices/system/cpu/online") {}

std::optional<int> countCpuList(std::string_view list) {
    list = trim(list);
    if (list.empty()) return std::nullopt;
    int count = 0;
    // "0-3,8,10-11" adds 4, then 1, then 2, giving 7. One malformed part voids the whole list
    // rather than yielding a partial count.
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view part = list.substr(0, comma);
        const auto dash = part.find('-');
        if (dash == std::string_view::npos) {
            if (!parseUnsigned(part)) return std::nullopt;
            ++count;
        } else {
            const auto lo = parseUnsigned(part.substr(0, dash));
            const auto hi = parseUnsigned(part.substr(dash + 1));
            if (!lo || !hi || *hi < *lo) return std::nullopt;
            count += static_cast<int>(*hi - *lo + 1);
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return count;
}

std::optional<std::vector<ProcessorTicks>> LinuxProcessorStats::processorTicks() {
    std::lock_guard g(m_);
    const auto text = stat_.read();
    if (!text) return std::nullopt;
    std::vector<ProcessorTicks> out;
    for (const auto line : splitLines(*text)) {
        // The digit test drops the summed "cpu " line, which would otherwise appear as an extra
        // processor.
        if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || line[3] < '0' || line[3] > '9') continue;
        const auto f = splitFields(line);
        // Columns missing from a shorter line count as 0.
        const auto at = [&](std::size_t i) -> std::uint64_t {
            return i < f.size() ? parseUnsigned(f[i]).value_or(0) : 0;
        };
        // cpuN user nice system idle iowait irq softirq steal guest guest_nice
        ProcessorTicks t;
        t.user = at(1);
        t.nice = at(2);
        // Guest time is not added, because the kernel already includes it in user and nice.
        t.system = at(3) + at(6) + at(7) + at(8);
        t.idle = at(4) + at(5);
        out.push_back(t);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

int LinuxProcessorStats::countFromStat() {
    // Caller holds the lock.
    const auto text = stat_.read();
    // Stays 0 when stat cannot be read.
    int n = 0;
    if (text)
        for (const auto line : splitLines(*text))
            if (line.size() >= 4 && line.compare(0, 3, "cpu") == 0 && line[3] >= '0' && line[3] <= '9') ++n;
    return n;
}

int LinuxProcessorStats::processorCount() {
    std::lock_guard g(m_);
    if (const auto text = present_.read())
        if (const auto n = countCpuList(*text)) return *n;
    return countFromStat();
}

int LinuxProcessorStats::activeProcessorCount() {
    std::lock_guard g(m_);
    if (const auto text = online_.read())
        if (const auto n = countCpuList(*text)) return *n;
    return countFromStat();
}

} // namespace nerul
