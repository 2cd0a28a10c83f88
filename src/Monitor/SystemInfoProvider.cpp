/*
 * Collects the machine's identity, system version, processor, memory and uptime into one Info
 * record. sample() asks the facts source for each value and puts a fallback text or an empty
 * string where an optional one is absent, so only the serial number can stay unset. The static
 * helpers and maskedSerial() turn raw values into display text on the way. Apart from the constant
 * name table nothing is kept between calls.
 */
#include "Monitor/SystemInfoProvider.h"

#include <chrono>

namespace nerul {

SystemInfoProvider::SystemInfoProvider(std::shared_ptr<SystemFacts> facts, std::shared_ptr<Clock> clock)
    : facts_(std::move(facts)), clock_(std::move(clock)) {}

const std::map<std::string, std::string>& SystemInfoProvider::modelNameMap() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::map<std::string, std::string> table = {
        {"MacBookPro18,1", "MacBook Pro (16-inch, 2021)"},
        {"MacBookPro18,2", "MacBook Pro (14-inch, 2021)"},
        {"MacBookPro18,3", "MacBook Pro (13-inch, M2, 2022)"},
        {"MacBookPro18,4", "MacBook Pro (14-inch, 2023)"},
        {"MacBookPro18,5", "MacBook Pro (16-inch, 2023)"},
        {"Mac14,7", "MacBook Pro (14-inch, M3, 2023)"},
        {"Mac14,10", "MacBook Pro (16-inch, M3 Pro, 2023)"},
        {"Mac15,8", "MacBook Pro (14-inch, M3, 2023)"},
        {"Mac15,9", "MacBook Pro (14-inch, M3 Pro, 2023)"},
        {"Mac15,10", "MacBook Pro (14-inch, M3 Max, 2023)"},
        {"Mac15,11", "MacBook Pro (16-inch, M3 Pro, 2023)"},
        {"Mac15,3", "MacBook Pro (14-inch, M3, 2023)"},
        {"MacBookAir10,1", "MacBook Air (M1, 2020)"},
        {"MacBookAir11,1", "MacBook Air (M2, 2022)"},
        {"Mac14,2", "MacBook Air (M2, 2023)"},
        {"Mac15,3-air", "MacBook Air (15-inch, M3, 2024)"},
        {"iMac21,1", "iMac 24-inch (M1, 2021)"},
        {"iMac21,2", "iMac 24-inch (M1, 2021)"},
        {"Macmini9,1", "Mac mini (M1, 2020)"},
        {"Mac14,3", "Mac mini (M2, 2023)"},
        {"Mac14,12", "Mac mini (M2 Pro, 2023)"},
        {"Mac13,1", "Mac Studio (M1 Max, 2022)"},
        {"Mac13,2", "Mac Studio (M1 Ultra, 2022)"},
        {"Mac14,13", "Mac Studio (M2 Ultra, 2023)"},
        {"MacPro7,1", "Mac Pro (2019)"},
    };
    return table;
}

// "Darwin Kernel 23.1: Mon; root:abc" becomes "Darwin Kernel 23.1: Mon;". Without the marker the
// text comes back untrimmed, and a text that begins with the marker gives an empty string.
std::string SystemInfoProvider::kernelText(const std::string& version) {
    const auto marker = version.find("root:");
    if (marker == std::string::npos) return version;
    std::string s = version.substr(0, marker);
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && isBlank(s.back()))
        s.pop_back();
    // For a text of blanks alone the loop above has already emptied s, so start stays 0 and
    // substr(0) of an empty string is valid.
    std::size_t start = 0;
    while (start < s.size() && isBlank(s[start]))
        ++start;
    return s.substr(start);
}

std::optional<std::string> SystemInfoProvider::maskedSerial() const {
    const auto serial = facts_->platformSerialNumber();
    if (!serial) return std::nullopt;
    // Checked before the cut, so a short serial shows none of its characters. The mask has a fixed
    // length: "C02XY12345" becomes "C02X***".
    if (serial->size() < 4) return "****";
    return serial->substr(0, 4) + "***";
}

SystemInfoProvider::Info SystemInfoProvider::sample() const {
    Info info;
    const OSVersion v = facts_->osVersion();
    info.osVersion = facts_->osVersionText().value_or(std::to_string(v.major) + "." + std::to_string(v.minor) +
                                                      "." + std::to_string(v.patch));

    const auto identifier = facts_->modelIdentifier();
    // The fallback is no key of the table, so a machine without an identifier is shown as "Unknown
    // computer"; an identifier the table lacks is shown as it stands.
    const std::string lookup = identifier.value_or("Unknown computer");
    const auto& table = modelNameMap();
    const auto row = table.find(lookup);
    info.model = row != table.end() ? row->second : lookup;
    info.modelIdentifier = identifier.value_or("unknown");

    info.osBuild = facts_->osBuild().value_or("");
    info.kernel = kernelText(facts_->kernelVersion().value_or(""));
    info.hostName = facts_->hostName();
    // A kernel that names no processor model (ARM machines) leaves the architecture as its name.
    const auto brand = facts_->cpuBrand();
    info.cpuBrand = brand && !brand->empty() ? *brand : facts_->cpuArchitecture();
    info.physicalMemoryGB = static_cast<double>(facts_->physicalMemory()) / 1024.0 / 1024.0 / 1024.0;
    info.coreCount = facts_->processorCount();
    info.serialNumber = maskedSerial();
    const double uptime = facts_->uptime();
    // Uptime is read once and used for both fields, so bootTime and uptimeSeconds describe the
    // same moment. The cast brings fractional seconds to the unit of Date.
    info.bootTime =
        clock_->now() - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(uptime));
    info.uptimeSeconds = uptime;
    info.osName = facts_->osName();
    info.cpuArchitecture = facts_->cpuArchitecture();
    info.isAppleSilicon = facts_->isAppleSilicon();
    return info;
}

} // namespace nerul
