/*
 * Wraps the POSIX file calls so that a failure reaches the caller as one plain result with the
 * cause kept. Descriptors are held in UniqueFd, whose reset preserves errno, so an early return
 * still reports the call that failed. writeFileAtomically passes its bytes through writeAll into a
 * temporary file and then renames it, while keepAside goes through renameNoReplace to
 * renameNoReplaceAt. Those two rename functions return the error number itself; the others leave
 * it in errno.
 */
#include "Core/FileIO.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>

namespace nerul {

void UniqueFd::reset(int fd) {
    // Resetting to the descriptor already held must not close it, or fd_ would be left naming a
    // closed one.
    if (fd_ >= 0 && fd_ != fd) {
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd;
}

DIR* openFolderAt(int dirFd, const char* path) {
    UniqueFd fd(::openat(dirFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return nullptr;
    // If this fails, `fd` still owns the descriptor and closes it on return.
    DIR* listing = ::fdopendir(fd.get());
    if (listing) fd.release(); // the listing owns the descriptor now
    return listing;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that takes nothing sets no errno and could repeat forever, so it ends as EIO.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit, FinalLink link) {
    const int noFollow = link == FinalLink::refuse ? O_NOFOLLOW : 0;
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow));
    if (!fd) return std::nullopt;
    // Checked on the open descriptor, not the path, so the object tested is the one read.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > limit) {
        errno = EFBIG;
        return std::nullopt;
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        // `out` never exceeds `limit`, so the subtraction cannot wrap. With a limit of 10 and 8
        // bytes held, a read of 3 fails because 3 > 2.
        if (static_cast<std::size_t>(n) > limit - out.size()) {
            errno = EFBIG;
            return std::nullopt;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

namespace {

// "a" gives ".", "/a" gives "/", and "/x/a" gives "/x".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    const std::string folder = folderOf(path);
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        errno = EISDIR;
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec); // a failure shows when the file is made
    // "/x/a" gives "/x/.a.XXXXXX"; mkostemp overwrites the X's in place, so `temporary` then holds
    // the real name. Sharing the folder keeps the rename within one file system.
    std::string temporary = (folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) return false;
    // The sync comes before the rename, so the new name cannot reach the disk ahead of its
    // content. fchmod applies `mode` unaffected by the umask.
    const bool ok = writeAll(fd.get(), bytes) && ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0;
    // A close can still report a write error, so its result counts. Releasing first prevents a
    // second close.
    const int closed = ok ? ::close(fd.release()) : 0;
    if (!ok || closed != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        fd.reset();
        ::unlink(temporary.c_str());
        errno = saved;
        return false;
    }
    // The rename itself lasts only once the folder's entry is on disk. Some file systems cannot sync
    // a folder; the file is in place all the same.
    if (const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir)
        ::fsync(dir.get());
    return true;
}

int renameNoReplace(const std::string& from, const std::string& to) {
    return renameNoReplaceAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

std::optional<std::string> keepAside(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = path + ".bad-" + stamp;
    std::string name = base;
    // Tries `base`, then "-2", "-3" and so on up to "-1000"; any error but EEXIST ends the loop at
    // once.
    for (int n = 2;; ++n) {
        const int err = renameNoReplace(path, name);
        if (err == 0) return name;
        if (err != EEXIST || n > 1000) {
            errno = err;
            return std::nullopt;
        }
        name = base + "-" + std::to_string(n);
    }
}

int renameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to) {
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
    // These two errors mean that the flag is not supported here; other errors are final.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st;
    // Links are not followed, so a dangling link at `to` also counts as taken.
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(fromDir, from, toDir, to) == 0 ? 0 : errno;
}

} // namespace nerul
