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

// Removes the folder tree at `path` (already looked at: `st`), deepest first, with a bounded number of
// folders open whatever the depth; returns the first errno met, 0 when all went.
int removeFolderTree(const std::string& path, const struct stat& st) {
    FolderDescent descent;
    if (const int err = descent.enterRoot(path, &st)) return err;
    int firstError = 0;
    auto note = [&](int err) {
        if (!firstError) firstError = err;
    };
    while (descent.depth() > 0) {
        const char* name = descent.nextName();
        if (!name) {
            // Emptied (as far as it goes): the folder is removed from its parent.
            const std::string emptied = descent.currentName();
            descent.leave();
            if (descent.depth() == 0) break;
            const int parent = descent.folder();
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
        if (::fstatat(fd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) note(errno);
            continue;
        }
        if (!S_ISDIR(entry.st_mode)) {
            if (::unlinkat(fd, name, 0) != 0 && errno != ENOENT) note(errno);
            continue;
        }
        if (entry.st_dev != st.st_dev) { // a mount point: its contents belong to another file system
            note(EXDEV);
            continue;
        }
        if (const int err = descent.enter(name)) note(err);
    }
    if (::rmdir(path.c_str()) != 0) note(errno);
    return firstError;
}

int removeTree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0 ? 0 : errno;
    return removeFolderTree(path, st);
}

} // namespace

DefaultSafeFileSystem::DefaultSafeFileSystem(PathSafetyValidator validator,
                                             std::shared_ptr<TrashService> trash)
    : validator_(std::move(validator)), trash_(std::move(trash)) {}

Expected<void, AppError> DefaultSafeFileSystem::preflight(const std::string& path) const {
    if (validator_.evaluate(path).allow) return {};
    return unexpected(AppError::protectedPath(PathSafetyValidator::canonicalPath(path)));
}

Expected<std::string, AppError> DefaultSafeFileSystem::moveToTrash(const std::string& path) const {
    if (auto ok = preflight(path); !ok) return unexpected(ok.error());
    if (!trash_) return unexpected(AppError::systemUnavailable("Trash"));
    auto moved = trash_->moveToTrash(path);
    if (moved && moved->empty()) return path; // a Trash that names no new location
    return moved;
}

Expected<void, AppError> DefaultSafeFileSystem::deleteItem(const std::string& path) const {
    if (auto ok = preflight(path); !ok) return unexpected(ok.error());
    const std::string item = FSUtil::standardizedPath(path);
    if (const int err = removeTree(item); err != 0)
        return unexpected(AppError::ioFailure(quoted(FSUtil::lastPathComponent(item)) +
                                              " could not be deleted: " + std::strerror(err)));
    return {};
}

} // namespace nerul
