// The walk's file-system access on Linux: getdents64 for listings, statx relative to the open folder,
// openat2 below the walk's root with links and mount crossings refused.

#include "Core/FileIO.h"
#include "Platform/WalkFileSystem.h"
#include "Platform/linux/LinuxWalkFileSystem.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace nerul {

namespace {

// Mirrors the record layout that getdents64 writes. The name really runs on past its one declared
// element up to a zero byte, so records must be stepped through by d_reclen, not by sizeof.
struct LinuxDirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// Some file systems do not fill in the type and report DT_UNKNOWN; that stays distinct from
// "other" so that a caller can tell it needs a stat.
WalkEntryHint hintOf(unsigned char type) {
    switch (type) {
    case DT_DIR:
        return WalkEntryHint::directory;
    case DT_REG:
        return WalkEntryHint::regular;
    case DT_LNK:
        return WalkEntryHint::symlink;
    case DT_UNKNOWN:
        return WalkEntryHint::unknown;
    default:
        return WalkEntryHint::other;
    }
}

// O_NOFOLLOW makes the open fail when the last component is a link, and O_DIRECTORY when it is not
// a folder. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
constexpr int dirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

/// The entry `name` relative to the folder `dirFd` (with AT_EMPTY_PATH and "": the folder itself),
/// never through a link.
std::optional<WalkEntryInfo> statAt(int dirFd, const char* name, int extraFlags) {
    struct statx sx;
    constexpr unsigned mask =
        STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;
    // AT_STATX_DONT_SYNC accepts cached attributes, which spares a round trip on network file
    // systems, and AT_NO_AUTOMOUNT keeps a mere look from triggering a mount.
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC | extraFlags, mask,
                &sx) != 0)
        return std::nullopt;
    // A file system may supply less than was asked for, so stx_mask is consulted before optional
    // values are used. Without a type the entry cannot be classified and counts as failed.
    if (!(sx.stx_mask & STATX_TYPE)) return std::nullopt;
    WalkEntryInfo info;
    switch (sx.stx_mode & S_IFMT) {
    case S_IFDIR:
        info.kind = WalkEntryInfo::Kind::directory;
        break;
    case S_IFREG:
        info.kind = WalkEntryInfo::Kind::regular;
        break;
    case S_IFLNK:
        info.kind = WalkEntryInfo::Kind::symlink;
        break;
    default:
        info.kind = WalkEntryInfo::Kind::other;
        break;
    }
    // stx_blocks counts 512-byte units regardless of the file system's block size: 8 blocks are
    // 4096 bytes. A sparse file can thus have an allocated size far below its logical one.
    if (sx.stx_mask & STATX_BLOCKS) info.allocatedSize = static_cast<std::int64_t>(sx.stx_blocks) * 512;
    if (sx.stx_mask & STATX_SIZE) info.logicalSize = static_cast<std::int64_t>(sx.stx_size);
    if (sx.stx_mask & STATX_MTIME) {
        info.modified = Date{std::chrono::duration_cast<Date::duration>(
            std::chrono::seconds(sx.stx_mtime.tv_sec) + std::chrono::nanoseconds(sx.stx_mtime.tv_nsec))};
    }
    info.device = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
    info.inode = sx.stx_ino;
    if (sx.stx_mask & STATX_NLINK) info.linkCount = sx.stx_nlink;
#ifdef STATX_ATTR_MOUNT_ROOT
    // The attributes mask tells whether the kernel reports this flag at all; if not, mountRoot
    // keeps its initial value instead of claiming "no".
    if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        info.mountRoot = (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
    return info;
}

class LinuxDirectory final : public WalkDirectory {
public:
    explicit LinuxDirectory(UniqueFd fd) : fd_(std::move(fd)) {}

    // Reading advances the descriptor's position and nothing here rewinds it, so a full listing
    // needs a freshly opened directory. True means the end was reached; on failure the partial
    // listing is cleared.
    bool list(WalkListing& out) override {
        out.clear();
        // One 128 KiB buffer per thread serves all listings, so walking many folders does not
        // allocate each time and threads do not share it.
        thread_local std::unique_ptr<char[]> buffer;
        constexpr std::size_t bufferSize = std::size_t{128} * 1024;
        if (!buffer) buffer.reset(new char[bufferSize]);
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd_.get(), buffer.get(), bufferSize);
            if (n < 0) {
                if (errno == EINTR) continue;
                out.clear();
                return false;
            }
            if (n == 0) return true;
            for (long pos = 0; pos < n;) {
                const auto* d = reinterpret_cast<const LinuxDirent64*>(buffer.get() + pos);
                // The position moves on before the name is tested, so that the continue for "."
                // and ".." cannot loop on the same record.
                pos += d->d_reclen;
                const char* name = d->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                out.add(name, hintOf(d->d_type));
            }
        }
    }

    std::optional<WalkEntryInfo> stat(const char* name) override { return statAt(fd_.get(), name, 0); }

    std::unique_ptr<WalkDirectory> openChild(const char* name) override {
        UniqueFd fd(::openat(fd_.get(), name, dirFlags));
        if (fd.get() < 0) return nullptr;
        return std::make_unique<LinuxDirectory>(std::move(fd));
    }

private:
    UniqueFd fd_;
};

// Keeps the root folder open and resolves paths relative to that descriptor, so renaming the root
// during a walk does not redirect later opens.
class LinuxRoot final : public WalkRoot {
public:
    LinuxRoot(UniqueFd fd, std::uint64_t device) : fd_(std::move(fd)), device_(device) {}

    std::uint64_t device() const override { return device_; }

    std::optional<WalkEntryInfo> info() override { return statAt(fd_.get(), "", AT_EMPTY_PATH); }

    std::unique_ptr<WalkDirectory> open(std::span<const std::string_view> components) override {
        if (components.empty()) {
            // Opening "." anew gives a descriptor with its own read position; a duplicate would
            // share the position with fd_, and a second listing of the root would come out empty.
            UniqueFd fd(::openat(fd_.get(), ".", dirFlags));
            if (fd.get() < 0) return nullptr;
            return std::make_unique<LinuxDirectory>(std::move(fd));
        }
        std::string relative;
        for (auto c : components) {
            if (!relative.empty()) relative.push_back('/');
            relative.append(c);
        }
        // PATH_MAX counts the terminating zero, hence the strict comparison. Longer paths take the
        // stepwise route, where each call passes just one component.
        if (!noOpenat2_ && relative.size() < PATH_MAX) {
            open_how how{};
            how.flags = dirFlags;
            how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
            for (;;) {
                const long fd = ::syscall(SYS_openat2, fd_.get(), relative.c_str(), &how, sizeof how);
                if (fd >= 0) return std::make_unique<LinuxDirectory>(UniqueFd(static_cast<int>(fd)));
                // EAGAIN is a passing condition: the kernel could not rule out an escape because
                // of a rename or mount happening at the same time.
                if (errno == EINTR || errno == EAGAIN) continue;
                if (errno == ENOSYS) {
                    // Remembered for the life of this root, so later opens skip the call that the
                    // kernel does not have. The flag is atomic, so concurrent opens may set and
                    // read it.
                    noOpenat2_ = true;
                    break;
                }
                // Other errors are final. A refused link or mount crossing must not be retried by
                // another route.
                return nullptr;
            }
        }
        return openStepwise(components);
    }

private:
    // One component at a time: no link is followed and every step must stay on the root's device.
    std::unique_ptr<WalkDirectory> openStepwise(std::span<const std::string_view> components) {
        UniqueFd current(::openat(fd_.get(), ".", dirFlags));
        std::string name;
        for (auto c : components) {
            if (current.get() < 0) return nullptr;
            // A component is a string_view without a guaranteed terminating zero, so it is copied
            // before the system call.
            name.assign(c);
            UniqueFd next(::openat(current.get(), name.c_str(), dirFlags));
            if (next.get() < 0) return nullptr;
            struct stat st;
            // Checked on the opened descriptor, not on the name, so the folder examined is the one
            // that is used next.
            if (::fstat(next.get(), &st) != 0 || st.st_dev != device_) return nullptr;
            current = std::move(next);
        }
        return std::make_unique<LinuxDirectory>(std::move(current));
    }

    UniqueFd fd_;
    std::uint64_t device_;
    std::atomic<bool> noOpenat2_{false};
};

class LinuxWalkFileSystem final : public WalkFileSystem {
public:
    std::unique_ptr<WalkRoot> openRoot(const std::string& path) override {
        // O_NOFOLLOW is left out here: the root may be given through a link, whereas folders below
        // it may not.
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() < 0) return nullptr;
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) return nullptr;
        return std::make_unique<LinuxRoot>(std::move(fd), st.st_dev);
    }
};

} // namespace

std::shared_ptr<WalkFileSystem> makeLinuxWalkFileSystem() {
    return std::make_shared<LinuxWalkFileSystem>();
}

} // namespace nerul
