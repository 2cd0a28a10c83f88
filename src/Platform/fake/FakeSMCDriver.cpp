/*
 * Serves SMC keys from memory. Keys registered on the driver go into an ordered list, for access
 * by index, and a map, for access by name; connections from open read both under the driver's
 * mutex. Connections hold a plain reference, so the driver has to outlive them.
 */
#include "Platform/fake/FakeSMCDriver.h"

#include <bit>

namespace nerul {

namespace {

// Packs the first character into the top byte, so "#KEY" becomes 0x234B4559. Short names are
// padded with spaces and long ones cut after four characters.
std::uint32_t code(std::string_view name) {
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < 4; ++i)
        c = c << 8 | static_cast<unsigned char>(i < name.size() ? name[i] : ' ');
    return c;
}

// Reverses code() but keeps padding spaces. Lookups use this form, so register keys with exactly
// four characters.
std::string name(std::uint32_t c) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>(c >> (24 - 8 * i) & 0xFF);
    return s;
}

} // namespace

class FakeSMCConnection final : public SMCConnection {
public:
    explicit FakeSMCConnection(FakeSMCDriver& d) : d_(d) {}
    std::optional<SMCKeyValue> readKey(std::uint32_t key) override {
        std::lock_guard lock(d_.m_);
        const auto n = name(key);
        // Answers with the number of listed keys unless a test overrides it through keyCount.
        if (n == "#KEY")
            return d_.keyCount ? *d_.keyCount
                               : FakeSMCDriver::ui32(static_cast<std::uint32_t>(d_.order_.size()));
        const auto it = d_.values_.find(n);
        if (it == d_.values_.end()) return std::nullopt;
        // May be nullopt as well, for a key registered as unreadable.
        return it->second;
    }
    std::optional<std::uint32_t> keyAtIndex(std::uint32_t index) override {
        ++d_.indexReads;
        std::lock_guard lock(d_.m_);
        if (index >= d_.order_.size()) return std::nullopt;
        return code(d_.order_[index]);
    }

private:
    FakeSMCDriver& d_;
};

void FakeSMCDriver::add(const std::string& key, SMCKeyValue value) {
    std::lock_guard lock(m_);
    order_.push_back(key);
    values_[key] = std::move(value);
}

void FakeSMCDriver::addUnreadable(const std::string& key) {
    std::lock_guard lock(m_);
    // The key still counts and is found by index; only reading its value fails.
    order_.push_back(key);
    values_[key] = std::nullopt;
}

SMCKeyValue FakeSMCDriver::flt(float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    // Lowest byte first, the reverse of ui32: 1.0f is 0x3F800000 and gives 00 00 80 3F.
    return {code("flt "),
            {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
             static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)}};
}

SMCKeyValue FakeSMCDriver::raw(const char* type, std::vector<std::uint8_t> bytes) {
    return {code(type), std::move(bytes)};
}

// Highest byte first: 258 gives 00 00 01 02.
SMCKeyValue FakeSMCDriver::ui32(std::uint32_t v) {
    return {code("ui32"),
            {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
             static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}};
}

std::unique_ptr<SMCConnection> FakeSMCDriver::open() {
    // Refused attempts count too.
    ++opens;
    if (!present) return nullptr;
    return std::make_unique<FakeSMCConnection>(*this);
}

} // namespace nerul
