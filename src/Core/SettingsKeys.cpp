#include "Core/SettingsKeys.h"

#include "Core/SettingsTypes.h"

#include <algorithm>

namespace nerul {

namespace Settings {

using T = SettingType;
using R = SettingRead;
using Texts = std::vector<std::string>;

const SettingKey appLanguage{"appLanguage", "appLanguage", T::text, std::string("system")};
const SettingKey lastPage{"lastPage", "page", T::text, std::string("home")};
const SettingKey appAppearance{"appAppearance", "appAppearance", T::text, std::string("system")};
const SettingKey enableDesktopWidget{"enableDesktopWidget", "enableDesktopWidget", T::boolean, false};
const SettingKey desktopWidgetOpacity{"desktopWidgetOpacity", "desktopWidgetOpacity", T::number, 0.8,
                                      R::zeroIsDefault};
const SettingKey reduceMotion{"reduceMotion", "reduceMotion", T::boolean, false};
const SettingKey temperatureUnit{"temperatureUnit",      "temperatureUnit", T::text,
                                 std::string("celsius"), R::oneOf,          allRawValues<TemperatureUnit>()};
const SettingKey directDelete{"directDelete", "directDeleteEnabled", T::boolean, false};
const SettingKey quitKeepsMenuBar{"quitKeepsMenuBar", "quitKeepsMenuBar", T::boolean, true};
const SettingKey menuBarMetric{"menuBarMetric",
                               "menuBarMetricEnabled",
                               T::textList,
                               Texts{"cpu", "gpu", "memory", "disk", "temperature", "fan", "network"},
                               R::listOf,
                               allRawValues<MenuBarMetric>(),
                               "off"};
const SettingKey menuBarTheme{"menuBarTheme",      "menuBarTheme", T::text,
                              std::string("auto"), R::oneOf,       allRawValues<MenuBarTheme>()};
const SettingKey menuBarDensity{"menuBarDensity",       "menuBarDensity", T::text,
                                std::string("regular"), R::oneOf,         allRawValues<MenuBarDensity>()};
const SettingKey batteryCare{"batteryCare", "batteryCareEnabled", T::boolean, false};
const SettingKey batteryCareThreshold{"batteryCareThreshold", "batteryCareThreshold", T::integer,
                                      std::int64_t{20}, R::zeroIsDefault};
const SettingKey airpodsNotify{"airpodsNotify", "airpodsNotifyEnabled", T::boolean, false};
const SettingKey airpodsThreshold{"airpodsThreshold", "airpodsThreshold", T::integer, std::int64_t{20},
                                  R::zeroIsDefault};
const SettingKey keepAwakeMode{"keepAwakeMode",    "keepAwakeMode", T::text,
                               std::string("off"), R::oneOf,        allRawValues<KeepAwakeMode>()};
const SettingKey refreshIntervalSec{"status.refreshIntervalSec", "refreshIntervalSec", T::integer,
                                    std::int64_t{1}, R::zeroIsDefault};
const SettingKey launchAtLogin{"launchAtLogin", "launchAtLogin", T::boolean, false};
const SettingKey lastCleanAt{"lastCleanAt", {}, T::number, std::monostate{}};
const SettingKey lastCleanFreed{"lastCleanFreed", {}, T::integer, std::monostate{}};
const SettingKey lastScanAt{"lastScanAt", {}, T::number, std::monostate{}};
const SettingKey lastScanBytes{"lastScanBytes", {}, T::number, std::monostate{}};
const SettingKey userProtectedPaths{"userProtectedPaths", {}, T::json, nlohmann::json::array()};
const SettingKey alertGlobalEnabled{"alert.globalEnabled", {}, T::boolean, true};
const SettingKey alertConfigs{"alert.configs", {}, T::json, std::monostate{}};
const SettingKey optimizeTaskLastRun{"optimizeTaskLastRun", {}, T::json, nlohmann::json::object()};
const SettingKey desktopWidgetFrame{"desktopWidgetFrame", {}, T::text, std::monostate{}};
const SettingKey desktopWidgetCollapsed{"desktopWidgetCollapsed", {}, T::boolean, false};
const SettingKey desktopWidgetLocked{"desktopWidgetLocked", {}, T::boolean, false};
const SettingKey debugAutoscan{"debug.autoscan", {}, T::boolean, false};
const SettingKey debugScanPath{"debug.scanPath", {}, T::text, std::monostate{}};
const SettingKey debugSettingsPane{"debug.settingsPane", {}, T::text, std::monostate{}};

const std::vector<const SettingKey*>& all() {
    static const std::vector<const SettingKey*> keys{
        &appLanguage,
        &lastPage,
        &appAppearance,
        &enableDesktopWidget,
        &desktopWidgetOpacity,
        &reduceMotion,
        &temperatureUnit,
        &directDelete,
        &quitKeepsMenuBar,
        &menuBarMetric,
        &menuBarTheme,
        &menuBarDensity,
        &batteryCare,
        &batteryCareThreshold,
        &airpodsNotify,
        &airpodsThreshold,
        &keepAwakeMode,
        &refreshIntervalSec,
        &launchAtLogin,
        &lastCleanAt,
        &lastCleanFreed,
        &lastScanAt,
        &lastScanBytes,
        &userProtectedPaths,
        &alertGlobalEnabled,
        &alertConfigs,
        &optimizeTaskLastRun,
        &desktopWidgetFrame,
        &desktopWidgetCollapsed,
        &desktopWidgetLocked,
        &debugAutoscan,
        &debugScanPath,
        &debugSettingsPane,
    };
    return keys;
}

const SettingKey* byName(std::string_view name) {
    for (const auto* k : all())
        if (k->name == name) return k;
    return nullptr;
}

const SettingKey* byProperty(std::string_view property) {
    if (property.empty()) return nullptr;
    for (const auto* k : all())
        if (k->property == property) return k;
    return nullptr;
}

} // namespace Settings

namespace {

bool isChoice(const SettingKey& key, std::string_view text) {
    return std::find(key.choices.begin(), key.choices.end(), text) != key.choices.end();
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ',';
        out += texts[i];
    }
    return out;
}

} // namespace

std::vector<std::string> parseTextList(const SettingKey& key, const std::optional<std::string>& stored) {
    const auto* fallback = std::get_if<std::vector<std::string>>(&key.defaultValue);
    const std::vector<std::string> empty;
    if (!stored) return fallback ? *fallback : empty;
    std::vector<std::string> matched;
    const std::string& text = *stored;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string piece =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty() && isChoice(key, piece)) matched.push_back(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (matched.empty()) return fallback ? *fallback : empty;
    if (!key.none.empty()) std::erase(matched, std::string(key.none));
    return matched;
}

SettingValue readSetting(const SettingsStore& store, const SettingKey& key) {
    const bool present = store.contains(std::string(key.name));
    switch (key.type) {
    case SettingType::boolean:
        return present ? SettingValue(store.boolValue(std::string(key.name))) : key.defaultValue;
    case SettingType::integer: {
        if (key.read == SettingRead::zeroIsDefault) {
            const auto v = store.integerValue(std::string(key.name));
            return v == 0 ? key.defaultValue : SettingValue(v);
        }
        return present ? SettingValue(store.integerValue(std::string(key.name))) : key.defaultValue;
    }
    case SettingType::number: {
        if (key.read == SettingRead::zeroIsDefault) {
            const auto v = store.doubleValue(std::string(key.name));
            return v == 0 ? key.defaultValue : SettingValue(v);
        }
        return present ? SettingValue(store.doubleValue(std::string(key.name))) : key.defaultValue;
    }
    case SettingType::text: {
        auto text = store.stringValue(std::string(key.name));
        if (!text) return key.defaultValue;
        if (key.read == SettingRead::oneOf && !isChoice(key, *text)) return key.defaultValue;
        return SettingValue(std::move(*text));
    }
    case SettingType::textList:
        return parseTextList(key, store.stringValue(std::string(key.name)));
    case SettingType::json: {
        auto value = store.objectValue(std::string(key.name));
        return value ? SettingValue(std::move(*value)) : key.defaultValue;
    }
    }
    return key.defaultValue;
}

nlohmann::json storedForm(const SettingKey& key, const SettingValue& value) {
    switch (key.type) {
    case SettingType::boolean:
        if (const auto* b = std::get_if<bool>(&value)) return *b;
        break;
    case SettingType::integer:
        if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
        break;
    case SettingType::number:
        if (const auto* d = std::get_if<double>(&value)) return *d;
        break;
    case SettingType::text:
        if (const auto* t = std::get_if<std::string>(&value)) return *t;
        break;
    case SettingType::textList:
        if (const auto* l = std::get_if<std::vector<std::string>>(&value)) {
            // An empty choice is kept as the choice that stands for nothing: an empty text would read back as
            // the default list at the next start.
            if (l->empty() && key.read == SettingRead::listOf && !key.none.empty()) return std::string(key.none);
            return joined(*l);
        }
        break;
    case SettingType::json:
        if (const auto* j = std::get_if<nlohmann::json>(&value)) return *j;
        break;
    }
    return nullptr;
}

bool writeSetting(SettingsStore& store, const SettingKey& key, const SettingValue& value) {
    auto stored = storedForm(key, value);
    if (stored.is_null()) return false;
    store.set(std::string(key.name), std::move(stored));
    return true;
}

namespace {
template <class V> V readAs(const SettingsStore& store, const SettingKey& key) {
    auto value = readSetting(store, key);
    if (auto* v = std::get_if<V>(&value)) return std::move(*v);
    return V{};
}
} // namespace

bool readBool(const SettingsStore& store, const SettingKey& key) {
    return readAs<bool>(store, key);
}
std::int64_t readInteger(const SettingsStore& store, const SettingKey& key) {
    return readAs<std::int64_t>(store, key);
}
double readNumber(const SettingsStore& store, const SettingKey& key) {
    return readAs<double>(store, key);
}
std::string readText(const SettingsStore& store, const SettingKey& key) {
    return readAs<std::string>(store, key);
}
std::vector<std::string> readTextList(const SettingsStore& store, const SettingKey& key) {
    return readAs<std::vector<std::string>>(store, key);
}

std::optional<double> storedNumber(const SettingsStore& store, const SettingKey& key) {
    const auto value = store.objectValue(std::string(key.name));
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

} // namespace nerul
