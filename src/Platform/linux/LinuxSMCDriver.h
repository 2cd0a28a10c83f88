#pragma once
// The kernel's hardware-monitoring and thermal-zone sensors presented as a sensor controller's keys:
// every temperature gets a key of its component group (processor package "TC0P"/"TT0P", cores "Tp…",
// graphics "Tg…", memory "Tm…", chipset and board "Ts…", drives "TD…", wireless "TW0P"), every fan the
// keys "F<n>Ac", "F<n>Mn" and "F<n>Mx". Values are 32-bit floats (°C, rpm).

#include "Platform/SMCDriver.h"

#include <mutex>
#include <string>
#include <vector>

namespace nerul {

class LinuxSMCDriver final : public SMCDriver {
public:
    struct Key {
        std::string name; ///< four characters
        std::string file; ///< the sysfs value file
        double scale = 1; ///< value = integer in the file × scale
        friend bool operator==(const Key&, const Key&) = default;
    };

    /// `sysRoot`: the sysfs mount ("/sys"; a fixture folder in tests).
    explicit LinuxSMCDriver(std::string sysRoot = "/sys");

    std::unique_ptr<SMCConnection> open() override;
    bool hasReadableSensor() override;

    /// The key table, built from the sensors present at the first use.
    const std::vector<Key>& keys();
    /// The integer in a sysfs value file.
    static std::optional<long long> readInteger(const std::string& file);

private:
    void scan();

    std::string sysRoot_;
    std::once_flag scanned_;
    std::vector<Key> keys_;
    std::vector<std::string> sensorFiles_; ///< every temperature and fan input, grouped or not
};

} // namespace nerul
