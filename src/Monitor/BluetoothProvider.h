#pragma once
// Battery levels of connected accessories, merged from the accessory battery sources (first) and the
// Bluetooth profile report of the system profiler (second). Never fails.

#include "Core/Shell.h"
#include "Monitor/MetricSamples.h"
#include "Platform/AccessoryBatteries.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nerul {

class BluetoothProvider {
public:
    struct Options {
        std::string profilerPath = "/usr/sbin/system_profiler";
        /// The profiler may hang; past this limit its output is ignored.
        double profilerTimeoutSeconds = 10;
    };

    BluetoothProvider(std::vector<std::shared_ptr<AccessoryBatteries>> sources,
                      std::shared_ptr<CommandRunner> runner, Options options);
    BluetoothProvider(std::vector<std::shared_ptr<AccessoryBatteries>> sources,
                      std::shared_ptr<CommandRunner> runner);

    /// Every accessory found, sorted by name (code-point order of the normalized names).
    std::vector<BluetoothDeviceBattery> sample() const;

    /// The merge key: the name in lower case with only its letters and digits.
    static std::string canonical(const std::string& name);
    /// The name without white space and line breaks at either end.
    static std::string trimmed(const std::string& name);

    using Merged = std::map<std::string, BluetoothDeviceBattery>;
    static void addRegistryEntries(Merged& merged, const std::vector<AccessoryProperties>& accessories);
    /// Adds the devices of one profile report; text that is not the expected JSON adds nothing.
    static void addProfileReport(Merged& merged, const std::string& json);
    static std::vector<BluetoothDeviceBattery> sorted(const Merged& merged);

private:
    std::vector<std::shared_ptr<AccessoryBatteries>> sources_;
    std::shared_ptr<CommandRunner> runner_;
    Options options_;
};

} // namespace nerul
