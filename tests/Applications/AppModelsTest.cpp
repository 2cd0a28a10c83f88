/*
 * Checks the value rules of the application and leftover models: what makes two of them equal, how
 * sizes add up, and which texts and raw names they give. Apart from one test that creates a real
 * file for its items, the models are filled in by hand, and no scan runs. The expected texts
 * depend on the interface language, so the test that compares them sets the language first.
 */
#include "Applications/AppModels.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <unordered_set>

namespace nerul {
namespace {

// The hash has to follow the same rule as equality: if it took in the name or version, the set
// would usually keep both records.
TEST(AppRecordTest, IdentityIsTheBundleIdentifierAlone) {
    AppRecord a{.id = "com.example.a", .name = "A", .version = "1"};
    AppRecord b{.id = "com.example.a", .name = "Other", .version = "2", .bundleSize = 99};
    EXPECT_EQ(a, b);
    std::unordered_set<AppRecord> set{a, b};
    EXPECT_EQ(set.size(), 1u);
    EXPECT_NE(a, (AppRecord{.id = "com.example.b"}));
}

// Each field is a different power of two, so a field left out or added twice changes the sum: 1 +
// 2 + 4 up to 256 is 511. A shared group container leaves the total alone, and one of the
// application's own adds its 10.
TEST(AppSizeBreakdownTest, TotalLeavesOutSharedGroupContainers) {
    AppSizeBreakdown b;
    b.application = 1;
    b.appSupport = 2;
    b.caches = 4;
    b.logs = 8;
    b.preferences = 16;
    b.containers = 32;
    b.webKit = 64;
    b.savedState = 128;
    b.leftovers = 256;
    EXPECT_EQ(b.total(), 511);
    b.groupContainers.push_back({"group.shared", 1000, true, {}, "/g/shared"});
    EXPECT_EQ(b.total(), 511);
    b.groupContainers.push_back({"group.own", 10, false, {}, "/g/own"});
    EXPECT_EQ(b.total(), 521);
}

// Empty pieces between dots are ignored. Three pieces lose the first, two are both kept, and with
// fewer than two the owner is returned unchanged, as for ".app". Only the first letter of a piece
// is raised, so "PhotoTool" keeps its inner capital and "ß" grows to "SS".
TEST(ResidualItemTest, DisplayOwner) {
    const std::pair<std::string, std::string> cases[] = {
        {"org.example.PhotoTool", "Example PhotoTool"},
        {"net.sample.viewer", "Sample Viewer"},
        {"com.apple", "Com Apple"},
        {"single", "single"},
        {"", ""},
        {".app", ".app"},
        {"com.example.", "Com Example"},
        {"a..b", "A B"},
        {"com.straße.app", "Straße App"},
        {"io.ßeta.x", "SSeta X"},
    };
    for (const auto& [owner, shown] : cases) {
        ResidualItem item;
        item.owner = owner;
        EXPECT_EQ(item.displayOwner(), shown) << owner;
    }
}

TEST(ResidualItemTest, OriginExplanationByKindWithTheRawOwner) {
    test::ScopedLanguage english("en");
    ResidualItem item;
    item.owner = "com.example.app";
    const std::pair<ResidualKind, std::string> cases[] = {
        {ResidualKind::appSupport, "Data of “com.example.app” (uninstalled)"},
        {ResidualKind::caches, "Cache of “com.example.app” — no impact when deleted"},
        {ResidualKind::preferences, "Preferences of “com.example.app” — only useful after reinstall"},
        {ResidualKind::logs, "Log files of “com.example.app”"},
        {ResidualKind::containers, "Sandbox container of “com.example.app” (may contain user data)"},
        {ResidualKind::webKit, "Leftover data of “com.example.app”"},
        {ResidualKind::savedState, "Leftover data of “com.example.app”"},
        {ResidualKind::scripts, "Leftover data of “com.example.app”"},
        {ResidualKind::application, "Leftover data of “com.example.app”"},
    };
    // The place is still at its default here, so the kind alone picks the text. Kinds without a
    // sentence of their own share the "Leftover data" one.
    for (const auto& [kind, text] : cases) {
        item.kind = kind;
        EXPECT_EQ(item.originExplanation(), text) << rawValue(kind);
    }

    // A Linux base folder says what the item is, whatever kind it shares with the Library's folders.
    const std::tuple<ResidualPlace, ResidualKind, std::string> places[] = {
        {ResidualPlace::settings, ResidualKind::appSupport, "Settings of “com.example.app” (uninstalled)"},
        {ResidualPlace::data, ResidualKind::appSupport, "Data of “com.example.app” (uninstalled)"},
        {ResidualPlace::cache, ResidualKind::caches, "Cache of “com.example.app” — no impact when deleted"},
        {ResidualPlace::state, ResidualKind::logs, "Saved state of “com.example.app” (uninstalled)"},
        {ResidualPlace::flatpak, ResidualKind::containers,
         "Flatpak data of “com.example.app” (may contain user data)"},
    };
    for (const auto& [place, kind, text] : places) {
        item.place = place;
        item.kind = kind;
        EXPECT_EQ(item.originExplanation(), text) << text;
    }
    // The text is made when it is asked for, so the same item answers in the new language. Its
    // kind is still containers from the last row above, but the place decides and gives the
    // settings sentence.
    test::ScopedLanguage japanese("ja");
    item.place = ResidualPlace::settings;
    EXPECT_EQ(item.originExplanation(), "「com.example.app」の設定（アンインストール済み）");
}

// Raw names are matched by exact case, and an unknown one gives no value instead of a default. The
// size and order of the lists are pinned too, so adding or moving an entry shows up here.
TEST(ResidualItemTest, RawValuesMatchExactly) {
    EXPECT_EQ(residualKindFromRaw("caches"), ResidualKind::caches);
    EXPECT_EQ(residualKindFromRaw("Caches"), std::nullopt);
    EXPECT_EQ(appSourceFromRaw("appStore"), AppSource::appStore);
    EXPECT_EQ(appSourceFromRaw("AppStore"), std::nullopt);
    EXPECT_EQ(residualClassificationFromRaw("vendorParent"), ResidualClassification::vendorParent);
    EXPECT_EQ(allResidualKinds.size(), 13u);
    EXPECT_EQ(rawValue(allResidualKinds.back()), "leftovers");
    EXPECT_EQ(rawValue(allAppSources[3]), "unknown");
}

// Each call of make() gives an item an identity of its own, so equal arguments still give unequal
// items, while a copy stays equal to its source.
TEST(ResidualItemTest, TwoItemsOfOneFileDifferAndNaNConfidenceIsUnequalToItself) {
    test::TempDir dir;
    const std::string file = dir.file("f", 10);
    const auto a =
        ResidualItem::make(file, ResidualKind::caches, 10, ResidualClassification::own, 0.95, "x", "o");
    const auto b =
        ResidualItem::make(file, ResidualKind::caches, 10, ResidualClassification::own, 0.95, "x", "o");
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a);
    // The copy keeps the identity of a, so only the confidence can make the comparison fail: it
    // takes part in equality, and NaN is not equal to itself.
    auto nan = a;
    nan.confidence = std::nan("");
    EXPECT_FALSE(nan == nan);
}

} // namespace
} // namespace nerul
