#pragma once
// File-system primitives shared by the rules, the item builder, the inventory and the maintenance tasks,
// and the path helpers every engine uses. Paths are absolute texts.

#include "Core/AppError.h"
#include "Core/Date.h"
#include "Core/Expected.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {
class OpenFolderBudget;
class WorkPool;
} // namespace nerul

namespace nerul::FSUtil {

enum class SizeMode {
    allocated, ///< block count × 512
    logical,   ///< the file's length in bytes
};

struct SizeCount {
    std::int64_t size = 0;
    std::int64_t count = 0;
    /// Entries the walk passed over because they could not be read (a folder it may not open, an entry
    /// it may not examine): the totals then leave part of the tree out.
    std::int64_t unreadable = 0;
    friend bool operator==(const SizeCount&, const SizeCount&) = default;
};

struct SizeCountNewest {
    std::int64_t size = 0;
    std::int64_t count = 0;
    std::int64_t unreadable = 0; ///< as in SizeCount
    std::optional<Date> newest;
};

/// Called with the path of a file relative to the walked root, at most every 0.12 s and only on
/// 64-file boundaries; returning false stops the walk with the cancellation error.
using ProgressCallback = std::function<bool(std::string_view relativePath)>;

/// Content modification date of the item itself (a link is not followed); none when unreadable.
std::optional<Date> modifiedDate(const std::string& path);
/// The per-user temporary folder: $TMPDIR when set, else /tmp; always ends with "/".
std::string userTempDir();
/// True when an item exists at `path` and is a directory (links followed).
bool isDirectory(const std::string& path);
/// True when `path` itself is a directory, not a link to one.
bool isRealDirectory(const std::string& path);
/// The existing entries of a folder that are not symbolic links, in listing order; empty on failure.
std::vector<std::string> children(const std::string& folder);
/// An entry of `childEntries`: its path and whether it is a folder.
struct ChildEntry {
    std::string path;
    bool isDirectory = false;
};
/// `children(folder)`, each told folder or not by the listing itself (a status read only where the file
/// system leaves the type out): for these entries, never links, the answer `isDirectory` gives.
std::vector<ChildEntry> childEntries(const std::string& folder);

/// What a measurement may use besides its own thread: a pool whose workers walk the sub-folders alongside
/// (the result is the one a single walk gives), and a number of open folders shared with other walks.
struct WalkResources {
    WorkPool* pool = nullptr;
    OpenFolderBudget* folders = nullptr;
};

/// Total size and number of regular files below `path`. Links are never followed, other mounted file
/// systems are not entered, unreadable entries are passed over and counted; any depth is walked with a
/// bounded number of open folders. Fails with AppError::cancelled, or with AppError::ioFailure when a folder
/// can no longer be reached (no descriptor left, or replaced during the walk). With a pool, progress is
/// reported from its threads, one report at a time.
Expected<SizeCount, AppError> sizeAndCount(const std::string& path, SizeMode mode,
                                           const ProgressCallback& onProgress = {}, std::stop_token stop = {},
                                           const WalkResources& with = {});
/// The same walk, also giving the newest modification time among the regular files counted.
Expected<SizeCountNewest, AppError> sizeCountAndNewestMTime(const std::string& path, SizeMode mode,
                                                            const ProgressCallback& onProgress = {},
                                                            std::stop_token stop = {},
                                                            const WalkResources& with = {});

// Path helpers.
std::string lastPathComponent(std::string_view path);
std::string deletingLastPathComponent(std::string_view path);
std::string appendingPathComponent(std::string_view base, std::string_view component);
std::string pathExtension(std::string_view path);
std::string deletingPathExtension(std::string_view path);
/// Removes "." and ".." components and repeated or trailing slashes ("/a/./b/../c/" → "/a/c").
std::string standardizedPath(std::string_view path);
/// True when `path` equals `prefix` or lies below it (component-wise).
bool isPathInside(std::string_view path, std::string_view prefix);
/// `path` with the home folder written as "~" ("~" itself, or "~/…" below it); other paths, and any path
/// when the home is empty or "/", as they are.
std::string homeRelative(std::string_view path, std::string_view home);
/// An item exists at `path` (links followed).
bool fileExists(const std::string& path);
/// An item exists at `path` itself (a dangling link counts).
bool itemExists(const std::string& path);
/// `path` itself is a symbolic link.
bool isSymlink(const std::string& path);
/// `path` is a regular file (links followed) this process may run.
bool isExecutableFile(const std::string& path);
/// The user's home folder: $HOME, else the password database.
std::string homeDirectory();

} // namespace nerul::FSUtil

namespace nerul::FSUtil {
/// Standardizes `path` and replaces every symbolic link on it by its target, component by component
/// (a missing component ends the resolution; the rest is kept as written). A leading "/private" is then
/// dropped when the shortened path names an existing item, as the system's own resolution does.
std::string resolvingSymlinksInPath(std::string_view path);
} // namespace nerul::FSUtil
