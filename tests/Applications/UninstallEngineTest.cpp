/*
 * Runs the uninstall engine on applications laid out in the fixture tree, from plan to Trash and
 * journal. A test usually makes a plan, changes something such as a running owner, a replaced
 * folder, a failing Trash or a stop request, and then executes that plan. The returned result, the
 * recorded moves and the journal are compared, because the three have to tell the same story.
 * Planning and execution use separate engine objects, so what a run needs must come from the plan
 * or from the shared fixture.
 */
#include "Applications/UninstallEngine.h"
#include "SoftwareFixture.h"

#include "Core/FSUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nerul {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of CleanResult; inside the unnamed namespace below it would not be found.
inline void PrintTo(const CleanResult::SkipEntry& e, std::ostream* os) {
    *os << "{" << e.label << ": " << e.reason << "}";
}

namespace {

class UninstallEngineTest : public ::testing::Test, public test::SoftwareFixture {
protected:
    // Each call gives a new engine over the same runner, processes, clock, journal and Trash, so
    // runs of one test add up in one journal.
    UninstallEngine engine() const {
        UninstallEngine::Services s;
        s.paths = paths;
        s.runner = runner;
        s.processes = processes;
        s.clock = clock;
        return UninstallEngine(scanner(), platform(), s);
    }
    /// An application in the user's Applications folder (inside the fixture home) with some data.
    AppRecord installed(const std::string& id = "com.example.app") {
        // The identifier names the data folders too, which makes the bundle, the cache and the
        // support folder the three own items. The group container is the shared one and has to
        // stay out of the deletable total.
        const std::string url = bundle(home + "/Applications", "App.app", info(id, "App"), 100);
        libraryDir("Caches/" + id, 10);
        libraryDir("Application Support/" + id, 20);
        libraryDir("Group Containers/group." + id + ".shared", 5);
        return {.id = id, .bundleURL = url, .name = "App"};
    }
    std::vector<OperationRecord> records() const { return journal.ptr()->loadAll(); }
};

TEST_F(UninstallEngineTest, PlanSeparatesOwnFromSharedWithTheBundleFirst) {
    const AppRecord app = installed();
    const auto plan = engine().makePlan(app, {}, {});
    ASSERT_EQ(plan.deletable.size(), 3u);
    EXPECT_EQ(plan.deletable[0].kind, ResidualKind::application);
    ASSERT_EQ(plan.shared.size(), 1u);
    EXPECT_EQ(plan.shared[0].kind, ResidualKind::groupContainers);
    EXPECT_TRUE(plan.leftovers.empty());
    // The bundle holds an Info.plist besides its 100 payload bytes, so its size is taken from the
    // plan; the 10 and 20 are the cache and support data. The 5 bytes of the group container are
    // not counted.
    EXPECT_EQ(plan.totalDeletable, plan.deletable[0].size + 10 + 20);
    EXPECT_EQ(plan.id(), app.id);
}

TEST_F(UninstallEngineTest, SystemApplicationHasAnEmptyPlanAndAnEmptyCompletedRun) {
    AppRecord app = installed();
    // The same data folders exist as in the test before, so the empty plan comes from this flag
    // alone.
    app.systemApp = true;
    const auto plan = engine().makePlan(app, {}, {});
    EXPECT_TRUE(plan.deletable.empty() && plan.shared.empty() && plan.totalDeletable == 0);
    std::vector<std::pair<int, int>> progress;
    auto result = engine().execute(plan, [&](int d, int n) { progress.emplace_back(d, n); });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, CleanResult{});
    // An empty run still reports progress once, as 0 of 0, and still leaves a completed record in
    // the journal.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 0}}));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].result, OperationOutcome::completed);
    EXPECT_EQ(records()[0].summary, "uninstall: com.example.app 0 removed");
}

TEST_F(UninstallEngineTest, MovesEveryOwnItemToTheTrashAndJournalsTheRun) {
    const AppRecord app = installed();
    const auto plan = engine().makePlan(app, {}, {});
    std::vector<std::pair<int, int>> progress;
    auto result = engine().execute(plan, [&](int d, int n) { progress.emplace_back(d, n); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->removedCount, 3);
    EXPECT_EQ(result->freedBytes, plan.totalDeletable);
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));
    ASSERT_EQ(trash->moves().size(), 3u);
    EXPECT_EQ(trash->moves()[0].first, app.bundleURL); // the bundle goes first
    // The shared folder is reported in the plan but execution leaves it on disk.
    EXPECT_TRUE(FSUtil::fileExists(home + "/Library/Group Containers/group.com.example.app.shared"));
    // From here the local name hides the fixture's journal member; records() still reads the
    // member.
    const auto journal = records();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].type, OperationType::uninstall);
    EXPECT_EQ(journal[0].result, OperationOutcome::completed);
    EXPECT_EQ(journal[0].targetCount, 3);
    EXPECT_EQ(journal[0].totalBytes, plan.totalDeletable);
    EXPECT_EQ(journal[0].summary, "uninstall: com.example.app 3 removed");
}

TEST_F(UninstallEngineTest, ItemsOfARunningOwnerAreSkippedWithoutTouchingThem) {
    const AppRecord app = installed("com.example.*"); // an owner is never read as a pattern
    const auto plan = engine().makePlan(app, {}, {});
    // Read as a pattern, "com.example.*" would match this running application and block the run.
    // Compared literally it does not, so the three items go.
    apps->add("com.example.app");
    auto free = engine().execute(plan);
    ASSERT_TRUE(free);
    EXPECT_EQ(free->removedCount, 3);

    const AppRecord again = installed("com.example.busy");
    apps->add("com.example.busy");
    // The owner is already running when this plan is made, and the plan still holds three items.
    // Holding them back is therefore the work of execute, which reports them as skipped and not as
    // failed.
    auto busy = engine().execute(engine().makePlan(again, {}, {}));
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->removedCount, 0);
    ASSERT_EQ(busy->skipped.size(), 3u);
    EXPECT_EQ(busy->skipped[0].reason, "Currently in use by another process.");
    EXPECT_EQ(records().back().result, OperationOutcome::partial); // nothing went, every item left alone
}

TEST_F(UninstallEngineTest, RefusesWhenNoProcessCanBeSeen) {
    const auto plan = engine().makePlan(installed(), {}, {});
    // The processes vanish after planning, so it is execute that refuses. Seeing no process at all
    // is taken as not knowing what runs, not as nothing running, and the whole run ends with a
    // skip error before progress, journal or Trash are touched.
    hideProcesses();
    bool called = false;
    auto result = engine().execute(plan, [&](int, int) { called = true; });
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().isSkip());
    EXPECT_EQ(result.error().skipError()->reason, "Currently in use by another process.");
    EXPECT_FALSE(called);
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(trash->moves().empty());
}

TEST_F(UninstallEngineTest, FailedMovesMakeAFailedRunAndTheApplicationLeftBehindIsAFailure) {
    const AppRecord app = installed();
    const auto plan = engine().makePlan(app, {}, {});
    // A failing Trash does not turn the whole call into an error: the result is still a value, and
    // the failures are listed in it item by item.
    trash->setFailure(AppError::ioFailure("no trash"));
    auto result = engine().execute(plan);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->removedCount, 0);
    EXPECT_EQ(result->failed.size(), 3u); // the bundle's own failure, no second entry for it
    EXPECT_EQ(records().back().result, OperationOutcome::failed); // nothing went
    EXPECT_EQ(records().back().targetCount, 0);

    // A bundle the scan did not see is still on disk after a run that moved all it knew of.
    trash->setFailure(std::nullopt);
    // Since the failed run moved nothing, a new scan finds the same three items again.
    UninstallPlan dataOnly = engine().makePlan(app, {}, {});
    // This relies on the bundle being the first entry of the plan. Without it the cache and the
    // support folder remain, which gives the two removals below.
    dataOnly.deletable.erase(dataOnly.deletable.begin());
    auto left = engine().execute(dataOnly);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->removedCount, 2);
    // Execution looks for the bundle on disk after the moves and adds a failure when it is still
    // there, even though the plan did not list it. Two removals and one failure make the run
    // partial.
    ASSERT_EQ(left->failed.size(), 1u);
    EXPECT_EQ(left->failed[0].label, "App.app");
    EXPECT_EQ(records().back().result, OperationOutcome::partial);
}

TEST_F(UninstallEngineTest, ChangedAndVanishedItemsAreNotMoved) {
    const AppRecord app = installed();
    const auto plan = engine().makePlan(app, {}, {});
    // A new folder at the same path (the old one kept elsewhere, so its inode is not reused).
    std::filesystem::rename(home + "/Library/Caches/com.example.app", root / "old-cache");
    // The path exists again but is another folder than the one the plan recorded, so a check by
    // path alone would not notice the exchange.
    root.dir("home/Library/Caches/com.example.app");
    std::filesystem::remove_all(home + "/Library/Application Support/com.example.app");
    auto result = engine().execute(plan);
    ASSERT_TRUE(result);
    // The three items part ways here: the bundle is moved, the replaced cache counts as changed,
    // and the vanished support folder is skipped instead of failed. Both folders carry the same
    // label because both are named after the identifier.
    EXPECT_EQ(result->removedCount, 1);
    ASSERT_EQ(result->changedBeforeExecution.size(), 1u);
    EXPECT_EQ(result->changedBeforeExecution[0].reason,
              "com.example.app changed before execution. It was skipped automatically to avoid mistakes.");
    ASSERT_EQ(result->skipped.size(), 1u);
    EXPECT_EQ(result->skipped[0].label, "com.example.app");
}

TEST_F(UninstallEngineTest, CancelledRunJournalsWhatItMoved) {
    const auto plan = engine().makePlan(installed(), {}, {});
    std::stop_source stop;
    auto result = engine().execute(
        plan,
        [&](int done, int) {
            // Asking for the stop inside the callback fixes the moment of the cancellation, so the
            // count of two moves does not depend on timing.
            if (done == 1) stop.request_stop();
        },
        stop.get_token());
    // The second item is already under way; the stop is seen before the third.
    ASSERT_FALSE(result);
    // A cancelled run returns an error and no CleanResult, so the journal record is where the two
    // finished moves are counted.
    EXPECT_TRUE(result.error().isCancelled());
    EXPECT_EQ(trash->moves().size(), 2u);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].result, OperationOutcome::cancelled);
    EXPECT_EQ(records()[0].targetCount, 2);

    // Cancelled before anything moved: nothing to journal.
    std::stop_source early;
    // The token is stopped before execute starts, and the journal stays at the one record of the
    // first run.
    early.request_stop();
    EXPECT_FALSE(engine().execute(plan, {}, early.get_token()));
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(UninstallEngineTest, DataFoldersFoundOnlyByALooseNameAreKept) {
    // The Flatpak of an editor beside the package of the same editor: ~/.config/Code is the package's.
    root.file("home/.config/Code/settings.json", 40);
    // The folder is in lower case while the name and alias are "Code"; it is still found, so the
    // loose match ignores case.
    root.file("home/.cache/code/c", 30);
    root.file("home/.var/app/com.visualstudio.code/config/x", 20);
    root.file("home/.local/share/org.example.Notes/db", 10);
    const std::string deployment =
        root.dir("home/.local/share/flatpak/app/com.visualstudio.code/current/active");
    const AppRecord flatpak{.id = "com.visualstudio.code",
                            .bundleURL = deployment,
                            .name = "Code",
                            .source = AppSource::flatpak,
                            .desktopEntry = root.write("home/.local/share/flatpak/exports/share/applications/"
                                                       "com.visualstudio.code.desktop",
                                                       "[Desktop Entry]\n"),
                            .aliases = {"Code"}};
    // Leaves out the application entry and cuts the home prefix, so the expectations can be
    // written as "/.config/Code" and the like. The order of the plan is kept and is part of what
    // is compared.
    auto relative = [&](const std::vector<ResidualItem>& items) {
        std::vector<std::string> out;
        for (const auto& i : items)
            if (i.kind != ResidualKind::application) out.push_back(i.url.substr(home.size()));
        return out;
    };
    const auto plan = engine().makePlan(flatpak, {}, {});
    // The data folder under .var/app carries the full identifier and is the application's own. The
    // other two match by name or alias alone, which another installation of the same program could
    // share, so they are listed as shared and stay out of the total; the 20 is the file below
    // .var/app.
    EXPECT_EQ(relative(plan.deletable), (std::vector<std::string>{"/.var/app/com.visualstudio.code"}));
    EXPECT_EQ(relative(plan.shared), (std::vector<std::string>{"/.config/Code", "/.cache/code"}));
    EXPECT_EQ(plan.totalDeletable, plan.deletable[0].size + 20);

    // Named by its identifier or its desktop-file id (whatever the case), a folder is the app's own.
    const AppRecord local{.id = "org.example.Notes",
                          .bundleURL = root.file("home/Applications/Notes.AppImage", 5),
                          .name = "Notes",
                          .source = AppSource::local,
                          .desktopEntry =
                              root.write("home/.local/share/applications/code.desktop", "[Desktop Entry]\n"),
                          .aliases = {"code"}};
    // The same two folders now change sides. This application's desktop file is code.desktop, so
    // its id "code" names them apart from case, while the folder in .local/share matches by
    // identifier.
    const auto own = engine().makePlan(local, {}, {});
    EXPECT_EQ(relative(own.deletable),
              (std::vector<std::string>{"/.config/Code", "/.local/share/org.example.Notes", "/.cache/code"}));
    EXPECT_TRUE(own.shared.empty());
}

TEST_F(UninstallEngineTest, FlatpakApplicationsLeaveThroughTheFlatpakTool) {
    const std::string deployment = root.dir("home/.local/share/flatpak/app/org.example.Paint/current/active");
    root.file("home/.local/share/flatpak/app/org.example.Paint/current/active/files/bin", 50);
    root.file("home/.var/app/org.example.Paint/config/x", 5);
    AppRecord app{.id = "org.example.Paint",
                  .bundleURL = deployment,
                  .name = "Paint",
                  .source = AppSource::flatpak,
                  .flatpakUserInstallation = true};
    const auto plan = engine().makePlan(app, {}, {});
    ASSERT_EQ(plan.deletable.size(), 2u);

    // The scripted tool fails with two lines of error output. Just the second, the one with the
    // error itself, is expected in the reason, not the progress line before it.
    runner->answerOthers([](const ScriptedToolRunner::Call&) {
        ShellResult r;
        r.exitStatus = 1;
        r.errorOutput = "Looking for matches…\nerror: org.example.Paint/x86_64/stable not installed\n";
        return Expected<ShellResult, AppError>(r);
    });
    auto failed = engine().execute(plan);
    ASSERT_TRUE(failed);
    ASSERT_EQ(failed->failed.size(), 1u);
    EXPECT_EQ(failed->failed[0].reason,
              "Operation failed: error: org.example.Paint/x86_64/stable not installed");
    // A failing tool does not stop the run: the data folder is still moved, and one removal beside
    // one failure is journaled as partial.
    EXPECT_EQ(failed->removedCount, 1); // its data went to the Trash
    const auto call = runner->calls().at(0);
    EXPECT_EQ(call.path, paths.flatpak);
    // The --user argument goes with flatpakUserInstallation set on the record above.
    EXPECT_EQ(call.args,
              (std::vector<std::string>{"uninstall", "--noninteractive", "--user", "org.example.Paint"}));
    EXPECT_EQ(records().back().result, OperationOutcome::partial);

    // The scripted tool deletes the deployment as a real removal would, so that the disk agrees
    // with the exit status; an application left on disk after a run counts as a failure.
    runner->answerOthers([&](const ScriptedToolRunner::Call&) {
        std::filesystem::remove_all(deployment);
        return Expected<ShellResult, AppError>(ScriptedToolRunner::exited(0));
    });
    // A new plan is needed because the first run already moved the data folder, which the old plan
    // still names.
    auto removed = engine().execute(engine().makePlan(app, {}, {}));
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->failed.empty());
    EXPECT_EQ(records().back().result, OperationOutcome::completed);
}

} // namespace
} // namespace nerul
