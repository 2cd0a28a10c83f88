#pragma once
// The small file toolkit: an owned descriptor, whole writes that survive signals, bounded reads of
// small regular files, and atomic whole-file replacement.

#include <dirent.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace nerul {

/// Owns one file descriptor and closes it once, when it goes out of scope or is reset.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    /// Gives up ownership without closing.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    /// Closes the owned descriptor (keeping `errno` as it was) and owns `fd` instead.
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

/// A listing of the folder at `path` relative to the open folder `dirFd` (close-on-exec, links followed);
/// `closedir` closes it. Nothing, with `errno` set, when it cannot be opened.
DIR* openFolderAt(int dirFd, const char* path);

/// What `readSmallFile` accepts unless told otherwise.
inline constexpr std::size_t kSmallFileLimit = std::size_t{4} << 20;
/// The cap for the application's own stores (journal, clean history), which grow with use.
inline constexpr std::size_t kStoreFileLimit = std::size_t{256} << 20;

/// Writes all of `bytes`, resuming after signals and short writes. False with `errno` set on an error.
bool writeAll(int fd, std::string_view bytes);

/// Whether a read goes through a symbolic link in the last place of the path.
enum class FinalLink { follow, refuse };

/// The whole content of a regular file of at most `limit` bytes. Opened without blocking, so a named
/// pipe or a device in its place cannot hold the caller up. Sizes the kernel reports as 0 (procfs,
/// sysfs) are not trusted: the cap holds for the bytes actually read. Nothing, with `errno` set, when
/// the file cannot be opened or read (EINVAL: not a regular file; EFBIG: larger than `limit`; ELOOP: a
/// link that was to be refused).
std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit = kSmallFileLimit,
                                         FinalLink link = FinalLink::follow);

/// Renames `from` to `to` without ever replacing what is at `to`: 0, or the error number (EEXIST when
/// something is there). On file systems without an atomic no-replace rename, `to` is tested first.
int renameNoReplace(const std::string& from, const std::string& to);
/// The same for the item `from` of the open folder `fromDir`, to `to` in the open folder `toDir`.
int renameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to);

/// Replaces `path` with `bytes` so that a reader sees either the old or the new file whole, even after
/// a crash or power loss: a temporary file in the same folder (close-on-exec), written, synced, given
/// `mode`, renamed over `path`, and the folder synced. Missing folders are made first. False with
/// `errno` set when it fails; then `path` is untouched and no temporary file is left.
bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0600);

/// Moves a damaged store file out of the way, so that what could not be read of it is not lost when the
/// store writes over it: renamed to "<path>.bad-<UTC time>" (a counter added when that is taken). Where it
/// went; none, with `errno` set, when it could not be moved.
std::optional<std::string> keepAside(const std::string& path);

} // namespace nerul
