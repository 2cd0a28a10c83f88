// Scans a folder and searches it for duplicates; prints each group as its paths, one a line, groups
// separated by an empty line (the same layout as the peers), and a summary on standard error.
//   dovrek_dupes PATH [MIN_SIZE]     (DOVREK_THREADS=N: search with N threads; DOVREK_PHASES=1: phase times)

#include "DiskAnalyzer/DiskScanner.h"
#include "DiskAnalyzer/DuplicateFinder.h"
#include "Platform/linux/LinuxPlatform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace nerul;

// Works in two stages joined by one tree: the scan's events are read to their end to obtain the
// root, then the search over that root is read the same way for its groups. The groups are
// gathered into one string and written after the search has ended, so the phase times on standard
// error leave out the printing. The exit status is 2 without a path and 1 when the scan gives no
// tree.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH [MIN_SIZE]\n", argv[0]);
        return 2;
    }
    const std::int64_t minSize = argc > 2 ? std::atoll(argv[2]) : 1;
    // Only the variable's presence counts; an empty value turns the phase lines on too.
    const bool verbose = std::getenv("DOVREK_PHASES") != nullptr;
    const auto start = std::chrono::steady_clock::now();
    // Each line gives totals since the start, not the cost of one phase: marks at 2.0 s and 3.5 s
    // mean 1.5 s between them.
    auto mark = [&](const std::string& what) {
        if (!verbose) return;
        const std::chrono::duration<double> s = std::chrono::steady_clock::now() - start;
        long pages = 0, resident = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
            std::fclose(f);
        }
        struct rusage u {};
        ::getrusage(RUSAGE_SELF, &u);
        const double user = static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
        const double sys = static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6;
        // The second field of statm counts resident pages, taken here as 4 KiB each: 512 pages
        // print as 2048 KiB.
        std::fprintf(stderr, "%8.3f s  user %6.3f s  sys %6.3f s  %6ld KiB resident  %s\n", s.count(), user, sys,
                     resident * 4, what.c_str());
    };
    DiskScanner scanner({LinuxPlatform::walkFileSystem(), "/nonexistent-home", Clock::system(), 0});
    FileNodePtr root;
    {
        // The block destroys the scan's stream before the search begins; root, copied out of the
        // event, outlives it.
        auto stream = scanner.scan(argv[1]);
        while (auto e = stream.next())
            if (auto* c = std::get_if<DiskScanEvents::Completed>(&*e)) root = c->root;
    }
    if (!root) return 1;
    mark("scanned");
    DuplicateFinder::Options options;
    if (const char* t = std::getenv("DOVREK_THREADS")) options.threads = static_cast<unsigned>(std::atoi(t));
    DuplicateFinder finder(options);
    auto stream = finder.find(root, minSize);
    std::vector<DuplicateGroup> groups;
    std::int64_t scanned = 0;
    while (auto e = stream.next()) {
        if (auto* p = std::get_if<DuplicateFindEvents::Phase>(&*e)) mark(p->name);
        if (auto* c = std::get_if<DuplicateFindEvents::Completed>(&*e)) {
            mark("completed");
            groups = c->groups;
            scanned = c->scannedFiles;
        }
    }
    std::string out;
    std::int64_t extra = 0;
    for (const auto& g : groups) {
        out += g.keep->path() + "\n";
        for (const auto& d : g.duplicates)
            out += d->path() + "\n";
        out += "\n";
        // Counts the copies beyond the kept one: a group of three paths adds 2.
        extra += static_cast<std::int64_t>(g.duplicates.size());
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fprintf(stderr, "candidates=%lld groups=%zu extra_copies=%lld\n", static_cast<long long>(scanned),
                 groups.size(), static_cast<long long>(extra));
    return 0;
}
