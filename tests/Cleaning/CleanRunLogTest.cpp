// A cleanup the program does not live to finish: its own record as it goes, and how the next start folds
// it into the journal and the history, so its items can be restored.

#include "Cleaning/CleanRunLog.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

using namespace nerul;
using namespace nerul::test;

namespace {

FileItem itemFor(const std::string& path, std::int64_t size) {
    return FileItem::make(path, size, 1, RiskTier::regenerable, RiskLevel::low, RegenerationCost::instant,
                          false, false, "reason", "recovery", FSUtil::lastPathComponent(path), "",
                          std::nullopt, true, std::nullopt);
}

std::vector<std::string> runFiles(const CleaningFixture& f) {
    std::vector<std::string> out;
    const std::string folder = CleanRunLog::folderFor(f.history->fileURL());
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        out.push_back(e.path().string());
    return out;
}

// Runs a cleanup of `selection` in a child process that is killed (SIGKILL) as the item `killAt` is
// about to go, so exactly the items before it went.
void cleanAndDie(CleaningFixture& f, const std::vector<FileItem>& selection, int killAt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto engine = f.engine();
        (void)engine->execute(selection, DeletionMode::trash, [killAt](int done, int) {
            if (done == killAt) ::kill(::getpid(), SIGKILL);
        });
        ::_exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
}

} // namespace

TEST(CleanRunLog, AKilledCleanupIsJournaledAndRestorableAtTheNextStart) {
    CleaningFixture f;
    constexpr int count = 400, killAt = 273;
    std::vector<FileItem> selection;
    for (int i = 0; i < count; ++i)
        selection.push_back(itemFor(f.homeFile("Library/Caches/app/f" + std::to_string(i), 100), 100));
    // One item in the middle is gone before the run: it counts as skipped, not as removed.
    std::filesystem::remove(selection[10].url);

    cleanAndDie(f, selection, killAt);
    // The dead run left its own record, and no journal line or history record.
    EXPECT_EQ(runFiles(f).size(), 1u);
    EXPECT_TRUE(f.journal.journal().loadAll().empty());

    // The next start: new stores on the same files.
    auto history = std::make_shared<CleanHistoryStore>(f.history->fileURL(), f.trash, f.clock);
    OperationJournal journal(f.journal.path());
    EXPECT_TRUE(history->records().empty());
    const auto folded = CleanRunLog::recover(*history, journal);
    ASSERT_EQ(folded.size(), 1u);
    EXPECT_TRUE(runFiles(f).empty());

    const auto lines = journal.loadAll();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].type, OperationType::clean);
    EXPECT_EQ(lines[0].result, OperationOutcome::cancelled);
    EXPECT_EQ(lines[0].summary, "clean: 272 removed, 1 skipped, 0 failed");
    EXPECT_EQ(lines[0].targetCount, 272);
    EXPECT_EQ(lines[0].totalBytes, 27200);
    ASSERT_TRUE(lines[0].error);
    EXPECT_NE(lines[0].error->find("273 of 400"), std::string::npos) << *lines[0].error;

    const auto records = history->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].interrupted);
    EXPECT_EQ(records[0].id, lines[0].id);
    EXPECT_EQ(records[0].freedBytes, 27200);
    ASSERT_EQ(records[0].items.size(), 272u);
    std::size_t at = 0;
    for (int i = 0; i < killAt; ++i) {
        if (i == 10) continue;
        EXPECT_EQ(records[0].items[at].originalPath, selection[static_cast<std::size_t>(i)].url);
        EXPECT_TRUE(FSUtil::itemExists(records[0].items[at].trashPath));
        ++at;
    }
    EXPECT_TRUE(FSUtil::itemExists(selection[killAt].url)); // never touched

    // A third start finds nothing more to fold, and the record reads back from the file as it was.
    CleanHistoryStore reread(f.history->fileURL(), f.trash, f.clock);
    EXPECT_TRUE(CleanRunLog::recover(reread, journal).empty());
    EXPECT_EQ(reread.records(), records);
    EXPECT_EQ(journal.loadAll().size(), 1u);

    history->restore(records[0]);
    EXPECT_EQ(history->lastRestoreResult()->restored, 272);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(FSUtil::itemExists(selection[static_cast<std::size_t>(i)].url), i != 10) << i;
}

TEST(CleanRunLog, AFinishedRunLeavesNoProgressFile) {
    CleaningFixture f;
    const std::vector<FileItem> selection{itemFor(f.homeFile("Library/Caches/a", 100), 100),
                                          itemFor(f.homeFile("Library/Caches/b", 100), 100)};
    ASSERT_TRUE(f.engine()->execute(selection, DeletionMode::trash));
    EXPECT_TRUE(runFiles(f).empty());
    ASSERT_EQ(f.history->records().size(), 1u);
    EXPECT_FALSE(f.history->records()[0].interrupted);
    // The journal line and the history record name the same run.
    EXPECT_EQ(f.journal.journal().loadAll().at(0).id, f.history->records()[0].id);
}

TEST(CleanRunLog, ReadsWhatARunWroteAndPassesOverALineCutShort) {
    const std::string text =
        R"({"mode":"trash","run":"6F9619FF-8B86-D011-B42D-00C04FC964FF","start":"2026-12-01T10:00:00Z","total":5})"
        "\n"
        R"({"originalPath":"/h/a","s":"removed","size":10,"trashPath":"/t/a"})"
        "\n"
        R"({"s":"changed"})"
        "\n"
        R"({"originalPath":"/h/b","s":"removed","size":5})" // deleted for good: no Trash path
        "\n"
        R"({"s":"failed"})"
        "\n"
        R"({"journaled":true})"
        "\n"
        R"({"originalPath":"/h/c","s":"remo)";
    const auto run = CleanRunLog::read(text);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->id.toString(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(run->total, 5);
    EXPECT_EQ(run->removed, 2);
    EXPECT_EQ(run->skipped, 1);
    EXPECT_EQ(run->failed, 1);
    EXPECT_EQ(run->bytes, 15);
    ASSERT_EQ(run->moved.size(), 1u);
    EXPECT_EQ(run->moved[0].trashPath, "/t/a");
    EXPECT_TRUE(run->journaled);
    EXPECT_FALSE(run->ended);
    EXPECT_FALSE(CleanRunLog::read("garbage\n"));
}

TEST(CleanRunLog, ARunStillGoingIsLeftAlone) {
    CleaningFixture f;
    CleanRunLog running(CleanRunLog::folderFor(f.history->fileURL()), Uuid::make(), f.clock->now(),
                        DeletionMode::trash, 3);
    ASSERT_TRUE(running.isOpen());
    running.removed("/h/a", std::string("/t/a"), 10);
    EXPECT_TRUE(CleanRunLog::recover(*f.history, f.journal.journal()).empty());
    EXPECT_TRUE(FSUtil::itemExists(running.path()));
    EXPECT_TRUE(f.journal.journal().loadAll().empty());
}
