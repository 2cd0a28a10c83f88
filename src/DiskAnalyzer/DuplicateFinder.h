#pragma once
// The duplicate finder: looks through the large files of a scanned tree for sets of identical files and
// picks, for each set, the copy that stays. Candidates are narrowed in three passes of rising cost:
// equal length, then equal length and first 4,096 bytes (keyed by a fast 64-bit mix; by SHA-256 for a
// file no longer than that, whose key is its id), then equal whole contents. In the last pass the files
// of a group are read side by side and compared, and the contents a set shares are hashed (SHA-256) from
// those same reads for the group's id, so each byte is read once (very large groups are hashed file by
// file instead). Hard links to one file count once.

#include "Core/EventStream.h"
#include "Core/Expected.h"
#include "DiskAnalyzer/FileNode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace nerul {

/// What a copy was when its contents were read: taken from the open file the finder read, so a copy
/// changed after it was hashed no longer matches.
struct HashedIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; ///< modification time, nanoseconds since 1970
    friend bool operator==(const HashedIdentity&, const HashedIdentity&) = default;
};

struct DuplicateGroup {
    /// The length and the whole-file digest ("<bytes>:<64 hex digits>"): equal ids mean equal contents.
    std::string id;
    /// Size of the copy that stays.
    std::int64_t size = 0;
    FileNodePtr keep;
    /// The extra copies, at least one, in keep order after `keep`.
    std::vector<FileNodePtr> duplicates;
    /// The identity each copy had when it was read: `keepIdentity` for `keep`, and one per entry of
    /// `duplicates`, in the same order.
    HashedIdentity keepIdentity;
    std::vector<HashedIdentity> duplicateIdentities;
};

namespace DuplicateFindEvents {
struct Started {
    std::int64_t totalFiles = 0;
};
struct Phase {
    std::string name;
};
struct Progress {
    std::string currentPath;
    std::string phase;
    std::int64_t processed = 0;
    std::int64_t total = 0;
};
struct GroupFound {
    DuplicateGroup group;
};
struct Completed {
    std::vector<DuplicateGroup> groups;
    std::int64_t scannedFiles = 0;
    std::int64_t skippedFiles = 0;
};
struct Failed {
    std::string message;
};
struct Cancelled {};
} // namespace DuplicateFindEvents

using DuplicateFindEvent =
    std::variant<DuplicateFindEvents::Started, DuplicateFindEvents::Phase, DuplicateFindEvents::Progress,
                 DuplicateFindEvents::GroupFound, DuplicateFindEvents::Completed, DuplicateFindEvents::Failed,
                 DuplicateFindEvents::Cancelled>;

class DuplicateFinder {
public:
    static constexpr std::int64_t quickHashLength = 4'096;
    static constexpr std::int64_t readChunk = 1'048'576;
    /// No limit: the digest covers the whole file.
    static constexpr std::int64_t wholeFile = INT64_MAX;

    struct Options {
        /// Threads that hash; 0 picks one per processor (at most 8).
        unsigned threads = 0;
        /// Called with a file's path before it is hashed, on the hashing thread (tests).
        std::function<void(const std::string&)> beforeHash;
        /// Folders whose files never take part, with everything below them: the home Trash. Every
        /// volume's Trash is left out as well, known by its name wherever it lies in the tree (a folder
        /// named ".Trash", which holds the shared Trash's per-user folders, or ".Trash-<digits>"): a copy
        /// in a Trash is already on its way out, and moving it again would take it out of the Trash.
        std::vector<std::string> skippedFolders;
    };

    struct DigestError {
        std::string domain;
        int code = 0;
        std::string message;
        bool cancelled = false;
    };

    DuplicateFinder();
    explicit DuplicateFinder(Options options);
    ~DuplicateFinder();
    DuplicateFinder(const DuplicateFinder&) = delete;
    DuplicateFinder& operator=(const DuplicateFinder&) = delete;

    /// Searches the file nodes below `root` whose length (not their size on disk) is at least `minSize`
    /// bytes, outside the Trash folders (see `Options::skippedFolders`). The nodes are taken from the tree
    /// before this returns; the search itself never touches the tree. The stream sends `Started`, then each
    /// phase with its progress (and `GroupFound` per group), then `Completed`, or `Cancelled` in place of
    /// the rest, and ends.
    EventStream<DuplicateFindEvent> find(const FileNodePtr& root, std::int64_t minSize);
    /// Stops every search running on this finder.
    void cancel();

    /// The lowercase hexadecimal SHA-256 of the first `maxBytes` bytes of the file at `path`, read in
    /// chunks of 1 MiB on the calling thread.
    Expected<std::string, DigestError> SHA256Async(const std::string& path, std::int64_t maxBytes);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace nerul
