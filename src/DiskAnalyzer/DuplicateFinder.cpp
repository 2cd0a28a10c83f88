#include "DiskAnalyzer/DuplicateFinder.h"

#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/SharedLibrary.h"
#include "Core/WorkPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <unordered_map>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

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
/// Bytes of a group that are compared before any is hashed: files that differ within them (often files
/// that differ a little way in) are told apart without hashing. Only the first member's bytes are held.
constexpr std::size_t holdLength = 512 * 1024;
/// Larger groups are hashed file by file: side by side they would hold too many files open at once.
constexpr std::size_t lockstepLimit = 32;

/// The bytes read at a time from each file of a group of `members` read side by side: the budget shared
/// out in whole multiples of the smallest chunk, but never below the smallest chunk nor above a single
/// file's chunk. From 17 files on the smallest chunk wins and the group holds more than the budget.
constexpr std::size_t lockstepChunk(std::size_t members) {
    return std::clamp<std::size_t>(lockstepBudget / std::max<std::size_t>(members, 1) / lockstepMinChunk *
                                       lockstepMinChunk,
                                   lockstepMinChunk, fileChunk);
}

/// The bytes of a worker's read buffer: one file's chunk, or the chunks of every file of the largest group
/// of any size read side by side, whichever is more (512 KiB: 32 files of 16 KiB).
constexpr std::size_t laneBufferLength() {
    std::size_t most = fileChunk;
    for (std::size_t members = 1; members <= lockstepLimit; ++members)
        most = std::max(most, members * lockstepChunk(members));
    return most;
}
static_assert(laneBufferLength() == lockstepLimit * lockstepMinChunk);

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

#if defined(__x86_64__)
alignas(16) constexpr std::uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

/// Whether this processor has the SHA extensions (and the SSSE3 and SSE4.1 the rounds use with them).
bool hasShaExtensions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1)) return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return (b & bit_SHA) != 0;
}

/// The SHA-256 compression of `blocks` 64-byte blocks at `data` into `state`, with the SHA extensions.
[[gnu::target("sha,sse4.1,ssse3")]] void compressWithShaExtensions(std::uint32_t* state, const unsigned char* data,
                                                                   std::size_t blocks) {
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The rounds keep the state as ABEF and CDGH.
    __m128i t = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i cdgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(t, cdgh, 8);
    cdgh = _mm_blend_epi16(cdgh, t, 0xF0);
    for (std::size_t b = 0; b < blocks; ++b, data += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i w[4]; // the message schedule, four words at a time
#pragma GCC unroll 16
        for (int j = 0; j < 16; ++j) {
            __m128i next;
            if (j < 4) {
                next = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * j)), byteOrder);
            } else {
                __m128i m = _mm_sha256msg1_epu32(w[j & 3], w[(j + 1) & 3]);
                m = _mm_add_epi32(m, _mm_alignr_epi8(w[(j + 3) & 3], w[(j + 2) & 3], 4));
                next = _mm_sha256msg2_epu32(m, w[(j + 3) & 3]);
            }
            w[j & 3] = next;
            __m128i x = _mm_add_epi32(next, _mm_load_si128(reinterpret_cast<const __m128i*>(&roundConstants[4 * j])));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, x);
            x = _mm_shuffle_epi32(x, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, x);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    t = _mm_shuffle_epi32(abef, 0x1B);
    cdgh = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(t, cdgh, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(cdgh, t, 8));
}
#endif

/// Whether digests are computed here (processors with the SHA extensions) rather than by libcrypto.
bool nativeSha256() {
#if defined(__x86_64__)
    static const bool native = hasShaExtensions();
    return native;
#else
    return false;
#endif
}

/// One SHA-256 stream (FIPS 180-4). Computed here where the processor has the SHA extensions, which is
/// as fast as libcrypto and spares loading it (and its resident pages); by libcrypto elsewhere. A copy
/// goes on independently from the same state. `ok` is false when no implementation is at hand.
class Sha256 {
public:
    Sha256() : ctx_(nullptr, nullptr) {
        if (!nativeSha256()) {
            const Evp& e = evp();
            ctx_ = DigestContext(e.ok ? e.ctxNew() : nullptr, e.ctxFree);
            if (ctx_ && e.init(ctx_.get(), e.sha256, nullptr) != 1) ctx_.reset();
        }
    }
    Sha256(const Sha256& other) : Sha256() { *this = other; }
    Sha256& operator=(const Sha256& other) {
        if (this == &other) return *this;
        state_ = other.state_;
        pending_ = other.pending_;
        used_ = other.used_;
        total_ = other.total_;
        if (ctx_ && (!other.ctx_ || evp().ctxCopy(ctx_.get(), other.ctx_.get()) != 1)) ctx_.reset();
        return *this;
    }
    Sha256(Sha256&&) = default;
    Sha256& operator=(Sha256&&) = default;

    bool ok() const { return nativeSha256() || ctx_; }

    void reset() {
        state_ = initialState;
        used_ = 0;
        total_ = 0;
        if (ctx_ && evp().init(ctx_.get(), evp().sha256, nullptr) != 1) ctx_.reset();
    }

    void update(const void* data, std::size_t length) {
        if (!nativeSha256()) {
            if (ctx_) evp().update(ctx_.get(), data, length);
            return;
        }
#if defined(__x86_64__)
        const auto* in = static_cast<const unsigned char*>(data);
        total_ += length;
        if (used_ > 0) {
            const std::size_t take = std::min(length, pending_.size() - used_);
            std::memcpy(pending_.data() + used_, in, take);
            used_ += take;
            in += take;
            length -= take;
            if (used_ < pending_.size()) return;
            compressWithShaExtensions(state_.data(), pending_.data(), 1);
            used_ = 0;
        }
        if (length >= 64) {
            compressWithShaExtensions(state_.data(), in, length / 64);
            in += length / 64 * 64;
            length %= 64;
        }
        std::memcpy(pending_.data(), in, length);
        used_ = length;
#endif
    }

    Digest finish() {
        Digest d;
        if (!nativeSha256()) {
            unsigned int length = 0;
            d.ok = ctx_ && evp().final(ctx_.get(), d.bytes.data(), &length) == 1 && length == d.bytes.size();
            return d;
        }
#if defined(__x86_64__)
        const std::uint64_t bits = total_ * 8;
        std::array<unsigned char, 128> tail{};
        std::memcpy(tail.data(), pending_.data(), used_);
        tail[used_] = 0x80;
        const std::size_t tailLength = used_ + 9 <= 64 ? 64 : 128;
        for (int i = 0; i < 8; ++i)
            tail[tailLength - 1 - static_cast<std::size_t>(i)] = static_cast<unsigned char>(bits >> (8 * i));
        compressWithShaExtensions(state_.data(), tail.data(), tailLength / 64);
        for (std::size_t i = 0; i < 8; ++i)
            for (std::size_t k = 0; k < 4; ++k)
                d.bytes[4 * i + k] = static_cast<unsigned char>(state_[i] >> (24 - 8 * k));
        d.ok = true;
#endif
        return d;
    }

private:
    static constexpr std::array<std::uint32_t, 8> initialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<std::uint32_t, 8> state_ = initialState;
    std::array<unsigned char, 64> pending_{};
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;
    DigestContext ctx_; // libcrypto's stream, without the SHA extensions
};

/// A key of the first bytes of a file that is read further: files whose keys differ differ there. Only
/// sorts the files into groups that are then compared byte by byte, so a fast 64-bit mix does (two heads
/// that share a key by chance are merely compared further); a cryptographic digest would cost as much as
/// reading the heads.
Digest headKey(const std::byte* data, std::size_t length) {
    constexpr std::uint64_t p1 = 0x9E3779B185EBCA87ULL, p2 = 0xC2B2AE3D27D4EB4FULL, p3 = 0x165667B19E3779F9ULL;
    auto round = [&](std::uint64_t acc, std::uint64_t word) {
        acc += word * p2;
        acc = (acc << 31) | (acc >> 33);
        return acc * p1;
    };
    std::uint64_t lanes[4] = {p1 + p2, p2, 0, 0 - p1};
    std::size_t at = 0;
    for (; at + 32 <= length; at += 32)
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint64_t word;
            std::memcpy(&word, data + at + 8 * k, 8);
            lanes[k] = round(lanes[k], word);
        }
    std::uint64_t h = ((lanes[0] << 1) | (lanes[0] >> 63)) + ((lanes[1] << 7) | (lanes[1] >> 57)) +
                      ((lanes[2] << 12) | (lanes[2] >> 52)) + ((lanes[3] << 18) | (lanes[3] >> 46));
    for (; at < length; ++at)
        h = ((h ^ (static_cast<std::uint64_t>(data[at]) * p3)) << 11 | (h >> 53)) * p1;
    h ^= length;
    h ^= h >> 33;
    h *= p2;
    h ^= h >> 29;
    h *= p3;
    h ^= h >> 32;
    Digest d;
    std::memcpy(d.bytes.data(), &h, sizeof h);
    d.ok = true;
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

/// Feeds up to `limit` bytes of `fd`, from where it stands, to `hash` through `buffer` (`chunk` bytes).
/// `stopped` is asked before every read.
template <class Stopped>
Expected<std::int64_t, Err> hashStream(int fd, std::int64_t limit, Sha256& hash, std::byte* buffer,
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
        hash.update(buffer, static_cast<std::size_t>(n));
        total += n;
    }
    return total;
}

/// A volume's Trash by its name: "$topdir/.Trash" (whose per-user folders are the Trash) or
/// "$topdir/.Trash-$uid". Any folder of those names counts, at a volume's top or not, and whoever's uid.
bool isVolumeTrashName(std::string_view name) {
    if (name == ".Trash") return true;
    constexpr std::string_view prefix = ".Trash-";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    return std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// The folders of one tree a search leaves out: the folders it was given, named as the tree names them
/// (a folder reached through a symbolic link in the tree's root path, or in the folder's own path, is
/// found under the tree's name for it), and every volume's Trash by its name.
class SkippedFolders {
public:
    SkippedFolders(const std::vector<std::string>& folders, const std::string& rootPath) {
        const std::string root = FSUtil::standardizedPath(rootPath);
        const std::string realRoot = realPath(root);
        for (const std::string& c : {root, realRoot}) {
            std::string_view rest = c;
            while (!rest.empty()) {
                const auto slash = rest.find('/');
                if (isVolumeTrashName(rest.substr(0, slash))) wholeTree_ = true;
                rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
            }
        }
        for (const auto& given : folders) {
            if (given.empty() || given.front() != '/') continue;
            const std::string folder = FSUtil::standardizedPath(given);
            const std::string realFolder = realPath(folder);
            if (FSUtil::isPathInside(root, folder) || FSUtil::isPathInside(realRoot, realFolder))
                wholeTree_ = true;
            add(folder);
            if (realFolder != realRoot && FSUtil::isPathInside(realFolder, realRoot))
                add(FSUtil::appendingPathComponent(root,
                                                   std::string_view(realFolder).substr(realRoot.size())));
        }
    }

    /// The tree's root itself lies in a skipped folder.
    bool wholeTree() const { return wholeTree_; }

    bool skips(const FileNode& folder) const {
        const std::string_view name = folder.name();
        if (isVolumeTrashName(name)) return true;
        for (const auto& [path, last] : paths_)
            if (last == name && FSUtil::standardizedPath(folder.path()) == path) return true;
        return false;
    }

private:
    /// `path` with every symbolic link resolved, as far as it exists; as given where it cannot be read.
    static std::string realPath(const std::string& path) {
        std::error_code ec;
        const auto real = std::filesystem::weakly_canonical(path, ec);
        return ec ? path : FSUtil::standardizedPath(real.string());
    }
    void add(const std::string& path) {
        if (std::none_of(paths_.begin(), paths_.end(), [&](const auto& p) { return p.first == path; }))
            paths_.emplace_back(path, FSUtil::lastPathComponent(path));
    }

    std::vector<std::pair<std::string, std::string>> paths_; // each path with its last component
    bool wholeTree_ = false;
};

/// Every file node below `root` outside the skipped folders, depth first in stored order. Which of them
/// are long enough is decided on their lengths, read when the search starts: a node's size is what the
/// file takes on disk, which is more than its length for most files and less for a sparse one.
void collect(FileNode* root, const SkippedFolders& skipped, Candidates& out) {
    if (skipped.wholeTree()) return;
    std::vector<FileNode*> stack{root};
    while (!stack.empty()) {
        FileNode* n = stack.back();
        stack.pop_back();
        if (n->isDirectory()) {
            if (n != root && skipped.skips(*n)) continue;
            const auto& c = n->children();
            for (auto it = c.rbegin(); it != c.rend(); ++it)
                stack.push_back(*it);
        } else {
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
    Search(DuplicateFinder::Shared& shared, Continuation& out, Candidates& candidates, std::int64_t minSize)
        : shared_(shared), out_(out), candidates_(candidates), files_(candidates.files), minSize_(minSize) {}

    void run() {
        if (!files_.empty()) {
            startWorkers();
            // Lengths and identities are read on the workers first; the candidates are the files at
            // least the minimum long (one whose length cannot be read is taken by its size on disk and
            // drops out when grouped by length).
            parallelFor(files_.size(), [&](Lane&, std::size_t i) {
                struct stat st;
                if (::lstat(path(files_[i]), &st) == 0 && S_ISREG(st.st_mode)) {
                    files_[i].length = st.st_size;
                    files_[i].identity = identityOf(st);
                }
                return true;
            });
            std::erase_if(files_, [&](const Candidate& c) {
                return (c.length >= 0 ? c.length : c.nodeSize) < minSize_;
            });
        }
        const auto n = static_cast<std::int64_t>(files_.size());
        out_.yield(E::Started{n});
        if (n == 0) return complete({}, 0);

        // Equal length. Hard links to one file take part once, as their first path.
        out_.yield(E::Phase{"size-grouping"});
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

    /// What one worker keeps from file to file: its read buffer and the buffer in which a group's first
    /// bytes wait to be hashed (each allocated on first use, never cleared).
    struct Lane {
        std::unique_ptr<std::byte[]> buffer;
        std::unique_ptr<std::byte[]> held;

        std::byte* bytes() {
            if (!buffer) buffer.reset(new std::byte[laneBufferLength()]);
            return buffer.get();
        }
        std::byte* heldBytes() {
            if (!held) held.reset(new std::byte[holdLength]);
            return held.get();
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

    /// The key of the first 4 KiB of every file of `groups`: its digest for a file no longer than that (read
    /// whole), `headKey` for the others. nullopt when the search was cancelled.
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
                if (!stopped() && readFull(file->fd.get(), buffer, want) == static_cast<ssize_t>(want)) {
                    if (whole) {
                        // The digest of a file read whole is its group's id.
                        Sha256 hash;
                        hash.update(buffer, want);
                        digests[i] = hash.finish();
                    } else {
                        digests[i] = headKey(buffer, want);
                    }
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
        Sha256 hash;
        if (file && hash.ok() && file->identity.size == c.length) {
            c.identity = file->identity;
            ::posix_fadvise(file->fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
            const auto hashed =
                hashStream(file->fd.get(), c.length, hash, lane.bytes(), fileChunk, [&] { return stopped(); });
            if (hashed && *hashed == c.length) digests[i] = hash.finish();
        }
        done(i);
    }

    /// Reads the files of one group side by side, in steps of one chunk each, and splits them into
    /// classes of equal contents as they go. Each class of two or more feeds the chunk of its first
    /// member to a digest of its own, so the bytes are read once, compared once, and hashed once per class.
    /// The first `holdLength` bytes wait in the lane's held buffer until the group has been compared that
    /// far (or splits into several classes): a group that turns out all different by then is never hashed.
    template <class Done>
    void compareGroup(Lane& lane, const std::vector<std::size_t>& group, Digests& digests, Done&& done) {
        struct Member {
            std::size_t index;
            UniqueFd fd;
            std::byte* buffer;
        };
        struct Class {
            std::vector<Member*> members;
            Sha256 hash;
        };
        const std::int64_t length = files_[group.front()].length;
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
            members.push_back({i, std::move(file->fd), nullptr});
        }
        // A group has at most `lockstepLimit` files, whose chunks the lane's buffer holds side by side.
        const std::size_t chunk = lockstepChunk(members.size());
        std::byte* storage = lane.bytes();
        for (std::size_t k = 0; k < members.size(); ++k)
            members[k].buffer = storage + k * chunk;
        auto finish = [&](Member* m) {
            m->fd.reset();
            done(m->index);
        };
        std::vector<Class> classes(1);
        for (auto& m : members)
            classes[0].members.push_back(&m);
        if (!classes[0].hash.ok() || classes[0].members.size() < 2) {
            for (auto* m : classes[0].members)
                finish(m);
            return;
        }
        std::byte* held = lane.heldBytes();
        std::size_t heldLength = 0;
        bool holding = true; // only while the group is one class
        std::vector<std::vector<Member*>> parts;
        for (std::int64_t position = 0; position < length && !classes.empty();) {
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(chunk, length - position));
            // The cancel is looked at before every mebibyte read (the lock it takes is shared by every
            // worker: not before every chunk).
            constexpr auto step = DuplicateFinder::readChunk;
            if (position % step == 0 || position % step + static_cast<std::int64_t>(want) > step) {
                if (stopped()) {
                    // The files of this group are dropped; the next file taken reports the cancel.
                    for (auto& m : members)
                        if (m.fd) finish(&m);
                    return;
                }
            }
            position += static_cast<std::int64_t>(want);
            std::vector<Class> next;
            for (auto& c : classes) {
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
                std::size_t kept = 0;
                for (auto& part : parts) {
                    if (part.size() >= 2) continue;
                    finish(part.front()); // no equal partner
                    part.clear();
                }
                std::erase_if(parts, [](const std::vector<Member*>& p) { return p.empty(); });
                kept = parts.size();
                if (holding) {
                    if (kept == 1 && heldLength + want <= holdLength) {
                        // Still one class: its bytes wait.
                        std::memcpy(held + heldLength, parts.front().front()->buffer, want);
                        heldLength += want;
                        c.members = std::move(parts.front());
                        next.push_back(std::move(c));
                        continue;
                    }
                    // What waited is the same in every class that goes on.
                    holding = false;
                    if (kept > 0) c.hash.update(held, heldLength);
                }
                // Every class that goes on starts from the digest state of this one so far.
                for (std::size_t p = 0; p < kept; ++p) {
                    Class part;
                    part.members = std::move(parts[p]);
                    if (p + 1 < kept) {
                        part.hash = c.hash;
                        if (!part.hash.ok()) {
                            for (auto* m : part.members)
                                finish(m);
                            continue;
                        }
                    } else {
                        part.hash = std::move(c.hash);
                    }
                    part.hash.update(part.members.front()->buffer, want);
                    next.push_back(std::move(part));
                }
            }
            classes = std::move(next);
        }
        for (auto& c : classes) {
            if (holding) c.hash.update(held, heldLength);
            const Digest digest = c.hash.finish();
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
    std::int64_t minSize_ = 0;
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
    Sha256 hash;
    if (!hash.ok()) return unexpected(Err{"DuplicateFinder", 2, "cannot start a digest", false});
    if (maxBytes > quickHashLength) ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto chunk = static_cast<std::size_t>(std::clamp<std::int64_t>(maxBytes, 1, fileChunk));
    const std::unique_ptr<std::byte[]> buffer(new std::byte[chunk]);
    auto hashed = hashStream(fd.get(), maxBytes, hash, buffer.get(), chunk,
                             [shared = shared_.get()] { return shared->isCancelled(); });
    if (!hashed) return unexpected(hashed.error());
    return hash.finish().hex();
}

EventStream<DuplicateFindEvent> DuplicateFinder::find(const FileNodePtr& root, std::int64_t minSize) {
    shared_->setCancelled(false);
    Candidates candidates;
    if (root) {
        candidates.tree = root;
        collect(root.get(), SkippedFolders(shared_->options.skippedFolders, root->path()), candidates);
    }
    return EventStream<DuplicateFindEvent>(
        [shared = shared_, candidates = std::move(candidates), minSize](Continuation& out) mutable {
            try {
                Search(*shared, out, candidates, minSize).run();
            } catch (const std::exception& e) {
                out.yield(E::Failed{e.what()});
            }
        });
}

} // namespace nerul
