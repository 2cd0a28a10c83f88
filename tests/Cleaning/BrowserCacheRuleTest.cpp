// The Chromium browser cache rule on fixture homes.

#include "Cleaning/rules/BrowserCacheRule.h"
#include "CleaningFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nerul;
using namespace nerul::test;

namespace {

const std::string kSupport = "Library/Application Support/";

// Returns a sorted copy, so the comparison does not depend on scan order and the items keep
// theirs. Each url must lie below the support folder, because the prefix is cut by length without
// being checked.
std::vector<std::string> relativeUrls(const CleaningFixture& f, const std::vector<FileItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.url.substr(f.homePath(kSupport).size()));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(BrowserCacheRule, SkippedWhileABrowserRunsOrCannotBeSeen) {
    struct Case {
        const char* what;
        std::function<void(CleaningFixture&)> setUp;
        std::optional<std::string> reason; // none: not skipped
    };
    // Identifiers must match exactly, so "com.google.Chrome.helper" does not count as Chrome. The
    // reason lists browsers in catalogue order: Arc is added first, yet the text reads "Chrome,
    // Arc". With an unreadable process table no browser can be ruled out, so all four are named.
    const Case cases[] = {
        {"nothing running", [](CleaningFixture&) {}, std::nullopt},
        {"another application", [](CleaningFixture& f) { f.apps->add("com.google.Chrome.helper", "Helper"); },
         std::nullopt},
        {"Chrome", [](CleaningFixture& f) { f.apps->add("com.google.Chrome", "Google Chrome"); }, "Chrome"},
        {"Arc and Chrome",
         [](CleaningFixture& f) {
             f.apps->add("company.thebrowser.Browser", "Arc");
             f.apps->add("com.google.Chrome", "Google Chrome");
         },
         "Chrome, Arc"},
        {"process table unreadable", [](CleaningFixture& f) { f.setProcessTableReadable(false); },
         "Chrome, Edge, Brave, Arc"},
    };
    for (const auto& c : cases) {
        CleaningFixture f;
        // A cache that would normally be offered is always present, so a skipped run differs
        // visibly from one that merely found nothing.
        f.homeFile(kSupport + "Google/Chrome/Default/Cache/data_0", 3000);
        c.setUp(f);
        const auto items = f.run(BrowserCacheRule());
        if (c.reason) {
            ASSERT_FALSE(items) << c.what;
            // A skip travels as an error, so callers have to ask isSkip() before treating it as a
            // failure.
            ASSERT_TRUE(items.error().isSkip()) << c.what;
            EXPECT_EQ(items.error().skipError()->reason, *c.reason) << c.what;
        } else {
            ASSERT_TRUE(items) << c.what;
            EXPECT_EQ(items->size(), 1u) << c.what;
        }
    }
    // Without an Application Support folder nothing is tested: an empty result, even while Chrome runs.
    CleaningFixture f;
    f.apps->add("com.google.Chrome", "Google Chrome");
    const auto items = f.run(BrowserCacheRule());
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
}

TEST(BrowserCacheRule, ProfilesCachesAndSharedShaderCaches) {
    CleaningFixture f;
    const std::string chrome = kSupport + "Google/Chrome/";
    // Seven of these thirteen are offered. Cache names must match in full (not MyCache) and sit
    // directly in the profile (not below Service Worker). Profiles are Default or "Profile N" with
    // the space, which leaves out Profile1, Guest Profile and Crashpad. GrShaderCache counts
    // beside the profiles but not inside one.
    for (const char* entry :
         {"Default/Cache/Cache_Data/data_0", "Default/Code Cache/js/index", "Default/GPUCache/data_1",
          "Default/CacheStorage/x", "Default/MyCache/x", "Default/Service Worker/CacheStorage/x",
          "Default/GrShaderCache/x", "Profile 1/Cache/data", "Profile1/Cache/data",
          "Guest Profile/Cache/data", "GrShaderCache/data", "ShaderCache/data", "Crashpad/Cache/data"})
        f.homeFile(chrome + entry, 3000);
    // These two are larger than any cache here, so their absence from the result is due to their
    // names and not to a size limit.
    f.homeFile(chrome + "Default/Cookies", 9000);
    f.homeFile(chrome + "Default/Login Data", 9000);
    f.homeFile(kSupport + "Microsoft Edge/Default/Cache/data", 3000);
    f.homeFile(kSupport + "Microsoft Edge/Profile 2/Code Cache/wasm/x", 3000);
    f.homeFile(kSupport + "BraveSoftware/Brave-Browser/Default/GPUCache/x", 3000);
    f.homeFile(kSupport + "Arc/User Data/Default/Cache/x", 3000); // not one of Arc's candidate folders
    // A shared shader cache is found directly in a candidate folder, without any profile next to
    // it.
    f.homeFile(kSupport + "Arc/Company/ShaderCache/x", 3000);

    const auto items = f.run(BrowserCacheRule());
    ASSERT_TRUE(items);
    EXPECT_EQ(relativeUrls(f, *items), (std::vector<std::string>{
                                           "Arc/Company/ShaderCache",
                                           "BraveSoftware/Brave-Browser/Default/GPUCache",
                                           "Google/Chrome/Default/Cache",
                                           "Google/Chrome/Default/CacheStorage",
                                           "Google/Chrome/Default/Code Cache",
                                           "Google/Chrome/Default/GPUCache",
                                           "Google/Chrome/GrShaderCache",
                                           "Google/Chrome/Profile 1/Cache",
                                           "Google/Chrome/ShaderCache",
                                           "Microsoft Edge/Default/Cache",
                                           "Microsoft Edge/Profile 2/Code Cache",
                                       })); // each once: Chrome's folder is named by two candidates
    for (const auto& i : *items) {
        const std::string rel = i.url.substr(f.homePath(kSupport).size());
        // The expected owner is worked out from the path alone, independently of the rule's own
        // catalogue.
        const std::string owner = rel.starts_with("Google/")           ? "Chrome"
                                  : rel.starts_with("Microsoft Edge/") ? "Edge"
                                  : rel.starts_with("BraveSoftware/")  ? "Brave"
                                                                       : "Arc";
        EXPECT_EQ(i.owner, owner) << rel;
        EXPECT_EQ(i.reason,
                  "Chromium browser kernels (Chrome/Edge/Brave/Arc) cache; passwords and cookies are "
                  "never touched.");
        EXPECT_EQ(i.recovery, "Regenerable");
        EXPECT_EQ(i.tier, RiskTier::regenerable);
        EXPECT_EQ(i.risk, RiskLevel::low);
    }
    // Items come browser by browser, in catalogue order.
    EXPECT_EQ(items->front().owner, "Chrome");
    EXPECT_EQ(items->back().owner, "Arc");

    std::stop_source stop;
    stop.request_stop();
    // The same home gave eleven items a moment ago; with stop already requested none of them may
    // come back, only the cancellation.
    const auto cancelled = f.run(BrowserCacheRule(), stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancelled());
}

TEST(BrowserCacheRule, CandidateFolders) {
    using V = std::vector<std::string>;
    // The candidates are the name, the identifier, "Google/" plus the name, and the vendor path.
    // For Chrome the last two are both "Google/Chrome", so three remain of four.
    EXPECT_EQ(BrowserCacheRule::candidateFolders({"com.google.Chrome", "Chrome", "Google/Chrome"}),
              (V{"Chrome", "com.google.Chrome", "Google/Chrome"}));
    // Here the vendor path differs from the generic "Google/Brave", so all four stay. The generic
    // guess is kept even though this vendor uses another folder.
    EXPECT_EQ(
        BrowserCacheRule::candidateFolders({"com.brave.Browser", "Brave", "BraveSoftware/Brave-Browser"}),
        (V{"Brave", "com.brave.Browser", "Google/Brave", "BraveSoftware/Brave-Browser"}));
    // Without a vendor path the fourth candidate repeats the third.
    EXPECT_EQ(BrowserCacheRule::candidateFolders({"org.example.Browser", "Example", std::nullopt}),
              (V{"Example", "org.example.Browser", "Google/Example"}));
}
