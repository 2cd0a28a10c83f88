/*
 * Removes one anchored item, either through the Trash or by deleting it for good. The path
 * overloads open an anchor and pass it to the virtual overloads; those run preflight first, so the
 * gate judges the item's present location before anything is touched. Deletion then works relative
 * to open folders and reports failures as errno values, which become an AppError only at the end.
 */
#include "Safety/SafeFileSystem.h"

#include "Core/FSUtil.h"
#include "Core/FolderDescent.h"
#include "Platform/TrashService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nerul {

namespace {

std::string quoted(const std::string& name) {
    return "\u201c" + name + "\u201d";
}

// Removes the folder `name` of the open folder `at` (already looked at: `st`) with everything in it,
// deepest first, with a bounded number of folders open whatever the depth; returns the first errno met, 0
// when all went.
int removeFolderTree(int at, const std::string& name, const struct stat& st) {
    FolderDescent descent;
    if (const int err = descent.enterRoot(name, &st, at)) return err;
    int firstError = 0;
    // Keeps the first error, since later ones often just follow from it: if a file fails with
    // EACCES, its folder then fails with ENOTEMPTY, and EACCES is the one returned.
    auto note = [&](int err) {
        if (!firstError) firstError = err;
    };
    while (descent.depth() > 0) {
        const char* entryName = descent.nextName();
        if (!entryName) {
            // Emptied (as far as it goes): the folder is removed from its parent.
            const std::string emptied = descent.currentName();
            // The name is copied before leaving, because afterwards the descent stands in the
            // parent, which is where the emptied folder must be unlinked.
            descent.leave();
            // The root has no parent within the descent; it is removed through `at` after the
            // loop.
            if (descent.depth() == 0) break;
            const int parent = descent.folder();
            // A negative folder() carries an errno, so -parent turns it back into a positive code.
            if (parent < 0)
                note(-parent);
            else if (::unlinkat(parent, emptied.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                note(errno);
            continue;
        }
        const int fd = descent.folder();
        if (fd < 0) { // the folder can no longer be reached: the rest of it stays, and the run says so
            note(-fd);
            descent.leave();
            continue;
        }
        struct stat entry;
        if (::fstatat(fd, entryName, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that vanished in the meantime is no error, as its removal was the goal.
            if (errno != ENOENT) note(errno);
            continue;
        }
        // The status was read without following links, so a link to a folder lands here and only
        // the link is unlinked.
        if (!S_ISDIR(entry.st_mode)) {
            if (::unlinkat(fd, entryName, 0) != 0 && errno != ENOENT) note(errno);
            continue;
        }
        // The mount point stays, so its parent folders can't be emptied either; EXDEV is noted
        // first and thus outlives their ENOTEMPTY, unless an earlier error exists.
        if (entry.st_dev != st.st_dev) { // a mount point: its contents belong to another file system
            note(EXDEV);
            continue;
        }
        // After a successful enter, the next round reads from the subfolder; after a failure, the
        // loop goes on with the siblings.
        if (const int err = descent.enter(entryName)) note(err);
    }
    if (::unlinkat(at, name.c_str(), AT_REMOVEDIR) != 0) note(errno);
    return firstError;
}

int removeTree(const ItemAnchor& item) {
    struct stat st;
    if (const int err = item.status(st)) return err;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(item.folder(), item.name().c_str(), 0) == 0 ? 0 : errno;
    return removeFolderTree(item.folder(), item.name(), st);
}

// `what` brings its own leading space and closing colon, giving for example “a.txt” could not be
// deleted: Permission denied.
AppError unreachable(const std::string& path, int err, const char* what) {
    return AppError::ioFailure(quoted(FSUtil::lastPathComponent(path)) + what + std::strerror(err));
}

} // namespace

Expected<std::string, AppError> SafeFileSystem::moveToTrash(const std::string& path) const {
    auto item = ItemAnchor::open(path);
    if (!item) return unexpected(unreachable(path, item.error(), " could not be moved to the Trash: "));
    auto moved = moveToTrash(*item);
    if (!moved) return unexpected(moved.error());
    return std::move(moved->trashPath);
}

Expected<void, AppError> SafeFileSystem::deleteItem(const std::string& path) const {
    auto item = ItemAnchor::open(path);
    if (!item) return unexpected(unreachable(path, item.error(), " could not be deleted: "));
    if (auto deleted = deleteItem(*item); !deleted) return unexpected(deleted.error());
    return {};
}

DefaultSafeFileSystem::DefaultSafeFileSystem(PathSafetyValidator validator,
                                             std::shared_ptr<TrashService> trash)
    : validator_(std::move(validator)), trash_(std::move(trash)) {}

Expected<std::string, AppError> DefaultSafeFileSystem::preflight(const ItemAnchor& item) const {
    const auto current = item.currentPath();
    if (!current) return unexpected(unreachable(item.name(), ENOENT, " could not be reached: "));
    // The path is returned as the anchor gives it; the canonical form is used only in the refusal.
    if (validator_.evaluate(*current).allow) return *current;
    return unexpected(AppError::protectedPath(PathSafetyValidator::canonicalPath(*current)));
}

Expected<TrashService::Moved, AppError> DefaultSafeFileSystem::moveToTrash(const ItemAnchor& item) const {
    const auto current = preflight(item);
    if (!current) return unexpected(current.error());
    // Checked after the gate, so a protected item is reported as protected even when there is no
    // Trash.
    if (!trash_) return unexpected(AppError::systemUnavailable("Trash"));
    auto moved = trash_->moveToTrash(item);
    if (moved && moved->trashPath.empty()) moved->trashPath = moved->originalPath; // names no new place
    return moved;
}

Expected<std::string, AppError> DefaultSafeFileSystem::deleteItem(const ItemAnchor& item) const {
    const auto current = preflight(item);
    if (!current) return unexpected(current.error());
    if (const int err = removeTree(item); err != 0)
        return unexpected(unreachable(*current, err, " could not be deleted: "));
    // The path was determined before the removal, so it tells where the item was.
    return *current;
}

} // namespace nerul
