// The rule catalogue: its fifteen rows, the rules' own constants, and the registry built from it.

#include "Cleaning/CleanRuleRegistry.h"
#include "CleaningFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace nerul;
using namespace nerul::test;

// Pins the rule catalogue as data and then checks that the registry agrees with it. The catalogue
// tests compare ids, order, gradings and per-rule constants with literal values, so a deliberate
// change to the catalogue has to be made here as well. The registry tests start from the rules
// instead: each default rule is looked up by its id and must report the grades and order of its
// row, and rules handed in by a caller must come out sorted.
TEST(RuleCatalogue, FifteenRowsInRunOrder) {
    const std::vector<std::string> ids{"usercache", "httpcache",    "gpucache",          "logs",
                                       "temp",      "build",        "derived",           "devcache",
                                       "pkgcache",  "installdata",  "ai-history",        "larkcache",
                                       "chatcache", "browsercache", "obsoleteextensions"};
    // The loop indexes ids by row number, so a catalogue of another size must stop the test before
    // it reads past the end.
    ASSERT_EQ(RuleCatalogue::rows.size(), 15u);
    std::set<std::string> distinct;
    for (std::size_t i = 0; i < RuleCatalogue::rows.size(); ++i) {
        const auto& row = RuleCatalogue::rows[i];
        // Orders count from 1 while indexes count from 0: "usercache" at index 0 has order 1,
        // "obsoleteextensions" at index 14 has order 15.
        EXPECT_EQ(row.order, static_cast<int>(i) + 1);
        EXPECT_EQ(row.id, ids[i]);
        distinct.insert(std::string(row.id));
        EXPECT_NE(row.tier, RiskTier::irreplaceable);
        // Only this one level is ruled out; it is not a ceiling, since macInstallData is expected
        // to be extreme in the table below.
        EXPECT_NE(row.risk, RiskLevel::high);
        // Looking a row up by its own id must lead back to the same row. Two rows sharing an id
        // would be caught here or by the distinct count after the loop.
        EXPECT_EQ(RuleCatalogue::row(row.id)->order, row.order);
    }
    EXPECT_EQ(distinct.size(), 15u);
    EXPECT_FALSE(RuleCatalogue::row("nothing"));

    struct Grading {
        // A reference, so the checks read the catalogue's own row and not a copy made for the
        // table.
        const CleanRuleRow& row;
        RiskTier tier;
        RiskLevel risk;
        RegenerationCost cost;
    };
    using T = RiskTier;
    using L = RiskLevel;
    using C = RegenerationCost;
    // Ten of the fifteen rows have their exact grades pinned here; the other five are covered by
    // the exclusions in the loop above.
    const Grading gradings[] = {
        {RuleCatalogue::gpuCache, T::regenerable, L::medium, C::instant},
        {RuleCatalogue::temporaryFiles, T::regenerable, L::medium, C::instant},
        {RuleCatalogue::buildArtifacts, T::regenerable, L::low, C::minutes},
        {RuleCatalogue::derivedData, T::expensive, L::low, C::networkTime},
        {RuleCatalogue::developerCache, T::expensive, L::medium, C::networkTime},
        {RuleCatalogue::packageManager, T::expensive, L::medium, C::largeDownload},
        {RuleCatalogue::macInstallData, T::expensive, L::extreme, C::largeDownload},
        {RuleCatalogue::aiHistory, T::expensive, L::medium, C::networkTime},
        {RuleCatalogue::chatAppCache, T::regenerable, L::medium, C::instant},
        {RuleCatalogue::browserCache, T::regenerable, L::low, C::instant},
    };
    for (const auto& g : gradings) {
        EXPECT_EQ(g.row.tier, g.tier) << g.row.id;
        EXPECT_EQ(g.row.risk, g.risk) << g.row.id;
        EXPECT_EQ(g.row.cost, g.cost) << g.row.id;
    }
    EXPECT_EQ(RuleCatalogue::rows[3].id, "logs");
    EXPECT_EQ(RuleCatalogue::rows[6].id, "derived");
}

TEST(RuleCatalogue, RulesOwnConstants) {
    // 604800 is 7 * 86400, a week counted in seconds; the 1209600 further down is 14 * 86400, two
    // weeks.
    EXPECT_EQ(RuleCatalogue::temporaryFilesConstants().staleInterval, 604800.0);
    const auto build = RuleCatalogue::buildArtifactsConstants();
    EXPECT_EQ(build.maxDepth, 6);
    EXPECT_EQ(build.artifactNames.size(), 14u);
    EXPECT_TRUE(build.artifactNames.contains("node_modules/.cache"));
    // Entries match as whole strings: the cache inside node_modules is an artifact, while
    // node_modules itself must not become one.
    EXPECT_FALSE(build.artifactNames.contains("node_modules"));
    EXPECT_EQ(build.skipDescend.size(), 17u);
    EXPECT_TRUE(build.skipDescend.contains(".gradle"));

    PlatformPaths paths;
    EXPECT_EQ(RuleCatalogue::macInstallDataConstants(paths).installPath, "/macOS Install Data");
    EXPECT_EQ(RuleCatalogue::macInstallDataConstants(paths).recentThreshold, 1209600.0);
    // The install path is taken from the paths passed in, which lets a fixture point the rule away
    // from the real root folder.
    paths.macInstallData = "/tmp/fixture/macOS Install Data";
    EXPECT_EQ(RuleCatalogue::macInstallDataConstants(paths).installPath, paths.macInstallData);

    const auto lark = RuleCatalogue::larkWebviewCacheConstants();
    EXPECT_EQ(lark.larkBundleIDs, (std::vector<std::string>{"com.electron.lark", "com.bytedance.ee.lark",
                                                            "com.electron.lark.helper"}));
    EXPECT_EQ(lark.swRoots.size(), 3u);
    EXPECT_EQ(lark.swRoots[2], "Library/Application Support/Feishu/aha/users");
    const auto chat = RuleCatalogue::chatAppCacheConstants();
    EXPECT_EQ(chat.bundlePrefixes, (std::vector<std::string>{"com.tencent.xinWeChat", "com.tencent.qq"}));
    EXPECT_EQ(chat.cacheSubpaths.front(), "Data/Library/Caches");
    const auto browsers = RuleCatalogue::browserCacheConstants().browsers;
    // Guards the indexing up to browsers[3] below.
    ASSERT_EQ(browsers.size(), 4u);
    EXPECT_EQ(browsers[1], (RuleCatalogue::BrowserEntry{"com.microsoft.edgemac", "Edge", "Microsoft Edge"}));
    EXPECT_EQ(browsers[3].label, "Arc");
    const auto editors = RuleCatalogue::editorObsoleteExtensionsConstants().editorRoots;
    ASSERT_EQ(editors.size(), 3u);
    EXPECT_EQ(editors[1], (RuleCatalogue::EditorRoot{".vscode-insiders/extensions", "VS Code Insiders"}));
}

TEST(CleanRuleRegistry, RulesFollowTheirCatalogueRowsInOrder) {
    const CleanRuleRegistry registry;
    ASSERT_EQ(registry.rules().size(), RuleCatalogue::rows.size()); // every row of the catalogue has its rule
    // Starting at 0 lets the first order, 1, pass the strict comparison, which also refuses two
    // rules with the same order.
    int previous = 0;
    for (const auto& rule : registry.rules()) {
        const auto row = RuleCatalogue::row(rule->id());
        ASSERT_TRUE(row) << rule->id();
        EXPECT_EQ(rule->tier(), row->tier);
        EXPECT_EQ(rule->risk(), row->risk);
        EXPECT_EQ(rule->cost(), row->cost);
        EXPECT_EQ(rule->order(), row->order);
        EXPECT_GT(rule->order(), previous);
        previous = rule->order();
    }
    EXPECT_EQ(registry.rules().front()->id(), "usercache");
    EXPECT_EQ(registry.rules()[3]->id(), "logs");
    EXPECT_EQ(registry.rules()[6]->id(), "derived");
}

TEST(CleanRuleRegistry, GivenRulesAreSortedStablyByOrder) {
    // Builds a rule that offers nothing, since only its id and order matter here. The id arrives
    // as a string_view; the callers pass literals, whose text outlives the registry.
    auto make = [](std::string_view id, int order) {
        return std::make_shared<ScriptedRule>(
            CleanRuleRow{id, RiskTier::regenerable, RiskLevel::low, RegenerationCost::instant, order},
            [](const ScriptedRule&, const ScanContext&) { return RuleItems(std::vector<FileItem>()); });
    };
    // a1 and a2 share order 1 with b between them. A stable sort keeps them as given, so 3, 1, 2,
    // 1 becomes a1, a2, b, c.
    const auto registry = CleanRuleRegistry::of({make("c", 3), make("a1", 1), make("b", 2), make("a2", 1)});
    std::vector<std::string> ids;
    for (const auto& r : registry.rules())
        ids.push_back(r->id());
    EXPECT_EQ(ids, (std::vector<std::string>{"a1", "a2", "b", "c"}));
}
