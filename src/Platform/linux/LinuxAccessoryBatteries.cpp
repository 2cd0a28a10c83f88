/*
 * Builds one property map for each power supply entry whose scope is Device, reading the attribute
 * files afresh on every call and keeping nothing but the folder path.
 */
#include "Platform/linux/LinuxAccessoryBatteries.h"

#include "Platform/linux/KeptOpenFile.h"

namespace nerul {

LinuxAccessoryBatteries::LinuxAccessoryBatteries(const std::string& sysRoot)
    : folder_(sysRoot + "/class/power_supply") {}

std::vector<AccessoryProperties> LinuxAccessoryBatteries::accessories() {
    std::vector<AccessoryProperties> out;
    for (const auto& name : listFolder(folder_)) {
        const std::string dir = folder_ + "/" + name;
        if (readTrimmedLine(dir + "/scope").value_or("") != "Device") continue;
        AccessoryProperties p;
        if (const auto model = readTrimmedLine(dir + "/model_name"); model && !model->empty())
            p["Product"] = *model;
        // An unreadable or non-numeric capacity only leaves the key out; the accessory is still
        // listed.
        if (const auto capacity = readTrimmedLine(dir + "/capacity"))
            if (const auto v = parseSigned(*capacity)) p["BatteryPercent"] = *v;
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace nerul
