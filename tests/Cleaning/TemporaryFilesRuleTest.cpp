// The temporary-files rule on a fixture temporary folder.

#include "Cleaning/rules/TemporaryFilesRule.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

using namespace nerul;
using namespace nerul::test;

TEST(TemporaryFilesRule, CatalogueIntervalAndTheAgeItsDescriptionNames) {
    const TemporaryFilesRule rule;
    EXPECT_EQ(rule.staleInterval(), 604800.0);
    // Every table that describes the rule names the age it really uses, in whole days.
    const std::string days = std::to_string(static_cast<int>(rule.staleInterval() / 86'400));
    const std::pair<const char*, std::string> described[] = {
        {"en", days + "+ days"}, {"zh-Hans", days + " 天以上"}, {"ja", days + " 日以上"}};
    for (const auto& [language, age] : described) {
        ScopedLanguage scoped(language);
        EXPECT_NE(rule.descriptionText().find(age), std::string::npos)
            << language << ": " << rule.descriptionText();
    }
}

TEST(TemporaryFilesRule, StaleByTheNewestFileInside) {
    CleaningFixture f;
    struct Entry {
        std::string name;
        std::vector<std::pair<std::string, double>>
            files;         // relative path (empty: the entry is a file), age in days
        std::size_t size;  // of each file
        double ownAgeDays; // the entry's own date
        bool offered;
    };
    const double week = 7.0;
    const std::vector<Entry> entries{
        {"eight-days.bin", {{"", 8}}, 2000, 8, true},
        {"six-days.bin", {{"", 6}}, 2000, 6, false},
        {"exactly-a-week.bin", {{"", week}}, 2000, week, false}, // the age must be greater
        {"stale-1024.bin", {{"", 30}}, 1024, 30, false},
        {"stale-1025.bin", {{"", 30}}, 1025, 30, true},
        // A folder is judged by its newest file, not by its own date.
        {"old-files-new-folder", {{"a", 30}, {"sub/b", 40}}, 1500, 1, true},
        {"one-fresh-file", {{"a", 90}, {"b", 1}}, 1500, 90, false},
        // A folder without regular files walks as nothing, whatever its date.
        {"no-files", {}, 0, 30, false},
        // Data of a running application is offered, marked in use.
        {"com.example.app", {{"x", 30}}, 3000, 30, true},
    };
    for (const auto& e : entries) {
        for (const auto& [file, age] : e.files) {
            const std::string path = f.root.file("tmp/" + e.name + (file.empty() ? "" : "/" + file), e.size);
            f.setAge(path, age);
        }
        if (e.files.empty()) f.root.dir("tmp/" + e.name + "/empty-sub");
        if (const std::string sub = f.tempDir + e.name + "/sub"; FSUtil::isDirectory(sub)) f.setAge(sub, 1);
        f.setAge(f.tempDir + e.name, e.ownAgeDays);
    }
    f.apps->add("com.example.app", "Example");

    const auto items = f.run(TemporaryFilesRule());
    ASSERT_TRUE(items);
    std::vector<std::string> expected;
    for (const auto& e : entries)
        if (e.offered) expected.push_back(e.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedNames(*items), expected);

    for (const auto& i : *items) {
        const std::string name = FSUtil::lastPathComponent(i.url);
        EXPECT_EQ(i.owner, "System");
        EXPECT_EQ(i.reason, "Older items in the system temporary directory, unused for 7+ days.");
        EXPECT_EQ(i.recovery, "Regenerable");
        EXPECT_EQ(i.risk, RiskLevel::medium);
        EXPECT_EQ(i.inUse, name == "com.example.app") << name;
        // The item carries the entry's own date, not the newest file's.
        EXPECT_EQ(i.lastModified, FSUtil::modifiedDate(i.url)) << name;
    }
}

TEST(TemporaryFilesRule, EmptyOrMissingFolderGivesNothing) {
    CleaningFixture f;
    EXPECT_TRUE(f.run(TemporaryFilesRule())->empty());
    std::filesystem::remove_all(f.tempDir);
    EXPECT_TRUE(f.run(TemporaryFilesRule())->empty());
}

TEST(TemporaryFilesRule, CancelledScanPassesEntriesOver) {
    // Once the scan is cancelled every staleness walk fails at once, so a cancelled scan ends with the
    // items collected so far (here none) instead of an error.
    CleaningFixture f;
    f.setAge(f.root.file("tmp/old.bin", 5000), 30);
    std::stop_source stop;
    stop.request_stop();
    const auto items = f.run(TemporaryFilesRule(), stop.get_token());
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
}
