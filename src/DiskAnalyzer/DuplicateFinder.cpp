#include "DiskAnalyzer/DuplicateFinder.h"

#include "Core/FileIO.h"
#include "Core/SharedLibrary.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <system_error>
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

/// libcrypto's digests, opened on the first search: only a duplicate search hashes, and linking the
/// library would load and relocate it in every start.
struct Evp {
    decltype(&EVP_MD_fetch) mdFetch = nullptr;
    decltype(&EVP_MD_CTX_new) ctxNew = nullptr;
    decltype(&EVP_MD_CTX_free) ctxFree = nullptr;
    decltype(&EVP_MD_CTX_copy_ex) ctxCopy = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    const EVP_MD* sha256 = nullptr;
    bool ok = false;
};

const Evp& evp() {
    static const Evp loaded = [] {
        static SharedLibrary library({"libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR)});
        Evp e;
        const bool found =
            library.bind(e.mdFetch, "EVP_MD_fetch") && library.bind(e.ctxNew, "EVP_MD_CTX_new") &&
            library.bind(e.ctxFree, "EVP_MD_CTX_free") && library.bind(e.ctxCopy, "EVP_MD_CTX_copy_ex") &&
            library.bind(e.init, "EVP_DigestInit_ex") && library.bind(e.update, "EVP_DigestUpdate") &&
            library.bind(e.final, "EVP_DigestFinal_ex");
        if (found) e.sha256 = e.mdFetch(nullptr, "SHA256", nullptr);
        e.ok = e.sha256 != nullptr;
        return e;
    }();
    return loaded;
}

/// The digest as 64 lowercase hexadecimal digits.
std::string finishDigest(EVP_MD_CTX* ctx) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLength = 0;
    evp().final(ctx, md, &mdLength);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::size_t{mdLength} * 2);
    for (unsigned i = 0; i < mdLength; ++i) {
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 15]);
    }
    return out;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

/// A fresh SHA-256 context, or none when libcrypto could not be opened.
DigestContext newDigest() {
    const Evp& e = evp();
    DigestContext ctx(e.ok ? e.ctxNew() : nullptr, e.ctxFree);
    if (ctx && e.init(ctx.get(), e.sha256, nullptr) != 1) ctx.reset();
    return ctx;
}

/// Reads up to `want` bytes, fewer only at the end of the file; -1 on a read error.
ssize_t readFull(int fd, unsigned char* into, std::size_t want) {
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, into + got, want - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

Expected<std::string, DuplicateFinder::DigestError> digestFile(DuplicateFinder::Shared& shared,
                                                               const std::string& path, std::int64_t maxBytes,
                                                               const std::stop_token& stop = {}) {
    using Err = DuplicateFinder::DigestError;
    const UniqueFd owned(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!owned) return unexpected(Err{"DuplicateFinder", 1, "cannot open " + path, false});
    const int fd = owned.get();
    if (maxBytes > DuplicateFinder::quickHashLength) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    thread_local std::unique_ptr<unsigned char[]> buffer;
    if (!buffer) buffer.reset(new unsigned char[DuplicateFinder::readChunk]);
    // One digest context per thread, started afresh for every file.
    thread_local DigestContext ctx(evp().ok ? evp().ctxNew() : nullptr, evp().ctxFree);
    if (!ctx || evp().init(ctx.get(), evp().sha256, nullptr) != 1)
        return unexpected(Err{"DuplicateFinder", 2, "cannot start a digest", false});

    std::int64_t total = 0;
    while (total < maxBytes) {
        if (shared.isCancelled() || stop.stop_requested())
            return unexpected(Err{"DuplicateFinder", 3, "cancelled", true});
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(DuplicateFinder::readChunk, maxBytes - total));
        const ssize_t n = ::read(fd, buffer.get(), want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return unexpected(Err{"POSIX", errno, std::strerror(errno), false});
        }
        if (n == 0) break;
        evp().update(ctx.get(), buffer.get(), static_cast<std::size_t>(n));
        total += n;
    }
    return finishDigest(ctx.get());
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
        // Lengths and identities are read on several threads first; grouping then goes in order.
        struct Identity {
            bool regular = false;
            std::uint64_t device = 0, inode = 0;
        };
        std::vector<Identity> ids(files_.size());
        parallelFor(files_.size(), [&](std::size_t i) {
            struct stat st;
            if (::lstat(files_[i].path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                ids[i] = {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
                files_[i].length = st.st_size;
            }
            return true;
        });
        std::unordered_map<std::int64_t, std::vector<std::size_t>> bySize;
        std::vector<std::int64_t> sizeOrder;
        std::unordered_map<std::uint64_t, std::unordered_set<std::uint64_t>> inodesByDevice;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (stopped()) return cancelled();
            const Candidate& c = files_[i];
            if (ids[i].regular && inodesByDevice[ids[i].device].insert(ids[i].inode).second) {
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
        auto full = fullPhase(groups, *quick);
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

    /// The quick digest of every file of `groups`, on several threads. nullopt when the search was cancelled.
    std::optional<Digests> hashPhase(const std::vector<std::vector<std::size_t>>& groups,
                                     std::int64_t maxBytes, const char* phase, std::int64_t every) {
        std::vector<std::size_t> work;
        for (const auto& g : groups)
            work.insert(work.end(), g.begin(), g.end());
        const auto total = static_cast<std::int64_t>(work.size());
        Digests digests(files_.size());
        std::mutex progressMutex;
        std::int64_t handled = 0;
        const bool finished = parallelFor(work.size(), [&](std::size_t k) {
            if (stopped()) return false;
            const std::size_t i = work[k];
            const Candidate& c = files_[i];
            if (shared_.options.beforeHash) shared_.options.beforeHash(c.path);
            if (auto d = digestFile(shared_, c.path, maxBytes, out_.stopToken())) digests[i] = std::move(*d);
            std::lock_guard g(progressMutex);
            if (++handled % every == 0) out_.yield(E::Progress{c.path, phase, handled, total});
            return true;
        });
        const bool sawCancel = !finished;
        if (sawCancel) return std::nullopt;
        return digests;
    }

    /// The whole-file digests of the files of `groups` (each of equal length and first 4 KiB). A group of
    /// up to `lockstepLimit` files is read side by side and split wherever contents differ; each set of
    /// files that stay equal to the end is hashed once, as one stream, and every member gets that digest.
    /// Files left without an equal partner get none. Larger groups are hashed file by file.
    std::optional<Digests> fullPhase(const std::vector<std::vector<std::size_t>>& groups,
                                     const Digests& quick) {
        static constexpr std::size_t lockstepLimit = 32;
        struct Unit {
            const std::vector<std::size_t>* group;
            std::size_t file; // for a single-file unit
            std::int64_t bytes;
        };
        std::vector<Unit> units;
        std::int64_t total = 0;
        for (const auto& g : groups) {
            total += static_cast<std::int64_t>(g.size());
            const std::int64_t length = files_[g.front()].length;
            if (g.size() <= lockstepLimit) {
                units.push_back({&g, 0, length * static_cast<std::int64_t>(g.size())});
            } else {
                for (auto i : g)
                    units.push_back({nullptr, i, length});
            }
        }
        std::stable_sort(units.begin(), units.end(),
                         [](const Unit& a, const Unit& b) { return a.bytes > b.bytes; });

        Digests digests(files_.size());
        std::mutex progressMutex;
        std::int64_t handled = 0;
        auto done = [&](std::size_t i) {
            std::lock_guard g(progressMutex);
            if (++handled % 20 == 0) out_.yield(E::Progress{files_[i].path, "full-hashing", handled, total});
        };
        const bool finished = parallelFor(units.size(), [&](std::size_t k) {
            if (stopped()) return false;
            const Unit& u = units[k];
            if (!u.group) {
                const Candidate& c = files_[u.file];
                if (c.length <= DuplicateFinder::quickHashLength) {
                    digests[u.file] = quick[u.file];
                } else {
                    if (shared_.options.beforeHash) shared_.options.beforeHash(c.path);
                    if (auto d = digestFile(shared_, c.path, DuplicateFinder::wholeFile, out_.stopToken()))
                        digests[u.file] = std::move(*d);
                }
                done(u.file);
                return true;
            }
            compareGroup(*u.group, quick, digests, done);
            return true;
        });
        if (!finished) return std::nullopt;
        return digests;
    }

    template <class Done>
    void compareGroup(const std::vector<std::size_t>& group, const Digests& quick, Digests& digests,
                      Done&& done) {
        if (files_[group.front()].length <= DuplicateFinder::quickHashLength) {
            // The quick digest already covered these files whole.
            for (auto i : group) {
                digests[i] = quick[i];
                done(i);
            }
            return;
        }
        struct Member {
            std::size_t index;
            UniqueFd fd;
            unsigned char* buffer;
            ssize_t got = 0;
        };
        struct Class {
            std::vector<Member*> members;
            DigestContext ctx{nullptr, evp().ctxFree};
        };
        const std::size_t chunk =
            std::clamp<std::size_t>((8u << 20) / group.size() / 65536 * 65536, 65536,
                                    static_cast<std::size_t>(DuplicateFinder::readChunk));
        thread_local std::vector<unsigned char> storage;
        storage.resize(chunk * group.size());
        std::vector<Member> members;
        members.reserve(group.size());
        for (auto i : group) {
            const std::string& path = files_[i].path;
            if (shared_.options.beforeHash) shared_.options.beforeHash(path);
            UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
            if (!fd) {
                done(i); // cannot be opened: dropped
                continue;
            }
            ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
            members.push_back({i, std::move(fd), storage.data() + members.size() * chunk});
        }
        auto finish = [&](Member* m) {
            m->fd.reset();
            done(m->index);
        };
        std::vector<Class> classes(1);
        for (auto& m : members)
            classes[0].members.push_back(&m);
        classes[0].ctx = newDigest();
        if (!classes[0].ctx) classes.clear();
        if (!classes.empty() && classes[0].members.size() < 2) {
            for (auto* m : classes[0].members)
                finish(m);
            classes.clear();
        }
        while (!classes.empty()) {
            std::vector<Class> next;
            for (auto& c : classes) {
                if (stopped()) {
                    // The files of this group are dropped; the next file taken reports the cancel.
                    for (auto& k : classes)
                        for (auto* m : k.members)
                            if (m->fd) finish(m);
                    for (auto& k : next)
                        for (auto* m : k.members)
                            if (m->fd) finish(m);
                    return;
                }
                std::vector<std::vector<Member*>> parts;
                for (auto* m : c.members) {
                    m->got = readFull(m->fd.get(), m->buffer, chunk);
                    if (m->got < 0) {
                        finish(m); // unreadable: dropped
                        continue;
                    }
                    auto same = std::find_if(parts.begin(), parts.end(), [&](const std::vector<Member*>& p) {
                        const Member* r = p.front();
                        return r->got == m->got &&
                               std::memcmp(r->buffer, m->buffer, static_cast<std::size_t>(m->got)) == 0;
                    });
                    if (same == parts.end())
                        parts.push_back({m});
                    else
                        same->push_back(m);
                }
                // Every part of two or more starts from the digest state of the class so far: the first
                // takes it over, the others copy it before anything more is fed in.
                EVP_MD_CTX* origin = c.ctx.get();
                std::vector<Class> split(parts.size());
                bool taken = false;
                for (std::size_t p = 0; p < parts.size(); ++p) {
                    split[p].members = std::move(parts[p]);
                    if (split[p].members.size() < 2) continue;
                    if (!taken) {
                        split[p].ctx = std::move(c.ctx);
                        taken = true;
                    } else {
                        split[p].ctx.reset(evp().ctxNew());
                        evp().ctxCopy(split[p].ctx.get(), origin);
                    }
                }
                for (auto& part : split) {
                    if (part.members.size() < 2) {
                        for (auto* m : part.members)
                            finish(m); // no equal partner
                        continue;
                    }
                    const Member* r = part.members.front();
                    evp().update(part.ctx.get(), r->buffer, static_cast<std::size_t>(r->got));
                    if (static_cast<std::size_t>(r->got) < chunk) {
                        const std::string digest = finishDigest(part.ctx.get());
                        for (auto* m : part.members) {
                            digests[m->index] = digest;
                            finish(m);
                        }
                    } else {
                        next.push_back(std::move(part));
                    }
                }
            }
            classes = std::move(next);
        }
    }

    /// The finder was cancelled, or nobody reads the stream any more.
    bool stopped() { return shared_.isCancelled() || out_.isCancelled(); }

    /// Calls `body` once for each of 0 ..< count on the finder's threads, taking indices in rising order.
    /// False when some call returned false (what was not yet taken is then left undone).
    template <class Body> bool parallelFor(std::size_t count, Body&& body) {
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stopped{false};
        auto worker = [&] {
            while (!stopped.load(std::memory_order_relaxed)) {
                const std::size_t k = next.fetch_add(1);
                if (k >= count) return;
                if (!body(k)) stopped = true;
            }
        };
        unsigned threads = shared_.options.threads;
        if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
        std::vector<std::thread> pool;
        try {
            for (unsigned t = 1; t < threads; ++t)
                pool.emplace_back(worker);
        } catch (const std::system_error&) {
            // Fewer threads than asked for: the work goes on with those there are.
        }
        worker();
        for (auto& t : pool)
            t.join();
        return !stopped;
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
