// The user cache rule on fixture homes.

#include "Cleaning/rules/UserCacheRule.h"
#include "Cleaning/CleanRuleRegistry.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nerul;
using namespace nerul::test;

// Pins the values other code and the page rely on. The deny list is checked by its size alone, so
// adding or dropping a name there fails here until the count is updated too.
TEST(UserCacheRule, CatalogueRowAndDenyList) {
    const UserCacheRule rule;
    EXPECT_EQ(rule.id(), "usercache");
    EXPECT_EQ(rule.tier(), RiskTier::regenerable);
    EXPECT_EQ(rule.risk(), RiskLevel::low);
    EXPECT_EQ(rule.cost(), RegenerationCost::instant);
    EXPECT_EQ(rule.order(), 1);
    EXPECT_EQ(UserCacheRule::denyList().size(), 90u);
}

TEST(UserCacheRule, NoCacheFolderGivesNothing) {
    CleaningFixture f;
    const auto items = f.run(UserCacheRule());
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
    // The path now exists but can't be listed as a folder. The rule has to answer with an empty
    // list and not an error, because the next line dereferences the result without checking it.
    f.homeFile("Library/Caches", 5000); // a file, not a folder
    EXPECT_TRUE(f.run(UserCacheRule())->empty());
}

// Each case builds its own fixture, so running apps and the process table state never leak from
// one row to the next. The expected lists are in byte order to match sortedNames: '.' comes before
// capitals, capitals before small letters.
TEST(UserCacheRule, WhatIsOffered) {
    struct Case {
        const char* what;
        bool appRuns;       // com.example.app is running
        bool tableReadable; // the process table can be read
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {"nothing running",
         false,
         true,
         {".cache", "Google", "KeyChain", "big.bin", "cache.db", "com.apple.safari", "com.example.app"}},
        {"owner running",
         true,
         true,
         {".cache", "Google", "KeyChain", "big.bin", "cache.db", "com.apple.safari"}},
        {"process table unreadable", false, false, {".cache", "Google", "KeyChain"}},
    };
    for (const auto& c : cases) {
        CleaningFixture f;
        const std::string caches = "Library/Caches/";
        // Each denied folder holds 5000 bytes, well above what other offered entries hold here, so
        // its absence can only come from its name.
        for (const char* denied : {"com.apple.Safari", "Keychain", "keychain", ".ssh", "Yarn", "Homebrew"})
            f.homeFile(caches + denied + "/data", 5000);
        f.homeFile(caches + "com.apple.safari/data", 5000); // other case: not denied
        // Differs from the denied "Keychain" and "keychain" by case alone, so the names must match
        // exactly. The fixture needs a case-sensitive file system, or these three would be one
        // folder.
        f.homeFile(caches + "KeyChain/data", 5000);
        f.homeFile(caches + "com.example.app/a", 3000);
        f.homeFile(caches + "com.example.app/sub/b", 3000);
        f.homeFile(caches + "Google/Chrome/x", 2000);
        f.homeFile(caches + ".cache/x", 4000);
        f.homeFile(caches + "cache.db", 4096);
        f.homeFile(caches + "big.bin", 2048);
        // Exactly 1024 bytes is still too small to be offered, like the 10 bytes of "tiny" below,
        // while the 2000 bytes in Google are enough.
        f.homeFile(caches + "small.bin", 1024);
        f.homeFile(caches + "tiny/x", 10);
        // The link leads to a folder that is offered itself. It appears in none of the expected
        // lists, so the same data is not offered twice.
        f.root.symlink("home/" + caches + "linked", f.homePath(caches + "Google"));
        if (c.appRuns) f.apps->add("com.example.app", "Example");
        // When the table can't be read, nobody can tell whether an owner is running. The entries
        // named like a bundle identifier or a file (com.apple.safari, com.example.app, big.bin,
        // cache.db) then drop out, and .cache, Google and KeyChain stay.
        f.setProcessTableReadable(c.tableReadable);

        const auto items = f.run(UserCacheRule());
        ASSERT_TRUE(items) << c.what;
        EXPECT_EQ(sortedNames(*items), c.offered) << c.what;
        for (const auto& i : *items) {
            // An entry whose owner runs is left out by this rule, not offered with a mark, so
            // whatever is offered is not in use.
            EXPECT_FALSE(i.inUse);
            EXPECT_EQ(i.owner, FSUtil::lastPathComponent(i.url));
            // Only the home's own cache folder is searched here, and the description says so.
            EXPECT_EQ(i.reason, "Caches written by apps in ~/Library/Caches. Apps rebuild them as needed.");
            EXPECT_EQ(i.recovery, "Regenerable");
            EXPECT_EQ(i.tier, RiskTier::regenerable);
            EXPECT_TRUE(i.canRegenerate);
            EXPECT_FALSE(i.shared);
            EXPECT_EQ(i.createdBy, "");
        }
        const auto big = std::find_if(items->begin(), items->end(),
                                      [](const FileItem& i) { return i.url.ends_with("/big.bin"); });
        // big.bin is missing from the unreadable-table case, hence the guard. A loose file counts
        // as one file with its own size.
        if (big != items->end()) {
            EXPECT_EQ(big->size, 2048);
            EXPECT_EQ(big->fileCount, 1);
        }
        const auto app = std::find_if(items->begin(), items->end(),
                                      [](const FileItem& i) { return i.url.ends_with("/com.example.app"); });
        // Present only in the first case. The size covers the whole tree: 3000 in a plus 3000 in
        // sub/b gives 6000 bytes in 2 files.
        if (app != items->end()) {
            EXPECT_EQ(app->size, 6000);
            EXPECT_EQ(app->fileCount, 2);
        }
    }
}

// With XDG_CACHE_HOME elsewhere the rule searches there, not ~/.cache, and its description (on every item
// and on the clean page's row) names that folder, and the home's own cache folder beside it while it exists.
TEST(UserCacheRule, TheDescriptionNamesTheCacheFoldersSearchedOnThisHome) {
    CleaningFixture f;
    f.useLinuxFolders();
    f.paths.xdgCacheHome = f.homePath("alt cache");
    f.homeFile("alt cache/com.example.viewer/data", 5000);
    f.homeFile(".cache/com.example.stale/data", 5000); // the convention's place, not this session's
    // This engine is built once and kept through the test, so the later checks show whether its
    // description follows the folders on disk.
    const auto engine = f.engine(CleanRuleRegistry::of({std::make_shared<UserCacheRule>()}));
    const std::string one = "Caches written by apps in ~/alt cache. Apps rebuild them as needed.";

    auto items = f.run(UserCacheRule());
    ASSERT_TRUE(items);
    EXPECT_EQ(names(*items), std::vector<std::string>{"com.example.viewer"});
    EXPECT_EQ(items->front().reason, one);
    EXPECT_EQ(engine->ruleDescription("usercache"), one);

    // From here ~/Library/Caches exists. Both the next run and the engine built earlier must name
    // it, so the description can't be fixed when the engine is made.
    f.homeFile("Library/Caches/com.example.old/data", 5000);
    const std::string both =
        "Caches written by apps in ~/alt cache and ~/Library/Caches. Apps rebuild them as needed.";
    items = f.run(UserCacheRule());
    ASSERT_TRUE(items);
    EXPECT_EQ(sortedNames(*items), (std::vector<std::string>{"com.example.old", "com.example.viewer"}));
    for (const auto& i : *items)
        EXPECT_EQ(i.reason, both) << i.url;
    EXPECT_EQ(engine->ruleDescription("usercache"), both);
    {
        ScopedLanguage chinese("zh-Hans");
        EXPECT_EQ(engine->ruleDescription("usercache"),
                  "应用写入 ~/alt cache 和 ~/Library/Caches 的缓存，应用会按需重建。");
    }

    // A cache folder outside the home is named by its full path.
    f.paths.xdgCacheHome = f.root / "var/cache-alice";
    // The changed path is handed to describe directly, together with the home it is compared with.
    // In the expected text / binds tighter than +, so the path is joined before the words are
    // added.
    EXPECT_EQ(UserCacheRule().describe(f.home, f.paths),
              "Caches written by apps in " + f.root / "var/cache-alice" +
                  " and ~/Library/Caches. Apps rebuild them as needed.");
}

// Each folder holds 150 files of 10 bytes, 1500 in total. No single file would reach the size
// limit, so the folders are offered for their sums.
TEST(UserCacheRule, OffersInListingOrderAndReportsProgress) {
    CleaningFixture f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 150; ++j)
            f.homeFile("Library/Caches/app" + std::to_string(i) + "/f" + std::to_string(j), 10);
    const auto items = f.run(UserCacheRule());
    ASSERT_TRUE(items);
    std::vector<std::string> listed;
    // The expected order is read from the same listing and not written out, since it is not sorted
    // names that are compared here. Sorting the items in the rule could break this test.
    for (const auto& c : FSUtil::children(f.homePath("Library/Caches")))
        listed.push_back(FSUtil::lastPathComponent(c));
    EXPECT_EQ(names(*items), listed);
    ASSERT_FALSE(f.reports.empty());
    // Stops at "app" because the folder reported first depends on the listing order.
    EXPECT_TRUE(f.reports.front().starts_with("User & Application Cache \u2014 app")) << f.reports.front();
}

// Both folders are large enough to be offered, yet the run returns the cancellation as an error.
// The temporary-files rule differs: there a cancelled scan gives an empty list.
TEST(UserCacheRule, CancelledScanEndsWithTheCancellationError) {
    CleaningFixture f;
    f.homeFile("Library/Caches/one/x", 2000);
    f.homeFile("Library/Caches/two/x", 2000);
    std::stop_source stop;
    stop.request_stop();
    const auto items = f.run(UserCacheRule(), stop.get_token());
    ASSERT_FALSE(items);
    EXPECT_TRUE(items.error().isCancelled());
}
