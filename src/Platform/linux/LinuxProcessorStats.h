#pragma once
// Processor counters from /proc/stat and processor counts from /sys/devices/system/cpu.

#include "Platform/ProcessorStats.h"
#include "Platform/linux/KeptOpenFile.h"

#include <mutex>
#include <string>

namespace nerul {

class LinuxProcessorStats final : public ProcessorStats {
public:
    explicit LinuxProcessorStats(const std::string& procRoot = "/proc", const std::string& sysRoot = "/sys");
    /// user = user; nice = nice; system = system + irq + softirq + steal; idle = idle + iowait.
    std::optional<std::vector<ProcessorTicks>> processorTicks() override;
    /// The processors present ("present" list), else those listed in /proc/stat.
    int processorCount() override;
    /// The processors online ("online" list), else those listed in /proc/stat.
    int activeProcessorCount() override;

private:
    int countFromStat();

    std::mutex m_;
    KeptOpenFile stat_;
    KeptOpenFile present_;
    KeptOpenFile online_;
};

/// The number of processors in a kernel CPU list such as "0-3,8,10-11"; nothing when malformed.
std::optional<int> countCpuList(std::string_view list);

} // namespace nerul
