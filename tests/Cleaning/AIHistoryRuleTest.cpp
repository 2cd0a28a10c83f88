// The AI tool cache rule on fixture homes.

#include "Cleaning/rules/AIHistoryRule.h"
#include "Core/SettingsKeys.h"
#include "CleaningFixture.h"
#include "Core/SettingsStore.h"
#include "Safety/ProtectedPathRegistry.h"

#include <gtest/gtest.h>

using namespace nerul;
using namespace nerul::test;

// The order is the rule's own and not by size: IndexedDB with 1025 bytes comes before the Codex
// cache with 3000.
TEST(AIHistoryRule, OffersTheListedFoldersInOrder) {
    CleaningFixture f;
    f.homeFile(".codex/cache/a", 3000);
    f.homeFile(".npm/_cacache/index/a", 2000);
    f.homeFile(".npm/_cacache/content/b", 2000);
    f.homeFile(".config/Cursor/IndexedDB/x", 1025);   // the smallest size offered
    f.homeFile(".cursor/extensions/ext-1.0/x", 1024); // too small
    f.homeFile(".cache/claude-cli-nodejs", 5000);     // a file, not a folder
    f.homeFile(".codex/sessions/today.jsonl", 9000);  // not a cache: never looked at
    f.apps->add("com.example.ai", "AI");
    f.setProcessTableReadable(false); // no in-use test: the process table does not matter

    // The owner and reason texts are expected in English under each language, so a translated
    // string would fail here.
    for (const char* language : {"en", "de", "zh-Hans"}) {
        ScopedLanguage scoped(language);
        const auto items = f.run(AIHistoryRule());
        ASSERT_TRUE(items);
        ASSERT_EQ(names(*items), (std::vector<std::string>{"_cacache", "IndexedDB", "cache"})) << language;
        const FileItem& npm = (*items)[0];
        EXPECT_EQ(npm.owner, "npm Cache");
        // The sum of two files of 2000 bytes in separate subfolders: sizes are added up through
        // the whole tree.
        EXPECT_EQ(npm.size, 4000);
        EXPECT_EQ((*items)[1].owner, "Cursor IndexedDB");
        EXPECT_EQ((*items)[1].size, 1025);
        EXPECT_EQ((*items)[2].owner, "Codex Cache");
        EXPECT_EQ((*items)[2].url, f.homePath(".codex/cache"));
        for (const auto& i : *items) {
            // The value -1 stands for "not counted"; a count of 0 would claim that the folder is
            // empty.
            EXPECT_EQ(i.fileCount, -1);
            EXPECT_EQ(i.tier, RiskTier::expensive);
            EXPECT_EQ(i.risk, RiskLevel::medium);
            EXPECT_EQ(i.cost, RegenerationCost::networkTime);
            EXPECT_EQ(i.reason, "AI tool cache; rebuild may take network or re-fetch.") << language;
            EXPECT_FALSE(i.inUse);
            EXPECT_FALSE(i.lastModified);
            EXPECT_TRUE(i.canRegenerate);
        }
    }
    EXPECT_TRUE(f.reports.empty()); // no progress reported
}

TEST(AIHistoryRule, AFolderTheGateRefusesIsSkipped) {
    CleaningFixture f;
    // The Claude cache leads into the keychain folder, which the registry protects; the user protects the
    // Codex cache.
    f.homeFile("Library/Keychain/cache/claude-cli-nodejs/blob", 9000);
    // The path under .cache looks harmless by itself. Only following the link shows that it ends
    // in a protected folder, so the gate has to judge the resolved location.
    f.root.symlink("home/.cache", f.homePath("Library/Keychain/cache"));
    f.homeFile(".codex/cache/a", 3000);
    Settings::userProtectedPaths.storeValue(f.language.store(),
                                            nlohmann::json::array({f.homePath(".codex/cache")}));
    f.homeFile(".config/Cursor/IndexedDB/x", 3000);

    const auto items = f.run(AIHistoryRule());
    ASSERT_TRUE(items);
    // All three folders are well above the size limit, so the two missing ones can only have been
    // dropped by the gate. A refusal skips one folder and does not end the run.
    EXPECT_EQ(names(*items), std::vector<std::string>{"IndexedDB"});
}

TEST(AIHistoryRule, EmptyHomeAndCancellation) {
    CleaningFixture f;
    const auto none = f.run(AIHistoryRule());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    f.homeFile(".npm/_cacache/a", 3000);
    f.homeFile(".codex/cache/a", 3000);
    // Stop is requested before the run starts, with two folders ready to be offered. The result
    // must be a cancellation error, not an empty or partial list that could pass for a finished
    // scan.
    std::stop_source stop;
    stop.request_stop();
    const auto cancelled = f.run(AIHistoryRule(), stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancelled());
}
