/*
 * Measures folder trees and answers questions about paths, some from the disk and some from the
 * text alone. A measurement goes from sizeAndCount or sizeCountAndNewestMTime into walkTree, which
 * settles a single item itself and gives a folder to walkFolder. That runs one Walker on the
 * folder and, with a pool, a further walk for each sub-folder handed back, then adds up the totals
 * once the group has finished. A stop request or a callback that returns false ends the
 * measurement with a cancelled error. resolvingSymlinksInPath builds on the textual path helpers
 * and reads one link at a time.
 */
#include "Core/FSUtil.h"

#include "Core/FolderDescent.h"
#include "Core/WorkPool.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nerul::FSUtil {

namespace {

Date dateOf(const struct timespec& ts) {
    return Date{std::chrono::duration_cast<Date::duration>(std::chrono::seconds(ts.tv_sec) +
                                                           std::chrono::nanoseconds(ts.tv_nsec))};
}

// How many levels below a measured folder are walked as pieces of their own when a pool is given.
constexpr int kSplitLevels = 2;

// st_blocks counts units of 512 bytes whatever the file system's block size is: a 1-byte file that
// occupies 8 of them is 1 in logical mode and 4096 otherwise.
std::int64_t sizeOf(const struct stat& st, SizeMode mode) {
    return mode == SizeMode::logical ? static_cast<std::int64_t>(st.st_size)
                                     : static_cast<std::int64_t>(st.st_blocks) * 512;
}

// What one walk adds up.
struct Totals {
    std::int64_t size = 0;
    std::int64_t count = 0;
    std::int64_t unreadable = 0;
    std::optional<std::int64_t> newest; // whole seconds since 1970

    void add(const Totals& o) {
        size += o.size;
        count += o.count;
        unreadable += o.unreadable;
        // An unset newest on the other side changes nothing, so folders without regular files do
        // not disturb the result.
        if (o.newest && (!newest || *o.newest > *newest)) newest = o.newest;
    }
};

// A sub-folder met at the top of a walk, walked on its own (by a worker of the pool).
struct Branch {
    std::string name;
    // Read while the parent was listed; it becomes the root status of the branch's own walk.
    struct stat st;
};

// Walks one folder tree on one thread, adding to totals as it goes. It keeps a reference to the
// callback, which must outlive it.
class Walker {
public:
    Walker(SizeMode mode, const ProgressCallback& cb, std::stop_token stop, bool trackNewest,
           OpenFolderBudget* budget)
        : mode_(mode), cb_(cb), stop_(stop), trackNewest_(trackNewest),
          descent_(FolderDescent::defaultMaxOpen, budget, std::move(stop)) {}

    enum class End { done, cancelled, failed };

    // An unreadable root or sub-folder is passed over; a folder that can no longer be reached (no
    // descriptor left, or replaced while it was walked) fails the walk, so nothing is undercounted in
    // silence. `prefix` is the root's path relative to the item measured (empty for the item itself).
    // With `branches`, the root's sub-folders are not entered but handed back there, for walks of their
    // own.
    End run(const std::string& root, const struct stat& rootStat, const std::string& prefix,
            std::vector<Branch>* branches = nullptr) {
        rel_ = prefix;
        if (const int err = descent_.enterRoot(root, &rootStat)) {
            if (err == ECANCELED) return End::cancelled;
            // A piece's root must fail here just as it would have failed in enter during an
            // unsplit walk. For the item itself, whose prefix is empty, the same error only counts
            // as unreadable.
            if (!prefix.empty() && isFatal(err)) return fail(err, nullptr);
            if (err != ENOENT) ++totals.unreadable;
            return End::done;
        }
        // The mount boundary for the whole walk. A branch has passed the same device test before
        // being handed back, so a piece compares against the same device as its parent.
        const dev_t device = rootStat.st_dev;
        while (descent_.depth() > 0) {
            const char* name = descent_.nextName();
            if (!name) {
                descent_.leave();
                popRelative();
                continue;
            }
            const int dirfd = descent_.folder();
            // A negative result is an errno value with its sign flipped.
            if (dirfd < 0) return fail(-dirfd, name);
            struct stat st;
            if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // An item that vanished between the listing and this call is not an error and is
                // left out.
                if (errno != ENOENT) ++totals.unreadable;
                continue;
            }
            // Links, sockets, devices and pipes match neither case below, so they add neither size
            // nor count.
            if (S_ISREG(st.st_mode)) {
                ++totals.count;
                totals.size += sizeOf(st, mode_);
                if (trackNewest_ && (!totals.newest || st.st_mtim.tv_sec > *totals.newest))
                    totals.newest = st.st_mtim.tv_sec;
                // Looking at the clock and the stop token for each file would be wasteful, so it
                // is done at every 64th file counted by this walker.
                if (totals.count % 64 == 0 && !checkpoint(name)) return End::cancelled;
            } else if (S_ISDIR(st.st_mode)) {
                if (st.st_dev != device) continue; // another mounted file system
                // Depth 1 means only the root is open, so just its direct sub-folders are handed
                // back.
                if (branches && descent_.depth() == 1) {
                    branches->push_back(Branch{name, st});
                    continue;
                }
                const int err = descent_.enter(name);
                if (err == ECANCELED) return End::cancelled;
                if (isFatal(err)) return fail(err, name);
                if (err != 0) { // unreadable: passed over, and counted
                    if (err != ENOENT) ++totals.unreadable;
                    continue;
                }
                // Remembers the length before the name is added, for popRelative. Entering "b"
                // from "a" stores 1 and makes "a/b"; leaving cuts back to 1 character. Each
                // successful enter needs exactly one mark.
                marks_.push_back(rel_.size());
                if (!rel_.empty()) rel_.push_back('/');
                rel_ += name;
            }
        }
        return End::done;
    }

    Totals totals;
    std::string failure;

private:
    static bool isFatal(int err) { return err == EMFILE || err == ENFILE || err == ENOMEM || err == ESTALE; }

    // The message starts with the path relative to the item measured, so a failure from a piece
    // reads the same as one from a single walk.
    End fail(int err, const char* name) {
        failure = (name ? relative(name) : rel_) + ": " + std::strerror(err);
        return End::failed;
    }

    void popRelative() {
        // The root has no mark, so leaving it keeps the prefix.
        if (marks_.empty()) return;
        rel_.resize(marks_.back());
        marks_.pop_back();
    }

    std::string relative(const char* name) const {
        std::string path = rel_;
        if (!path.empty()) path.push_back('/');
        path += name;
        return path;
    }

    // Returns false to end the walk, either on a stop request or because the callback said so.
    // Reports are at least 120 ms apart within one walker; the first checkpoint reports at once,
    // since lastReport_ is still unset.
    bool checkpoint(const char* name) {
        if (stop_.stop_requested()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (lastReport_ && now - *lastReport_ < std::chrono::milliseconds(120)) return true;
        lastReport_ = now;
        if (!cb_) return true;
        return cb_(relative(name));
    }

    SizeMode mode_;
    const ProgressCallback& cb_;
    std::stop_token stop_;
    bool trackNewest_;
    FolderDescent descent_;
    std::string rel_;
    std::vector<std::size_t> marks_;
    std::optional<std::chrono::steady_clock::time_point> lastReport_;
};

// How a walk ended and what it counted.
struct Outcome {
    Walker::End end = Walker::End::done;
    Totals totals;
    std::string failure;
};

// Walks the folder `path` (relative to the item: `prefix`). With a pool that has workers, and while
// `splits` allows, the folder's sub-folders are walked as pieces of their own, alongside; the outcome is
// the one a single walk would give: the same totals, and the first failure in listing order.
Outcome walkFolder(const std::string& path, const struct stat& st, const std::string& prefix, int splits,
                   SizeMode mode, const ProgressCallback& cb, std::stop_token stop, bool trackNewest,
                   const WalkResources& with) {
    // Without workers the sub-folders are entered by the one walker, and branches stays empty.
    const bool split = splits > 0 && with.pool && with.pool->workers() > 0;
    std::vector<Branch> branches;
    Outcome out;
    {
        Walker w(mode, cb, stop, trackNewest, with.folders);
        out.end = w.run(path, st, prefix, split ? &branches : nullptr);
        out.totals = w.totals;
        out.failure = std::move(w.failure);
    } // the walker's folders go back before the pieces need theirs
    if (out.end != Walker::End::done || branches.empty()) return out;

    // A folder with many sub-folders gives enough pieces; one with few is split a level deeper.
    const int deeper = branches.size() >= 2 * with.pool->workers() ? 0 : splits - 1;
    // Sized before any task starts, so each task writes only its own slot and needs no lock, and
    // no slot moves.
    std::vector<Outcome> parts(branches.size());
    {
        WorkPool::Group group(with.pool);
        for (std::size_t i = 0; i < branches.size(); ++i) {
            // The tasks refer to this function's locals, so the group has to be waited for before
            // any return below.
            group.add([&, i] {
                const Branch& b = branches[i];
                parts[i] = walkFolder(appendingPathComponent(path, b.name), b.st,
                                      prefix.empty() ? b.name : prefix + "/" + b.name, deeper, mode, cb, stop,
                                      trackNewest, with);
            });
        }
        group.wait();
    }
    // Cancellation is looked for in all pieces before any failure is reported, so a cancelled
    // measurement never shows up as an I/O error.
    for (auto& part : parts) {
        if (part.end == Walker::End::cancelled || stop.stop_requested()) {
            out.end = Walker::End::cancelled;
            return out;
        }
    }
    for (auto& part : parts) {
        // The text already carries the piece's prefix, so the outcome is passed up as it is.
        if (part.end == Walker::End::failed) return part;
        out.totals.add(part.totals);
    }
    return out;
}

// Result is SizeCount or SizeCountNewest; the requires checks fill newest only in a type that has
// it.
template <class Result>
Expected<Result, AppError> walkTree(const std::string& path, SizeMode mode, const ProgressCallback& cb,
                                    std::stop_token stop, bool trackNewest, const WalkResources& with) {
    if (stop.stop_requested()) return unexpected(AppError::cancelled());
    struct stat st;
    // A path whose status cannot be read gives an empty result, not an error. A link is measured
    // itself, not its target.
    if (::lstat(path.c_str(), &st) != 0) return Result{};
    if (!S_ISDIR(st.st_mode)) {
        Result r;
        r.size = sizeOf(st, mode);
        r.count = 1;
        if constexpr (requires { r.newest; }) r.newest = dateOf(st.st_mtim);
        return r;
    }
    // Pieces of one measurement report progress from several threads; the caller's callback is asked
    // one at a time.
    std::mutex reporting;
    // The lock is held during the callback, so a slow one also holds up other pieces that want to
    // report.
    const ProgressCallback serialized = [&](std::string_view relative) {
        std::lock_guard g(reporting);
        return cb(relative);
    };
    const bool parallel = with.pool && with.pool->workers() > 0;
    // An empty callback is passed on unwrapped, because checkpoint tests for emptiness and the
    // wrapper would hide it and then throw when called.
    Outcome o = walkFolder(path, st, "", kSplitLevels, mode, cb && parallel ? serialized : cb, stop, trackNewest,
                           with);
    switch (o.end) {
    case Walker::End::cancelled:
        return unexpected(AppError::cancelled());
    case Walker::End::failed:
        return unexpected(AppError::ioFailure(o.failure));
    case Walker::End::done:
        break;
    }
    Result r;
    r.size = o.totals.size;
    r.count = o.totals.count;
    r.unreadable = o.totals.unreadable;
    if constexpr (requires { r.newest; }) {
        // Stays unset when the tree holds no regular file.
        if (o.totals.newest)
            r.newest = Date{std::chrono::duration_cast<Date::duration>(std::chrono::seconds(*o.totals.newest))};
    }
    return r;
}

} // namespace

// The date of a link is its own, not its target's.
std::optional<Date> modifiedDate(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return dateOf(st.st_mtim);
}

std::string userTempDir() {
    std::string dir;
    if (const char* t = std::getenv("TMPDIR"); t && *t) dir = t;
    else dir = "/tmp";
    // The result always ends in a slash, so a name can be appended directly: "/var/x" gives
    // "/var/x/".
    if (dir.back() != '/') dir.push_back('/');
    return dir;
}

// Follows links, so a link to a folder counts as one; isRealDirectory says no to it.
bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRealDirectory(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Calls `f(name, isDirectory)` for each entry of the folder that is not a link, in listing order.
template <class F>
void forEachChild(const std::string& folder, F&& f) {
    DIR* d = ::opendir(folder.c_str());
    // A folder that cannot be opened looks the same to the caller as an empty one.
    if (!d) return;
    const int dfd = ::dirfd(d);
    while (const dirent* ent = ::readdir(d)) {
        const char* name = ent->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        // The listing's own entry type tells a link from the rest; only a file system that leaves it out
        // costs a status read per entry.
        if (ent->d_type == DT_LNK) continue;
        bool isFolder = ent->d_type == DT_DIR;
        if (ent->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(st.st_mode)) continue;
            } else if (::fstatat(dfd, name, &st, 0) != 0) {
                continue; // nothing exists there
            }
            isFolder = S_ISDIR(st.st_mode);
        }
        // The name lives in the directory stream's buffer, which the next readdir may overwrite,
        // so f must copy what it keeps.
        f(name, isFolder);
    }
    ::closedir(d);
}

} // namespace

std::vector<std::string> children(const std::string& folder) {
    std::vector<std::string> out;
    forEachChild(folder, [&](const char* name, bool) { out.push_back(appendingPathComponent(folder, name)); });
    return out;
}

std::vector<ChildEntry> childEntries(const std::string& folder) {
    std::vector<ChildEntry> out;
    forEachChild(folder, [&](const char* name, bool isFolder) {
        out.push_back(ChildEntry{appendingPathComponent(folder, name), isFolder});
    });
    return out;
}

Expected<SizeCount, AppError> sizeAndCount(const std::string& path, SizeMode mode, const ProgressCallback& cb,
                                           std::stop_token stop, const WalkResources& with) {
    return walkTree<SizeCount>(path, mode, cb, std::move(stop), false, with);
}

Expected<SizeCountNewest, AppError> sizeCountAndNewestMTime(const std::string& path, SizeMode mode,
                                                            const ProgressCallback& cb, std::stop_token stop,
                                                            const WalkResources& with) {
    return walkTree<SizeCountNewest>(path, mode, cb, std::move(stop), true, with);
}

// Trailing slashes do not count: "/a/b/" gives "b", and "///" gives "/".
std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives an empty string.
std::string deletingLastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

// Joins with one slash, even if the component starts with some. An empty base yields an absolute
// path: "" and "x" give "/x".
std::string appendingPathComponent(std::string_view base, std::string_view component) {
    std::string out(base);
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    if (out.empty() || out.back() != '/') out.push_back('/');
    out += component;
    return out;
}

std::string pathExtension(std::string_view path) {
    const std::string name = lastPathComponent(path);
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension: ".profile" has none, while "a.tar.gz"
    // has "gz".
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot + 1);
}

std::string deletingPathExtension(std::string_view path) {
    const std::string ext = pathExtension(path);
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (ext.empty()) return p;
    // Trailing slashes are gone by now, so the extension is the very end of p. For "/d/a.txt/"
    // that leaves 8 characters, less 3 and the dot: "/d/a".
    return p.substr(0, p.size() - ext.size() - 1);
}

namespace {
// True when `path` has no empty, "." or ".." component and no trailing slash: it is standard already.
bool isStandard(std::string_view path) {
    // An empty path is not standard, because standardizedPath turns it into ".".
    if (path.empty() || path == "/") return !path.empty();
    if (path.back() == '/') return false;
    std::size_t start = path.front() == '/' ? 1 : 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const auto part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}
} // namespace

// Works on the text alone, without looking at links. "/a/./b//../c" becomes "/a/c", and "a/.."
// becomes ".".
std::string standardizedPath(std::string_view path) {
    if (isStandard(path)) return std::string(path);
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        const auto slash = path.find('/', i);
        const auto part = path.substr(i, slash == std::string_view::npos ? std::string_view::npos : slash - i);
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            // A ".." removes the name before it. With nothing to remove, it is dropped at the root
            // ("/../x" is "/x") but kept in a relative path ("../../x" stays).
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!absolute) parts.push_back(part);
        } else {
            parts.push_back(part);
        }
        if (slash == std::string_view::npos) break;
        i = slash + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) out.push_back('/');
        out += parts[k];
    }
    if (out.empty()) out = absolute ? "/" : ".";
    return out;
}

bool isPathInside(std::string_view path, std::string_view prefix) {
    while (prefix.size() > 1 && prefix.back() == '/') prefix.remove_suffix(1);
    // The general test below would look for a slash after the prefix's own, and so refuse "/etc".
    if (prefix == "/") return !path.empty() && path.front() == '/';
    if (path.size() < prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    // The match must end at a component boundary: "/a/bc" is not inside "/a/b", but "/a/b" is
    // inside itself.
    return path.size() == prefix.size() || path[prefix.size()] == '/';
}

std::string homeRelative(std::string_view path, std::string_view home) {
    while (home.size() > 1 && home.back() == '/')
        home.remove_suffix(1);
    // A home of "/" would turn "/etc" into "~etc", and an empty one would match every absolute
    // path.
    if (home.empty() || home == "/" || !isPathInside(path, home)) return std::string(path);
    return "~" + std::string(path.substr(home.size()));
}

// Follows links, so a dangling link does not exist here, though itemExists finds it.
bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool itemExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool isSymlink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isExecutableFile(const std::string& path) {
    struct stat st;
    // Folders can carry the execute permission too, hence the test for a regular file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string homeDirectory() {
    // An empty HOME counts as unset, and the user database is asked instead.
    if (const char* h = std::getenv("HOME"); h && *h) return standardizedPath(h);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

} // namespace nerul::FSUtil

namespace nerul::FSUtil {

std::string resolvingSymlinksInPath(std::string_view input) {
    // One readlink per component, like the C library's realpath: it tells a link (its target), an
    // existing item that is no link (EINVAL) and a component that cannot be examined (any other error).
    std::string path = standardizedPath(input);
    // A relative path is only standardized; its links are not resolved.
    if (path.empty() || path.front() != '/') return path;
    std::string resolved;
    resolved.reserve(path.size() + 32);
    // Bounds links that point at each other. After 40 have been followed, further ones are kept as
    // ordinary components, so the loop ends.
    int hops = 0;
    std::size_t i = 1;
    char target[PATH_MAX];
    while (i < path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        // Where the link's parent ends, needed for a relative target. In "/a/l/x" with l pointing
        // to "../b", it is 2, and the new path "/a/../b/x" becomes "/b/x".
        const std::size_t parentEnd = resolved.size();
        resolved.push_back('/');
        resolved.append(path, i, slash - i);
        const ssize_t n = ::readlink(resolved.c_str(), target, sizeof target);
        // readlink adds no terminating null and cuts a long target silently, so a completely
        // filled buffer is not trusted as a whole target.
        if (n > 0 && static_cast<std::size_t>(n) < sizeof target && hops < 40) {
            ++hops;
            std::string next;
            if (target[0] == '/') {
                next.assign(target, static_cast<std::size_t>(n));
            } else {
                next.assign(resolved, 0, parentEnd);
                next.push_back('/');
                next.append(target, static_cast<std::size_t>(n));
            }
            if (slash < path.size()) next.append(path, slash, std::string::npos);
            path = standardizedPath(next);
            // Starts again from the root, since the target may itself pass through links.
            resolved.clear();
            i = 1;
            continue;
        }
        if (n < 0 && errno != EINVAL) { // missing or unreadable: the rest stays as written
            resolved.append(path, slash, std::string::npos);
            break;
        }
        i = slash + 1;
    }
    // The path was "/" and the loop never ran.
    if (resolved.empty()) resolved = "/";
    // On macOS, "/tmp" is a link into "/private". Dropping those 8 characters turns
    // "/private/tmp/x" into "/tmp/x", but only if an item exists under the shorter path.
    if (resolved.rfind("/private/", 0) == 0) {
        const std::string shortened = resolved.substr(8);
        if (itemExists(shortened)) return shortened;
    }
    return resolved;
}

} // namespace nerul::FSUtil
