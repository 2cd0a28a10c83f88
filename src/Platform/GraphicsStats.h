#pragma once
// Graphics accelerators and their performance statistics.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

struct Accelerator {
    std::string className;
    /// Numeric statistics by key ("Device Utilization %", "In use system memory", …); nothing when the
    /// accelerator publishes none.
    std::optional<std::map<std::string, double>> performanceStatistics;
    /// The utilization values are known to be percentages (0…100), never fractions.
    bool utilizationInPercent = false;
};

class GraphicsStats {
public:
    virtual ~GraphicsStats() = default;
    /// The name of the system's default graphics device.
    virtual std::optional<std::string> defaultDeviceName() = 0;
    /// The accelerators in the system's order; nothing when they cannot be searched.
    virtual std::optional<std::vector<Accelerator>> accelerators() = 0;
};

} // namespace nerul
