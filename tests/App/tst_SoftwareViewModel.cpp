// The software view model's flows over a scripted engine and a manual clock: the inventory load with its
// size batches and dates, the search pause, the order after new sizes, a selection's breakdown, the uninstall
// with its progress, outcome, pause and reload, force-quit-and-retry, leftovers, updates and login items.

#include "App/Software/SoftwareListModels.h"
#include "Core/SettingsKeys.h"
#include "App/Software/SoftwareViewModel.h"
#include "Core/SettingsStore.h"
#include "SoftwareTestSupport.h"
#include "EnglishStore.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace nerul;
using namespace nerul::test;

namespace {
// Both strings are taken by value and moved on, so a call with literals builds each string once.
CleanResult::SkipEntry entry(std::string label, std::string reason) {
    return {std::move(label), std::move(reason)};
}
} // namespace

// Every test slot builds its own SoftwareHarness, so engine script, clock and view model start
// fresh each time, while the language store is one member shared by all of them. Two kinds of
// waiting are used: QTRY macros spin the event loop until engine results arrive, and
// clock->advance moves the timed steps. A wait of the wrong kind either hangs until the timeout or
// checks too early.
class SoftwareViewModelTest : public QObject {
    Q_OBJECT

    test::EnglishStore language_;

private slots:
    // The tab is read from a flag followed by its value, after the program name. An unknown name
    // is then set to show that the current tab stays as it is.
    void startTabComesFromTheArguments() {
        SoftwareHarness h({"/usr/bin/dovrek", "-stab", "loginItems"});
        QCOMPARE(h.vm->tabName(), QString("loginItems"));
        h.vm->setTabName("Bogus");
        QCOMPARE(h.vm->tabName(), QString("loginItems"));
    }

    // Records every publication as a pair of loading flag and list size, so that the order of the
    // steps can be checked and not just the final state. The recorder is connected before load()
    // to catch the first one.
    void loadPublishesTheListBeforeSizesAndDates() {
        SoftwareHarness h;
        auto editor = app("org.example.Editor", "Editor", 0);
        auto viewer = app("org.example.Viewer", "viewer", 0);
        h.engine->apps = {editor, viewer};
        h.engine->sizeBatches = {{{"org.example.Editor", 500}, {"org.example.Viewer", 0}}};
        // Only the editor gets a date, so the viewer shows what an application without one looks
        // like after the dates have arrived.
        h.engine->lastUsed = {{"org.example.Editor", dateFromSeconds(1'799'000'000.0)}};
        std::vector<std::pair<bool, std::size_t>> seen; // (loading, apps) at each publication
        connect(h.vm.get(), &SoftwareViewModel::appsChanged, this,
                [&] { seen.push_back({h.vm->loading(), h.vm->apps().size()}); });
        h.vm->load();
        // load() returns while the inventory is still being read. Nothing has run the event loop
        // yet, so this check sees the state set by the call itself.
        QVERIFY(h.vm->loading());
        QTRY_VERIFY(h.vm->inventoryDated());
        QVERIFY(!h.vm->loading());
        QCOMPARE(seen.front(), (std::pair<bool, std::size_t>{true, 2})); // the list, then loading turns false
        QCOMPARE(h.vm->cachedSizes().count("org.example.Viewer"), std::size_t(0)); // a size of 0 is not kept
        QTRY_COMPARE(h.vm->cachedSizes().at("org.example.Editor"), std::int64_t(500));
        const auto& apps = h.vm->apps();
        QVERIFY(apps[0].lastUsed.has_value());
        QVERIFY(!apps[1].lastUsed.has_value());
        QCOMPARE(apps[1].bundleSize, std::int64_t(0)); // undated: its size comes from the cache alone
        QCOMPARE(h.vm->headerStatus(), QString("2 Installed Applications"));

        const int scans = h.engine->scans;
        // Made after the first load, so the spy counts signals from the second call alone.
        QSignalSpy loading(h.vm.get(), &SoftwareViewModel::loadingChanged);
        h.vm->load(); // filled: nothing at all
        QCOMPARE(loading.count(), 0);
        QCOMPARE(h.engine->scans, scans);
    }

    // Drives the typing pause by the manual clock: each new input restarts the wait, and the
    // filter text is written once, with the last input.
    void searchWaitsForAPauseInTyping() {
        SoftwareHarness h;
        h.loadWith({app("org.example.Editor", "Editor"), app("org.example.Viewer", "Viewer"), app("net.x.Tool", "Tool")});
        QSignalSpy written(h.vm.get(), &SoftwareViewModel::searchTextChanged);
        // The inputs come at 0, 0.1, 0.2 and 0.3 s, and the loop ends at 0.4 s, which is 0.1 s
        // after the last one. Without the restart, the first input would have been written by
        // then.
        for (const char* text : {"o", "or", "org", "org."}) {
            h.vm->setSearchInput(text);
            h.clock->advance(0.1);
        }
        QCOMPARE(written.count(), 0);
        // The clock is now at 0.5 s, 0.2 s after the last input, and the pause is over.
        h.clock->advance(0.1);
        QCOMPARE(written.count(), 1);
        QCOMPARE(h.vm->searchText(), std::string("org."));
        // Neither name contains the typed text, so the match comes from the identifiers. The
        // tool's identifier starts with "net." and drops out.
        QCOMPARE(names(h.vm->filteredApps()), (std::vector<std::string>{"Editor", "Viewer"}));
        QCOMPARE(h.vm->appList()->rowCount(), 2);

        // Clearing before the pause ends: the typed text never reaches the filter.
        h.vm->setSearchInput("Tool");
        h.clock->advance(0.1);
        h.vm->clearSearch();
        // One second is well past the pause, so a timer left over from the typed text would have
        // fired by now.
        h.clock->advance(1);
        QCOMPARE(h.vm->searchInputQ(), QString());
        QCOMPARE(h.vm->searchText(), std::string());
        QCOMPARE(h.vm->appList()->rowCount(), 3);
        // Clearing leaves no timer waiting on the clock.
        QCOMPARE(h.clock->pending(), 0);
    }

    // The size order and the size column use the installed size where there is one. The breakdown
    // of a selection, which also counts data, must not move a row while the user looks at its
    // detail.
    void theListKeepsItsSizeWhenTheDetailOpens() {
        SoftwareHarness h;
        h.loadWith({app("a.A", "A", 10), app("a.B", "B", 20), app("a.C", "C", 30), app("a.D", "D")});
        h.vm->setSortKeyName("size");
        // Largest first: 30, 20, 10, and the application without a known size at the end.
        QCOMPARE(names(h.vm->filteredApps()), (std::vector<std::string>{"C", "B", "A", "D"}));
        auto sizeText = [&](int row) {
            // The row is a position in the sorted list, not in apps(): row 2 is A here, though A
            // is apps()[0].
            return h.vm->appList()->data(h.vm->appList()->index(row), SoftwareAppListModel::SizeTextRole).toString();
        };
        QCOMPARE(sizeText(2), QString("10 bytes"));

        // The detail measures the application and its data: the list still shows the installed size.
        h.engine->breakdowns["a.A"].application = 7;
        // The breakdown totals 7 + 92 = 99 bytes against an installed size of 10. If that total
        // reached the list, A would jump from third place to first.
        h.engine->breakdowns["a.A"].caches = 92;
        h.vm->select(h.vm->apps()[0]);
        QTRY_VERIFY(h.vm->breakdown().has_value());
        // The checks below expect that nothing changed, which a QTRY macro cannot wait for.
        // Running the queued events first gives a late update the chance to show itself.
        QCoreApplication::processEvents();
        QCOMPARE(names(h.vm->filteredApps()), (std::vector<std::string>{"C", "B", "A", "D"}));
        QCOMPARE(sizeText(2), QString("10 bytes"));
        QCOMPARE(h.vm->cachedSizes().count("a.A"), std::size_t(0));

        // An application whose size the list does not know yet takes the breakdown's total.
        {
            // The engine's mutex is held while its script changes, because earlier selections have
            // already put the engine to work.
            std::lock_guard g(h.engine->m);
            h.engine->breakdowns["a.D"].application = 99;
        }
        // apps() keeps its own order whatever the sort key, so index 3 is still D.
        h.vm->select(h.vm->apps()[3]);
        QTRY_COMPARE(h.vm->cachedSizes().count("a.D"), std::size_t(1));
        // With 99 bytes known, D passes C's 30 and moves from last to first.
        QCOMPARE(names(h.vm->filteredApps()), (std::vector<std::string>{"D", "C", "B", "A"}));
        QCOMPARE(sizeText(0), QString("99 bytes"));
    }

    // Holds the first selection's result back behind a gate until the second one is shown, then
    // lets it through. The late result must not replace the breakdown on screen.
    void anEarlierSelectionsBreakdownIsDropped() {
        SoftwareHarness h;
        h.loadWith({app("a.A", "A"), app("a.B", "B")});
        // The gate is shared between the test and the engine, so it can be opened from here while
        // A's measurement waits on it.
        auto gate = std::make_shared<Gate>();
        h.engine->breakdownGates["a.A"] = gate;
        h.engine->breakdowns["a.A"].caches = 7;
        h.engine->breakdowns["a.B"].caches = 3;
        h.vm->select(h.vm->apps()[0]);
        h.vm->select(h.vm->apps()[1]);
        QTRY_VERIFY(h.vm->breakdown().has_value());
        QCOMPARE(h.vm->breakdown()->caches, std::int64_t(3));
        gate->open();
        // A's size in the cache is the sign that the late result has been handled. Without this
        // wait, the next check could pass simply because A had not arrived yet.
        QTRY_COMPARE(h.vm->cachedSizes().count("a.A"), std::size_t(1)); // A's total is still kept
        QCOMPARE(h.vm->breakdown()->caches, std::int64_t(3));
        QCOMPARE(h.vm->selectedApp()->id, std::string("a.B"));
    }

    // Follows one uninstall from the plan to the closing toast. The engine script reports three
    // steps and success, and the clock then moves through the pause before the reload and the life
    // of the toast.
    void uninstallReportsProgressThenSuccessAndReloads() {
        SoftwareHarness h;
        const auto pad = app("org.sketch.Pad", "Sketchpad");
        auto moved = app("org.other.Id", "Moved"); // same bundle location, other identifier
        moved.bundleURL = pad.bundleURL;
        h.loadWith({pad, moved, app("org.keep.Me", "Keep")});
        // The plan holds the application and two more items of 10 and 20 bytes: three items, 130
        // bytes in all.
        h.engine->plan = [](const AppRecord& a) { return planFor(a, {10, 20}); };
        h.engine->execute_ = [](const UninstallPlan& p, const UninstallEngine::Progress& progress) {
            for (int i = 0; i < 3; ++i)
                progress(i, 3);
            progress(3, 3);
            CleanResult r;
            r.removedCount = 3;
            r.freedBytes = p.totalDeletable;
            return Expected<CleanResult, CleanRuleError>(r);
        };
        h.vm->select(h.vm->apps()[0]);
        h.vm->uninstallSelected();
        QVERIFY(h.vm->confirmOpen());
        // The confirmation opens at once and the plan follows, so confirming has to stay disabled
        // in between.
        QVERIFY(!h.vm->planInfo()["canConfirm"].toBool()); // no plan yet
        QTRY_VERIFY(h.vm->planInfo()["ready"].toBool());
        QCOMPARE(h.vm->planInfo()["itemCount"].toInt(), 3);
        QCOMPARE(h.vm->planInfo()["rows"].toList().first().toMap()["name"].toString(), QString("Sketchpad.app"));

        std::vector<double> progress;
        connect(h.vm.get(), &SoftwareViewModel::uninstallChanged, this, [&] {
            const double p = h.vm->uninstallProgressValue();
            // uninstallChanged also fires for changes other than progress. Equal neighbours are
            // dropped, with a small tolerance for floating point, so the list holds just the
            // steps.
            if (progress.empty() || std::abs(progress.back() - p) > 1e-9) progress.push_back(p);
        });
        // Replaced before confirming, because the reload at the end reads the inventory again and
        // must find the application gone.
        h.engine->apps = {app("org.keep.Me", "Keep")};
        h.vm->confirmUninstall();
        QVERIFY(!h.vm->confirmOpen());
        h.vm->executeUninstall(); // already running: ignored
        QTRY_VERIFY(h.vm->successShown());
        QCOMPARE(names(h.vm->apps()), std::vector<std::string>{"Keep"}); // by identifier and by location
        QVERIFY(!h.vm->hasSelection());
        QCOMPARE(h.vm->successTitle(), QString("Sketchpad moved to Trash"));
        QCOMPARE(h.vm->successFreedText(), QString("130 bytes reclaimed"));
        // The run still counts as active during a pause of 0.4 s after success. It ends when the
        // clock passes that point, and the reload follows.
        QVERIFY(h.vm->uninstalling());
        h.clock->advance(0.4);
        QVERIFY(!h.vm->uninstalling());
        QTRY_VERIFY(h.vm->inventoryDated());
        // The engine's steps fill the first 80 percent: step 1 of 3 gives 0.8 / 3 and step 3 of 3
        // gives 0.8. Success sets 1.0, and -1 means that no uninstall is running.
        const std::vector<double> expected{0, 0.8 / 3, 1.6 / 3, 0.8, 1.0, -1};
        QCOMPARE(progress.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            QVERIFY(std::abs(progress[i] - expected[i]) < 1e-9);
        // 0.4 s has passed already, so 3.6 s more makes the 4 s.
        h.clock->advance(3.6); // the toast closes itself 4 s after it was shown
        QVERIFY(!h.vm->successShown());
    }

    // A run can return a result without an error and still have left the application in place.
    // Such a result is treated as a failure, and the retry goes through force quit, a delay and a
    // new confirmation.
    void anUninstallThatLeavesTheApplicationIsAFailureWithARetry() {
        SoftwareHarness h;
        const auto pad = app("org.sketch.Pad", "Sketchpad");
        // The helper comes first and shares the beginning of both identifier and name, so a match
        // by prefix would pick the wrong application.
        h.loadWith({app("org.sketch.PadHelper", "Sketchpad Helper"), pad});
        h.engine->plan = [](const AppRecord& a) { return planFor(a, {5}); };
        int runs = 0;
        h.engine->execute_ = [&](const UninstallPlan&, const UninstallEngine::Progress&) {
            ++runs;
            CleanResult r;
            r.removedCount = 1; // its cache went, the application did not
            r.skipped = {entry("Sketchpad.app", "in use")};
            return Expected<CleanResult, CleanRuleError>(r);
        };
        h.engine->running = SoftwareViewModel::RunningMatch{4242, 77, "Sketchpad"};
        h.vm->select(pad);
        h.vm->uninstallSelected();
        QTRY_VERIFY(h.vm->planInfo()["canConfirm"].toBool());
        h.vm->confirmUninstall();
        QTRY_VERIFY(h.vm->hasError());
        QVERIFY(!h.vm->successShown());
        QCOMPARE(h.vm->errorText(), QString("Sketchpad cannot be uninstalled yet: Sketchpad.app: in use"));
        QCOMPARE(h.vm->failedAppID(), std::optional<std::string>("org.sketch.Pad"));
        QVERIFY(h.vm->hasSelection()); // the detail sheet shows the failure
        // Waited for separately from the error, since the running process may be known later than
        // the failure text.
        QTRY_VERIFY(h.vm->banner()["canForceQuit"].toBool());
        QCOMPARE(h.vm->banner()["title"].toString(), QString("Sketchpad cannot be uninstalled yet"));
        QVERIFY(h.vm->banner()["detailMessage"].toString().contains("(PID 4242)"));
        // Something was removed, so this failure has the same 0.4 s pause and reload as a success.
        h.clock->advance(0.4);
        QTRY_VERIFY(h.vm->inventoryDated());

        // The retry quits the matched process and asks again: a fresh plan in a new confirmation.
        h.vm->forceQuitAndRetry();
        QVERIFY(!h.vm->hasError());
        QTRY_COMPARE(h.engine->forceQuits.size(), std::size_t(1));
        QCOMPARE(h.engine->forceQuits[0].pid, 4242);
        // The start time goes along with the process number, because the system can give the
        // number of an ended process to a new one.
        QCOMPARE(h.engine->forceQuits[0].startTime, std::uint64_t(77));
        // The delay before the new confirmation starts after the quit has returned. Advancing the
        // clock before the timer is registered would leave it waiting.
        QTRY_COMPARE(h.clock->pending(), 1);
        h.clock->advance(0.6);
        QVERIFY(h.vm->confirmOpen());
        QCOMPARE(h.vm->selectedApp()->id, std::string("org.sketch.Pad"));
        QTRY_VERIFY(h.vm->planInfo()["canConfirm"].toBool());
        QCOMPARE(runs, 1); // nothing runs before the user confirms again
    }

    // Covers the two cases in which force quit must not lead to a retry: no matched process, and a
    // quit that does not succeed.
    void forceQuitDoesNothingWithoutARunningProcessOrWhenItChanged() {
        SoftwareHarness h;
        const auto pad = app("org.sketch.Pad", "Sketchpad");
        h.loadWith({pad});
        h.engine->plan = [](const AppRecord& a) { return planFor(a); };
        h.engine->execute_ = [](const UninstallPlan&, const UninstallEngine::Progress&) {
            // An error in place of a result, unlike a result with skipped entries: the text reads
            // "Could not uninstall" and the list stays untouched.
            return Expected<CleanResult, CleanRuleError>(unexpected(CleanRuleError::skip("in use")));
        };
        h.vm->select(pad);
        h.vm->uninstallSelected();
        QTRY_VERIFY(h.vm->planInfo()["canConfirm"].toBool());
        h.vm->confirmUninstall();
        QTRY_VERIFY(h.vm->hasError());
        QCOMPARE(h.vm->errorText(), QString("Could not uninstall Sketchpad: in use"));
        QVERIFY(!h.vm->uninstalling()); // an engine failure: no pause, no reload
        QCOMPARE(h.vm->apps().size(), std::size_t(1));
        QCOMPARE(h.clock->pending(), 0);
        h.vm->forceQuitAndRetry(); // not running: the message stays
        QVERIFY(h.vm->hasError());
        QVERIFY(h.engine->forceQuits.empty());

        // Running, but the process is no longer the one matched: nothing is retried.
        h.engine->running = SoftwareViewModel::RunningMatch{9, 1, "Sketchpad"};
        h.engine->forceQuitSucceeds = false;
        // Clears the first failure, so the banner awaited below belongs to the second run.
        h.vm->dismissError();
        h.vm->uninstallSelected();
        QTRY_VERIFY(h.vm->planInfo()["canConfirm"].toBool());
        h.vm->confirmUninstall();
        QTRY_VERIFY(h.vm->banner()["canForceQuit"].toBool());
        h.vm->forceQuitAndRetry();
        QTRY_COMPARE(h.engine->forceQuits.size(), std::size_t(1));
        QCoreApplication::processEvents();
        // No timer is waiting, so no new confirmation is on its way either.
        QCOMPARE(h.clock->pending(), 0);
        QVERIFY(!h.vm->confirmOpen());
    }

    void theHeaderCountsInTheLanguagesPlural() {
        SoftwareHarness h;
        h.loadWith({app("org.sketch.Pad", "Sketchpad")});
        QCOMPARE(h.vm->headerStatus(), QString("1 Installed Application"));
        // The header text is made from the current language when it is asked for, so the change
        // shows without another load.
        Settings::appLanguage.set(*language_, "zh-Hans");
        QCOMPARE(h.vm->headerStatus(), QString("1 个已安装的应用"));
        // Put back because the store is shared: the tests after this one compare English text.
        Settings::appLanguage.set(*language_, "en");
    }

    void anEmptyPlanCannotBeConfirmed() {
        SoftwareHarness h;
        h.loadWith({app("org.sketch.Pad", "Sketchpad")});
        h.vm->select(h.vm->apps()[0]);
        h.vm->uninstallSelected(); // the fake plans nothing
        // Ready means that planning has finished, even with nothing found. Confirming needs items
        // in the plan as well.
        QTRY_VERIFY(h.vm->planInfo()["ready"].toBool());
        QVERIFY(!h.vm->planInfo()["canConfirm"].toBool());
        // The call itself is refused too, not just the button state: the confirmation stays open
        // and no run starts.
        h.vm->confirmUninstall();
        QVERIFY(h.vm->confirmOpen());
        QVERIFY(!h.vm->uninstalling());
        h.vm->cancelConfirm();
        QVERIFY(!h.vm->confirmOpen());
        QVERIFY(!h.vm->uninstallPlan());
    }

    // A system package is listed with its packages and sizes but offers no uninstall, and calling
    // the uninstall directly has no effect.
    void systemApplicationsCannotBeUninstalled() {
        SoftwareHarness h;
        auto pkg = app("org.gnome.Calculator", "Calculator", 0, AppSource::systemPackage);
        pkg.systemApp = true;
        pkg.packageName = "gnome-calculator-common";
        // The second package states no size, which must show as a dash and not as zero.
        pkg.packages = {{"gnome-calculator", 2'000'000}, {"gnome-calculator-common", std::nullopt}};
        h.engine->breakdowns[pkg.id].application = 2'000'000;
        h.loadWith({pkg});
        h.vm->select(pkg);
        const auto info = h.vm->selectedInfo();
        QVERIFY(!info["canUninstall"].toBool());
        QVERIFY(info["systemNote"].toString().contains("gnome-calculator, gnome-calculator-common"));
        // Each package counted shows below the application's row, with its size where it states one.
        QTRY_VERIFY(h.vm->breakdownInfo()["ready"].toBool());
        // Row 0 is the application, rows 1 and 2 are its packages, marked as sub rows, and row 3
        // is the next ordinary row.
        const auto rows = h.vm->breakdownInfo()["rows"].toList();
        QCOMPARE(rows[0].toMap()["sizeText"].toString(), QString("2 MB"));
        QCOMPARE(rows[1].toMap()["label"].toString(), QString("gnome-calculator"));
        QCOMPARE(rows[1].toMap()["sizeText"].toString(), QString("2 MB"));
        QVERIFY(rows[1].toMap()["sub"].toBool());
        QCOMPARE(rows[2].toMap()["label"].toString(), QString("gnome-calculator-common"));
        QCOMPARE(rows[2].toMap()["sizeText"].toString(), QString("—"));
        QVERIFY(!rows[3].toMap()["sub"].toBool());
        h.vm->uninstallSelected();
        QVERIFY(!h.vm->confirmOpen());
    }

    // Runs three cleanings on one list: one with a skipped item, one with a failure beside a skip,
    // and one where everything moves. After each, the list keeps exactly the items that were not
    // moved.
    void leftoverCleaningKeepsWhatWasNotMoved() {
        SoftwareHarness h;
        h.loadWith({});
        auto big = leftover("/h/.cache/big", 900'000, 0.9);
        auto low = leftover("/h/.config/low", 100'000, 0.89);
        auto busy = leftover("/h/.cache/busy", 500'000, 1.0, "org.running.App");
        h.engine->leftovers = {low, big, busy};
        h.engine->leftoverFails = {busy.id};
        h.vm->cleanSelectedLeftovers(); // nothing listed, nothing selected: nothing happens
        QVERIFY(h.engine->cleanRuns.empty());
        h.vm->loadLeftovers();
        QTRY_COMPARE(h.vm->leftoverCount(), 3);
        QCOMPARE(h.vm->selectedLeftovers(), (std::unordered_set<Uuid>{big.id, busy.id})); // 0.9 counts, 0.89 not
        // 900,000 + 500,000 bytes, shown in decimal units.
        QCOMPARE(h.vm->selectedLeftoverText(), QString("Selected: 1.4 MB"));
        QCOMPARE(h.vm->sortedLeftovers()[0].id, big.id);
        // Smallest first, the display is now low, busy, big. That differs from the engine's order
        // of low, big, busy, which lets the cleaning below tell the two apart.
        h.vm->toggleLeftoverSort();
        QCOMPARE(h.vm->sortedLeftovers()[0].id, low.id);

        h.vm->cleanSelectedLeftovers();
        QTRY_COMPARE(h.vm->leftoverCount(), 2);
        QCOMPARE(h.engine->cleanRuns[0].size(), std::size_t(2));
        QCOMPARE(h.engine->cleanRuns[0][0].id, big.id); // list order, not display order
        // An item left alone (its owner runs) is skipped, not failed: named with its reason.
        QCOMPARE(h.vm->errorText(), QString("busy: in use"));
        QCOMPARE(h.vm->banner()["title"].toString(), QString("1 item skipped"));
        QCOMPARE(h.vm->leftoverFailures().at(busy.id), std::string("in use"));
        // The selection is emptied after a run, including the item that stayed.
        QVERIFY(h.vm->selectedLeftovers().empty());
        auto* model = h.vm->leftoverList();
        // With big gone and the smallest first, row 0 is low and row 1 is busy.
        QCOMPARE(model->data(model->index(1), SoftwareLeftoverListModel::FailureRole).toString(), QString("in use"));

        // A move that fails makes the run a failure, with the skipped ones counted beside it.
        h.engine->leftoverBreaks = {low.id};
        // Takes in the low item as well, which the 0.9 limit had left unselected. This run
        // therefore has one failure, low, and one skip, busy.
        h.vm->selectAllLeftovers();
        h.vm->cleanSelectedLeftovers();
        QTRY_COMPARE(h.vm->errorText(),
                     QString("Leftovers that could not be cleaned: 1 \u00b7 1 item skipped"));
        QCOMPARE(h.vm->banner()["title"].toString(), QString("Operation failed"));
        QCOMPARE(h.vm->leftoverCount(), 2);
        QCOMPARE(h.vm->leftoverFailures().at(low.id), std::string("Operation failed: no trash"));

        // A run where everything moves keeps the earlier message and the list scans again only when empty.
        h.engine->leftoverFails.clear();
        h.engine->leftoverBreaks.clear();
        h.vm->selectAllLeftovers();
        h.vm->cleanSelectedLeftovers();
        QTRY_COMPARE(h.vm->leftoverCount(), 0);
        QCOMPARE(h.vm->errorText(), QString("Leftovers that could not be cleaned: 1 \u00b7 1 item skipped"));
        // Emptied, the tab says what it looked for and where.
        QCOMPARE(h.vm->leftoversEmptyText().remove(QChar(0x2060)),
                 QString("Nothing older than 30 days is left from removed apps in ~/.config, ~/.local/share, "
                         "~/.cache, ~/.local/state, ~/.var/app."));
    }

    // The tab reads the disk again each time it is shown: a folder gone since (moved away in the file
    // manager) leaves the list, a new one joins it.
    void leftoversAreReadAgainWhenShown() {
        SoftwareHarness h;
        h.loadWith({});
        auto kept = leftover("/h/.cache/kept", 900'000, 0.9);
        auto gone = leftover("/h/.config/gone", 100'000, 0.95);
        h.engine->leftovers = {kept, gone};
        h.vm->loadLeftovers();
        QTRY_COMPARE(h.vm->leftoverCount(), 2);
        // Waits for the first read to end before the script changes, so that the next result comes
        // from the second read.
        QTRY_VERIFY(!h.vm->loadingLeftovers());
        auto added = leftover("/h/.local/share/added", 5'000, 0.9);
        h.engine->leftovers = {kept, added};
        h.vm->loadLeftovers();
        // The count is 2 both before and after this read, so the loading flag is the sign that it
        // has finished.
        QTRY_VERIFY(!h.vm->loadingLeftovers());
        QCOMPARE(h.vm->leftoverCount(), 2);
        QStringList paths;
        for (const auto& item : h.vm->leftovers())
            paths << QString::fromStdString(item.url);
        // Sorted by path, so the comparison does not depend on the order of the list.
        paths.sort();
        QCOMPARE(paths, (QStringList{"/h/.cache/kept", "/h/.local/share/added"}));
        h.engine->leftovers = {};
        h.vm->loadLeftovers();
        QTRY_COMPARE(h.vm->leftoverCount(), 0);
    }

    // Checks the update panel with two package sources, then the login items with one the user may
    // switch and one of the system, and last a switch that fails.
    void updatesAndLoginItems() {
        SoftwareHarness h;
        auto brew = app("com.google.Chrome", "Google Chrome", 0, AppSource::homebrew);
        h.loadWith({brew});
        h.engine->casks = {{"google-chrome", {"1", "2"}}};
        h.engine->sources = {.homebrew = true, .apt = true};
        QVERIFY(h.vm->updatePanel()["sources"].toList().isEmpty()); // nothing checked yet
        h.vm->checkUpdates();
        QVERIFY(h.vm->checkingUpdates());
        // A check that is under way is not yet done, so the panel cannot claim that everything is
        // up to date.
        QVERIFY(!h.vm->updateCheckDone());
        QTRY_VERIFY(h.vm->updateCheckDone());
        const auto sources = h.vm->updatePanel()["sources"].toList();
        QCOMPARE(sources.size(), 2);
        QCOMPARE(sources[0].toMap()["key"].toString(), QString("sw.upToDate.scopeHomebrew"));
        QCOMPARE(sources[1].toMap()["key"].toString(), QString("sw.source.package"));
        QCOMPARE(h.vm->updateCount(), 1);
        auto* updates = h.vm->updateList();
        QCOMPARE(updates->data(updates->index(0), SoftwareUpdateListModel::NameRole).toString(), QString("Google Chrome"));
        QCOMPARE(updates->data(updates->index(0), SoftwareUpdateListModel::VersionsRole).toString(),
                 QString("1 → 2"));

        LoginItemRecord agent;
        agent.id = "agent";
        agent.label = "org.sync.Agent";
        agent.origin = LoginItemOrigin::thirdParty;
        // Copied from the agent, so the two items differ in identifier and origin alone, and the
        // origin must decide which one can be switched.
        LoginItemRecord sys = agent;
        sys.id = "sys";
        sys.origin = LoginItemOrigin::system;
        h.engine->login = {agent, sys};
        h.vm->loadLoginItems();
        QTRY_COMPARE(h.vm->loginCount(), 2);
        auto* login = h.vm->loginList();
        QCOMPARE(login->data(login->index(0), SoftwareLoginListModel::ControlRole).toString(), QString("switch"));
        h.vm->toggleLoginRow(1); // the system's: ignored
        h.vm->toggleLoginRow(0);
        QTRY_COMPARE(login->data(login->index(0), SoftwareLoginListModel::ControlRole).toString(), QString("restore"));
        // The system row was toggled first, yet the engine saw one call, for the agent.
        QCOMPARE(h.engine->toggled, std::vector<std::string>{"agent"});
        h.engine->toggleError = "Failed to update";
        h.vm->toggleLoginRow(0);
        QTRY_COMPARE(h.vm->errorText(), QString("Failed to update"));
        // This failure has no application to quit, so the banner shows the message without that
        // offer.
        QVERIFY(!h.vm->banner()["canForceQuit"].toBool());
        QCOMPARE(h.vm->banner()["title"].toString(), QString("Operation failed"));
    }
};

// Supplies main() with the Qt application object, whose event loop the QTRY macros need, and runs
// the private slots as tests.
QTEST_MAIN(SoftwareViewModelTest)
#include "tst_SoftwareViewModel.moc"
