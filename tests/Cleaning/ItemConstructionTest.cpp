// The shared construction of items: gate, existence, measurement, minimum size, in-use test, grading,
// dates, and the per-entry variant with its age filter.

#include "Cleaning/CleanRuleRegistry.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"

#include <gtest/gtest.h>

using namespace nerul;
using namespace nerul::test;

namespace {

// A rule of the catalogue's derived-data row (expensive, low, networkTime) with no search of its own.
ScriptedRule plainRule() {
    // The search returns an empty list because the tests below call item and dirItems themselves.
    // What they take from this rule is the default grading of its row.
    return ScriptedRule(RuleCatalogue::derivedData, [](const ScriptedRule&, const ScanContext&) {
        return RuleItems(std::vector<FileItem>());
    });
}

} // namespace

TEST(ItemConstruction, MinimumSizeAndMeasurement) {
    CleaningFixture f;
    const auto rule = plainRule();
    const ScanContext context = f.engine()->makeContext("");
    // This file and the next mark the boundary: 1024 bytes give no item, 1025 bytes do.
    f.homeFile("x/exactly1024", 1024);
    f.homeFile("x/just1025", 1025);
    // Each of the two files is below the minimum, but their sum of 1200 passes it. The test is on
    // the total of the whole tree, with a file count of 2.
    f.homeFile("x/folder/a", 600);
    f.homeFile("x/folder/sub/b", 600);
    f.homeDir("x/empty");
    // With 5000 bytes the folder would pass the size test, so its protection is what has to refuse
    // it.
    f.homeFile("Library/Keychain/login.keychain-db", 5000);

    struct Case {
        std::string path;
        // Empty when the path must give no item.
        std::optional<std::int64_t> size;
        std::int64_t count;
    };
    const Case cases[] = {
        {f.homePath("x/exactly1024"), std::nullopt, 0},
        {f.homePath("x/just1025"), 1025, 1},
        {f.homePath("x/folder"), 1200, 2},
        {f.homePath("x/empty"), std::nullopt, 0},
        {f.homePath("x/missing"), std::nullopt, 0},
        {"/usr/bin", std::nullopt, 0},                     // outside the user's areas: refused
        {f.homePath("Library/Keychain"), std::nullopt, 0}, // protected by the registry
        {f.home, std::nullopt, 0},                         // the home folder itself
    };
    for (const auto& c : cases) {
        const auto made = rule.item(c.path, context, {});
        // The result has two layers: the outer one fails on an error, the inner one is empty when
        // there is nothing to offer. Refused, missing and small paths all belong to the second
        // kind.
        ASSERT_TRUE(made) << c.path;
        // Must end the test on a mismatch, because the inner value is dereferenced below.
        ASSERT_EQ(made->has_value(), c.size.has_value()) << c.path;
        if (!c.size) continue;
        EXPECT_EQ((*made)->size, *c.size) << c.path;
        EXPECT_EQ((*made)->fileCount, c.count) << c.path;
        // The item carries the file identity read while it was built, which equals a fresh reading
        // as long as the path is unchanged.
        EXPECT_EQ((*made)->identity, FileIdentity::of(c.path));
    }
}

TEST(ItemConstruction, GradingAndTextsAreCopied) {
    CleaningFixture f;
    const auto rule = plainRule();
    const ScanContext context = f.engine()->makeContext("");
    const std::string path = f.homeFile("x/cache", 2048);

    // Tier, risk and cost are not given here, so they have to come from the rule's catalogue row.
    const auto defaults = rule.item(
        path, context,
        {.reason = "why", .recovery = "how", .owner = "Owner", .canRegenerate = true, .createdBy = "maker"});
    ASSERT_TRUE(defaults && *defaults);
    // Refers into defaults, which has to stay alive until the comparison of ids at the end.
    const FileItem& d = **defaults;
    EXPECT_EQ(d.url, path);
    EXPECT_EQ(d.tier, RiskTier::expensive);
    EXPECT_EQ(d.risk, RiskLevel::low);
    EXPECT_EQ(d.cost, RegenerationCost::networkTime);
    EXPECT_EQ(d.reason, "why");
    EXPECT_EQ(d.recovery, "how");
    EXPECT_EQ(d.owner, "Owner");
    EXPECT_EQ(d.createdBy, "maker");
    EXPECT_TRUE(d.canRegenerate);
    EXPECT_FALSE(d.shared);
    EXPECT_FALSE(d.whyProtected);
    EXPECT_FALSE(d.id.isNil());

    // Given grades win over the row: expensive becomes regenerable, low becomes extreme and
    // networkTime becomes instant.
    const auto given = rule.item(path, context,
                                 {.tier = RiskTier::regenerable,
                                  .risk = RiskLevel::extreme,
                                  .cost = RegenerationCost::instant,
                                  .shared = true,
                                  .whyProtected = ProtectReason::recent});
    ASSERT_TRUE(given && *given);
    EXPECT_EQ((*given)->tier, RiskTier::regenerable);
    EXPECT_EQ((*given)->risk, RiskLevel::extreme);
    EXPECT_EQ((*given)->cost, RegenerationCost::instant);
    EXPECT_TRUE((*given)->shared);
    EXPECT_EQ((*given)->whyProtected, ProtectReason::recent);
    // Building an item twice from one path gives two ids, so an id names the item and not the
    // file.
    EXPECT_NE((*given)->id, d.id);
}

TEST(ItemConstruction, InUseFollowsTheNameAndTheRunningApplications) {
    struct Case {
        const char* name;
        bool appRuns;
        bool tableReadable;
        bool inUse;
    };
    // With a readable table, a name is in use when it equals a running identifier. Without one, a
    // name like a bundle identifier counts as in use on suspicion: "report.log" does, while
    // "Caches" and "a.b" do not.
    const Case cases[] = {
        {"com.example.app", true, true, true},   {"com.example.app", false, true, false},
        {"com.example.app", false, false, true}, {"com.example.app", true, false, true},
        {"Caches", true, false, false},          {"a.b", true, false, false},
        {"report.log", false, false, true},      {"report.log", false, true, false},
    };
    for (const auto& c : cases) {
        CleaningFixture f;
        if (c.appRuns) f.apps->add("com.example.app", "Example");
        f.setProcessTableReadable(c.tableReadable);
        auto engine = f.engine();
        ScanContext context = engine->makeContext("");
        // Sets the flag on the context directly, so the row with a running application and an
        // unreadable table is tested in exactly that state.
        if (c.appRuns && !c.tableReadable) context.processTableReadable = false;
        const std::string path = f.homeFile(std::string("x/") + c.name, 2000);
        const auto made = plainRule().item(path, context, {});
        ASSERT_TRUE(made && *made) << c.name;
        EXPECT_EQ((*made)->inUse, c.inUse)
            << c.name << " runs=" << c.appRuns << " readable=" << c.tableReadable;
    }
}

TEST(ItemConstruction, DateGivenOrReadFromTheFileSystem) {
    CleaningFixture f;
    const ScanContext context = f.engine()->makeContext("");
    const std::string path = f.homeFile("x/dated", 2000);
    // Done after the file is written, since writing sets the modification time to now.
    setModificationTime(path, 1'700'000'000);
    const auto read = plainRule().item(path, context, {});
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->lastModified, dateFromSeconds(1'700'000'000));
    // A date passed in takes precedence, although the file itself still has 1'700'000'000.
    const auto given = plainRule().item(path, context, {.lastModified = dateFromSeconds(1'600'000'000)});
    ASSERT_TRUE(given && *given);
    EXPECT_EQ((*given)->lastModified, dateFromSeconds(1'600'000'000));
}

TEST(ItemConstruction, ProgressNamesTheItemAndCancellationEndsTheWalk) {
    CleaningFixture f;
    // 200 files of 10 bytes make 2000, enough for an item, and give the walk enough entries to
    // report progress.
    for (int i = 0; i < 200; ++i)
        f.homeFile("x/big/f" + std::to_string(i), 10);
    std::vector<std::string> texts;
    auto engine = f.engine();
    const auto made = plainRule().item(f.homePath("x/big"),
                                       engine->makeContext("Title",
                                                           [&](std::string_view t) {
                                                               // Copied into a string, because the view need not
                                                               // outlive the call. Returning true lets the walk go
                                                               // on.
                                                               texts.emplace_back(t);
                                                               return true;
                                                           }),
                                       {});
    ASSERT_TRUE(made && *made);
    ASSERT_FALSE(texts.empty());
    // The path in the text starts at the item's own name, "big", and not at the home folder.
    EXPECT_TRUE(texts.front().starts_with("Title \u2014 big/f")) << texts.front();

    // A reporter that answers false ends the measurement with the cancellation error.
    const auto stopped = plainRule().item(
        f.homePath("x/big"), engine->makeContext("", [](std::string_view) { return false; }), {});
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().isCancelled());
}

TEST(ItemConstruction, DirItemsAgeFilter) {
    CleaningFixture f;
    struct Entry {
        const char* name;
        std::optional<double> ageDays;
    };
    // The ages surround the 30-day threshold: 29.9 falls below it and 30.0 just meets it. One
    // minute is 1/1440 of a day.
    const Entry entries[] = {{"d29_9", 29.9}, {"d30", 30.0}, {"d45", 45.0}, {"minute", 1.0 / 1440}};
    for (const auto& e : entries) {
        f.setAge(f.homeFile(std::string("logs/") + e.name, 2000), *e.ageDays);
    }
    f.homeFile("logs/.cache/x", 2000); // hidden entries count like any other
    // Set after the file inside is created, since adding an entry updates the folder's own time.
    // The folder's date decides: the file in it is new, yet ".cache" is kept even at a threshold
    // of 46.
    f.setAge(f.homePath("logs/.cache"), 90);
    // The link is in none of the expected lists, so d45 is not offered a second time under another
    // name.
    f.root.symlink("home/logs/link", f.homePath("logs/d45"));
    f.homeFile("logs/tiny", 10);

    struct Case {
        int threshold;
        std::vector<std::string> kept;
    };
    // The threshold is inclusive, so 30 keeps d30 and drops d29_9. Zero and negative values switch
    // the filter off, and even the entry of one minute stays.
    const Case cases[] = {
        {30, {".cache", "d30", "d45"}},
        {0, {".cache", "d29_9", "d30", "d45", "minute"}},
        {-1, {".cache", "d29_9", "d30", "d45", "minute"}},
        {46, {".cache"}},
    };
    const auto rule = plainRule();
    for (const auto& c : cases) {
        const auto items =
            rule.dirItems(f.homePath("logs"), f.engine()->makeContext(""),
                          {.reason = "r", .owner = "Logs", .lastModifiedThresholdDays = c.threshold});
        ASSERT_TRUE(items);
        EXPECT_EQ(sortedNames(*items), c.kept) << "threshold " << c.threshold;
        for (const auto& i : *items) {
            EXPECT_EQ(i.owner, "Logs");
            // True here without being given, while the tier comes from the rule's row.
            EXPECT_TRUE(i.canRegenerate);
            EXPECT_EQ(i.tier, RiskTier::expensive);
        }
    }
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(rule.dirItems(f.homePath("no-such-folder"), f.engine()->makeContext(""), {})->empty());
}

TEST(ItemConstruction, DirItemsCancelledBetweenEntriesGivesNoPartialList) {
    CleaningFixture f;
    for (int i = 0; i < 3; ++i)
        f.homeFile("logs/e" + std::to_string(i), 2000);
    std::stop_source stop;
    auto engine = f.engine();
    // The token shares its state with the source, so a stop requested after the context is made
    // still reaches it.
    const ScanContext context = engine->makeContext("", {}, stop.get_token());
    stop.request_stop();
    const auto items = plainRule().dirItems(f.homePath("logs"), context, {});
    // Three entries of sufficient size are present, so returning a list here would hide that the
    // scan was cut short.
    ASSERT_FALSE(items);
    EXPECT_TRUE(items.error().isCancelled());
}
