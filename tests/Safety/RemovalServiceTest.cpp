/*
 * Runs the removal service over real files in a temporary folder, with a fake Trash, clock and
 * tool runner, and checks what becomes of each item. The usual path is to create a file, record
 * its identity as a scan would, alter something, then run a request and compare the report, the
 * disk, the Trash and the journal. Identity has to be recorded before the alteration, or there is
 * no difference to notice. The outcome rule is tested separately on reports built by hand, since
 * it needs no files.
 */
#include "Safety/RemovalService.h"

#include "Core/Clock.h"
#include "Platform/fake/FakeTrash.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace nerul;
namespace fs = std::filesystem;

namespace {

// One self-contained world per instance. The temporary folder is declared first because the home,
// Trash and journal are initialized from it, and members are initialized in declaration order.
struct Fixture {
    test::TempDir t;
    test::ScopedSettings settings;
    test::ScopedLanguage language{"en"};
    std::string home = t.dir("home");
    std::shared_ptr<FakeTrash> trash = std::make_shared<FakeTrash>(t.dir("trash"));
    std::shared_ptr<OperationJournal> journal = std::make_shared<OperationJournal>(t / "journal.jsonl");
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Any command without a scripted answer exits with 1, which is what lsof returns when it has
    // nothing to list. No real process is started.
    std::shared_ptr<ScriptedToolRunner> lsof = [] {
        auto r = std::make_shared<ScriptedToolRunner>();
        r->answerOthers(ScriptedToolRunner::exited(1));
        return r;
    }();

    // Builds a new service on each call, with the same gate for the validator and the file system.
    // Trash, journal and clock are shared between calls, so records pile up and a failure set on
    // the Trash also reaches later runs.
    RemovalService service() const {
        const PathSafetyValidator gate(home, SafetyScope::clean, settings.ptr());
        return RemovalService(ExecutionValidator(gate, SQLiteSafetyGuard(lsof)),
                              std::make_shared<DefaultSafeFileSystem>(gate, trash), journal, clock);
    }
    // An item as a scan records it: its identity taken now.
    RemovalItem found(const std::string& path, std::int64_t size = 10) const {
        // The size is whatever the caller says, not the file's length. Totals in these tests
        // therefore count 10 per item by default, even for files of 1 or 100 bytes.
        return {path, FileIdentity::of(path), size};
    }
    // The summary is made from the finished report, so the journal's text can be compared with the
    // count the report gives.
    static RemovalService::Journaling journaling() {
        return {OperationType::clean,
                [](const RemovalReport& r) { return std::to_string(r.removed) + " removed"; }};
    }
};

// Turns a status into text so that a failed comparison prints words. The return after the switch
// serves values outside the enumerators.
const char* name(RemovalStatus s) {
    switch (s) {
    case RemovalStatus::removed:
        return "removed";
    case RemovalStatus::skipped:
        return "skipped";
    case RemovalStatus::changed:
        return "changed";
    case RemovalStatus::failed:
        return "failed";
    }
    return "?";
}

} // namespace

TEST(RemovalService, EachItemEndsAsItsStateSinceTheScanSays) {
    // The function make creates the item and returns its path; change then acts after the identity
    // was taken. inTrash defaults to false, so just the cases that expect a move spell it out.
    struct Case {
        const char* what;
        RemovalStatus expected;
        std::function<std::string(Fixture&)> make;
        std::function<void(Fixture&, const std::string&)> change;
        bool inTrash = false;
    };
    auto file = [](Fixture& f) { return f.t.file("home/.cache/app/log.txt", 100); };
    auto folder = [](Fixture& f) {
        f.t.file("home/.cache/app/inner/x", 1);
        return f.t / "home/.cache/app";
    };
    auto nothing = [](Fixture&, const std::string&) {};
    // Files and folders are held to different rules. A file counts as changed when it grows or
    // when only its modification time differs, while a folder may change inside and still be
    // removed. An item that is gone is skipped, but one replaced by another kind is changed.
    const Case cases[] = {
        {"unchanged file", RemovalStatus::removed, file, nothing, true},
        {"folder whose contents changed", RemovalStatus::removed, folder,
         [](Fixture& f, const std::string&) {
             // Both edits happen below "inner": a new entry there updates the modification time of
             // "inner", not that of "app", which is the item being removed.
             f.t.file("home/.cache/app/inner/new", 5);
             std::ofstream(f.t / "home/.cache/app/inner/x", std::ios::app) << "more";
         },
         true},
        {"refused by the gate", RemovalStatus::skipped,
         [](Fixture& f) { return f.t.file("home/.ssh/id_rsa", 10); }, nothing},
        {"gone since the scan", RemovalStatus::skipped, file,
         [](Fixture&, const std::string& p) { fs::remove(p); }},
        {"file replaced by a folder", RemovalStatus::changed, file,
         [](Fixture&, const std::string& p) {
             fs::remove(p);
             fs::create_directory(p);
         }},
        {"log appended to after the scan", RemovalStatus::changed, file,
         [](Fixture&, const std::string& p) { std::ofstream(p, std::ios::app) << "one more line\n"; }},
        {"file rewritten in place, same size", RemovalStatus::changed, file,
         [](Fixture&, const std::string& p) { test::setModificationTime(p, 1'000'000); }},
        {"the Trash fails", RemovalStatus::failed, file,
         [](Fixture& f, const std::string&) { f.trash->setFailure(AppError::ioFailure("full")); }},
    };
    for (const auto& c : cases) {
        // A new fixture for each case keeps the Trash and journal counts below from including
        // earlier cases.
        Fixture f;
        const std::string path = c.make(f);
        // Has to stand between make and change: taken later, the identity would describe the
        // altered item and the run would see no difference.
        const RemovalItem item = f.found(path);
        c.change(f, path);
        // Read after the change, so the item deleted since the scan is expected to be absent
        // although it did not reach the Trash. symlink_status looks at the path itself and does
        // not follow a link.
        const bool existed = fs::exists(fs::symlink_status(path));
        RemovalService::Request request;
        request.items = {item};
        const RemovalReport report = f.service().run(request);
        ASSERT_EQ(report.outcomes.size(), 1u) << c.what;
        EXPECT_STREQ(name(report.outcomes[0].status), name(c.expected)) << c.what;
        // A reason is given exactly when the item was not removed.
        EXPECT_EQ(report.outcomes[0].reason.empty(), c.expected == RemovalStatus::removed) << c.what;
        EXPECT_EQ(f.trash->moves().size(), c.inTrash ? 1u : 0u) << c.what;
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), existed && !c.inTrash) << c.what;
        // The 10 is the size recorded by found, not the 100 bytes written to the file.
        EXPECT_EQ(report.bytes, c.inTrash ? 10 : 0) << c.what;
        EXPECT_TRUE(f.journal->loadAll().empty()) << c.what; // no journaling asked
    }
}

TEST(RemovalService, OneRecordPerRunWithTheSameOutcomeRuleForEveryCaller) {
    Fixture f;
    // Runs one request and checks the newest record against the report and the clock. It returns
    // the whole journal, which grows by one record per call because the fixture is shared: 1, 2,
    // 3, then 4.
    const auto run = [&](std::vector<RemovalItem> items, DeletionMode mode = DeletionMode::trash) {
        RemovalService::Request request;
        request.items = std::move(items);
        request.mode = mode;
        request.journaling = Fixture::journaling();
        // Each item takes five seconds on the fake clock.
        request.progress = [&](int, int) { f.clock->advance(5); };
        // The clock moves only through the progress callback, so the end time matches just if it
        // is taken after the last progress call.
        const Date start = f.clock->now();
        const RemovalReport report = f.service().run(request);
        const auto records = f.journal->loadAll();
        EXPECT_EQ(records.back().startTime, start);
        EXPECT_EQ(records.back().endTime, f.clock->now());
        EXPECT_EQ(records.back().type, OperationType::clean);
        EXPECT_EQ(records.back().targetCount, report.removed);
        EXPECT_EQ(records.back().summary, std::to_string(report.removed) + " removed");
        return records;
    };

    auto records = run({f.found(f.t.file("home/a", 1)), f.found(f.t.file("home/b", 1))});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, OperationOutcome::completed);
    EXPECT_EQ(records[0].totalBytes, 20);
    // Two items cause three progress calls, one before each item and a final one when all are
    // done: 3 times 5 seconds is 15.
    EXPECT_EQ(records[0].endTime - records[0].startTime, std::chrono::seconds(15));

    // The identity is taken while the file exists, then the file goes. The same item is reused
    // below as one that is always skipped.
    const std::string gone = f.t.file("home/c", 1);
    const RemovalItem goneItem = f.found(gone);
    fs::remove(gone);
    records = run({f.found(f.t.file("home/d", 1)), goneItem}, DeletionMode::permanent);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].result, OperationOutcome::partial);
    EXPECT_FALSE(fs::exists(f.t / "home/d"));
    EXPECT_EQ(f.trash->moves().size(), 2u); // deleted for good, not moved

    // Nothing went because the one item was gone: left alone, so partial; failed only when removals fail.
    records = run({goneItem});
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].result, OperationOutcome::partial);
    EXPECT_EQ(records[2].targetCount, 0);

    // The failure stays set on the shared Trash. With one item failed, one skipped and none
    // removed, the run counts as failed; a single removal would have made it partial.
    f.trash->setFailure(AppError::ioFailure("full"));
    records = run({f.found(f.t.file("home/e", 1)), goneItem});
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3].result, OperationOutcome::failed);
    EXPECT_EQ(records[3].targetCount, 0);
    EXPECT_TRUE(fs::exists(f.t / "home/e"));
}

TEST(RemovalService, TheOutcomeRuleReadsWhatBecameOfTheItems) {
    using S = RemovalStatus;
    struct Case {
        std::vector<S> items;
        OperationOutcome expected;
        RemovalVerdict verdict;
    };
    // With something removed, any other status makes the run partial. With nothing removed, one
    // failure is enough for failed, and skipped or changed items alone give partial. An empty run
    // is completed.
    const Case cases[] = {
        {{}, OperationOutcome::completed, RemovalVerdict::completed},
        {{S::removed, S::removed}, OperationOutcome::completed, RemovalVerdict::completed},
        {{S::removed, S::skipped}, OperationOutcome::partial, RemovalVerdict::partial},
        {{S::removed, S::failed}, OperationOutcome::partial, RemovalVerdict::partial},
        {{S::skipped, S::skipped, S::skipped}, OperationOutcome::partial, RemovalVerdict::partial},
        {{S::changed, S::skipped}, OperationOutcome::partial, RemovalVerdict::partial},
        {{S::failed, S::failed}, OperationOutcome::failed, RemovalVerdict::failed},
        {{S::skipped, S::failed}, OperationOutcome::failed, RemovalVerdict::failed},
    };
    for (const auto& c : cases) {
        RemovalReport report;
        CleanResult result;
        report.total = c.items.size();
        for (S s : c.items) {
            // Feeds the same outcome to the report and to the page's result, so the two readings
            // below start from equal input.
            report.outcomes.push_back({s, s == S::removed ? "" : "why", {}});
            addToResult(result, "x", report.outcomes.back());
            if (s == S::removed) ++report.removed;
        }
        result.removedCount = report.removed;
        // The loop variable is a reference into the array, so subtracting the array's start gives
        // the case's index. A copy would break this.
        const auto line = ::testing::PrintToString(report.outcomes.size()) + " items, case " +
                          ::testing::PrintToString(&c - cases);
        EXPECT_EQ(report.outcome(), c.expected) << line;
        // The page's reading of the same run agrees with the journal's.
        EXPECT_EQ(result.verdict(), c.verdict) << line;
        // Cancellation overrides what the items say, even for an empty run or one where everything
        // was removed.
        report.cancelled = true;
        EXPECT_EQ(report.outcome(), OperationOutcome::cancelled) << line;
    }
}

TEST(RemovalService, AStopBetweenItemsKeepsWhatWasDoneAndJournalsItAsCancelled) {
    Fixture f;
    std::stop_source stop;
    RemovalService::Request request;
    for (const char* n : {"home/a", "home/b", "home/c"})
        request.items.push_back(f.found(f.t.file(n, 1)));
    request.stop = stop.get_token();
    std::vector<int> seen;
    // Progress reports how many items are finished before the next one starts. The stop asked for
    // at 1 comes when "a" is done and "b" is about to be handled; "b" is still completed, and the
    // stop takes effect before "c".
    request.progress = [&](int done, int) {
        seen.push_back(done);
        if (done == 1) stop.request_stop(); // while the second item is handled
    };
    request.journaling = Fixture::journaling();
    const RemovalReport report = f.service().run(request);
    EXPECT_TRUE(report.cancelled);
    // The item that was not reached gets no outcome at all, so the list is shorter than the
    // request.
    EXPECT_EQ(report.outcomes.size(), 2u);
    EXPECT_EQ(seen, (std::vector<int>{0, 1})); // no final (total, total)
    EXPECT_FALSE(fs::exists(f.t / "home/a"));
    EXPECT_FALSE(fs::exists(f.t / "home/b"));
    EXPECT_TRUE(fs::exists(f.t / "home/c"));
    const auto records = f.journal->loadAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, OperationOutcome::cancelled);
    // The record counts what was removed before the stop, so a cancelled run does not read as one
    // that did nothing.
    EXPECT_EQ(records[0].targetCount, 2);
}

TEST(RemovalService, TheCallersCheckSettlesAnItemBeforeTheGate) {
    Fixture f;
    RemovalService::Request request;
    request.items = {f.found(f.t.file("home/running", 1)), f.found(f.t.file("home/own", 1), 7),
                     f.found(f.t.file("home/plain", 1))};
    // Returning an outcome settles the item and the service leaves its file alone; returning
    // nothing hands it on to the normal checks. The three items take one route each.
    request.preCheck = [](std::size_t index, const RemovalItem&) -> std::optional<RemovalOutcome> {
        if (index == 0) return RemovalOutcome::skipped("in use");
        if (index == 1) return RemovalOutcome::removed(); // the caller removed it its own way
        return std::nullopt;
    };
    const RemovalReport report = f.service().run(request);
    EXPECT_EQ(report.outcomes[0].reason, "in use");
    EXPECT_TRUE(fs::exists(f.t / "home/running"));
    EXPECT_TRUE(fs::exists(f.t / "home/own")); // not the service's to move
    // An item the caller reports as removed counts like one the service moved: "own" and "plain"
    // make 2, and their recorded sizes 7 and 10 make 17. The skipped item turns the run partial.
    EXPECT_EQ(report.removed, 2);
    EXPECT_EQ(report.bytes, 17);
    EXPECT_EQ(report.outcome(), OperationOutcome::partial);
    EXPECT_EQ(f.trash->moves().size(), 1u);
}

TEST(RemovalService, AnItemSwappedForALinkSaysItChangedSinceTheScan) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> swap;
    };
    const Case cases[] = {
        // The item itself became a link to a protected place: it is not the item the scan found, and the
        // gate's verdict on where the link leads is not the reason it stays.
        {"the item became a link",
         [](Fixture& f) {
             // The folder is deleted and a link takes its name, so the recorded path still exists
             // but leads into ".ssh".
             fs::remove_all(f.t / "home/.cache/app");
             f.t.symlink("home/.cache/app", f.t.dir("home/.ssh"));
         }},
        // A folder on the way became a link to a folder outside that holds an item of the same name.
        {"its folder became a link",
         [](Fixture& f) {
             // The original folder survives under ".cache-moved". The recorded path now reaches
             // "elsewhere/app", which has the same name and kind, so only its identity tells it
             // from the scanned item.
             fs::rename(f.t / "home/.cache", f.t / "home/.cache-moved");
             f.t.file("elsewhere/app/x", 1);
             f.t.symlink("home/.cache", f.t / "elsewhere");
         }},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.t.file("home/.cache/app/x", 1);
        const RemovalItem item = f.found(f.t / "home/.cache/app");
        c.swap(f);
        // Both modes can run on one fixture because neither may remove anything; the second starts
        // from the same disk state as the first.
        for (const DeletionMode mode : allDeletionModes) {
            RemovalService::Request request;
            request.items = {item};
            request.mode = mode;
            const RemovalReport report = f.service().run(request);
            ASSERT_EQ(report.outcomes.size(), 1u) << c.what;
            EXPECT_STREQ(name(report.outcomes[0].status), "changed") << c.what;
            // The exact wording depends on the fixture's language being "en", and the message
            // starts with the item's last path component.
            EXPECT_EQ(report.outcomes[0].reason,
                      "app changed before execution. It was skipped automatically to avoid mistakes.")
                << c.what;
            // On the page's side the item belongs in the list of changed items and not also among
            // the skipped ones.
            CleanResult result;
            addToResult(result, "app", report.outcomes[0]);
            EXPECT_EQ(result.changedBeforeExecution.size(), 1u) << c.what;
            EXPECT_TRUE(result.skipped.empty()) << c.what;
        }
        EXPECT_TRUE(f.trash->moves().empty()) << c.what;
        // Needed beside the Trash check, which would not notice a permanent delete. Since the link
        // is not followed, the first case asks whether the link itself is still there, not its
        // target.
        EXPECT_TRUE(fs::exists(fs::symlink_status(f.t / "home/.cache/app"))) << c.what;
    }
}
