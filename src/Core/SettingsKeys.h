#pragma once
// Every key of the user's settings in one table: the key, the value's type, its default, and the rule by
// which a stored value is read. The engines and the application model read and write through it, so a
// key's spelling, default and reading rule live here only.

#include "Core/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nerul {

enum class SettingType {
    boolean,
    integer,
    number, ///< double precision
    text,
    textList, ///< stored as the texts joined by ","
    json,     ///< any JSON value, stored as it is
};

/// How a stored value is read, after the store's own conversions (any value reads as a Boolean, a
/// non-number reads as 0).
enum class SettingRead {
    /// The stored value as the store converts it; absent (or, for a text, a value with no text): the
    /// default.
    stored,
    /// A number whose 0 (also absent or not a number) reads as the default.
    zeroIsDefault,
    /// A text that counts only when it is one of the choices (exact match); else the default.
    oneOf,
    /// Texts joined by ",": pieces are split at every ",", empty pieces and pieces that are no choice are
    /// dropped, order and repeats kept. When no piece matched (absent included) the default; else the
    /// pieces without `none`, which may leave an empty list.
    listOf,
};

using SettingValue = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                  std::vector<std::string>, nlohmann::json>;

struct SettingKey {
    std::string_view name;     ///< the key in the store
    std::string_view property; ///< the application model's property, or empty when it has none
    SettingType type = SettingType::text;
    SettingValue defaultValue; ///< monostate: absent
    SettingRead read = SettingRead::stored;
    std::vector<std::string> choices = {}; ///< oneOf and listOf
    std::string_view none = {};            ///< listOf: the choice that stands for nothing
};

namespace Settings {

// Application shell.
extern const SettingKey appLanguage;
extern const SettingKey lastPage;
extern const SettingKey appAppearance;
extern const SettingKey enableDesktopWidget;
extern const SettingKey desktopWidgetOpacity;
extern const SettingKey reduceMotion;
extern const SettingKey temperatureUnit;
extern const SettingKey directDelete;
extern const SettingKey quitKeepsMenuBar;
extern const SettingKey menuBarMetric;
extern const SettingKey menuBarTheme;
extern const SettingKey menuBarDensity;
extern const SettingKey batteryCare;
extern const SettingKey batteryCareThreshold;
extern const SettingKey airpodsNotify;
extern const SettingKey airpodsThreshold;
extern const SettingKey keepAwakeMode;
extern const SettingKey refreshIntervalSec;
extern const SettingKey launchAtLogin;
extern const SettingKey lastCleanAt;
extern const SettingKey lastCleanFreed;
// Cleaner page.
extern const SettingKey lastScanAt;
extern const SettingKey lastScanBytes;
// Safety.
extern const SettingKey userProtectedPaths;
// System monitoring.
extern const SettingKey alertGlobalEnabled;
extern const SettingKey alertConfigs;
// Maintenance tasks.
extern const SettingKey optimizeTaskLastRun;
// Menu bar and desktop widget.
extern const SettingKey desktopWidgetFrame;
extern const SettingKey desktopWidgetCollapsed;
extern const SettingKey desktopWidgetLocked;
// Disk analysis and settings window, for debugging.
extern const SettingKey debugAutoscan;
extern const SettingKey debugScanPath;
extern const SettingKey debugSettingsPane;

/// Every key above, in this order.
const std::vector<const SettingKey*>& all();
/// The key of a store name or of a model property; none when there is no such key.
const SettingKey* byName(std::string_view name);
const SettingKey* byProperty(std::string_view property);

} // namespace Settings

/// The value of `key` by its reading rule: of the key's type, or monostate for an absent key without
/// default.
SettingValue readSetting(const SettingsStore& store, const SettingKey& key);
/// What the store holds after `value` is assigned: bool, integer, double, text, the list joined by ","
/// or the JSON value. A value of another type than the key's gives null.
nlohmann::json storedForm(const SettingKey& key, const SettingValue& value);
/// Stores `value` (also when equal to the stored one). False when its type is not the key's.
bool writeSetting(SettingsStore& store, const SettingKey& key, const SettingValue& value);

/// Typed reads by the key's rule; a key of another type gives the type's empty value.
bool readBool(const SettingsStore& store, const SettingKey& key);
std::int64_t readInteger(const SettingsStore& store, const SettingKey& key);
double readNumber(const SettingsStore& store, const SettingKey& key);
std::string readText(const SettingsStore& store, const SettingKey& key);
std::vector<std::string> readTextList(const SettingsStore& store, const SettingKey& key);
/// A stored number as it is (no conversion from other kinds); none when absent or not a number.
std::optional<double> storedNumber(const SettingsStore& store, const SettingKey& key);

/// The texts of a comma-joined list read by `key`'s listOf rule (exposed for the rule's own tests).
std::vector<std::string> parseTextList(const SettingKey& key, const std::optional<std::string>& stored);

} // namespace nerul
