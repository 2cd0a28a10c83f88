/*
 * Moves items into a Trash folder on their own file system, with an info file that records where
 * each came from, and puts them back. A move finds the item's real place, chooses the home Trash
 * or one at the top of the volume, reserves a name by creating the info file, and only then
 * renames the item. Restoring goes the other way: the item is renamed first and its info file is
 * removed last. Both work through open folder handles, and their renames never replace an existing
 * entry. The volume lookups are functions that a caller can replace.
 */
#include "Platform/linux/FreedesktopTrash.h"

#include "Core/DesktopEntry.h"
#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Platform/XdgDirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace nerul {

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
// Bounds the search for a free name, so a crowded Trash ends in an error.
constexpr int kMaxNameAttempts = 10000;

std::string quoted(const std::string& name) {
    return "\u201c" + name + "\u201d";
}

AppError trashFailure(const std::string& name, const std::string& why) {
    return AppError::ioFailure(quoted(name) + " could not be moved to the Trash: " + why);
}
AppError trashFailure(const std::string& name, int err) {
    return trashFailure(name, std::strerror(err));
}

// A folder that is ours to use: a real directory (not a link) owned by `uid`.
bool isOwnedDirectory(const std::string& path, uid_t uid) {
    // lstat looks at the link itself, so a link to a folder fails the folder test.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

// Makes `path` a private folder when missing; true when it exists as a folder afterwards.
bool makePrivateDirectory(const std::string& path) {
    // Trying mkdir first leaves no gap between a test and the creation. EEXIST may also mean a
    // plain file, hence the second look; stat follows links, so a link to a folder is accepted
    // here. On failure moveToTrash reports errno.
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p with private permissions for the folders it makes.
bool makePrivateDirectories(const std::string& path) {
    if (FSUtil::isDirectory(path)) return true;
    const std::string parent = FSUtil::deletingLastPathComponent(path);
    // Climbs to the nearest existing folder and then makes the missing ones from the top down.
    if (parent != path && !parent.empty() && !makePrivateDirectories(parent)) return false;
    return makePrivateDirectory(path);
}

std::optional<std::string> realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

// Cuts a name to at most `limit` bytes without splitting a UTF-8 sequence.
std::string truncatedName(std::string name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::size_t cut = limit;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to where that
    // character starts. With "aé" and a limit of 2, the byte at index 2 is the second of "é"; the
    // cut moves to 1 and leaves "a". Since the name is longer than the limit, the index is in
    // range.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    name.resize(cut);
    return name;
}

// The name of the n-th attempt: "report.pdf", "report 2.pdf", "report 3.pdf"…; folders "Cache 2".
std::string attemptName(const std::string& name, int n, bool isDirectory) {
    // The info file's name is the longest one derived from the result, so its suffix is taken off
    // first: 255 less 10 leaves 245 bytes on Linux.
    constexpr std::size_t limit = NAME_MAX - kInfoSuffix.size();
    if (n == 1) return truncatedName(name, limit);
    const std::string number = " " + std::to_string(n);
    const std::string ext = isDirectory ? std::string() : FSUtil::pathExtension(name);
    // The extension counts only when something stands before its dot, so ".bashrc" becomes
    // ".bashrc 2".
    const bool hasExt = !ext.empty() && ext.size() + 1 < name.size();
    const std::string stem = hasExt ? name.substr(0, name.size() - ext.size() - 1) : name;
    const std::string tail = number + (hasExt ? "." + ext : std::string());
    // An extension this long leaves no room for the stem, so it is given up and the number stays.
    if (tail.size() >= limit) return truncatedName(stem + number, limit);
    // Only the stem is shortened. For the second try of "report.pdf" the tail " 2.pdf" takes 6
    // bytes, so the stem may have up to 239.
    return truncatedName(stem, limit - tail.size()) + tail;
}

} // namespace

FreedesktopTrash::FreedesktopTrash(std::string dataHome, std::shared_ptr<Clock> clock, uid_t uid,
                                   Volumes volumes)
    : homeTrash_(FSUtil::appendingPathComponent(FSUtil::standardizedPath(dataHome), "Trash")),
      clock_(std::move(clock)), uid_(uid), volumes_(std::move(volumes)) {
    const Volumes real = systemVolumes();
    // Each lookup is filled in separately, so a caller may supply just one of them.
    if (!volumes_.deviceOf) volumes_.deviceOf = real.deviceOf;
    if (!volumes_.mountPointOf) volumes_.mountPointOf = real.mountPointOf;
}

FreedesktopTrash::Volumes FreedesktopTrash::systemVolumes() {
    Volumes v;
    v.deviceOf = [](const std::string& path) -> std::optional<std::uint64_t> {
        struct stat st;
        // lstat gives the device of a link itself rather than of what it points to, as the link is
        // what would be moved.
        if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
        return static_cast<std::uint64_t>(st.st_dev);
    };
    v.mountPointOf = [](const std::string& path) {
        std::string dir = FSUtil::isDirectory(path) ? path : FSUtil::deletingLastPathComponent(path);
        // Climbs from the item's folder to the first one that is the root of a mount, or to "/".
        while (dir != "/" && !dir.empty()) {
            struct statx sx;
            // The attribute also reveals bind mounts, which can have the same device number as the
            // folder above. The mask tells whether the attribute is reported at all; if not, the
            // device comparison below decides.
            if (::statx(AT_FDCWD, dir.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
                (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
                return dir;
            const std::string parent = FSUtil::deletingLastPathComponent(dir);
            struct stat here, above;
            // A change of device between a folder and its parent marks a mount point:
            // "/media/usb/d" shares its device with "/media/usb", which differs from "/media", so
            // "/media/usb" is returned. A failed stat also ends the climb at the current folder.
            if (::stat(dir.c_str(), &here) != 0 || ::stat(parent.c_str(), &above) != 0 ||
                here.st_dev != above.st_dev)
                return dir;
            dir = parent;
        }
        return std::string("/");
    };
    return v;
}

std::string FreedesktopTrash::percentEncode(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        // Works on bytes, so "é" in UTF-8 becomes "%C3%A9", while slashes stay as they are. strchr
        // also finds the string's terminator, which is why a zero byte is excluded separately
        // below.
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::strchr("-_.!~*'()/", c) != nullptr;
        if (keep && c != '\0') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

// Undoes percentEncode and accepts hex digits in either case. A broken escape makes the whole
// value invalid, so no half-decoded path is returned.
std::optional<std::string> FreedesktopTrash::percentDecode(std::string_view value) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out.push_back(value[i]);
            continue;
        }
        // Both digits must lie inside the value: "%4" has size 2 and fails at index 0, while "%41"
        // has size 3 and gives "A".
        if (i + 2 >= value.size()) return std::nullopt;
        const int hi = hex(value[i + 1]), lo = hex(value[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

// Formats local time to the second, with no zone in the text.
std::string FreedesktopTrash::deletionDate(Date when) {
    const std::time_t t =
        std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(when));
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

std::optional<std::string> FreedesktopTrash::volumeTrash(const std::string& topDir) const {
    const std::string uid = std::to_string(uid_);
    // An administrator-made "$topdir/.Trash" counts only as a real folder with the sticky bit; then each
    // user has a folder of their own in it.
    const std::string shared = FSUtil::appendingPathComponent(topDir, ".Trash");
    struct stat st;
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string mine = FSUtil::appendingPathComponent(shared, uid);
        // Ownership is tested again after mkdir, so a folder just made is used only if it belongs
        // to uid_. If this fails, the search goes on with the user's own folder below.
        if ((isOwnedDirectory(mine, uid_) || (::mkdir(mine.c_str(), 0700) == 0)) &&
            isOwnedDirectory(mine, uid_))
            return mine;
    }
    // For user 1000 on "/media/usb" this is "/media/usb/.Trash-1000". Something already there that
    // is a link or belongs to another user makes mkdir fail, and the volume then has no usable
    // Trash.
    const std::string own = FSUtil::appendingPathComponent(topDir, ".Trash-" + uid);
    if (isOwnedDirectory(own, uid_) || (::mkdir(own.c_str(), 0700) == 0 && isOwnedDirectory(own, uid_)))
        return own;
    return std::nullopt;
}

Expected<FreedesktopTrash::Target, AppError>
FreedesktopTrash::targetFor(const std::string& original, std::uint64_t device, const std::string& name) {
    // The home Trash serves every item on its own file system; its folder may not exist yet.
    std::string existing = homeTrash_;
    // A missing folder has no device to compare, so the nearest existing ancestor stands in for
    // it. Nothing is created until the devices are known to match.
    while (!FSUtil::fileExists(existing) && existing != "/")
        existing = FSUtil::deletingLastPathComponent(existing);
    const auto home = realPath(existing);
    // The path is resolved first because the system's deviceOf does not follow links: a linked
    // data folder must count by the file system it leads to.
    if (home && volumes_.deviceOf(*home) == device) {
        if (!makePrivateDirectories(homeTrash_))
            return unexpected(trashFailure(name, "the Trash folder " + homeTrash_ + " could not be made"));
        return Target{homeTrash_, original};
    }

    const std::string topDir = volumes_.mountPointOf(original);
    const auto trashDir = volumeTrash(topDir);
    if (!trashDir)
        return unexpected(trashFailure(name, "the volume mounted at " + topDir +
                                                 " has no Trash folder of this user and none could be made"));
    // Paths on other volumes are recorded relative to the mount point, as the volume may move.
    std::string value = original;
    // The root already ends in the slash, so only one character goes: "/a" becomes "a". For
    // "/media/usb", 10 characters long, "/media/usb/d/f" is cut at 11 and gives "d/f". A path not
    // below the mount point stays absolute.
    if (topDir == "/")
        value = original.substr(1);
    else if (FSUtil::isPathInside(original, topDir) && original.size() > topDir.size())
        value = original.substr(topDir.size() + 1);
    return Target{*trashDir, value};
}

Expected<FreedesktopTrash::Moved, AppError> FreedesktopTrash::moveToTrash(const ItemAnchor& item) {
    const std::string& name = item.name();
    struct stat st;
    // Also supplies the mode that later tells attemptName whether the item is a folder.
    if (const int err = item.status(st)) return unexpected(trashFailure(name, err));
    // The place the item really leaves: where its open folder is now, whatever path led there.
    const auto folder = item.folderPath();
    if (!folder) return unexpected(trashFailure(name, ENOENT));
    const std::string original = FSUtil::appendingPathComponent(*folder, name);
    const auto device = volumes_.deviceOf(original);
    if (!device) return unexpected(trashFailure(name, errno));

    const auto target = targetFor(original, *device, name);
    if (!target) return unexpected(target.error());
    const std::string files = FSUtil::appendingPathComponent(target->trashDir, "files");
    const std::string info = FSUtil::appendingPathComponent(target->trashDir, "info");
    if (!makePrivateDirectory(files) || !makePrivateDirectory(info))
        return unexpected(trashFailure(name, errno));
    // The Trash's folders are held open too, so the record and the item land in the folders checked here.
    auto filesFd = openFolderWithoutLinks(FSUtil::resolvingSymlinksInPath(files));
    if (!filesFd) return unexpected(trashFailure(name, filesFd.error()));
    auto infoFd = openFolderWithoutLinks(FSUtil::resolvingSymlinksInPath(info));
    if (!infoFd) return unexpected(trashFailure(name, infoFd.error()));

    // The record does not depend on the name chosen in the Trash, so it is built once for all
    // tries.
    const std::string record = "[Trash Info]\nPath=" + percentEncode(target->pathValue) +
                               "\nDeletionDate=" + deletionDate(clock_->now()) + "\n";
    for (int n = 1; n <= kMaxNameAttempts; ++n) {
        const std::string candidate = attemptName(name, n, S_ISDIR(st.st_mode));
        const std::string infoName = candidate + std::string(kInfoSuffix);
        // The info file is made first, exclusively: it reserves the name in the Trash.
        UniqueFd fd(::openat(infoFd->get(), infoName.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd) {
            // Another item holds this name, so the next number is tried.
            if (errno == EEXIST) continue;
            return unexpected(trashFailure(name, errno));
        }
        const bool written = writeAll(fd.get(), record);
        // Saved at once, as closing and unlinking may change errno before it is reported.
        const int writeErr = errno;
        fd.reset();
        if (!written) {
            ::unlinkat(infoFd->get(), infoName.c_str(), 0);
            return unexpected(trashFailure(name, writeErr));
        }
        // The item is named relative to its held folder, so renaming that folder's path meanwhile
        // does not redirect the move. An occupied name in "files" is an error rather than an
        // overwrite.
        const int err = renameNoReplaceAt(item.folder(), name.c_str(), filesFd->get(), candidate.c_str());
        if (err == 0) return Moved{FSUtil::appendingPathComponent(files, candidate), original};
        ::unlinkat(infoFd->get(), infoName.c_str(), 0);
        // The info file of this try is removed before the next name is tried, so it is not left
        // describing someone else's item.
        if (err == EEXIST || err == ENOTEMPTY) continue; // a leftover without its info file
        // Equal device numbers do not rule this out: rename also refuses to cross between two
        // mounts of one file system.
        if (err == EXDEV) return unexpected(trashFailure(name, "the Trash is on another file system"));
        return unexpected(trashFailure(name, err));
    }
    return unexpected(trashFailure(name, "no free name in the Trash"));
}

Expected<void, AppError> FreedesktopTrash::restore(const std::string& trashedPath,
                                                   const std::string& destination) {
    const std::string trashed = FSUtil::standardizedPath(trashedPath);
    const std::string name = FSUtil::lastPathComponent(trashed);
    const std::string files = FSUtil::deletingLastPathComponent(trashed);
    // The layout is checked by folder name alone; the info folder is then expected beside "files".
    if (FSUtil::lastPathComponent(files) != "files")
        return unexpected(AppError::ioFailure(quoted(name) + " is not in a Trash folder"));
    auto failure = [&](int err) {
        return unexpected(
            AppError::ioFailure(quoted(name) + " could not be put back: " + std::strerror(err)));
    };
    // The item is taken from the Trash folder and put into the destination's folder, both opened without
    // following links. The destination is a real path (the Trash records where an item really was), so a
    // link anywhere on it means the place has changed since: nothing is put where the link leads.
    const auto from = ItemAnchor::open(trashed);
    if (!from) return failure(from.error());
    const std::string target = FSUtil::standardizedPath(destination);
    // A destination folder that no longer exists is an error; it is not made again.
    const auto to = openFolderWithoutLinks(FSUtil::deletingLastPathComponent(target));
    if (!to) return failure(to.error());
    const std::string targetName = FSUtil::lastPathComponent(target);
    // An item already at the destination makes this fail, and the trashed item stays where it is
    // with its record intact.
    if (const int err = renameNoReplaceAt(from->folder(), name.c_str(), to->get(), targetName.c_str()))
        return failure(err);
    const auto info = openFolderWithoutLinks(FSUtil::resolvingSymlinksInPath(
        FSUtil::appendingPathComponent(FSUtil::deletingLastPathComponent(files), "info")));
    // Removed only after the item is back, so a failed restore can still look up the original
    // path. The result is ignored: a leftover record does not undo a restore that has worked.
    if (info) ::unlinkat(info->get(), (name + std::string(kInfoSuffix)).c_str(), 0);
    return {};
}

std::optional<std::string> FreedesktopTrash::recordedOriginalPath(const std::string& trashedPath) const {
    const std::string trashed = FSUtil::standardizedPath(trashedPath);
    const std::string files = FSUtil::deletingLastPathComponent(trashed);
    if (FSUtil::lastPathComponent(files) != "files") return std::nullopt;
    const std::string trashDir = FSUtil::deletingLastPathComponent(files);
    const std::string infoPath =
        FSUtil::appendingPathComponent(FSUtil::appendingPathComponent(trashDir, "info"),
                                       FSUtil::lastPathComponent(trashed) + std::string(kInfoSuffix));
    // Reads at most 64 KiB and refuses a link in place of the info file. From here a missing file,
    // an unparsable record, an absent key or a broken escape passes through as an empty optional
    // and ends in the one test below.
    const auto text = readSmallFile(infoPath, std::size_t{64} * 1024, FinalLink::refuse);
    const auto record = text ? DesktopEntry::parse(*text) : std::nullopt;
    const auto raw = record ? record->value("Trash Info", "Path") : std::nullopt;
    const auto value = raw ? percentDecode(*raw) : std::nullopt;
    if (!value || value->empty()) return std::nullopt;
    // An absolute value, as targetFor records for the home Trash, needs no top folder.
    if (value->front() == '/') return FSUtil::standardizedPath(*value);
    // Trash folders of other volumes record paths relative to the volume's top folder: "$topdir/.Trash-$uid"
    // and "$topdir/.Trash/$uid".
    std::string topDir = FSUtil::deletingLastPathComponent(trashDir);
    // "/media/usb/.Trash-1000" gives "/media/usb" in one step; "/media/usb/.Trash/1000" first
    // gives "/media/usb/.Trash" and needs one more. A recorded "d/f" then becomes "/media/usb/d/f"
    // in both cases.
    if (FSUtil::lastPathComponent(topDir) == ".Trash") topDir = FSUtil::deletingLastPathComponent(topDir);
    return FSUtil::standardizedPath(FSUtil::appendingPathComponent(topDir, *value));
}

} // namespace nerul
