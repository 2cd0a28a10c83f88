/*
 * Turns appearance modes into their raw texts and back, and builds the key of each mode's label
 * from the same text.
 */
#include "App/Shell/AppearanceMode.h"

#include "Core/L10n.h"

namespace nerul {

std::string_view rawValue(AppearanceMode mode) {
    switch (mode) {
    case AppearanceMode::system:
        return "system";
    case AppearanceMode::dark:
        return "dark";
    case AppearanceMode::light:
        return "light";
    }
    return "system";
}

std::optional<AppearanceMode> appearanceModeFromRaw(std::string_view raw) {
    // A mode left out of allAppearanceModes would not be found here, even if rawValue names it.
    for (auto mode : allAppearanceModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

std::string label(AppearanceMode mode) {
    return L10n::tr("set.appearance." + std::string(rawValue(mode)));
}

} // namespace nerul
