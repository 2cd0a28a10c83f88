#pragma once
// Every setting of the user's settings, declared once as a typed handle: its key in the store, the type
// of its value, its default and the rule by which a stored value is read. Engines, view models and the
// application model read and write a setting only through its handle (`get`/`set`), so the compiler checks
// every use, and a key's spelling, type and default live here only.

#include "Core/SettingsStore.h"
#include "Core/SettingsTypes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace nerul {

enum class SettingType {
    boolean,
    integer,
    number, ///< double precision
    text,
    textList,  ///< stored as the texts joined by ","
    json,      ///< any JSON value, stored as it is
    data,      ///< bytes, stored as a data value (see SettingsStore::setData)
    textArray, ///< a JSON array of texts; also read from a data value or a text that holds one
};

/// How a stored value is read, after the store's own conversions (any value reads as a Boolean, a
/// non-number reads as 0).
enum class SettingRead {
    /// The stored value as the store converts it; absent (or, for a text, a value with no text): the
    /// default.
    stored,
    /// Only a value stored as the type's own JSON kind counts (a Boolean as a Boolean, a number as a
    /// number), without conversion; any other value reads as the default.
    exact,
    /// A number whose 0 (also absent or not a number) reads as the default.
    zeroIsDefault,
    /// A text that counts only when it is one of the choices (exact match); else the default.
    oneOf,
    /// Texts joined by ",": pieces are split at every ",", empty pieces and pieces that are no choice are
    /// dropped, order and repeats kept. When no piece matched (absent included) the default; else the
    /// pieces without `none`, which may leave an empty list.
    listOf,
};

using SettingBytes = std::vector<std::uint8_t>;
using SettingValue = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                  std::vector<std::string>, nlohmann::json, SettingBytes>;

/// What every setting has, whatever its type: the table's view of a setting. A setting is declared as a
/// `Setting<T>` below; this part is what the table, the stored-form rules and the settings object of the
/// interface see.
struct SettingKey {
    std::string_view name;     ///< the key in the store
    std::string_view property; ///< the interface's property, or empty when it has none
    SettingType type = SettingType::text;
    SettingValue defaultValue; ///< monostate: absent
    SettingRead read = SettingRead::stored;
    std::vector<std::string> choices = {}; ///< oneOf and listOf
    std::string_view none = {};            ///< listOf: the choice that stands for nothing

    /// The key in the store.
    std::string key() const { return std::string(name); }
    /// The stored JSON value as it is, before any reading rule; none when absent. For tests and for
    /// reading files of earlier versions.
    std::optional<nlohmann::json> storedValue(const SettingsStore& store) const;
    /// Stores a JSON value as it is, bypassing the type (a hand-edited or earlier file's value).
    void storeValue(SettingsStore& store, nlohmann::json value) const;
    bool isStored(const SettingsStore& store) const;
    /// Removes the stored value: the setting reads its default again.
    void reset(SettingsStore& store) const;

protected:
    SettingKey(std::string_view name, std::string_view property, SettingType type, SettingValue defaultValue,
               SettingRead read, std::vector<std::string> choices, std::string_view none);
    ~SettingKey() = default;

public:
    SettingKey(const SettingKey&) = delete;
    SettingKey& operator=(const SettingKey&) = delete;
};

/// The value of `key` by its reading rule: of the key's type, or monostate for an absent key without
/// default.
SettingValue readSetting(const SettingsStore& store, const SettingKey& key);
/// What the store holds after `value` is assigned: bool, integer, double, text, the list joined by ",",
/// the JSON value, a data value or a JSON array of texts. A value of another type than the key's gives null.
nlohmann::json storedForm(const SettingKey& key, const SettingValue& value);
/// Stores `value` (also when equal to the stored one). False when its type is not the key's.
bool writeSetting(SettingsStore& store, const SettingKey& key, const SettingValue& value);

/// The texts of a comma-joined list read by `key`'s listOf rule (exposed for the rule's own tests).
std::vector<std::string> parseTextList(const SettingKey& key, const std::optional<std::string>& stored);

namespace detail {
template <class T> struct SettingKind;
template <> struct SettingKind<bool> { static constexpr SettingType type = SettingType::boolean; };
template <> struct SettingKind<std::int64_t> { static constexpr SettingType type = SettingType::integer; };
template <> struct SettingKind<double> { static constexpr SettingType type = SettingType::number; };
template <> struct SettingKind<std::string> { static constexpr SettingType type = SettingType::text; };
template <> struct SettingKind<nlohmann::json> { static constexpr SettingType type = SettingType::json; };
template <> struct SettingKind<SettingBytes> { static constexpr SettingType type = SettingType::data; };

template <class T> struct Optional : std::false_type { using Value = T; };
template <class T> struct Optional<std::optional<T>> : std::true_type { using Value = T; };

void registerSetting(const SettingKey* key);
} // namespace detail

/// A setting's typed handle. `T` is the value's type; `std::optional<T>` for a setting that may be absent
/// (it reads none then, and assigning none removes it). A list of texts is a `textList` (joined by ",")
/// unless declared with `SettingType::textArray`.
template <class T> class Setting final : public SettingKey {
    using Value = typename detail::Optional<T>::Value;
    static constexpr bool optional = detail::Optional<T>::value;

    static SettingType typeFor(SettingRead read, SettingType listType) {
        if constexpr (std::is_same_v<Value, std::vector<std::string>>)
            return read == SettingRead::listOf ? SettingType::textList : listType;
        else
            return detail::SettingKind<Value>::type;
    }
    static SettingValue defaultFor(const T& value) {
        if constexpr (optional)
            return value ? SettingValue(*value) : SettingValue();
        else
            return SettingValue(value);
    }

public:
    using ValueType = T;

    /// A setting without interface property.
    Setting(std::string_view name, T defaultValue, SettingRead read = SettingRead::stored,
            SettingType listType = SettingType::textList)
        : SettingKey(name, {}, typeFor(read, listType), defaultFor(defaultValue), read, {}, {}) {
        detail::registerSetting(this);
    }
    /// A setting that the interface shows as `property`; `choices` and `none` for oneOf and listOf.
    Setting(std::string_view name, std::string_view property, T defaultValue, SettingRead read = SettingRead::stored,
            std::vector<std::string> choices = {}, std::string_view none = {})
        : SettingKey(name, property, typeFor(read, SettingType::textList), defaultFor(defaultValue), read,
                     std::move(choices), none) {
        detail::registerSetting(this);
    }

    /// The value by the setting's reading rule.
    T get(const SettingsStore& store) const { return fromValue(readSetting(store, *this)); }
    /// Stores `value`, also when equal to the stored one. An absent value removes the setting.
    void set(SettingsStore& store, const T& value) const {
        if constexpr (optional) {
            if (!value) return reset(store);
            writeSetting(store, *this, SettingValue(*value));
        } else {
            writeSetting(store, *this, SettingValue(value));
        }
    }
    T defaultValueOf() const { return fromValue(defaultValue); }

    static T fromValue(const SettingValue& v) {
        if (const auto* x = std::get_if<Value>(&v)) return *x;
        if constexpr (optional)
            return std::nullopt;
        else
            return Value{};
    }
};

namespace Settings {

using Texts = std::vector<std::string>;

// Application shell.
inline const Setting<std::string> appLanguage{"appLanguage", "appLanguage", "system"};
inline const Setting<std::string> lastPage{"lastPage", "page", "home"};
inline const Setting<std::string> appAppearance{"appAppearance", "appAppearance", "system"};
inline const Setting<bool> enableDesktopWidget{"enableDesktopWidget", "enableDesktopWidget", false};
inline const Setting<double> desktopWidgetOpacity{"desktopWidgetOpacity", "desktopWidgetOpacity", 0.8,
                                                  SettingRead::zeroIsDefault};
inline const Setting<bool> reduceMotion{"reduceMotion", "reduceMotion", false};
inline const Setting<std::string> temperatureUnit{"temperatureUnit", "temperatureUnit", "celsius",
                                                  SettingRead::oneOf, allRawValues<TemperatureUnit>()};
inline const Setting<bool> directDelete{"directDelete", "directDeleteEnabled", false};
inline const Setting<bool> quitKeepsMenuBar{"quitKeepsMenuBar", "quitKeepsMenuBar", true};
inline const Setting<Texts> menuBarMetric{"menuBarMetric",
                                          "menuBarMetricEnabled",
                                          Texts{"cpu", "gpu", "memory", "disk", "temperature", "fan", "network"},
                                          SettingRead::listOf,
                                          allRawValues<MenuBarMetric>(),
                                          "off"};
inline const Setting<std::string> menuBarTheme{"menuBarTheme", "menuBarTheme", "auto", SettingRead::oneOf,
                                               allRawValues<MenuBarTheme>()};
inline const Setting<std::string> menuBarDensity{"menuBarDensity", "menuBarDensity", "regular",
                                                 SettingRead::oneOf, allRawValues<MenuBarDensity>()};
inline const Setting<bool> batteryCare{"batteryCare", "batteryCareEnabled", false};
inline const Setting<std::int64_t> batteryCareThreshold{"batteryCareThreshold", "batteryCareThreshold", 20,
                                                        SettingRead::zeroIsDefault};
inline const Setting<bool> airpodsNotify{"airpodsNotify", "airpodsNotifyEnabled", false};
inline const Setting<std::int64_t> airpodsThreshold{"airpodsThreshold", "airpodsThreshold", 20,
                                                    SettingRead::zeroIsDefault};
inline const Setting<std::string> keepAwakeMode{"keepAwakeMode", "keepAwakeMode", "off", SettingRead::oneOf,
                                                allRawValues<KeepAwakeMode>()};
inline const Setting<std::int64_t> refreshIntervalSec{"status.refreshIntervalSec", "refreshIntervalSec", 1,
                                                      SettingRead::zeroIsDefault};
inline const Setting<bool> launchAtLogin{"launchAtLogin", "launchAtLogin", false};
/// Seconds since 1970 of the last clean; only a stored number counts.
inline const Setting<std::optional<double>> lastCleanAt{"lastCleanAt", std::nullopt, SettingRead::exact};
/// Bytes freed by the last clean; a count beyond 64 bits reads as the largest one.
inline const Setting<std::int64_t> lastCleanFreed{"lastCleanFreed", 0};
// Cleaner page: when the last scan ended and what it found; only stored numbers count.
inline const Setting<std::optional<double>> lastScanAt{"lastScanAt", std::nullopt, SettingRead::exact};
inline const Setting<std::optional<double>> lastScanBytes{"lastScanBytes", std::nullopt, SettingRead::exact};
// Safety: the user's own protected paths.
inline const Setting<Texts> userProtectedPaths{"userProtectedPaths", Texts{}, SettingRead::stored,
                                               SettingType::textArray};
// System monitoring: only a stored Boolean turns alerts off; the configurations are a JSON text kept as
// data.
inline const Setting<bool> alertGlobalEnabled{"alert.globalEnabled", true, SettingRead::exact};
inline const Setting<std::optional<SettingBytes>> alertConfigs{"alert.configs", std::nullopt};
// Maintenance tasks: when each task last ran, kept as data.
inline const Setting<std::optional<SettingBytes>> optimizeTaskLastRun{"optimizeTaskLastRun", std::nullopt};
// Menu bar and desktop widget.
inline const Setting<std::optional<std::string>> desktopWidgetFrame{"desktopWidgetFrame", std::nullopt};
inline const Setting<bool> desktopWidgetCollapsed{"desktopWidgetCollapsed", false};
inline const Setting<bool> desktopWidgetLocked{"desktopWidgetLocked", false};
// Disk analysis and settings window, for debugging (usually given as launch arguments).
inline const Setting<bool> debugAutoscan{"debug.autoscan", false};
inline const Setting<std::optional<std::string>> debugScanPath{"debug.scanPath", std::nullopt};
inline const Setting<std::optional<std::string>> debugSettingsPane{"debug.settingsPane", std::nullopt};

/// Every setting above, in this order.
const std::vector<const SettingKey*>& all();
/// The setting of a store name; none when there is no such setting.
const SettingKey* byName(std::string_view name);

} // namespace Settings

} // namespace nerul
