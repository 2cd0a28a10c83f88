#pragma once
// An in-memory file system for walks: exact listing order, sizes, dates, devices and failures.

#include "Platform/WalkFileSystem.h"

#include <functional>
#include <map>
#include <mutex>

namespace nerul {

class FakeWalkFileSystem final : public WalkFileSystem {
public:
    struct Entry {
        WalkEntryInfo::Kind kind = WalkEntryInfo::Kind::directory;
        std::optional<std::int64_t> allocatedSize;
        std::optional<std::int64_t> logicalSize;
        std::optional<Date> modified;
        std::uint64_t device = 1;
        std::uint64_t inode = 0;
        std::uint64_t linkCount = 1; ///< hard links: give each name of one file the same inode and count
        bool mountRoot = false;
        bool listable = true;              ///< folders: listing succeeds
        bool readable = true;              ///< the entry's values can be read
        std::vector<std::string> children; ///< names in listing order
    };

    FakeWalkFileSystem();

    /// Adds (or replaces) the entry at absolute `path`; missing parent folders are made. Returns it for
    /// further changes.
    Entry& addDirectory(const std::string& path, std::optional<Date> modified = std::nullopt);
    Entry& addFile(const std::string& path, std::int64_t logicalSize,
                   std::optional<std::int64_t> allocatedSize = std::nullopt,
                   std::optional<Date> modified = std::nullopt);
    Entry& addSymlink(const std::string& path);
    Entry& addOther(const std::string& path);
    Entry& entry(const std::string& path);

    /// Called with a folder's path before it is listed (from the walk's threads).
    void setOnList(std::function<void(const std::string&)> f) { onList_ = std::move(f); }
    /// How often the folder at `path` was listed.
    int listCount(const std::string& path) const;

    std::unique_ptr<WalkRoot> openRoot(const std::string& path) override;

    // Used by the fake's handles.
    const Entry* find(const std::string& path) const;
    void noteList(const std::string& path) const;

private:
    Entry& add(const std::string& path, Entry e);

    std::map<std::string, Entry> entries_;
    std::function<void(const std::string&)> onList_;
    mutable std::mutex m_;
    mutable std::map<std::string, int> lists_;
};

} // namespace nerul
