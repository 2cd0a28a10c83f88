// The bounded descent: any depth with a fixed number of open folders, and no silent change of folder.

#include "Core/FolderDescent.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>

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
