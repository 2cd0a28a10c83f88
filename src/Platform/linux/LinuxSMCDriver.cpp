/*
 * Presents the temperature and fan files of sysfs as a controller with four-character keys. A
 * single scan, started by the first call that needs the keys, pairs sensor files with key names
 * and scales; a connection then finds a key in that list and reads its file anew for each request.
 * Connections refer to the driver's list instead of copying it, so the driver must outlive them
 * and the list must not change after the scan. Sensors that get no key are still remembered,
 * because they decide whether a controller exists at all.
 */
#include "Platform/linux/LinuxSMCDriver.h"
#include "Core/FileIO.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <filesystem>
#include <map>

namespace nerul {

namespace fs = std::filesystem;

namespace {

// The kind of hardware a sensor belongs to, which decides the prefix of its key; a sensor in
// "none" gets no key.
enum class Group { none, cpu, pCore, gpu, memory, soc, disk, wireless };

// An unreadable file gives the same empty string as an empty one, so callers cannot tell them
// apart.
std::string readTrimmed(const std::string& file) {
    std::string s = readSmallFile(file, 4096).value_or(std::string());
    // Without a newline find returns npos, and min turns that into the size, which erases nothing.
    s.erase(std::min(s.size(), s.find('\n')));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t'))
        s.pop_back();
    return s;
}

/// "hwmon12" → 12; entries without a number sort last.
long trailingNumber(std::string_view name) {
    std::size_t i = name.size();
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9')
        --i;
    // Stays -1 when there are no digits or the number overflows; both cases then sort last.
    long n = -1;
    if (i < name.size()) std::from_chars(name.data() + i, name.data() + name.size(), n);
    return n < 0 ? std::numeric_limits<long>::max() : n;
}

/// Entries of `dir` whose names start with `prefix`, in numeric order.
std::vector<std::string> numbered(const std::string& dir, std::string_view prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder sets the error code, and the loop ends with the names
    // gathered so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (name.starts_with(prefix)) names.push_back(name);
    }
    // Puts "hwmon2" before "hwmon10". Keys are handed out in this order, so it keeps their
    // assignment independent of the order in which the folder is read. Equal numbers fall back to
    // the name.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const auto na = trailingNumber(a), nb = trailingNumber(b);
        return na != nb ? na < nb : a < b;
    });
    return names;
}

/// Input numbers N of files "<kind>N_input" in a device folder, ascending.
std::vector<int> inputs(const std::string& dir, std::string_view kind) {
    std::vector<int> ns;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        // Demands at least one character between kind and suffix: "temp1_input" passes,
        // "temp_input" does not.
        if (!name.starts_with(kind) || name.size() <= kind.size() + 6 ||
            name.substr(name.size() - 6) != "_input")
            continue;
        int n = 0;
        const auto* b = name.data() + kind.size();
        const auto* e = name.data() + name.size() - 6;
        // The whole middle part must be the number, so "temp1x_input" is left out.
        if (auto [p, err] = std::from_chars(b, e, n); err == std::errc() && p == e) ns.push_back(n);
    }
    std::sort(ns.begin(), ns.end());
    return ns;
}

Group deviceGroup(std::string_view device, std::string_view label) {
    // These drivers report several sensors under one device name, so the label decides: "Core 0"
    // or "Tccd1" goes to the core group, "Package id 0" or an empty label to the processor as a
    // whole.
    if (device == "coretemp" || device == "k10temp") {
        if (label.starts_with("Core ") || label.starts_with("Tccd")) return Group::pCore;
        return Group::cpu;
    }
    if (device == "amdgpu" || device == "nouveau" || device == "radeon" || device == "i915")
        return Group::gpu;
    if (device == "nvme" || device == "drivetemp") return Group::disk;
    if (device.starts_with("iwlwifi")) return Group::wireless;
    if (device == "spd5118" || device == "jc42") return Group::memory;
    if (device == "acpitz" || device.starts_with("pch_")) return Group::soc;
    return Group::none;
}

constexpr std::string_view indexChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Hands out each key name at most once per scan. A group whose names are used up yields nothing,
// and the sensor then goes without a key.
class KeyAllocator {
public:
    std::optional<std::string> next(Group g) {
        switch (g) {
        case Group::cpu:
            // Two names exist here, so a third sensor of this group gets none.
            return fixed({"TC0P", "TT0P"}, cpuUsed_);
        case Group::wireless:
            return fixed({"TW0P"}, wirelessUsed_);
        case Group::pCore:
            return numberedKey("Tp", g);
        case Group::gpu:
            return numberedKey("Tg", g);
        case Group::memory:
            return numberedKey("Tm", g);
        case Group::soc:
            return numberedKey("Ts", g);
        case Group::disk:
            return numberedKey("TD", g);
        case Group::none:
            return std::nullopt;
        }
        return std::nullopt;
    }

private:
    static std::optional<std::string> fixed(std::initializer_list<const char*> keys, std::size_t& used) {
        if (used >= keys.size()) return std::nullopt;
        return std::string(*(keys.begin() + used++));
    }
    std::optional<std::string> numberedKey(const char* prefix, Group g) {
        auto& n = counts_[g];
        if (n >= indexChars.size() * indexChars.size()) return std::nullopt;
        std::string key = prefix;
        // Writes the running count as two base-36 digits: the first core sensor is "Tp00", the
        // eleventh "Tp0A", the thirty-seventh "Tp10". Two digits allow 1296 keys per group.
        key += indexChars[n / indexChars.size()];
        key += indexChars[n % indexChars.size()];
        ++n;
        return key;
    }
    std::size_t cpuUsed_ = 0;
    std::size_t wirelessUsed_ = 0;
    std::map<Group, std::size_t> counts_;
};

class LinuxSMCConnection final : public SMCConnection {
public:
    explicit LinuxSMCConnection(const std::vector<LinuxSMCDriver::Key>& keys) : keys_(keys) {}

    std::optional<SMCKeyValue> readKey(std::uint32_t code) override {
        // The key count is computed, not stored in the list, and goes out most significant byte
        // first: 300 keys give the bytes 00 00 01 2C.
        if (code == fourCC("#KEY")) {
            const auto n = static_cast<std::uint32_t>(keys_.size());
            return SMCKeyValue{fourCC("ui32"),
                               {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)}};
        }
        for (const auto& k : keys_) {
            if (fourCC(k.name) != code) continue;
            const auto v = LinuxSMCDriver::readInteger(k.file);
            if (!v) return std::nullopt;
            // A file holding 45000 with scale 0.001 becomes 45.0, whose bits are 0x42340000. They
            // go out least significant byte first, as 00 00 34 42, the reverse of the key count's
            // order.
            const auto bits =
                std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<double>(*v) * k.scale));
            return SMCKeyValue{fourCC("flt "),
                               {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                static_cast<std::uint8_t>(bits >> 16),
                                static_cast<std::uint8_t>(bits >> 24)}};
        }
        return std::nullopt;
    }

    std::optional<std::uint32_t> keyAtIndex(std::uint32_t index) override {
        if (index >= keys_.size()) return std::nullopt;
        return fourCC(keys_[index].name);
    }

private:
    static std::uint32_t fourCC(std::string_view s) {
        std::uint32_t c = 0;
        // Packs the first character into the highest byte and pads short names with spaces; "#KEY"
        // becomes 0x234B4559.
        for (std::size_t i = 0; i < 4; ++i)
            c = c << 8 | static_cast<unsigned char>(i < s.size() ? s[i] : ' ');
        return c;
    }
    const std::vector<LinuxSMCDriver::Key>& keys_;
};

} // namespace

LinuxSMCDriver::LinuxSMCDriver(std::string sysRoot) : sysRoot_(std::move(sysRoot)) {}

std::optional<long long> LinuxSMCDriver::readInteger(const std::string& file) {
    const auto s = readTrimmed(file);
    long long v = 0;
    if (s.empty()) return std::nullopt;
    // The number must fill the whole text, so "12 C" is refused rather than read as 12. Negative
    // values are accepted.
    if (auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

void LinuxSMCDriver::scan() {
    KeyAllocator alloc;
    std::size_t fans = 0;
    const std::string hwmon = sysRoot_ + "/class/hwmon";
    for (const auto& entry : numbered(hwmon, "hwmon")) {
        const std::string dir = hwmon + "/" + entry;
        const std::string device = readTrimmed(dir + "/name");
        for (const int n : inputs(dir, "temp")) {
            const std::string base = dir + "/temp" + std::to_string(n);
            // Recorded before a key is sought, so a sensor without one still counts in open and
            // hasReadableSensor.
            sensorFiles_.push_back(base + "_input");
            // The kernel gives temperatures in thousandths of a degree Celsius, hence the scale.
            if (auto key = alloc.next(deviceGroup(device, readTrimmed(base + "_label"))))
                keys_.push_back({*key, base + "_input", 0.001});
        }
        for (const int n : inputs(dir, "fan")) {
            const std::string base = dir + "/fan" + std::to_string(n);
            sensorFiles_.push_back(base + "_input");
            // The fan number is a single character, so a fan beyond the 36th gets no keys.
            if (fans >= indexChars.size()) continue;
            const std::string f = std::string("F") + indexChars[fans++];
            keys_.push_back({f + "Ac", base + "_input", 1});
            // Limits are optional in sysfs; a key is made only for a file that exists.
            if (fs::exists(base + "_min")) keys_.push_back({f + "Mn", base + "_min", 1});
            if (fs::exists(base + "_max")) keys_.push_back({f + "Mx", base + "_max", 1});
        }
    }
    // Thermal zones that are not already a hardware-monitoring device.
    const std::string thermal = sysRoot_ + "/class/thermal";
    for (const auto& entry : numbered(thermal, "thermal_zone")) {
        const std::string dir = thermal + "/" + entry;
        // A zone with a hwmon folder of its own has been covered by the loop above and would
        // otherwise appear twice.
        if (!numbered(dir, "hwmon").empty()) continue;
        sensorFiles_.push_back(dir + "/temp");
        if (auto key = alloc.next(deviceGroup(readTrimmed(dir + "/type"), {})))
            keys_.push_back({*key, dir + "/temp", 0.001});
    }
    // Drops keys from the end, so thermal zones go first; the list of sensor files is not
    // shortened.
    if (keys_.size() > 3999) keys_.resize(3999);
}

const std::vector<LinuxSMCDriver::Key>& LinuxSMCDriver::keys() {
    // Threads that arrive during the first scan wait for it to finish. It is not repeated, so
    // devices added later do not appear.
    std::call_once(scanned_, [this] { scan(); });
    return keys_;
}

std::unique_ptr<SMCConnection> LinuxSMCDriver::open() {
    // Called for the scan alone. If sensors exist but none got a key, a connection is still opened
    // and reports a count of 0.
    keys();
    if (sensorFiles_.empty()) return nullptr; // no sensors at all: no controller
    return std::make_unique<LinuxSMCConnection>(keys_);
}

bool LinuxSMCDriver::hasReadableSensor() {
    keys();
    // Reads the files at the time of the call and stops at the first that holds an integer.
    return std::any_of(sensorFiles_.begin(), sensorFiles_.end(),
                       [](const std::string& f) { return readInteger(f).has_value(); });
}

} // namespace nerul
