#pragma once
// Machine facts from DMI (/sys/class/dmi/id), /etc/os-release, the kernel's identity in
// /proc/sys/kernel, /proc/cpuinfo, /proc/meminfo and /proc/uptime.

#include "Platform/SystemFacts.h"

#include <string>

namespace nerul {

class LinuxSystemFacts final : public SystemFacts {
public:
    struct Roots {
        std::string proc = "/proc";
        std::string sys = "/sys";
        std::string etc = "/etc";
        /// The machine name as `uname -m` gives it ("x86_64", "aarch64"); empty: the running kernel's.
        std::string machine;
    };
    LinuxSystemFacts();
    explicit LinuxSystemFacts(Roots roots);

    std::optional<std::string> modelIdentifier() override; ///< DMI product_name
    std::string osName() override;                         ///< os-release NAME, else "Linux"
    OSVersion osVersion() override;                        ///< the numbers of osVersionText
    /// os-release VERSION_ID; on Debian the point release of /etc/debian_version ("12.11") when it
    /// continues VERSION_ID.
    std::optional<std::string> osVersionText() override;
    /// The kernel release the system runs ("Linux 6.1.0-21-amd64"): the closest thing Linux has to a
    /// build of the whole system.
    std::optional<std::string> osBuild() override;
    std::optional<std::string> kernelVersion() override;   ///< "Linux 6.1.0-21-amd64"
    std::string hostName() override;
    /// cpuinfo "model name"; none where the kernel writes none (ARM machines).
    std::optional<std::string> cpuBrand() override;
    std::uint64_t physicalMemory() override;        ///< MemTotal
    int processorCount() override;
    std::string cpuArchitecture() override; ///< "x86_64 (Intel)", "x86_64 (AMD)", "aarch64"
    bool isAppleSilicon() override;         ///< an Apple device tree
    /// DMI product_serial; none where it cannot be read (only root may read it).
    std::optional<std::string> platformSerialNumber() override;
    double uptime() override;

    /// A value of an os-release text, without its quotes.
    static std::optional<std::string> osReleaseValue(std::string_view text, std::string_view key);

private:
    std::optional<std::string> osRelease(std::string_view key);
    std::optional<std::string> cpuinfoValue(std::string_view key);
    std::string machine();

    Roots roots_;
};

} // namespace nerul
