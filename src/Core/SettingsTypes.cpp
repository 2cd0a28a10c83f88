/*
 * Converts the settings enumerations to and from the texts they are stored as. One constexpr table
 * per enumeration is the single source: `rawValue` reads it from value to text, `fromRawValue`
 * from text to value, and `allRawValues` lists its texts in table order. The public functions only
 * pick the table; three small templates do the work. Changing a text in a table makes values
 * stored under the old text read as nullopt.
 */
#include "Core/SettingsTypes.h"

#include "Core/L10n.h"

namespace nerul {

namespace {
// A linear search with an exact, case-sensitive comparison: "celsius" is found, while "Celsius" or
// an empty text gives nullopt, leaving the fallback to the caller.
template <class E, std::size_t N>
std::optional<E> lookup(std::string_view raw, const std::array<std::pair<E, std::string_view>, N>& table) {
    for (const auto& [value, text] : table)
        if (text == raw) return value;
    return std::nullopt;
}
// The returned view points at a string literal in the table, so it stays valid for the whole
// process.
template <class E, std::size_t N>
std::string_view name(E v, const std::array<std::pair<E, std::string_view>, N>& table) {
    for (const auto& [value, text] : table)
        if (value == v) return text;
    // Reached only by a value without a table entry, such as an integer cast to the enumeration;
    // the view is then empty.
    return {};
}

constexpr std::array<std::pair<TemperatureUnit, std::string_view>, 2> kUnits{
    {{TemperatureUnit::celsius, "celsius"}, {TemperatureUnit::fahrenheit, "fahrenheit"}}};
// The length is written by hand and must match the entries. One too small does not compile; one
// too large adds a last entry of cpu with an empty text, and an empty text would then read as cpu.
constexpr std::array<std::pair<MenuBarMetric, std::string_view>, 9> kMetrics{{
    {MenuBarMetric::cpu, "cpu"},
    {MenuBarMetric::memory, "memory"},
    {MenuBarMetric::disk, "disk"},
    {MenuBarMetric::temperature, "temperature"},
    {MenuBarMetric::battery, "battery"},
    {MenuBarMetric::fan, "fan"},
    {MenuBarMetric::network, "network"},
    {MenuBarMetric::gpu, "gpu"},
    {MenuBarMetric::off, "off"},
}};
// The stored text of `automatic` is "auto", so "automatic" is not recognised when read back.
constexpr std::array<std::pair<MenuBarTheme, std::string_view>, 4> kThemes{{{MenuBarTheme::automatic, "auto"},
                                                                            {MenuBarTheme::white, "white"},
                                                                            {MenuBarTheme::black, "black"},
                                                                            {MenuBarTheme::accent, "accent"}}};
constexpr std::array<std::pair<MenuBarDensity, std::string_view>, 2> kDensities{
    {{MenuBarDensity::compact, "compact"}, {MenuBarDensity::regular, "regular"}}};
constexpr std::array<std::pair<KeepAwakeMode, std::string_view>, 4> kKeepAwake{{{KeepAwakeMode::off, "off"},
                                                                               {KeepAwakeMode::always, "always"},
                                                                               {KeepAwakeMode::whileActive, "whileActive"},
                                                                               {KeepAwakeMode::untilTime, "untilTime"}}};
template <class E, std::size_t N>
std::vector<std::string> names(const std::array<std::pair<E, std::string_view>, N>& table) {
    std::vector<std::string> out;
    for (const auto& entry : table)
        out.emplace_back(entry.second);
    return out;
}
} // namespace

template <>
std::vector<std::string> allRawValues<TemperatureUnit>() { return names(kUnits); }
template <>
std::vector<std::string> allRawValues<MenuBarMetric>() { return names(kMetrics); }
template <>
std::vector<std::string> allRawValues<MenuBarTheme>() { return names(kThemes); }
template <>
std::vector<std::string> allRawValues<MenuBarDensity>() { return names(kDensities); }
template <>
std::vector<std::string> allRawValues<KeepAwakeMode>() { return names(kKeepAwake); }

std::string_view rawValue(TemperatureUnit v) { return name(v, kUnits); }
std::string_view rawValue(MenuBarMetric v) { return name(v, kMetrics); }
std::string_view rawValue(MenuBarTheme v) { return name(v, kThemes); }
std::string_view rawValue(MenuBarDensity v) { return name(v, kDensities); }
std::string_view rawValue(KeepAwakeMode v) { return name(v, kKeepAwake); }

template <>
std::optional<TemperatureUnit> fromRawValue(std::string_view raw) { return lookup(raw, kUnits); }
template <>
std::optional<MenuBarMetric> fromRawValue(std::string_view raw) { return lookup(raw, kMetrics); }
template <>
std::optional<MenuBarTheme> fromRawValue(std::string_view raw) { return lookup(raw, kThemes); }
template <>
std::optional<MenuBarDensity> fromRawValue(std::string_view raw) { return lookup(raw, kDensities); }
template <>
std::optional<KeepAwakeMode> fromRawValue(std::string_view raw) { return lookup(raw, kKeepAwake); }

// The order is its own, not that of the enumeration: gpu comes second here. battery and off are
// left out. The list is built once, on the first call, and the reference stays valid after that.
const std::vector<MenuBarMetric>& recommendedMenuBarMetrics() {
    static const std::vector<MenuBarMetric> v{MenuBarMetric::cpu,         MenuBarMetric::gpu,
                                              MenuBarMetric::memory,      MenuBarMetric::disk,
                                              MenuBarMetric::temperature, MenuBarMetric::fan,
                                              MenuBarMetric::network};
    return v;
}

// cpu looks up "menubar.cpu", so renaming a raw text also changes the translation key.
std::string label(MenuBarMetric m) { return L10n::tr("menubar." + std::string(rawValue(m))); }

} // namespace nerul
