#pragma once
// The fixed knowledge of what must never be removed: system roots, sensitive folders of the user, the
// working data of AI coding and model tools, package-dependency folders, and the user's own list of
// protected paths. Every test takes canonical paths and compares text; only the user list is read from
// the settings store, afresh at every call.

#include "Core/FileItem.h"
#include "Platform/PlatformPaths.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

class SettingsStore;

namespace ProtectedPathRegistry {

const std::vector<std::string>& protectedRoots();
const std::vector<std::string>& protectedCategories();
const std::vector<std::string>& aiModelRoots();
const std::vector<std::string>& aiSessionRoots();
const std::vector<std::string>& aiToolRoots();
const std::vector<std::string>& aiSessionMarkers();
const std::vector<std::string>& dependencyDirs();

/// The user's protected paths as stored (the setting `Settings::userProtectedPaths`): a data value (or
/// text) holding a JSON array of strings, or the array itself. Anything else, or an absent value, gives an
/// empty list.
std::vector<std::string> userProtectedPaths(const SettingsStore& settings);
/// The stored entries as they are compared with canonical paths: each one canonicalized like a path
/// (so a trailing slash or a link on the way makes no difference). Entries that are not absolute paths
/// name nothing and are left out.
std::vector<std::string> canonicalUserProtectedPaths(const SettingsStore& settings);

/// Where this system keeps what the sensitive categories stand for: key and password stores, browser and
/// mail profiles (their cache folders elsewhere stay open), autostart entries and systemd user units, the
/// Trash, Dovrek's own folders and Flatpak's installations and per-application data, plus the home
/// Library's key-chain folder. Built from one home folder and its XDG locations.
struct ProtectedTwins {
    /// Each one protected with everything below it; canonical (and as written, where that differs).
    std::vector<std::string> roots;
    /// For each folder here, `<folder>/<application id>/data` and `.../config` are protected.
    std::vector<std::string> perApplicationHomes;
    /// The browsers' data folders below $XDG_CONFIG_HOME (inside protected roots): their disk caches stay
    /// open, the shared shader caches and each profile's "Cache…", "Code Cache…" and "GPUCache" folders.
    std::vector<std::string> browserDataFolders;
    /// The AI tools' folders and model stores that the home-relative lists name below ~/.cache, ~/.config,
    /// ~/.local/share or ~/.local/state, where the XDG locations move them, and the model tools' shared
    /// store where $HF_HOME puts it; lower-case (compared without case, like the home-relative ones).
    std::vector<std::string> movedAIToolRoots;
    std::vector<std::string> movedAIModelRoots;

    /// An XDG location that `paths` leaves empty takes its default below `homePath`.
    static ProtectedTwins of(std::string_view homePath, const PlatformPaths& paths);
    /// `canonicalPath` equals one of the protected folders or lies below it (case-sensitive).
    bool covers(std::string_view canonicalPath) const;
};

/// The folders the gate refuses by itself, whatever the user protects, as this computer has them, in the
/// order the settings window lists them: the system roots that exist here ("/" always); the sensitive
/// folders of this system below the home and its XDG locations (key stores, browser and mail profiles,
/// autostart and systemd, the Trash, Dovrek's own folders, Flatpak's installations and, written with "*" for
/// the application id, each Flatpak application's data and config folder); the sensitive categories and the
/// home Library's folders where they exist; then the AI model and conversation stores. A folder of an XDG
/// location is listed where the session puts it and, when that differs, at its default place; a model
/// store below ~/.cache also where the location or $HF_HOME moves it. `exists` says whether a path names
/// an existing item. An XDG location that `paths` leaves empty takes its default.
std::vector<std::string> builtInProtectedPaths(std::string_view homePath, const PlatformPaths& paths,
                                               const std::function<bool(const std::string&)>& exists);

/// `canonicalPath` equals `root` or lies below it, unless the first component below the root is one of
/// the root's exceptions ("/var": folders; "/private": var, tmp, etc).
bool isUnder(std::string_view canonicalPath, std::string_view root);
/// A conversation-history folder name anywhere in a path below an AI tool's folder (case ignored).
bool isAISessionPath(std::string_view canonicalPath, std::string_view homePath);
/// Inside an AI model store (case ignored).
bool isAIModelPath(std::string_view canonicalPath, std::string_view homePath);
/// Some component is a dependency folder name (case-sensitive).
bool isDependencyDir(std::string_view canonicalPath);
/// The path is a Trash folder or lies inside one: some component is ".Trash" or ".Trash-<uid>" (a
/// volume's Trash, on this system and the other).
bool isTrashPath(std::string_view canonicalPath);

/// The ordered protection test with the given (already canonical) user entries; the twins and every
/// Trash folder count as sensitive categories, tested right after them; the AI folders the twins move are
/// tested after their home-relative places.
std::optional<ProtectReason> isProtected(std::string_view canonicalPath, std::string_view homePath,
                                         const std::vector<std::string>& userEntries,
                                         const ProtectedTwins& twins);
/// The same with the twins at their default places below the home folder.
std::optional<ProtectReason> isProtected(std::string_view canonicalPath, std::string_view homePath,
                                         const std::vector<std::string>& userEntries);
/// The same with the user entries read from `settings`.
std::optional<ProtectReason> isProtected(std::string_view canonicalPath, std::string_view homePath,
                                         const SettingsStore& settings);

} // namespace ProtectedPathRegistry

} // namespace nerul
