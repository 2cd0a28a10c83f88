// The engine's execution of a selection: progress, the per-item checks and their texts, removal in both
// modes, the journal record, the history record, and cancellation.

#include "CleaningFixture.h"
#include "Core/SettingsKeys.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/SettingsStore.h"
#include "Platform/fake/FakeTrash.h"
#include "Safety/ProtectedPathRegistry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace nerul;
using namespace nerul::test;

namespace {

// An item for a file or folder below the home folder, as a scan would have recorded it now.
FileItem itemFor(const std::string& path, std::int64_t size) {
    // The size is taken from the caller, not measured, and the last path component becomes the
    // name that the skip and failure entries show. Build the item before changing the disk: the
    // tests that swap a folder rely on it describing what stood there at this moment.
    return FileItem::make(path, size, 1, RiskTier::regenerable, RiskLevel::low, RegenerationCost::instant,
                          false, false, "reason", "recovery", FSUtil::lastPathComponent(path), "",
                          std::nullopt, true, std::nullopt);
}

// Records each progress call as a pair of done and total. The callback holds a pointer to this
// object, so the log has to outlive the run it is passed to.
struct ProgressLog {
    std::vector<std::pair<int, int>> calls;
    CleanEngine::Progress fn() {
        return [this](int done, int total) { calls.emplace_back(done, total); };
    }
};

// Expects exactly one journal record. A function that returns a value cannot use ASSERT, so an
// empty journal is reported and yields a default record instead of reading the front of an empty
// list.
OperationRecord onlyJournalRecord(CleaningFixture& f) {
    const auto all = f.journal.journal().loadAll();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? OperationRecord{} : all.front();
}

} // namespace

TEST(CleanEngineExecute, EmptySelectionDoesNothing) {
    CleaningFixture f;
    ProgressLog progress;
    const auto result = f.engine()->execute({}, DeletionMode::trash, progress.fn());
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, CleanResult::empty());
    // Not even a first call with zero of zero: an empty selection leaves no trace in progress,
    // journal or main queue.
    EXPECT_TRUE(progress.calls.empty());
    EXPECT_TRUE(f.journal.journal().loadAll().empty());
    EXPECT_EQ(f.mainQueue.pending(), 0u);
}

TEST(CleanEngineExecute, MovesEveryItemToTheTrash) {
    CleaningFixture f;
    const std::vector<FileItem> selection{itemFor(f.homeFile("Library/Caches/a/x", 1500), 1500),
                                          itemFor(f.homeFile("Library/Caches/b.bin", 2500), 2500),
                                          itemFor(f.homeFile("Library/Caches/c/y", 3500), 3500)};
    ProgressLog progress;
    // Read before the run to compare with the journal's start time. The journal keeps whole
    // seconds, so this value is cut to seconds in the comparison below.
    const Date start = f.clock->now();
    const auto result = f.engine()->execute(selection, DeletionMode::trash, progress.fn());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->freedBytes, 7500);
    EXPECT_EQ(result->removedCount, 3);
    EXPECT_TRUE(result->skipped.empty() && result->failed.empty() && result->changedBeforeExecution.empty());
    // One call comes before the first item and one after each item, so three items make four
    // calls.
    EXPECT_EQ(progress.calls, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));

    const auto record = onlyJournalRecord(f);
    EXPECT_EQ(record.type, OperationType::clean);
    EXPECT_EQ(record.result, OperationOutcome::completed);
    EXPECT_EQ(record.summary, "clean: 3 removed, 0 skipped, 0 failed");
    EXPECT_EQ(record.targetCount, 3);
    EXPECT_EQ(record.totalBytes, 7500);
    EXPECT_EQ(record.startTime, std::chrono::time_point_cast<std::chrono::seconds>(start));
    EXPECT_FALSE(record.error);

    // The history holds the run when the call returns.
    const auto records = f.history->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mode, "trash");
    EXPECT_EQ(records[0].freedBytes, 7500);
    ASSERT_EQ(records[0].items.size(), 3u);
    // The history keeps the order of the selection, so entry i can be checked against item i: the
    // file must be gone from its old place and present under the Trash's files folder.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& item = records[0].items[i];
        EXPECT_EQ(item.originalPath, selection[i].url);
        EXPECT_EQ(item.size, selection[i].size);
        EXPECT_TRUE(FSUtil::isPathInside(item.trashPath, f.trash->homeTrash() + "/files")) << item.trashPath;
        EXPECT_TRUE(FSUtil::itemExists(item.trashPath));
        EXPECT_FALSE(FSUtil::itemExists(item.originalPath));
    }
}

TEST(CleanEngineExecute, PermanentDeletionKeepsNoItemsInTheHistory) {
    CleaningFixture f;
    const std::vector<FileItem> selection{itemFor(f.homeFile("Library/Caches/a/x", 1500), 1500),
                                          itemFor(f.homeFile("Library/Caches/b/y", 2000), 2000)};
    const auto result = f.engine()->execute(selection, DeletionMode::permanent);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->removedCount, 2);
    EXPECT_FALSE(FSUtil::itemExists(selection[0].url));
    EXPECT_FALSE(FSUtil::itemExists(f.trash->homeTrash() + "/files/a"));
    f.mainQueue.drain();
    const auto records = f.history->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mode, "permanent");
    EXPECT_EQ(records[0].freedBytes, 3500);
    // The run itself is recorded with its 3500 bytes, but it lists no items, as there is no Trash
    // copy to point to.
    EXPECT_TRUE(records[0].items.empty());
}

// Seven items, of which one is removed. Each of the others meets a different obstacle between
// being selected and being executed, so the items are built first and the disk and settings are
// changed afterwards.
TEST(CleanEngineExecute, ItemsThatAreLeftAloneAndWhy) {
    CleaningFixture f;
    f.apps->add("com.example.app", "Example");
    // The runner gives this answer to whatever it is asked, yet fine.bin is still removed below.
    // The reply therefore holds back cache.db without blocking ordinary files.
    f.runner->answerOthers(ScriptedToolRunner::exited(0, "4242\n")); // lsof: a process has it open
    // The path does not exist, but the expected text is the one for an item in use. This fixes the
    // order of the checks: a running application is noticed before a missing file.
    const auto running = itemFor(f.homePath("Library/Caches/com.example.app"), 5000); // not even on disk
    const auto folder = [&](const std::string& name) {
        f.homeFile("Library/Caches/" + name + "/x", 2000);
        return itemFor(f.homePath("Library/Caches/" + name), 2000);
    };
    const auto replaced = folder("replaced");
    const auto vanished = itemFor(f.homeFile("Library/Caches/vanished", 2000), 2000);
    const auto nowProtected = folder("mine");
    const auto becameFile = folder("shape");
    const auto database = itemFor(f.homeFile("Library/Caches/cache.db", 2000), 2000);
    const auto fine = itemFor(f.homeFile("Library/Caches/fine.bin", 2000), 2000);

    // A new folder under the old name (the old one kept aside, so its inode cannot be reused).
    std::filesystem::rename(replaced.url, f.homePath("old-replaced"));
    f.homeFile("Library/Caches/replaced/x", 2000);
    std::filesystem::rename(becameFile.url, f.homePath("old-shape"));
    f.homeFile("Library/Caches/shape", 10);
    std::filesystem::remove(vanished.url);
    // The setting holds a JSON array of paths. It is stored after the item was built, so
    // protection has to be checked at execution and not taken from the scan.
    Settings::userProtectedPaths.storeValue(f.language.store(),
                                            std::string("[\"") + nowProtected.url + "\"]");

    const auto result = f.engine()->execute(
        {running, replaced, vanished, nowProtected, becameFile, database, fine}, DeletionMode::trash);
    ASSERT_TRUE(result);
    using E = CleanResult::SkipEntry;
    const std::string inUse = "Currently in use by another process.";
    // Entries follow the order of the selection. The two items whose folder was replaced go to a
    // list of their own, checked next, and not into this one.
    EXPECT_EQ(result->skipped,
              (std::vector<E>{{"com.example.app", inUse},
                              {"vanished", L10n::tr("clean.result.missing")},
                              {"mine", "mine is a protected location and was skipped for safety."},
                              {"cache.db", inUse}}));
    EXPECT_EQ(
        result->changedBeforeExecution,
        (std::vector<E>{
            {"replaced",
             "replaced changed before execution. It was skipped automatically to avoid mistakes."},
            {"shape", "shape changed before execution. It was skipped automatically to avoid mistakes."}}));
    EXPECT_TRUE(result->failed.empty());
    EXPECT_EQ(result->removedCount, 1);
    EXPECT_EQ(result->freedBytes, 2000);
    EXPECT_TRUE(FSUtil::itemExists(f.homePath("Library/Caches/replaced/x")));
    EXPECT_TRUE(FSUtil::itemExists(nowProtected.url));
    EXPECT_TRUE(FSUtil::itemExists(database.url));

    const auto record = onlyJournalRecord(f);
    EXPECT_EQ(record.result, OperationOutcome::partial);
    // The journal has no separate count for changed items: the six are the four skipped entries
    // plus the two that changed before execution.
    EXPECT_EQ(record.summary, "clean: 1 removed, 6 skipped, 0 failed");
}

TEST(CleanEngineExecute, EverythingSkippedStillJournalsAndRecords) {
    CleaningFixture f;
    // The file is not created at all, so the single item ends as missing.
    const auto gone = itemFor(f.homePath("Library/Caches/gone"), 4000);
    const auto result = f.engine()->execute({gone}, DeletionMode::trash);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->skipped.size(), 1u);
    const auto record = onlyJournalRecord(f);
    // The count covers what was removed, not what was selected: one item was chosen and the record
    // says zero.
    EXPECT_EQ(record.targetCount, 0);
    EXPECT_EQ(record.totalBytes, 0);
    EXPECT_EQ(record.result, OperationOutcome::partial); // nothing went, but nothing failed either
    EXPECT_EQ(result->verdict(), RemovalVerdict::partial);
    f.mainQueue.drain();
    // A run that finished gets a history record even when nothing moved. A run cancelled before
    // its first item, tested further down, gets none.
    ASSERT_EQ(f.history->records().size(), 1u);
    EXPECT_TRUE(f.history->records()[0].items.empty());
}

// The list of running applications is read at the start and again before positions 8 and 16. The
// application starts after the third item, so position 5 is still judged by the first list and
// removed, while 8 and 17 are judged by newer lists and skipped. That leaves 18 of 20 removed.
TEST(CleanEngineExecute, RunningApplicationsAreTakenAgainBeforeEveryEighthItem) {
    CleaningFixture f;
    std::vector<FileItem> selection;
    for (int i = 0; i < 20; ++i) {
        const std::string name =
            (i == 5 || i == 8 || i == 17) ? "com.example.app" : "item" + std::to_string(i);
        // Each item has a parent folder numbered by its position, so three items can share the
        // application's identifier as their last path component.
        const std::string folder = "Library/Caches/f" + std::to_string(i) + "/" + name;
        f.homeFile(folder + "/x", 1500);
        selection.push_back(itemFor(f.homePath(folder), 1500));
    }
    auto apps = f.apps;
    const auto result = f.engine()->execute(selection, DeletionMode::trash, [apps](int done, int) {
        if (done == 3) apps->add("com.example.app", "Example"); // starts while the fourth item is handled
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->removedCount, 18);
    ASSERT_EQ(result->skipped.size(), 2u);
    EXPECT_FALSE(FSUtil::itemExists(selection[5].url));
    EXPECT_TRUE(FSUtil::itemExists(selection[8].url));
    EXPECT_TRUE(FSUtil::itemExists(selection[17].url));
    // Pins the interval itself: reading the list before each item would also skip positions 8 and
    // 17, but would give 20 calls or more.
    EXPECT_EQ(f.apps->listCalls(), 3); // at the start, before position 8 and before position 16
}

TEST(CleanEngineExecute, NoEngineWithoutItsPlatformOrHistory) {
    // Its runs are journaled through the platform and recorded in the history: neither is looked up
    // elsewhere.
    CleaningFixture f;
    // Each construction lacks one thing: first the history with a valid platform, then the
    // platform with complete services. Either absence has to throw on its own.
    auto withoutHistory = f.services();
    withoutHistory.history = nullptr;
    EXPECT_THROW(CleanEngine(CleanRuleRegistry::of({}), std::nullopt, f.platform(), withoutHistory),
                 std::logic_error);
    EXPECT_THROW(CleanEngine(CleanRuleRegistry::of({}), std::nullopt, nullptr, f.services()),
                 std::logic_error);
}

TEST(CleanEngineExecute, RefusedMoveToTheTrashIsAFailure) {
    CleaningFixture f;
    auto trash = std::make_shared<FakeTrash>(f.root / "fake-trash");
    trash->setFailure(AppError::ioFailure("the Trash is full"));
    // Assembled by hand so that moves go to the failing Trash, while the settings, journal and
    // runner are still the fixture's. The journal check at the end depends on that sharing.
    auto platform =
        std::make_shared<SafetyPlatform>(SafetyScope::clean, SafetyServices{.homePath = f.home,
                                                                            .settings = f.language.settings(),
                                                                            .journal = f.journal.ptr(),
                                                                            .trash = trash,
                                                                            .runner = f.runner});
    CleanEngine engine(CleanRuleRegistry::of({}), std::nullopt, platform, f.services());
    f.homeFile("Library/Caches/a/x", 1500);
    const FileItem item = itemFor(f.homePath("Library/Caches/a"), 1500);
    const auto result = engine.execute({item}, DeletionMode::trash);
    ASSERT_TRUE(result);
    // The error's own text is kept behind a general prefix. A refused move counts as failed, not
    // skipped, and adds nothing to the freed bytes.
    EXPECT_EQ(result->failed,
              (std::vector<CleanResult::SkipEntry>{{"a", "Operation failed: the Trash is full"}}));
    // The failed item is also reported by its id, because a name such as "a" need not be unique in
    // a selection.
    EXPECT_EQ(result->failedItemIDs, std::vector<Uuid>{item.id});
    EXPECT_EQ(result->removedCount, 0);
    EXPECT_EQ(result->freedBytes, 0);
    EXPECT_EQ(onlyJournalRecord(f).summary, "clean: 0 removed, 0 skipped, 1 failed");
}

TEST(CleanEngineExecute, CancelledRunStillJournalsAndRecordsWhatItMoved) {
    CleaningFixture f;
    std::vector<FileItem> selection;
    for (int i = 0; i < 5; ++i)
        selection.push_back(itemFor(f.homeFile("Library/Caches/i" + std::to_string(i), 2000), 2000));
    std::stop_source stop;
    ProgressLog progress;
    const auto result = f.engine()->execute(
        selection, DeletionMode::trash,
        [&](int done, int total) {
            progress.calls.emplace_back(done, total);
            // The request arrives after the first item and before the second is done. The second
            // is still carried through and the third is not started, so two files go although the
            // last progress call says one.
            if (done == 1) stop.request_stop(); // while the second item runs
        },
        stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancelled());
    EXPECT_EQ(progress.calls, (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}})); // no final call
    EXPECT_FALSE(FSUtil::itemExists(selection[0].url));
    EXPECT_FALSE(FSUtil::itemExists(selection[1].url));
    EXPECT_TRUE(FSUtil::itemExists(selection[2].url));

    // The caller receives just the cancellation error, so the journal and the history are where
    // the two moves and their 4000 bytes can be found.
    const auto record = onlyJournalRecord(f);
    EXPECT_EQ(record.result, OperationOutcome::cancelled);
    EXPECT_EQ(record.summary, "clean: 2 removed, 0 skipped, 0 failed");
    EXPECT_EQ(record.targetCount, 2);
    EXPECT_EQ(record.totalBytes, 4000);
    f.mainQueue.drain();
    const auto records = f.history->records();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].items.size(), 2u);
    EXPECT_EQ(records[0].items[1].originalPath, selection[1].url);
}

// With the stop already requested, not even the opening progress call is made. The journal still
// gets a cancelled record with zero counts, but the history stays empty because nothing was moved.
TEST(CleanEngineExecute, CancelledBeforeTheFirstItem) {
    CleaningFixture f;
    const auto item = itemFor(f.homeFile("Library/Caches/a", 2000), 2000);
    std::stop_source stop;
    stop.request_stop();
    ProgressLog progress;
    const auto result = f.engine()->execute({item}, DeletionMode::trash, progress.fn(), stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancelled());
    EXPECT_TRUE(progress.calls.empty());
    EXPECT_TRUE(FSUtil::itemExists(item.url));
    const auto record = onlyJournalRecord(f);
    EXPECT_EQ(record.result, OperationOutcome::cancelled);
    EXPECT_EQ(record.summary, "clean: 0 removed, 0 skipped, 0 failed");
    f.mainQueue.drain();
    EXPECT_TRUE(f.history->records().empty());
}

TEST(CleanEngineExecute, ARecordThatCannotBeSavedIsSaidAndKeptForThisSession) {
    CleaningFixture f;
    // Neither file can be written, even by root: the journal's path is a folder, the history's folder a
    // file.
    std::filesystem::create_directories(f.journal.path());
    f.root.write("blocked", "x");
    // Replaced before the engine is made, so that the engine is built with the store that cannot
    // save.
    f.history = std::make_shared<CleanHistoryStore>(f.root / "blocked/clean-history.json", f.trash, f.clock);
    const std::vector<FileItem> selection{itemFor(f.homeFile("Library/Caches/a", 1500), 1500),
                                          itemFor(f.homeFile("Library/Caches/b", 2500), 2500)};
    const auto result = f.engine()->execute(selection, DeletionMode::trash);
    ASSERT_TRUE(result);
    // The failed records do not turn the run into an error: both files are gone, and the problem
    // is told through notices alone.
    EXPECT_EQ(result->removedCount, 2);
    ASSERT_EQ(result->notices.size(), 2u);
    // The journal's notice comes first, then the history's. Opening a folder for writing gives
    // EISDIR, and a path that leads through the plain file "blocked" gives ENOTDIR; each notice
    // carries the system's text for its error.
    EXPECT_EQ(result->notices[0], "The record of this cleanup could not be written to the journal (" +
                                      std::string(std::strerror(EISDIR)) + ").");
    EXPECT_EQ(result->notices[1], "This cleanup could not be saved to the Undo History (" +
                                      std::string(std::strerror(ENOTDIR)) +
                                      "); it can be restored only until Dovrek quits.");
    // The history still holds the run in memory, so this session can restore it.
    ASSERT_EQ(f.history->records().size(), 1u);
    EXPECT_EQ(f.history->records()[0].items.size(), 2u);
    EXPECT_TRUE(f.history->saveFailure());

    // A run whose records were saved says nothing of them.
    CleaningFixture g;
    // Uses a fresh fixture, since the first one's journal path is still a folder and would produce
    // a notice again.
    const auto fine =
        g.engine()->execute({itemFor(g.homeFile("Library/Caches/a", 10), 10)}, DeletionMode::trash);
    ASSERT_TRUE(fine);
    EXPECT_TRUE(fine->notices.empty());
}
