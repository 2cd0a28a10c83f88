#pragma once
// A depth-first descent through a folder tree that keeps only a bounded number of folders open, whatever
// the depth: each folder's names are read when it is entered, and when the bound is reached the
// shallowest open folder below the root is closed. A closed folder is opened again, when the descent
// comes back to it, one name at a time from the nearest open folder above it, never through a link, and
// only if it is still the same folder (device and inode); otherwise the descent says so with an error.
//
// Descents that run at the same time can share one bound through an OpenFolderBudget: each holds three
// folders of it while it runs (its root, the current folder and the one being entered) and takes more
// only while the budget has some to spare, closing its own shallowest folders when it has not.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace nerul {

/// A number of open folders shared by descents on several threads. Thread-safe.
class OpenFolderBudget {
public:
    /// Folders open at most across all descents that use the budget (at least 3).
    explicit OpenFolderBudget(std::size_t capacity);
    OpenFolderBudget(const OpenFolderBudget&) = delete;
    OpenFolderBudget& operator=(const OpenFolderBudget&) = delete;

    std::size_t capacity() const { return capacity_; }
    /// Takes `n` folders, waiting while they are not free; false (nothing taken) once `stop` is requested.
    bool take(std::size_t n, std::stop_token stop);
    /// Takes one folder when one is free, without waiting.
    bool tryTake();
    void give(std::size_t n);
    /// Folders taken right now.
    std::size_t inUse() const { return used_.load(); }

private:
    bool takeNow(std::size_t n);

    const std::size_t capacity_;
    std::atomic<std::size_t> used_{0};
    std::atomic<int> waiting_{0};
    std::mutex m_;
    std::condition_variable_any freed_;
};

class FolderDescent {
public:
    /// Folders kept open at most, the root included (at least 2).
    static constexpr std::size_t defaultMaxOpen = 64;

    /// Folders needed by one descent at least: its root, the current folder and the one being entered.
    static constexpr std::size_t minimumShare = 3;

    /// With a budget, the descent also keeps within what the budget gives it (and `stop` ends a wait
    /// for its share with ECANCELED).
    explicit FolderDescent(std::size_t maxOpen = defaultMaxOpen, OpenFolderBudget* budget = nullptr,
                           std::stop_token stop = {});
    ~FolderDescent();
    FolderDescent(const FolderDescent&) = delete;
    FolderDescent& operator=(const FolderDescent&) = delete;

    /// Enters the folder at `path` (a link there is not followed) as the root; 0, or the errno of the
    /// failure. With `expected` set, the opened folder must have that device and inode (ESTALE if not).
    /// A relative `path` is taken from the open folder `at`.
    int enterRoot(const std::string& path, const struct stat* expected = nullptr, int at = AT_FDCWD);
    /// Enters the folder `name` of the current folder (a link is not followed); 0, or an errno.
    int enter(const char* name);
    /// Leaves the current folder, returning to its parent (nothing when the descent is over).
    void leave();

    /// Folders entered and not left: 0 when the descent is over.
    std::size_t depth() const { return frames_.size(); }
    /// The next name of the current folder not handed out yet, or nullptr when all were.
    const char* nextName();
    /// The current folder's name in its parent (the root: its path as given).
    const std::string& currentName() const { return frames_.back().name; }
    /// The current folder's device.
    dev_t device() const { return frames_.back().device; }
    /// The current folder's descriptor, opened again when it was closed; a negative errno when that
    /// fails (the folder is gone, or another item took its place).
    int folder();
    /// Folders open right now (for tests of the bound).
    std::size_t openCount() const { return open_; }

private:
    struct Frame {
        std::string name;
        dev_t device = 0;
        ino_t inode = 0;
        int fd = -1;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    int push(int fd, std::string name, const struct stat* expected);
    void keepWithinBound(std::size_t keepFrom);
    bool makeRoom(std::size_t keepFrom);
    void closeFrame(Frame& f);
    void closeAll();

    std::size_t maxOpen_;
    OpenFolderBudget* budget_;
    std::stop_token stop_;
    std::size_t held_ = 0; ///< folders taken from the budget (at least minimumShare while any is open)
    std::vector<Frame> frames_;
    std::size_t open_ = 0;
    std::size_t shallowestOpen_ = 1; ///< no folder between the root and this index is open
};

} // namespace nerul
