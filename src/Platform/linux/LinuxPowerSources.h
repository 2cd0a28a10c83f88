#pragma once
// The machine's batteries from /sys/class/power_supply (type Battery, scope other than Device).

#include "Platform/PowerSources.h"

#include <string>

namespace nerul {

class LinuxPowerSources final : public PowerSources {
public:
    explicit LinuxPowerSources(const std::string& sysRoot = "/sys");
    /// One description per present battery, in name order: the capacity in percent (or the energy or
    /// charge figures) as current and maximum capacity, "AC Power" while a mains or USB supply is
    /// online (or the battery is charging or full) else "Battery Power", charging from its status.
    std::vector<std::optional<PowerSourceDescription>> sources() override;

private:
    std::string folder_;
};

} // namespace nerul
