#include "DiskAnalyzer/DiskScanner.h"

#include "Core/FSUtil.h"
#include "Core/Log.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace nerul {

struct DiskScanner::Shared {
    Environment env;
    std::atomic<bool> cancelled{false};
    std::mutex walkMutex; // one walk at a time
};

namespace {

using Continuation = EventStream<DiskScanEvent>::Continuation;

struct WalkCancelled {};

std::int64_t sizeOf(const WalkEntryInfo& info) {
    if (info.allocatedSize) return *info.allocatedSize;
    if (info.logicalSize) return *info.logicalSize;
    return 0;
}

bool isHidden(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

/// Folders a flat walk keeps open at most; deeper trees are walked by opening folders again.
constexpr std::size_t kFlatWalkOpenFolders = 64;

/// A file with several hard links: its bytes count once, for the name the walk meets first.
bool isSharedFile(const WalkEntryInfo& info) {
    return info.kind != WalkEntryInfo::Kind::directory && info.linkCount > 1;
}

/// The flat size of the folder reached from `root` through `base`: every item below it except hidden
/// ones, depth first, never through a link or into another file system; the folder's own blocks are
/// not included. `stop` is asked before each item; when it answers true the sum so far is returned.
/// A file with several hard links is handed to `shared(info, size, position)` (its position among the
/// items read) and adds its size only when that answers true. At most kFlatWalkOpenFolders folders
/// stay open whatever the depth: a folder closed on the way down is opened again from the root on the
/// way back; one that can no longer be opened is counted in `unreachable`.
template <class Stop, class Shared>
std::int64_t flatSize(WalkRoot& root, std::span<const std::string_view> base, std::uint64_t device,
                      Stop&& stop, Shared&& shared, std::int64_t* unreachable = nullptr) {
    struct Frame {
        std::unique_ptr<WalkDirectory> dir;
        WalkListing listing;
        std::size_t next = 0;
        std::string name; // in its parent; empty for the top
    };
    std::vector<Frame> stack;
    stack.push_back({root.open(base), {}, 0, {}});
    if (!stack.back().dir || !stack.back().dir->list(stack.back().listing)) return 0;
    std::size_t open = 1, shallowestOpen = 1;
    std::vector<std::string_view> components;
    auto reopen = [&](std::size_t k) {
        components.assign(base.begin(), base.end());
        for (std::size_t j = 1; j <= k; ++j)
            components.push_back(stack[j].name);
        stack[k].dir = root.open(components);
        if (stack[k].dir) ++open;
        shallowestOpen = std::min(shallowestOpen, k);
        return stack[k].dir != nullptr;
    };
    std::int64_t sum = 0;
    std::uint32_t position = 0;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.listing.size()) {
            if (f.dir) --open;
            stack.pop_back();
            shallowestOpen = std::min(shallowestOpen, std::max<std::size_t>(stack.size(), 1));
            continue;
        }
        if (!f.dir && !reopen(stack.size() - 1)) {
            if (unreachable) ++*unreachable;
            f.next = f.listing.size();
            continue;
        }
        const std::size_t i = f.next++;
        if (isHidden(f.listing.nameView(i))) continue;
        if (stop()) return sum;
        const auto info = f.dir->stat(f.listing.name(i));
        if (!info || info->device != device || info->mountRoot) continue;
        const std::int64_t size = sizeOf(*info);
        if (!isSharedFile(*info) || shared(*info, size, position)) sum += size;
        ++position;
        if (info->kind != WalkEntryInfo::Kind::directory) continue;
        auto child = f.dir->openChild(f.listing.name(i));
        if (!child) continue;
        Frame next{std::move(child), {}, 0, std::string(f.listing.nameView(i))};
        if (!next.dir->list(next.listing)) continue;
        stack.push_back(std::move(next)); // `f` is not used after this
        // The shallowest open folders below the top are closed first.
        for (++open; open > kFlatWalkOpenFolders && shallowestOpen + 1 < stack.size(); ++shallowestOpen) {
            if (stack[shallowestOpen].dir) --open;
            stack[shallowestOpen].dir.reset();
        }
    }
    return sum;
}

/// One name of a file with several hard links, as the walk met it.
struct SharedFileName {
    std::uint64_t device = 0, inode = 0;
    FileNode* folder = nullptr; ///< the visited folder whose listing held the name (or the heavy folder)
    std::uint32_t entry = 0;    ///< position of the name (or of the heavy folder) in that listing
    std::uint32_t within = 0;   ///< position inside a heavy folder's flat walk
    FileNode* node = nullptr;   ///< the file's own node, or the heavy folder that holds its bytes
    bool inHeavy = false;
    std::int64_t size = 0;
};

/// The order in which one breadth-first walk meets names: by folder depth, then by the positions of the
/// folders' ancestors among their siblings, then by position in the listing.
class WalkOrder {
public:
    bool before(const SharedFileName& a, const SharedFileName& b) {
        if (a.folder != b.folder) return folderBefore(a.folder, b.folder);
        if (a.entry != b.entry) return a.entry < b.entry;
        return a.within < b.within;
    }

private:
    bool folderBefore(const FileNode* a, const FileNode* b) {
        const int da = depth(a), db = depth(b);
        if (da != db) return da < db;
        while (a->parent() != b->parent()) {
            a = a->parent();
            b = b->parent();
        }
        return position(a) < position(b);
    }
    static int depth(const FileNode* n) {
        int d = 0;
        for (; n->parent(); n = n->parent())
            ++d;
        return d;
    }
    std::size_t position(const FileNode* n) {
        auto it = positions_.find(n);
        if (it != positions_.end()) return it->second;
        const auto& siblings = n->parent()->children();
        for (std::size_t i = 0; i < siblings.size(); ++i)
            positions_.emplace(siblings[i], i);
        return positions_.at(n);
    }
    std::unordered_map<const FileNode*, std::size_t> positions_;
};

/// Every name of a file with several hard links but the first one a single breadth-first walk meets
/// counts as an empty file: its bytes leave its folder (or heavy folder), and a large file loses its node
/// and stays in its folder's count. Run before the final pass, on the names of the whole walk.
void settleSharedFiles(std::vector<SharedFileName>& names) {
    std::sort(names.begin(), names.end(), [](const SharedFileName& a, const SharedFileName& b) {
        return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
    });
    WalkOrder order;
    std::vector<const SharedFileName*> later;
    for (std::size_t i = 0; i < names.size();) {
        std::size_t end = i + 1;
        while (end < names.size() && names[end].device == names[i].device &&
               names[end].inode == names[i].inode)
            ++end;
        if (end - i > 1) {
            std::size_t first = i;
            for (std::size_t k = i + 1; k < end; ++k)
                if (order.before(names[k], names[first])) first = k;
            for (std::size_t k = i; k < end; ++k)
                if (k != first) later.push_back(&names[k]);
        }
        i = end;
    }
    // Sibling positions were all read above; nodes are removed only now.
    for (const SharedFileName* n : later) {
        if (n->inHeavy) {
            n->node->setSize(n->node->size() - n->size);
        } else if (n->node) {
            n->folder->removeChild(n->node);
            n->folder->setFileCount(n->folder->fileCount() + 1);
        } else {
            n->folder->setSize(n->folder->size() - n->size);
        }
    }
}

class Walk {
public:
    Walk(DiskScanner::Shared& shared, Continuation& out, std::string rootPath)
        : shared_(shared), out_(out), rootPath_(std::move(rootPath)) {
        const std::string& home = shared_.env.homeDirectory;
        anchors_ = {home + "/Library", "/Library", home, "/"};
    }

    void run() {
        const double startedAt = shared_.env.clock->uptime();
        root_ = FileNode::makeRoot(rootPath_, true);
        out_.yield(DiskScanEvents::Started{});

        fsRoot_ = shared_.env.fileSystem->openRoot(rootPath_);
        if (fsRoot_) {
            device_ = fsRoot_->device();
            // The root folder's own blocks, as those of every folder below it.
            if (const auto self = fsRoot_->info()) {
                root_->setSize(sizeOf(*self));
                bytes_ += root_->size();
            }
        }

        auto mainStore = std::make_unique<FileNodeStore>();
        WalkListing listing;
        std::vector<FileNode*> found;
        std::vector<SharedFileName> sharedNames;
        bool cancelled = false;
        try {
            VisitTotals t = visit(*root_, *mainStore, listing, found, sharedNames);
            addTotals(t);
            std::lock_guard g(progressMutex_);
            entries_ += t.entries; // the root's own entries never send progress by themselves
        } catch (const WalkCancelled&) {
            cancelled = true;
        }
        root_->adoptStore(std::move(mainStore));

        if (!cancelled) {
            queue_.assign(found.begin(), found.end());
            const unsigned threads = threadCount();
            std::vector<std::thread> workers;
            workers.reserve(threads - 1);
            try {
                for (unsigned i = 1; i < threads; ++i)
                    workers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // Fewer threads than asked for: the walk goes on with those it has.
            }
            work();
            for (auto& w : workers)
                w.join();
            for (auto& s : stores_)
                root_->adoptStore(std::move(s));
            cancelled = sawCancel_;
            for (auto& names : sharedNamesOfWorkers_)
                sharedNames.insert(sharedNames.end(), names.begin(), names.end());
            sharedNamesOfWorkers_.clear();
        }

        if (!error_.empty()) {
            out_.yield(DiskScanEvents::Failed{error_});
            return;
        }
        if (cancelled) {
            out_.yield(DiskScanEvents::Cancelled{});
            return;
        }

        settleSharedFiles(sharedNames);
        const std::int64_t total = DiskScanner::recomputeSizes(*root_);
        const double elapsed = shared_.env.clock->uptime() - startedAt;
        char seconds[64];
        const auto r = std::to_chars(seconds, seconds + sizeof seconds, elapsed);
        Log::info("disk scan done in " + std::string(seconds, r.ptr) +
                  "s files=" + std::to_string(files_.load()) + " skipped=" + std::to_string(heavy_.load()));

        const std::int64_t skipped = skipped_.load();
        if (skipped > 0) {
            out_.yield(
                DiskScanEvents::Partial{std::to_string(skipped) + " directories skipped (permission denied)",
                                        total, files_.load(), skipped});
        }
        out_.yield(DiskScanEvents::Completed{std::move(root_), total, files_.load(), folders_.load()});
    }

private:
    struct VisitTotals {
        std::int64_t files = 0, folders = 0, bytes = 0, heavy = 0, skipped = 0, entries = 0;
    };

    unsigned threadCount() const {
        unsigned n = shared_.env.threads;
        if (n == 0) n = std::clamp(4 * std::thread::hardware_concurrency(), 4u, 32u);
        return n;
    }

    bool shouldStop() const {
        return shared_.cancelled.load(std::memory_order_relaxed) || out_.isCancelled() ||
               stop_.load(std::memory_order_relaxed);
    }

    void addTotals(const VisitTotals& t) {
        files_.fetch_add(t.files, std::memory_order_relaxed);
        folders_.fetch_add(t.folders, std::memory_order_relaxed);
        bytes_.fetch_add(t.bytes, std::memory_order_relaxed);
        heavy_.fetch_add(t.heavy, std::memory_order_relaxed);
        skipped_.fetch_add(t.skipped, std::memory_order_relaxed);
    }

    void halt() {
        {
            std::lock_guard g(queueMutex_);
            stop_ = true;
        }
        queueReady_.notify_all();
    }

    void work() {
        auto store = std::make_unique<FileNodeStore>();
        WalkListing listing;
        std::vector<FileNode*> found;
        std::vector<SharedFileName> sharedNames;
        try {
            for (;;) {
                FileNode* folder = nullptr;
                {
                    std::unique_lock g(queueMutex_);
                    queueReady_.wait(g, [&] { return stop_ || !queue_.empty() || active_ == 0; });
                    if (stop_ || queue_.empty()) break;
                    folder = queue_.front();
                    queue_.pop_front();
                    ++active_;
                }
                if (shouldStop()) throw WalkCancelled{};
                found.clear();
                const VisitTotals t = visit(*folder, *store, listing, found, sharedNames);
                addTotals(t);
                bool wake = false;
                {
                    std::lock_guard g(queueMutex_);
                    queue_.insert(queue_.end(), found.begin(), found.end());
                    --active_;
                    wake = !found.empty() || (queue_.empty() && active_ == 0);
                }
                if (wake) queueReady_.notify_all();
                std::lock_guard g(progressMutex_);
                entries_ += t.entries;
                if (entries_ >= DiskScanner::progressEntries) {
                    entries_ = 0;
                    out_.yield(DiskScanEvents::Progress{folder->path(), bytes_.load(), files_.load()});
                }
            }
        } catch (const WalkCancelled&) {
            std::lock_guard g(queueMutex_);
            sawCancel_ = true;
        } catch (const std::exception& e) {
            std::lock_guard g(queueMutex_);
            if (error_.empty()) error_ = e.what();
        }
        halt();
        std::lock_guard g(queueMutex_);
        stores_.push_back(std::move(store));
        sharedNamesOfWorkers_.push_back(std::move(sharedNames));
    }

    bool isAnchor(const FileNode& folder) const {
        const std::string p = folder.path();
        return std::find(anchors_.begin(), anchors_.end(), p) != anchors_.end();
    }

    /// Lists `folder` and makes its nodes; new folders go to `found`, names of files with several hard
    /// links to `sharedNames`.
    VisitTotals visit(FileNode& folder, FileNodeStore& store, WalkListing& listing,
                      std::vector<FileNode*>& found, std::vector<SharedFileName>& sharedNames) {
        VisitTotals t;
        std::unique_ptr<WalkDirectory> dir;
        std::string_view names[256];
        std::vector<std::string_view> deep;
        std::span<std::string_view> components; // the folder's names below the root
        if (fsRoot_) {
            if (folder.isRoot()) {
                dir = fsRoot_->open({});
            } else {
                std::size_t n = 0;
                for (const FileNode* p = &folder; !p->isRoot(); p = p->parent())
                    ++n;
                if (n <= std::size(names))
                    components = std::span(names, n);
                else {
                    deep.resize(n);
                    components = deep;
                }
                std::size_t i = n;
                for (const FileNode* p = &folder; !p->isRoot(); p = p->parent())
                    components[--i] = p->name();
                dir = fsRoot_->open(components);
            }
        }
        if (!dir || !dir->list(listing)) {
            t.skipped = 1;
            return t;
        }
        const bool atSlash = folder.isRoot() && rootPath_ == "/";
        std::optional<bool> anchor;
        std::int64_t ownBytes = 0, ownCount = 0, ownLinks = 0;
        for (std::size_t i = 0; i < listing.size(); ++i) {
            if (shouldStop()) throw WalkCancelled{};
            const std::string_view name = listing.nameView(i);
            if (atSlash && (name == "Volumes" || name == "private")) continue;
            const WalkEntryHint hint = listing.hint(i);
            if (hint == WalkEntryHint::other) {
                ++t.entries;
                continue;
            }
            const auto info = dir->stat(listing.name(i));
            if (!info) {
                ++t.entries;
                continue;
            }
            if (info->device != device_ || info->mountRoot) continue; // another file system
            switch (info->kind) {
            case WalkEntryInfo::Kind::symlink: {
                // Never followed and never counted as an item, but its own blocks (a long target
                // takes one) are its folder's, as du counts them; its length is its target's, no space.
                const std::int64_t size = info->allocatedSize.value_or(0);
                ownBytes += size;
                ++ownLinks;
                t.bytes += size;
                if (isSharedFile(*info))
                    sharedNames.push_back({info->device, info->inode, &folder, static_cast<std::uint32_t>(i),
                                           0, nullptr, false, size});
                break;
            }
            case WalkEntryInfo::Kind::directory: {
                const std::int64_t ownBlocks = sizeOf(*info); // the folder's own entry
                if (DiskScanner::isHeavyFolderName(name)) {
                    if (!anchor) anchor = isAnchor(folder);
                    if (*anchor) {
                        std::vector<std::string_view> heavyPath(components.begin(), components.end());
                        heavyPath.push_back(name);
                        FileNode* heavy = folder.addChild(name, true, store);
                        const auto entry = static_cast<std::uint32_t>(i);
                        const std::int64_t size =
                            ownBlocks +
                            flatSize(
                                *fsRoot_, heavyPath, device_, [this] { return shouldStop(); },
                                [&](const WalkEntryInfo& f, std::int64_t bytes, std::uint32_t at) {
                                    sharedNames.push_back(
                                        {f.device, f.inode, &folder, entry, at, heavy, true, bytes});
                                    return true;
                                },
                                &t.skipped);
                        heavy->setSize(size);
                        heavy->setFileCount(1);
                        heavy->setFlat(true);
                        t.bytes += size;
                        ++t.heavy;
                        break;
                    }
                }
                FileNode* child = folder.addChild(name, true, store);
                child->setSize(ownBlocks);
                child->setLastModified(info->modified);
                t.bytes += ownBlocks;
                found.push_back(child);
                ++t.folders;
                ++t.entries;
                break;
            }
            case WalkEntryInfo::Kind::regular: {
                ++t.files;
                const std::int64_t size = sizeOf(*info);
                t.bytes += size;
                FileNode* file = nullptr;
                if (size >= DiskScanner::largeFileThreshold) {
                    file = folder.addChild(name, false, store);
                    file->setSize(size);
                    file->setLastModified(info->modified);
                } else {
                    ownBytes += size;
                    ++ownCount;
                }
                if (isSharedFile(*info))
                    sharedNames.push_back({info->device, info->inode, &folder, static_cast<std::uint32_t>(i),
                                           0, file, false, size});
                ++t.entries;
                break;
            }
            case WalkEntryInfo::Kind::other:
                ++t.entries;
                break;
            }
        }
        folder.setSize(folder.size() + ownBytes);
        folder.setFileCount(folder.fileCount() + ownCount);
        folder.setLinkCount(folder.linkCount() + ownLinks);
        return t;
    }

    DiskScanner::Shared& shared_;
    Continuation& out_;
    std::string rootPath_;
    std::vector<std::string> anchors_;
    FileNodePtr root_;
    std::unique_ptr<WalkRoot> fsRoot_;
    std::uint64_t device_ = 0;

    std::atomic<std::int64_t> files_{0}, folders_{0}, bytes_{0}, heavy_{0}, skipped_{0};

    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<FileNode*> queue_;
    std::size_t active_ = 0;
    std::atomic<bool> stop_{false};
    bool sawCancel_ = false;
    std::string error_;
    std::vector<std::unique_ptr<FileNodeStore>> stores_;
    std::vector<std::vector<SharedFileName>> sharedNamesOfWorkers_;

    std::mutex progressMutex_;
    std::int64_t entries_ = 0;
};

} // namespace

DiskScanner::DiskScanner(Environment env) : shared_(std::make_shared<Shared>()) {
    shared_->env = std::move(env);
}

DiskScanner::~DiskScanner() = default;

void DiskScanner::cancel() {
    shared_->cancelled.store(true);
}

bool DiskScanner::isHeavyFolderName(std::string_view name) {
    static constexpr std::string_view names[] = {"Unity", "Steam",       "node_modules", ".git",
                                                 "Pods",  "DerivedData", ".cargo"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

EventStream<DiskScanEvent> DiskScanner::scan(const std::string& root) {
    std::string rootPath = FSUtil::standardizedPath(root);
    if (rootPath.empty()) rootPath = root;
    return EventStream<DiskScanEvent>([shared = shared_, rootPath = std::move(rootPath)](Continuation& out) {
        std::lock_guard walkLock(shared->walkMutex);
        shared->cancelled.store(false);
        try {
            Walk walk(*shared, out, rootPath);
            walk.run();
        } catch (const std::exception& e) {
            out.yield(DiskScanEvents::Failed{e.what()});
        }
    });
}

std::int64_t DiskScanner::recomputeSizes(FileNode& node) {
    if (!node.isDirectory()) return node.size();
    struct Frame {
        FileNode* node;
        std::size_t next;
        std::int64_t size;
        std::int64_t count;
    };
    std::vector<Frame> stack;
    stack.push_back({&node, 0, node.size(), node.fileCount()});
    std::int64_t result = 0;
    while (!stack.empty()) {
        Frame& f = stack.back();
        const auto& children = f.node->children();
        if (f.next < children.size()) {
            FileNode* c = children[f.next++];
            if (c->isDirectory()) {
                stack.push_back({c, 0, c->size(), c->fileCount()});
            } else {
                f.size += c->size();
                f.count += 1;
            }
            continue;
        }
        f.node->setSize(f.size);
        f.node->setFileCount(f.count);
        const Frame done = f;
        stack.pop_back();
        if (stack.empty()) {
            result = done.size;
        } else {
            stack.back().size += done.size;
            stack.back().count += done.count + 1;
        }
    }
    return result;
}

std::int64_t DiskScanner::fastSizeOfSubtree(const std::string& path, std::stop_token stop) {
    auto root = shared_->env.fileSystem->openRoot(path);
    if (!root) return 0;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen; // files with several hard links count once
    return flatSize(
        *root, {}, root->device(), [&] { return stop.stop_requested(); },
        [&](const WalkEntryInfo& f, std::int64_t, std::uint32_t) {
            return seen.emplace(f.device, f.inode).second;
        });
}

} // namespace nerul
