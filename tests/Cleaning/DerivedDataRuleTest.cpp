// The derived-data rule on fixture homes.

#include "Cleaning/rules/DerivedDataRule.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nerul;
using namespace nerul::test;

// Runs the derived-data rule on a home without the folder and on one with four entries of
// different age and size. The second home is built twice, with the process table readable and
// unreadable, to show that this state changes the in-use mark but not the list of items.
TEST(DerivedDataRule, NoFolderGivesNothing) {
    CleaningFixture f;
    const auto items = f.run(DerivedDataRule());
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
}

TEST(DerivedDataRule, EveryEntryWhateverItsAge) {
    const struct {
        const char* what;
        bool tableReadable;
    } cases[] = {{"process table readable", true}, {"process table unreadable", false}};
    for (const auto& c : cases) {
        CleaningFixture f;
        const std::string folder = "Library/Developer/Xcode/DerivedData/";
        // Ages are in days: 0.0007 times 1440 minutes is about one minute. An age filter would
        // drop this entry and keep the one of 365 days.
        f.setAge(f.homeFile(folder + "App-abc/Build/x", 4000), 0.0007); // written a minute ago
        f.setAge(f.homeFile(folder + "Old-def/Build/x", 4000), 365);
        f.homeFile(folder + "Build.noindex/x", 2000);
        // Exactly 1024 bytes is not enough for an item, so this entry is missing from the expected
        // names.
        f.homeFile(folder + "Small-ghi/x", 1024);
        f.setProcessTableReadable(c.tableReadable);

        const auto items = f.run(DerivedDataRule());
        // A rule returns either items or an error, so success is asserted before the list is read.
        ASSERT_TRUE(items) << c.what;
        EXPECT_EQ(sortedNames(*items), (std::vector<std::string>{"App-abc", "Build.noindex", "Old-def"})) << c.what;
        for (const auto& i : *items) {
            EXPECT_EQ(i.tier, RiskTier::expensive);
            EXPECT_EQ(i.risk, RiskLevel::low);
            EXPECT_EQ(i.cost, RegenerationCost::networkTime);
            EXPECT_EQ(i.owner, "Xcode");
            EXPECT_EQ(i.recovery, "Costly to rebuild");
            EXPECT_EQ(
                i.reason,
                "Xcode build outputs. Fully rebuilt on the next build \u2014 rebuild may take a while.");
            // Only the bundle-identifier-like name is in use, and only while the process table is unreadable.
            const bool bundleLike = i.url.ends_with("/Build.noindex");
            EXPECT_EQ(i.inUse, bundleLike && !c.tableReadable) << c.what;
        }
    }
}
