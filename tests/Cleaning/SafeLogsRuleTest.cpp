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
        EXPECT_EQ(i.reason, "User logs in ~/.local/state. Kept apps can regenerate them.");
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
