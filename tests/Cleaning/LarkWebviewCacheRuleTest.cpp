// The Feishu / Lark web-view cache rule and its guard for protected web applications.

#include "Cleaning/rules/LarkWebviewCacheRule.h"
#include "CleaningFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nerul;
using namespace nerul::test;

namespace {

// Relative to the fixture's home folder. The trailing slash matters, because the tests append a
// user name directly, as in kUsers + "u1/CacheStorage/...".
const std::string kUsers = "Library/Application Support/LarkShell/aha/users/";

} // namespace

// Every row starts from the same single cache folder, origin1 with 4000 bytes. The rule therefore
// has something to offer in each case, and an absent result can only come from what setUp did.
TEST(LarkWebviewCacheRule, SkippedWhileTheClientRunsOrCannotBeSeen) {
    struct Case {
        const char* what;
        std::function<void(CleaningFixture&)> setUp;
        bool skipped;
    };
    // The second row is the control: an unrelated application must not hold the rule back. In the
    // "process running Lark" row the process name is just "electron", so the match has to come
    // from the last part of the executable path.
    const Case cases[] = {
        {"nothing running", [](CleaningFixture&) {}, false},
        {"another application running", [](CleaningFixture& f) { f.apps->add("org.example.notes", "Notes"); },
         false},
        {"com.electron.lark", [](CleaningFixture& f) { f.apps->add("com.electron.lark", "Lark"); }, true},
        {"com.bytedance.ee.lark", [](CleaningFixture& f) { f.apps->add("com.bytedance.ee.lark", "Feishu"); },
         true},
        {"com.electron.lark.helper",
         [](CleaningFixture& f) { f.apps->add("com.electron.lark.helper", "Helper"); }, true},
        {"process named Feishu", [](CleaningFixture& f) { f.addProcess(42, "Feishu"); }, true},
        {"process running Lark", [](CleaningFixture& f) { f.addProcess(43, "electron", "/opt/lark/Lark"); },
         true},
        {"process table unreadable", [](CleaningFixture& f) { f.setProcessTableReadable(false); }, true},
        // Applications are listed, but the process names cannot be checked: counts as running.
        {"process names unreadable",
         [](CleaningFixture& f) {
             f.apps->add("org.example.notes", "Notes");
             f.setProcessTableReadable(false);
         },
         true},
    };
    for (const auto& c : cases) {
        // A new fixture per row keeps applications and processes registered by one case from
        // leaking into the next.
        CleaningFixture f;
        f.homeFile(kUsers + "u1/CacheStorage/origin1/blob", 4000);
        c.setUp(f);
        const auto items = f.run(LarkWebviewCacheRule());
        // A skip arrives as an error of its own kind, not as an empty list. The two asserts stop
        // the test before skipError() is read from a result that is not a skip.
        if (c.skipped) {
            ASSERT_FALSE(items) << c.what;
            ASSERT_TRUE(items.error().isSkip()) << c.what;
            EXPECT_EQ(items.error().skipError()->reason, "Feishu / Lark") << c.what;
        } else {
            ASSERT_TRUE(items) << c.what;
            EXPECT_EQ(names(*items), std::vector<std::string>{"origin1"}) << c.what;
        }
    }
    // Skipped even when no cache folder exists.
    CleaningFixture f;
    // No cache file is created here. If the rule looked for folders before it checked for the
    // running client, it would return an empty list, and the assert below would fail.
    f.apps->add("com.electron.lark", "Lark");
    const auto items = f.run(LarkWebviewCacheRule());
    ASSERT_FALSE(items);
    EXPECT_TRUE(items.error().isSkip());
}

TEST(LarkWebviewCacheRule, WalksUsersAndKeepsProtectedOrigins) {
    CleaningFixture f;
    // Two users under one root, one under another; users without a usable CacheStorage.
    f.homeFile(kUsers + "u1/CacheStorage/a1b2c3/blob", 3000);
    // The domain sits between a scheme and a numeric suffix, so the guard has to search within the
    // folder name instead of comparing it whole. The next line repeats this in upper case.
    f.homeFile(kUsers + "u1/CacheStorage/https_docs.google.com_0/blob", 3000);
    f.homeFile(kUsers + "u1/CacheStorage/HTTPS_DOCS.GOOGLE.COM_1/blob", 3000);
    // Letters touch the domain on both sides and it still counts as protected. The match needs no
    // label boundary, so a doubtful name is kept and not offered.
    f.homeFile(kUsers + "u1/CacheStorage/xgithub.comy/blob", 3000);
    f.homeFile(kUsers + "u1/CacheStorage/outloo\u212A.office.com/blob", 3000); // Kelvin sign lower-cases to k
    f.homeFile(kUsers + "u1/CacheStorage/docs_google_com/blob", 3000);         // labels not joined by dots
    f.homeFile(kUsers + "u1/CacheStorage/plain-file", 3000);                   // not a folder
    f.homeFile(kUsers + "u1/CacheStorage/tiny/blob", 100);                     // too small
    f.homeFile(kUsers + "u2/CacheStorage/d4e5f6/blob", 3000);
    f.homeFile(kUsers + "u3/Other/blob", 3000);
    // Here CacheStorage is itself a regular file, and the line below puts a file where a user
    // folder is expected. The walk has to pass over both without failing the whole run.
    f.homeFile(kUsers + "u4/CacheStorage", 3000);
    f.homeFile(kUsers + "stray-file", 3000);
    // This second root sits under Feishu instead of LarkShell, and shows that the walk goes on
    // after the first root.
    f.homeFile("Library/Application Support/Feishu/aha/users/u9/CacheStorage/g7h8/blob", 3000);

    const auto items = f.run(LarkWebviewCacheRule());
    ASSERT_TRUE(items);
    auto found = names(*items);
    // Roots in list order; the last one comes last.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back(), "g7h8");
    // Sorting must follow the check of back(), which depends on the order the rule returned. From
    // here on only the set of names matters.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"a1b2c3", "d4e5f6", "docs_google_com", "g7h8"}));
    for (const auto& i : *items) {
        EXPECT_EQ(i.owner, "Feishu / Lark");
        EXPECT_EQ(i.reason, "Precached document resources in Lark/Feishu. Chats, accounts, and offline "
                            "drafts are preserved.");
        EXPECT_EQ(i.recovery, "Regenerable");
        EXPECT_EQ(i.tier, RiskTier::regenerable);
        EXPECT_EQ(i.risk, RiskLevel::low);
        EXPECT_EQ(i.cost, RegenerationCost::instant);
        EXPECT_TRUE(i.canRegenerate);
    }

    // Stop is requested before the run begins, on a home that has items to offer. The result must
    // be a cancellation error and not a partial or empty list.
    std::stop_source stop;
    stop.request_stop();
    const auto cancelled = f.run(LarkWebviewCacheRule(), stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancelled());
}

TEST(ServiceWorkerProtectionGuard, DomainsAndMatching) {
    const auto& domains = ServiceWorkerProtectionGuard::protectedDomains();
    // The size is pinned, so adding or removing a domain also means changing this number.
    EXPECT_EQ(domains.size(), 18u);
    for (const auto& d : domains) {
        // Lower case (a name is lower-cased before matching), two or three labels.
        EXPECT_TRUE(std::none_of(d.begin(), d.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << d;
        const auto dots = std::count(d.begin(), d.end(), '.');
        EXPECT_TRUE(dots == 1 || dots == 2) << d;
        // Each domain is wrapped the way an origin folder is named, for example
        // "https_github.com_0".
        EXPECT_TRUE(ServiceWorkerProtectionGuard::isProtected("https_" + d + "_0")) << d;
    }
    struct Case {
        const char* name;
        bool isProtected;
    };
    // Near misses matter as much as hits: a hyphen inside a label or an underscore in place of the
    // dot breaks the match. The empty name and the non-ASCII name have to come back as
    // unprotected.
    const Case cases[] = {
        {"MAIL.GOOGLE.COM", true},    {"a.notion.so.b", true}, {"github.com", true},
        {"git-hub.com", false},       {"notion_so", false},    {"", false},
        {"\xC3\xA9t\xC3\xA9", false}, // "été"
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceWorkerProtectionGuard::isProtected(c.name), c.isProtected) << c.name;
}
