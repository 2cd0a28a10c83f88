#include "Safety/SafeFileSystem.h"

#include "Core/FSUtil.h"
#include "Platform/TrashService.h"

#include <dirent.h>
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

// Empties the open folder `dirFd` (on device `device`); returns the first errno met, 0 when all went.
int removeContents(int dirFd, dev_t device) {
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        const int err = errno;
        ::close(dirFd);
        return err;
    }
    int firstError = 0;
    auto note = [&](int err) {
        if (!firstError) firstError = err;
    };
    // Entries are collected first: removing while reading may make the listing skip names.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    const int fd = ::dirfd(dir);
    for (const auto& name : names) {
        struct stat st;
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) note(errno);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) note(errno);
            continue;
        }
        if (st.st_dev != device) { // a mount point: its contents belong to another file system
            note(EXDEV);
            continue;
        }
        const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            note(errno);
            continue;
        }
        if (const int err = removeContents(child, device)) note(err);
        if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) note(errno);
    }
    ::closedir(dir);
    return firstError;
}

int removeTree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0 ? 0 : errno;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
        ::close(fd);
        return ESTALE; // replaced between the look and the open
    }
    const int err = removeContents(fd, st.st_dev);
    if (::rmdir(path.c_str()) != 0) return err ? err : errno;
    return err;
}

} // namespace

DefaultSafeFileSystem::DefaultSafeFileSystem()
    : DefaultSafeFileSystem(
          PathSafetyValidator(PathSafetyValidator::canonicalHomePath(), SafetyScope::clean)) {}

DefaultSafeFileSystem::DefaultSafeFileSystem(PathSafetyValidator validator,
                                             std::shared_ptr<TrashService> trash)
    : validator_(std::move(validator)), trash_(std::move(trash)) {}

Expected<void, AppError> DefaultSafeFileSystem::preflight(const std::string& path) const {
    if (validator_.evaluate(path).allow) return {};
    return unexpected(AppError::protectedPath(PathSafetyValidator::canonicalPath(path)));
}

Expected<std::string, AppError> DefaultSafeFileSystem::moveToTrash(const std::string& path) const {
    if (auto ok = preflight(path); !ok) return unexpected(ok.error());
    const auto trash = trash_ ? trash_ : TrashService::system();
    auto moved = trash->moveToTrash(path);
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
