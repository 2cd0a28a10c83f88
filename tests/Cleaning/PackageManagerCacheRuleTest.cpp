// The package-manager cache rule on fixture homes.

#include "Cleaning/rules/PackageManagerCacheRule.h"
#include "CleaningFixture.h"

#include <gtest/gtest.h>

using namespace nerul;
using namespace nerul::test;

namespace {

// Lays out package-manager caches in a fixture home, runs the rule over it and compares the
// returned items field by field. The list below serves twice in the first test, as the folders to
// create and as the order expected back, so its order is part of what is checked. The later tests
// create their own files and look at what is left out, at an empty home and at a scan stopped in
// advance.
const char* const kLocations[] = {".npm",
                                  "Library/Caches/pnpm",
                                  "Library/Caches/Yarn",
                                  "Library/Caches/pip",
                                  "Library/Caches/Homebrew",
                                  "Library/Caches/go-build",
                                  "Library/pnpm/store",
                                  "go/pkg/mod/cache",
                                  ".cargo/registry/cache",
                                  ".gradle/caches"};

std::vector<std::string> owners(const std::vector<FileItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.owner);
    return out;
}

} // namespace

TEST(PackageManagerCacheRule, AllTenFoldersInTableOrder) {
    CleaningFixture f;
    std::vector<std::string> expectedPaths;
    for (const char* location : kLocations) {
        // A single 3000-byte file sits one folder down in each location, so an item size of 3000
        // shows that the tree below the location was measured.
        f.homeFile(std::string(location) + "/pkg/blob", 3000);
        expectedPaths.push_back(f.homePath(location));
    }
    std::vector<std::string> listed;
    // The table is compared before the scan runs, so a failure here points at the table and one
    // further down at the scanning.
    for (const auto& [path, owner] : PackageManagerCacheRule::cachePaths(f.home))
        listed.push_back(path);
    EXPECT_EQ(listed, expectedPaths);

    const auto items = f.run(PackageManagerCacheRule());
    ASSERT_TRUE(items);
    std::vector<std::string> urls;
    for (const auto& i : *items)
        urls.push_back(i.url);
    EXPECT_EQ(urls, expectedPaths);
    // Each cache under the tool's name, not its folder's ("cache" twice, "store", ".npm").
    EXPECT_EQ(owners(*items), (std::vector<std::string>{"npm", "pnpm", "Yarn", "pip", "Homebrew", "Go", "pnpm",
                                                        "Go", "Cargo", "Gradle"}));
    for (const auto& i : *items) {
        EXPECT_EQ(i.size, 3000);
        EXPECT_EQ(i.tier, RiskTier::expensive);
        EXPECT_EQ(i.risk, RiskLevel::medium);
        EXPECT_EQ(i.cost, RegenerationCost::largeDownload);
        EXPECT_EQ(i.reason,
                  "npm, pnpm, Homebrew, pip, Cargo, Go caches. Re-download requires network and time.");
        EXPECT_EQ(i.recovery, "Costly to rebuild");
        EXPECT_TRUE(i.canRegenerate);
        EXPECT_FALSE(i.shared);
        EXPECT_FALSE(i.inUse);
    }
}

TEST(PackageManagerCacheRule, WhatIsPassedOver) {
    CleaningFixture f;
    // Only Homebrew's cache is a folder large enough to offer.
    f.homeFile("Library/Caches/Homebrew/downloads/bottle.tar.gz", 8000);
    f.homeFile(".npm", 8000);                      // a plain file at a cache path
    f.homeFile("Library/Caches/pip/http/x", 1024); // too small
    // The Gradle folder leads into the keychain folder, which the path-safety gate protects.
    f.homeFile("Library/Keychain/gradle/caches/big", 8000);
    // ~/.gradle/caches now resolves to Library/Keychain/gradle/caches, which holds 8000 bytes.
    // That size is enough for Homebrew to be offered, so it is the link's target that keeps Gradle
    // out.
    f.root.symlink("home/.gradle", f.homePath("Library/Keychain/gradle"));
    f.homeFile("Library/Caches/com.example.app/x", 8000); // not a package-manager cache

    const auto items = f.run(PackageManagerCacheRule());
    ASSERT_TRUE(items);
    // front() below needs an element, so a wrong count has to end the test here.
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().url, f.homePath("Library/Caches/Homebrew"));
    EXPECT_EQ(items->front().owner, "Homebrew");
    EXPECT_EQ(items->front().size, 8000);
}

TEST(PackageManagerCacheRule, EmptyHomeAndCancellation) {
    CleaningFixture f;
    const auto none = f.run(PackageManagerCacheRule());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    f.homeFile(".npm/_cacache/x", 4000);
    std::stop_source stop;
    // The stop comes before the run, while .npm already holds 4000 bytes. The rule has to return
    // the cancelled error; an empty or partial list would fail the test.
    stop.request_stop();
    const auto cancelled = f.run(PackageManagerCacheRule(), stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancelled());
}
