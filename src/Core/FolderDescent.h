#pragma once
// A depth-first descent through a folder tree that keeps only a bounded number of folders open, whatever
// the depth: each folder's names are read when it is entered, and when the bound is reached the
// shallowest open folder below the root is closed. A closed folder is opened again, when the descent
// comes back to it, one name at a time from the nearest open folder above it, never through a link, and
// only if it is still the same folder (device and inode); otherwise the descent says so with an error.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace nerul {

class FolderDescent {
public:
    /// Folders kept open at most, the root included (at least 2).
    static constexpr std::size_t defaultMaxOpen = 64;

    explicit FolderDescent(std::size_t maxOpen = defaultMaxOpen);
    ~FolderDescent();
    FolderDescent(const FolderDescent&) = delete;
    FolderDescent& operator=(const FolderDescent&) = delete;

    /// Enters the folder at `path` (a link there is not followed) as the root; 0, or the errno of the
    /// failure. With `expected` set, the opened folder must have that device and inode (ESTALE if not).
    int enterRoot(const std::string& path, const struct stat* expected = nullptr);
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
    void closeFrame(Frame& f);

    std::size_t maxOpen_;
    std::vector<Frame> frames_;
    std::size_t open_ = 0;
    std::size_t shallowestOpen_ = 1; ///< no folder between the root and this index is open
};

} // namespace nerul
