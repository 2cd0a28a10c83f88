#pragma once
// An item reached through its folder, opened once without following links: every later look at the item
// and every move of it goes through that open folder, so the check and the move act on the same object
// whatever happens to the path meanwhile (a folder on the way swapped for a link to somewhere else, say).

#include "Core/Expected.h"
#include "Core/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>

namespace nerul {

/// Opens the folder at the absolute `path` with no symbolic link anywhere on it (openat2 with
/// RESOLVE_NO_SYMLINKS; where the kernel has no openat2, one component at a time from "/", each opened with
/// O_NOFOLLOW). `flags` are added to O_DIRECTORY | O_CLOEXEC. A descriptor, or the error number: ELOOP or
/// ENOTDIR when a component is a link.
Expected<UniqueFd, int> openFolderWithoutLinks(const std::string& path, int flags = O_PATH);

/// The same without openat2: one component at a time from "/", each opened with O_NOFOLLOW.
Expected<UniqueFd, int> openFolderComponentwise(const std::string& path, int flags = O_PATH);

/// The path the object behind `fd` has now, as the kernel names it; none when it was removed or the
/// kernel gives no path.
std::optional<std::string> pathOfDescriptor(int fd);

class ItemAnchor {
public:
    /// Anchors the item at the absolute `path`: the links on the way to its folder are resolved once, now,
    /// and that folder is opened without following any link (a component that turned into a link in
    /// between fails with ELOOP or ENOTDIR). The item itself is not looked at. EINVAL for a path with no
    /// item name ("/", a relative path).
    static Expected<ItemAnchor, int> open(const std::string& path);

    /// The item `name` of the folder open at `folder` (taken over).
    ItemAnchor(UniqueFd folder, std::string name) : folder_(std::move(folder)), name_(std::move(name)) {}

    int folder() const { return folder_.get(); }
    const std::string& name() const { return name_; }
    /// The path the open folder has now; none when it was removed.
    std::optional<std::string> folderPath() const;
    /// Where the item is now: the folder's path now and the name; none when the folder was removed.
    std::optional<std::string> currentPath() const;
    /// The item's own status, a link not followed: 0 or the error number.
    int status(struct stat& st) const;
    /// The status of what the item names, a link followed: 0 or the error number.
    int followedStatus(struct stat& st) const;

private:
    UniqueFd folder_;
    std::string name_;
};

} // namespace nerul
