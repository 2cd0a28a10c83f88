#pragma once
// The machine's own power sources (internal batteries), described with the power-source keys.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

/// One power source's description; a key the source does not report is absent.
struct PowerSourceDescription {
    std::optional<std::int64_t> currentCapacity; ///< "Current Capacity"
    std::optional<std::int64_t> maxCapacity;     ///< "Max Capacity"
    std::optional<std::string> state;            ///< "Power Source State": "AC Power" or "Battery Power"
    std::optional<bool> isCharging;              ///< "Is Charging"
};

class PowerSources {
public:
    virtual ~PowerSources() = default;
    /// The power sources in order; an entry whose description cannot be read is nothing.
    virtual std::vector<std::optional<PowerSourceDescription>> sources() = 0;
};

} // namespace nerul
