#pragma once
// Battery properties of connected accessories (keyboards, mice, headphones).

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace nerul {

/// One accessory's properties by name: "Product", "DisplayName" (texts) and "BatteryPercent",
/// "BatteryPercentSingle", "BatteryPercentCombined", "BatteryPercentMain", "BatteryPercentLeft",
/// "BatteryPercentRight" (integers). A source may hold other kinds of values under these names.
using AccessoryProperties = std::map<std::string, std::variant<std::int64_t, std::string, bool>>;

/// A source of accessory battery properties. The kernel's power-supply class is one; the Bluetooth
/// daemon's battery interface (read over the system bus by the application layer) is another.
class AccessoryBatteries {
public:
    virtual ~AccessoryBatteries() = default;
    /// The accessories this source knows of, in its order; unreadable entries are left out.
    virtual std::vector<AccessoryProperties> accessories() = 0;
};

} // namespace nerul
