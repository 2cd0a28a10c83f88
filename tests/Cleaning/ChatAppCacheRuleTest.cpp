// The WeChat / QQ cache rule on fixture homes.

#include "Cleaning/rules/ChatAppCacheRule.h"
#include "CleaningFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nerul;
using namespace nerul::test;

namespace {

// Lays out containers by hand in a fixture home, runs the cache rule over them and compares the
// items it offers. The first test decides which container identifiers qualify and how each item is
// labelled, the second feeds it missing folders, files in place of folders and a stop request, and
// the third switches the fixture to the Linux layout. A container filled with one blob under each
// entry of kSubpaths should give one item per entry, so the expected counts follow from that
// array.
const std::string kContainers = "Library/Containers/";
const char* const kSubpaths[] = {"Data/Library/Caches", "Data/Library/Application Support/WeDrive/Cache",
                                 "Data/Library/Application Support/xweb_plugins/webview_cache"};

// Each subfolder gets a single 2000-byte blob; the first test's check on item size depends on that
// number.
void fillContainer(CleaningFixture& f, const std::string& container) {
    for (const char* sub : kSubpaths)
        f.homeFile(kContainers + container + "/" + sub + "/blob", 2000);
}

} // namespace

TEST(ChatAppCacheRule, OffersTheCacheFoldersOfQualifyingContainers) {
    CleaningFixture f;
    fillContainer(f, "com.tencent.xinWeChat");
    fillContainer(f, "com.tencent.qq.mac");    // a longer identifier with the prefix
    fillContainer(f, "com.tencent.XinWeChat"); // differs only in case
    fillContainer(f, "com.example.chat");
    // Still expected among the owners below: the match is a plain prefix, without a dot boundary.
    // With just the Caches folder present it gives one item.
    f.homeFile(kContainers + "com.tencent.qqmusic/Data/Library/Caches/blob",
               2000); // the prefix, no dot after
    f.homeFile(kContainers + "com.tencent.xinWeChat/Data/Documents/chat.db", 9000); // chat history
    f.apps->add("com.tencent.xinWeChat", "WeChat"); // running: its caches are still offered

    const auto items = f.run(ChatAppCacheRule());
    ASSERT_TRUE(items);
    std::vector<std::string> wechat, others;
    for (const auto& i : *items) {
        EXPECT_EQ(i.reason, "WeChat/QQ image & video caches; chat history is never touched.");
        EXPECT_EQ(i.recovery, "Regenerable");
        EXPECT_EQ(i.tier, RiskTier::regenerable);
        EXPECT_EQ(i.risk, RiskLevel::medium);
        EXPECT_EQ(i.cost, RegenerationCost::instant);
        EXPECT_FALSE(i.inUse);
        EXPECT_EQ(i.size, 2000);
        EXPECT_TRUE(i.url.starts_with(f.homePath(kContainers + i.owner + "/")));
        (i.owner == "com.tencent.xinWeChat" ? wechat : others).push_back(i.url);
    }
    // Compared unsorted, so the rule has to keep the order of kSubpaths within a container. The
    // owners further down are sorted first, which leaves the order of the containers open.
    std::vector<std::string> expected;
    for (const char* sub : kSubpaths)
        expected.push_back(f.homePath(kContainers + "com.tencent.xinWeChat/" + sub));
    EXPECT_EQ(wechat, expected); // in subpath order
    std::vector<std::string> owners;
    for (const auto& i : *items)
        owners.push_back(i.owner);
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    EXPECT_EQ(owners, (std::vector<std::string>{"com.tencent.qq.mac", "com.tencent.qqmusic",
                                                "com.tencent.xinWeChat"}));
    // Three from com.tencent.xinWeChat, three from com.tencent.qq.mac and one from
    // com.tencent.qqmusic; the other two containers add nothing.
    EXPECT_EQ(items->size(), 7u);
}

TEST(ChatAppCacheRule, MissingAndMalformedFolders) {
    CleaningFixture f;
    const auto none = f.run(ChatAppCacheRule());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty()); // no Library/Containers

    f.homeFile(kContainers + "com.tencent.qq/Data/Library/Caches/blob", 2000);
    f.homeFile(kContainers + "com.tencent.qq/Data/Library/Application Support/WeDrive/Cache", 5000); // a file
    f.homeFile(kContainers + "com.tencent.xinWeChat", 5000); // a container that is a file
    // Of the three entries just one is a real cache folder. A file where a folder is expected is
    // passed over and does not make the scan fail.
    const auto items = f.run(ChatAppCacheRule());
    ASSERT_TRUE(items);
    EXPECT_EQ(names(*items), std::vector<std::string>{"Caches"});

    // The same home still has a folder to offer, so a scan that ignored the stop request would
    // return an item here.
    std::stop_source stop;
    stop.request_stop();
    const auto cancelled = f.run(ChatAppCacheRule(), stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancelled());
}

TEST(ChatAppCacheRule, TheFlatpakTwinKnowsTheApplicationsByTheirFlatpakIds) {
    CleaningFixture f;
    f.useLinuxFolders();
    // Here the identifiers must match in full: "com.tencent.WeChat.Devel" is left out, although a
    // longer name with the prefix qualifies among the containers.
    for (const char* id :
         {"com.tencent.WeChat", "com.qq.QQ",
          // the sandbox names of the other platform and near misses are no Flatpak ids
          "com.tencent.xinWeChat", "com.tencent.qq", "com.tencent.WeChat.Devel", "com.qq.QQMusic"})
        f.homeFile(std::string(".var/app/") + id + "/cache/blob", 2000);
    const auto items = f.run(ChatAppCacheRule());
    ASSERT_TRUE(items);
    std::vector<std::string> owners;
    for (const auto& i : *items) {
        EXPECT_EQ(i.url, f.homePath(".var/app/" + i.owner + "/cache"));
        owners.push_back(i.owner);
    }
    std::sort(owners.begin(), owners.end());
    EXPECT_EQ(owners, (std::vector<std::string>{"com.qq.QQ", "com.tencent.WeChat"}));
}
