#include "DiskAnalyzer/DuplicateFinder.h"

#include "Core/FileIO.h"
#include "Core/SharedLibrary.h"
#include "Core/WorkPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <unordered_map>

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
using Err = DuplicateFinder::DigestError;

/// Bytes asked of the kernel per read when one file is hashed on its own: large enough that a read
/// costs little beside the copy, small enough to stay in the processor's cache while it is hashed.
constexpr std::size_t fileChunk = 128 * 1024;
/// Bytes a worker holds for the files of one group read side by side, all of them together.
constexpr std::size_t lockstepBudget = 256 * 1024;
constexpr std::size_t lockstepMinChunk = 16 * 1024;
/// Larger groups are hashed file by file: side by side they would hold too many files open at once.
constexpr std::size_t lockstepLimit = 32;

struct Candidate {
    FileNode* node = nullptr;
    std::size_t pathOffset = 0; // in `Candidates::paths`
    int components = 0;
    std::int64_t nodeSize = 0;
    std::optional<Date> modified;
    std::int64_t length = -1;  // the file's length, read when grouping by size; -1: not a regular file
    HashedIdentity identity{}; // the file as it was last opened for reading (before that, as grouped)
};

/// The files a search looks at, taken from the tree before the search starts: the search reads no node
/// afterwards, and `tree` keeps the nodes it hands out in its groups alive.
struct Candidates {
    FileNodePtr tree;
    std::vector<Candidate> files;
    std::string paths; // every path, each ended by a NUL

    const char* path(const Candidate& c) const { return paths.data() + c.pathOffset; }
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

/// A SHA-256 digest; `ok` is false for a file that could not be read.
struct Digest {
    std::array<unsigned char, 32> bytes{};
    bool ok = false;

    std::string hex() const {
        static constexpr char digits[] = "0123456789abcdef";
        std::string out;
        out.reserve(bytes.size() * 2);
        for (unsigned char b : bytes) {
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 15]);
        }
        return out;
    }
    friend bool operator==(const Digest&, const Digest&) = default;
};

struct DigestHash {
    std::size_t operator()(const Digest& d) const {
        std::size_t h;
        std::memcpy(&h, d.bytes.data(), sizeof h);
        return h;
    }
};

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

/// A fresh SHA-256 context, or none when libcrypto could not be opened.
DigestContext newDigest() {
    const Evp& e = evp();
    DigestContext ctx(e.ok ? e.ctxNew() : nullptr, e.ctxFree);
    if (ctx && e.init(ctx.get(), e.sha256, nullptr) != 1) ctx.reset();
    return ctx;
}

Digest finishDigest(EVP_MD_CTX* ctx) {
    Digest d;
    unsigned int length = 0;
    d.ok = evp().final(ctx, d.bytes.data(), &length) == 1 && length == d.bytes.size();
    return d;
}

/// Reads up to `want` bytes, fewer only at the end of the file; -1 on a read error.
ssize_t readFull(int fd, std::byte* into, std::size_t want) {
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

HashedIdentity identityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

/// A regular file opened for reading, with what it was at that moment (taken before any byte is read).
struct OpenFile {
    UniqueFd fd;
    HashedIdentity identity;
};

/// Opens `path` for reading; with `identify`, also takes what it is (and insists on a regular file).
std::optional<OpenFile> openForReading(const char* path, bool identify = true) {
    // Not blocking: a file swapped for a pipe since it was looked at must not hold the search.
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) return std::nullopt;
    if (!identify) return OpenFile{std::move(fd), {}};
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return OpenFile{std::move(fd), identityOf(st)};
}

/// Feeds up to `limit` bytes of `fd`, from where it stands, to `ctx` through `buffer` (`chunk` bytes).
/// `stopped` is asked before every read.
template <class Stopped>
Expected<std::int64_t, Err> hashStream(int fd, std::int64_t limit, EVP_MD_CTX* ctx, std::byte* buffer,
                                       std::size_t chunk, Stopped&& stopped) {
    std::int64_t total = 0;
    while (total < limit) {
        if (stopped()) return unexpected(Err{"DuplicateFinder", 3, "cancelled", true});
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(chunk, limit - total));
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return unexpected(Err{"POSIX", errno, std::strerror(errno), false});
        }
        if (n == 0) break;
        evp().update(ctx, buffer, static_cast<std::size_t>(n));
        total += n;
    }
    return total;
}

void collect(FileNode* root, std::int64_t minSize, Candidates& out) {
    std::vector<FileNode*> stack{root};
    while (!stack.empty()) {
        FileNode* n = stack.back();
        stack.pop_back();
        if (n->isDirectory()) {
            const auto& c = n->children();
            for (auto it = c.rbegin(); it != c.rend(); ++it)
                stack.push_back(*it);
        } else if (n->size() >= minSize) {
            Candidate c;
            c.node = n;
            c.pathOffset = out.paths.size();
            c.components = n->pathComponentCount();
            c.nodeSize = n->size();
            c.modified = n->lastModified();
            out.paths += n->path();
            out.paths.push_back('\0');
            out.files.push_back(c);
        }
    }
}

class Search {
public:
    Search(DuplicateFinder::Shared& shared, Continuation& out, Candidates& candidates)
        : shared_(shared), out_(out), candidates_(candidates), files_(candidates.files) {}

    void run() {
        const auto n = static_cast<std::int64_t>(files_.size());
        out_.yield(E::Started{n});
        if (n == 0) return complete({}, 0);
        startWorkers();

        // Equal length. Hard links to one file take part once, as their first path.
        out_.yield(E::Phase{"size-grouping"});
        // Lengths and identities are read on the workers first; grouping then goes in order.
        parallelFor(files_.size(), [&](Lane&, std::size_t i) {
            struct stat st;
            if (::lstat(path(files_[i]), &st) == 0 && S_ISREG(st.st_mode)) {
                files_[i].length = st.st_size;
                files_[i].identity = identityOf(st);
            }
            return true;
        });
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (stopped()) return cancelled();
            if (i % 1000 == 0)
                out_.yield(E::Progress{path(files_[i]), "size-grouping", static_cast<std::int64_t>(i), n});
        }
        auto groups = sizeGroups();
        if (groups.empty()) return complete({}, n);

        // Equal length and first 4 KiB.
        out_.yield(E::Phase{"quick-hashing"});
        auto quick = quickPhase(groups);
        if (!quick) return cancelled();
        groups = split(groups, *quick);
        if (groups.empty()) return complete({}, n);

        // Equal length and whole contents. A file no longer than the quick length was read whole already.
        out_.yield(E::Phase{"full-hashing"});
        auto full = fullPhase(groups, *quick);
        if (!full) return cancelled();
        quick = {};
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
            group.id = std::to_string(keep.length) + ":" + (*full)[g.front()].hex();
            group.size = keep.nodeSize;
            group.keep = FileNodePtr(candidates_.tree, keep.node);
            group.keepIdentity = keep.identity;
            for (std::size_t k = 1; k < g.size(); ++k) {
                group.duplicates.push_back(FileNodePtr(candidates_.tree, files_[g[k]].node));
                group.duplicateIdentities.push_back(files_[g[k]].identity);
            }
            out_.yield(E::GroupFound{group});
            result.push_back(std::move(group));
        }
        complete(std::move(result), n);
    }

private:
    using Digests = std::vector<Digest>; // by candidate index

    /// What one worker keeps from file to file: its read buffer (allocated on first use, never cleared)
    /// and its digest context.
    struct Lane {
        std::unique_ptr<std::byte[]> buffer;
        DigestContext ctx{nullptr, nullptr};

        std::byte* bytes() {
            if (!buffer) buffer.reset(new std::byte[std::max(fileChunk, lockstepBudget)]);
            return buffer.get();
        }
        /// The lane's context, started afresh; null when libcrypto is missing.
        EVP_MD_CTX* freshDigest() {
            if (!ctx)
                ctx = newDigest();
            else if (evp().init(ctx.get(), evp().sha256, nullptr) != 1)
                ctx.reset();
            return ctx.get();
        }
    };

    void complete(std::vector<DuplicateGroup> groups, std::int64_t scanned) {
        out_.yield(E::Completed{std::move(groups), scanned, 0});
    }
    void cancelled() { out_.yield(E::Cancelled{}); }

    /// Splits every group by digest, keeping the groups of two or more in the order of their first file.
    std::vector<std::vector<std::size_t>> split(const std::vector<std::vector<std::size_t>>& groups,
                                                const Digests& digests) {
        std::vector<std::vector<std::size_t>> out;
        for (const auto& g : groups) {
            std::vector<std::vector<std::size_t>> parts;
            std::unordered_map<Digest, std::size_t, DigestHash> index;
            for (auto i : g) {
                if (!digests[i].ok) continue; // unreadable: dropped
                auto [it, fresh] = index.try_emplace(digests[i], parts.size());
                if (fresh) parts.emplace_back();
                parts[it->second].push_back(i);
            }
            for (auto& p : parts)
                if (p.size() >= 2) out.push_back(std::move(p));
        }
        return out;
    }

    const char* path(const Candidate& c) const { return candidates_.path(c); }

    void beforeHash(const char* path) {
        if (shared_.options.beforeHash) shared_.options.beforeHash(path);
    }

    /// Orders candidates by device and file number (from the size grouping), then by collection order.
    bool byFile(std::size_t a, std::size_t b) const {
        const HashedIdentity& x = files_[a].identity;
        const HashedIdentity& y = files_[b].identity;
        return std::tie(x.device, x.inode, a) < std::tie(y.device, y.inode, b);
    }

    /// The candidates that share their length with another, one path per file (hard links to one file
    /// take part as their first path), in groups ordered by their first file.
    std::vector<std::vector<std::size_t>> sizeGroups() {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < files_.size(); ++i)
            if (files_[i].length >= 0) order.push_back(i);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return byFile(a, b); });
        auto sameFile = [&](std::size_t a, std::size_t b) {
            return files_[a].identity.device == files_[b].identity.device &&
                   files_[a].identity.inode == files_[b].identity.inode;
        };
        order.erase(std::unique(order.begin(), order.end(), sameFile), order.end());
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return std::tie(files_[a].length, a) < std::tie(files_[b].length, b);
        });
        std::vector<std::vector<std::size_t>> groups;
        for (auto from = order.begin(); from != order.end();) {
            auto to = std::find_if(from, order.end(),
                                   [&](std::size_t i) { return files_[i].length != files_[*from].length; });
            if (to - from >= 2) groups.emplace_back(from, to);
            from = to;
        }
        std::sort(groups.begin(), groups.end(),
                  [](const auto& a, const auto& b) { return a.front() < b.front(); });
        return groups;
    }

    /// The digest of the first 4 KiB of every file of `groups`. nullopt when the search was cancelled.
    std::optional<Digests> quickPhase(const std::vector<std::vector<std::size_t>>& groups) {
        std::vector<std::size_t> work;
        for (const auto& g : groups)
            work.insert(work.end(), g.begin(), g.end());
        // Read in the order of the files' numbers on their disks, which mostly follows where their
        // contents lie, so a cold disk is read across rather than all over. The groups formed from the
        // digests keep their files in collection order whatever the order of reading.
        std::sort(work.begin(), work.end(), [&](std::size_t a, std::size_t b) { return byFile(a, b); });
        const auto total = static_cast<std::int64_t>(work.size());
        Digests digests(files_.size());
        std::mutex progressMutex;
        std::int64_t handled = 0;
        const bool finished = parallelFor(work.size(), [&](Lane& lane, std::size_t k) {
            if (stopped()) return false;
            const std::size_t i = work[k];
            Candidate& c = files_[i];
            beforeHash(path(c));
            // Only a file that is read whole here keeps what it was when read; the others are taken
            // again when they are read whole.
            const bool whole = c.length <= DuplicateFinder::quickHashLength;
            if (auto file = whole ? openForReading(path(c)) : openForReading(path(c), false);
                file && (!whole || file->identity.size == c.length)) {
                if (whole) c.identity = file->identity;
                const auto want = static_cast<std::size_t>(
                    std::min<std::int64_t>(DuplicateFinder::quickHashLength, c.length));
                std::byte* buffer = lane.bytes();
                EVP_MD_CTX* ctx = lane.freshDigest();
                if (ctx && !stopped() &&
                    readFull(file->fd.get(), buffer, want) == static_cast<ssize_t>(want)) {
                    evp().update(ctx, buffer, want);
                    digests[i] = finishDigest(ctx);
                }
            }
            std::lock_guard g(progressMutex);
            if (++handled % 50 == 0) out_.yield(E::Progress{path(c), "quick-hashing", handled, total});
            return true;
        });
        if (!finished) return std::nullopt;
        return digests;
    }

    /// The whole-file digests of the files of `groups` (each of equal length and first 4 KiB). A group of
    /// up to `lockstepLimit` files is read side by side and split wherever contents differ, and each set
    /// of files that stay equal to the end is hashed once, from the same reads, as one stream; files left
    /// without an equal partner get none. Larger groups are hashed file by file.
    std::optional<Digests> fullPhase(const std::vector<std::vector<std::size_t>>& groups,
                                     const Digests& quick) {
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
        // The longest work first, so no worker is left with a large file at the end.
        std::stable_sort(units.begin(), units.end(),
                         [](const Unit& a, const Unit& b) { return a.bytes > b.bytes; });

        Digests digests(files_.size());
        std::mutex progressMutex;
        std::int64_t handled = 0;
        auto done = [&](std::size_t i) {
            std::lock_guard g(progressMutex);
            if (++handled % 20 == 0) out_.yield(E::Progress{path(files_[i]), "full-hashing", handled, total});
        };
        const bool finished = parallelFor(units.size(), [&](Lane& lane, std::size_t k) {
            if (stopped()) return false;
            const Unit& u = units[k];
            if (files_[u.group ? u.group->front() : u.file].length <= DuplicateFinder::quickHashLength) {
                // The quick digest already covered these files whole.
                auto reuse = [&](std::size_t i) {
                    digests[i] = quick[i];
                    done(i);
                };
                if (u.group)
                    std::for_each(u.group->begin(), u.group->end(), reuse);
                else
                    reuse(u.file);
                return true;
            }
            if (u.group)
                compareGroup(lane, *u.group, digests, done);
            else
                hashFile(lane, u.file, digests, done);
            return true;
        });
        if (!finished) return std::nullopt;
        return digests;
    }

    template <class Done> void hashFile(Lane& lane, std::size_t i, Digests& digests, Done&& done) {
        Candidate& c = files_[i];
        beforeHash(path(c));
        auto file = openForReading(path(c));
        EVP_MD_CTX* ctx = lane.freshDigest();
        if (file && ctx && file->identity.size == c.length) {
            c.identity = file->identity;
            ::posix_fadvise(file->fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
            const auto hashed =
                hashStream(file->fd.get(), c.length, ctx, lane.bytes(), fileChunk, [&] { return stopped(); });
            if (hashed && *hashed == c.length) digests[i] = finishDigest(ctx);
        }
        done(i);
    }

    /// Reads the files of one group side by side, in steps of one chunk each, and splits them into
    /// classes of equal contents as they go. Each class of two or more feeds the chunk of its first
    /// member to a digest of its own, so the bytes are read once, compared once, and hashed once per class.
    template <class Done>
    void compareGroup(Lane& lane, const std::vector<std::size_t>& group, Digests& digests, Done&& done) {
        struct Member {
            std::size_t index;
            UniqueFd fd;
            std::byte* buffer;
        };
        struct Class {
            std::vector<Member*> members;
            DigestContext ctx{nullptr, nullptr};
        };
        const std::int64_t length = files_[group.front()].length;
        const std::size_t chunk = std::clamp<std::size_t>(
            lockstepBudget / group.size() / lockstepMinChunk * lockstepMinChunk, lockstepMinChunk, fileChunk);
        std::byte* storage = lane.bytes();
        std::vector<Member> members;
        members.reserve(group.size());
        for (auto i : group) {
            Candidate& c = files_[i];
            beforeHash(path(c));
            auto file = openForReading(path(c));
            if (!file || file->identity.size != length) {
                done(i); // cannot be opened, or no longer of the group's length: dropped
                continue;
            }
            c.identity = file->identity;
            ::posix_fadvise(file->fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
            members.push_back({i, std::move(file->fd), storage + members.size() * chunk});
        }
        auto finish = [&](Member* m) {
            m->fd.reset();
            done(m->index);
        };
        std::vector<Class> classes(1);
        for (auto& m : members)
            classes[0].members.push_back(&m);
        classes[0].ctx = newDigest();
        if (!classes[0].ctx || classes[0].members.size() < 2) {
            for (auto* m : classes[0].members)
                finish(m);
            return;
        }
        std::vector<std::vector<Member*>> parts;
        for (std::int64_t position = 0; position < length && !classes.empty();) {
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(chunk, length - position));
            position += static_cast<std::int64_t>(want);
            std::vector<Class> next;
            for (auto& c : classes) {
                if (stopped()) {
                    // The files of this group are dropped; the next file taken reports the cancel.
                    for (auto& m : members)
                        if (m.fd) finish(&m);
                    return;
                }
                parts.clear();
                for (auto* m : c.members) {
                    if (readFull(m->fd.get(), m->buffer, want) != static_cast<ssize_t>(want)) {
                        finish(m); // unreadable, or shorter than when opened: dropped
                        continue;
                    }
                    auto same = std::find_if(parts.begin(), parts.end(), [&](const std::vector<Member*>& p) {
                        return std::memcmp(p.front()->buffer, m->buffer, want) == 0;
                    });
                    if (same == parts.end())
                        parts.push_back({m});
                    else
                        same->push_back(m);
                }
                // Every part of two or more goes on from the digest state of the class so far: the
                // first takes it over, the others copy it before anything more is fed in.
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
                        split[p].ctx = DigestContext(evp().ctxNew(), evp().ctxFree);
                        if (split[p].ctx && evp().ctxCopy(split[p].ctx.get(), origin) != 1)
                            split[p].ctx.reset();
                    }
                }
                for (auto& part : split) {
                    if (part.members.size() < 2 || !part.ctx) {
                        for (auto* m : part.members)
                            finish(m); // no equal partner
                        continue;
                    }
                    evp().update(part.ctx.get(), part.members.front()->buffer, want);
                    next.push_back(std::move(part));
                }
            }
            classes = std::move(next);
        }
        for (auto& c : classes) {
            const Digest digest = finishDigest(c.ctx.get());
            for (auto* m : c.members) {
                digests[m->index] = digest;
                finish(m);
            }
        }
    }

    /// The finder was cancelled, or nobody reads the stream any more.
    bool stopped() { return shared_.isCancelled() || out_.isCancelled(); }

    /// The lanes of the search, and the threads that work all but the first (which is this thread's).
    void startWorkers() {
        unsigned threads = shared_.options.threads;
        if (threads == 0) threads = static_cast<unsigned>(WorkPool::defaultWorkers(8));
        threads = static_cast<unsigned>(std::min<std::size_t>(threads, files_.size()));
        pool_ = std::make_unique<WorkPool>(threads - 1);
        lanes_.resize(pool_->workers() + 1);
    }

    /// Calls `body` with a lane for each of 0 ..< count, on the search's workers, taking indices in rising
    /// order. False when some call returned false (what was not yet taken is then left undone).
    template <class Body> bool parallelFor(std::size_t count, Body&& body) {
        std::atomic<std::size_t> next{0};
        std::atomic<bool> halted{false};
        auto work = [&](Lane& lane) {
            while (!halted.load(std::memory_order_relaxed)) {
                const std::size_t k = next.fetch_add(1);
                if (k >= count) return;
                if (!body(lane, k)) halted = true;
            }
        };
        const std::size_t used = std::min(lanes_.size(), count);
        WorkPool::Group group(pool_.get());
        for (std::size_t l = 1; l < used; ++l)
            group.add([&work, &lane = lanes_[l]] { work(lane); });
        work(lanes_[0]);
        group.wait();
        return !halted;
    }

    DuplicateFinder::Shared& shared_;
    Continuation& out_;
    Candidates& candidates_;
    std::vector<Candidate>& files_;
    std::unique_ptr<WorkPool> pool_;
    std::vector<Lane> lanes_;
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
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return unexpected(Err{"DuplicateFinder", 1, "cannot open " + path, false});
    const DigestContext ctx = newDigest();
    if (!ctx) return unexpected(Err{"DuplicateFinder", 2, "cannot start a digest", false});
    if (maxBytes > quickHashLength) ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto chunk = static_cast<std::size_t>(std::clamp<std::int64_t>(maxBytes, 1, fileChunk));
    const std::unique_ptr<std::byte[]> buffer(new std::byte[chunk]);
    auto hashed = hashStream(fd.get(), maxBytes, ctx.get(), buffer.get(), chunk,
                             [shared = shared_.get()] { return shared->isCancelled(); });
    if (!hashed) return unexpected(hashed.error());
    return finishDigest(ctx.get()).hex();
}

EventStream<DuplicateFindEvent> DuplicateFinder::find(const FileNodePtr& root, std::int64_t minSize) {
    shared_->setCancelled(false);
    Candidates candidates;
    if (root) {
        candidates.tree = root;
        collect(root.get(), minSize, candidates);
    }
    return EventStream<DuplicateFindEvent>(
        [shared = shared_, candidates = std::move(candidates)](Continuation& out) mutable {
            try {
                Search(*shared, out, candidates).run();
            } catch (const std::exception& e) {
                out.yield(E::Failed{e.what()});
            }
        });
}

} // namespace nerul
