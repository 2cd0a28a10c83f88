/*
 * Keeps a tree as a flat map from absolute path to entry, where a folder holds its children's
 * names in listing order. The add methods fill the map; openRoot then hands out a root, which
 * opens directories, and these handles look entries up by joined path on each call. Handles keep a
 * reference to the file system, so it must outlive them. The mutex guards only the listing counts:
 * entries are read without a lock and must not be changed while other threads walk.
 */
#include "Platform/fake/FakeWalkFileSystem.h"

#include "Core/FSUtil.h"

#include <algorithm>

namespace nerul {

namespace {

// Avoids a double slash at the root: "/" and "a" give "/a", "/x" and "a" give "/x/a". The result
// must match a map key exactly.
std::string join(const std::string& base, std::string_view name) {
    std::string out = base;
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

WalkEntryHint hintOf(WalkEntryInfo::Kind k) {
    switch (k) {
    case WalkEntryInfo::Kind::directory:
        return WalkEntryHint::directory;
    case WalkEntryInfo::Kind::regular:
        return WalkEntryHint::regular;
    case WalkEntryInfo::Kind::symlink:
        return WalkEntryHint::symlink;
    case WalkEntryInfo::Kind::other:
        return WalkEntryHint::other;
    }
    return WalkEntryHint::unknown;
}

WalkEntryInfo infoOf(const FakeWalkFileSystem::Entry& e) {
    WalkEntryInfo info;
    info.kind = e.kind;
    info.allocatedSize = e.allocatedSize;
    info.logicalSize = e.logicalSize;
    info.modified = e.modified;
    info.device = e.device;
    info.inode = e.inode;
    info.linkCount = e.linkCount;
    info.mountRoot = e.mountRoot;
    return info;
}

class FakeDirectory final : public WalkDirectory {
public:
    FakeDirectory(const FakeWalkFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}

    // The listing is noted before the entry is looked up, so failed listings are counted too and
    // the hook runs ahead of the result.
    bool list(WalkListing& out) override {
        out.clear();
        fs_.noteList(path_);
        const auto* e = fs_.find(path_);
        if (!e || !e->listable) return false;
        for (const auto& name : e->children) {
            const auto* c = fs_.find(join(path_, name));
            // An unreadable child is still listed, but with an unknown kind; a later stat of it
            // gives nothing.
            out.add(name, c && c->readable ? hintOf(c->kind) : WalkEntryHint::unknown);
        }
        return true;
    }

    std::optional<WalkEntryInfo> stat(const char* name) override {
        const auto* e = fs_.find(join(path_, name));
        if (!e || !e->readable) return std::nullopt;
        return infoOf(*e);
    }

    std::unique_ptr<WalkDirectory> openChild(const char* name) override {
        const std::string p = join(path_, name);
        const auto* e = fs_.find(p);
        // Neither listable nor the device is tested here: a folder that cannot be listed still
        // opens, and its list call then returns false.
        if (!e || e->kind != WalkEntryInfo::Kind::directory) return nullptr;
        return std::make_unique<FakeDirectory>(fs_, p);
    }

private:
    const FakeWalkFileSystem& fs_;
    std::string path_;
};

class FakeRoot final : public WalkRoot {
public:
    FakeRoot(const FakeWalkFileSystem& fs, std::string path, std::uint64_t device)
        : fs_(fs), path_(std::move(path)), device_(device) {}
    std::uint64_t device() const override { return device_; }
    std::optional<WalkEntryInfo> info() override {
        const auto* e = fs_.find(path_);
        if (!e || !e->readable) return std::nullopt;
        return infoOf(*e);
    }
    // Walks down from the root and checks each step, so a missing entry, a non-folder, another
    // device or a mount root anywhere on the way gives null. With no components it opens the root
    // folder itself.
    std::unique_ptr<WalkDirectory> open(std::span<const std::string_view> components) override {
        std::string p = path_;
        for (auto c : components) {
            p = join(p, c);
            const auto* e = fs_.find(p);
            if (!e || e->kind != WalkEntryInfo::Kind::directory || e->device != device_ || e->mountRoot)
                return nullptr;
        }
        return std::make_unique<FakeDirectory>(fs_, p);
    }

private:
    const FakeWalkFileSystem& fs_;
    std::string path_;
    std::uint64_t device_;
};

} // namespace

FakeWalkFileSystem::FakeWalkFileSystem() {
    entries_["/"] = Entry{};
}

// Links the entry into its parent's listing, then inserts it or replaces the one already there.
FakeWalkFileSystem::Entry& FakeWalkFileSystem::add(const std::string& path, Entry e) {
    const std::string p = FSUtil::standardizedPath(path);
    if (p != "/") {
        const std::string parent = FSUtil::deletingLastPathComponent(p);
        // Recurses through addDirectory until a known parent is found; the constructor's "/" ends
        // it. Adding "/a/b/c" to a new file system makes "/a", then "/a/b", then the entry.
        if (!entries_.count(parent)) addDirectory(parent);
        auto& siblings = entries_[parent].children;
        const std::string name = FSUtil::lastPathComponent(p);
        // Replacing an entry keeps its name once and in its first position, so the listing order
        // is that of first addition.
        if (std::find(siblings.begin(), siblings.end(), name) == siblings.end()) siblings.push_back(name);
    }
    auto it = entries_.find(p);
    if (it != entries_.end()) {
        // The old children are carried over, so giving an existing folder new values does not
        // empty it. Any children set in the passed entry are dropped in that case.
        e.children = std::move(it->second.children);
        it->second = std::move(e);
        return it->second;
    }
    // References into a std::map survive later insertions, so the returned entry can still be
    // changed after more paths are added.
    return entries_.emplace(p, std::move(e)).first->second;
}

FakeWalkFileSystem::Entry& FakeWalkFileSystem::addDirectory(const std::string& path,
                                                            std::optional<Date> modified) {
    Entry e;
    e.modified = modified;
    // Folders get sizes of zero, whereas an entry from addOther leaves its sizes unset.
    e.allocatedSize = 0;
    e.logicalSize = 0;
    return add(path, std::move(e));
}

FakeWalkFileSystem::Entry& FakeWalkFileSystem::addFile(const std::string& path, std::int64_t logicalSize,
                                                       std::optional<std::int64_t> allocatedSize,
                                                       std::optional<Date> modified) {
    Entry e;
    e.kind = WalkEntryInfo::Kind::regular;
    e.logicalSize = logicalSize;
    e.allocatedSize = allocatedSize;
    e.modified = modified;
    return add(path, std::move(e));
}

FakeWalkFileSystem::Entry& FakeWalkFileSystem::addSymlink(const std::string& path) {
    Entry e;
    e.kind = WalkEntryInfo::Kind::symlink;
    e.logicalSize = 8;
    return add(path, std::move(e));
}

FakeWalkFileSystem::Entry& FakeWalkFileSystem::addOther(const std::string& path) {
    Entry e;
    e.kind = WalkEntryInfo::Kind::other;
    return add(path, std::move(e));
}

FakeWalkFileSystem::Entry& FakeWalkFileSystem::entry(const std::string& path) {
    // The path must have been added: at throws std::out_of_range otherwise, while find returns
    // null.
    return entries_.at(FSUtil::standardizedPath(path));
}

const FakeWalkFileSystem::Entry* FakeWalkFileSystem::find(const std::string& path) const {
    // Matches the key as given, without standardizing, so callers pass a standardized path or one
    // joined onto it.
    auto it = entries_.find(path);
    return it == entries_.end() ? nullptr : &it->second;
}

void FakeWalkFileSystem::noteList(const std::string& path) const {
    {
        // The lock ends before the hook runs, so the hook may call listCount without a deadlock
        // and may block one walking thread without stopping the others' counts.
        std::lock_guard g(m_);
        ++lists_[path];
    }
    if (onList_) onList_(path);
}

int FakeWalkFileSystem::listCount(const std::string& path) const {
    std::lock_guard g(m_);
    auto it = lists_.find(path);
    return it == lists_.end() ? 0 : it->second;
}

std::unique_ptr<WalkRoot> FakeWalkFileSystem::openRoot(const std::string& path) {
    const std::string p = FSUtil::standardizedPath(path);
    const auto* e = find(p);
    if (!e || e->kind != WalkEntryInfo::Kind::directory) return nullptr;
    // The root's device is kept as the boundary that FakeRoot::open compares each component with.
    return std::make_unique<FakeRoot>(*this, p, e->device);
}

} // namespace nerul
