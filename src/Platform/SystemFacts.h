#pragma once
// Static facts about the machine and its operating system.

#include <cstdint>
#include <optional>
#include <string>

namespace nerul {

struct OSVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

class SystemFacts {
public:
    virtual ~SystemFacts() = default;
    virtual std::optional<std::string> modelIdentifier() = 0;
    virtual std::string osName() = 0;
    virtual OSVersion osVersion() = 0;
    /// The system's own version text where it has one ("12.11"), read as the system writes it; none
    /// where only the numbers of `osVersion` are known.
    virtual std::optional<std::string> osVersionText() { return std::nullopt; }
    virtual std::optional<std::string> osBuild() = 0;
    virtual std::optional<std::string> kernelVersion() = 0;
    virtual std::string hostName() = 0;
    virtual std::optional<std::string> cpuBrand() = 0;
    virtual std::uint64_t physicalMemory() = 0;
    virtual int processorCount() = 0;
    virtual std::string cpuArchitecture() = 0;
    virtual bool isAppleSilicon() = 0;
    virtual std::optional<std::string> platformSerialNumber() = 0;
    /// Seconds since boot.
    virtual double uptime() = 0;
};

} // namespace nerul
