/*
 * Builds one list of accessories from two kinds of input, joined in a map keyed by canonical so
 * that different spellings of a name meet. sample adds the accessory sources first, then the
 * profiler's report, then sorts. That order matters: addRegistryEntries overwrites an entry with
 * the same key, while addProfileReport merges into it and keeps a percentage already known. Input
 * that can't be read adds nothing instead of raising an error.
 */
#include "Monitor/BluetoothProvider.h"

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>

namespace nerul {

namespace {

icu::UnicodeString fromUtf8(const std::string& s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool isWhiteSpaceOrNewline(UChar32 c) {
    return u_isUWhiteSpace(c) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Besides decimal digits this accepts letter numbers such as "Ⅻ" and other numbers such as "²".
// Punctuation, spaces, symbols and combining marks are refused.
bool isLetterOrNumber(UChar32 c) {
    if (u_isalpha(c)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// "85" or "-3" (an optional sign, then digits only); anything else is unreadable.
std::optional<int> parseDecimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    long long v = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
        v = v * 10 + (text[k] - '0');
        // Checking after every digit keeps v far from overflow however long the text is, and
        // ensures that the result fits an int.
        if (v > 1'000'000'000) return std::nullopt;
    }
    return static_cast<int>(text[0] == '-' ? -v : v);
}

// Normalizing first makes "é" count as 1 whether it is stored as one code point or as a letter
// plus an accent. If normalization is unavailable, the text is counted as it stands.
std::size_t characterCount(const std::string& s) {
    // Counted in code points of the normalized text.
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString u = fromUtf8(s);
    if (U_SUCCESS(status)) u = nfc->normalize(u, status);
    return static_cast<std::size_t>(u.countChar32());
}

} // namespace

BluetoothProvider::BluetoothProvider(std::vector<std::shared_ptr<AccessoryBatteries>> sources,
                                     std::shared_ptr<CommandRunner> runner, Options options)
    : sources_(std::move(sources)), runner_(std::move(runner)), options_(std::move(options)) {}

BluetoothProvider::BluetoothProvider(std::vector<std::shared_ptr<AccessoryBatteries>> sources,
                                     std::shared_ptr<CommandRunner> runner)
    : BluetoothProvider(std::move(sources), std::move(runner), Options{}) {}

// Indexes are UTF-16 units, but moveIndex32 steps over whole code points, so a surrogate pair is
// never split. A name of white space alone gives an empty string.
std::string BluetoothProvider::trimmed(const std::string& name) {
    const icu::UnicodeString u = fromUtf8(name);
    std::int32_t start = 0, end = u.length();
    while (start < end && isWhiteSpaceOrNewline(u.char32At(start)))
        start = u.moveIndex32(start, 1);
    while (end > start) {
        const std::int32_t prev = u.moveIndex32(end, -1);
        if (!isWhiteSpaceOrNewline(u.char32At(prev))) break;
        end = prev;
    }
    return toUtf8(u.tempSubStringBetween(start, end));
}

// "Desk Mouse 2" and "desk-mouse_2" both give "deskmouse2". A name without letters or digits gives
// an empty key, and callers skip such a device.
std::string BluetoothProvider::canonical(const std::string& name) {
    icu::UnicodeString lower = fromUtf8(name);
    // The root locale keeps the key independent of the user's language; Turkish rules, for
    // instance, would lower "I" to a dotless letter.
    lower.toLower(icu::Locale::getRoot());
    icu::UnicodeString kept;
    for (std::int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1)) {
        const UChar32 c = lower.char32At(i);
        if (isLetterOrNumber(c)) kept.append(c);
    }
    return toUtf8(kept);
}

void BluetoothProvider::addRegistryEntries(Merged& merged,
                                           const std::vector<AccessoryProperties>& accessories) {
    static const char* const percentKeys[] = {"BatteryPercent",         "BatteryPercentSingle",
                                              "BatteryPercentCombined", "BatteryPercentMain",
                                              "BatteryPercentLeft",     "BatteryPercentRight"};
    for (const auto& props : accessories) {
        // Gives null both for a missing property and for one that is not a string, so the caller
        // can try the next key.
        const auto text = [&](const char* key) -> const std::string* {
            auto it = props.find(key);
            return it == props.end() ? nullptr : std::get_if<std::string>(&it->second);
        };
        const std::string* raw = text("Product");
        if (!raw) raw = text("DisplayName");
        if (!raw) continue;
        const std::string name = trimmed(*raw);
        const std::string key = canonical(name);
        if (key.empty()) continue;
        std::optional<int> percent;
        // The keys are in order of preference and the first one holding an integer wins: with left
        // 40 and right 80 the result is 40. A value of another type is passed over.
        for (const char* k : percentKeys) {
            auto it = props.find(k);
            if (it == props.end()) continue;
            if (const auto* v = std::get_if<std::int64_t>(&it->second)) {
                // Clamped before narrowing, since the property is 64 bits wide and the field is an
                // int.
                percent = static_cast<int>(std::clamp<std::int64_t>(*v, INT32_MIN, INT32_MAX));
                break;
            }
        }
        // Replaces the whole entry, so among accessories with the same key the last one wins, even
        // if it has no percentage.
        merged[key] = BluetoothDeviceBattery{name, name, percent, std::nullopt, true};
    }
}

void BluetoothProvider::addProfileReport(Merged& merged, const std::string& json) {
    // ordered_json keeps members in the order of the text, so when several names share a key, the
    // report's own order decides how they merge.
    const auto root = nlohmann::ordered_json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return;
    const auto section = root.find("SPBluetoothDataType");
    if (section == root.end() || !section->is_array()) return;
    // Checked for all items before anything is merged, so a malformed section leaves the map
    // untouched.
    for (const auto& item : *section)
        if (!item.is_object()) return;

    for (const auto& item : *section) {
        const auto connected = item.find("device_connected");
        if (connected == item.end() || !connected->is_array()) continue;
        // Here a malformed list costs only its own item; the remaining items are still read.
        if (!std::all_of(connected->begin(), connected->end(), [](const auto& d) { return d.is_object(); }))
            continue;
        for (const auto& device : *connected) {
            for (const auto& [rawName, props] : device.items()) {
                const std::string name = trimmed(rawName);
                const std::string key = canonical(name);
                if (key.empty()) continue;
                std::optional<int> percent;
                // A device whose properties are not an object is still listed, just without a
                // percentage.
                if (props.is_object()) {
                    for (const char* k : {"device_batteryLevelMain", "device_batteryLevelLeft",
                                          "device_batteryLevelSingle"}) {
                        const auto it = props.find(k);
                        if (it == props.end() || !it->is_string()) continue;
                        std::string level = it->template get<std::string>();
                        // "85%" becomes "85" and is read as 85. The first key holding a string
                        // settles the matter: if its text is unreadable, the percentage stays
                        // empty and later keys are not tried.
                        level.erase(std::remove(level.begin(), level.end(), '%'), level.end());
                        percent = parseDecimal(level);
                        break;
                    }
                }
                // The id comes from the report, the longer name wins with ties going to the
                // report, and the earlier percentage is kept if there was one. "Desk-Mouse" at 60
                // merged with "DeskMouse" at 55 gives id "DeskMouse", name "Desk-Mouse" and 60.
                auto existing = merged.find(key);
                if (existing != merged.end()) {
                    const auto& old = existing->second;
                    BluetoothDeviceBattery b;
                    b.id = name;
                    b.name = characterCount(old.name) > characterCount(name) ? old.name : name;
                    b.batteryPercent = old.batteryPercent ? old.batteryPercent : percent;
                    b.charging = old.charging;
                    b.connected = true;
                    existing->second = std::move(b);
                } else {
                    merged[key] = BluetoothDeviceBattery{name, name, percent, std::nullopt, true};
                }
            }
        }
    }
}

std::vector<BluetoothDeviceBattery> BluetoothProvider::sorted(const Merged& merged) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    // The normalized name serves only for comparing; the device keeps its name as found. If
    // normalization fails, the raw name is compared instead.
    std::vector<std::pair<std::string, BluetoothDeviceBattery>> keyed;
    for (const auto& [k, b] : merged) {
        std::string normalized = b.name;
        if (U_SUCCESS(status)) {
            UErrorCode s2 = U_ZERO_ERROR;
            auto u = nfc->normalize(fromUtf8(b.name), s2);
            if (U_SUCCESS(s2)) normalized = toUtf8(u);
        }
        keyed.emplace_back(std::move(normalized), b);
    }
    // UTF-8 byte order is code-point order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Upper case sorts before lower case, so "Zoom" precedes "apple". Devices with equal names
    // stay in merge-key order, because the sort is stable and the map was walked by key.
    std::vector<BluetoothDeviceBattery> out;
    out.reserve(keyed.size());
    for (auto& [k, b] : keyed)
        out.push_back(std::move(b));
    return out;
}

std::vector<BluetoothDeviceBattery> BluetoothProvider::sample() const {
    Merged merged;
    for (const auto& source : sources_)
        if (source) addRegistryEntries(merged, source->accessories());
    if (runner_) {
        auto r = runner_->execute(options_.profilerPath, {"SPBluetoothDataType", "-json"},
                                  options_.profilerTimeoutSeconds);
        // Output cut off by the time limit is not parsed. Without a runner, a result or readable
        // text, the list holds just what the sources gave.
        if (r && !r->timedOut) addProfileReport(merged, r->text());
    }
    return sorted(merged);
}

} // namespace nerul
