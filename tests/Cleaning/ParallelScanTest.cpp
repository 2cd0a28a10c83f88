// A scan whose items are measured by several workers gives what a scan on one thread gives (the same
// events, items, sizes and order), stops promptly when its consumer stops listening, and keeps the open
// folders of all its measurements within one bound.

#include "Cleaning/CleanRuleRegistry.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"
#include "support/FileModes.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

using namespace nerul;
using namespace nerul::test;

namespace {

// Everything a scan tells its consumer except the progress texts, whose number depends on timing, and
// every field of every item offered.
std::vector<std::string> outcome(const std::vector<ScanEvent>& events) {
    std::vector<std::string> out = describeAll(withoutScanning(events));
    const auto* done = std::get_if<ScanEvents::ScanCompleted>(&events.back());
    if (!done) return out;
    out.push_back("protected:" + std::to_string(done->result.protectedCount));
    for (const auto& c : done->result.candidates) {
        for (const auto& i : c.items) {
            std::ostringstream line;
            line << c.id << ' ' << i.url << ' ' << i.size << ' ' << i.fileCount << ' ' << i.owner << ' '
                 << i.inUse << ' ' << static_cast<int>(i.tier) << ' '
                 << (i.lastModified ? i.lastModified->time_since_epoch().count() : -1);
            out.push_back(line.str());
        }
    }
    return out;
}

std::size_t itemCount(const std::vector<ScanEvent>& events) {
    std::size_t n = 0;
    for (const auto& e : events)
        n += std::holds_alternative<ScanEvents::Found>(e);
    return n;
}

// One full scan with every rule of the catalogue, measured by `workers` threads (0: none) within
// `openFolders` open folders.
std::vector<ScanEvent> scanAll(const CleaningFixture& f, std::size_t workers,
                               std::optional<std::size_t> openFolders = std::nullopt) {
    CleanEngine::Services services = f.services();
    services.scanWorkers = workers;
    services.openFolderBound = openFolders;
    CleanEngine engine(CleanRuleRegistry(f.paths), std::nullopt, f.platform(), services);
    auto stream = engine.scan();
    return collect(stream);
}

// A chain of `depth` folders below `relative` (in the home), a file of `size` bytes every fifth level.
void chain(const CleaningFixture& f, const std::string& relative, int depth, std::size_t size) {
    std::string path = relative;
    for (int level = 0; level < depth; ++level) {
        path += "/d" + std::to_string(level);
        if (level % 5 == 4) f.homeFile(path + "/f", size);
    }
    f.homeDir(path);
}

} // namespace

TEST(ParallelScan, GivesWhatOneThreadGives) {
    struct Case {
        const char* shape;
        std::function<void(CleaningFixture&)> make;
        std::size_t minItems; ///< what one thread finds at least, so the comparison is not of nothing
    };
    const Case cases[] = {
        {"deep: items deeper than the open-folder bound",
         [](CleaningFixture& f) {
             chain(f, "Library/Caches/com.example.deep", 150, 3000);
             chain(f, ".cache/deepapp", 90, 2000);
             chain(f, ".cache/deepapp/side", 70, 1500);
         },
         2},
        {"wide: many items, each with sub-folders",
         [](CleaningFixture& f) {
             for (int a = 0; a < 120; ++a)
                 for (int s = 0; s < 3; ++s)
                     f.homeFile("Library/Caches/com.example.app" + std::to_string(a) + "/s" + std::to_string(s) +
                                    "/f",
                                static_cast<std::size_t>(700 + a * 13 + s));
             for (int a = 0; a < 40; ++a)
                 f.homeFile(".cache/tool" + std::to_string(a) + "/x/y/f", static_cast<std::size_t>(1100 + a));
         },
         160},
        {"many small rules",
         [](CleaningFixture& f) {
             f.homeFile("Library/Caches/com.example.a/f", 4000);
             f.homeFile("Library/Caches/com.example.b/fsCachedData/f", 3000);
             f.homeFile(".cache/app/GPUCache/f", 2500);
             f.homeFile(".config/Code/Cache/f", 2600);
             f.homeFile(".config/Code/GPUCache/f", 2700);
             f.homeFile(".npm/_cacache/index/f", 5000);
             f.homeFile(".cache/pip/wheels/f", 6000);
             f.homeFile("Library/Developer/Xcode/DerivedData/Proj-abc/f", 7000);
             f.homeFile("Library/Developer/Xcode/iOS DeviceSupport/17.0/f", 8000);
             f.homeFile("Projects/site/node_modules/pkg/f", 9000);
             f.homeFile("Projects/site/package.json", 10);
             const std::string log = f.homeFile("Library/Logs/old.log", 4500);
             f.setAge(log, 30);
             const std::string stale = f.root.file("tmp/old-build/f", 5500);
             f.setAge(stale, 10);
             f.setAge(f.root / "tmp/old-build", 10);
             f.homeFile(".local/state/app/logs/f", 3300);
             f.setAge(f.homePath(".local/state/app/logs"), 30);
         },
         10},
        {"links: never followed, never offered",
         [](CleaningFixture& f) {
             f.root.file("elsewhere/big/f", 90000);
             f.homeFile("Library/Caches/com.example.links/own/f", 2000);
             f.root.symlink("home/Library/Caches/com.example.links/own/out", f.root / "elsewhere/big");
             f.root.symlink("home/Library/Caches/com.example.links/loop", f.homePath("Library/Caches"));
             f.root.symlink("home/Library/Caches/com.example.alias", f.root / "elsewhere");
             f.homeFile(".cache/real/f", 3000);
             f.root.symlink("home/.cache/real/up", f.homePath(".cache"));
         },
         2},
        {"unreadable folder: the item holding it is left alone",
         [](CleaningFixture& f) {
             f.homeFile("Library/Caches/com.example.locked/open/f", 5000);
             f.homeFile("Library/Caches/com.example.locked/shut/f", 7000);
             f.homeFile("Library/Caches/com.example.locked/shut/deeper/g", 7000);
             ::chmod(f.homePath("Library/Caches/com.example.locked/shut").c_str(), 0);
             f.homeFile(".cache/other/f", 2000);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        CleaningFixture f;
        f.useLinuxFolders();
        c.make(f);
        const std::string shut = f.homePath("Library/Caches/com.example.locked/shut");
        std::vector<ScanEvent> one, many;
        bool locked = false;
        {
            FileModesApplyToRoot modes;
            if (FSUtil::fileExists(shut)) {
                DIR* d = ::opendir(shut.c_str());
                locked = !d;
                if (d) ::closedir(d);
            }
            one = scanAll(f, 0);
            many = scanAll(f, 8, 8);
        }
        ::chmod(shut.c_str(), 0755);

        ASSERT_EQ(describe(one.back()), describe(many.back()));
        EXPECT_GE(itemCount(one), c.minItems);
        EXPECT_EQ(outcome(many), outcome(one));
        if (locked) {
            // Not offered at the size of what could be read: left alone, counted and named in the log.
            const auto& result = std::get<ScanEvents::ScanCompleted>(many.back()).result;
            for (const auto& candidate : result.candidates)
                for (const auto& item : candidate.items)
                    EXPECT_NE(item.url, f.homePath("Library/Caches/com.example.locked"));
            EXPECT_EQ(result.protectedCount, 1);
            const auto lines = describeAll(many);
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                "log:Left com.example.locked alone: Some of its contents cannot be read."),
                      lines.end());
        }
    }
}

TEST(ParallelScan, StopsPromptlyWhenTheConsumerStops) {
    CleaningFixture f;
    std::atomic<int> measured{0};
    std::atomic<bool> laterRuleRan{false};
    constexpr int offers = 200;
    auto slow = std::make_shared<ScriptedRule>(
        RuleCatalogue::userCache, [&](const ScriptedRule&, const ScanContext& c) {
            ItemBatch batch(c);
            for (int i = 0; i < offers; ++i)
                batch.add([&]() -> RuleItem {
                    ++measured;
                    // A measurement that goes on until the scan is cancelled.
                    while (c.report("working"))
                        std::this_thread::yield();
                    return unexpected(CleanRuleError::cancelled());
                });
            return batch.finish();
        });
    auto later = std::make_shared<ScriptedRule>(RuleCatalogue::httpCache, [&](const ScriptedRule&, const ScanContext&) {
        laterRuleRan = true;
        return RuleItems(std::vector<FileItem>());
    });
    CleanEngine::Services services = f.services();
    services.scanWorkers = 4;
    CleanEngine engine(CleanRuleRegistry::of({slow, later}), std::nullopt, f.platform(), services);

    auto stream = engine.scan();
    while (auto e = stream.next())
        if (std::holds_alternative<ScanEvents::Scanning>(*e)) break;
    stream.cancel(); // returns once the scan thread, and with it every worker, has ended

    // The measurements running then stopped; none of those waiting started.
    EXPECT_GE(measured.load(), 1);
    EXPECT_LE(measured.load(), 5); // four workers and the rule's own thread
    EXPECT_FALSE(laterRuleRan);
    EXPECT_FALSE(stream.next());
}

TEST(ParallelScan, OpenFoldersStayWithinTheBoundAcrossWorkers) {
    CleaningFixture f;
    // Eight items, each a chain of 60 folders: measured at once without a shared bound they would hold
    // hundreds of folders open.
    for (int i = 0; i < 8; ++i)
        chain(f, "Library/Caches/com.example.deep" + std::to_string(i), 60, 1200);
    const auto one = scanAll(f, 0);
    ASSERT_EQ(itemCount(one), 8u);

    const auto openNow = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    };
    constexpr std::size_t bound = 12;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // What the process holds now, the scan's folders, and a few for listing the rules' folders and the
    // process table.
    low.rlim_cur = openNow() + bound + 8;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const auto many = scanAll(f, 8, bound);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(outcome(many), outcome(one));
}
