#include "Platform/linux/LinuxNetworkStats.h"

namespace nerul {

namespace {
constexpr std::uint64_t loopbackLinkType = 772; // ARPHRD_LOOPBACK
}

LinuxNetworkStats::LinuxNetworkStats(const std::string& procRoot, const std::string& sysRoot)
    : sysRoot_(sysRoot), dev_(procRoot + "/net/dev") {}

bool LinuxNetworkStats::isLoopback(const std::string& name) {
    // The link type of an interface name does not change while it exists; remember it.
    if (const auto it = loopback_.find(name); it != loopback_.end()) return it->second;
    bool loop = name == "lo";
    if (const auto type = readTrimmedLine(sysRoot_ + "/class/net/" + name + "/type"))
        loop = loop || parseUnsigned(*type) == loopbackLinkType;
    loopback_[name] = loop;
    return loop;
}

std::optional<std::vector<InterfaceCounters>> LinuxNetworkStats::interfaces() {
    std::lock_guard g(m_);
    const auto text = dev_.read();
    if (!text) return std::nullopt;
    std::vector<InterfaceCounters> out;
    bool sawHeader = false;
    for (const auto line : splitLines(*text)) {
        const auto colon = line.find(':');
        if (line.find('|') != std::string_view::npos) {
            sawHeader = true;
            continue;
        }
        if (colon == std::string_view::npos) continue;
        const auto f = splitFields(line.substr(colon + 1));
        // Receive: bytes packets errs drop fifo frame compressed multicast; transmit: bytes …
        if (f.size() < 9) continue;
        InterfaceCounters c;
        c.name = std::string(trim(line.substr(0, colon)));
        c.receivedBytes = parseUnsigned(f[0]).value_or(0);
        c.sentBytes = parseUnsigned(f[8]).value_or(0);
        c.isLoopback = isLoopback(c.name);
        out.push_back(std::move(c));
    }
    if (!sawHeader) return std::nullopt;
    // Interfaces that went away are forgotten.
    if (loopback_.size() > out.size() * 2 + 8) loopback_.clear();
    return out;
}

} // namespace nerul
