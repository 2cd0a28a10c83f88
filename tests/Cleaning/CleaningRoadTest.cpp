// One cleaning request from end to end on a fixture home: scan with the user cache rule, select, execute
// into the Trash, journal, history, restore.

#include "Cleaning/CleanRuleRegistry.h"
#include "Cleaning/rules/UserCacheRule.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"
#include "Core/Format.h"

#include <gtest/gtest.h>

using namespace nerul;
using namespace nerul::test;

// Drives one engine through a whole clean and checks each stage against the same numbers: 2 items
// and 16000 bytes. The items of the completed scan become the selection for execute, whose result
// is then compared with the folder contents, the journal line and the history record. The steps
// depend on one another: the history record exists after the main queue is drained, and restoring
// needs both that record and the moved files in the Trash.
TEST(CleaningRoad, ScanSelectExecuteRestore) {
    CleaningFixture f;
    // ~/Library/Caches: two application caches, one of an application that runs, one denied, one too small.
    for (int i = 0; i < 100; ++i)
        f.homeFile("Library/Caches/com.example.editor/blobs/b" + std::to_string(i), 100);
    // The item expected from this file is Google, the direct child of Caches, so its 6000 bytes
    // have to be summed from four levels further down.
    f.homeFile("Library/Caches/Google/Chrome/Default/Cache/data_1", 6000);
    f.homeFile("Library/Caches/com.example.player/x", 5000);
    f.homeFile("Library/Caches/com.apple.Safari/x", 5000);
    f.homeFile("Library/Caches/tiny.bin", 100);
    // The identifier equals the folder name com.example.player, which is what keeps that 5000-byte
    // folder out of the findings.
    f.apps->add("com.example.player", "Player");

    auto engine = f.engine(CleanRuleRegistry::of({std::make_shared<UserCacheRule>()}));

    // Scan.
    auto stream = engine->scan();
    const auto all = collect(stream);
    const auto events = describeAll(withoutScanning(all));
    const std::string caches = f.homePath("Library/Caches");
    // Sizes come from the fixture: 100 files of 100 bytes make 10000 for the editor, one file
    // makes 6000 for Google, and progress shows both as 2 items and 16000 bytes. The player,
    // Safari and tiny.bin entries must leave no line.
    const std::vector<std::string> expected{
        "started",
        "log:Scan started",
        "phase:usercache",
        "log:Scanning User & Application Cache",
        "found:Google:6000:usercache",
        "found:com.example.editor:10000:usercache",
        "log:Found com.example.editor (" + Format::byteCounter().string(10000) + ") in " + caches,
        "progress:2:16000",
        "log:Completed User & Application Cache in 0.0s",
        "progress:2:16000",
        "completed:1",
    };
    // Entries come in listing order; compare the two found lines as a set.
    ASSERT_EQ(events.size(), expected.size());
    // Events 0 to 3 have a fixed order. The sizes asserted equal just before keep the iterator
    // arithmetic and the indices below in range.
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 4),
              std::vector<std::string>(expected.begin(), expected.begin() + 4));
    EXPECT_EQ((std::set<std::string>{events[4], events[5]}),
              (std::set<std::string>{expected[4], expected[5]}));
    // From index 6 the order is fixed again, because the log line comes after both found events
    // whichever was listed first.
    EXPECT_EQ(std::vector<std::string>(events.begin() + 6, events.end()),
              std::vector<std::string>(expected.begin() + 6, expected.end()));
    // The walk of the 100-file folder reported progress, between the rule's start and its findings.
    const auto scanning = std::find_if(all.begin(), all.end(), [](const ScanEvent& e) {
        return std::holds_alternative<ScanEvents::Scanning>(e);
    });
    // An assertion that ends the test, since the iterator is dereferenced next.
    ASSERT_NE(scanning, all.end());
    // Progress text is the rule's title, a dash and a path that starts at the item's own folder.
    // Just the prefix is compared, as the file being visited at the time of a report depends on
    // listing order.
    EXPECT_TRUE(std::get<ScanEvents::Scanning>(*scanning).path.starts_with(
        "User & Application Cache \u2014 com.example.editor/blobs/b"));
    const auto phase = std::find_if(all.begin(), all.end(), [](const ScanEvent& e) {
        return std::holds_alternative<ScanEvents::Phase>(e);
    });
    const auto firstFound = std::find_if(all.begin(), all.end(), [](const ScanEvent& e) {
        return std::holds_alternative<ScanEvents::Found>(e);
    });
    // Iterators into one vector compare by position. A missing Phase event would leave phase at
    // all.end() and fail here.
    EXPECT_LT(phase, scanning);
    EXPECT_LT(scanning, firstFound);

    // Select everything found.
    const auto& result = std::get<ScanEvents::ScanCompleted>(all.back()).result;
    EXPECT_EQ(result.totalReclaimable(), 16000);
    // Execution takes a flat list, so the items of the candidates are copied together with what
    // the scan recorded about them.
    std::vector<FileItem> selection;
    for (const auto& c : result.candidates)
        selection.insert(selection.end(), c.items.begin(), c.items.end());

    // Execute into the Trash.
    const auto cleaned = engine->execute(selection, DeletionMode::trash);
    ASSERT_TRUE(cleaned);
    // In trash mode, bytes moved into the Trash count as freed.
    EXPECT_EQ(cleaned->freedBytes, 16000);
    EXPECT_EQ(cleaned->removedCount, 2);
    EXPECT_TRUE(cleaned->skipped.empty() && cleaned->failed.empty() &&
                cleaned->changedBeforeExecution.empty());
    EXPECT_FALSE(FSUtil::itemExists(caches + "/Google"));
    EXPECT_FALSE(FSUtil::itemExists(caches + "/com.example.editor"));
    // The running application's folder and the denied one were not in the selection, so they must
    // survive untouched.
    EXPECT_TRUE(FSUtil::itemExists(caches + "/com.example.player/x"));
    EXPECT_TRUE(FSUtil::itemExists(caches + "/com.apple.Safari/x"));

    // The journal line.
    const std::string line = readFile(f.journal.path());
    // One execution writes one line. The count also proves the text is not empty, which the substr
    // call below needs when it cuts off the newline.
    ASSERT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    const auto record = OperationRecord::fromJournalLine(line.substr(0, line.size() - 1));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->type, OperationType::clean);
    EXPECT_EQ(record->result, OperationOutcome::completed);
    EXPECT_EQ(record->targetCount, 2);
    EXPECT_EQ(record->totalBytes, 16000);
    EXPECT_EQ(record->summary, "clean: 2 removed, 0 skipped, 0 failed");
    // Parsing back would not show how the record is spelled on disk, so the raw key and value are
    // checked too.
    EXPECT_NE(line.find(R"("summary":"clean: 2 removed, 0 skipped, 0 failed")"), std::string::npos) << line;

    // The history record, made on the main queue.
    f.mainQueue.drain();
    // This is a copy, so records[0] stays usable while restore takes the record out of the
    // history.
    const auto records = f.history->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mode, "trash");
    EXPECT_EQ(records[0].freedBytes, 16000);
    ASSERT_EQ(records[0].items.size(), 2u);
    for (const auto& item : records[0].items) {
        EXPECT_TRUE(FSUtil::isPathInside(item.originalPath, caches));
        // Each item keeps its own name in the Trash: Google goes to files/Google.
        EXPECT_EQ(item.trashPath,
                  f.trash->homeTrash() + "/files/" + FSUtil::lastPathComponent(item.originalPath));
    }
    // The history file on disk must already hold the same records as memory.
    EXPECT_EQ(CleanHistoryStore::decode(readFile(f.history->fileURL())), records);

    // Restore: everything back in place, the record gone.
    f.history->restore(records[0]);
    // The 2 and the 16000 match removedCount and freedBytes from the execution.
    EXPECT_EQ(f.history->lastRestoreResult(), (CleanHistoryStore::RestoreResult{2, 0, 16000}));
    // Fixture files are filled with 'x', so this proves the contents came back and not just the
    // name.
    EXPECT_EQ(readFile(caches + "/Google/Chrome/Default/Cache/data_1"), std::string(6000, 'x'));
    EXPECT_EQ(FSUtil::children(caches + "/com.example.editor/blobs").size(), 100u);
    EXPECT_TRUE(f.history->records().empty());
    // Items are moved back rather than copied, so nothing stays behind in the Trash.
    EXPECT_TRUE(FSUtil::children(f.trash->homeTrash() + "/files").empty());
}
