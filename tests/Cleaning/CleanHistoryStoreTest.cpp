// The clean history: its file, its ten-record limit, and restoring runs from the Trash.

#include "CleaningFixture.h"
#include "Core/FSUtil.h"
#include "Core/Utf8.h"
#include "Platform/fake/FakeTrash.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

using namespace nerul;
using namespace nerul::test;

namespace {

using Store = CleanHistoryStore;

// Each record gets a new identifier, so two records made with the same arguments still differ. The
// file format test shows that a record whose last field is false writes no key for it.
Store::Record makeRecord(std::int64_t freed, Date date, std::vector<Store::TrashedItem> items = {}) {
    return Store::Record{Uuid::make(), date, freed, "trash", std::move(items), false};
}

std::string fileOf(const std::vector<Store::Record>& records) {
    return Store::encode(records);
}

// Moves a file made below the fixture home to the fixture's Trash; (original, trashed).
std::pair<std::string, std::string> trashed(CleaningFixture& f, const std::string& relative,
                                            std::size_t size) {
    const std::string original = f.homeFile(relative, size);
    auto moved = f.trash->moveToTrash(original);
    // An EXPECT and not an ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function that returns a pair. If the move fails, the test goes on with an empty trash path.
    EXPECT_TRUE(moved);
    return {original, moved ? *moved : std::string()};
}

} // namespace

TEST(CleanHistoryStore, FileFormat) {
    const Uuid recordId = *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const Uuid itemId = *Uuid::parse("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
    const Store::Record record{
        recordId,
        dateFromSeconds(1'740'821'400),
        9000,
        "trash",
        {{itemId, "/home/u/Library/Caches/a b", "/home/u/.local/share/Trash/files/a b", 9000}},
        false};
    const std::string text = Store::encode({record});
    // Compared as exact text: keys in alphabetical order, no spaces, slashes unescaped, and the
    // date in UTC to the whole second. 1,740,821,400 seconds is 09:30:00 on 1 March 2025. A change
    // in any of these alters the files that users already have.
    EXPECT_EQ(
        text,
        R"([{"date":"2025-03-01T09:30:00Z","freedBytes":9000,"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
        R"("items":[{"id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","originalPath":"/home/u/Library/Caches/a b",)"
        R"("size":9000,"trashPath":"/home/u/.local/share/Trash/files/a b"}],"mode":"trash"}])");
    EXPECT_EQ(Store::decode(text), (std::vector<Store::Record>{record}));
    // Identifiers are read in either case.
    auto lower = text;
    // Only the first group is changed, so the identifier is in mixed case and must still equal the
    // original.
    lower.replace(lower.find("6F9619FF"), 8, "6f9619ff");
    EXPECT_EQ(Store::decode(lower)->at(0).id, recordId);
}

// decode() is the strict reader: one part that does not fit makes the whole text fail. The store's
// own loading, tested next, is more forgiving and keeps the records that can be read.
TEST(CleanHistoryStore, UnreadableFilesGiveAnEmptyHistory) {
    const std::string good =
        R"({"date":"2025-03-01T09:30:00Z","freedBytes":1,"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","items":[],"mode":"trash"})";
    // Changes one part of a good record and wraps it in an array. The text to replace must occur
    // in it: otherwise find() returns npos and replace() throws.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return "[" + s + "]";
    };
    // Covers text that is not a complete JSON array, and then single faults in an otherwise good
    // record: a wrong type, a missing key, a size that is not whole, a malformed identifier. Dates
    // are held to one form, so a fraction of a second, a numeric offset and a space in place of
    // the T are each refused.
    const std::string cases[] = {
        "",
        "not json",
        "{}",
        "[" + good + ",",
        "[" + good + ",1]",
        with(R"("mode":"trash")", R"("mode":1)"),
        with(R"(,"mode":"trash")", ""),
        with(R"("items":[])", R"("items":{})"),
        with(R"("items":[])",
             R"("items":[{"id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","originalPath":"/a","size":1}])"),
        with(
            R"("items":[])",
            R"("items":[{"id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","originalPath":"/a","size":1.5,"trashPath":"/t"}])"),
        with("2025-03-01T09:30:00Z", "2025-03-01T09:30:00.5Z"),
        with("2025-03-01T09:30:00Z", "2025-03-01T09:30:00+00:00"),
        with("2025-03-01T09:30:00Z", "2025-03-01 09:30:00Z"),
        with(R"("freedBytes":1)", R"("freedBytes":"1")"),
        with("6F9619FF-8B86-D011-B42D-00C04FC964FF", "not-a-uuid"),
    };
    for (const auto& text : cases)
        EXPECT_FALSE(Store::decode(text)) << text;
    // The unchanged record reads, so each failure above comes from its one change. An empty array
    // is a valid history with no runs, which is different from a failed read.
    EXPECT_EQ(Store::decode("[" + good + "]")->size(), 1u);
    EXPECT_EQ(Store::decode("[]")->size(), 0u);
}

TEST(CleanHistoryStore, ADamagedFileKeepsWhatReadsAndIsKeptAsideBeforeItIsWrittenOver) {
    std::vector<Store::Record> three;
    // Dates fall by a minute from record to record, so the list is newest first, as the store
    // keeps it. Paths carry the record's number, which lets the cases below aim at one record or
    // item.
    for (int i = 0; i < 3; ++i)
        three.push_back(
            makeRecord(i + 1, dateFromSeconds(1'700'000'000 - i * 60),
                       {{Uuid::make(), "/h/a" + std::to_string(i), "/t/a" + std::to_string(i), 1},
                        {Uuid::make(), "/h/b" + std::to_string(i), "/t/b" + std::to_string(i), 2}}));
    const std::string whole = fileOf(three);
    const auto without = [&](std::vector<std::size_t> dropped) {
        std::vector<Store::Record> out;
        for (std::size_t i = 0; i < three.size(); ++i)
            if (std::find(dropped.begin(), dropped.end(), i) == dropped.end()) out.push_back(three[i]);
        return out;
    };
    // Replaces only the first occurrence, which is enough because each text it is given belongs to
    // one record.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = whole;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const std::string secondRecord = three[1].id.toString();
    // An item that cannot be read costs only itself: the record stays with its other item, and its
    // freed bytes are not worked out again.
    auto oneItemLess = three;
    oneItemLess[0].items.erase(oneItemLess[0].items.begin());
    // Damage is contained in the smallest part that can be dropped. Trailing garbage costs no
    // record, a bad identifier costs its record, and a bad item only the item. The cut falls
    // inside the third record's second item, and there the whole record goes, although its first
    // item was complete.
    const struct {
        const char* what;
        std::string text;
        std::vector<Store::Record> expected;
    } cases[] = {
        {"a line of garbage after the array", whole + "\n<<garbage>>\n", three},
        {"a record that does not read", replaced("\"id\":\"" + secondRecord + "\"", "\"id\":7"),
         without({1})},
        {"an item that does not read", replaced(R"("originalPath":"/h/a0",)", ""), oneItemLess},
        {"the file cut short in the last record", whole.substr(0, whole.find("/t/b2")), without({2})},
        {"not JSON at all", "\x01\x02 garbage", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so a copy set aside by one cannot be taken for that of
        // another.
        TempDir dir;
        const std::string path = dir.write("Nerul/clean-history.json", c.text);
        Store store(path, std::make_shared<FakeTrash>(dir / "trash"), std::make_shared<FakeClock>());
        // Loading happens in the constructor, so the checks that follow see the files as they are
        // before any new run is recorded.
        EXPECT_EQ(store.records(), c.expected);
        // The damaged file is kept as it was, and the file holds what was read, whole.
        ASSERT_TRUE(store.keptAside());
        EXPECT_NE(store.keptAside()->find("clean-history.json.bad-"), std::string::npos);
        EXPECT_EQ(readFile(*store.keptAside()), c.text);
        // The file has already been rewritten at load. Strict decode() accepts it, so the damage
        // is not met again at the next start.
        EXPECT_EQ(Store::decode(readFile(path)), c.expected);
        // The next cleanup adds its record to what was read.
        store.record(5, DeletionMode::trash, {});
        // One more than was read, also when nothing could be read: an unreadable history does not
        // stop new runs from being recorded.
        EXPECT_EQ(Store::decode(readFile(path))->size(), c.expected.size() + 1);
    }

    // A file that reads whole is not kept aside.
    TempDir dir;
    const std::string path = dir.write("Nerul/clean-history.json", whole);
    Store store(path, std::make_shared<FakeTrash>(dir / "trash"), std::make_shared<FakeClock>());
    EXPECT_EQ(store.records(), three);
    // Guards against setting a copy aside at every start, which would fill the folder with files
    // that hold nothing new.
    EXPECT_FALSE(store.keptAside());
}

TEST(CleanHistoryStore, ItemsStillInTheTrash) {
    CleaningFixture f;
    std::vector<Store::Moved> moved;
    for (const char* name : {"Library/Caches/a", "Library/Caches/b", "Library/Caches/c"}) {
        const auto [original, inTrash] = trashed(f, name, 10);
        moved.push_back({original, inTrash, 10});
    }
    f.history->record(30, DeletionMode::trash, moved);
    const auto record = f.history->records().at(0);
    // The count comes from looking at the disk, not from the record: the same unchanged copy gives
    // 3, then 2, then 0 as the trashed files disappear.
    EXPECT_EQ(Store::itemsInTrash(record), 3u);
    std::filesystem::remove(moved[1].trashPath);
    EXPECT_EQ(Store::itemsInTrash(record), 2u);
    std::filesystem::remove(moved[0].trashPath);
    std::filesystem::remove(moved[2].trashPath);
    EXPECT_EQ(Store::itemsInTrash(record), 0u);
}

TEST(CleanHistoryStore, KeepsTheTenNewestRuns) {
    TempDir dir;
    auto clock = std::make_shared<FakeClock>();
    // Nothing has made the Nerul folder yet; the store has to create it when it first writes.
    const std::string path = dir / "Nerul/clean-history.json";
    Store store(path, std::make_shared<FakeTrash>(dir / "trash"), clock);
    int changes = 0;
    store.setObserver([&] { ++changes; });
    for (int i = 1; i <= 11; ++i) {
        // The clock moves before each run, so every record has its own date and the newest one
        // equals the clock's present time.
        clock->advance(60);
        store.record(i, i % 2 ? DeletionMode::trash : DeletionMode::permanent,
                     {{"/home/u/a" + std::to_string(i), "/trash/a" + std::to_string(i), i * 10}});
    }
    // Run 11 pushes out run 1, which leaves 11 down to 2. Odd runs went to the Trash and even ones
    // were permanent, so the first two modes are those of runs 11 and 10.
    const auto records = store.records();
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records.front().freedBytes, 11);
    EXPECT_EQ(records.back().freedBytes, 2); // the oldest went first
    EXPECT_EQ(records.front().mode, "trash");
    EXPECT_EQ(records[1].mode, "permanent");
    EXPECT_EQ(records.front().date, clock->now());
    EXPECT_EQ(records.front().items.at(0).originalPath, "/home/u/a11");
    // One notice for each run. The eleventh both adds a record and drops the oldest, and still
    // notifies only once.
    EXPECT_EQ(changes, 11);
    EXPECT_EQ(Store::decode(readFile(path)), records);
    EXPECT_FALSE(store.lastRestoreResult());
}

TEST(CleanHistoryStore, LoadKeepsTheFirstTenAndRewritesTheFile) {
    TempDir dir;
    std::vector<Store::Record> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(makeRecord(i, dateFromSeconds(1'700'000'000 - i * 60)));
    // Twelve records, newest first, are more than the store itself would write. Loading keeps the
    // first ten, numbers 0 to 9, and drops the two oldest.
    const std::string path = dir.write("Nerul/clean-history.json", fileOf(twelve));
    Store store(path, std::make_shared<FakeTrash>(dir / "trash"), std::make_shared<FakeClock>());
    const std::vector<Store::Record> ten(twelve.begin(), twelve.begin() + 10);
    EXPECT_EQ(store.records(), ten);
    // The shortened list is on disk straight after loading, without waiting for the next cleanup.
    EXPECT_EQ(readFile(path), fileOf(ten));
}

TEST(CleanHistoryStore, FreeDestinationNames) {
    TempDir dir;
    dir.file("report.pdf", 1);
    dir.file("taken.pdf", 1);
    dir.file("taken 1.pdf", 1);
    dir.dir("Cache");
    dir.file("archive.tar.gz", 1);
    dir.file(".cache", 1);
    // The link's target does not exist, but its name is taken all the same. A check that follows
    // links would call the name free.
    dir.symlink("dangling", dir / "nowhere");
    struct Case {
        const char* name;
        const char* destination;
    };
    // The number goes before the last extension only, so archive.tar.gz becomes "archive.tar
    // 1.gz". The leading dot of .cache does not start an extension, so its number goes at the end.
    // For taken.pdf the number 1 is in use as well, and the search moves on to 2.
    const Case cases[] = {{"report.pdf", "report 1.pdf"}, {"taken.pdf", "taken 2.pdf"},
                          {"Cache", "Cache 1"},           {"archive.tar.gz", "archive.tar 1.gz"},
                          {".cache", ".cache 1"},         {"dangling", "dangling 1"}};
    for (const auto& c : cases)
        EXPECT_EQ(Store::freeDestination(dir / c.name), dir / c.destination) << c.name;
}

TEST(CleanHistoryStore, RestoreMovesItemsBack) {
    CleaningFixture f;
    const auto [fileOriginal, fileTrashed] = trashed(f, "Library/Caches/report.pdf", 2000);
    const std::string folder = f.homePath("Library/Caches/com.example.app");
    f.homeFile("Library/Caches/com.example.app/data/x", 3000);
    const std::string folderTrashed = *f.trash->moveToTrash(folder);
    const auto [goneOriginal, goneTrashed] = trashed(f, "Library/Logs/old/app.log", 4000);
    // Removes the parent folders of the third item, so restoring has to create both Logs and old
    // before it can move the file.
    std::filesystem::remove_all(f.homePath("Library/Logs")); // the former folder is gone
    f.homeFile("Library/Caches/report.pdf", 10);             // the former name is taken

    f.history->record(9000, DeletionMode::trash,
                      {{fileOriginal, fileTrashed, 2000},
                       {folder, folderTrashed, 3000},
                       {goneOriginal, goneTrashed, 4000}});
    // The observer is set after the run was recorded, so it counts only what the restore does.
    // Three items moved back make one notice, not three.
    int changes = 0;
    f.history->setObserver([&] { ++changes; });
    f.history->restore(f.history->records().at(0));

    // The report's own name was taken: it went back as "report 1.pdf", and the result says so.
    EXPECT_EQ(f.history->lastRestoreResult(),
              (Store::RestoreResult{3, 0, 9000, {f.homePath("Library/Caches/report 1.pdf")}}));
    // The contents tell the two files apart: 2000 bytes came back from the Trash, and the 10 bytes
    // made in the meantime are still under the old name. Restoring must not overwrite them.
    EXPECT_EQ(readFile(f.homePath("Library/Caches/report 1.pdf")), std::string(2000, 'x'));
    EXPECT_EQ(readFile(f.homePath("Library/Caches/report.pdf")).size(), 10u);
    EXPECT_TRUE(FSUtil::itemExists(folder + "/data/x"));
    EXPECT_TRUE(FSUtil::itemExists(goneOriginal)); // its folder made again
    EXPECT_TRUE(f.history->records().empty());
    // With its last record gone, the file holds an empty array; it is not deleted.
    EXPECT_EQ(readFile(f.history->fileURL()), "[]");
    EXPECT_EQ(changes, 1);
    // The Trash keeps no record of what went back.
    EXPECT_TRUE(FSUtil::children(f.trash->homeTrash() + "/info").empty());
}

TEST(CleanHistoryStore, NamesThatAreNotUtf8AreRestoredAfterARestart) {
    CleaningFixture f;
    // Three bytes here, E9, FF and FE, are not valid UTF-8, though a file name may hold them. The
    // space and the dot after the escapes also matter, because a hex escape goes on for as long as
    // hex digits follow.
    const auto [original, inTrash] = trashed(f, "Library/Caches/caf\xE9 \xFF\xFE.log", 3000);
    f.history->record(3000, DeletionMode::trash, {{original, inTrash, 3000}});

    // The file stays readable text: the names are shown with replacement characters, and their exact
    // bytes kept beside them.
    const std::string text = readFile(f.history->fileURL());
    EXPECT_TRUE(isValidUtf8(text));
    // Each bad byte became one replacement character. That text alone could not lead back to the
    // file, since different bytes all look the same in it.
    EXPECT_NE(text.find("caf\uFFFD \uFFFD\uFFFD.log"), std::string::npos);

    // A restart: a new store reads what the first one wrote, and finds the item in the Trash.
    Store reloaded(f.history->fileURL(), f.trash, f.clock);
    ASSERT_EQ(reloaded.records().size(), 1u);
    const auto item = reloaded.records()[0].items.at(0);
    EXPECT_EQ(item.originalPath, original);
    EXPECT_EQ(item.trashPath, inTrash);
    reloaded.restore(reloaded.records()[0]);
    EXPECT_EQ(reloaded.lastRestoreResult(), (Store::RestoreResult{1, 0, 3000}));
    EXPECT_EQ(readFile(original), std::string(3000, 'x'));
    EXPECT_TRUE(reloaded.records().empty());

    // A file from before the exact bytes were kept still loads, with its readable text as the path.
    const auto older = Store::decode(
        R"([{"date":"2025-03-01T09:30:00Z","freedBytes":1,"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
        R"("items":[{"id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","originalPath":"/h/caf\uFFFD",)"
        R"("size":1,"trashPath":"/t/caf\uFFFD"}],"mode":"trash"}])");
    ASSERT_TRUE(older);
    EXPECT_EQ(older->at(0).items.at(0).originalPath, "/h/caf\uFFFD");
}

TEST(CleanHistoryStore, RestoreMovesOnlyTheEntryTheRunLeft) {
    CleaningFixture f;
    // 1. Moved, then the Trash emptied: nothing to move back, nothing made.
    const auto [emptied, emptiedTrashed] = trashed(f, "Library/Caches/emptied/x", 1000);
    std::filesystem::remove_all(emptiedTrashed);
    std::filesystem::remove_all(f.homePath("Library/Caches/emptied"));
    // 2. Moved, the Trash emptied, and another item of the same name trashed since.
    const auto [first, firstTrashed] = trashed(f, "Library/Caches/a/cache.bin", 2000);
    std::filesystem::remove(firstTrashed);
    // Without this, the leftover info file could keep the name cache.bin in use, and the second
    // file would go to a different place in the Trash.
    std::filesystem::remove(f.trash->homeTrash() + "/info/cache.bin.trashinfo");
    const auto [other, otherTrashed] = trashed(f, "Documents/cache.bin", 3000);
    // The case depends on both files having had the same trash path. Only the original path that
    // the Trash recorded then tells whose entry it is.
    ASSERT_EQ(otherTrashed, firstTrashed);
    // 3. A Trash that never named a new location.
    const std::string inPlace = f.homeFile("Library/Caches/in-place", 4000);
    // 4. An item the Trash holds, but whose folder cannot be made again (a file is in the way).
    const auto [blocked, blockedTrashed] = trashed(f, "Library/Caches/blocked/sub/item", 5000);
    std::filesystem::remove_all(f.homePath("Library/Caches/blocked"));
    f.homeFile("Library/Caches/blocked", 1);

    // The third entry has its original path as its trash path too. Taking that as an item to
    // restore would find its own name in use and move it to "in-place 1".
    f.history->record(15000, DeletionMode::trash,
                      {{emptied, emptiedTrashed, 1000},
                       {first, firstTrashed, 2000},
                       {inPlace, inPlace, 4000},
                       {blocked, blockedTrashed, 5000}});
    const auto record = f.history->records().at(0);
    f.history->restore(record);

    // None of the four moves, so the result shows no items restored, four not restored and no
    // bytes.
    EXPECT_EQ(f.history->lastRestoreResult(), (Store::RestoreResult{0, 4, 0}));
    EXPECT_FALSE(FSUtil::itemExists(f.homePath("Library/Caches/emptied")));
    EXPECT_FALSE(FSUtil::itemExists(first));       // the other item was not moved there
    EXPECT_TRUE(FSUtil::itemExists(otherTrashed)); // it stays in the Trash
    EXPECT_TRUE(FSUtil::itemExists(inPlace));      // left where it is, not renamed
    EXPECT_FALSE(FSUtil::itemExists(f.homePath("Library/Caches/in-place 1")));
    // Only the item still in the Trash stays in the record, for another attempt.
    ASSERT_EQ(f.history->records().size(), 1u);
    EXPECT_EQ(f.history->records()[0].id, record.id);
    // Items that can no longer be restored leave the record, while the blocked one might still
    // work later. The record keeps its identifier, so the user sees the same run with fewer items.
    ASSERT_EQ(f.history->records()[0].items.size(), 1u);
    EXPECT_EQ(f.history->records()[0].items[0].originalPath, blocked);

    // With the file out of the way the folders can be made, and the second attempt succeeds. The
    // 5000 bytes reported are the item's own size, not the record's 15000.
    std::filesystem::remove(f.homePath("Library/Caches/blocked"));
    f.history->restore(f.history->records()[0]);
    EXPECT_EQ(f.history->lastRestoreResult(), (Store::RestoreResult{1, 0, 5000}));
    EXPECT_TRUE(FSUtil::itemExists(blocked));
    EXPECT_TRUE(f.history->records().empty());
}

TEST(CleanHistoryStore, RestoreOfEmptyOrForgottenRecords) {
    CleaningFixture f;
    f.history->record(0, DeletionMode::permanent, {});
    f.history->restore(f.history->records().at(0));
    // Restoring a run without items moves nothing and counts nothing as failed. The record is
    // removed, since nothing is left in it to restore.
    EXPECT_EQ(f.history->lastRestoreResult(), (Store::RestoreResult{0, 0, 0}));
    EXPECT_TRUE(f.history->records().empty());

    // A record no longer in the list still moves its items back; the list stays as it was.
    f.history->record(1, DeletionMode::trash, {});
    // A record is left in the list on purpose, so that the comparison after the restore would
    // notice if it were dropped by mistake.
    const auto kept = f.history->records();
    const auto [original, trashedPath] = trashed(f, "Library/Caches/old.bin", 1500);
    // makeRecord() gives this record a new identifier that is not in the list, as if the run had
    // already fallen out of the history.
    f.history->restore(makeRecord(1500, f.clock->now(), {{Uuid::make(), original, trashedPath, 1500}}));
    EXPECT_TRUE(FSUtil::itemExists(original));
    EXPECT_EQ(f.history->records(), kept);
    EXPECT_EQ(f.history->lastRestoreResult(), (Store::RestoreResult{1, 0, 1500}));
}

TEST(TrashRecords, OriginalPathsAsTheTrashRecordedThem) {
    CleaningFixture f;
    // The home Trash records absolute, percent-encoded paths.
    const auto [original, inTrash] = trashed(f, "Library/Caches/Report #1 100% \u00fc.txt", 10);
    // The name holds a space, a hash sign, a percent sign and a letter outside ASCII, which must
    // all survive being encoded in the Trash's record and read back.
    EXPECT_EQ(f.trash->recordedOriginalPath(inTrash), original);
    // A path below the Trash with no record, and a path outside it, both give no answer and not a
    // guess.
    EXPECT_FALSE(f.trash->recordedOriginalPath(f.trash->homeTrash() + "/files/unknown"));
    EXPECT_FALSE(f.trash->recordedOriginalPath(original));

    // A volume's Trash records paths relative to the volume's top folder.
    const std::string vol = f.root.dir("vol");
    FreedesktopTrash::Volumes volumes;
    // Makes an ordinary folder look like a separate volume: paths inside vol are on device 2 and
    // everything else on device 1. No real mount is needed.
    volumes.deviceOf = [vol](const std::string& p) -> std::optional<std::uint64_t> {
        return FSUtil::isPathInside(p, vol) ? 2 : 1;
    };
    volumes.mountPointOf = [vol](const std::string&) { return vol; };
    FreedesktopTrash volumeTrash(f.dataHome, f.clock, ::getuid(), volumes);
    // Without a shared .Trash folder the volume uses one that belongs to the user; with it, the
    // shared one. The order matters, because the folder made in the second round stays. The mode
    // is set with chmod because the sticky bit is required for a shared Trash and a new folder's
    // mode would be cut by the umask.
    for (const bool shared : {false, true}) {
        if (shared) ::chmod(f.root.dir("vol/.Trash").c_str(), 01777);
        const std::string item = f.root.write("vol/projects/out " + std::to_string(shared) + ".o", "x");
        const auto moved = volumeTrash.moveToTrash(item);
        ASSERT_TRUE(moved);
        EXPECT_EQ(volumeTrash.recordedOriginalPath(*moved), item) << *moved;
    }

    // The fake Trash remembers its latest move to a place.
    FakeTrash fake(f.root / "fake");
    const std::string a = f.root.write("a/item", "1");
    const auto movedA = fake.moveToTrash(a);
    ASSERT_TRUE(movedA);
    // The lookup goes by the place in the Trash, so the original path itself gives no answer.
    EXPECT_EQ(fake.recordedOriginalPath(*movedA), a);
    EXPECT_FALSE(fake.recordedOriginalPath(a));
}

TEST(TrashRecords, PercentDecoding) {
    // The two escapes %C3%BC are the bytes of a single character, so decoding works on bytes and
    // not on characters.
    EXPECT_EQ(FreedesktopTrash::percentDecode("/a%20b/%C3%BC%25"), "/a b/\u00fc%");
    // An escape that is cut short or has digits that are not hex fails the whole text. Passing it
    // through unchanged would give a path that the Trash never recorded.
    EXPECT_FALSE(FreedesktopTrash::percentDecode("/a%2"));
    EXPECT_FALSE(FreedesktopTrash::percentDecode("/a%zz"));
    // The percent sign in this text is followed by a space. Unless it is encoded too, decoding
    // would meet a broken escape and refuse the path.
    const std::string raw = "/x y/#1 (final) 100% \u00fc";
    EXPECT_EQ(FreedesktopTrash::percentDecode(FreedesktopTrash::percentEncode(raw)), raw);
}
