// The application state: the last clean (in memory and across restarts), the journal reload, and the
// records the journal hands over as it appends them.

#include "App/Shell/AppState.h"
#include "Core/MainQueue.h"
#include "Core/SettingsKeys.h"
#include "Safety/OperationJournal.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace nerul;

namespace {

// Runs AppState against loader callables that stand in for the journal file, and watches it
// through journal() and the journalChanged signal. Loaders return records oldest first while the
// state lists them newest first, so expected lists read backwards. A reload works off the calling
// thread and its result lands through the event loop, so the tests spin that loop with
// QTRY_COMPARE before reading the list. A record given to journalDidAppend shows up at once. Where
// timing matters, a mutex, a condition variable and a flag hold a load at a chosen point.
OperationRecord record(const std::string& summary) {
    OperationRecord r;
    r.id = Uuid::make();
    r.summary = summary;
    return r;
}

// Ids are made afresh for each record, so order is checked on the summary text alone.
std::vector<std::string> summaries(const std::vector<OperationRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records)
        out.push_back(r.summary);
    return out;
}

} // namespace

// Qt Test runs each private slot as a separate test. There is no init or cleanup slot, so a test
// that changes process-wide state has to put it back itself.
class AppStateTest : public QObject {
    Q_OBJECT
private slots:
    void recordCleanStoresTheRunAndReloadsTheJournal() {
        auto store = std::make_shared<SettingsStore>();
        // The half second shows that the stored date keeps its fraction.
        auto clock = std::make_shared<FakeClock>(dateFromSeconds(1'700'000'000.5));
        std::vector<OperationRecord> file = {record("optimize"), record("clean")}; // oldest first
        AppState state([file] { return file; }, store, clock);
        QSignalSpy reloaded(&state, &AppState::journalChanged);
        QVERIFY(!state.lastCleanDisplay());
        QVERIFY(!state.lastCleanResult());

        CleanResult result;
        result.freedBytes = 0; // a run that freed nothing is still recorded
        result.removedCount = 3;
        state.recordClean(result);

        QCOMPARE(state.lastCleanResult(), std::optional<CleanResult>(result));
        QCOMPARE(state.lastCleanDate(), std::optional<Date>(clock->now()));
        QCOMPARE(store->doubleValue(Settings::lastCleanAt.key()), 1'700'000'000.5);
        // Read as an optional, so a missing key cannot pass for a stored zero.
        QCOMPARE(store->objectValue(Settings::lastCleanFreed.key()), std::optional<nlohmann::json>(0));
        // Nobody called refreshJournal here: recordClean started the reload itself.
        QTRY_COMPARE(summaries(state.journal()), (std::vector<std::string>{"clean", "optimize"}));

        // Only the two keys outlive the process.
        result.freedBytes = 123'456'789;
        state.recordClean(result);
        // One signal for each recordClean, so both reloads have landed before the restart is
        // played out.
        QTRY_COMPARE(reloaded.count(), 2);
        // The same store carries the two keys over. The loader is empty, which is fine because
        // this state is not asked to reload.
        AppState restarted({}, store, clock);
        QVERIFY(!restarted.lastCleanResult());
        QVERIFY(restarted.journal().empty());
        QCOMPARE(restarted.lastCleanDisplay(),
                 std::optional<AppState::LastClean>({dateFromSeconds(1'700'000'000.5), 123'456'789}));
    }

    void lastCleanDisplayReadsTheTwoKeys() {
        auto store = std::make_shared<SettingsStore>();
        AppState state({}, store);
        store->set(Settings::lastCleanAt.key(), 1000);
        // The date alone is enough for a display; a missing freed count reads as 0.
        QCOMPARE(state.lastCleanDisplay(), std::optional<AppState::LastClean>({dateFromSeconds(1000), 0}));
        store->set(Settings::lastCleanFreed.key(), 2048.0);
        QCOMPARE(state.lastCleanDisplay()->freed, std::int64_t(2048));
        store->set(Settings::lastCleanFreed.key(), 1e30); // beyond 64 bits: the largest count, not a wrapped one
        QCOMPARE(state.lastCleanDisplay()->freed, std::numeric_limits<std::int64_t>::max());
        // Text under the date key hides the display, even though the freed count is still stored.
        store->set(Settings::lastCleanAt.key(), "yesterday");
        QVERIFY(!state.lastCleanDisplay());
    }

    void aLongJournalIsListedNewestFirst() {
        std::vector<OperationRecord> file;
        for (int i = 0; i < 500; ++i)
            file.push_back(record(std::to_string(i)));
        AppState state([file] { return file; }, std::make_shared<SettingsStore>());
        QSignalSpy changed(&state, &AppState::journalChanged);
        state.refreshJournal();
        QVERIFY(state.journal().empty()); // the reload lands later, on the GUI thread
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(int(state.journal().size()), 500);
        QCOMPARE(state.journal().front().summary, "499");
        QCOMPARE(state.journal().back().summary, "0");
    }

    // Reloads are not ranked by when they were asked for: whichever lands last replaces the list,
    // here the older one.
    void theLastReloadToFinishWinsAndAGoneStateDropsIt() {
        // The first load is held until the second has landed.
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        std::atomic<int> calls = 0;
        auto loader = [&]() -> std::vector<OperationRecord> {
            // fetch_add returns the value before the increment, so the first call sees 0 and
            // waits, and the second sees 1 and returns at once.
            if (calls.fetch_add(1) == 0) {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return release; });
                return {record("first")};
            }
            return {record("second")};
        };
        AppState state(loader, std::make_shared<SettingsStore>());
        QSignalSpy changed(&state, &AppState::journalChanged);
        state.refreshJournal();
        // Without this wait the second refresh could enter the loader first and become the one
        // that is held.
        QTRY_COMPARE(calls.load(), 1);
        state.refreshJournal();
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(summaries(state.journal()), std::vector<std::string>{"second"});
        {
            // The flag changes under the mutex, so the loader cannot miss the wake-up between
            // testing it and going to sleep.
            std::lock_guard lock(m);
            release = true;
        }
        cv.notify_all();
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(summaries(state.journal()), std::vector<std::string>{"first"});

        // A reload that finishes after the state is gone is dropped.
        std::atomic<bool> loaded = false;
        // The flag now works the other way round: it is still true from above, and this loader
        // waits for it to turn false. That keeps the load unfinished until the state has been
        // deleted.
        auto* gone = new AppState(
            [&] {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return !release; });
                loaded = true;
                return std::vector<OperationRecord>{record("late")};
            },
            std::make_shared<SettingsStore>());
        gone->refreshJournal();
        delete gone;
        {
            std::lock_guard lock(m);
            release = false;
        }
        cv.notify_all();
        // The worker uses m, cv and loaded, which are locals, so it must be done before the test
        // returns. The next check proves that the load really ran.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QVERIFY(loaded.load());
        QCoreApplication::sendPostedEvents(); // the delivery runs and finds no state to assign to
    }

    void appendedRecordsComeFirstWithoutAReload() {
        QTemporaryDir dir;
        const auto journal = std::make_shared<OperationJournal>(dir.filePath("journal.jsonl").toStdString());
        // Holds the journal's hand-overs until drain() runs them, so the test decides when the
        // state hears of an append.
        ManualMainQueue main;
        MainQueue::setShared(&main);
        std::atomic<int> loads = 0;
        AppState state(
            [&] {
                ++loads;
                return journal->loadAll();
            },
            std::make_shared<SettingsStore>());
        journal->setDidAppendObserver([&](const OperationRecord& r) { state.journalDidAppend(r); });
        QSignalSpy changed(&state, &AppState::journalChanged);

        const OperationRecord first = record("clean"), second = record("trash");
        journal->append(first);
        journal->append(second);
        // Two appends, two queued hand-overs.
        QCOMPARE(main.drain(), 2);
        QCOMPARE(summaries(state.journal()), (std::vector<std::string>{"trash", "clean"}));
        QCOMPARE(state.journal().front(), second);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(loads.load(), 0);

        // The list holds what the journal keeps: the oldest beyond 500 drop out.
        for (int i = 0; i < 499; ++i)
            state.journalDidAppend(record(std::to_string(i)));
        // 2 + 499 makes 501, one too many: "clean" is dropped and "trash" becomes the oldest.
        QCOMPARE(int(state.journal().size()), 500);
        QCOMPARE(state.journal().front().summary, "498");
        QCOMPARE(state.journal().back().summary, "trash");
        QCOMPARE(loads.load(), 0);
        // The observer refers to state and the shared queue points at main, both locals, so each
        // is detached before they go out of scope.
        journal->setDidAppendObserver({});
        MainQueue::setShared(nullptr);
    }

    void aReloadKeepsWhatWasAppendedWhileItLoaded() {
        // The load reads the file before the record is appended, and lands after the record was handed over.
        std::mutex m;
        std::condition_variable cv;
        bool loaded = false, release = false;
        const OperationRecord old = record("old"), fresh = record("fresh");
        std::vector<OperationRecord> file = {old};
        AppState state(
            [&] {
                std::unique_lock lock(m);
                // The copy is taken before the test is told to go on, so this load can only return
                // "old".
                auto read = file;
                loaded = true;
                cv.notify_all();
                cv.wait(lock, [&] { return release; });
                return read;
            },
            std::make_shared<SettingsStore>());
        QSignalSpy changed(&state, &AppState::journalChanged);
        state.refreshJournal();
        {
            // Waiting releases the mutex to the loader; once loaded is set, the file can grow
            // without changing what was read.
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return loaded; });
            file.push_back(fresh);
        }
        state.journalDidAppend(fresh);
        QCOMPARE(summaries(state.journal()), std::vector<std::string>{"fresh"});
        {
            std::lock_guard lock(m);
            release = true;
        }
        cv.notify_all();
        // One signal came from the append and one from the reload. The loaded list lacks "fresh",
        // so the state keeps it in front of "old" instead of losing it.
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(summaries(state.journal()), (std::vector<std::string>{"fresh", "old"}));

        // A record handed over after a reload already found it is not listed twice.
        const OperationRecord later = record("later");
        // No lock is needed, as the earlier load has landed and no other is running. With release
        // true, the next one passes straight through its wait.
        file.push_back(later);
        release = true;
        state.refreshJournal();
        QTRY_COMPARE(changed.count(), 3);
        // The same record with the same id is already listed, so the list stays as it is and no
        // fourth signal is sent.
        state.journalDidAppend(later);
        QCOMPARE(summaries(state.journal()), (std::vector<std::string>{"later", "fresh", "old"}));
        QCOMPARE(changed.count(), 3);
    }
};

// Supplies main() with the application object whose event loop the reloads need. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(AppStateTest)
#include "tst_AppState.moc"
