#pragma once
// Graphics accelerators from the DRM class in sysfs (load from gpu_busy_percent, memory from the VRAM
// files) and, for the proprietary NVIDIA driver, from nvidia-smi. Each accelerator's class name is its
// vendor and driver ("AMD amdgpu", "Intel i915", "NVIDIA nvidia").

#include "Core/Shell.h"
#include "Platform/GraphicsStats.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nerul {

class LinuxGraphicsStats final : public GraphicsStats {
public:
    struct Options {
        std::string sysRoot = "/sys";
        std::string procRoot = "/proc";
        /// PCI id databases, first readable wins (names of devices that do not name themselves).
        std::vector<std::string> pciIdFiles = {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"};
        std::string nvidiaSmi = "nvidia-smi";
        double nvidiaSmiTimeoutSeconds = 2;
    };

    LinuxGraphicsStats();
    LinuxGraphicsStats(Options options, std::shared_ptr<CommandRunner> runner);

    std::optional<std::string> defaultDeviceName() override;
    std::optional<std::vector<Accelerator>> accelerators() override;

    /// "Vendor Device" for PCI ids in a pci.ids text; nothing when the device is not listed.
    static std::optional<std::string> pciName(std::string_view database, unsigned vendor, unsigned device);
    /// Accelerators from nvidia-smi's "name, utilization, used MiB, total MiB" lines.
    static std::vector<Accelerator> parseNvidiaSmi(std::string_view csv);

private:
    struct Card {
        std::string dir; ///< …/class/drm/cardN/device
        std::string driver;
        unsigned vendor = 0;
        unsigned device = 0;
        bool bootDisplay = false;
    };
    std::vector<Card> cards();
    std::optional<std::string> cardName(const Card& card);
    bool nvidiaPresent(const std::vector<Card>& cards) const;

    Options options_;
    std::shared_ptr<CommandRunner> runner_;
    std::mutex m_;
    std::map<std::string, std::optional<std::string>> names_; ///< by card folder, looked up once
};

} // namespace nerul
