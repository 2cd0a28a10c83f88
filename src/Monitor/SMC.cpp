/*
 * Reads temperatures and fan speeds from a controller that stores each value under a
 * four-character key with a type code. readAll() opens a connection, goes through the key names,
 * picks temperature and fan keys by their spelling and decodes the raw bytes by type. The list of
 * names is read once and kept under a lock; the values are read afresh on each call. Whatever
 * cannot be read or decoded is left out or, for a fan's limits, given as 0.
 */
#include "Monitor/SMC.h"

#include <bit>
#include <cstring>

namespace nerul {

namespace SMC {

// Packs the first character into the highest byte, so "#KEY" becomes 0x234B4559. Short names are
// padded with blanks and longer ones cut at four; keyString() is the reverse.
std::uint32_t fourCC(std::string_view name) {
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto c =
            i < name.size() ? static_cast<unsigned char>(name[i]) : static_cast<unsigned char>(' ');
        code = (code << 8) | c;
    }
    return code;
}

std::string keyString(std::uint32_t code) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return s;
}

// Gives none for an unknown type or too few bytes. Byte order depends on the type: "flt " has its
// lowest byte first, the two-byte types their highest.
std::optional<double> decode(std::uint32_t type, const std::vector<std::uint8_t>& d) {
    if (type == fourCC("flt ")) {
        if (d.size() < 4) return std::nullopt;
        const std::uint32_t bits = static_cast<std::uint32_t>(d[0]) | static_cast<std::uint32_t>(d[1]) << 8 |
                                   static_cast<std::uint32_t>(d[2]) << 16 |
                                   static_cast<std::uint32_t>(d[3]) << 24;
        return static_cast<double>(std::bit_cast<float>(bits));
    }
    if (type == fourCC("fpe2")) {
        if (d.size() < 2) return std::nullopt;
        const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(d[0] << 8 | d[1]));
        // The lowest two bits are the fraction: bytes 0x12 0xC0 are 4800, which gives 1200.
        return v * 0.25;
    }
    if (type == fourCC("sp78")) {
        if (d.size() < 2) return std::nullopt;
        // Only the first byte carries the sign and the second adds 256ths: 0x2D 0x80 is 45.5 and
        // 0xFF 0x80 is -0.5.
        return static_cast<double>(static_cast<std::int8_t>(d[0])) + d[1] / 256.0;
    }
    if (type == fourCC("ui16")) {
        if (d.size() < 2) return std::nullopt;
        return static_cast<double>(d[0] << 8 | d[1]);
    }
    if (type == fourCC("ui8 ")) {
        if (d.empty()) return std::nullopt;
        return static_cast<double>(d[0]);
    }
    return std::nullopt;
}

std::optional<std::string> groupFor(std::string_view key) {
    if (key == "TT0P" || key == "TC0P") return "CPU";
    if (key == "TW0P") return "Wireless";
    static const std::pair<std::string_view, const char*> prefixes[] = {
        {"Tp", "P-Core"}, {"Te", "E-Core"}, {"Tg", "GPU"}, {"Tm", "Memory"}, {"Ts", "SoC"}, {"TD", "Disk"},
    };
    // The comparison is case-sensitive, and keys matching no entry get no group, so readAll() does
    // not report them as temperatures.
    for (const auto& [prefix, group] : prefixes)
        if (key.substr(0, 2) == prefix) return group;
    return std::nullopt;
}

bool isPlausibleTemperature(double c) {
    // Both ends are excluded, and NaN fails the test too.
    return c > 0 && c < 115;
}

std::optional<char> fanIndex(std::string_view key) {
    // Returns the character itself, not a number: "F0Ac" gives '0', from which readAll() builds
    // "F0Mn" and "F0Mx".
    if (key.size() == 4 && key[0] == 'F' && key.substr(2) == "Ac") return key[1];
    return std::nullopt;
}

} // namespace SMC

SMCSensorReader::SMCSensorReader(std::shared_ptr<SMCDriver> driver) : driver_(std::move(driver)) {}

bool SMCSensorReader::isAvailable() {
    return driver_->hasReadableSensor();
}

std::optional<std::vector<std::string>> SMCSensorReader::enumerate(SMCConnection& conn) {
    const auto count = conn.readKey(SMC::fourCC("#KEY"));
    if (!count || count->type != SMC::fourCC("ui32") || count->bytes.size() < 4) return std::nullopt;
    const auto& b = count->bytes;
    const std::uint32_t n = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                            static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
    // Bounds the reservation and the loop below should the controller report an absurd count.
    if (n < 1 || n > 3999) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i)
        if (const auto code = conn.keyAtIndex(i)) names.push_back(SMC::keyString(*code));
    return names;
}

std::vector<std::string> SMCSensorReader::allKeyNames() {
    {
        std::lock_guard lock(keyCacheLock_);
        if (keyCache_) return *keyCache_;
    }
    // Enumeration runs without the lock, so two first callers may both do it. A failure is not
    // cached, and the next call tries again.
    auto conn = driver_->open();
    if (!conn) return {};
    auto names = enumerate(*conn);
    if (!names) return {};
    std::lock_guard lock(keyCacheLock_);
    keyCache_ = *names; // final even when every index failed
    return *names;
}

std::optional<double> SMCSensorReader::readValue(SMCConnection& conn, std::string_view key) {
    auto raw = conn.readKey(SMC::fourCC(key));
    if (!raw) return std::nullopt;
    if (raw->bytes.size() > 32) raw->bytes.resize(32);
    return SMC::decode(raw->type, raw->bytes);
}

SMC::AllReadings SMCSensorReader::readAll() {
    SMC::AllReadings out;
    auto conn = driver_->open();
    if (!conn) return out;
    for (const auto& key : allKeyNames()) {
        if (const auto group = SMC::groupFor(key)) {
            if (const auto v = readValue(*conn, key); v && SMC::isPlausibleTemperature(*v))
                out.temperatures.push_back({key, *group, *v});
        }
        if (const auto n = SMC::fanIndex(key)) {
            const auto rpm = readValue(*conn, key);
            // Without a current speed the fan is left out altogether.
            if (!rpm) continue;
            const std::string prefix = std::string("F") + *n;
            out.fans.push_back({"fan" + std::string(1, *n), *rpm, readValue(*conn, prefix + "Mn").value_or(0),
                                readValue(*conn, prefix + "Mx").value_or(0)});
        }
    }
    return out;
}

} // namespace nerul
