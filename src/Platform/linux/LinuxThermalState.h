#pragma once
// The system's thermal state from the trip points of /sys/class/thermal: the highest trip point any
// zone has reached decides (active → fair, passive → serious, hot or critical → critical); zones that
// report a temperature but reached no trip point are nominal; without any such zone the state is unknown.

#include "Platform/ThermalState.h"
#include "Platform/linux/KeptOpenFile.h"

#include <map>
#include <mutex>
#include <string>

namespace nerul {

class LinuxThermalState final : public ThermalState {
public:
    explicit LinuxThermalState(const std::string& sysRoot = "/sys");
    int thermalState() override;

    /// The state a trip-point type stands for once reached: "active" 1, "passive" 2, "hot" and
    /// "critical" 3; 0 for anything else.
    static int levelOfTripType(std::string_view type);

private:
    std::optional<std::int64_t> readNumber(const std::string& path);

    std::mutex m_;
    std::string folder_;
    std::map<std::string, KeptOpenFile> files_;
};

} // namespace nerul
