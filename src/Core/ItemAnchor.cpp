/*
 * Refers to a file system item by an open descriptor of its parent folder plus its name, so later
 * queries follow the folder even after it is moved or renamed. Opening first resolves links in the
 * folder's path, then opens the result with links refused in every component, so a link put there
 * in between causes an error. One openat2 call does this, or a walk through the components where
 * the kernel lacks it. Failures are errno values.
 */
#include "Core/ItemAnchor.h"

#include "Core/FSUtil.h"

#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

namespace nerul {

// Expects an absolute path: the first character is skipped, not checked.
Expected<UniqueFd, int> openFolderComponentwise(const std::string& path, int flags) {
    UniqueFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!at) return unexpected(errno);
    std::size_t i = 1;
    while (i < path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(i, slash - i);
        i = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return unexpected(EINVAL);
        const bool last = i >= path.size();
        // Folders on the way need only O_PATH, which asks for no read permission on them.
        // O_NOFOLLOW guards just the final component of a call, hence one openat per component.
        const int fd =
            ::openat(at.get(), part.c_str(), (last ? flags : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return unexpected(errno);
        at.reset(fd);
    }
    if (flags != O_PATH) { // "/" itself, asked with other flags
        if (path.find_first_not_of('/') == std::string::npos) {
            const int fd = ::open("/", flags | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return unexpected(errno);
            at.reset(fd);
        }
    }
    return at;
}

Expected<UniqueFd, int> openFolderWithoutLinks(const std::string& path, int flags) {
    if (path.empty() || path.front() != '/') return unexpected(EINVAL);
    static std::atomic<bool> noOpenat2{false};
    if (!noOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_DIRECTORY | O_CLOEXEC);
        // Applies to every component of the path, where O_NOFOLLOW would cover the last one alone.
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
        if (fd >= 0) return UniqueFd(static_cast<int>(fd));
        // Any other error, such as ELOOP for a link, is the real answer and must not be retried
        // through the fallback.
        if (errno != ENOSYS) return unexpected(errno);
        noOpenat2.store(
            true, std::memory_order_relaxed); // an older kernel: it will not have one the next time either
    }
    return openFolderComponentwise(path, flags);
}

std::optional<std::string> pathOfDescriptor(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    // readlink cuts long text silently and adds no null, so a full buffer counts as failure. Pipes
    // and sockets read as "pipe:[…]" or "socket:[…]", which the slash test rejects.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf || buf[0] != '/') return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || (S_ISDIR(st.st_mode) && st.st_nlink == 0)) return std::nullopt; // removed
    return std::string(buf, static_cast<std::size_t>(n));
}

Expected<ItemAnchor, int> ItemAnchor::open(const std::string& path) {
    const std::string item = FSUtil::standardizedPath(path);
    if (item.empty() || item.front() != '/' || item == "/") return unexpected(EINVAL);
    const std::string name = FSUtil::lastPathComponent(item);
    // Only the parent folder is resolved. If the item is itself a link, the anchor stays on the
    // link.
    const std::string folder = FSUtil::resolvingSymlinksInPath(FSUtil::deletingLastPathComponent(item));
    auto fd = openFolderWithoutLinks(folder);
    if (!fd) return unexpected(fd.error());
    return ItemAnchor(std::move(*fd), name);
}

std::optional<std::string> ItemAnchor::folderPath() const {
    return pathOfDescriptor(folder_.get());
}

// Built anew from the descriptor on each call; it does not check that the item still exists.
std::optional<std::string> ItemAnchor::currentPath() const {
    const auto folder = folderPath();
    if (!folder) return std::nullopt;
    return FSUtil::appendingPathComponent(*folder, name_);
}

int ItemAnchor::status(struct stat& st) const {
    return ::fstatat(folder_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// For a link whose target is gone this gives ENOENT, while status() succeeds and describes the
// link.
int ItemAnchor::followedStatus(struct stat& st) const {
    return ::fstatat(folder_.get(), name_.c_str(), &st, 0) == 0 ? 0 : errno;
}

} // namespace nerul
