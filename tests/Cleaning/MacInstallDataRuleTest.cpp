// The install-data rule: its gates, the item it builds, the machine-name signal, and the path-safety gate's
// verdict on its location.

#include "Cleaning/rules/MacInstallDataRule.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace nerul;
using namespace nerul::test;

namespace {

// The install-data folder of the fixture: three files of 2000 bytes, last modified `days` ago.
void makeInstallData(CleaningFixture& f, double days) {
    // The files go below the fixture's root and not its home, where f.paths.macInstallData is
    // expected to point. One of them lies in a subfolder, so a size of 6000 is reached only by
    // counting the whole tree.
    for (const char* name : {"a.pkg", "b.pkg", "sub/c.dmg"})
        f.root.file("macOS Install Data/" + std::string(name), 2000);
    // Comes last because adding files and the subfolder renews the folder's own modification time.
    // A negative number of days gives a date in the future.
    f.setAge(f.paths.macInstallData, days);
}

} // namespace

// The first two rows are offered and each later one changes a condition that must close the gate.
// A closed gate is an empty list, not an error or a skip.
TEST(MacInstallDataRule, Gates) {
    struct Case {
        const char* what;
        std::function<void(CleaningFixture&)> setUp;
        bool offered;
    };
    const Case cases[] = {
        {"old folder, nothing else", [](CleaningFixture& f) { makeInstallData(f, 30); }, true},
        {"exactly fourteen days old", [](CleaningFixture& f) { makeInstallData(f, 14); }, true},
        {"thirteen days old", [](CleaningFixture& f) { makeInstallData(f, 13); }, false},
        {"dated in the future", [](CleaningFixture& f) { makeInstallData(f, -1); }, false},
        {"missing", [](CleaningFixture&) {}, false},
        {"a regular file", [](CleaningFixture& f) { f.root.file("macOS Install Data", 5000); }, false},
        {"empty folder",
         [](CleaningFixture& f) {
             // Aged thirty days like the first case, so its age cannot be the reason it is left
             // out.
             f.root.dir("macOS Install Data");
             f.setAge(f.paths.macInstallData, 30);
         },
         false},
        {"pending update (no system version file)",
         [](CleaningFixture& f) {
             makeInstallData(f, 30);
             // Everything else matches the case that is offered, so the missing version file alone
             // has to withhold the item.
             std::filesystem::remove(f.paths.systemVersionPlist);
         },
         false},
        {"pending update (variable)",
         [](CleaningFixture& f) {
             makeInstallData(f, 30);
             f.environment["__NERUL_PENDING_UPDATE__"] = "1";
         },
         false},
        {"installer running (variable, empty value)",
         [](CleaningFixture& f) {
             makeInstallData(f, 30);
             // An empty value must have the same effect as "1" above: what counts is that the
             // variable exists.
             f.environment["__NERUL_INSTALLER__"] = "";
         },
         false},
        {"installer application running",
         [](CleaningFixture& f) {
             makeInstallData(f, 30);
             f.apps->add("com.apple.installer", "Installer");
         },
         false},
    };
    for (const auto& c : cases) {
        CleaningFixture f;
        c.setUp(f);
        // The rule is built after setUp has run and takes its locations from the fixture, which
        // keeps the test away from the real top of the disk.
        const auto items = f.run(MacInstallDataRule(f.paths));
        ASSERT_TRUE(items) << c.what;
        EXPECT_EQ(items->size(), c.offered ? 1u : 0u) << c.what;
    }
}

TEST(MacInstallDataRule, TheItem) {
    CleaningFixture f;
    makeInstallData(f, 20);
    const MacInstallDataRule rule(f.paths);
    EXPECT_EQ(rule.installPath(), f.paths.macInstallData);
    // In seconds: 14 days × 86,400 = 1,209,600. The gate cases above show that the limit is
    // inclusive, since a folder exactly fourteen days old is offered.
    EXPECT_EQ(rule.recentThreshold(), 1209600.0);

    const auto items = f.run(rule);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    const FileItem& i = items->front();
    EXPECT_EQ(i.url, f.paths.macInstallData);
    // Three files of 2000 bytes each, including the one in the subfolder.
    EXPECT_EQ(i.size, 6000);
    EXPECT_EQ(i.fileCount, 1); // one item, whatever the folder holds
    EXPECT_EQ(i.tier, RiskTier::expensive);
    EXPECT_EQ(i.risk, RiskLevel::extreme);
    EXPECT_EQ(i.cost, RegenerationCost::largeDownload);
    // The folder's age decides whether the item exists at all, but the item does not carry the
    // date along.
    EXPECT_FALSE(i.lastModified);
    EXPECT_FALSE(i.inUse);
    EXPECT_FALSE(i.shared);
    EXPECT_TRUE(i.canRegenerate);
    EXPECT_EQ(i.owner, "macOS Installer");
    EXPECT_EQ(
        i.reason,
        "The folder an interrupted system installer leaves at the top of the disk. Linux installers leave no "
        "such folder, so this rule finds nothing here.");
    EXPECT_EQ(i.recovery, "Costly to rebuild");
    // The identity is that of the folder itself and not of a file inside it, in line with the
    // single item that stands for the whole tree.
    EXPECT_EQ(i.identity, FileIdentity::of(f.paths.macInstallData));
    EXPECT_TRUE(f.reports.empty()); // measured without progress

    // The folder would be offered at this point, so an ordinary empty list would be wrong: a stop
    // requested beforehand must surface as a cancellation.
    std::stop_source stop;
    stop.request_stop();
    const auto cancelled = f.run(rule, stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancelled());
}

// The real folder lies outside the user's areas: the engine's gate refuses it, so on a real machine the
// rule's item never becomes a candidate.
TEST(MacInstallDataRule, TheGateRefusesTheRealLocation) {
    CleaningFixture f;
    // Without arguments the rule uses its fixed location at the top of the disk instead of the
    // fixture's path.
    const MacInstallDataRule rule;
    EXPECT_EQ(rule.installPath(), "/macOS Install Data");
    // Only the path is judged here. The test creates nothing at that location and does not run the
    // rule.
    const auto verdict = f.engine()->safety().evaluate(rule.installPath());
    EXPECT_FALSE(verdict.allow);
    EXPECT_EQ(verdict.reason, ProtectReason::systemPath);
}

TEST(Signals, MachineNameField) {
    struct Case {
        std::string field;
        bool available;
    };
    // A name counts as available when something other than blanks stands before the first zero
    // byte. The trailing newline in "arm64\n" does no harm, while the bytes A0 and 85 are treated
    // as blanks. The last row needs its explicit length of 2, because a string built from the bare
    // literal would end at the zero byte.
    const Case cases[] = {
        {"x86_64", true},       {"arm64\n", true},
        {std::string(), false}, {" \t\n\r\v\f", false},
        {"\xA0\x85 ", false},   {std::string("\0x", 2), false}, // nothing before the first zero byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(Signals::machineNameAvailable(c.field.data(), c.field.size()), c.available)
            << '"' << c.field << '"';
    // A field filled to its end without a zero byte is read only up to its size.
    const char full[3] = {'a', 'r', 'm'};
    // The array has three characters and no terminator, so sizeof gives 3 and the size is the only
    // thing that ends the reading.
    EXPECT_TRUE(Signals::machineNameAvailable(full, sizeof full));
    // The same limit applies when just blanks are found: the search for a visible character must
    // stop after the third byte and report the name as unavailable.
    const char blank[3] = {' ', ' ', ' '};
    EXPECT_FALSE(Signals::machineNameAvailable(blank, sizeof blank));
}
