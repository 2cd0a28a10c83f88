#pragma once
// The static facts about the machine that the home page's system card shows. Reads them afresh on each
// call; never fails.

#include "Core/Clock.h"
#include "Core/Date.h"
#include "Platform/SystemFacts.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nerul {

class SystemInfoProvider {
public:
    struct Info {
        std::string model;
        std::string modelIdentifier;
        std::string osName;
        std::string osVersion;
        std::string osBuild;
        std::string kernel;
        std::string hostName;
        std::string cpuBrand;
        double physicalMemoryGB = 0;
        int coreCount = 0;
        std::string cpuArchitecture;
        std::optional<std::string> serialNumber; ///< masked; none when it cannot be read
        Date bootTime{};
        double uptimeSeconds = 0;
        bool isAppleSilicon = false;
    };

    SystemInfoProvider(std::shared_ptr<SystemFacts> facts, std::shared_ptr<Clock> clock);

    Info sample() const;
    /// The serial number as shown: its first four characters and "***", or "****" when shorter; none when
    /// it cannot be read (an ordinary user may not read it here).
    std::optional<std::string> maskedSerial() const;

    /// Marketing names by model identifier.
    static const std::map<std::string, std::string>& modelNameMap();
    /// "kern.version"-style text up to its "root:" marker, trimmed; the whole text without a marker.
    static std::string kernelText(const std::string& version);

private:
    std::shared_ptr<SystemFacts> facts_;
    std::shared_ptr<Clock> clock_;
};

} // namespace nerul
