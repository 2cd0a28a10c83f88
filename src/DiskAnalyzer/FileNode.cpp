/*
 * Builds and reads a tree in which each node holds one link: the root points to its tree record,
 * every other node to its parent, and `isRoot_` tells which half of the union is live. Whatever
 * needs the tree or a path therefore climbs to the root first. Nodes and names are carved from
 * chunked stores owned by the tree record, and shared pointers count references on that record,
 * not on the node. A walk may fill a store of its own and hand it over with `adoptStore`; the
 * mutex guards only the list of stores, not nodes or child lists.
 */
#include "DiskAnalyzer/FileNode.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace nerul {

struct FileNode::Tree : std::enable_shared_from_this<FileNode::Tree> {
    std::string rootPath;
    FileNode rootNode;
    std::mutex storesMutex;
    std::vector<std::unique_ptr<FileNodeStore>> stores;

    FileNodeStore& ownStore() {
        std::lock_guard g(storesMutex);
        if (stores.empty()) stores.push_back(std::make_unique<FileNodeStore>());
        return *stores.front();
    }
};

// The returned pointer owns the tree but points at the root node inside it. `name_` borrows the
// buffer of `rootPath`, which must not change from here on.
FileNodePtr FileNode::makeRoot(std::string_view path, bool isDirectory) {
    auto tree = std::make_shared<Tree>();
    tree->rootPath = std::string(path);
    FileNode& r = tree->rootNode;
    r.name_ = tree->rootPath.c_str();
    r.link_.tree = tree.get();
    r.isRoot_ = true;
    r.isDirectory_ = isDirectory;
    return FileNodePtr(tree, &r);
}

std::string_view FileNode::text() const {
    return isRoot_ ? std::string_view(link_.tree->rootPath) : std::string_view(name_, nameLength_);
}

std::string_view FileNode::name() const {
    std::string_view n = text();
    if (!isRoot_) return n;
    // "/home/user/" gives "user", while "//" shrinks to "/", since the last character is never
    // removed.
    while (n.size() > 1 && n.back() == '/')
        n.remove_suffix(1);
    if (n == "/") return n;
    const auto slash = n.rfind('/');
    return slash == std::string_view::npos ? n : n.substr(slash + 1);
}

std::string FileNode::path() const {
    if (isRoot_) return std::string(text());
    // Collect the names up to the root, then write them front to back.
    const FileNode* chain[512];
    // Takes the nodes beyond the first 512 levels; shallower paths need no heap memory for the
    // chain.
    std::vector<const FileNode*> deep;
    std::size_t n = 0;
    std::size_t length = 0;
    const FileNode* p = this;
    for (; !p->isRoot_; p = p->link_.parent) {
        if (n < std::size(chain))
            chain[n] = p;
        else
            deep.push_back(p);
        ++n;
        length += p->nameLength_ + 1;
    }
    std::string out;
    const std::string_view rootText = p->text();
    out.reserve(rootText.size() + length);
    out.append(rootText);
    // The chain runs from this node up, so counting down writes the topmost name first.
    for (std::size_t i = n; i-- > 0;) {
        const FileNode* node = i < std::size(chain) ? chain[i] : deep[i - std::size(chain)];
        // A root that ends in a slash gets no second one: "/" and "usr" give "/usr".
        if (out.empty() || out.back() != '/') out.push_back('/');
        out.append(node->name_, node->nameLength_);
    }
    return out;
}

int FileNode::pathComponentCount() const {
    int depth = 0;
    const FileNode* p = this;
    for (; !p->isRoot_; p = p->link_.parent)
        ++depth;
    const std::string_view rootPath = p->text();
    // "/home//user/" counts as 3: the leading slash and two names, as repeated and trailing
    // slashes add nothing.
    int count = rootPath.starts_with('/') ? 1 : 0;
    bool inName = false;
    for (char c : rootPath) {
        if (c == '/')
            inName = false;
        else if (!inName) {
            inName = true;
            ++count;
        }
    }
    return count + depth;
}

std::optional<Date> FileNode::lastModified() const {
    if (modifiedNs_ == noDate) return std::nullopt;
    return Date{std::chrono::duration_cast<Date::duration>(std::chrono::nanoseconds(modifiedNs_))};
}

void FileNode::setLastModified(std::optional<Date> d) {
    modifiedNs_ =
        d ? std::chrono::duration_cast<std::chrono::nanoseconds>(d->time_since_epoch()).count() : noDate;
}

FileNode::SmallFiles FileNode::smallFiles() const {
    if (!isDirectory_ || isFlat_) return {};
    SmallFiles own{fileCount_, size_, linkCount_};
    for (const FileNode* c : children_) {
        own.bytes -= c->size_;
        // A child folder is itself one item on top of its contents: 10 items less a folder of 4
        // and one file leave 10 - 5 - 1 = 4 small files.
        own.count -= c->isDirectory_ ? c->fileCount_ + 1 : 1;
    }
    // The figures are set from outside, so children may add up to more than their folder; such a
    // difference reads as 0.
    return {std::max<std::int64_t>(own.count, 0), std::max<std::int64_t>(own.bytes, 0), own.links};
}

FileNode* FileNode::root() {
    FileNode* p = this;
    while (!p->isRoot_)
        p = p->link_.parent;
    return p;
}

const FileNode* FileNode::root() const {
    const FileNode* p = this;
    while (!p->isRoot_)
        p = p->link_.parent;
    return p;
}

FileNode* FileNode::addChild(std::string_view name, bool isDirectory) {
    return addChild(name, isDirectory, root()->link_.tree->ownStore());
}

FileNode* FileNode::addChild(std::string_view name, bool isDirectory, FileNodeStore& store) {
    FileNode* child = store.make(this, name, isDirectory);
    children_.push_back(child);
    return child;
}

std::size_t FileNode::removeChildren(std::string_view path) {
    const auto before = children_.size();
    std::erase_if(children_, [&](const FileNode* c) { return c->path() == path; });
    return before - children_.size();
}

// Only unlinks: the folder's size and count stay as they were, and the node keeps its parent link,
// so its path can still be built.
bool FileNode::removeChild(const FileNode* child) {
    return std::erase(children_, child) > 0;
}

FileNodePtr FileNode::shared() {
    Tree* tree = root()->link_.tree;
    return FileNodePtr(tree->shared_from_this(), this);
}

// Only ownership moves: the nodes got their parents when they were made and keep their addresses.
// Until this call the store must outlive any use of the children it supplied.
void FileNode::adoptStore(std::unique_ptr<FileNodeStore> store) {
    if (!store) return;
    Tree* tree = root()->link_.tree;
    std::lock_guard g(tree->storesMutex);
    tree->stores.push_back(std::move(store));
}

FileNode* FileNodeStore::make(FileNode* parent, std::string_view name, bool isDirectory) {
    if (nodeChunks_.empty() || nodesUsed_ == nodeChunkSize_) {
        // Chunks hold 32, 64, 128 and so on up to 4,096 nodes. A full chunk is never resized, as
        // parents and children point into it.
        nodeChunkSize_ = nodeChunkSize_ == 0 ? 32 : std::min<std::size_t>(nodeChunkSize_ * 2, 4096);
        nodeChunks_.emplace_back(new FileNode[nodeChunkSize_]);
        nodesUsed_ = 0;
        bytes_ += nodeChunkSize_ * sizeof(FileNode);
    }
    FileNode* n = &nodeChunks_.back()[nodesUsed_++];
    n->name_ = copyName(name);
    n->nameLength_ = static_cast<std::uint16_t>(name.size());
    n->link_.parent = parent;
    n->isDirectory_ = isDirectory;
    return n;
}

const char* FileNodeStore::copyName(std::string_view name) {
    const std::size_t need = name.size() + 1;
    if (nameChunks_.empty() || nameUsed_ + need > nameChunkSize_) {
        // A name that does not fit starts a new chunk, and the old one's tail stays unused. Chunks
        // double from 1,024 to 65,536 bytes, or take the size of a longer name.
        nameChunkSize_ = std::max<std::size_t>(
            nameChunkSize_ == 0 ? 1024 : std::min<std::size_t>(nameChunkSize_ * 2, 65536), need);
        nameChunks_.emplace_back(new char[nameChunkSize_]);
        nameUsed_ = 0;
        bytes_ += nameChunkSize_;
    }
    char* out = nameChunks_.back().get() + nameUsed_;
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
    nameUsed_ += need;
    return out;
}

} // namespace nerul
