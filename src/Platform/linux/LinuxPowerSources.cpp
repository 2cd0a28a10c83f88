/*
 * Reads the power supply folder in two passes: the first collects the system batteries and notes
 * whether any other supply is online, the second turns each battery into a description. Files that
 * can't be read fall back to defaults, so a sparse driver still yields an entry.
 */
#include "Platform/linux/LinuxPowerSources.h"

#include "Platform/linux/KeptOpenFile.h"

namespace nerul {

LinuxPowerSources::LinuxPowerSources(const std::string& sysRoot) : folder_(sysRoot + "/class/power_supply") {}

std::vector<std::optional<PowerSourceDescription>> LinuxPowerSources::sources() {
    struct Battery {
        std::string dir;
        std::string status;
    };
    std::vector<Battery> batteries;
    // Known only after the whole folder is read, since "BAT0" may be listed before "USB".
    bool externalOnline = false;
    for (const auto& name : listFolder(folder_)) {
        const std::string dir = folder_ + "/" + name;
        const std::string type = readTrimmedLine(dir + "/type").value_or("");
        if (type == "Battery") {
            if (readTrimmedLine(dir + "/scope").value_or("") == "Device") continue; // an accessory
            // Without a "present" file the battery counts as present.
            if (readTrimmedLine(dir + "/present").value_or("1") == "0") continue;
            batteries.push_back({dir, readTrimmedLine(dir + "/status").value_or("")});
        } else if (readTrimmedLine(dir + "/online").value_or("0") == "1") {
            externalOnline = true; // Mains, USB, wireless chargers
        }
    }

    std::vector<std::optional<PowerSourceDescription>> out;
    for (const auto& b : batteries) {
        const auto number = [&](const char* file) -> std::optional<std::int64_t> {
            const auto text = readTrimmedLine(b.dir + "/" + file);
            return text ? parseSigned(*text) : std::nullopt;
        };
        PowerSourceDescription d;
        // The first complete source wins. Now and full must come from the same pair, as energy and
        // charge use different units: 30000000 of 40000000 means 75%.
        if (const auto capacity = number("capacity")) {
            d.currentCapacity = *capacity;
            d.maxCapacity = 100;
        } else if (const auto now = number("energy_now"), full = number("energy_full"); now && full) {
            d.currentCapacity = *now;
            d.maxCapacity = *full;
        } else if (const auto cnow = number("charge_now"), cfull = number("charge_full"); cnow && cfull) {
            d.currentCapacity = *cnow;
            d.maxCapacity = *cfull;
        }
        // One online supply counts for every battery, so a discharging one can still report "AC
        // Power" with isCharging false.
        const bool onExternal =
            externalOnline || b.status == "Charging" || b.status == "Full" || b.status == "Not charging";
        d.state = onExternal ? "AC Power" : "Battery Power";
        d.isCharging = b.status == "Charging";
        out.emplace_back(d);
    }
    return out;
}

} // namespace nerul
