// The bounded descent: any depth with a fixed number of open folders, and no silent change of folder.

#include "Core/FolderDescent.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stop_token>
#include <thread>

using namespace nerul;

namespace {

// Walks the whole tree, returning every name's path relative to the root; `maxOpenSeen` is the most
// folders the descent held open at any time.
std::set<std::string> walkAll(FolderDescent& d, std::size_t& maxOpenSeen) {
    std::set<std::string> seen;
    std::vector<std::string> prefix{""};
    while (d.depth() > 0) {
        maxOpenSeen = std::max(maxOpenSeen, d.openCount());
        const char* name = d.nextName();
        if (!name) {
            d.leave();
            prefix.pop_back();
            continue;
        }
        EXPECT_GE(d.folder(), 0) << name;
        const std::string path = prefix.back() + name;
        seen.insert(path);
        if (d.enter(name) == 0) prefix.push_back(path + "/");
    }
    return seen;
}

} // namespace

TEST(FolderDescent, WalksAnyDepthWithinTheBound) {
    test::TempDir t;
    std::set<std::string> expected;
    std::string rel;
    for (int level = 0; level < 12; ++level) {
        t.file("root/" + rel + "f", 1);
        expected.insert(rel + "f");
        if (level == 5) {
            t.file("root/" + rel + "side/g", 1); // a branch met on the way back up
            expected.insert(rel + "side");
            expected.insert(rel + "side/g");
        }
        rel += "d";
        expected.insert(rel);
        rel += "/";
    }
    t.dir("root/" + rel);

    for (const std::size_t bound : {2, 3, 64}) {
        FolderDescent d(bound);
        ASSERT_EQ(d.enterRoot(t / "root"), 0);
        std::size_t maxOpen = 0;
        EXPECT_EQ(walkAll(d, maxOpen), expected) << bound;
        EXPECT_LE(maxOpen, bound);
        EXPECT_EQ(d.openCount(), 0u);
    }
}

TEST(FolderDescent, AFolderReplacedWhileClosedIsAnError) {
    test::TempDir t;
    t.file("root/a/b/c/d/f", 1);
    FolderDescent d(2);
    ASSERT_EQ(d.enterRoot(t / "root"), 0);
    for (const char* name : {"a", "b", "c", "d"})
        ASSERT_EQ(d.enter(name), 0) << name;
    EXPECT_EQ(d.openCount(), 2u); // the root and the deepest

    // "b" was closed on the way down; another folder now stands in its place.
    std::filesystem::rename(t / "root/a/b", t / "root/a/old");
    t.dir("root/a/b/c");
    d.leave(); // back in c, which is reached through the new b
    EXPECT_EQ(d.folder(), -ESTALE);

    // A root that is not the folder looked at before is refused too.
    struct stat looked;
    ASSERT_EQ(::stat((t / "root/a/old").c_str(), &looked), 0);
    EXPECT_EQ(FolderDescent().enterRoot(t / "root/a/b", &looked), ESTALE);
    EXPECT_EQ(FolderDescent().enterRoot(t / "root/missing"), ENOENT);
}

TEST(FolderDescent, DescentsSharingABudgetStayWithinIt) {
    test::TempDir t;
    std::set<std::string> expected;
    std::string rel;
    for (int level = 0; level < 40; ++level) {
        t.file("root/" + rel + "f", 1);
        expected.insert(rel + "f");
        rel += "d";
        expected.insert(rel);
        rel += "/";
    }
    t.dir("root/" + rel);

    OpenFolderBudget budget(8);
    std::vector<std::set<std::string>> seen(6);
    std::vector<std::size_t> maxOpen(seen.size()); // not compared: the budget decides
    {
        std::vector<std::jthread> walkers;
        for (std::size_t i = 0; i < seen.size(); ++i)
            walkers.emplace_back([&, i] {
                FolderDescent d(FolderDescent::defaultMaxOpen, &budget);
                if (d.enterRoot(t / "root") == 0) seen[i] = walkAll(d, maxOpen[i]);
            });
    }
    // Each walk saw everything, although most had to wait for a share and to close folders on the way.
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], expected) << i;
    EXPECT_EQ(budget.inUse(), 0u); // every share went back

    // A descent waiting for its share gives up when asked to stop.
    ASSERT_TRUE(budget.take(budget.capacity() - 1, {}));
    std::stop_source stopped;
    stopped.request_stop();
    FolderDescent waiting(FolderDescent::defaultMaxOpen, &budget, stopped.get_token());
    EXPECT_EQ(waiting.enterRoot(t / "root"), ECANCELED);
    budget.give(budget.capacity() - 1);
}
