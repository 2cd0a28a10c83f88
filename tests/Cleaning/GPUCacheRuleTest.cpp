// The GPU cache rule on fixture homes.

#include "Cleaning/rules/GPUCacheRule.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"

#include <gtest/gtest.h>

using namespace nerul;
using namespace nerul::test;

TEST(GPUCacheRule, GraphicsCacheNames) {
    const struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"com.apple.Metal", true}, {"NVIDIA GPU", true}, {"ShaderCache", true},
        {"metal", false},          {"gpu", false},       {"shader", false},
        {"GPUCache", true},        {"Google", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GPUCacheRule::isGraphicsCacheName(c.name), c.matches) << c.name;
}

TEST(GPUCacheRule, NoCacheFolderGivesNothing) {
    CleaningFixture f;
    const auto items = f.run(GPUCacheRule());
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
}

TEST(GPUCacheRule, BothPassesInOrderAndInUseItemsStay) {
    CleaningFixture f;
    const std::string caches = "Library/Caches/";
    f.homeFile(caches + "com.apple.Metal/x", 3000); // first pass, whole folder, in use
    f.homeFile(caches + "ShaderCache.bin", 2000);   // first pass, a file
    f.homeFile(caches + "mesa_metal/x", 3000);      // lower case: no match
    f.homeFile(caches + "AppGPU/GPUCache/x", 2000); // first pass and, inside, second pass
    f.homeFile(caches + "AppGPU/other/x", 2000);
    f.homeFile(caches + "Slack/GPUCache/x", 2500);       // second pass
    f.homeFile(caches + "Slack/gpucache/x", 2500);       // other case: no match
    f.homeFile(caches + "Slack/Cache/GPUCache/x", 2500); // three levels down: not examined
    f.homeFile(caches + "Tiny/GPUCache/x", 100);         // too small
    f.apps->add("com.apple.Metal", "Metal");

    const auto items = f.run(GPUCacheRule());
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 5u) << ::testing::PrintToString(names(*items));

    // First-pass items come first, then second-pass items; each pass in listing order.
    std::vector<std::string> first, second;
    for (const auto& c : FSUtil::children(f.homePath(caches))) {
        const std::string name = FSUtil::lastPathComponent(c);
        if (name == "com.apple.Metal" || name == "ShaderCache.bin" || name == "AppGPU") first.push_back(name);
        if (name == "AppGPU" || name == "Slack") second.push_back(name + "/GPUCache");
    }
    std::vector<std::string> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    std::vector<std::string> got;
    for (const auto& i : *items) {
        const bool inner = FSUtil::lastPathComponent(i.url) == "GPUCache";
        got.push_back(inner ? i.owner + "/GPUCache" : i.owner);
        EXPECT_EQ(FSUtil::lastPathComponent(inner ? FSUtil::deletingLastPathComponent(i.url) : i.url),
                  i.owner);
        EXPECT_EQ(i.reason,
                  "Shader and GPU caches (GPUCache and shader cache folders). Recompiled automatically.");
        EXPECT_EQ(i.recovery, "Regenerable");
        EXPECT_EQ(i.risk, RiskLevel::medium);
        EXPECT_EQ(i.inUse, i.owner == "com.apple.Metal");
    }
    EXPECT_EQ(got, expected);
}

TEST(GPUCacheRule, CancellationIsSeenAfterEachFolderOfTheSecondPass) {
    CleaningFixture f;
    // Nothing matches, so only the check after each folder of the second pass can end the scan.
    f.homeDir("Library/Caches/app");
    std::stop_source stop;
    stop.request_stop();
    const auto items = f.run(GPUCacheRule(), stop.get_token());
    ASSERT_FALSE(items);
    EXPECT_TRUE(items.error().isCancelled());
}
