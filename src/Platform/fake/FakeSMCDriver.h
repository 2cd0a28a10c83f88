#pragma once
// A sensor controller with a scripted key table.

#include "Platform/SMCDriver.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nerul {

class FakeSMCDriver final : public SMCDriver {
public:
    bool present = true;
    bool readable = true;
    /// The value of "#KEY" when set; otherwise the number of keys added, as "ui32".
    std::optional<SMCKeyValue> keyCount;
    std::atomic<int> indexReads{0};
    std::atomic<int> opens{0};

    /// Adds a key at the end of the table.
    void add(const std::string& name, SMCKeyValue value);
    /// A key that is listed but cannot be read.
    void addUnreadable(const std::string& name);
    static SMCKeyValue flt(float v);
    static SMCKeyValue raw(const char* type, std::vector<std::uint8_t> bytes);
    static SMCKeyValue ui32(std::uint32_t v);

    std::unique_ptr<SMCConnection> open() override;
    bool hasReadableSensor() override { return readable; }

private:
    friend class FakeSMCConnection;
    std::mutex m_;
    std::vector<std::string> order_;
    std::map<std::string, std::optional<SMCKeyValue>> values_;
};

} // namespace nerul
