// A removal acts on the object it checked. While another thread keeps swapping the cache folder with a link
// to a folder outside the home, a run over the cache's items moves (or deletes) only the cache's own items,
// and every Trash record names the place its item really left.

#include "Core/Clock.h"
#include "Core/FSUtil.h"
#include "Core/ItemAnchor.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "Platform/linux/FreedesktopTrash.h"
#include "Safety/RemovalService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

using namespace nerul;
namespace fs = std::filesystem;

namespace {

constexpr int kItems = 300;
constexpr int kMaxSwaps = 200'000; // the swapping thread's bound, whatever the removal's pace

std::string infoPath(const std::string& infoFile) {
    std::istringstream in(test::readFile(infoFile));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Path=", 0) == 0) return *FreedesktopTrash::percentDecode(line.substr(5));
    return {};
}

struct Race {
    test::TempDir t;
    test::ScopedSettings settings;
    test::ScopedLanguage language{"en"};
    std::string home = t.dir("home");
    std::string cache = t.dir("home/.cache");
    std::string swap = t.symlink("home/swap", t.dir("outside"));
    std::shared_ptr<FreedesktopTrash> trash =
        std::make_shared<FreedesktopTrash>(t / "home/.local/share", std::make_shared<FakeClock>());
    std::shared_ptr<ScriptedToolRunner> lsof = [] {
        auto r = std::make_shared<ScriptedToolRunner>();
        r->answerOthers(ScriptedToolRunner::exited(1));
        return r;
    }();

    RemovalService service() const {
        const PathSafetyValidator gate(home, SafetyScope::clean, settings.ptr());
        return RemovalService(ExecutionValidator(gate, SQLiteSafetyGuard(lsof)),
                              std::make_shared<DefaultSafeFileSystem>(gate, trash),
                              std::make_shared<OperationJournal>(t / "journal.jsonl"),
                              std::make_shared<FakeClock>());
    }

    // The items as a scan of the cache records them; each holds a file naming where it was made.
    std::vector<RemovalItem> makeItems() const {
        std::vector<RemovalItem> items;
        for (int i = 0; i < kItems; ++i) {
            const std::string name = "app" + std::to_string(i);
            t.write("home/.cache/" + name + "/origin", "cache " + name);
            t.write("outside/" + name + "/origin", "outside " + name);
            const std::string path = cache + "/" + name;
            items.push_back({path, FileIdentity::of(path), 10});
        }
        return items;
    }

    // Runs the removal while another thread swaps ".cache" with "swap" (the link) as fast as it can.
    RemovalReport runWhileSwapping(const std::vector<RemovalItem>& items, DeletionMode mode) {
        std::atomic<bool> done{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            for (int n = 0; n < kMaxSwaps && !done.load(); ++n)
                if (::renameat2(AT_FDCWD, cache.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0)
                    ++swaps;
        });
        RemovalService::Request request;
        request.items = items;
        request.mode = mode;
        const RemovalReport report = service().run(request);
        done = true;
        swapper.join();
        EXPECT_GT(swaps.load(), 0);
        // Back as the scan saw it: ".cache" the real folder.
        if (fs::is_symlink(cache)) {
            EXPECT_EQ(::renameat2(AT_FDCWD, cache.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE), 0);
        }
        return report;
    }

    void expectOutsideUntouched() const {
        for (int i = 0; i < kItems; ++i) {
            const std::string name = "app" + std::to_string(i);
            EXPECT_EQ(test::readFile(t / ("outside/" + name + "/origin")), "outside " + name);
        }
    }
};

} // namespace

TEST(RemovalRace, TheTrashTakesOnlyWhatWasCheckedAndRecordsWhereItReallyWas) {
    Race r;
    const auto items = r.makeItems();
    const RemovalReport report = r.runWhileSwapping(items, DeletionMode::trash);

    ASSERT_EQ(report.outcomes.size(), items.size());
    EXPECT_EQ(report.removed + report.count(RemovalStatus::changed), kItems)
        << "nothing failed or was refused";
    EXPECT_GT(report.removed, 0);
    r.expectOutsideUntouched();

    const std::string trashDir = r.t / "home/.local/share/Trash";
    int trashed = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const RemovalOutcome& o = report.outcomes[i];
        const std::string name = "app" + std::to_string(i);
        if (o.status != RemovalStatus::removed) {
            // Left alone: it is still in the cache folder.
            EXPECT_EQ(o.status, RemovalStatus::changed) << name;
            EXPECT_EQ(test::readFile(r.cache + "/" + name + "/origin"), "cache " + name);
            continue;
        }
        ++trashed;
        ASSERT_TRUE(o.trashPath && o.originalPath) << name;
        EXPECT_EQ(test::readFile(*o.trashPath + "/origin"), "cache " + name);
        // The record names the folder the item really left: the cache folder under whichever of its two
        // names it had at that moment, never the outside folder the path led to in between.
        const std::string recorded =
            infoPath(trashDir + "/info/" + FSUtil::lastPathComponent(*o.trashPath) + ".trashinfo");
        EXPECT_EQ(recorded, *o.originalPath) << name;
        EXPECT_TRUE(recorded == r.cache + "/" + name || recorded == r.swap + "/" + name) << recorded;
    }
    int inTrash = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(trashDir + "/files"))
        ++inTrash;
    EXPECT_EQ(inTrash, trashed);
}

TEST(RemovalRace, APermanentDeleteRemovesOnlyWhatWasChecked) {
    Race r;
    const auto items = r.makeItems();
    const RemovalReport report = r.runWhileSwapping(items, DeletionMode::permanent);

    ASSERT_EQ(report.outcomes.size(), items.size());
    EXPECT_EQ(report.removed + report.count(RemovalStatus::changed), kItems);
    r.expectOutsideUntouched();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string path = r.cache + "/app" + std::to_string(i);
        EXPECT_EQ(fs::exists(path), report.outcomes[i].status != RemovalStatus::removed) << path;
        if (report.outcomes[i].status == RemovalStatus::removed) {
            EXPECT_TRUE(*report.outcomes[i].originalPath == path ||
                        *report.outcomes[i].originalPath == r.swap + "/app" + std::to_string(i));
        }
    }
}

TEST(ItemAnchor, FoldersAreOpenedWithoutFollowingAnyLink) {
    test::TempDir t;
    const std::string real = t.dir("real/inner");
    t.symlink("link", t / "real");
    for (const auto& open : {&openFolderWithoutLinks, &openFolderComponentwise}) {
        auto fd = open(real, O_PATH);
        ASSERT_TRUE(fd);
        EXPECT_EQ(pathOfDescriptor(fd->get()), real);
        for (const std::string& through : {t / "link/inner", t / "link"}) {
            auto refused = open(through, O_PATH);
            ASSERT_FALSE(refused) << through;
            EXPECT_TRUE(refused.error() == ELOOP || refused.error() == ENOTDIR) << through;
        }
        EXPECT_EQ(open(t / "real/missing", O_PATH).error(), ENOENT);
    }

    // An anchor holds the folder itself: renamed or removed afterwards, it says where the item is now.
    auto anchor = ItemAnchor::open(t / "link/inner/item"); // links on the way are resolved once, first
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->currentPath(), real + "/item");
    fs::rename(t / "real", t / "moved");
    EXPECT_EQ(anchor->currentPath(), t / "moved/inner/item");
    fs::remove(t / "moved/inner");
    EXPECT_EQ(anchor->currentPath(), std::nullopt);
    EXPECT_EQ(ItemAnchor::open("/").error(), EINVAL);
}
