#pragma once
// Where a rule looks: a folder below the home folder (the rule's own location) or below one of the Linux
// folders that keep the same things (the XDG base folders, Flatpak's per-application folders). Each rule
// keeps one table of its locations, the home one and its Linux twins side by side.

#include "Platform/PlatformPaths.h"

#include <string>
#include <string_view>

namespace nerul {

enum class LocationBase {
    home,        ///< the home folder
    xdgCache,    ///< $XDG_CACHE_HOME (~/.cache), twin of ~/Library/Caches
    xdgConfig,   ///< $XDG_CONFIG_HOME (~/.config), twin of ~/Library/Application Support
    xdgData,     ///< $XDG_DATA_HOME (~/.local/share), twin of ~/Library/Application Support and ~/Library
    xdgState,    ///< $XDG_STATE_HOME (~/.local/state), twin of ~/Library/Logs
    flatpakApps, ///< ~/.var/app, twin of ~/Library/Containers
};

struct RuleLocation {
    LocationBase base;
    std::string_view relative;

    bool isTwin() const { return base != LocationBase::home; }
    /// The absolute folder; empty when the base is a Linux folder that is not looked at (an empty
    /// member of `paths`).
    std::string resolve(const std::string& home, const PlatformPaths& paths) const;
};

} // namespace nerul
