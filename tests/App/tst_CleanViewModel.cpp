// The clean page's view model driven through every state by a scripted engine on a manual clock: the scan
// and its throttle, the progress delay, pause, resume, cancel and restart, selection, execution with its
// pruning, task activity and the stored last scan.

#include "CleanPageTestSupport.h"
#include "Core/SettingsKeys.h"
#include "EnglishStore.h"

#include "App/Clean/CleanCandidateListModel.h"

#include "Core/L10n.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace nerul;
using namespace nerul::test;

using State = CleanViewModel::UIState;

namespace {
// Builds a find whose rule defaults to "usercache", so tests that care only about counts and sizes
// can leave the rule out. Sizes are plain bytes: the view model adds them up and formats them
// later.
ScanEvent found(const std::string& name, std::int64_t size, const std::string& rule = "usercache") {
    return ScanEvents::Found{name, size, rule};
}
ScanEvent log(const std::string& line) {
    return ScanEvents::Log{line};
}
} // namespace

// Each slot builds its own VMHarness, so clock, store, engine script and view model start fresh
// and the slots do not depend on their order. Time in the view model moves only through
// h.clock->advance, while events and results arrive through the Qt event loop; that is why some
// checks read at once and others wait with QTRY_COMPARE. The expected texts are English, so
// language_ has to outlive the slots as a member.
class CleanViewModelTest : public QObject {
    Q_OBJECT

    test::EnglishStore language_;

private slots:
    // Walks one view model through the whole cycle: idle, scanning, results, executing, done and
    // back to results. The sizes are chosen so that each step has its own total: 12500 bytes
    // scanned, 5000 selected, 4000 freed.
    void scanReviewExecuteAndBack() {
        VMHarness h;
        auto& vm = *h.vm;
        QCOMPARE(vm.state(), State::idle());
        vm.startScan();
        QCOMPARE(vm.state(), State::scanning(false));
        QCOMPARE(vm.totalRules(), 3);
        QCOMPARE(h.running(), 1);
        // Checks both sides of the 0.3 s progress delay: at 0.29 s the scanning state still has
        // its progress hidden, at 0.30 s it shows.
        h.clock->advance(0.29);
        QCOMPARE(vm.state(), State::scanning(false));
        h.clock->advance(0.01);
        QCOMPARE(vm.state(), State::scanning(true));

        QVERIFY(h.push({ScanEvents::ScanStarted{}, ScanEvents::Phase{"usercache"}}));
        QCOMPARE(vm.phaseText(), std::string("User & Application Cache"));
        // A rule counts as completed when its phase event arrives. One phase out of the three
        // rules gives the 1/3 that the task activity must report for the clean page.
        QCOMPARE(vm.completedRules(), 1);
        QCOMPARE(h.activity.progress().at(Page::clean), 1.0 / 3.0);

        auto a = makeItem("/h/Library/Caches/a", 4000);
        auto b = makeItem("/h/Library/Caches/b", 1000);
        auto c = makeItem("/h/Library/Caches/c", 500);
        auto d = makeItem("/h/.npm/_cacache", 7000, RiskTier::expensive);
        const auto result = makeResult(
            {makeCandidate("usercache", {a, b, c}), makeCandidate("pkgcache", {d}, RiskTier::expensive)}, 2);
        h.clock->advance(5);
        QVERIFY(h.push({found("a", 4000), ScanEvents::ScanCompleted{result}}));
        QCOMPARE(vm.state(), State::results());
        QCOMPARE(vm.itemsFound(), 1); // the completion flushed the buffered find
        QCOMPARE(vm.candidates()->rowCount(), 2);
        QVERIFY(vm.selection().empty());
        QCOMPARE(h.store->doubleValue(Settings::lastScanAt.key()), secondsSince1970(h.clock->now()));
        // The stored total comes from the completed result, not from the streamed finds: 4000 +
        // 1000 + 500 + 7000 = 12500, although one find of 4000 bytes was pushed. The selection is
        // empty here and plays no part in it.
        QCOMPARE(h.store->doubleValue(Settings::lastScanBytes.key()), 12500.0);
        // The number must be stored as a floating-point value even when it is whole; comparing
        // doubleValue alone would not tell an integer from a float.
        QVERIFY(h.store->objectValue(Settings::lastScanBytes.key())->is_number_float());
        // The completed event already set the results state, but the event stream is still open.
        // The running count is checked once the script has ended.
        QVERIFY(h.finish());
        QCOMPARE(h.running(), 0);
        QCOMPARE(vm.resultsStatusText(), QString("12 KB \u00b7 Protected / Skipped: 2"));

        // Review: the row checkbox of the first candidate, then one item out again.
        vm.setCandidateSelected(0, true);
        QCOMPARE(vm.selectedCount(), 3);
        QCOMPARE(vm.candidates()->index(0).data(CleanCandidateListModel::CheckedRole).toBool(), true);
        // A partly selected candidate reads as unchecked. With c out, two of three items remain,
        // 4000 + 1000 bytes, hence "2 ✓" and "5 KB" below.
        vm.toggle(c);
        QCOMPARE(vm.candidates()->index(0).data(CleanCandidateListModel::CheckedRole).toBool(), false);
        QCOMPARE(vm.candidates()->index(0).data(CleanCandidateListModel::FiguresRole).toString(),
                 QString("3 items \u00b7 2 \u2713"));
        QCOMPARE(vm.selectionSummaryText(), QString("Selected: 5 KB \u00b7 2 items"));
        QCOMPARE(vm.selectionRiskText(), QString("Low risk"));
        // One item of the expensive tier is enough to raise the risk text for the whole selection.
        // It is toggled out again so that the run below submits just a and b.
        vm.toggle(d);
        QCOMPARE(vm.selectionRiskText(), QString("Medium risk"));
        vm.toggle(d);

        // Execute: b fails to move, a goes.
        h.engine->onExecute = [&](const std::vector<FileItem>& list, DeletionMode,
                                  const CleanEngine::Progress& p,
                                  std::stop_token) -> Expected<CleanResult, AppError> {
            // The reports run from nothing done to 2 of 2 before the result is returned, so
            // executeDone and executeProgress have their final values by the time the state is
            // done.
            p(0, 2);
            p(1, 2);
            p(2, 2);
            CleanResult r;
            r.freedBytes = 4000;
            r.removedCount = 1;
            r.failed = {{"b", "Operation failed: busy"}};
            // The failed list carries the name and reason for display, while this id identifies
            // the item itself. The submitted list is in candidate order, so index 1 is b, and b is
            // the submitted item that must stay in the scan result.
            r.failedItemIDs = {list[1].id};
            r.notices = {"The record of this cleanup could not be written to the journal (disk full)."};
            return r;
        };
        QSignalSpy executeSpy(&vm, &CleanViewModel::executeChanged);
        vm.confirmAndExecute(QStringLiteral("trash"));
        // The state and the total are set before confirmAndExecute returns, without waiting for a
        // first progress report. The outcome needs the event loop, hence the QTRY_COMPARE further
        // down.
        QCOMPARE(vm.state(), State::executing());
        QCOMPARE(vm.executeTotal(), 2);
        QCOMPARE(vm.executePercentText(), QString("0%"));
        QCOMPARE(h.running(), 1);
        QTRY_COMPARE(vm.state(), State::done());
        QCOMPARE(h.running(), 0);
        QCOMPARE(h.engine->executed().back().size(), 2u);
        QCOMPARE(h.engine->executed().back()[0].id, a.id); // candidate order
        QCOMPARE(vm.executeProgress(), 1.0);
        QCOMPARE(vm.executeDone(), 2);
        // A lower bound, so additional notifications do not break the test.
        QVERIFY(executeSpy.count() >= 4);
        QCOMPARE(h.recorded.size(), 1u);
        QCOMPARE(h.recorded[0].freedBytes, 4000);
        // The selection is cleared after a finished run even though b failed: b stays listed but
        // has to be selected again before another attempt.
        QVERIFY(vm.selection().empty());
        // a left the list; b failed and c was never submitted, so both stay; the other candidate stays.
        const auto& left = vm.scanResult()->candidates;
        QCOMPARE(left.size(), 2u);
        QCOMPARE(left[0].items.size(), 2u);
        QCOMPARE(left[0].items[0].id, b.id);
        QCOMPARE(left[0].items[1].id, c.id);
        // Pruning touches the candidates and leaves the count of protected items from the scan as
        // it was.
        QCOMPARE(vm.scanResult()->protectedCount, 2);

        const auto outcome = vm.outcome();
        QCOMPARE(outcome["removed"].toInt(), 1);
        QCOMPARE(outcome["failed"].toInt(), 1);
        QCOMPARE(outcome["freedText"].toString(), QString("4 KB"));
        QCOMPARE(outcome["sizeCaption"].toString(), QString("Moved to Trash"));
        // What the engine says of the run's own records reaches the screen.
        QCOMPARE(outcome["notices"].toStringList(),
                 QStringList{"The record of this cleanup could not be written to the journal (disk full)."});
        // One item removed and one failed makes "partial". The next test gets the same verdict
        // with nothing removed at all.
        QCOMPARE(outcome["verdict"].toString(), QString("partial"));
        const auto groups = outcome["groups"].toList();
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0].toMap()["kind"].toString(), QString("failed"));
        QCOMPARE(groups[0].toMap()["entries"].toList()[0].toMap()["reason"].toString(),
                 QString("Operation failed: busy"));

        // A scan result still exists, so this leads back to the results. Without one it leads to
        // idle, as executionEdges checks.
        vm.showResultsOrIdle();
        QCOMPARE(vm.state(), State::results());
    }

    // A group shows at most four entries and puts the rest into its "more" text. Five skipped
    // items give four entries and "1 more…"; four changed items fit exactly and leave the text
    // empty. The count text still covers all five.
    void outcomeListsEveryKindWithItsOverflow() {
        VMHarness h;
        QVERIFY(h.scanTo(makeResult({makeCandidate("usercache", {makeItem("/h/a", 1)})})));
        h.engine->onExecute = [](const std::vector<FileItem>&, DeletionMode, const CleanEngine::Progress&,
                                 std::stop_token) -> Expected<CleanResult, AppError> {
            CleanResult r;
            for (int i = 0; i < 5; ++i)
                r.skipped.push_back({"s" + std::to_string(i), "in use"});
            for (int i = 0; i < 4; ++i)
                r.changedBeforeExecution.push_back({"c" + std::to_string(i), "changed"});
            return r;
        };
        // Nothing is selected, so the engine gets an empty list; the nine entries of the outcome
        // come from the scripted result alone.
        h.vm->confirmAndExecute(DeletionMode::trash);
        QTRY_COMPARE(h.vm->state(), State::done());
        const auto groups = h.vm->outcome()["groups"].toList();
        QCOMPARE(groups.size(), 2);
        const auto skipped = groups[0].toMap();
        QCOMPARE(skipped["kind"].toString(), QString("skipped"));
        QCOMPARE(skipped["entries"].toList().size(), 4);
        QCOMPARE(skipped["more"].toString(), QString("1 more\u2026"));
        QCOMPARE(skipped["countText"].toString(), QString("5 items"));
        const auto changed = groups[1].toMap();
        QCOMPARE(changed["kind"].toString(), QString("changed"));
        QCOMPARE(changed["entries"].toList().size(), 4);
        QCOMPARE(changed["more"].toString(), QString());
        QCOMPARE(h.vm->outcome()["changed"].toInt(), 4);
        // Nothing went and nothing failed: "0 removed, 9 left alone" with the reasons, never a success.
        QCOMPARE(h.vm->outcome()["removed"].toInt(), 0);
        QCOMPARE(h.vm->outcome()["verdict"].toString(), QString("partial"));
        // Without a result every figure is empty.
        h.vm->startScan();
        QCOMPARE(h.vm->outcome()["freedText"].toString(), QString("0 KB"));
        QCOMPARE(h.vm->outcome()["groups"].toList().size(), 0);
    }

    // The first event after a quiet spell is published at once, and what follows within 0.1 s is
    // gathered into one delayed flush. Thirty finds therefore cause two notifications: one with 1
    // item, one with all 30 and 30 × 10 = 300 bytes.
    void throttlePublishesAtMostEveryTenthOfASecond() {
        VMHarness h;
        auto& vm = *h.vm;
        vm.startScan();
        h.clock->advance(0.3); // the progress shows; no flush so far
        // The spy is attached after the progress has appeared, so it counts just the notifications
        // caused by the burst.
        QSignalSpy flushes(&vm, &CleanViewModel::scanChanged);
        std::vector<ScanEvent> burst;
        for (int i = 0; i < 30; ++i)
            burst.push_back(found("f" + std::to_string(i), 10));
        QVERIFY(h.push(burst));
        QCOMPARE(flushes.count(), 1); // the first find flushed at once
        QCOMPARE(vm.itemsFound(), 1);
        // The progress delay has already fired, so the one pending timer is the flush. The other
        // 29 finds share it instead of scheduling one apiece.
        QCOMPARE(h.clock->pending(), 1); // and one delayed flush waits
        h.clock->advance(0.1);
        QCOMPARE(flushes.count(), 2);
        QCOMPARE(vm.itemsFound(), 30);
        QCOMPARE(vm.bytesFound(), 300);
        // Six finds are kept, oldest first, so f0 to f29 leaves f24 to f29. The rule id has become
        // its display name by then.
        QCOMPARE(vm.recentFinds().size(), 6u);
        QCOMPARE(vm.recentFinds().front().name, std::string("f24"));
        QCOMPARE(vm.recentFinds().back().name, std::string("f29"));
        QCOMPARE(vm.recentFinds().back().rule, std::string("User & Application Cache"));
        const auto rows = vm.recentFindRows();
        // The rows shown are the last three of the six kept finds, f27 to f29, fading from full
        // opacity for the newest to 0.55 for the oldest.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].toMap()["name"].toString(), QString("f27"));
        QCOMPARE(rows[0].toMap()["opacity"].toDouble(), 0.55);
        QCOMPARE(rows[2].toMap()["opacity"].toDouble(), 1.0);

        // The engine's running totals replace the counted ones; a phase flushes at once.
        QVERIFY(h.push({ScanEvents::Progress{12, 9000}}));
        QCOMPARE(vm.itemsFound(), 30); // not yet published
        QVERIFY(h.push({ScanEvents::Phase{"logs"}}));
        QCOMPARE(vm.itemsFound(), 12);
        QCOMPARE(vm.bytesFound(), 9000);

        // 51 log lines: the first falls out.
        std::vector<ScanEvent> lines;
        for (int i = 0; i < 51; ++i)
            lines.push_back(log("line " + std::to_string(i)));
        QVERIFY(h.push(lines));
        // The phase event flushed at this same clock time, so the lines have to wait out the
        // interval before they can be read.
        h.clock->advance(0.1);
        QCOMPARE(vm.logLines().size(), 50u);
        QCOMPARE(vm.logLines().front(), std::string("line 1"));
        QCOMPARE(vm.logLines().back(), std::string("line 50"));
        // Moves past the interval after the flush just made; without this step the path would
        // still be buffered when it is read on the next lines.
        h.clock->advance(0.1);
        QVERIFY(h.push({ScanEvents::Scanning{"User & Application Cache \u2014 a/b"}}));
        QCOMPARE(vm.currentScanPath(), std::string("User & Application Cache \u2014 a/b"));
        QVERIFY(h.finish());
    }

    void quickScanNeverShowsProgress() {
        VMHarness h;
        QVERIFY(h.scanTo(makeResult({})));
        QCOMPARE(h.vm->state(), State::results());
        // The scan ended before its 0.3 s delay ran out. Moving well past that point proves that
        // the delay cannot put a finished scan back into the scanning state.
        h.clock->advance(1);
        QCOMPARE(h.vm->state(), State::results());
        QCOMPARE(h.running(), 0);
    }

    // With a rule total of 0 there is no fraction to compute: the percentage stays at 0% and the
    // task activity gets no entry for the page. Phases are still counted, beyond the total if need
    // be, and an unknown rule id shows its text key.
    void phasesWithoutRulesReportNoProgress() {
        VMHarness h;
        h.engine->rules = 0;
        h.vm->startScan();
        QVERIFY(h.push({ScanEvents::Phase{"temp"}, ScanEvents::Phase{"nope"}}));
        QCOMPARE(h.vm->completedRules(), 2);
        QCOMPARE(h.vm->phaseText(), std::string("rule.nope"));
        QVERIFY(!h.activity.progress().contains(Page::clean));
        QCOMPARE(h.vm->rulePercentText(), QString("0%"));
        QVERIFY(h.finish());
    }

    void pauseResumeAndCancel() {
        VMHarness h;
        auto& vm = *h.vm;
        vm.resumeScan(); // not paused: nothing
        vm.pauseScan();  // not scanning: nothing
        QVERIFY(vm.logLines().empty());
        vm.startScan();
        QVERIFY(h.push({log("Scan started")}));
        vm.pauseScan();
        // The repeated call must do nothing: one "Scan paused" line and one true passed to the
        // engine. The false before it comes from startScan, which clears the engine's pause. The
        // two resumeScan calls below follow the same rule.
        vm.pauseScan();
        QVERIFY(vm.isPaused());
        QCOMPARE(vm.logLines(), (std::vector<std::string>{"Scan started", "Scan paused"}));
        QCOMPARE(h.engine->pauseCalls(), (std::vector<bool>{false, true}));
        vm.resumeScan();
        vm.resumeScan();
        QCOMPARE(vm.logLines().back(), std::string("Scan resumed"));
        QCOMPARE(h.engine->pauseCalls(), (std::vector<bool>{false, true, false}));
        // The next flush replaces the lines with the buffered ones.
        h.clock->advance(1);
        // The pause and resume lines were added to the published lines but not to the buffer
        // behind them. This flush publishes the buffer, so "Scan started" is still there and the
        // other two are gone.
        QVERIFY(h.push({log("next")}));
        QCOMPARE(vm.logLines(), (std::vector<std::string>{"Scan started", "next"}));

        vm.pauseScan();
        // Cancelling works from the paused state too. The view model changes state and ends its
        // task at once, while the engine's script notices the stop some time later, which is why
        // isStopped is waited for.
        vm.cancelScan();
        QCOMPARE(vm.state(), State::cancelled());
        QVERIFY(vm.isPaused()); // cancelling leaves the flag
        QCOMPARE(h.running(), 0);
        auto first = h.engine->lastScript();
        QTRY_VERIFY(first->isStopped());
        first->push(found("late", 5)); // nobody listens any more
        // A new scan clears the pause flag the cancelled one left behind and passes false to the
        // engine again; otherwise it would start out paused.
        vm.startScan();
        QVERIFY(!vm.isPaused());
        QCOMPARE(h.engine->pauseCalls().back(), false);
        QCOMPARE(h.running(), 1);
        QVERIFY(h.push({found("x", 1)}));
        // One item, not two: the "late" find pushed into the cancelled script does not count
        // towards the new scan.
        QCOMPARE(vm.itemsFound(), 1);
        QVERIFY(h.finish());
    }

    void restartDuringScanDropsTheOldScan() {
        VMHarness h;
        auto& vm = *h.vm;
        vm.startScan();
        QVERIFY(h.push({ScanEvents::Phase{"usercache"}, found("a", 100)}));
        h.clock->advance(1);
        // The old script has to be held here, because lastScript returns the new one after the
        // restart.
        auto first = h.engine->lastScript();
        // Events the old scan yields just before the restart may already be on their way to the GUI
        // thread: none of them may reach the new scan.
        for (int i = 0; i < 20; ++i)
            first->push(found("old" + std::to_string(i), 1000));
        QVERIFY(QTest::qWaitFor([&] { return first->isDrained(); }));
        QStringList seen;
        // Records the state names from the restart on, so that a brief detour through "cancelled"
        // is caught even if the final state is right.
        connect(&vm, &CleanViewModel::stateChanged, this, [&] { seen << vm.stateName(); });
        vm.startScan();
        // One task, not two: the old scan's task has ended by the time the new one is counted.
        QCOMPARE(h.running(), 1);
        QCOMPARE(vm.state(), State::scanning(false));
        QCOMPARE(vm.itemsFound(), 0);
        QCOMPARE(vm.completedRules(), 0);
        QCOMPARE(vm.phaseText(), std::string("User & Application Cache")); // kept until the next phase
        QTRY_VERIFY(first->isStopped());
        // Delivers whatever is still queued for the GUI thread, then the clock moves past the
        // throttle, so an old find that had slipped into the new scan's buffer would show up in
        // the counts below.
        QCoreApplication::processEvents();
        h.clock->advance(1);
        QCOMPARE(vm.itemsFound(), 0);
        QCOMPARE(vm.bytesFound(), 0);
        QVERIFY(vm.recentFinds().empty());
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.filter("scanning").size(), seen.size()); // never "cancelled"
        QVERIFY(h.push({found("new", 7)}));
        QCOMPARE(vm.recentFinds().size(), 1u);
        QCOMPARE(vm.recentFinds()[0].name, std::string("new"));
        QVERIFY(h.finish());
        QCOMPARE(h.running(), 0);
    }

    void failuresShowTheirMessage() {
        VMHarness h;
        h.vm->startScan();
        h.clock->advance(1);
        // A failure flushes the buffer just as a completion does, so the find pushed before it is
        // still counted. The error state carries the message and compares by it.
        QVERIFY(h.push({found("a", 10), ScanEvents::Failed{"disk vanished"}}));
        QCOMPARE(h.vm->state(), State::error("disk vanished"));
        QCOMPARE(h.vm->errorText(), QString("disk vanished"));
        QCOMPARE(h.vm->itemsFound(), 1);
        // The stream is still open after the failure, and a later event can replace the error
        // state.
        QVERIFY(h.push({ScanEvents::Cancelled{}}));
        QCOMPARE(h.vm->state(), State::cancelled());
        QVERIFY(h.finish());

        // An execution that throws keeps everything and records nothing.
        auto item = makeItem("/h/a", 10);
        QVERIFY(h.scanTo(makeResult({makeCandidate("usercache", {item})})));
        h.vm->selectAll();
        h.engine->onExecute = [](const std::vector<FileItem>&, DeletionMode, const CleanEngine::Progress&,
                                 std::stop_token) -> Expected<CleanResult, AppError> {
            // The failure travels as the error side of Expected, not as a C++ exception. Its
            // description becomes the error text.
            return unexpected(AppError::cancelled());
        };
        h.vm->confirmAndExecute(DeletionMode::trash);
        QTRY_COMPARE(h.vm->stateName(), QString("error"));
        QCOMPARE(h.vm->errorText(), QString::fromStdString(AppError::cancelled().errorDescription()));
        QVERIFY(h.recorded.empty());
        // Selection and candidates stay as they were, unlike after a finished run, which clears
        // the selection and prunes the list.
        QCOMPARE(h.vm->selectedCount(), 1);
        QCOMPARE(h.vm->scanResult()->candidates.size(), 1u);
        QCOMPARE(h.running(), 0);
    }

    void executionEdges() {
        VMHarness h;
        // Nothing selected and no scan at all: the engine still runs (with nothing) and the run is recorded.
        h.vm->confirmAndExecute(DeletionMode::trash);
        QCOMPARE(h.vm->state(), State::executing());
        QTRY_COMPARE(h.vm->state(), State::done());
        QVERIFY(h.engine->executed().back().empty());
        QCOMPARE(h.recorded.size(), 1u);
        // With nothing to do, the progress is 1.0 and not a division by zero.
        QCOMPARE(h.vm->executeProgress(), 1.0);
        h.vm->showResultsOrIdle();
        QCOMPARE(h.vm->state(), State::idle());

        // A progress report with a total of 0 reads as complete; a submitted item the engine skipped
        // leaves the list with its candidate.
        auto a = makeItem("/h/a", 10);
        auto b = makeItem("/h/b", 20);
        QVERIFY(h.scanTo(makeResult({makeCandidate("usercache", {a}), makeCandidate("logs", {b})})));
        h.vm->setCandidateSelected(0, true);
        // Shared between this thread and the one running the engine, so it must be atomic. It
        // holds the run in the executing state until the progress has been checked; without it the
        // run could be done before the check sees it.
        std::atomic<bool> release{false};
        h.engine->onExecute = [&](const std::vector<FileItem>&, DeletionMode, const CleanEngine::Progress& p,
                                  std::stop_token) -> Expected<CleanResult, AppError> {
            p(0, 0);
            while (!release)
                std::this_thread::yield();
            CleanResult r;
            r.skipped = {{"a", "in use"}};
            return r;
        };
        h.vm->confirmAndExecute(DeletionMode::trash);
        QTRY_COMPARE(h.vm->executeProgress(), 1.0);
        QCOMPARE(h.vm->state(), State::executing());
        QCOMPARE(h.activity.progress().at(Page::clean), 1.0);
        release = true;
        QTRY_COMPARE(h.vm->state(), State::done());
        // The engine listed a as skipped but gave no failed id for it, so it is pruned. Its
        // candidate has no items left and goes too, while "logs" was not submitted and stays.
        QCOMPARE(h.vm->scanResult()->candidates.size(), 1u);
        QCOMPARE(h.vm->scanResult()->candidates[0].id, std::string("logs"));
    }

    void selection() {
        VMHarness h;
        h.vm->selectAll(); // no result: unchanged
        QVERIFY(h.vm->selection().empty());
        auto a = makeItem("/h/a", 10);
        auto b = makeItem("/h/b", 20);
        auto c = makeItem("/h/c", 0);
        QVERIFY(h.scanTo(makeResult({makeCandidate("usercache", {a, b}), makeCandidate("logs", {c})})));
        h.vm->toggle(b);
        const auto before = h.vm->selection();
        // Toggling a in and out again must give back exactly the earlier selection, with b
        // untouched.
        h.vm->toggle(a);
        h.vm->toggle(a);
        QCOMPARE(h.vm->selection(), before);
        h.vm->toggleItem(QString::fromStdString(c.id.toString()));
        // Text that does not parse as an id is ignored, so the count is 2: b and c.
        h.vm->toggleItem(QStringLiteral("not an id"));
        QCOMPARE(h.vm->selectedCount(), 2);
        h.vm->selectAll();
        QCOMPARE(h.vm->selectedCount(), 3);
        // The items come in candidate order, not in the order they were selected: c was chosen
        // before a yet is last.
        QCOMPARE(h.vm->selectedItems()[2].id, c.id);
        h.vm->setCandidateSelected(0, false);
        QCOMPARE(h.vm->selectedCount(), 1);
        // Only c is left and it has 0 bytes, which still counts as one item and reads "0 KB".
        QCOMPARE(h.vm->confirmSubtitleText(), QString("1 item selected, moving 0 KB to the Trash"));
        QCOMPARE(h.vm->confirmSubtitlePermanentText(),
                 QString("1 item selected, freeing 0 KB of disk space"));
        h.vm->deselectAll();
        QCOMPARE(h.vm->selectedCount(), 0);

        h.vm->openDetail(1);
        QVERIFY(h.vm->hasDetail());
        QCOMPARE(h.vm->detailCandidate()->id, std::string("logs"));
        // An index past the last candidate leaves the open detail as it is.
        h.vm->openDetail(7);
        QCOMPARE(h.vm->detailCandidate()->id, std::string("logs"));
        h.vm->closeDetail();
        QVERIFY(!h.vm->hasDetail());
    }

    void candidateCheckboxChangesTheSelectionOnceAndItsFiguresFollow() {
        VMHarness h;
        auto a = makeItem("/h/a", 1000);
        auto b = makeItem("/h/b", 2000, RiskTier::expensive);
        auto c = makeItem("/h/c", 4000);
        auto d = makeItem("/h/d", 8000);
        QVERIFY(h.scanTo(makeResult({makeCandidate("usercache", {a, b, c}), makeCandidate("logs", {d})})));
        auto* rows = h.vm->candidates();
        const auto checked = [&](int row) {
            return rows->data(rows->index(row), CleanCandidateListModel::CheckedRole);
        };
        const auto figures = [&](int row) {
            return rows->data(rows->index(row), CleanCandidateListModel::FiguresRole).toString();
        };
        QSignalSpy changes(h.vm.get(), &CleanViewModel::selectionChanged);
        QSignalSpy rowChanges(rows, &QAbstractItemModel::dataChanged);

        h.vm->toggle(a); // one item of the first candidate already selected
        QCOMPARE(h.vm->selectedInCandidate(0), 1);
        QCOMPARE(checked(0), QVariant(false));
        // Adds b and c to the already selected a. The total is 1000 + 2000 + 4000 = 7 KB, and b
        // alone makes the risk medium.
        h.vm->setCandidateSelected(0, true);
        QCOMPARE(changes.count(), 2); // one per change, not one per item
        QCOMPARE(rowChanges.count(), 2);
        QCOMPARE(h.vm->selectedCount(), 3);
        QCOMPARE(h.vm->selectedInCandidate(0), 3);
        QCOMPARE(h.vm->selectedInCandidate(1), 0);
        QCOMPARE(checked(0), QVariant(true));
        QCOMPARE(checked(1), QVariant(false));
        QVERIFY(figures(0).contains(QLatin1String("3")));
        QCOMPARE(h.vm->selectionSummaryText(), QString("Selected: 7 KB \u00b7 3 items"));
        QCOMPARE(h.vm->selectionRiskText(), QString("Medium risk"));

        // Figures follow changes made in place: an item toggled off, the other candidate checked.
        h.vm->toggle(b);
        QCOMPARE(h.vm->selectionRiskText(), QString("Low risk"));
        QCOMPARE(checked(0), QVariant(false));
        h.vm->setCandidateSelected(1, true);
        QCOMPARE(h.vm->selectedCount(), 3);
        QCOMPARE(h.vm->selectedBytesText(), QString("13 KB"));
        // Unchecking a partly selected candidate removes whichever of its items are selected, here
        // a and c. It is the fifth change since the spy was attached: two toggles and three
        // checkbox calls.
        h.vm->setCandidateSelected(0, false);
        QCOMPARE(h.vm->selectedCount(), 1);
        QCOMPARE(h.vm->selectedItems().front().id, d.id);
        QCOMPARE(changes.count(), 5);

        // A new scan starts with nothing selected.
        QVERIFY(h.scanTo(makeResult({makeCandidate("logs", {d})})));
        QCOMPARE(h.vm->selectedCount(), 0);
        QCOMPARE(h.vm->selectedInCandidate(0), 0);
    }

    void lastScanTexts() {
        VMHarness h;
        QCOMPARE(h.vm->heroStatusText(), QString());
        QCOMPARE(h.vm->idleLineText(), QString("Potential Cleanup"));
        // With a date but no stored size, the status line counts the size as 0 KB, while the idle
        // line keeps its plain title until there are bytes to show. 7200 seconds read as 2 hours.
        h.store->set(Settings::lastScanAt.key(), secondsSince1970(h.clock->now()) - 7200);
        QCOMPARE(h.vm->heroStatusText(), QString("Last scan 2 hr. ago \u00b7 0 KB"));
        QCOMPARE(h.vm->idleLineText(), QString("Potential Cleanup"));
        h.store->set(Settings::lastScanBytes.key(), 2500000.0);
        QCOMPARE(h.vm->heroStatusText(), QString("Last scan 2 hr. ago \u00b7 2.5 MB"));
        QCOMPARE(h.vm->idleLineText(), QString("2.5 MB \u00b7 Last scan 2 hr. ago"));
        // A current result wins over the store.
        QVERIFY(h.scanTo(makeResult({makeCandidate("usercache", {makeItem("/h/a", 1000)})})));
        QCOMPARE(h.vm->lastScanDisplay()->bytes, 1000);

        // On screen, the scan's age counts on with the clock; hidden, nothing wakes for it.
        const Date scanned = h.vm->lastScanDisplay()->date;
        const double age = secondsBetween(h.clock->now(), scanned);
        // Running the scan may have moved the clock, so the age is measured rather than taken as
        // 0. It must stay below 30 for the step to 40 seconds to go forward.
        QVERIFY(age >= 0 && age < 30);
        QVERIFY(!h.vm->lastScanTicking());
        QSignalSpy changed(h.vm.get(), &CleanViewModel::lastScanChanged);
        h.vm->setLastScanShown(true);
        QVERIFY(h.vm->lastScanTicking());
        h.clock->advance(40 - age);
        QCOMPARE(h.vm->heroStatusText(), QString("Last scan 40 sec. ago \u00b7 1 KB"));
        // Brings the age to 180.5 seconds, just past the third minute mark, so that the update due
        // at 180 has surely happened.
        h.clock->advance(140.5);
        QCOMPARE(h.vm->heroStatusText(), QString("Last scan 3 min. ago \u00b7 1 KB"));
        const int seen = changed.count();
        // Once on showing, once a second up to the first minute, then once a minute.
        QCOMPARE(seen, 1 + (59 - static_cast<int>(std::floor(age))) + 3);
        h.vm->setLastScanShown(false);
        QVERIFY(!h.vm->lastScanTicking());
        // Ten more minute marks pass while hidden, and the count must not move.
        h.clock->advance(600);
        QCOMPARE(changed.count(), seen);
    }
};

// Supplies main and the application object whose event loop the waiting macros run. The moc file
// is included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(CleanViewModelTest)
#include "tst_CleanViewModel.moc"
