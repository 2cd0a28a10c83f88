/*
 * Each query lists the zone folders anew but reads temperatures through a map of kept-open files,
 * which thermalState guards with its mutex for the whole scan; readNumber relies on that lock
 * being held.
 */
#include "Platform/linux/LinuxThermalState.h"

#include <algorithm>

namespace nerul {

LinuxThermalState::LinuxThermalState(const std::string& sysRoot) : folder_(sysRoot + "/class/thermal") {}

int LinuxThermalState::levelOfTripType(std::string_view type) {
    if (type == "active") return 1;
    if (type == "passive") return 2;
    if (type == "hot" || type == "critical") return 3;
    return 0;
}

std::optional<std::int64_t> LinuxThermalState::readNumber(const std::string& path) {
    auto it = files_.find(path);
    if (it == files_.end()) it = files_.emplace(path, KeptOpenFile(path)).first;
    const auto text = it->second.read();
    if (!text) {
        // Dropping the failed file makes the next call start with a new KeptOpenFile for this
        // path.
        files_.erase(it);
        return std::nullopt;
    }
    return parseSigned(trim(*text));
}

int LinuxThermalState::thermalState() {
    std::lock_guard g(m_);
    int state = -1; // no zone reports a temperature: the level is unknown
    for (const auto& zone : listFolder(folder_)) {
        if (zone.rfind("thermal_zone", 0) != 0) continue;
        const std::string dir = folder_ + "/" + zone;
        const auto temp = readNumber(dir + "/temp");
        if (!temp) continue;
        // A readable temperature lifts the state from unknown to nominal, even without trip
        // points.
        state = std::max(state, 0);
        for (int i = 0;; ++i) {
            const std::string trip = dir + "/trip_point_" + std::to_string(i);
            const auto type = readTrimmedLine(trip + "_type");
            if (!type) break;
            const auto at = readNumber(trip + "_temp");
            // Trip points at or below 0 m°C are disabled ones.
            if (!at || *at <= 0 || *temp < *at) continue;
            // With 72000 m°C, an active point at 60000 gives 1; a passive one at 85000 is skipped.
            state = std::max(state, levelOfTripType(*type));
        }
    }
    return state;
}

} // namespace nerul
