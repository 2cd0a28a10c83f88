// The HTTP cache rule on fixture homes.

#include "Cleaning/rules/HTTPCacheRule.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nerul;
using namespace nerul::test;

namespace {

// Checks which entries the HTTP cache rule takes from ~/Library/Caches: those with a matching name
// directly inside an application's folder, larger than the minimum and not in use. The name test
// is first tried alone and then through whole scans on fixture homes. Results are reduced to
// sorted "owner/name" strings, so listing order does not matter, and the owner shows which
// application folder an entry came from.
std::vector<std::string> ownersAndNames(const std::vector<FileItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.owner + "/" + FSUtil::lastPathComponent(i.url));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(HTTPCacheRule, NetworkCacheNames) {
    // Case matters, and most names must match as a whole, so "Cache.db-wal" is refused beside
    // "Cache.db". "HTTP" may stand inside a longer name, as in "myHTTPcache".
    const struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"fsCachedData", true},          {"Cache.db", true},
        {"com.apple.nsurl.store", true}, {"HTTPStorages", true},
        {"myHTTPcache", true},           {"Cache.db-wal", false},
        {"Cache.db-shm", false},         {"httpstorages", false},
        {"fscacheddata", false},         {"com.apple.nsurl.store2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTTPCacheRule::isNetworkCacheName(c.name), c.matches) << c.name;
}

TEST(HTTPCacheRule, NoCacheFolderGivesNothing) {
    CleaningFixture f;
    const auto items = f.run(HTTPCacheRule());
    // A missing cache folder is a success with no items, not an error.
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
}

TEST(HTTPCacheRule, OffersMatchesInsideApplicationFolders) {
    struct Case {
        const char* what;
        bool appRuns;       // com.example.app is running
        bool tableReadable; // the process table can be read
        std::vector<std::string> offered;
    };
    // Written in the byte order that the helper's sort gives: capitals before small letters, so
    // "Google" precedes "com.example.app" and "HTTPStorages" precedes "fsCachedData".
    const std::vector<std::string> all{"Google/HTTPStorages", "Google/fsCachedData",
                                       "com.example.app/Cache.db", "com.example.app/com.apple.nsurl.store",
                                       "com.example.app/fsCachedData"};
    const Case cases[] = {
        {"nothing running", false, true, all},
        // Items are in use by their own name only: the entries here are not bundle-identifier-like, except
        // "com.apple.nsurl.store" and "Cache.db", whose state is unknown without a process table.
        {"owner running", true, true, all},
        {"process table unreadable",
         false,
         false,
         {"Google/HTTPStorages", "Google/fsCachedData", "com.example.app/fsCachedData"}},
    };
    for (const auto& c : cases) {
        CleaningFixture f;
        const std::string caches = "Library/Caches/";
        // The two files of 3000 bytes belong to one folder and must give one item, not two.
        f.homeFile(caches + "com.example.app/fsCachedData/a", 3000);
        f.homeFile(caches + "com.example.app/fsCachedData/b", 3000);
        f.homeFile(caches + "com.example.app/Cache.db", 4096);
        // The two suffixed files are as large as the database itself, so their names alone keep
        // them out.
        f.homeFile(caches + "com.example.app/Cache.db-wal", 4096); // suffixed: not a match
        f.homeFile(caches + "com.example.app/Cache.db-shm", 4096);
        f.homeFile(caches + "com.example.app/com.apple.nsurl.store/x", 2000);
        f.homeFile(caches + "com.example.app/httpstorages/x", 2000); // lower case: not a match
        f.homeFile(caches + "com.example.app/Other/x", 2000);
        f.homeFile(caches + "Google/HTTPStorages/x", 2000);
        f.homeFile(caches + "Google/fsCachedData/x", 2000);
        f.homeFile(caches + "Google/deeper/fsCachedData/x", 2000); // three levels down: not examined
        f.homeFile(caches + "fsCachedData/x", 2000);               // one level down: not examined
        f.homeFile(caches + "HTTP.bin", 5000);                     // a file at the top: not a folder
        // Here the matching name belongs to a plain file of exactly 1024 bytes, one byte short of
        // what an item needs.
        f.homeFile(caches + "tiny/fsCachedData", 1024);            // too small
        if (c.appRuns) f.apps->add("com.example.app", "Example");
        f.setProcessTableReadable(c.tableReadable);

        const auto items = f.run(HTTPCacheRule());
        ASSERT_TRUE(items) << c.what;
        EXPECT_EQ(ownersAndNames(*items), c.offered) << c.what;
        for (const auto& i : *items) {
            // This rule drops entries in use instead of marking them, so whatever it offers must
            // carry false, even while the process table is unreadable.
            EXPECT_FALSE(i.inUse) << c.what;
            EXPECT_EQ(i.reason,
                      "On-disk network caches (fsCachedData, HTTP caches). Re-downloaded on demand.");
            EXPECT_EQ(i.recovery, "Regenerable");
            EXPECT_EQ(i.tier, RiskTier::regenerable);
            EXPECT_EQ(i.risk, RiskLevel::low);
            EXPECT_TRUE(i.canRegenerate);
        }
    }
}

TEST(HTTPCacheRule, InUseEntriesAreLeftOut) {
    CleaningFixture f;
    // An entry whose own name is the identifier of a running application.
    f.homeFile("Library/Caches/Host/com.example.HTTP/x", 3000);
    // A second match in the same Host folder is still offered, which shows that the in-use test
    // works per entry and not per folder.
    f.homeFile("Library/Caches/Host/fsCachedData/x", 3000);
    // The identifier equals the entry's own name. That name contains "HTTP" and the folder is
    // large enough, so being in use is what leaves it out.
    f.apps->add("com.example.HTTP", "Example");
    const auto items = f.run(HTTPCacheRule());
    ASSERT_TRUE(items);
    EXPECT_EQ(names(*items), std::vector<std::string>{"fsCachedData"});
}

TEST(HTTPCacheRule, CancelledScanEndsWithTheCancellationError) {
    CleaningFixture f;
    f.homeFile("Library/Caches/app/fsCachedData/x", 2000);
    std::stop_source stop;
    // Requested before the run, so the rule meets the stop on its first check, with a matching
    // entry waiting to be found.
    stop.request_stop();
    const auto items = f.run(HTTPCacheRule(), stop.get_token());
    // Cancellation must be told apart from an empty result, so it arrives as an error.
    ASSERT_FALSE(items);
    EXPECT_TRUE(items.error().isCancelled());
}
