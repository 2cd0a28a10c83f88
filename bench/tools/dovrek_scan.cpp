// Scans a folder with the disk scanner and prints the totals: the program the scan benchmark times.
//   dovrek_scan PATH [THREADS]

#include "DiskAnalyzer/DiskScanner.h"
#include "Platform/linux/LinuxPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace nerul;

// Reads the scanner's events until the stream ends, keeping the tree and totals of the completed
// one, then walks the tree to count its nodes independently of those totals. A failure event ends
// the run at once with status 1 and no totals line.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH [THREADS]\n", argv[0]);
        return 2;
    }
    // Without THREADS the scanner gets 0, as it does for text that atoi cannot read.
    DiskScanner::Environment env{LinuxPlatform::walkFileSystem(), "/nonexistent-home", Clock::system(),
                                 argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 0u};
    DiskScanner scanner(env);
    auto stream = scanner.scan(argv[1]);
    FileNodePtr root;
    std::int64_t bytes = 0, files = 0, folders = 0, skipped = 0;
    while (auto e = stream.next()) {
        if (auto* c = std::get_if<DiskScanEvents::Completed>(&*e)) {
            root = c->root;
            bytes = c->totalBytes;
            files = c->fileCount;
            folders = c->folderCount;
        } else if (std::get_if<DiskScanEvents::Partial>(&*e)) {
            // A flag, not a count: several such events still print partial=1, and reading goes on.
            skipped = 1;
        } else if (auto* f = std::get_if<DiskScanEvents::Failed>(&*e)) {
            std::fprintf(stderr, "failed: %s\n", f->message.c_str());
            return 1;
        }
    }
    if (!root) return 1;
    std::int64_t nodes = 0;
    std::vector<const FileNode*> stack{root.get()};
    // An explicit stack keeps deep trees off the call stack; its raw pointers stay valid because
    // root holds the tree. A root with two childless children gives nodes=3.
    while (!stack.empty()) {
        const FileNode* n = stack.back();
        stack.pop_back();
        ++nodes;
        for (auto* c : n->children())
            stack.push_back(c);
    }
    // Read after the walk, so the peak includes the walk's own stack.
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    std::printf("bytes=%lld files=%lld folders=%lld nodes=%lld items=%lld partial=%lld maxrss_kib=%ld\n",
                static_cast<long long>(bytes), static_cast<long long>(files), static_cast<long long>(folders),
                static_cast<long long>(nodes), static_cast<long long>(root->fileCount()),
                static_cast<long long>(skipped), ru.ru_maxrss);
    return 0;
}
