/*
 * Tells whether sysfs below the given root has anything in class/hwmon or, failing that, an entry
 * in class/thermal whose name starts with "thermal_zone".
 */
#include "Platform/linux/LinuxSMCProbe.h"

#include "Platform/linux/KeptOpenFile.h"

namespace nerul {

LinuxSMCProbe::LinuxSMCProbe(const std::string& sysRoot) : sysRoot_(sysRoot) {}

bool LinuxSMCProbe::probe() {
    if (!listFolder(sysRoot_ + "/class/hwmon").empty()) return true;
    for (const auto& name : listFolder(sysRoot_ + "/class/thermal"))
        if (name.rfind("thermal_zone", 0) == 0) return true;
    return false;
}

} // namespace nerul
