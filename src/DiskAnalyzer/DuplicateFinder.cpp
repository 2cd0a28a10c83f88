#include "DiskAnalyzer/DuplicateFinder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace nerul {

struct DuplicateFinder::Shared {
    Options options;
    std::mutex cancelLock;
    bool cancelled = false;

    bool isCancelled() {
        std::lock_guard g(cancelLock);
        return cancelled;
    }
    void setCancelled(bool v) {
        std::lock_guard g(cancelLock);
        cancelled = v;
    }
};

namespace {

using Continuation = EventStream<DuplicateFindEvent>::Continuation;
namespace E = DuplicateFindEvents;

struct Candidate {
    FileNodePtr node;
    std::string path;
    std::int64_t nodeSize = 0;
    std::optional<Date> modified;
    int components = 0;
    std::int64_t length = 0; // the file's length, read when grouping by size
};

const EVP_MD* sha256() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md ? md : EVP_sha256();
}

Expected<std::string, DuplicateFinder::DigestError>
digestFile(DuplicateFinder::Shared& shared, const std::string& path, std::int64_t maxBytes) {
    using Err = DuplicateFinder::DigestError;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return unexpected(Err{"DuplicateFinder", 1, "cannot open " + path, false});
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (maxBytes > DuplicateFinder::quickHashLength) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    thread_local std::unique_ptr<unsigned char[]> buffer;
    if (!buffer) buffer.reset(new unsigned char[DuplicateFinder::readChunk]);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), sha256(), nullptr) != 1)
        return unexpected(Err{"DuplicateFinder", 2, "cannot start a digest", false});

    std::int64_t total = 0;
    while (total < maxBytes) {
        if (shared.isCancelled()) return unexpected(Err{"DuplicateFinder", 3, "cancelled", true});
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(DuplicateFinder::readChunk, maxBytes - total));
        const ssize_t n = ::read(fd, buffer.get(), want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return unexpected(Err{"NSPOSIXErrorDomain", errno, std::strerror(errno), false});
        }
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), buffer.get(), static_cast<std::size_t>(n));
        total += n;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLength = 0;
    EVP_DigestFinal_ex(ctx.get(), md, &mdLength);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(mdLength * 2, '0');
    for (unsigned i = 0; i < mdLength; ++i) {
        out[2 * i] = hex[md[i] >> 4];
        out[2 * i + 1] = hex[md[i] & 15];
    }
    return out;
}

void collect(FileNode* root, std::int64_t minSize, std::vector<Candidate>& out) {
    std::vector<FileNode*> stack{root};
    while (!stack.empty()) {
        FileNode* n = stack.back();
        stack.pop_back();
        if (n->isDirectory()) {
            const auto& c = n->children();
            for (auto it = c.rbegin(); it != c.rend(); ++it)
                stack.push_back(*it);
        } else if (n->size() >= minSize) {
            out.push_back({n->shared(), n->path(), n->size(), n->lastModified(), n->pathComponentCount(), 0});
        }
    }
}

class Search {
public:
    Search(DuplicateFinder::Shared& shared, Continuation& out, std::vector<Candidate> candidates)
        : shared_(shared), out_(out), files_(std::move(candidates)) {}

    void run() {
        const auto n = static_cast<std::int64_t>(files_.size());
        out_.yield(E::Started{n});
        if (n == 0) return complete({}, 0);

        // Equal length. Hard links to one file take part once, as their first path.
        out_.yield(E::Phase{"size-grouping"});
        std::unordered_map<std::int64_t, std::vector<std::size_t>> bySize;
        std::vector<std::int64_t> sizeOrder;
        std::unordered_map<std::uint64_t, std::unordered_set<std::uint64_t>> inodesByDevice;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (shared_.isCancelled()) return cancelled();
            Candidate& c = files_[i];
            struct stat st;
            if (::lstat(c.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                inodesByDevice[st.st_dev].insert(st.st_ino).second) {
                c.length = st.st_size;
                auto [it, fresh] = bySize.try_emplace(c.length);
                if (fresh) sizeOrder.push_back(c.length);
                it->second.push_back(i);
            }
            if (i % 1000 == 0)
                out_.yield(E::Progress{c.path, "size-grouping", static_cast<std::int64_t>(i), n});
        }
        std::vector<std::vector<std::size_t>> groups;
        for (auto size : sizeOrder)
            if (auto& g = bySize[size]; g.size() >= 2) groups.push_back(std::move(g));
        if (groups.empty()) return complete({}, n);

        // Equal length and first 4 KiB.
        out_.yield(E::Phase{"quick-hashing"});
        auto quick = hashPhase(groups, DuplicateFinder::quickHashLength, "quick-hashing", 50);
        if (!quick) return cancelled();
        groups = split(groups, *quick);
        if (groups.empty()) return complete({}, n);

        // Equal length and whole contents. A file no longer than the quick length was read whole already.
        out_.yield(E::Phase{"full-hashing"});
        auto full = hashPhase(groups, DuplicateFinder::wholeFile, "full-hashing", 20, &*quick);
        if (!full) return cancelled();
        groups = split(groups, *full);

        out_.yield(E::Phase{"grouping"});
        std::vector<DuplicateGroup> result;
        for (auto& g : groups) {
            std::stable_sort(g.begin(), g.end(), [&](std::size_t a, std::size_t b) {
                const Candidate& x = files_[a];
                const Candidate& y = files_[b];
                if (x.components != y.components) return x.components < y.components;
                const Date far = Date::max();
                return x.modified.value_or(far) < y.modified.value_or(far);
            });
            DuplicateGroup group;
            const Candidate& keep = files_[g.front()];
            group.id = std::to_string(keep.length) + ":" + *(*full)[g.front()];
            group.size = keep.nodeSize;
            group.keep = keep.node;
            for (std::size_t k = 1; k < g.size(); ++k)
                group.duplicates.push_back(files_[g[k]].node);
            out_.yield(E::GroupFound{group});
            result.push_back(std::move(group));
        }
        complete(std::move(result), n);
    }

private:
    using Digests = std::vector<std::optional<std::string>>; // by candidate index

    void complete(std::vector<DuplicateGroup> groups, std::int64_t scanned) {
        out_.yield(E::Completed{std::move(groups), scanned, 0});
    }
    void cancelled() { out_.yield(E::Cancelled{}); }

    /// Splits every group by digest, keeping the groups of two or more in the order of their first file.
    std::vector<std::vector<std::size_t>> split(const std::vector<std::vector<std::size_t>>& groups,
                                                const Digests& digests) {
        std::vector<std::vector<std::size_t>> out;
        for (const auto& g : groups) {
            std::vector<std::pair<const std::string*, std::vector<std::size_t>>> parts;
            std::unordered_map<std::string_view, std::size_t> index;
            for (auto i : g) {
                if (!digests[i]) continue; // unreadable: dropped
                auto [it, fresh] = index.try_emplace(*digests[i], parts.size());
                if (fresh) parts.push_back({&*digests[i], {}});
                parts[it->second].second.push_back(i);
            }
            for (auto& p : parts)
                if (p.second.size() >= 2) out.push_back(std::move(p.second));
        }
        return out;
    }

    /// Hashes every file of `groups` on several threads. nullopt when the search was cancelled.
    std::optional<Digests> hashPhase(const std::vector<std::vector<std::size_t>>& groups,
                                     std::int64_t maxBytes, const char* phase, std::int64_t every,
                                     const Digests* known = nullptr) {
        std::vector<std::size_t> work;
        for (const auto& g : groups)
            work.insert(work.end(), g.begin(), g.end());
        const auto total = static_cast<std::int64_t>(work.size());
        Digests digests(files_.size());
        std::atomic<std::size_t> next{0};
        std::atomic<bool> sawCancel{false};
        std::mutex progressMutex;
        std::int64_t handled = 0;

        auto worker = [&] {
            for (;;) {
                const std::size_t k = next.fetch_add(1);
                if (k >= work.size()) return;
                if (shared_.isCancelled()) {
                    sawCancel = true;
                    return;
                }
                const std::size_t i = work[k];
                const Candidate& c = files_[i];
                if (known && c.length <= DuplicateFinder::quickHashLength) {
                    digests[i] = (*known)[i];
                } else {
                    if (shared_.options.beforeHash) shared_.options.beforeHash(c.path);
                    if (auto d = digestFile(shared_, c.path, maxBytes)) digests[i] = std::move(*d);
                }
                std::lock_guard g(progressMutex);
                if (++handled % every == 0) out_.yield(E::Progress{c.path, phase, handled, total});
            }
        };
        unsigned threads = shared_.options.threads;
        if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        threads = static_cast<unsigned>(std::min<std::size_t>(threads, work.size()));
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back(worker);
        worker();
        for (auto& t : pool)
            t.join();
        if (sawCancel) return std::nullopt;
        return digests;
    }

    DuplicateFinder::Shared& shared_;
    Continuation& out_;
    std::vector<Candidate> files_;
};

} // namespace

DuplicateFinder::DuplicateFinder() : DuplicateFinder(Options{}) {}

DuplicateFinder::DuplicateFinder(Options options) : shared_(std::make_shared<Shared>()) {
    shared_->options = std::move(options);
}

DuplicateFinder::~DuplicateFinder() = default;

void DuplicateFinder::cancel() {
    shared_->setCancelled(true);
}

Expected<std::string, DuplicateFinder::DigestError> DuplicateFinder::SHA256Async(const std::string& path,
                                                                                 std::int64_t maxBytes) {
    return digestFile(*shared_, path, maxBytes);
}

EventStream<DuplicateFindEvent> DuplicateFinder::find(const FileNodePtr& root, std::int64_t minSize) {
    shared_->setCancelled(false);
    std::vector<Candidate> candidates;
    if (root) collect(root.get(), minSize, candidates);
    return EventStream<DuplicateFindEvent>(
        [shared = shared_, candidates = std::move(candidates)](Continuation& out) mutable {
            try {
                Search(*shared, out, std::move(candidates)).run();
            } catch (const std::exception& e) {
                out.yield(E::Failed{e.what()});
            }
        });
}

} // namespace nerul
