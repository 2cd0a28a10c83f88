#pragma once
// The sensor controller reader: enumerates the key names once, reads typed values and turns them into
// temperatures grouped by component and fan speeds with their limits.

#include "Monitor/ProcessRecords.h"
#include "Platform/SMCDriver.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

namespace SMC {

/// Name to code: the first four bytes, first byte most significant, a shorter name filled with spaces.
std::uint32_t fourCC(std::string_view name);
/// Code to name: its four bytes, most significant first.
std::string keyString(std::uint32_t code);
/// The value of a key by its type: "flt ", "fpe2", "sp78", "ui16", "ui8 ". None for a short value or
/// another type.
std::optional<double> decode(std::uint32_t type, const std::vector<std::uint8_t>& data);
/// The component group of a temperature key, or none.
std::optional<std::string> groupFor(std::string_view key);
/// Temperatures above 0 and below 115 °C are believed.
bool isPlausibleTemperature(double celsius);
/// For a fan's current-speed key "F<n>Ac": n.
std::optional<char> fanIndex(std::string_view key);

} // namespace SMC

/// Reads a sensor controller. Safe to use from several threads at once; every call opens its own
/// connection, and only the key-name list is shared.
class SMCSensorReader final : public SMCReader {
public:
    explicit SMCSensorReader(std::shared_ptr<SMCDriver> driver);

    SMC::AllReadings readAll() override;
    bool isAvailable() override;
    /// The controller's key names, enumerated once; a failed enumeration is tried again next time.
    std::vector<std::string> allKeyNames();

private:
    /// None when the key count is missing or implausible.
    static std::optional<std::vector<std::string>> enumerate(SMCConnection& conn);
    static std::optional<double> readValue(SMCConnection& conn, std::string_view key);

    std::shared_ptr<SMCDriver> driver_;
    std::mutex keyCacheLock_;
    std::optional<std::vector<std::string>> keyCache_;
};

} // namespace nerul
