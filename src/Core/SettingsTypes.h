#pragma once
// Value types of the user's settings, each stored by its raw text.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

enum class TemperatureUnit { celsius, fahrenheit };
enum class MenuBarMetric { cpu, memory, disk, temperature, battery, fan, network, gpu, off };
enum class MenuBarTheme { automatic, white, black, accent };
enum class MenuBarDensity { compact, regular };
enum class KeepAwakeMode { off, always, whileActive, untilTime };

std::string_view rawValue(TemperatureUnit v);
std::string_view rawValue(MenuBarMetric v);
std::string_view rawValue(MenuBarTheme v);
std::string_view rawValue(MenuBarDensity v);
std::string_view rawValue(KeepAwakeMode v);

template <class E>
std::optional<E> fromRawValue(std::string_view raw);
template <>
std::optional<TemperatureUnit> fromRawValue(std::string_view raw);
template <>
std::optional<MenuBarMetric> fromRawValue(std::string_view raw);
template <>
std::optional<MenuBarTheme> fromRawValue(std::string_view raw);
template <>
std::optional<MenuBarDensity> fromRawValue(std::string_view raw);
template <>
std::optional<KeepAwakeMode> fromRawValue(std::string_view raw);

/// Every raw value of an enumeration, in case order.
template <class E>
std::vector<std::string> allRawValues();
template <>
std::vector<std::string> allRawValues<TemperatureUnit>();
template <>
std::vector<std::string> allRawValues<MenuBarMetric>();
template <>
std::vector<std::string> allRawValues<MenuBarTheme>();
template <>
std::vector<std::string> allRawValues<MenuBarDensity>();
template <>
std::vector<std::string> allRawValues<KeepAwakeMode>();

inline constexpr std::array<MenuBarMetric, 9> allMenuBarMetrics{
    MenuBarMetric::cpu,     MenuBarMetric::memory, MenuBarMetric::disk,
    MenuBarMetric::temperature, MenuBarMetric::battery, MenuBarMetric::fan,
    MenuBarMetric::network, MenuBarMetric::gpu,    MenuBarMetric::off};

/// The recommended selection: cpu, gpu, memory, disk, temperature, fan, network.
const std::vector<MenuBarMetric>& recommendedMenuBarMetrics();
/// The localized label: the text of "menubar." followed by the raw value.
std::string label(MenuBarMetric m);

} // namespace nerul
