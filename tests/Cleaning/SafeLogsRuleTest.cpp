// The log rule on fixture homes.

#include "Cleaning/rules/SafeLogsRule.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nerul;
using namespace nerul::test;

TEST(SafeLogsRule, NoLogsFolderGivesNothing) {
    CleaningFixture f;
    const auto items = f.run(SafeLogsRule());
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
}

TEST(SafeLogsRule, OffersEntriesUntouchedForThirtyDays) {
    CleaningFixture f;
    const std::string logs = "Library/Logs/";
    struct Entry {
        std::string name;
        std::vector<std::pair<std::string, std::size_t>>
            files; // relative to the entry; empty name: the entry is a file
        double ageDays;
        bool offered;
    };
    const std::vector<Entry> entries{
        {"old.log", {{"", 2000}}, 31, true},
        {"recent.log", {{"", 2000}}, 29, false},
        {"tiny.log", {{"", 1024}}, 365, false},
        // A folder goes by its own date: a file inside rewritten yesterday does not make it recent.
        {"AppLogs", {{"a.log", 1500}, {"b.log", 1500}}, 60, true},
        {"Fresh", {{"a.log", 1500}, {"new.log", 1500}}, 1, false},
        // Bundle-identifier-like names of running applications are still offered, marked in use.
        {"com.example.app", {{"x.log", 3000}}, 45, true},
    };
    for (const auto& e : entries) {
        for (const auto& [file, size] : e.files) {
            const std::string path = f.homeFile(logs + e.name + (file.empty() ? "" : "/" + file), size);
            f.setAge(path, file == "b.log" ? 1 : e.ageDays + 1);
        }
        f.setAge(f.homePath(logs + e.name), e.ageDays);
    }
    f.apps->add("com.example.app", "Example");

    const auto items = f.run(SafeLogsRule());
    ASSERT_TRUE(items);
    std::vector<std::string> expected;
    for (const auto& e : entries)
        if (e.offered) expected.push_back(e.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedNames(*items), expected);

    for (const auto& i : *items) {
        const std::string name = FSUtil::lastPathComponent(i.url);
        EXPECT_EQ(i.owner, "Logs");
        EXPECT_EQ(i.reason, "User logs in ~/Library/Logs. Kept apps can regenerate them.");
        EXPECT_EQ(i.recovery, "Regenerable");
        EXPECT_EQ(i.tier, RiskTier::regenerable);
        EXPECT_EQ(i.inUse, name == "com.example.app") << name;
        if (name == "old.log") {
            EXPECT_EQ(i.fileCount, 1);
        }
        if (name == "AppLogs") {
            EXPECT_EQ(i.size, 3000);
            EXPECT_EQ(i.fileCount, 2);
        }
    }
}

// The description names the folders the rule reads on this home: the state folder wherever
// $XDG_STATE_HOME puts it, and ~/Library/Logs beside it only where that folder exists.
TEST(SafeLogsRule, TheDescriptionNamesTheLogFoldersOfThisHome) {
    CleaningFixture f;
    f.useLinuxFolders();
    f.paths.xdgStateHome = f.homePath("alt state");
    f.homeFile("alt state/app.log", 2000);
    f.setAge(f.homePath("alt state/app.log"), 40);
    f.homeFile(".local/state/other.log", 2000); // the convention's place, not this session's
    f.setAge(f.homePath(".local/state/other.log"), 40);
    const std::string one = "User logs in ~/alt state. Kept apps can regenerate them.";

    auto items = f.run(SafeLogsRule());
    ASSERT_TRUE(items);
    EXPECT_EQ(names(*items), std::vector<std::string>{"app.log"});
    EXPECT_EQ(items->front().reason, one);
    EXPECT_EQ(SafeLogsRule().describe(f.home, f.paths), one);

    f.homeFile("Library/Logs/old.log", 2000);
    f.setAge(f.homePath("Library/Logs/old.log"), 40);
    const std::string both = "User logs in ~/alt state and ~/Library/Logs. Kept apps can regenerate them.";
    items = f.run(SafeLogsRule());
    ASSERT_TRUE(items);
    EXPECT_EQ(sortedNames(*items), (std::vector<std::string>{"app.log", "old.log"}));
    for (const auto& i : *items)
        EXPECT_EQ(i.reason, both) << i.url;
    {
        ScopedLanguage japanese("ja");
        EXPECT_EQ(SafeLogsRule().describe(f.home, f.paths),
                  "~/alt state と ~/Library/Logs 内のユーザログ。アプリが再生成できます。");
    }

    // A state folder outside the home is named by its full path.
    f.paths.xdgStateHome = f.root / "var/state-alice";
    EXPECT_EQ(SafeLogsRule().describe(f.home, f.paths),
              "User logs in " + f.root / "var/state-alice" +
                  " and ~/Library/Logs. Kept apps can regenerate them.");
}
