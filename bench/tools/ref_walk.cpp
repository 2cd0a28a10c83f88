// The floor for the scan benchmark: a bare parallel walk with getdents64 and statx that adds up
// allocated sizes and counts entries, builds nothing and reports nothing else. Its total is what
// `du -sB1 -x PATH` gives: the allocated blocks of every entry on the starting folder's file system,
// folders (the starting one included) and symbolic links with their own blocks, and a file with several
// hard links once (by device and inode).
//   ref_walk PATH [THREADS]

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

struct Dirent64 {
    std::uint64_t ino;
    std::int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

std::mutex m;
std::condition_variable cv;
std::deque<std::string> queue;
std::size_t active = 0;
std::atomic<std::int64_t> totalBytes{0}, totalFiles{0}, totalDirs{0}, totalLinks{0}, totalHardLinked{0};
dev_t device;

// The inodes with more than one link seen so far (the device is the walk's one).
std::mutex inodesMutex;
std::unordered_set<std::uint64_t> inodes;

/// Whether an entry with several links is seen for the first time.
bool firstLink(std::uint64_t ino) {
    std::lock_guard g(inodesMutex);
    return inodes.insert(ino).second;
}

void work() {
    std::vector<char> buf(std::size_t{128} * 1024);
    std::vector<std::string> found;
    for (;;) {
        std::string path;
        {
            std::unique_lock g(m);
            cv.wait(g, [] { return !queue.empty() || active == 0; });
            if (queue.empty()) return;
            path = std::move(queue.front());
            queue.pop_front();
            ++active;
        }
        std::int64_t bytes = 0, files = 0, links = 0, hardLinked = 0;
        found.clear();
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            for (;;) {
                const long n = ::syscall(SYS_getdents64, fd, buf.data(), buf.size());
                if (n <= 0) break;
                for (long pos = 0; pos < n;) {
                    const auto* d = reinterpret_cast<const Dirent64*>(buf.data() + pos);
                    pos += d->reclen;
                    const char* name = d->name;
                    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                    struct statx sx;
                    if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
                                STATX_TYPE | STATX_INO | STATX_NLINK | STATX_BLOCKS, &sx) != 0)
                        continue;
                    if (::makedev(sx.stx_dev_major, sx.stx_dev_minor) != device) continue;
                    const auto allocated = static_cast<std::int64_t>(sx.stx_blocks) * 512;
                    if (S_ISDIR(sx.stx_mode)) {
                        found.push_back(path + "/" + name);
                        bytes += allocated;
                        continue;
                    }
                    if (sx.stx_nlink > 1) {
                        if (!firstLink(sx.stx_ino)) continue;
                        ++hardLinked;
                    }
                    bytes += allocated;
                    if (S_ISREG(sx.stx_mode)) ++files;
                    else if (S_ISLNK(sx.stx_mode)) ++links;
                }
            }
            ::close(fd);
        }
        totalBytes += bytes;
        totalFiles += files;
        totalLinks += links;
        totalHardLinked += hardLinked;
        totalDirs += static_cast<std::int64_t>(found.size());
        {
            std::lock_guard g(m);
            for (auto& f : found)
                queue.push_back(std::move(f));
            --active;
        }
        cv.notify_all();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH [THREADS]\n", argv[0]);
        return 2;
    }
    struct stat st;
    if (::lstat(argv[1], &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s: not a folder\n", argv[1]);
        return 1;
    }
    device = st.st_dev;
    totalBytes = static_cast<std::int64_t>(st.st_blocks) * 512; // the starting folder's own blocks
    queue.emplace_back(argv[1]);
    unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 0u;
    if (threads == 0)
        threads = std::clamp(4 * std::thread::hardware_concurrency(), 4u, 32u); // as the scanner
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back(work);
    for (auto& t : pool)
        t.join();
    std::printf("bytes=%lld files=%lld folders=%lld symlinks=%lld multi_link_inodes=%lld\n",
                static_cast<long long>(totalBytes.load()), static_cast<long long>(totalFiles.load()),
                static_cast<long long>(totalDirs.load()), static_cast<long long>(totalLinks.load()),
                static_cast<long long>(totalHardLinked.load()));
    return 0;
}
