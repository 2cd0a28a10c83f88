#pragma once
// Accessory batteries the kernel knows (/sys/class/power_supply entries of scope Device: wireless mice,
// keyboards, game controllers).

#include "Platform/AccessoryBatteries.h"

#include <string>

namespace nerul {

class LinuxAccessoryBatteries final : public AccessoryBatteries {
public:
    explicit LinuxAccessoryBatteries(const std::string& sysRoot = "/sys");
    /// "Product" from model_name, "BatteryPercent" from capacity.
    std::vector<AccessoryProperties> accessories() override;

private:
    std::string folder_;
};

} // namespace nerul
