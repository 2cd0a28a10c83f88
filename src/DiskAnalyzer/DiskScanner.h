#pragma once
// The disk scanner: walks one folder, or a whole volume given by its mount point, into a FileNode size
// tree. Every folder and every file of 256 KiB or more gets a node; smaller files are folded into their
// folder's own size and count; a few known bulky folders directly inside the home folder, its Library,
// "/Library" and "/" are sized in one flat pass instead of being expanded.
//
// Sizes are blocks allocated on disk, as `du -x` counts them: every folder's own blocks count in its size
// and in every size above it, so do a symbolic link's own blocks (in its folder's, as a small file's), and
// a file with several hard links counts once per scan, for the name a breadth-first walk meets first; its
// other names count as empty files (no node, one item each).
//
// The walk never follows symbolic links (they are no items and get no node; each folder counts its own)
// and never enters another mounted file system. It may list folders on several threads; the tree (each
// folder's children in listing order), the counts and the events are the same as those of a single
// breadth-first walk.

#include "Core/Clock.h"
#include "Core/EventStream.h"
#include "DiskAnalyzer/FileNode.h"
#include "Platform/WalkFileSystem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

namespace nerul {

namespace DiskScanEvents {
struct Progress {
    std::string currentPath;
    std::int64_t bytesFound = 0;
    std::int64_t filesFound = 0;
};
struct Completed {
    FileNodePtr root;
    std::int64_t totalBytes = 0;
    std::int64_t fileCount = 0;
    std::int64_t folderCount = 0;
};
struct Partial {
    std::string reason;
    std::int64_t totalBytes = 0;
    std::int64_t fileCount = 0;
    /// The folders that could not be listed (the count the reason names).
    std::int64_t skippedFolders = 0;
};
struct Failed {
    std::string message;
};
struct Started {};
struct Cancelled {};
} // namespace DiskScanEvents

using DiskScanEvent =
    std::variant<DiskScanEvents::Progress, DiskScanEvents::Completed, DiskScanEvents::Partial,
                 DiskScanEvents::Failed, DiskScanEvents::Started, DiskScanEvents::Cancelled>;

class DiskScanner {
public:
    /// Files of this size or more get a node of their own.
    static constexpr std::int64_t largeFileThreshold = 262'144;
    /// A progress event follows a visited folder once this many entries were handled since the last one.
    static constexpr std::int64_t progressEntries = 512;

    struct Environment {
        std::shared_ptr<WalkFileSystem> fileSystem;
        std::string homeDirectory;
        std::shared_ptr<Clock> clock;
        /// Threads that list folders; 0 picks four per processor (at least 4, at most 32): a walk mostly
        /// waits for the file system, and more requests in flight fill its queues.
        unsigned threads = 0;
    };

    /// Walks through the environment's file system, timed by its clock (both required).
    explicit DiskScanner(Environment env);
    ~DiskScanner();
    DiskScanner(const DiskScanner&) = delete;
    DiskScanner& operator=(const DiskScanner&) = delete;

    /// Walks `root` on a background thread. The stream sends `Started`, zero or more `Progress`, then
    /// `Cancelled`, or `Failed`, or (`Partial` when some folder could not be listed) `Completed`, and ends.
    /// Ending the stream stops the walk. Scans on one scanner run one after the other.
    EventStream<DiskScanEvent> scan(const std::string& root);
    /// Stops the running walk at its next check; may be called from any thread.
    void cancel();

    /// Adds up every folder's size and item count below `node` (children before their parent) and
    /// returns the size of `node`.
    static std::int64_t recomputeSizes(FileNode& node);
    /// The flat size of a folder: every item below it except hidden ones (and what they hold), without
    /// following links or entering other file systems.
    std::int64_t fastSizeOfSubtree(const std::string& path, std::stop_token stop = {});

    /// Names of the bulky folders sized flat, and the names skipped in "/".
    static bool isHeavyFolderName(std::string_view name);

    /// The state a walk shares with the scanner (opaque).
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace nerul
