#pragma once
// One node of the analyzer's size tree: a folder, or a file of 256 KiB or more.
//
// A node stores its own name only; its path is derived from the parent links. Nodes live in the storage
// of their tree and are handed out as shared pointers that keep the whole tree alive, so a node held
// anywhere (a list, a duplicate group) can always reach its parents and name its path. Releasing every
// pointer into a tree releases the tree.

#include "Core/Date.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

class FileNode;
class FileNodeStore;
using FileNodePtr = std::shared_ptr<FileNode>;

class FileNode {
public:
    /// A new tree whose root stands for `path` (kept as given; the root's name is its last component).
    static FileNodePtr makeRoot(std::string_view path, bool isDirectory = true);

    FileNode(const FileNode&) = delete;
    FileNode& operator=(const FileNode&) = delete;

    /// The last path component ("/" for the root "/").
    std::string_view name() const;
    /// The absolute path, built from the parent links.
    std::string path() const;
    /// Identifies the node in lists and hover state: its path.
    std::string id() const { return path(); }
    /// Number of components of `path()`, counting the leading "/" as one.
    int pathComponentCount() const;

    bool isDirectory() const { return isDirectory_; }
    std::int64_t size() const { return size_; }
    void setSize(std::int64_t s) { size_ = s; }
    std::int64_t fileCount() const { return fileCount_; }
    void setFileCount(std::int64_t c) { fileCount_ = c; }
    std::optional<Date> lastModified() const;
    void setLastModified(std::optional<Date> d);

    /// A bulky folder sized in one flat pass: its contents have no nodes and count as one item.
    bool isFlat() const { return isFlat_; }
    void setFlat(bool flat) { isFlat_ = flat; }

    /// The files of a folder that have no node of their own (those below the scanner's node threshold):
    /// how many and their bytes, the blocks of the folder itself and of its symbolic links with them, and
    /// how many symbolic links the folder holds (links are no items). Derived from the folder's figures
    /// less its children's, so it stays right when a child is unlinked and its folders' figures drop with
    /// it. None for a file or a flat folder.
    struct SmallFiles {
        std::int64_t count = 0;
        std::int64_t bytes = 0;
        std::int64_t links = 0;
        /// Small files or links: something the folder holds besides its child nodes.
        bool holdsAny() const { return count > 0 || links > 0; }
        friend bool operator==(const SmallFiles&, const SmallFiles&) = default;
    };
    SmallFiles smallFiles() const;

    /// The symbolic links directly in this folder.
    std::int64_t linkCount() const { return linkCount_; }
    void setLinkCount(std::int64_t n) {
        linkCount_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(n, 0, UINT32_MAX));
    }

    /// The containing folder node; nullptr for the root.
    FileNode* parent() const { return isRoot_ ? nullptr : link_.parent; }
    bool isRoot() const { return isRoot_; }
    /// The children in the order they were added.
    const std::vector<FileNode*>& children() const { return children_; }

    /// Appends a new child. One writer per tree at a time.
    FileNode* addChild(std::string_view name, bool isDirectory);
    /// Appends a new child whose storage comes from `store` (a walk thread's own store, adopted by the
    /// tree afterwards with `adoptStore`).
    FileNode* addChild(std::string_view name, bool isDirectory, FileNodeStore& store);
    /// Removes from the children every node whose path equals `path`; returns how many went. Removed
    /// nodes stay valid as long as the tree lives.
    std::size_t removeChildren(std::string_view path);
    /// Removes `child` from the children; false when it is not one of them.
    bool removeChild(const FileNode* child);

    /// A shared pointer to this node that keeps its tree alive.
    FileNodePtr shared();
    /// The root of this node's tree.
    FileNode* root();
    const FileNode* root() const;

    /// Moves the nodes of `store` into this node's tree (call on any node of the tree).
    void adoptStore(std::unique_ptr<FileNodeStore> store);

private:
    friend class FileNodeStore;
    struct Tree;
    FileNode() = default;

    static constexpr std::int64_t noDate = INT64_MIN;

    const char* name_ = nullptr; // NUL-terminated; the whole path for the root
    union Link {
        FileNode* parent;
        Tree* tree;
    } link_{nullptr};
    std::vector<FileNode*> children_;
    std::int64_t size_ = 0;
    std::int64_t fileCount_ = 0;
    std::int64_t modifiedNs_ = noDate;
    std::uint32_t linkCount_ = 0;
    // A name is at most 255 bytes; the root's text (its whole path) is read from its tree.
    std::uint16_t nameLength_ = 0;
    bool isDirectory_ : 1 = false;
    bool isRoot_ : 1 = false;
    bool isFlat_ : 1 = false;

    /// The stored name: the component, or the root's whole path.
    std::string_view text() const;
};

/// Storage for nodes and their names, in chunks; addresses never move.
class FileNodeStore {
public:
    FileNodeStore() = default;
    FileNodeStore(const FileNodeStore&) = delete;
    FileNodeStore& operator=(const FileNodeStore&) = delete;

    FileNode* make(FileNode* parent, std::string_view name, bool isDirectory);
    /// Bytes held by this store (nodes and names, without the children lists).
    std::size_t bytesReserved() const { return bytes_; }

private:
    const char* copyName(std::string_view name);

    std::vector<std::unique_ptr<FileNode[]>> nodeChunks_;
    std::size_t nodeChunkSize_ = 0;
    std::size_t nodesUsed_ = 0;
    std::vector<std::unique_ptr<char[]>> nameChunks_;
    std::size_t nameChunkSize_ = 0;
    std::size_t nameUsed_ = 0;
    std::size_t bytes_ = 0;
};

} // namespace nerul
