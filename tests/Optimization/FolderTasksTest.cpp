#include "MaintenanceFixture.h"
#include "Optimization/FolderTasks.h"
#include "Optimization/OptimizationTaskRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nerul {
namespace {

using test::MaintenanceFixture;
using Outcome = OptimizationResult::Outcome;
namespace fs = std::filesystem;

OptimizationResult run(const MaintenanceFixture& f, const char* id) {
    return OptimizationTaskRegistry(f.env).task(id)->execute();
}
OptimizationInspection inspect(const MaintenanceFixture& f, const char* id) {
    return OptimizationTaskRegistry(f.env).task(id)->inspect();
}

TEST(CacheMaintenanceTask, skipsDeniedRunningAndOpenDatabasesAndMovesTheRest) {
    MaintenanceFixture f(true);
    f.applications->add("com.example.Editor", "Editor");
    const std::string caches = "home/Library/Caches/";
    f.root.file(caches + "CloudKit/x", 10);                  // deny list
    f.root.file(caches + "com.example.Editor/x", 10);        // running application
    f.root.file(caches + "com.example.Editor.helper/x", 10); // only begins with it: moves
    f.root.file(caches + "c.example.Editor/x", 10);          // one-letter first piece: moves
    f.root.file(caches + "store.db", 10);                    // database held open
    f.databasesInUse.push_back(f.root / (caches + "store.db"));
    f.root.file(caches + "folder.db/x", 10);                 // a folder is never a database
    f.databasesInUse.push_back(f.root / (caches + "folder.db"));
    f.root.symlink(caches + "link", f.root / "elsewhere");    // links never move
    EXPECT_TRUE(inspect(f, "caches").applicable);

    const auto r = run(f, "caches");
    EXPECT_EQ(r.outcome, Outcome::completed);
    EXPECT_EQ(r.message, "3 items, 3 Skipped");
    for (const char* stays : {"CloudKit", "com.example.Editor", "store.db", "link"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(f.root / (caches + stays)))) << stays;
    for (const char* moved : {"com.example.Editor.helper", "c.example.Editor", "folder.db"})
        EXPECT_FALSE(fs::exists(f.root / (caches + moved))) << moved;
    EXPECT_EQ(f.trash->moves().size(), 3u);
}

// The task clears the cache folder where XDG_CACHE_HOME puts it and its gate is asked with the same folders:
// the model stores there and where HF_HOME points, and a volume's Trash folders, stay.
TEST(CacheMaintenanceTask, keepsWhatTheGateKeepsWhereTheLocationsMoveIt) {
    MaintenanceFixture f(false);
    f.env->paths.xdgCacheHome = f.home + "/alt-cache";
    f.env->paths.huggingFaceHome = f.home + "/alt-cache/hf";
    f.root.write("proc/4242/comm", "bash\n");
    const char* const kept[] = {"huggingface", "lm-studio", "hf", ".Trash-1000", ".Trash"};
    for (const char* name : kept)
        f.root.file(std::string("home/alt-cache/") + name + "/1000/files/x", 10);
    f.root.file("home/alt-cache/fontconfig/x", 10);
    const auto r = run(f, "caches");
    EXPECT_EQ(r.outcome, Outcome::completed) << r.message;
    EXPECT_EQ(r.message, "1 items, 5 Skipped");
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(f.root / (std::string("home/alt-cache/") + name + "/1000/files/x"))) << name;
    EXPECT_FALSE(fs::exists(f.root / "home/alt-cache/fontconfig"));
}

TEST(CacheMaintenanceTask, alsoClearsTheLinuxCacheFolderKeepingWhatRunsAndItsOwn) {
    MaintenanceFixture f(false);
    f.applications->add("code", "Visual Studio Code", std::string("/usr/share/code/code"));
    f.root.write("proc/4242/comm", "firefox\n"); // a stand-in process named firefox
    for (const char* name :
         {"mozilla/x", "firefox/x", "Code/x", "pip/x", "Nerul/x", "thumbnails/normal/a.png", "fontconfig/x"})
        f.root.file(std::string("home/.cache/") + name, 10);
    const auto r = run(f, "caches");
    EXPECT_EQ(r.message, "2 items, 5 Skipped");
    EXPECT_TRUE(fs::exists(f.root / "home/.cache/mozilla")); // firefox keeps its cache there
    EXPECT_TRUE(fs::exists(f.root / "home/.cache/firefox"));
    EXPECT_TRUE(fs::exists(f.root / "home/.cache/Code"));
    EXPECT_TRUE(fs::exists(f.root / "home/.cache/pip")); // the package tools' caches are never swept
    EXPECT_TRUE(fs::exists(f.root / "home/.cache/Nerul")); // Dovrek's own
    EXPECT_FALSE(fs::exists(f.root / "home/.cache/fontconfig"));
    EXPECT_FALSE(fs::exists(f.root / "home/.cache/thumbnails"));

    // While nothing that runs can be seen, no application's cache is known to be idle.
    MaintenanceFixture blind(false);
    blind.root.file("home/.cache/mozilla/x", 10);
    EXPECT_EQ(run(blind, "caches").message, "0 items, 1 Skipped");
    EXPECT_TRUE(fs::exists(blind.root / "home/.cache/mozilla"));

    MaintenanceFixture empty(false);
    EXPECT_FALSE(inspect(empty, "caches").applicable);
    EXPECT_EQ(run(empty, "caches").message, "N/A");
}

// The description names the folders the task clears on this home: the Linux cache folder always, the
// Library's cache folder only while it exists, and a cache folder outside the home by its full path.
TEST(CacheMaintenanceTask, describesTheFoldersItClearsOnThisHome) {
    MaintenanceFixture f(false);
    const OptimizationTaskRegistry registry(f.env);
    const auto task = registry.task("caches");
    EXPECT_EQ(task->detail(),
              "Moves the cache folders in ~/.cache of apps that are not running to the Trash.");

    f.root.file("home/Library/Caches/com.example.gone/x", 10);
    f.root.file("home/.cache/example/x", 10);
    f.root.write("proc/4242/comm", "firefox\n"); // what runs can be seen
    EXPECT_EQ(task->detail(), "Moves the cache folders in ~/.cache and ~/Library/Caches of apps that are not "
                              "running to the Trash.");
    {
        test::ScopedLanguage chinese("zh-Hans");
        EXPECT_EQ(task->detail(), "将 ~/.cache 和 ~/Library/Caches 中未运行应用的缓存文件夹移到回收站。");
    }
    // Both folders named are the ones it clears.
    EXPECT_EQ(task->execute().message, "2 items, 0 Skipped");
    EXPECT_FALSE(fs::exists(f.root / "home/Library/Caches/com.example.gone"));
    EXPECT_FALSE(fs::exists(f.root / "home/.cache/example"));

    fs::remove_all(f.root / "home/Library");
    EXPECT_EQ(task->detail(),
              "Moves the cache folders in ~/.cache of apps that are not running to the Trash.");

    MaintenanceFixture elsewhere(false);
    elsewhere.env->paths.xdgCacheHome = elsewhere.root / "var-cache";
    EXPECT_EQ(OptimizationTaskRegistry(elsewhere.env).task("caches")->detail(),
              "Moves the cache folders in " + elsewhere.root / "var-cache" +
                  " of apps that are not running to the Trash.");
}

// A child the Trash refuses (a folder the user may not change) failed; it was not kept on purpose. The
// task fails when nothing went, is partial when some went, and reports what went by its size.
TEST(FolderTasks, refusedRemovalsFailTheTaskWithTheirReason) {
    struct Case {
        const char* what;
        const char* id;
        std::string folder;
        std::vector<std::string> refused;
        Outcome outcome;
        std::string message;
        std::int64_t bytes;
    };
    const std::string reason = AppError::ioFailure("Permission denied").errorDescription();
    // clang-format off
    const Case cases[] = {
        {"caches, all refused", "caches", "home/.cache/", {"a", "b", "c"}, Outcome::failed,
         "0 items, 1 Skipped, 3 Failed \u2014 " + reason, 0},
        {"caches, one refused", "caches", "home/.cache/", {"b"}, Outcome::partial,
         "2 items, 1 Skipped, 1 Failed \u2014 " + reason, 250},
        {"caches, none refused", "caches", "home/.cache/", {}, Outcome::completed, "3 items, 1 Skipped", 350},
        {"thumbnails, all refused", "ql", "home/.cache/thumbnails/", {"a", "b", "c"}, Outcome::failed,
         "0 items, 3 Failed \u2014 " + reason, 0},
        {"thumbnails, one refused", "ql", "home/.cache/thumbnails/", {"a"}, Outcome::partial,
         "2 items, 1 Failed \u2014 " + reason, 250},
    };
    // clang-format on
    for (const auto& c : cases) {
        MaintenanceFixture f(false);
        f.root.write("proc/1/comm", "init\n"); // processes can be seen: idle caches may go
        f.root.file(c.folder + "a/x", 100);
        f.root.file(c.folder + "b/x", 50);
        f.root.file(c.folder + "b/y", 50);
        f.root.file(c.folder + "c/x", 150);
        if (std::string(c.id) == "caches") f.root.file("home/.cache/pip/x", 10); // kept on purpose
        f.trash->refuseNames(c.refused);
        const auto r = run(f, c.id);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(r.bytesFreed, c.bytes) << c.what;
        for (const auto& name : c.refused)
            EXPECT_TRUE(fs::exists(f.root / (c.folder + name))) << c.what << " " << name;
    }

    // The tasks that report "OK" when all went say what failed instead.
    MaintenanceFixture mac(true);
    const std::string dir = "home/Library/Developer/Xcode/DerivedData/";
    mac.root.file(dir + "A/x", 1);
    mac.root.file(dir + "B/x", 1);
    mac.trash->refuseNames({"A", "B"});
    const auto derived = run(mac, "derived");
    EXPECT_EQ(derived.outcome, Outcome::failed);
    EXPECT_EQ(derived.message, "0 items, 2 Failed \u2014 " + reason);
    mac.root.file("home/Library/Caches/com.apple.fontd/A", 1);
    mac.root.file("home/Library/Caches/com.apple.fontd/C", 1);
    const auto fonts = run(mac, "fontCache");
    EXPECT_EQ(fonts.outcome, Outcome::partial);
    EXPECT_EQ(fonts.message, "1 items, 1 Failed \u2014 " + reason);
}

TEST(SavedStateTask, movesOnlyStatesOlderThanAWeek) {
    MaintenanceFixture f(true);
    const double now = secondsSince1970(f.clock->now());
    const std::string dir = "home/Library/Saved Application State/";
    test::setModificationTime(f.root.file(dir + "six.savedState", 1), now - 6 * 86400);
    test::setModificationTime(f.root.file(dir + "eight.savedState", 1), now - 8 * 86400);
    const auto r = run(f, "savedState");
    EXPECT_EQ(r.message, "OK");
    EXPECT_TRUE(fs::exists(f.root / (dir + "six.savedState")));
    EXPECT_FALSE(fs::exists(f.root / (dir + "eight.savedState")));

    MaintenanceFixture linux(false);
    EXPECT_EQ(inspect(linux, "savedState").reasonLabel, "Not applicable on this computer");
    EXPECT_EQ(run(linux, "savedState").message, "N/A");
}

TEST(DerivedDataTask, neverWhileABuildRunsAndCountsWhatMoved) {
    MaintenanceFixture f(true);
    f.applications->add("com.apple.dt.Xcode", "Xcode");
    auto r = run(f, "derived");
    EXPECT_EQ(r.outcome, Outcome::skipped);
    EXPECT_EQ(r.message, "Currently unsafe to run"); // even with no folder
    f.applications->clear();
    f.root.write("proc/4242/comm", "xcodebuild\n");
    EXPECT_EQ(run(f, "derived").message, "Currently unsafe to run");
    fs::remove_all(f.root / "proc/4242");
    EXPECT_EQ(run(f, "derived").message, "N/A");

    const std::string dir = "home/Library/Developer/Xcode/DerivedData/";
    f.root.file(dir + "A/x", 1);
    f.root.file(dir + "B/x", 1);
    f.root.symlink(dir + "C", f.root / "elsewhere");
    r = run(f, "derived");
    EXPECT_EQ(r.outcome, Outcome::completed);
    EXPECT_EQ(r.message, "2 items");
    EXPECT_TRUE(fs::is_symlink(f.root / (dir + "C")));
}

TEST(FolderTasks, emptyFoldersAreNotApplicableButRunCleanly) {
    MaintenanceFixture f(true);
    f.root.dir("home/Library/Caches/com.apple.fontd");
    const auto i = inspect(f, "fontCache");
    EXPECT_FALSE(i.applicable);
    EXPECT_EQ(i.detail, "\u2014");
    EXPECT_EQ(i.estimatedCount, 0);
    EXPECT_EQ(run(f, "fontCache").message, "OK");

    // Here the previews' cache is the thumbnail folder.
    MaintenanceFixture linux(false);
    EXPECT_FALSE(inspect(linux, "ql").applicable);
    EXPECT_EQ(run(linux, "ql").message, "N/A");
    linux.root.file("home/.cache/thumbnails/normal/a.png", 10);
    linux.root.file("home/.cache/thumbnails/large/b.png", 10);
    EXPECT_TRUE(inspect(linux, "ql").applicable);
    EXPECT_EQ(run(linux, "ql").message, "OK");
    EXPECT_TRUE(fs::is_empty(linux.root / "home/.cache/thumbnails"));
    EXPECT_TRUE(linux.runner->calls().empty());
    // Emptied by the run, the folder still applies: there is nothing left to move, and it says so.
    const auto after = inspect(linux, "ql");
    EXPECT_TRUE(after.applicable);
    EXPECT_FALSE(after.reason.has_value());
    EXPECT_EQ(after.detail, "No thumbnails left to move");
    EXPECT_EQ(after.estimatedCount, 0);
    EXPECT_FALSE(after.notAvailable.has_value());
}

} // namespace
} // namespace nerul
