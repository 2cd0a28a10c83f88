#include "Core/FSUtil.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <chrono>
#include <climits>
#include <cstdlib>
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

std::int64_t sizeOf(const struct stat& st, SizeMode mode) {
    return mode == SizeMode::logical ? static_cast<std::int64_t>(st.st_size)
                                     : static_cast<std::int64_t>(st.st_blocks) * 512;
}

// Threads that help the walks of large trees. They are made on first use and live as long as the process;
// a walk hands them "help" jobs, and a job whose walk has already ended returns at once.
class HelperPool {
public:
    static HelperPool& shared() {
        static HelperPool* pool = new HelperPool(); // never destroyed: its threads may outlive static data
        return *pool;
    }
    /// Helper threads besides the walking thread: one per processor beyond the first, 1 to 7.
    unsigned size() const { return size_; }
    void submit(std::function<void()> job) {
        {
            std::lock_guard g(m_);
            jobs_.push_back(std::move(job));
        }
        cv_.notify_one();
    }

private:
    HelperPool() : size_(std::clamp(std::thread::hardware_concurrency(), 2u, 8u) - 1) {
        for (unsigned i = 0; i < size_; ++i)
            std::thread([this] { serve(); }).detach();
    }
    void serve() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock l(m_);
                cv_.wait(l, [&] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    unsigned size_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
};

// Walks a tree on the calling thread and, once it has grown past a few hundred entries, on the helper
// threads too: folders waiting to be listed are shared on one stack (the most recently found first, so the
// walk stays depth-first and few folders are open at a time). Each folder stays open while folders found in
// it wait, so every folder is opened relative to its parent, never through a path.
class Walker : public std::enable_shared_from_this<Walker> {
public:
    Walker(SizeMode mode, const ProgressCallback& cb, std::stop_token stop, bool trackNewest)
        : mode_(mode), cb_(cb), stop_(std::move(stop)), trackNewest_(trackNewest) {}

    // Returns false when the walk was cancelled.
    bool run(const std::string& root, dev_t dev) {
        dev_ = dev;
        const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return true;
        DIR* d = ::fdopendir(fd);
        if (!d) {
            ::close(fd);
            return true;
        }
        {
            std::lock_guard g(m_);
            ++working_; // the calling thread
        }
        Totals mine;
        std::vector<Task> found;
        list(std::make_shared<Folder>(d, std::string()), mine, found);
        finishTask(found);
        work(mine);
        // The helpers that joined have left once `working_` is 0; the rest find the walk over.
        std::unique_lock l(m_);
        doneCv_.wait(l, [&] { return working_ == 0; });
        return !cancelled_;
    }

    std::int64_t size = 0;
    std::int64_t count = 0;
    std::optional<std::int64_t> newest; // whole seconds since 1970

private:
    struct Folder {
        Folder(DIR* dir, std::string relative) : d(dir), rel(std::move(relative)) {}
        ~Folder() { ::closedir(d); }
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;
        DIR* d;
        std::string rel; // relative to the root; empty for the root
    };
    struct Task {
        std::shared_ptr<Folder> parent;
        std::string name;
    };
    struct Totals {
        std::int64_t size = 0;
        std::int64_t count = 0;
        std::optional<std::int64_t> newest;
    };

    // Entries a walk lists before it asks for help.
    static constexpr std::int64_t helpThreshold = 512;

    void help() {
        {
            std::lock_guard g(m_);
            if (over_) return;
            ++working_;
        }
        Totals mine;
        work(mine);
    }

    // Lists folders from the stack until none is left and no thread is listing one (or the walk is
    // cancelled), then adds this thread's totals and leaves.
    void work(Totals& mine) {
        std::vector<Task> found;
        for (;;) {
            Task task;
            {
                std::unique_lock l(m_);
                cv_.wait(l, [&] { return cancelled_ || !stack_.empty() || listing_ == 0; });
                if (cancelled_ || stack_.empty()) {
                    over_ = true;
                    size += mine.size;
                    count += mine.count;
                    if (mine.newest && (!newest || *mine.newest > *newest)) newest = mine.newest;
                    --working_;
                    cv_.notify_all();
                    doneCv_.notify_all();
                    return;
                }
                task = std::move(stack_.back());
                stack_.pop_back();
                ++listing_;
            }
            if (stop_.stop_requested()) {
                cancel();
            } else {
                const int dirfd = ::dirfd(task.parent->d);
                const int fd = ::openat(dirfd, task.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0) {
                    if (DIR* d = ::fdopendir(fd)) {
                        std::string rel = task.parent->rel;
                        if (!rel.empty()) rel.push_back('/');
                        rel += task.name;
                        task.parent.reset();
                        list(std::make_shared<Folder>(d, std::move(rel)), mine, found);
                    } else {
                        ::close(fd);
                    }
                }
            }
            finishTask(found);
        }
    }

    // Hands the folders found to the stack and asks for help once the walk is large enough.
    void finishTask(std::vector<Task>& found) {
        unsigned ask = 0;
        {
            std::lock_guard g(m_);
            --listing_;
            for (auto& t : found)
                stack_.push_back(std::move(t));
            if (!asked_ && entries_ >= helpThreshold && stack_.size() > 1) {
                asked_ = true;
                ask = HelperPool::shared().size();
            }
        }
        found.clear();
        cv_.notify_all();
        for (unsigned i = 0; i < ask; ++i)
            HelperPool::shared().submit([self = shared_from_this()] { self->help(); });
    }

    void list(const std::shared_ptr<Folder>& folder, Totals& mine, std::vector<Task>& found) {
        const int dirfd = ::dirfd(folder->d);
        std::int64_t listed = 0;
        while (const dirent* ent = ::readdir(folder->d)) {
            const char* name = ent->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            ++listed;
            struct stat st;
            if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISREG(st.st_mode)) {
                ++mine.count;
                mine.size += sizeOf(st, mode_);
                if (trackNewest_ && (!mine.newest || st.st_mtim.tv_sec > *mine.newest))
                    mine.newest = st.st_mtim.tv_sec;
                if (mine.count % 64 == 0 && !checkpoint(folder->rel, name)) {
                    cancel();
                    break;
                }
            } else if (S_ISDIR(st.st_mode)) {
                if (st.st_dev != dev_) continue; // another mounted file system
                found.push_back(Task{folder, name});
            }
        }
        std::lock_guard g(m_);
        entries_ += listed;
    }

    void cancel() {
        std::lock_guard g(m_);
        cancelled_ = true;
    }

    bool checkpoint(const std::string& rel, const char* name) {
        if (stop_.stop_requested()) return false;
        std::lock_guard g(progressM_);
        const auto now = std::chrono::steady_clock::now();
        if (lastReport_ && now - *lastReport_ < std::chrono::milliseconds(120)) return true;
        lastReport_ = now;
        if (!cb_) return true;
        std::string path = rel;
        if (!path.empty()) path.push_back('/');
        path += name;
        return cb_(path);
    }

    SizeMode mode_;
    const ProgressCallback& cb_;
    std::stop_token stop_;
    bool trackNewest_;
    dev_t dev_ = 0;

    std::mutex m_;
    std::condition_variable cv_;     // the stack changed, or the walk ended
    std::condition_variable doneCv_; // a thread left
    std::vector<Task> stack_;
    int listing_ = 1; // threads listing a folder; the root's listing counts from the start
    int working_ = 0; // threads inside the walk
    std::int64_t entries_ = 0;
    bool asked_ = false;
    bool over_ = false;
    bool cancelled_ = false;

    std::mutex progressM_;
    std::optional<std::chrono::steady_clock::time_point> lastReport_;
};

template <class Result>
Expected<Result, AppError> walkTree(const std::string& path, SizeMode mode, const ProgressCallback& cb,
                                    std::stop_token stop, bool trackNewest) {
    if (stop.stop_requested()) return unexpected(AppError::cancelled());
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return Result{};
    if (!S_ISDIR(st.st_mode)) {
        Result r;
        r.size = sizeOf(st, mode);
        r.count = 1;
        if constexpr (requires { r.newest; }) r.newest = dateOf(st.st_mtim);
        return r;
    }
    const auto w = std::make_shared<Walker>(mode, cb, std::move(stop), trackNewest);
    if (!w->run(path, st.st_dev)) return unexpected(AppError::cancelled());
    Result r;
    r.size = w->size;
    r.count = w->count;
    if constexpr (requires { r.newest; }) {
        if (w->newest) r.newest = Date{std::chrono::duration_cast<Date::duration>(std::chrono::seconds(*w->newest))};
    }
    return r;
}

} // namespace

std::optional<Date> modifiedDate(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return dateOf(st.st_mtim);
}

std::string userTempDir() {
    std::string dir;
    if (const char* t = std::getenv("TMPDIR"); t && *t) dir = t;
    else dir = "/tmp";
    if (dir.back() != '/') dir.push_back('/');
    return dir;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRealDirectory(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> children(const std::string& folder) {
    std::vector<std::string> out;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return out;
    const int dfd = ::dirfd(d);
    while (const dirent* ent = ::readdir(d)) {
        const char* name = ent->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        // The listing's own entry type tells a link from the rest; only a file system that leaves it out
        // costs a status read per entry.
        if (ent->d_type == DT_LNK) continue;
        if (ent->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(st.st_mode)) continue;
            } else if (::fstatat(dfd, name, &st, 0) != 0) {
                continue; // nothing exists there
            }
        }
        out.push_back(appendingPathComponent(folder, name));
    }
    ::closedir(d);
    return out;
}

Expected<SizeCount, AppError> sizeAndCount(const std::string& path, SizeMode mode, const ProgressCallback& cb,
                                           std::stop_token stop) {
    return walkTree<SizeCount>(path, mode, cb, std::move(stop), false);
}

Expected<SizeCountNewest, AppError> sizeCountAndNewestMTime(const std::string& path, SizeMode mode,
                                                            const ProgressCallback& cb, std::stop_token stop) {
    return walkTree<SizeCountNewest>(path, mode, cb, std::move(stop), true);
}

std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string deletingLastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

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
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot + 1);
}

std::string deletingPathExtension(std::string_view path) {
    const std::string ext = pathExtension(path);
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (ext.empty()) return p;
    return p.substr(0, p.size() - ext.size() - 1);
}

namespace {
// True when `path` has no empty, "." or ".." component and no trailing slash: it is standard already.
bool isStandard(std::string_view path) {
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
    if (prefix == "/") return !path.empty() && path.front() == '/';
    if (path.size() < prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    return path.size() == prefix.size() || path[prefix.size()] == '/';
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool itemExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string homeDirectory() {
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
    if (path.empty() || path.front() != '/') return path;
    std::string resolved;
    resolved.reserve(path.size() + 32);
    int hops = 0;
    std::size_t i = 1;
    char target[PATH_MAX];
    while (i < path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        const std::size_t parentEnd = resolved.size();
        resolved.push_back('/');
        resolved.append(path, i, slash - i);
        const ssize_t n = ::readlink(resolved.c_str(), target, sizeof target);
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
    if (resolved.empty()) resolved = "/";
    if (resolved.rfind("/private/", 0) == 0) {
        const std::string shortened = resolved.substr(8);
        if (itemExists(shortened)) return shortened;
    }
    return resolved;
}

} // namespace nerul::FSUtil
