#pragma once
// Byte counters of the network interfaces.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

struct InterfaceCounters {
    std::string name;
    bool isLoopback = false;
    std::uint64_t receivedBytes = 0;
    std::uint64_t sentBytes = 0;
};

class NetworkStats {
public:
    virtual ~NetworkStats() = default;
    /// Every interface in the system's order; nothing when the interface list cannot be read.
    virtual std::optional<std::vector<InterfaceCounters>> interfaces() = 0;
};

} // namespace nerul
