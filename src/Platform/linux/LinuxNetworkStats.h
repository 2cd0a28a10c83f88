#pragma once
// Interface byte counters from /proc/net/dev; loopback interfaces known by their link type in
// /sys/class/net.

#include "Platform/NetworkStats.h"
#include "Platform/linux/KeptOpenFile.h"

#include <map>
#include <mutex>
#include <string>

namespace nerul {

class LinuxNetworkStats final : public NetworkStats {
public:
    explicit LinuxNetworkStats(const std::string& procRoot = "/proc", const std::string& sysRoot = "/sys");
    std::optional<std::vector<InterfaceCounters>> interfaces() override;

private:
    bool isLoopback(const std::string& name);

    std::mutex m_;
    std::string sysRoot_;
    KeptOpenFile dev_;
    std::map<std::string, bool> loopback_;
};

} // namespace nerul
