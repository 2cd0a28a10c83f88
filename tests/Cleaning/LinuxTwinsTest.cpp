// The rules on a home that holds both layouts: the ~/Library locations and their Linux twins (the XDG
// folders and Flatpak's per-application folders).

#include "Cleaning/CleanRuleRegistry.h"
#include "Cleaning/rules/BrowserCacheRule.h"
#include "Cleaning/rules/BuildArtifactsRule.h"
#include "Cleaning/rules/ChatAppCacheRule.h"
#include "Cleaning/rules/GPUCacheRule.h"
#include "Cleaning/rules/HTTPCacheRule.h"
#include "Cleaning/rules/LarkWebviewCacheRule.h"
#include "Cleaning/rules/PackageManagerCacheRule.h"
#include "Cleaning/rules/SafeLogsRule.h"
#include "Cleaning/rules/UserCacheRule.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"
#include "Safety/PathSafetyValidator.h"
#include "Safety/ProtectedPathRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace nerul;
using namespace nerul::test;

namespace {

// A home with both layouts; every file is large enough to offer.
void makeBothLayouts(CleaningFixture& f) {
    // Several entries share a folder so that rules working at different depths meet on the same
    // tree. com.example.app, for instance, is offered whole by the user cache rule, while its
    // fsCachedData and GPUCache are offered one by one by the HTTP and GPU rules.
    for (const char* file : {
             // ~/Library
             "Library/Caches/com.example.app/a",
             "Library/Caches/com.example.app/fsCachedData/x",
             "Library/Caches/com.example.app/GPUCache/x",
             "Library/Caches/Yarn/v6/x",
             "Library/Logs/old.log",
             "Library/Application Support/Google/Chrome/Default/Cache/x",
             "Library/Containers/com.tencent.xinWeChat/Data/Library/Caches/x",
             "Library/Application Support/Feishu/aha/users/u1/CacheStorage/origin/x",
             // Linux
             ".cache/fontconfig/x",
             ".cache/vlc/art/x",
             ".cache/mozilla/firefox/p/cache2/x",
             ".cache/gnome-software/HTTPCache/x",
             ".cache/yarn/v6/x",
             ".cache/pip/http/x",
             ".cache/go-build/ab/x",
             ".cache/google-chrome/Default/Cache/x",
             ".local/share/pnpm/store/v3/x",
             ".config/google-chrome/Default/GPUCache/x",
             ".config/google-chrome/Default/Cookies",
             ".config/Slack/Cache/x",
             ".config/Slack/Code Cache/x",
             ".config/Slack/GPUCache/x",
             ".config/Slack/Local Storage/x",
             ".config/libreoffice/Cache/x", // no Chromium layout: not an application cache
             ".config/Feishu/aha/users/u2/CacheStorage/origin2/x",
             ".var/app/org.example.App/cache/x",
             ".var/app/org.example.App/data/x",
             ".var/app/com.tencent.WeChat/cache/x",
             ".local/state/wireplumber/wireplumber.log",
             ".local/state/nvim/shada/main.shada",
             ".local/state/app/logs/x",
             ".local/state/recent.log",
         })
        f.homeFile(file, 3000);
    // Ages are set once all files exist, because creating a file inside a folder renews that
    // folder's modification time. nvim/shada is aged as well, so its absence from the expected
    // logs cannot be put down to being too recent.
    for (const char* old : {"Library/Logs/old.log", ".local/state/wireplumber/wireplumber.log",
                            ".local/state/nvim/shada", ".local/state/app/logs"})
        f.setAge(f.homePath(old), 40);
    // One day old, against forty for the others: this log must be missing from what the logs rule
    // offers.
    f.setAge(f.homePath(".local/state/recent.log"), 1);
}

// The part of a FileItem these tests compare. Equality looks at path and owner, but ordering looks
// at the path alone, so a wrong owner shows up as a mismatch in place and not as a shifted list.
struct Offer {
    std::string path; // relative to the home folder
    std::string owner;
    friend bool operator==(const Offer&, const Offer&) = default;
    friend bool operator<(const Offer& a, const Offer& b) { return a.path < b.path; }
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Offer. Failed comparisons then print paths and owners instead of raw bytes.
void PrintTo(const Offer& o, std::ostream* os) {
    *os << o.path << " (" << o.owner << ")";
}

// Brings a rule's items into a form that can be compared with a fixed list. The order in which the
// rule found them is deliberately lost.
std::vector<Offer> offers(const CleaningFixture& f, const std::vector<FileItem>& items) {
    std::vector<Offer> out;
    // Cuts the home folder and the slash after it: with a home of "/h/u", "/h/u/.cache/vlc"
    // becomes ".cache/vlc". This relies on every item lying below f.home.
    for (const auto& i : items)
        out.push_back({i.url.substr(f.home.size() + 1), i.owner});
    std::sort(out.begin(), out.end());
    return out;
}

struct RuleCase {
    const char* name;
    // A factory and not a finished rule, since the vector below is filled from an initializer
    // list, which copies its elements, and a unique_ptr cannot be copied. Each call also gives the
    // test a rule of its own.
    std::function<std::unique_ptr<CleanRule>()> make;
    std::vector<Offer> offered; // sorted by path
};

// The expected offers for the home built by makeBothLayouts, so a file added there may need an
// entry here. The user cache case must stay first, because RunningApplicationsKeepTheirCaches
// takes its expectations from front().
std::vector<RuleCase> ruleCases() {
    // What a list leaves out is part of the expectation. The user cache rule must not claim
    // .cache/pip, .cache/yarn, .cache/go-build or .cache/google-chrome, which belong to the
    // package and browser rules. The WeChat cache under .var/app, on the other hand, is expected
    // from both the user cache and the chat rule. Cookies, Local Storage and the libreoffice
    // folder appear in no list.
    return {
        {"usercache",
         [] { return std::make_unique<UserCacheRule>(); },
         {{".cache/fontconfig", "fontconfig"},
          {".cache/gnome-software", "gnome-software"},
          {".cache/mozilla", "mozilla"},
          {".cache/vlc", "vlc"},
          {".config/Slack/Cache", "Slack"},
          {".config/Slack/Code Cache", "Slack"},
          {".var/app/com.tencent.WeChat/cache", "com.tencent.WeChat"},
          {".var/app/org.example.App/cache", "org.example.App"},
          {"Library/Caches/com.example.app", "com.example.app"}}},
        {"httpcache",
         [] { return std::make_unique<HTTPCacheRule>(); },
         {{".cache/gnome-software/HTTPCache", "gnome-software"},
          {"Library/Caches/com.example.app/fsCachedData", "com.example.app"}}},
        {"gpucache",
         [] { return std::make_unique<GPUCacheRule>(); },
         {{".config/Slack/GPUCache", "Slack"},
          {"Library/Caches/com.example.app/GPUCache", "com.example.app"}}},
        {"logs",
         [] { return std::make_unique<SafeLogsRule>(); },
         {{".local/state/app/logs", "Logs"},
          {".local/state/wireplumber/wireplumber.log", "Logs"},
          {"Library/Logs/old.log", "Logs"}}},
        {"pkgcache",
         [] { return std::make_unique<PackageManagerCacheRule>(); },
         {{".cache/go-build", "Go"},
          {".cache/pip", "pip"},
          {".cache/yarn", "Yarn"},
          {".local/share/pnpm/store", "pnpm"},
          {"Library/Caches/Yarn", "Yarn"}}},
        {"browsercache",
         [] { return std::make_unique<BrowserCacheRule>(); },
         {{".cache/google-chrome/Default/Cache", "Chrome"},
          {".config/google-chrome/Default/GPUCache", "Chrome"},
          {"Library/Application Support/Google/Chrome/Default/Cache", "Chrome"}}},
        {"chatcache",
         [] { return std::make_unique<ChatAppCacheRule>(); },
         {{".var/app/com.tencent.WeChat/cache", "com.tencent.WeChat"},
          {"Library/Containers/com.tencent.xinWeChat/Data/Library/Caches", "com.tencent.xinWeChat"}}},
        {"larkcache",
         [] { return std::make_unique<LarkWebviewCacheRule>(); },
         {{".config/Feishu/aha/users/u2/CacheStorage/origin2", "Feishu / Lark"},
          {"Library/Application Support/Feishu/aha/users/u1/CacheStorage/origin", "Feishu / Lark"}}},
    };
}

} // namespace

// Runs each rule alone on a fresh home where nothing is running. The comparison is exact, so an
// extra offer fails the test just as a missing one does.
TEST(LinuxTwins, EachRuleFindsBothLayoutsWithTheSameOwnerAndTier) {
    for (const auto& c : ruleCases()) {
        CleaningFixture f;
        makeBothLayouts(f);
        f.useLinuxFolders();
        const auto rule = c.make();
        const auto items = f.run(*rule);
        ASSERT_TRUE(items) << c.name;
        EXPECT_EQ(offers(f, *items), c.offered) << c.name;
        // Tier and reason are compared with what the rule object reports about itself, so items
        // found in a Linux folder cannot carry values that differ from those found in the Library.
        for (const auto& i : *items) {
            EXPECT_EQ(i.tier, rule->tier()) << i.url;
            EXPECT_EQ(i.reason, rule->describe(f.home, f.paths)) << i.url;
            EXPECT_FALSE(i.inUse) << i.url;
        }
    }
}

// The Linux files are on disk here too, but useLinuxFolders is not called. A rule that built such
// a path by itself, instead of taking it from f.paths, would offer something outside Library/ and
// fail.
TEST(LinuxTwins, WithoutTheLinuxFoldersOnlyTheLibraryIsRead) {
    for (const auto& c : ruleCases()) {
        CleaningFixture f;
        makeBothLayouts(f);
        const auto items = f.run(*c.make());
        ASSERT_TRUE(items) << c.name;
        for (const auto& o : offers(f, *items))
            EXPECT_TRUE(o.path.starts_with("Library/")) << c.name << ": " << o.path;
    }
}

TEST(LinuxTwins, CodeFoldersMatchWithoutCase) {
    CleaningFixture f;
    // On a case-sensitive file system Projects and projects are two separate folders, and both
    // must be searched. Music holds the same build folder but is no code folder, so it serves as
    // the control.
    for (const char* file : {"Projects/site/build/x", "projects/app/build/x", "CODE/lib/dist/x", "Music/build/x"})
        f.homeFile(file, 3000);
    const auto items = f.run(BuildArtifactsRule());
    ASSERT_TRUE(items);
    // The order follows byte values, in which capitals come before small letters: "CODE",
    // "Projects", "projects". The owner is the folder that holds the build output, such as "lib"
    // for CODE/lib/dist.
    EXPECT_EQ(offers(f, *items), (std::vector<Offer>{{"CODE/lib/dist", "lib"},
                                                     {"Projects/site/build", "site"},
                                                     {"projects/app/build", "app"}}));
}

// An application that runs keeps its Linux caches: known by its desktop identity, by the folder's own name
// as a process name, or by the process names its folder is known under.
TEST(LinuxTwins, RunningApplicationsKeepTheirCaches) {
    struct Case {
        const char* what;
        std::function<void(CleaningFixture&)> run;
        std::vector<std::string> gone; // relative paths the user cache rule no longer offers
    };
    // The rows differ in how a folder is tied to what runs. The process "slack" must match the
    // folder Slack despite the capital, and "VLC" from the identity must match vlc. "firefox-esr"
    // has nothing in common with the name mozilla, so that link has to come from a known pairing.
    // In the last row all nine offers go, because without a process table no application can be
    // shown to be closed.
    const Case cases[] = {
        {"Flatpak application by its id",
         [](CleaningFixture& f) { f.apps->add("org.example.App", "Example"); },
         {".var/app/org.example.App/cache"}},
        {"Electron application by its process",
         [](CleaningFixture& f) { f.addProcess(40, "slack", "/usr/lib/slack/slack"); },
         {".config/Slack/Cache", ".config/Slack/Code Cache"}},
        {"browser by the process its folder is known under",
         [](CleaningFixture& f) { f.addProcess(41, "firefox-esr"); },
         {".cache/mozilla"}},
        {"desktop identity's last component",
         [](CleaningFixture& f) { f.apps->add("org.videolan.VLC", "VLC media player"); },
         {".cache/vlc"}},
        {"process table unreadable",
         [](CleaningFixture& f) { f.setProcessTableReadable(false); },
         {".cache/fontconfig", ".cache/gnome-software", ".cache/mozilla", ".cache/vlc", ".config/Slack/Cache",
          ".config/Slack/Code Cache", ".var/app/com.tencent.WeChat/cache", ".var/app/org.example.App/cache",
          "Library/Caches/com.example.app"}},
    };
    for (const auto& c : cases) {
        CleaningFixture f;
        makeBothLayouts(f);
        f.useLinuxFolders();
        c.run(f);
        // Starts from the full list for the user cache rule and removes what the case names. With
        // the process "slack", two of the nine entries go and the other seven must still be
        // offered, so one running application does not hold back the caches of others.
        std::vector<Offer> expected = ruleCases().front().offered;
        std::erase_if(expected, [&](const Offer& o) {
            return std::find(c.gone.begin(), c.gone.end(), o.path) != c.gone.end();
        });
        // The rule must succeed even when everything is withheld: with an unreadable process table
        // the result is an empty list. The Lark rule differs here and reports a skip for the same
        // condition.
        const auto items = f.run(UserCacheRule());
        ASSERT_TRUE(items) << c.what;
        EXPECT_EQ(offers(f, *items), expected) << c.what;
    }
}

// Shows two ways of treating a running application. The browser and Lark rules give up as a whole,
// while the HTTP cache rule drops just the folder concerned and still returns a list.
TEST(LinuxTwins, RunningBrowserOrClientSkipsItsRule) {
    {
        CleaningFixture f;
        makeBothLayouts(f);
        f.useLinuxFolders();
        // The home also holds a browser cache under Library/, yet nothing from it is returned once
        // the process is seen. The reason of the skip names the browser.
        f.addProcess(50, "chrome", "/opt/google/chrome/chrome");
        const auto items = f.run(BrowserCacheRule());
        ASSERT_FALSE(items);
        ASSERT_TRUE(items.error().isSkip());
        EXPECT_EQ(items.error().skipError()->reason, "Chrome");
    }
    {
        CleaningFixture f;
        makeBothLayouts(f);
        f.useLinuxFolders();
        // The name is all lower case and no executable path is given, so the process name alone
        // has to be enough, whatever its case.
        f.addProcess(51, "feishu");
        const auto items = f.run(LarkWebviewCacheRule());
        ASSERT_FALSE(items);
        EXPECT_TRUE(items.error().isSkip());
    }
    {
        // An HTTP cache inside the folder of a running application stays.
        CleaningFixture f;
        makeBothLayouts(f);
        f.useLinuxFolders();
        f.addProcess(52, "gnome-software");
        const auto items = f.run(HTTPCacheRule());
        ASSERT_TRUE(items);
        // .cache/gnome-software/HTTPCache is gone from the usual two offers, and the one under
        // Library/Caches remains because its application is not running.
        EXPECT_EQ(offers(f, *items), (std::vector<Offer>{{"Library/Caches/com.example.app/fsCachedData",
                                                          "com.example.app"}}));
    }
}

// The folders the gate keeps (keys, key rings, browser and mail profiles, login items, user units, the
// Trash, Dovrek's own folders, Flatpak's data), each baited with what every rule looks for, on a home laid
// out as usual and on one whose XDG places point into each other, so the rules list the protected folders
// as entries of their own locations. A full scan offers none of them, nothing inside
// them and nothing that holds them.
TEST(LinuxTwins, NoRuleEverOffersAProtectedFolder) {
    // Paths relative to the home. Some lie directly in it, others inside folders that the rules do
    // list, such as .config and .local/share, where a rule meets them next to ordinary entries.
    const char* const protectedFolders[] = {
        ".ssh", ".gnupg", ".pki", ".password-store", ".mozilla", ".thunderbird", "Library/Keychains",
        ".config/google-chrome", ".config/chromium", ".config/BraveSoftware", ".config/microsoft-edge",
        ".config/autostart", ".config/systemd", ".config/Nerul", ".local/share/keyrings", ".local/share/Trash",
        ".local/share/Nerul", ".local/share/flatpak", ".var/app/org.example.App/data",
        ".var/app/org.example.App/config"};
    // Every protected folder receives each of these files, so whichever name a rule searches for,
    // it finds a match inside. Removing a bait weakens the test for the rule that looks for that
    // name.
    const char* const baits[] = {"Cache/x",   "Code Cache/x",  "GPUCache/x",      "fsCachedData/x", "HTTPCache/x",
                                 "logs/x",    "app.log",       "Default/Cookies", "Default/Login Data",
                                 "build/x",   "pip/x",         "store/v3/x",      "GrShaderCache/x"};
    struct View {
        const char* what;
        std::function<void(CleaningFixture&)> place;
    };
    const View views[] = {
        {"the usual places", [](CleaningFixture& f) { f.useLinuxFolders(); }},
        {"XDG places pointing into each other",
         [](CleaningFixture& f) {
             // The two overrides follow this call so that they have the last word on the paths.
             f.useLinuxFolders();
             f.paths.xdgCacheHome = f.home + "/.local/share"; // the cache rules list the data folder
             f.paths.xdgStateHome = f.home + "/.config";      // the logs rule lists the config folder
         }},
    };
    for (const auto& view : views) {
        CleaningFixture f;
        makeBothLayouts(f);
        for (const char* folder : protectedFolders)
            for (const char* bait : baits)
                f.homeFile(std::string(folder) + "/" + bait, 3000);
        // The log baits are made forty days old, like the logs that are offered elsewhere. Left
        // fresh, they could be passed over for their age, and the test would say nothing about
        // protection.
        for (const char* folder : protectedFolders) {
            f.setAge(f.homePath(std::string(folder) + "/logs"), 40);
            f.setAge(f.homePath(std::string(folder) + "/app.log"), 40);
        }
        // Has to happen before the engine is built, because the registry receives f.paths on the
        // next step and the rules should see the rearranged locations.
        view.place(f);

        const auto engine = f.engine(CleanRuleRegistry(f.paths));
        auto stream = engine->scan();
        const auto events = collect(stream);
        ASSERT_FALSE(events.empty());
        // The candidates are read from the closing event. If the stream ended with some other
        // event, get_if gives null and the assert stops the test. The pointer refers into events,
        // which therefore has to outlive the loops below.
        const auto* done = std::get_if<ScanEvents::ScanCompleted>(&events.back());
        ASSERT_TRUE(done) << view.what;

        // Built from the same home and the same rearranged paths as the scan, so it judges the
        // offers by the locations actually in use.
        const auto twins = ProtectedPathRegistry::ProtectedTwins::of(f.home, f.paths);
        // Counts the offers so that a scan that found nothing cannot pass: the checks in the loop
        // would then never run.
        std::size_t offered = 0;
        for (const auto& candidate : done->result.candidates)
            for (const auto& item : candidate.items) {
                ++offered;
                // Both sides of the comparisons below are brought into canonical form, since two
                // spellings of one folder would otherwise look unrelated.
                const std::string path = PathSafetyValidator::canonicalPath(item.url);
                EXPECT_FALSE(twins.covers(path)) << view.what << ": " << candidate.id << " offers " << path;
                // The inner path is the first argument and the outer one the second. This catches
                // an offer that is a parent: .local/share as an item would fail because
                // .local/share/keyrings lies inside it, although .local/share itself is not in the
                // list.
                for (const char* folder : protectedFolders)
                    EXPECT_FALSE(FSUtil::isPathInside(PathSafetyValidator::canonicalPath(f.homePath(folder)), path))
                        << view.what << ": " << candidate.id << " offers " << path << ", which holds " << folder;
            }
        EXPECT_GT(offered, 10u) << view.what; // the open places are still found
    }
}

// A home whose XDG locations all lie elsewhere, with the model tools' store moved by $HF_HOME into the cache
// folder and a volume's Trash in it: a full scan offers none of the places the gate keeps (the model stores,
// Firefox's profile in the config folder, the Trash folders) where the locations put them nor at their
// defaults, and the gate refuses each; Firefox's cache folder and an ordinary cache are still offered.
TEST(LinuxTwins, MovedLocationsKeepTheirProtectedPlaces) {
    CleaningFixture f;
    f.useLinuxFolders();
    // The four XDG locations move to folders that share no parent with their defaults apart from
    // the home. The model store is placed inside the new cache folder, where the user cache rule
    // would otherwise list it like any other entry.
    f.paths.xdgCacheHome = f.home + "/alt-cache";
    f.paths.xdgConfigHome = f.home + "/alt-config";
    f.paths.xdgDataHome = f.home + "/alt-data";
    f.paths.xdgStateHome = f.home + "/alt-state";
    f.paths.huggingFaceHome = f.home + "/alt-cache/hf";
    // Most places appear twice, once below the moved location and once at the default, because
    // moving a location must not lift the protection from the old one.
    const char* const kept[] = {"alt-cache/huggingface", ".cache/huggingface", "alt-cache/lm-studio",
                                ".cache/lm-studio",      "alt-cache/hf",       "alt-cache/.Trash-1000",
                                "alt-cache/.Trash",      ".cache/.Trash-1000", "alt-config/mozilla",
                                ".config/mozilla",       "alt-data/Trash",     ".local/share/Trash"};
    // The first entry is used again below as the sample path inside each kept folder, so it should
    // remain a nested path.
    const char* const baits[] = {"hub/models--x/blobs/b",
                                 "Cache/x",
                                 "GPUCache/x",
                                 "logs/x",
                                 "app.log",
                                 "1000/files/x",
                                 "files/big.bin",
                                 "firefox/p.default/cookies.sqlite"};
    for (const char* folder : kept) {
        for (const char* bait : baits)
            f.homeFile(std::string(folder) + "/" + bait, 3000);
        f.setAge(f.homePath(std::string(folder) + "/logs"), 40);
        f.setAge(f.homePath(std::string(folder) + "/app.log"), 40);
    }
    // These two are the counterpart to the kept folders. alt-cache/mozilla must be offered while
    // alt-config/mozilla must not, so protection has to depend on where the folder lies and not on
    // its name.
    f.homeFile("alt-cache/mozilla/firefox/p.default/cache2/entries/x", 3000);
    f.homeFile("alt-cache/vlc/art/x", 3000);

    // Taken after the paths were changed, so that the gate is asked about the moved locations.
    const auto safety = f.platform()->validator;
    // Each folder is tried twice, as itself and with a path below it, for example alt-cache/hf and
    // alt-cache/hf/hub/models--x/blobs/b. Deleting either would lose protected data, so both must
    // be refused.
    for (const char* folder : kept)
        for (const std::string& path : {f.homePath(folder), f.homePath(std::string(folder) + "/" + baits[0])})
            EXPECT_FALSE(safety.evaluate(path).allow) << path;

    // Running this rule alone also proves that the moved cache folder is really read. Without
    // that, the full scan below could pass simply by finding nothing.
    const auto userCache = f.run(UserCacheRule());
    ASSERT_TRUE(userCache);
    EXPECT_EQ(offers(f, *userCache),
              (std::vector<Offer>{{"alt-cache/mozilla", "mozilla"}, {"alt-cache/vlc", "vlc"}}));

    const auto engine = f.engine(CleanRuleRegistry(f.paths));
    auto stream = engine->scan();
    const auto events = collect(stream);
    ASSERT_FALSE(events.empty());
    const auto* done = std::get_if<ScanEvents::ScanCompleted>(&events.back());
    ASSERT_TRUE(done);
    for (const auto& candidate : done->result.candidates)
        for (const auto& item : candidate.items) {
            const std::string path = PathSafetyValidator::canonicalPath(item.url);
            for (const char* folder : kept) {
                const std::string k = PathSafetyValidator::canonicalPath(f.homePath(folder));
                // Checked in both directions: an offer may neither lie within a kept folder nor
                // contain one.
                EXPECT_FALSE(FSUtil::isPathInside(path, k) || FSUtil::isPathInside(k, path))
                    << candidate.id << " offers " << path << " (" << folder << ")";
            }
        }
}
