#pragma once
// Where Linux keeps an application's own data beside the home's Library: folders of the XDG base folders
// named after the application, and its Flatpak folder. A folder belongs to an application when its name
// equals, without regard to case, the identifier, the identifier's last dot-separated piece, one of the
// application's aliases (desktop-file id, window class) or its name.

#include "Applications/AppModels.h"
#include "Platform/PlatformPaths.h"

#include <string>
#include <vector>

namespace nerul::AppDataTwins {

struct Location {
    std::string path;
    ResidualKind kind; ///< appSupport (config and data), caches, logs (state) or containers (Flatpak)
};

/// The existing twins of one application, in the order config, data, cache, state, Flatpak; each folder
/// at most once. Folders that the desktop shares between applications (applications, autostart, icons,
/// Trash, …) never count.
std::vector<Location> locations(const PlatformPaths& paths, const std::string& id, const std::string& name,
                                const std::vector<std::string>& aliases);

/// The names `locations` matches, folded to lower case, empty ones and duplicates left out.
std::vector<std::string> matchKeys(const std::string& id, const std::string& name,
                                   const std::vector<std::string>& aliases);

/// Unicode case folding of a UTF-8 text.
std::string foldCase(std::string_view text);

} // namespace nerul::AppDataTwins
