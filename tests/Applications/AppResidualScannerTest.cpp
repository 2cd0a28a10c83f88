#include "Applications/AppResidualScanner.h"
#include "SoftwareFixture.h"

#include "Core/FSUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace nerul {
namespace {

class ResidualScannerTest : public ::testing::Test, public test::SoftwareFixture {
protected:
    static std::vector<std::string> names(const std::vector<ResidualItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items)
            out.push_back(FSUtil::lastPathComponent(i.url));
        return out;
    }
    /// An orphan candidate under home/<folder>: `size` bytes, `days` old.
    std::string orphan(const std::string& relative, std::size_t size = 2000, double days = 40) const {
        const std::string path = root.file("home/" + relative, size);
        setAge(path, days);
        return path;
    }
    void installMdfind(std::function<std::string(const std::string& owner)> printed) {
        root.file("usr/bin/mdfind", 1);
        runner->answerOthers([printed](const ScriptedToolRunner::Call& call) {
            const auto& args = call.args;
            return Expected<ShellResult, AppError>(ScriptedToolRunner::exited(0, printed(args.at(0))));
        });
    }
};

TEST_F(ResidualScannerTest, FootprintFollowsTheLocationTable) {
    const std::string id = "com.example.app";
    const std::string app = bundle(paths.applicationsFolder, "App.app", info(id), 100);
    libraryDir("Application Support/" + id, 10);
    libraryDir("Caches/" + id);                     // empty folder: kept with size 0
    libraryFile("Preferences/" + id + ".plist", 0); // empty file: dropped
    libraryDir("Logs/" + id, 5);
    libraryDir("Saved Application State/" + id + ".savedState", 3);
    libraryDir("WebKit/" + id, 2);
    libraryDir("Containers/" + id, 7);
    libraryDir("Application Scripts/" + id, 1);
    libraryFile("LaunchAgents/" + id + ".plist", 9);
    libraryDir("Group Containers/TEAM." + id, 11);            // exact, not declared elsewhere: own
    libraryDir("Group Containers/group." + id + ".x", 12);    // loose: shared
    libraryDir("Group Containers/group.COM.EXAMPLE.APP", 13); // letter case differs: nothing
    root.symlink("home/Library/Caches/dangling", root / "missing");

    auto items = scanner().scan(id, std::nullopt, {}, {});
    // Group containers come last, in listing order.
    ASSERT_EQ(items.size(), 11u);
    if (items[9].url.ends_with(".x")) std::swap(items[9], items[10]);
    EXPECT_EQ(names(items), (std::vector<std::string>{"App.app", id, id, id, id + ".savedState", id, id, id,
                                                      id + ".plist", "TEAM." + id, "group." + id + ".x"}));
    EXPECT_EQ(items[0].kind, ResidualKind::application);
    EXPECT_EQ(items[0].url, app);
    EXPECT_EQ(items[0].confidence, 1.0);
    EXPECT_EQ(items[2].kind, ResidualKind::caches);
    EXPECT_EQ(items[2].size, 0);
    EXPECT_EQ(items[9].classification, ResidualClassification::own);
    EXPECT_EQ(items[9].confidence, 0.8);
    EXPECT_EQ(items[9].whyRelated, "Group container for this bundle id");
    EXPECT_EQ(items[10].classification, ResidualClassification::shared);
    EXPECT_EQ(items[10].whyRelated, "Used by multiple apps — protected");
    for (const auto& i : items)
        EXPECT_EQ(i.owner, id);

    // Declared by two applications, the exact match is shared too.
    for (const auto& item : scanner().scan(id, std::nullopt, {{"TEAM." + id, 2}}, {})) {
        if (item.kind != ResidualKind::groupContainers) continue;
        EXPECT_EQ(item.classification, ResidualClassification::shared);
        EXPECT_EQ(item.confidence, 1.0);
    }
}

TEST_F(ResidualScannerTest, UnusableIdentifiersYieldOnlyTheBundle) {
    libraryDir("Caches/x", 5);
    for (const std::string id : {"", ".", "..", "a/b"}) {
        const auto items = scanner().scan(id, root.dir("Given.app"), {}, {});
        ASSERT_EQ(items.size(), 1u) << id;
        EXPECT_EQ(items[0].kind, ResidualKind::application);
    }
}

TEST_F(ResidualScannerTest, BreakdownSumsPerCategory) {
    const std::string id = "com.example.app";
    bundle(paths.applicationsFolder, "App.app", info(id), 100);
    libraryDir("Application Scripts/" + id, 5);
    libraryDir("Application Support/" + id, 10);
    libraryFile("LaunchAgents/" + id + ".plist", 50);
    libraryDir("Group Containers/T." + id, 20);
    libraryDir("Group Containers/" + id + "-shared", 40);
    root.file("home/.local/share/app/data", 6); // the last piece of the identifier, on Linux
    auto b = scanner().sizeBreakdown({.id = id, .name = "App"}, {});
    ASSERT_EQ(b.groupContainers.size(), 2u);
    if (b.groupContainers[0].shared) std::swap(b.groupContainers[0], b.groupContainers[1]);
    EXPECT_GT(b.application, 100);
    EXPECT_EQ(b.appSupport, 21);
    ASSERT_EQ(b.groupContainers.size(), 2u);
    EXPECT_FALSE(b.groupContainers[0].shared);
    EXPECT_EQ(b.groupContainers[0].id, "T." + id);
    EXPECT_TRUE(b.groupContainers[1].shared);
    EXPECT_EQ(b.total(), b.application + 21 + 20);

    // A bundle outside the discovery folders, or in a subfolder of one, is not found.
    std::filesystem::remove_all(paths.applicationsFolder + "/App.app");
    bundle(paths.applicationsFolder + "/Utilities", "App.app", info(id), 100);
    EXPECT_EQ(scanner().sizeBreakdown({.id = id}, {}).application, 0);
}

TEST_F(ResidualScannerTest, LinuxTwinsOfADesktopApplication) {
    AppRecord app{.id = "org.example.Draw",
                  .bundleURL = root.file("home/Applications/Draw.AppImage", 300),
                  .name = "Draw",
                  .source = AppSource::local,
                  .desktopEntry =
                      root.write("home/.local/share/applications/draw.desktop", "[Desktop Entry]\n"),
                  .aliases = {"draw-app"}};
    root.file("home/.config/Draw/settings.ini", 4);
    root.file("home/.local/share/draw-app/db", 8);
    root.file("home/.cache/org.example.draw/c", 16);
    root.file("home/.local/state/draw/log", 32);
    root.file("home/.var/app/org.example.Draw/data", 64);
    root.file("home/.config/autostart/draw.desktop", 1); // shared folder: never the application's
    root.file("home/.config/Drawing/x", 1);
    const auto items = scanner().scan(app.id, std::nullopt, {}, {app});
    using Row = std::tuple<std::string, ResidualKind, ResidualClassification>;
    std::vector<Row> got;
    for (const auto& i : items)
        got.emplace_back(i.url.substr(home.size()), i.kind, i.classification);
    // Only the identifier (any case) and the Flatpak folder name the app exactly; the name, the window
    // class and the identifier's last piece may name another app's folder.
    const auto own = ResidualClassification::own, shared = ResidualClassification::shared;
    EXPECT_EQ(got,
              (std::vector<Row>{{"/Applications/Draw.AppImage", ResidualKind::application, own},
                                {"/.local/share/applications/draw.desktop", ResidualKind::application, own},
                                {"/.config/Draw", ResidualKind::appSupport, shared},
                                {"/.local/share/draw-app", ResidualKind::appSupport, shared},
                                {"/.cache/org.example.draw", ResidualKind::caches, own},
                                {"/.local/state/draw", ResidualKind::logs, shared},
                                {"/.var/app/org.example.Draw", ResidualKind::containers, own}}));
    // Each is described as the kind of folder it is.
    std::vector<std::string> said;
    for (const auto& i : items)
        if (i.kind != ResidualKind::application) said.push_back(i.originExplanation());
    EXPECT_EQ(said, (std::vector<std::string>{"Settings of “org.example.Draw” (uninstalled)",
                                              "Data of “org.example.Draw” (uninstalled)",
                                              "Cache of “org.example.Draw” — no impact when deleted",
                                              "Saved state of “org.example.Draw” (uninstalled)",
                                              "Flatpak data of “org.example.Draw” (may contain user data)"}));
}

TEST_F(ResidualScannerTest, APackagesInstalledSizeStandsForItsDesktopEntry) {
    // A system package's only location here is its desktop entry: the application row is the package's
    // installed size, not the entry's few bytes; its data rows are measured as usual.
    AppRecord app{.id = "org.xfce.mousepad",
                  .bundleURL = root.write("usr/share/applications/org.xfce.mousepad.desktop", "[Desktop Entry]\n"),
                  .name = "Mousepad",
                  .source = AppSource::systemPackage,
                  .packageSize = 2'100'000};
    root.file("home/.config/Mousepad/accels.scm", 40);
    const auto b = scanner().sizeBreakdown(app, {});
    EXPECT_EQ(b.application, 2'100'000);
    EXPECT_EQ(b.appSupport, 40);
    EXPECT_EQ(b.total(), 2'100'040);

    // Without a package size the entry is measured.
    app.packageSize.reset();
    EXPECT_EQ(scanner().sizeBreakdown(app, {}).application, 16);
}

TEST_F(ResidualScannerTest, OrphansPassTheNameAgeRunningAndSizeTests) {
    installMdfind([](const std::string&) { return std::string(); });
    orphan("Library/Caches/com.gone.old");                    // reported
    orphan("Library/Caches/com.gone.young", 2000, 29);        // too recent
    orphan("Library/Logs/com.gone.exact", 1024);              // too small
    orphan("Library/Logs/com.gone.above", 1025);              // reported
    orphan("Library/Preferences/com.gone.prefs.plist");       // owner without ".plist"
    orphan("Library/Preferences/ByHost/com.gone.deep.plist"); // inside a subfolder
    orphan("Library/Application Support/group.com.gone");
    orphan("Library/Application Support/nodot");
    orphan("Library/Application Support/com.apple.something");
    orphan("Library/Application Support/com.applestore.x");
    orphan("Library/Containers/COM.BITWARDEN.desktop");
    orphan("Library/Containers/org.example.KeyChainHelper");
    orphan("Library/Containers/com.installed.app");
    orphan("Library/Containers/com.Installed.App"); // case differs: still an orphan
    orphan("Library/Containers/com.running.app");
    orphan("Library/Caches/com.future.app", 2000, -1); // dated in the future
    orphan(".config/org.gone.Tool/settings");          // Linux twin: a folder
    setAge(home + "/.config/org.gone.Tool", 40);
    orphan(".config/mimeapps.list"); // the desktop's own file
    apps->add("com.running.app");

    const auto items = scanner().orphanLeftovers({"com.installed.app"});
    std::vector<std::pair<std::string, double>> got;
    for (const auto& i : items)
        got.emplace_back(i.owner, i.confidence);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, double>>{{"org.gone.Tool", 0.75},
                                                                {"com.gone.old", 0.95},
                                                                {"com.gone.above", 0.95},
                                                                {"com.Installed.App", 0.75},
                                                                {"com.gone.prefs", 0.85}}));
    EXPECT_TRUE(items.back().url.ends_with("com.gone.prefs.plist"));
    EXPECT_EQ(items.back().whyRelated, "Orphan — original app not installed");
}

TEST_F(ResidualScannerTest, LinuxOrphansAreDataOfApplicationsNoLongerInstalled) {
    auto folder = [&](const std::string& relative) {
        const std::string path = orphan(relative + "/data");
        setAge(FSUtil::deletingLastPathComponent(path), 40);
    };
    folder(".var/app/org.gone.Paint");     // a Flatpak removed: reported
    folder(".var/app/org.kept.Viewer");    // installed without a desktop entry
    folder(".var/app/org.example.Editor"); // installed, with its entry
    folder(".config/org.example.Editor");  // an installed app's id, another case below
    folder(".cache/ORG.EXAMPLE.EDITOR");
    folder(".local/share/org.gone.Notes");  // nobody carries this id: reported
    folder(".local/state/com.vendor.Draw"); // "draw" names an installed app
    folder(".config/org.bundle.app");       // an identifier the caller names, another case
    folder(".config/Code");                 // a plain name is never an orphan
    folder(".config/gtk.3.0");              // not an application id
    // Ownership by whole ids; a last piece only when it is not a generic word.
    folder(".var/app/org.inst.App");       // installed: its whole id
    folder(".var/app/org.gone.App");       // shares only the generic "App" with it: reported
    folder(".config/org.gone.Widget");     // nobody is called "widget": reported
    folder(".config/com.vendor.Desktop");  // "desktop" owns nothing, not even beside an app named so
    folder(".config/org.other.Inkdraw");   // the installed package "inkdraw"
    folder(".local/share/io.alias.Board"); // an installed entry's desktop-file id
    folder(".config/org.example.Monitor"); // an entry installed for another desktop only
    root.dir("home/.local/share/flatpak/app/org.kept.Viewer");
    desktopApps->apps = {
        {.id = "org.example.Editor", .name = "Editor", .kind = InstalledApplication::Kind::flatpak},
        {.id = "drawing", .name = "Draw", .kind = InstalledApplication::Kind::systemPackage},
        {.id = "org.inst.App", .name = "Desktop", .kind = InstalledApplication::Kind::flatpak},
        {.id = "ink-draw",
         .name = "Ink",
         .kind = InstalledApplication::Kind::systemPackage,
         .aliases = {"io.alias.Board"},
         .packageName = "inkdraw"}};
    desktopApps->unshown = {{.id = "org.example.Monitor", .kind = InstalledApplication::Kind::systemPackage}};

    // No metadata index on this machine: the Library's rules give nothing, the Linux folders still do.
    const auto items = scanner().orphanLeftovers({"org.bundle.App"});
    std::vector<std::pair<std::string, ResidualKind>> got;
    for (const auto& i : items)
        got.emplace_back(i.url.substr(home.size()), i.kind);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, ResidualKind>>{
                       {"/.config/com.vendor.Desktop", ResidualKind::appSupport},
                       {"/.config/org.gone.Widget", ResidualKind::appSupport},
                       {"/.local/share/org.gone.Notes", ResidualKind::appSupport},
                       {"/.var/app/org.gone.App", ResidualKind::containers},
                       {"/.var/app/org.gone.Paint", ResidualKind::containers}}));
    for (const auto& i : items)
        EXPECT_EQ(i.owner, FSUtil::lastPathComponent(i.url));

    // A leftover is described as the kind of folder it is in.
    const std::map<std::string, std::string> said = {
        {"/.config/org.gone.Widget", "Settings of “org.gone.Widget” (uninstalled)"},
        {"/.local/share/org.gone.Notes", "Data of “org.gone.Notes” (uninstalled)"},
        {"/.var/app/org.gone.Paint", "Flatpak data of “org.gone.Paint” (may contain user data)"}};
    for (const auto& i : items) {
        if (const auto it = said.find(i.url.substr(home.size())); it != said.end()) {
            EXPECT_EQ(i.originExplanation(), it->second);
        }
    }
}

TEST_F(ResidualScannerTest, OrphanPlacesAreTheFoldersTheScanLooksIn) {
    const std::vector<std::string> linux{paths.xdgConfigHome, paths.xdgDataHome, paths.xdgCacheHome,
                                         paths.xdgStateHome, paths.flatpakAppsHome};
    // A home without a Library: only the Linux folders, whether or not they exist yet.
    EXPECT_EQ(scanner().orphanPlaces(), linux);
    // The Library's folders count where they exist, in the scan's order.
    libraryDir("Caches");
    libraryDir("Preferences");
    auto withLibrary = linux;
    withLibrary.insert(withLibrary.begin() + 2, home + "/Library/Caches");
    withLibrary.push_back(home + "/Library/Preferences");
    EXPECT_EQ(scanner().orphanPlaces(), withLibrary);
}

TEST_F(ResidualScannerTest, OrphansNeedVisibleProcessesAndTheIndexTool) {
    orphan("Library/Caches/com.gone.old");
    // No mdfind: nothing is reported.
    EXPECT_TRUE(scanner().orphanLeftovers({}).empty());
    installMdfind([](const std::string&) { return std::string(); });
    EXPECT_EQ(scanner().orphanLeftovers({}).size(), 1u);
    hideProcesses();
    EXPECT_TRUE(scanner().orphanLeftovers({}).empty());
}

TEST_F(ResidualScannerTest, TheIndexDropsOwnersThatStillHaveAnApplication) {
    orphan("Library/Caches/com.gone.app");
    orphan("Library/Caches/com.moved.app");
    orphan("Library/Caches/com.docs.app");
    installMdfind([](const std::string& query) -> std::string {
        if (query.find("com.moved.app") != std::string::npos) return "/Users/x/Downloads/Moved.app\n";
        if (query.find("com.docs.app") != std::string::npos) return "/Users/x/notes.txt\n\n";
        return "";
    });
    const auto items = scanner().orphanLeftovers({});
    std::vector<std::string> owners;
    for (const auto& i : items)
        owners.push_back(i.owner);
    EXPECT_EQ(owners, (std::vector<std::string>{"com.docs.app", "com.gone.app"}));
    for (const auto& call : runner->calls()) {
        EXPECT_EQ(call.path, paths.mdfind);
        EXPECT_EQ(call.timeout, 10.0);
    }
    // A tool that cannot be started drops the item.
    runner->answerOthers(ScriptedToolRunner::Answer{});
    EXPECT_TRUE(scanner().orphanLeftovers({}).empty());
}

TEST_F(ResidualScannerTest, IndexQueriesAreLiteralAndAtMostEightRunAtOnce) {
    EXPECT_EQ(AppResidualScanner::spotlightQuery(R"(a'b"c\d*e)"),
              R"(kMDItemCFBundleIdentifier == 'a\'b\"c\\d\*e'c)");
    std::vector<ResidualItem> items(20);
    for (int i = 0; i < 20; ++i)
        items[static_cast<size_t>(i)].owner = "com.x.a" + std::to_string(i);
    runner->holdUntilConcurrent(8, 20);
    runner->answerOthers([](const ScriptedToolRunner::Call&) {
        return Expected<ShellResult, AppError>(ScriptedToolRunner::exited(0));
    });
    EXPECT_EQ(scanner().filterBySpotlight(items).size(), 20u);
    EXPECT_EQ(runner->maxConcurrent(), 8);
}

TEST(SensitiveOwnerTest, PrefixesAndSubstringsWhateverTheCase) {
    for (const char* owner :
         {"com.1password.x", "COM.AGILEBITS.onepassword7", "org.openssh.agent", "keychains",
          "net.example.KeychainSync", "com.vendor.password-manager", "io.example.WireGuardKit"})
        EXPECT_TRUE(AppResidualScanner::isSensitive(owner)) << owner;
    for (const char* owner : {"com.example.notes", "org.gnome.Calendar", "com.apple.Safari"})
        EXPECT_FALSE(AppResidualScanner::isSensitive(owner)) << owner;
}

} // namespace
} // namespace nerul
