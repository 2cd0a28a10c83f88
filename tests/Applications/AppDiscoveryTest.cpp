#include "Applications/AppDiscovery.h"
#include "SoftwareFixture.h"

#include "Core/FSUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nerul {
namespace {

using test::str;

class AppDiscoveryTest : public ::testing::Test, public test::SoftwareFixture {
protected:
    // Builds a fresh discovery on the fixture's home and paths. An argument left out stays empty,
    // so a plain discovery() works without a name provider, desktop applications or an index. The
    // language is fixed to German, which is why the localized names in these tests are written to
    // de.lproj.
    AppDiscovery discovery(AppDiscovery::DisplayNameProvider names = {},
                           std::shared_ptr<const InstalledApplications> desktop = nullptr,
                           std::shared_ptr<MetadataIndex> metadata = nullptr) const {
        AppDiscovery::Services s;
        s.home = home;
        s.paths = paths;
        s.displayName = std::move(names);
        s.desktopApplications = std::move(desktop);
        s.metadata = std::move(metadata);
        s.languages = {"de"};
        return AppDiscovery(s);
    }
    // Returns a pointer into the given list, so the list must outlive it and stay unchanged while
    // the pointer is used. An identifier that is not in the list gives null.
    const AppRecord* find(const std::vector<AppRecord>& list, const std::string& id) const {
        for (const auto& r : list)
            if (r.id == id) return &r;
        return nullptr;
    }
    std::string userApps() const { return home + "/Applications"; }
};

// Five entries must fall away for the count of three to hold: the second Notes, the Clock in the
// system folder already taken through its link, NoId without an identifier, Upper.APP because the
// extension is matched by case, and Plain, which is no bundle.
TEST_F(AppDiscoveryTest, FirstFolderWinsAndFlagsFollowTheFolder) {
    bundle(paths.applicationsFolder, "Notes.app", info("com.example.notes", "Notes"));
    bundle(userApps(), "Notes Copy.app", info("com.example.notes", "Notes Copy"));
    bundle(paths.systemApplicationsFolder, "Clock.app", info("com.example.clock", "Clock"));
    // A link from /Applications into the system folder is still an /Applications entry.
    std::filesystem::create_directory_symlink(paths.systemApplicationsFolder + "/Clock.app",
                                              paths.applicationsFolder + "/Linked.app");
    const std::string store = bundle(userApps(), "Shop.app", info("com.example.shop", "Shop"));
    // The receipt inside the bundle is what makes the source appStore. write() takes a path
    // relative to the root while bundle() returns a full one, so the root's path and the slash
    // after it are cut off.
    root.write((store + "/Contents/_MASReceipt/receipt").substr(root.path().size() + 1), "r");
    bundle(paths.applicationsFolder, "NoId.app", PlistValue::Dictionary{{"CFBundleName", str("NoId")}});
    bundle(paths.applicationsFolder, "Upper.APP", info("com.example.upper"));
    root.dir("Applications/Plain");

    const auto list = discovery().scan();
    ASSERT_EQ(list.size(), 3u);
    const AppRecord* notes = find(list, "com.example.notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->bundleURL, paths.applicationsFolder + "/Notes.app");
    EXPECT_EQ(notes->name, "Notes");
    EXPECT_FALSE(notes->systemApp);
    EXPECT_EQ(notes->source, AppSource::unknown);
    // The container path is put together from the home and the identifier; the test creates no
    // such folder.
    EXPECT_EQ(notes->containerURL, home + "/Library/Containers/com.example.notes");
    // The link in the first folder wins, and a bundle listed there is no system application.
    const AppRecord* clock = find(list, "com.example.clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->bundleURL, paths.applicationsFolder + "/Linked.app");
    EXPECT_FALSE(clock->systemApp);
    EXPECT_EQ(find(list, "com.example.shop")->source, AppSource::appStore);
}

// The counterpart of the linked Clock above: with no entry in an earlier folder, the same bundle
// is taken from the system folder and gets the flag.
TEST_F(AppDiscoveryTest, SystemFolderMarksSystemApplications) {
    bundle(paths.systemApplicationsFolder, "Clock.app", info("com.example.clock", "Clock"));
    const auto list = discovery().scan();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].systemApp);
}

// The source is homebrew when the home itself lies below a Caskroom folder. A store receipt
// outranks that, so of two bundles in the same folder one is appStore and the other homebrew.
TEST_F(AppDiscoveryTest, CaskroomHoldsOnlyForAHomeInsideOne) {
    auto caskHome = root.dir("opt/homebrew/Caskroom/user");
    std::filesystem::create_directories(caskHome + "/Applications");
    bundle(caskHome + "/Applications", "Brewed.app", info("com.example.brewed"));
    const std::string store = bundle(caskHome + "/Applications", "Store.app", info("com.example.store"));
    root.write((store + "/Contents/_MASReceipt/receipt").substr(root.path().size() + 1), "r");
    // The services are filled by hand because discovery() would use the fixture's home, which is
    // not the one under test.
    AppDiscovery::Services s;
    s.home = caskHome;
    s.paths = paths;
    const auto list = AppDiscovery(s).scan();
    ASSERT_EQ(list.size(), 2u);
    for (const auto& r : list)
        EXPECT_EQ(r.source, r.id == "com.example.store" ? AppSource::appStore : AppSource::homebrew) << r.id;
}

TEST_F(AppDiscoveryTest, NameRules) {
    // Display name equals the stem: the localized strings decide, CFBundleDisplayName before CFBundleName.
    auto loc = bundle(paths.applicationsFolder, "Maps.app", info("com.example.maps", "Maps"));
    root.write((loc + "/Contents/Resources/de.lproj/InfoPlist.strings").substr(root.path().size() + 1),
               "\"CFBundleDisplayName\" = \"Karten\";");
    // An empty localized display name counts as missing, so the next key, CFBundleName, gives
    // "Fotos".
    auto emptyDisplay = bundle(paths.applicationsFolder, "Photos.app", info("com.example.photos", "Photos"));
    root.write(
        (emptyDisplay + "/Contents/Resources/de.lproj/InfoPlist.strings").substr(root.path().size() + 1),
        "\"CFBundleDisplayName\" = \"\"; \"CFBundleName\" = \"Fotos\";");
    // Display name equals the identifier and there are no name keys: the identifier stays.
    auto bare = info("com.example.bare");
    bundle(paths.applicationsFolder, "Bare.app", bare);
    // A shown name without ".app" that has a dot is cut at its last dot.
    bundle(paths.applicationsFolder, "Tool.app", info("com.example.tool", "Tool"));
    // No shown name at all and no name keys: the stem.
    bundle(paths.applicationsFolder, "Stemmed.app", info("com.example.stemmed"));

    // Stands in for the name the system would show for a path. Maps and Photos get their own file
    // name back, which without ".app" equals the stem and so sends the lookup on to the localized
    // strings.
    const auto names = [&](const std::string& path) -> std::string {
        const std::string entry = FSUtil::lastPathComponent(path);
        if (entry == "Bare.app") return "com.example.bare.app";
        if (entry == "Tool.app") return "Tool 2.5";
        if (entry == "Stemmed.app") return "";
        return entry;
    };
    const auto list = discovery(names).scan();
    EXPECT_EQ(find(list, "com.example.maps")->name, "Karten");
    EXPECT_EQ(find(list, "com.example.photos")->name, "Fotos");
    // The shown name "com.example.bare.app" loses its ".app" and is then equal to the identifier.
    // With no name key to replace it, it is kept.
    EXPECT_EQ(find(list, "com.example.bare")->name, "com.example.bare");
    // "Tool 2.5" does not end in ".app", yet everything from its last dot on is removed, which
    // leaves "Tool 2". The CFBundleName "Tool" is not consulted, because the shown name differs
    // from both the stem and the identifier.
    EXPECT_EQ(find(list, "com.example.tool")->name, "Tool 2");
    EXPECT_EQ(find(list, "com.example.stemmed")->name, "Stemmed");
}

// A value of an unexpected type must not stop the scan or lose the record. The integer version
// becomes "-", and a single string where a list of groups belongs gives no groups, while a single
// string as content type is accepted as the category.
TEST_F(AppDiscoveryTest, InfoValuesOfTheWrongTypeFallBack) {
    auto d = info("com.example.odd");
    d["CFBundleShortVersionString"] = PlistValue(PlistValue::Storage(std::int64_t{3}));
    d["com.apple.security.application-groups"] = str("group.single");
    d["LSItemContentTypes"] = str("public.image");
    bundle(paths.applicationsFolder, "Odd.app", d);
    auto g = info("com.example.groups", "Groups", "");
    g["com.apple.security.application-groups"] = test::strings({"group.a", "group.b"});
    bundle(paths.applicationsFolder, "Groups.app", g);
    bundle(paths.applicationsFolder, "NoInfo.app", std::nullopt);

    const auto list = discovery().scan();
    ASSERT_EQ(list.size(), 2u); // a bundle without Info.plist has no identifier
    const AppRecord* odd = find(list, "com.example.odd");
    EXPECT_EQ(odd->version, "-");
    EXPECT_TRUE(odd->appGroupIDs.empty());
    EXPECT_EQ(odd->category, "public.image");
    EXPECT_FALSE(odd->ownershipUnknown);
    const AppRecord* groups = find(list, "com.example.groups");
    EXPECT_EQ(groups->version, ""); // an empty string stays empty
    EXPECT_EQ(groups->appGroupIDs, (std::vector<std::string>{"group.a", "group.b"}));
}

// Letter case is ignored when sorting: by bytes "Notes" would come before "beta". The two
// applications called Notes keep the order in which they were found, the applications folder
// before the user's own.
TEST_F(AppDiscoveryTest, SortsByNameStablyAndSkipsUnlistableFolders) {
    bundle(paths.applicationsFolder, "b.app", info("com.example.b", "beta"));
    bundle(paths.applicationsFolder, "a.app", info("com.example.a", "Alpha"));
    bundle(paths.applicationsFolder, "n1.app", info("com.example.n1", "Notes"));
    bundle(userApps(), "n2.app", info("com.example.n2", "Notes"));
    std::filesystem::remove_all(paths.systemApplicationsFolder);
    // A plain file now stands where the system folder was. Listing it fails, and the scan must
    // still return what the other folders hold.
    root.write("System/Applications", "not a folder");
    const auto list = discovery().scan();
    std::vector<std::string> order;
    for (const auto& r : list)
        order.push_back(r.id);
    EXPECT_EQ(order, (std::vector<std::string>{"com.example.a", "com.example.b", "com.example.n1",
                                               "com.example.n2"}));
}

// Hands out a fixed list in place of the machine's installed desktop applications. A test fills it
// before the scan, because list() returns a copy of what is there when it is called.
class StaticDesktopApps final : public InstalledApplications {
public:
    std::vector<InstalledApplication> apps;
    std::vector<InstalledApplication> list() const override { return apps; }
};

// Desktop applications are merged with the bundles into one list sorted by name, with an
// identifier kept only once. The Flatpak Editor shares its identifier with the bundle and is
// dropped, so four candidates give three records.
TEST_F(AppDiscoveryTest, DesktopApplicationsJoinTheInventory) {
    bundle(paths.applicationsFolder, "Editor.app", info("org.example.Editor", "Editor"));
    auto desktop = std::make_shared<StaticDesktopApps>();
    desktop->apps = {
        {.id = "org.example.Editor", .name = "Editor (Flatpak)", .kind = InstalledApplication::Kind::flatpak},
        {.id = "org.gnome.Calculator",
         .name = "Calculator",
         .version = "43.0",
         .kind = InstalledApplication::Kind::systemPackage,
         .location = "/usr/bin/gnome-calculator",
         .icon = "org.gnome.Calculator",
         .packageName = "gnome-calculator",
         .packages = {{"gnome-calculator", 4096}},
         .size = 4096},
        {.id = "krita",
         .name = "Krita",
         .version = "",
         .kind = InstalledApplication::Kind::local,
         .location = home + "/Applications/krita.AppImage"},
    };
    const auto list = discovery({}, desktop).scan();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "Calculator");
    EXPECT_EQ(list[0].source, AppSource::systemPackage);
    // The system flag follows the kind here: a system package has it, the local Krita below does
    // not.
    EXPECT_TRUE(list[0].systemApp);
    EXPECT_EQ(list[0].packageSize, 4096);
    EXPECT_EQ(list[0].packages, (std::vector<InstalledPackage>{{"gnome-calculator", 4096}}));
    EXPECT_EQ(list[1].name, "Editor"); // the bundle came first
    EXPECT_EQ(list[2].source, AppSource::local);
    // An empty version from a desktop application turns into "-", unlike an empty string in
    // Info.plist, which is kept as it is.
    EXPECT_EQ(list[2].version, "-");
    EXPECT_FALSE(list[2].systemApp);
}

// Records the identifiers of each query and gives the same prepared answer every time, whatever
// was asked. It also checks that the caller passes a timeout of five seconds.
class CountingIndex final : public MetadataIndex {
public:
    std::vector<std::vector<std::string>> queries;
    std::vector<MetadataItem> answer;
    std::vector<MetadataItem> applications(const std::vector<std::string>& ids, double timeout) override {
        EXPECT_EQ(timeout, 5.0);
        queries.push_back(ids);
        return answer;
    }
};

TEST_F(AppDiscoveryTest, LastUsedDatesAreAskedFiftyAtATime) {
    auto index = std::make_shared<CountingIndex>();
    // With no identifiers there is nothing to ask, so the index must not be queried at all.
    EXPECT_TRUE(discovery({}, nullptr, index).batchLastUsed({}).empty());
    EXPECT_TRUE(index->queries.empty());

    std::vector<std::string> ids;
    for (int i = 0; i < 120; ++i)
        ids.push_back("com.example.app" + std::to_string(i));
    // Of these four items only the first two can give a date: the third has no identifier and the
    // fourth no date. The answer comes back for each of the three batches, so the result also
    // shows that repeats do not add entries.
    index->answer = {{"com.example.app1", {}, 100.0},
                     {"com.example.app1", {}, 50.0},
                     {{}, {}, 7.0},
                     {"com.example.app2", {}, std::nullopt}};
    const auto dates = discovery({}, nullptr, index).batchLastUsed(ids);
    ASSERT_EQ(index->queries.size(), 3u);
    EXPECT_EQ(index->queries[0].size(), 50u);
    // 120 identifiers split into 50, 50 and 20, so the third batch starts at index 100.
    EXPECT_EQ(index->queries[2].size(), 20u);
    EXPECT_EQ(index->queries[2].front(), "com.example.app100");
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(secondsSince1970(dates.at("com.example.app1")), 50.0); // the later item wins
}

// The callback gets the whole map gathered so far, not just the new sizes. Its entries are
// therefore counted at each call, and the last call holds the complete result.
TEST_F(AppDiscoveryTest, BundleSizesAreReportedEveryEighthResultAndAtTheEnd) {
    std::vector<AppRecord> records;
    for (int i = 0; i < 21; ++i) {
        const std::string id = "com.example.s" + std::to_string(i);
        records.push_back({.id = id,
                           .bundleURL = bundle(paths.applicationsFolder, id + ".app", info(id), 100),
                           .name = id,
                           .bundleSize = i == 20 ? 5 : 0});
    }
    std::vector<std::size_t> calls;
    AppDiscovery::SizeMap last;
    discovery().fillBundleSizes(records, [&](const AppDiscovery::SizeMap& m) {
        calls.push_back(m.size());
        last = m;
    });
    // Reports come after 8 and 16 results, then after the last one at 20, and once more when the
    // work is finished, so the full map arrives twice.
    EXPECT_EQ(calls, (std::vector<std::size_t>{8, 16, 20, 20}));
    EXPECT_EQ(last.count("com.example.s20"), 0u);
    EXPECT_GT(last.at("com.example.s3"), 100); // the executable plus Info.plist

    calls.clear();
    // Five records never reach the eighth result, yet the last result and the end still report.
    // The records themselves still have size 0 after the first run, because sizes are delivered
    // through the callback alone.
    records.resize(5);
    discovery().fillBundleSizes(records, [&](const AppDiscovery::SizeMap& m) { calls.push_back(m.size()); });
    EXPECT_EQ(calls, (std::vector<std::size_t>{5, 5}));

    // When each record has its size already, nothing is measured and even the closing report is
    // left out.
    for (auto& r : records)
        r.bundleSize = 1;
    calls.clear();
    discovery().fillBundleSizes(records, [&](const AppDiscovery::SizeMap& m) { calls.push_back(m.size()); });
    EXPECT_TRUE(calls.empty());
}

TEST_F(AppDiscoveryTest, TotalAppSizeCountsEachLocationOnceAndNeverFollowsLinks) {
    // Without an Info.plist the bundle is exactly 1000 bytes, which lets the total below be
    // compared exactly.
    const std::string app = bundle(paths.applicationsFolder, "Paint.app", std::nullopt, 1000);
    AppRecord r{.id = "com.example.paint", .bundleURL = app, .name = "Paint"};
    libraryDir("Application Support/Paint", 200);
    libraryDir("Caches/com.example.paint", 30);
    libraryFile("Preferences/com.example.paint.plist", 4);
    const std::string big = root.dir("elsewhere");
    root.file("elsewhere/huge", 100000);
    // The link counts with its own size, which is the length of the path it points to. Following
    // it would add the 100000 bytes behind it. The link below, whose target is missing, adds
    // nothing.
    root.symlink("home/Library/Logs/com.example.paint", big);
    root.symlink("home/Library/WebKit/com.example.paint", root / "missing");
    // Linux twins, matched by name without case.
    root.file("home/.config/paint/settings", 7);
    root.file("home/.cache/com.example.paint/c", 9);
    const auto size = discovery().totalAppSize(r);
    const std::int64_t linkSize = static_cast<std::int64_t>(big.size());
    EXPECT_EQ(size, 1000 + 200 + 30 + 4 + linkSize + 7 + 9);

    // A name equal to the identifier counts the shared candidates once.
    AppRecord same{.id = "same.id", .bundleURL = root / "none", .name = "same.id"};
    libraryDir("Caches/same.id", 50);
    libraryDir("Application Support/same.id", 60);
    EXPECT_EQ(discovery().totalAppSize(same), 110);

    // A package's own figure stands for its spread-out files.
    AppRecord package{.id = "org.example.Pkg", .bundleURL = app, .name = "Pkg", .packageSize = 4096};
    // The bundle's 1000 bytes are not added on top: the package size replaces the measuring.
    EXPECT_EQ(discovery().totalAppSize(package), 4096);
}

// Declarations are counted, not applications: "group.x" appears twice in a and once in b, which
// makes 3. An application without groups adds no entry, so a list of only such applications gives
// an empty map.
TEST(GroupReferenceCountTest, CountsEveryDeclaration) {
    std::vector<AppRecord> apps{{.id = "a", .appGroupIDs = {"group.x", "group.x"}},
                                {.id = "b", .appGroupIDs = {"group.x", "group.y"}},
                                {.id = "c"}};
    const auto counts = AppDiscovery::groupContainerReferenceCounts(apps);
    EXPECT_EQ(counts, (std::map<std::string, int>{{"group.x", 3}, {"group.y", 1}}));
    EXPECT_TRUE(AppDiscovery::groupContainerReferenceCounts({{.id = "c"}}).empty());
}

} // namespace
} // namespace nerul
