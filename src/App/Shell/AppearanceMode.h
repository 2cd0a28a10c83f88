#pragma once
// The appearance choice of the settings: follow the system, dark or light.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nerul {

enum class AppearanceMode { system, dark, light };

inline constexpr std::array allAppearanceModes{AppearanceMode::system, AppearanceMode::dark,
                                               AppearanceMode::light};

std::string_view rawValue(AppearanceMode mode);
/// Exact match of a raw value ("system", "dark", "light"); anything else gives none.
std::optional<AppearanceMode> appearanceModeFromRaw(std::string_view raw);
/// The text of "set.appearance." followed by the raw value.
std::string label(AppearanceMode mode);

} // namespace nerul
