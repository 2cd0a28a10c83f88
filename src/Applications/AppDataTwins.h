#pragma once
// Where Linux keeps an application's own data beside the home's Library: folders of the XDG base folders
// named after the application, and its Flatpak folder. A folder belongs to an application when its name
// equals, without regard to case, the identifier, the identifier's last dot-separated piece, one of the
// application's aliases (desktop-file id, window class) or its name.

#include "Applications/AppModels.h"
#include "Platform/PlatformPaths.h"

#include <string>
#include <string_view>
#include <vector>

namespace nerul::AppDataTwins {

struct Location {
    std::string path;
    ResidualKind kind; ///< appSupport (config and data), caches, logs (state) or containers (Flatpak)
    ResidualPlace place = ResidualPlace::settings;
    /// Named exactly after the application: its identifier or its desktop-file id (a Flatpak folder always
    /// is). A folder found only by the application's name, window class or the identifier's last piece
    /// may as well be another application's.
    bool exact = false;
};

/// The existing twins of one application, in the order config, data, cache, state, Flatpak; each folder
/// at most once. Folders that the desktop shares between applications (applications, autostart, icons,
/// Trash, …) never count. `desktopEntry` (the entry's path, where there is one) tells which alias is the
/// desktop-file id.
std::vector<Location> locations(const PlatformPaths& paths, const std::string& id, const std::string& name,
                                const std::vector<std::string>& aliases,
                                const std::string& desktopEntry = {});

/// The identifier and the desktop-file id among `aliases` (the one the entry's file is named after),
/// folded to lower case: the names that make a folder exactly the application's.
std::vector<std::string> exactKeys(const std::string& id, const std::vector<std::string>& aliases,
                                   const std::string& desktopEntry);

/// The names `locations` matches, folded to lower case, empty ones and duplicates left out.
std::vector<std::string> matchKeys(const std::string& id, const std::string& name,
                                   const std::vector<std::string>& aliases);

/// A folded word that names a kind of program rather than one application ("app", "desktop", "client",
/// …): the last piece of an identifier that is such a word tells nothing about who owns a folder.
bool isGenericName(std::string_view folded);

/// Unicode case folding of a UTF-8 text.
std::string foldCase(std::string_view text);

} // namespace nerul::AppDataTwins
