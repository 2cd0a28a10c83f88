#pragma once
// The fixed knowledge of what must never be removed: system roots, sensitive folders of the user, the
// working data of AI coding and model tools, package-dependency folders, and the user's own list of
// protected paths. Every test takes canonical paths and compares text; only the user list is read from
// the settings store, afresh at every call.

#include "Cleaning/CleanModels.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

class SettingsStore;

namespace ProtectedPathRegistry {

/// The settings key of the user's protected paths.
inline constexpr const char* userProtectedPathsKey = "userProtectedPaths";

const std::vector<std::string>& protectedRoots();
const std::vector<std::string>& protectedCategories();
const std::vector<std::string>& aiModelRoots();
const std::vector<std::string>& aiSessionRoots();
const std::vector<std::string>& aiToolRoots();
const std::vector<std::string>& aiSessionMarkers();
const std::vector<std::string>& dependencyDirs();

/// The user's protected paths as stored: a data value (or text) holding a JSON array of strings, or the
/// array itself. Anything else, or an absent value, gives an empty list.
std::vector<std::string> userProtectedPaths(const SettingsStore& settings);
std::vector<std::string> userProtectedPaths();
/// The stored entries as they are compared with canonical paths: each one canonicalized like a path
/// (so a trailing slash or a link on the way makes no difference). Entries that are not absolute paths
/// name nothing and are left out.
std::vector<std::string> canonicalUserProtectedPaths(const SettingsStore& settings);

/// `canonicalPath` equals `root` or lies below it, unless the first component below the root is one of
/// the root's exceptions ("/var": folders; "/private": var, tmp, etc).
bool isUnder(std::string_view canonicalPath, std::string_view root);
/// A conversation-history folder name anywhere in a path below an AI tool's folder (case ignored).
bool isAISessionPath(std::string_view canonicalPath, std::string_view homePath);
/// Inside an AI model store (case ignored).
bool isAIModelPath(std::string_view canonicalPath, std::string_view homePath);
/// Some component is a dependency folder name (case-sensitive).
bool isDependencyDir(std::string_view canonicalPath);

/// The ordered protection test with the given (already canonical) user entries.
std::optional<ProtectReason> isProtected(std::string_view canonicalPath, std::string_view homePath,
                                         const std::vector<std::string>& userEntries);
/// The same with the user entries read from `settings`.
std::optional<ProtectReason> isProtected(std::string_view canonicalPath, std::string_view homePath,
                                         const SettingsStore& settings);
/// The same with the user entries read from the process's settings store.
std::optional<ProtectReason> isProtected(std::string_view canonicalPath, std::string_view homePath);

} // namespace ProtectedPathRegistry

} // namespace nerul
