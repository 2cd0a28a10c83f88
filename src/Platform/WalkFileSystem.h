#pragma once
// The file-system access of a tree walk: listing folders in the order the file system gives, reading an
// entry's type, sizes and dates without following it, and opening folders below a walk's root without
// passing through symbolic links or into other mounted file systems. All lookups are relative to an
// open folder.

#include "Core/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

/// An entry's type as the listing reports it, before anything else is read.
enum class WalkEntryHint : std::uint8_t { unknown, directory, regular, symlink, other };

/// What a walk reads of one entry (the entry itself, never a link's target).
struct WalkEntryInfo {
    enum class Kind : std::uint8_t { directory, regular, symlink, other };
    Kind kind = Kind::other;
    std::optional<std::int64_t> allocatedSize; ///< bytes allocated on disk
    std::optional<std::int64_t> logicalSize;   ///< the length in bytes
    std::optional<Date> modified;              ///< content modification date
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t linkCount = 1; ///< names the entry has (hard links); above 1 its bytes are shared
    bool mountRoot = false;      ///< the entry is where another file system is mounted
};

/// The names of one folder, in listing order.
class WalkListing {
public:
    void clear() {
        names_.clear();
        items_.clear();
    }
    void add(std::string_view name, WalkEntryHint hint) {
        items_.push_back(
            {static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), hint});
        names_.append(name);
        names_.push_back('\0');
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    /// NUL-terminated name of entry `i`.
    const char* name(std::size_t i) const { return names_.data() + items_[i].offset; }
    std::string_view nameView(std::size_t i) const {
        return {names_.data() + items_[i].offset, items_[i].length};
    }
    WalkEntryHint hint(std::size_t i) const { return items_[i].hint; }

private:
    struct Item {
        std::uint32_t offset;
        std::uint32_t length;
        WalkEntryHint hint;
    };
    std::string names_;
    std::vector<Item> items_;
};

/// One open folder.
class WalkDirectory {
public:
    virtual ~WalkDirectory() = default;
    /// Every entry except "." and "..", in the order the file system gives them. All or nothing: false
    /// (and an empty listing) when reading the folder failed.
    virtual bool list(WalkListing& out) = 0;
    /// The entry `name` of this folder, without following it; nullopt when it cannot be read.
    virtual std::optional<WalkEntryInfo> stat(const char* name) = 0;
    /// Opens the sub-folder `name`; nullptr when it is not a folder (a link is never followed) or
    /// cannot be opened.
    virtual std::unique_ptr<WalkDirectory> openChild(const char* name) = 0;
};

/// The root of one walk. `open` may be called from several threads at once.
class WalkRoot {
public:
    virtual ~WalkRoot() = default;
    /// The device of the root's file system.
    virtual std::uint64_t device() const = 0;
    /// The root folder's own entry (its allocated size among others); nullopt when it cannot be read.
    virtual std::optional<WalkEntryInfo> info() = 0;
    /// Opens the folder reached from the root through `components` (empty: the root itself), without
    /// passing through a symbolic link or a mount point; nullptr when that fails.
    virtual std::unique_ptr<WalkDirectory> open(std::span<const std::string_view> components) = 0;
};

class WalkFileSystem {
public:
    virtual ~WalkFileSystem() = default;
    /// Opens the folder at `path` (links in the path itself are followed) as the root of a walk;
    /// nullptr when it is not a folder or cannot be opened.
    virtual std::unique_ptr<WalkRoot> openRoot(const std::string& path) = 0;
};

} // namespace nerul
