/*
 * Checks the journal from the bytes of one record up to whole files on disk. The record tests turn
 * an OperationRecord into a JSON line and back. The file tests append records to a journal in a
 * temporary folder, then compare what loadAll returns with the raw lines of the file, so that a
 * line kept in the file but skipped by the reader shows up as a difference between the two. Tests
 * that replace the shared log sink, the shared main queue or an environment variable put it back
 * at their end, because later tests in the same process would otherwise see it.
 */
#include "Safety/OperationJournal.h"
#include "Core/FSUtil.h"
#include "Core/Log.h"
#include "Core/MainQueue.h"
#include "Core/Utf8.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace nerul;

namespace {

// The number serves as the record's identity: it ends up in targetCount, shifts both dates by n
// seconds and sets the byte total, so tests can tell from targetCount alone which records survived
// and in which order. The id is fresh on each call, so two calls with the same n give unequal
// records; a test that compares whole records must keep the one it appended.
OperationRecord record(std::int64_t n, std::optional<std::string> error = std::nullopt) {
    OperationRecord r;
    r.id = Uuid::make();
    r.startTime = dateFromSeconds(1'700'000'000.0 + static_cast<double>(n));
    r.endTime = dateFromSeconds(1'700'000'060.0 + static_cast<double>(n));
    r.type = OperationType::clean;
    r.targetCount = n;
    r.totalBytes = n * 1024;
    r.result = OperationOutcome::completed;
    r.summary = "clean: " + std::to_string(n) + " removed, 0 skipped, 0 failed";
    r.error = std::move(error);
    return r;
}

// Reads the raw file, bypassing the journal, so unreadable lines count too. getline drops the line
// feed and also returns a last line that lacks one, so the result can't tell whether the file ends
// in a line feed; a test that cares must look at the last byte itself.
std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Reduces records to their numbers in file order, which makes a comparison cover both the
// selection and the order of what was read.
std::vector<std::int64_t> counts(const std::vector<OperationRecord>& records) {
    std::vector<std::int64_t> out;
    for (const auto& r : records)
        out.push_back(r.targetCount);
    return out;
}

// The exact form of a line without an error: upper-case id, fixed key order, dates in UTC with
// whole seconds, and no "error" key at all. It is compared byte for byte, so a change of key order
// or spacing in the writer fails here.
const char* kLine = R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","startTime":"2024-05-01T09:30:00Z",)"
                    R"("endTime":"2024-05-01T09:31:05Z","type":"trash","targetCount":3,"totalBytes":4096,)"
                    R"("result":"partial","summary":"trash: 3 items"})";

} // namespace

TEST(OperationRecord, JournalLineBytes) {
    OperationRecord r;
    // Parsed from lower case but expected in upper case in kLine, so the writer sets the case of
    // the id, not the input.
    r.id = *Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    r.startTime = dateFromSeconds(1714555800.75); // fractions are dropped
    r.endTime = dateFromSeconds(1714555865.0);
    r.type = OperationType::trash;
    r.targetCount = 3;
    r.totalBytes = 4096;
    r.result = OperationOutcome::partial;
    r.summary = "trash: 3 items";
    EXPECT_EQ(r.journalLine(), kLine);

    r.summary = "moved ~/Library/Caches \"a\"\n√";
    // An empty error is still an error that was set: it must appear as "error":"", whereas the
    // unset one above leaves the key out. The summary covers the escapes: slash, quote and line
    // feed get a backslash, while the root sign stays as plain UTF-8.
    r.error = "";
    const std::string tail = R"("summary":"moved ~\/Library\/Caches \"a\"\n√","error":""})";
    EXPECT_TRUE(r.journalLine().ends_with(tail)) << r.journalLine();
    r.error = "/var/x: denied";
    EXPECT_TRUE(r.journalLine().ends_with(R"("error":"\/var\/x: denied"})")) << r.journalLine();
    // A text that is not UTF-8 is written readable, and exactly in Base64 right after it.
    r.summary = "scan: /home/\xe9t\xe9";
    // Neither byte can begin a UTF-8 character, so each becomes one replacement character. The two
    // bytes are "//4=" in Base64, and the slashes in that text are escaped like those of any other
    // string, giving "\/\/4=".
    r.error = std::string("\xff\xfe");
    EXPECT_TRUE(r.journalLine().ends_with(R"("summary":"scan: \/home\/�t�",)"
                                          R"("summaryBytes":"c2NhbjogL2hvbWUv6XTp","error":"��",)"
                                          R"("errorBytes":"\/\/4="})"))
        << r.journalLine();
}

TEST(OperationRecord, ReadingJournalLines) {
    const auto base = OperationRecord::fromJournalLine(kLine);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->id.toString(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(secondsSince1970(base->startTime), 1714555800.0);
    EXPECT_EQ(base->type, OperationType::trash);
    EXPECT_EQ(base->result, OperationOutcome::partial);
    // Reading and writing again must give the same bytes, so a line that is rewritten when the
    // journal is cut does not drift.
    EXPECT_EQ(base->journalLine(), kLine);

    const std::string id = R"("id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d")";
    // The end time carries an offset: 11:31:05 at +02:00 is 09:31:05 UTC, or 1714555865 seconds,
    // which the loop below expects from every readable row.
    const std::string times = R"("startTime":"2024-05-01T09:30:00Z","endTime":"2024-05-01T11:31:05+02:00")";
    const std::string rest =
        R"("type":"clean","targetCount":1,"totalBytes":2,"result":"completed","summary":"a\/b")";
    struct Case {
        std::string line;
        bool readable;
        std::optional<std::string> error = std::nullopt;
    };
    // The readable rows show what is tolerated: any key order, an error of null (read as no error)
    // and unknown keys. The others each break one thing: a key missing or of the wrong type, a
    // date with a fraction, without a zone or given as a number, an unknown type or result, a
    // count that is text or not whole, a bad id, JSON that is no object, or a line cut short. One
    // such fault rejects the whole line; no partly filled record comes back.
    const Case cases[] = {
        {"{" + rest + "," + times + "," + id + "}", true},
        {"{" + id + "," + times + "," + rest + R"(,"error":null,"extra":[1,2]})", true},
        {"{" + id + "," + times + "," + rest + R"(,"error":"x/y"})", true, "x/y"},
        {"{" + id + "," + times + "," + rest + R"(,"error":5})", false},
        {"{" + times + "," + rest + "}", false},
        {"{" + id + R"(,"startTime":"2024-05-01T09:30:00.500Z","endTime":"2024-05-01T09:30:00Z",)" + rest +
             "}",
         false},
        {"{" + id + R"(,"startTime":"2024-05-01T09:30:00","endTime":"2024-05-01T09:30:00Z",)" + rest + "}",
         false},
        {"{" + id + R"(,"startTime":1714555800,"endTime":"2024-05-01T09:30:00Z",)" + rest + "}", false},
        {"{" + id + "," + times +
             R"(,"type":"purge","targetCount":1,"totalBytes":2,"result":"completed","summary":""})",
         false},
        {"{" + id + "," + times +
             R"(,"type":"clean","targetCount":1,"totalBytes":2,"result":"done","summary":""})",
         false},
        {"{" + id + "," + times +
             R"(,"type":"clean","targetCount":"1","totalBytes":2,"result":"completed","summary":""})",
         false},
        {"{" + id + "," + times +
             R"(,"type":"clean","targetCount":1.5,"totalBytes":2,"result":"completed","summary":""})",
         false},
        {R"({"id":"not-a-uuid",)" + times + "," + rest + "}", false},
        {"[1,2,3]", false},
        {"{" + id + "," + times, false},
    };
    for (const auto& c : cases) {
        const auto r = OperationRecord::fromJournalLine(c.line);
        EXPECT_EQ(r.has_value(), c.readable) << c.line;
        // Both conditions are needed: a row that was wrongly read has no expected values, and one
        // that was wrongly rejected has no record to look into.
        if (r && c.readable) {
            EXPECT_EQ(r->summary, "a/b");
            EXPECT_EQ(secondsSince1970(r->endTime), 1714555865.0) << c.line;
            EXPECT_EQ(r->error, c.error) << c.line;
        }
    }
}

TEST(OperationJournal, FirstAppendMakesFolderAndFile) {
    test::TempDir t;
    OperationJournal journal(t / "support/Nerul/journal.jsonl");
    // Removes whatever folder exists once the journal has been constructed, so the append has to
    // make both the folder and the file itself.
    std::filesystem::remove_all(t / "support");
    const auto r = record(1);
    journal.append(r);
    EXPECT_EQ(lines(journal.url()), std::vector<std::string>{r.journalLine()});
    EXPECT_EQ(journal.loadAll(), std::vector<OperationRecord>{r});

    // A record whose dates carry fractions reads back with whole seconds.
    auto fractional = record(2);
    // Only the start gets a fraction. The line stores whole seconds, so the record read back
    // differs by just these 250 ms, and taking them off again makes the two equal in every field.
    fractional.startTime += std::chrono::milliseconds(250);
    journal.append(fractional);
    const auto loaded = journal.loadAll();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_NE(loaded[1], fractional);
    fractional.startTime -= std::chrono::milliseconds(250);
    EXPECT_EQ(loaded[1], fractional);
}

TEST(OperationJournal, TextsThatAreNotUtf8AreJournaledAndReadBackExactly) {
    test::TempDir t;
    OperationJournal journal(t / "journal.jsonl");
    // A scan of a folder named in Latin-1, and an error cut inside a multi-byte character.
    auto r = record(1, std::string("remove failed: \xc3"));
    r.type = OperationType::scan;
    r.summary = "analyze-scan: /data/Photos \xe9t\xe9 2019";
    journal.append(r);
    const auto written = lines(journal.url());
    ASSERT_EQ(written.size(), 1u);
    // The file stays valid UTF-8 although the record isn't, so tools that insist on UTF-8 can
    // still read it. The equality below therefore depends on the Base64 keys, since the readable
    // text alone has lost the original bytes.
    EXPECT_TRUE(isValidUtf8(written[0])) << written[0];
    EXPECT_EQ(journal.loadAll(), std::vector<OperationRecord>{r});

    // Bytes that do not decode leave the readable text; a line written before the bytes were kept reads
    // as it always did.
    const std::string head =
        R"({"id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","startTime":"2024-05-01T09:30:00Z",)"
        R"("endTime":"2024-05-01T09:31:05Z","type":"scan","targetCount":3,"totalBytes":4096,)"
        R"("result":"completed","summary":"a\/�")";
    // Unusable bytes do not cost the record, unlike a wrongly typed "error": the readable summary
    // stands in. In the last row "YS//" decodes to the three bytes 61 2F FF, that is "a/" and the
    // byte FF, and these win over the readable text.
    for (const auto& [tail, summary] :
         std::vector<std::pair<std::string, std::string>>{{"}", "a/�"},
                                                          {R"(,"summaryBytes":"*not base64*"})", "a/�"},
                                                          {R"(,"summaryBytes":7})", "a/�"},
                                                          {R"(,"summaryBytes":"YS//"})", "a/\xff"}}) {
        const auto read = OperationRecord::fromJournalLine(head + tail);
        ASSERT_TRUE(read) << tail;
        EXPECT_EQ(read->summary, summary) << tail;
    }
}

TEST(OperationJournal, TheApplicationsJournalLivesInTheDataHome) {
    test::TempDir t;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes the variable. An unset variable is kept apart from an empty one, so that each can be
    // restored as it was.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (t / "data").c_str(), 1);
    // The variable must be set before this line, since defaultPath looks it up. Nothing is
    // appended, so the folder checked below has to exist as soon as the journal does.
    const OperationJournal journal(OperationJournal::defaultPath());
    EXPECT_EQ(journal.url(), t / "data/Nerul/journal.jsonl");
    EXPECT_TRUE(FSUtil::isDirectory(t / "data/Nerul"));
    if (saved)
        ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(OperationJournal, KeepsTheNewest500) {
    test::TempDir t;
    OperationJournal journal(t / "journal.jsonl");
    std::string seed;
    // 498 records and one corrupt line make 499 lines, so the next append reaches the limit of 500
    // exactly and must not cut anything yet.
    for (int i = 0; i < 498; ++i)
        seed += record(i).journalLine() + "\n";
    seed += "{corrupt line\n";
    // The temporary stream closes at the end of this statement, which puts the seed on disk before
    // the journal looks at the file.
    std::ofstream(journal.url()) << seed;
    journal.append(record(500));
    EXPECT_EQ(lines(journal.url()).size(), 500u); // the corrupt line counts, is kept and read past
    EXPECT_EQ(journal.loadAll().size(), 499u);
    EXPECT_EQ(journal.loadAll().front().targetCount, 0);

    EXPECT_FALSE(journal.keptAside());

    // The cut keeps the newest 500 records and no line that is not one: the file reads whole again (a
    // JSON tool takes it line by line), and the file as it was stays beside it.
    const std::string before = test::readFile(journal.url());
    const auto last = record(501);
    journal.append(last);
    const auto kept = lines(journal.url());
    ASSERT_EQ(kept.size(), 500u);
    for (const auto& line : kept)
        EXPECT_TRUE(OperationRecord::fromJournalLine(line)) << line;
    const auto loaded = journal.loadAll();
    EXPECT_EQ(loaded.front().targetCount, 0); // the corrupt line went in place of record 0
    EXPECT_EQ(loaded.back().targetCount, 501);
    // Checked on the raw bytes because lines() gives the same answer with or without a final line
    // feed.
    EXPECT_EQ(test::readFile(journal.url()).back(), '\n');
    ASSERT_TRUE(journal.keptAside());
    EXPECT_EQ(test::readFile(*journal.keptAside()), before + last.journalLine() + "\n");

    // A cut of a file that holds only records keeps nothing aside.
    test::TempDir clean;
    OperationJournal second(clean / "journal.jsonl");
    // Two past the limit, so a cut must happen, this time with nothing but records to drop.
    for (int i = 0; i < 502; ++i)
        second.append(record(i));
    EXPECT_EQ(second.loadAll().size(), 500u);
    EXPECT_FALSE(second.keptAside());
}

TEST(OperationJournal, DamagedFilesStayReadable) {
    test::TempDir t;
    OperationJournal journal(t / "journal.jsonl");
    const auto a = record(1), b = record(2), c = record(3);
    // An edited line, a line that is not UTF-8, and a last line cut short without its line feed.
    std::ofstream(journal.url()) << a.journalLine() << "\n{\"id\": oops}\n\n"
                                 << "\xff\xfe\n"
                                 << b.journalLine() << "\n{\"id\":\"cut sho";
    // The file ends in the middle of a line, so the append has to start a new one first. Glued to
    // the fragment, record 3 would become part of an unreadable line and be lost. The empty line
    // in the middle must be passed over as well.
    journal.append(c);
    EXPECT_EQ(counts(journal.loadAll()), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(lines(journal.url()).back(), c.journalLine());
}

TEST(OperationJournal, AFileThatCannotBeOpenedIsNotReplaced) {
    test::TempDir t;
    const std::string path = t.dir("journal.jsonl"); // exists, but is no file
    t.file("journal.jsonl/keep", 3);
    std::vector<std::string> logged;
    // The sink collects into a local vector by reference, so it has to be taken out before the
    // test returns. It is taken out before loadAll too, which limits the count below to messages
    // up to the end of the append.
    Log::setSink([&](Log::Level, const std::string& message) { logged.push_back(message); });
    OperationJournal journal(path);
    journal.append(record(1));
    Log::setSink({});
    EXPECT_TRUE(FSUtil::isDirectory(path));
    EXPECT_TRUE(FSUtil::itemExists(path + "/keep"));
    EXPECT_TRUE(journal.loadAll().empty());
    ASSERT_EQ(logged.size(), 1u); // the lost record is reported, not dropped in silence
    EXPECT_NE(logged[0].find(path), std::string::npos) << logged[0];
}

TEST(OperationJournal, ConcurrentAppendsAroundTheTrimAreNeverLost) {
    test::TempDir t;
    OperationJournal journal(t / "journal.jsonl");
    std::string seed;
    for (int i = 0; i < 490; ++i)
        seed += record(i).journalLine() + "\n";
    std::ofstream(journal.url()) << seed;

    // The seed of 490 leaves room for ten lines, so the eleventh append passes the limit and the
    // rest run against a file that is being cut. Of 490 + 160 = 650 lines the newest 500 remain:
    // all 160 appended ones and 340 seeds.
    constexpr int threads = 8, each = 20;
    {
        // The block exists for this vector: the jthread destructors join at its end, so the file
        // is read only after every writer is done.
        std::vector<std::jthread> writers;
        for (int w = 0; w < threads; ++w)
            writers.emplace_back([&journal, w] {
                for (int i = 0; i < each; ++i)
                    journal.append(record(1000 + w * each + i));
            });
    }
    const auto loaded = journal.loadAll();
    ASSERT_EQ(lines(journal.url()).size(), 500u);
    ASSERT_EQ(loaded.size(), 500u); // every line whole
    std::vector<std::int64_t> appended;
    for (const auto& r : loaded)
        if (r.targetCount >= 1000) appended.push_back(r.targetCount);
    // The threads interleave freely, so the numbers are sorted first. Numbers 1000 to 1159 without
    // a gap then prove that no record was lost or written twice.
    std::sort(appended.begin(), appended.end());
    ASSERT_EQ(appended.size(), static_cast<std::size_t>(threads * each));
    for (int i = 0; i < threads * each; ++i)
        EXPECT_EQ(appended[static_cast<std::size_t>(i)], 1000 + i);
    // Each thread's records keep their order.
    for (int w = 0; w < threads; ++w) {
        // Each thread owns a range of 20 numbers, for example 1020 to 1039 for w = 1. Strictly
        // rising numbers within a range, in file order, show that a thread's later append did not
        // overtake its earlier one.
        std::int64_t last = -1;
        for (const auto& r : loaded)
            if (r.targetCount >= 1000 + w * each && r.targetCount < 1000 + (w + 1) * each) {
                EXPECT_GT(r.targetCount, last);
                last = r.targetCount;
            }
    }
}

TEST(OperationJournal, TheObserverReceivesEachWrittenRecordOnTheMainQueue) {
    test::TempDir t;
    OperationJournal journal(t / "journal.jsonl");
    ManualMainQueue main;
    MainQueue::setShared(&main);
    std::vector<std::int64_t> received;
    journal.setDidAppendObserver([&](const OperationRecord& r) { received.push_back(r.targetCount); });

    journal.append(record(1));
    EXPECT_EQ(lines(journal.url()).size(), 1u); // written before anything runs on the main queue
    EXPECT_TRUE(received.empty());
    // The queue runs only when drained, and drain returns how many tasks it ran. One append must
    // therefore have queued exactly one call.
    EXPECT_EQ(main.drain(), 1);
    EXPECT_EQ(received, std::vector<std::int64_t>{1});

    // A record whose texts are not UTF-8 is written and handed over like any other.
    journal.append(record(2, std::string("\xc3")));
    EXPECT_EQ(lines(journal.url()).size(), 2u);
    EXPECT_EQ(main.drain(), 1);
    EXPECT_EQ(received, (std::vector<std::int64_t>{1, 2}));
    MainQueue::setShared(nullptr);
}

TEST(OperationJournal, AppendsDoNotReadTheFileAgainAndKeepTheNewest500) {
    test::TempDir t;
    int reads = 0;
    // The reader is passed in to count how often the journal reads its file. The count is checked
    // before loadAll is called and set to zero again later, so only the reads of appends enter
    // into it.
    OperationJournal journal(t / "journal.jsonl", [&](const std::string& path) {
        ++reads;
        return std::optional<std::string>(test::readFile(path));
    });
    for (int i = 0; i < 2000; ++i)
        journal.append(record(i));
    EXPECT_EQ(reads, 1); // the first append learns the file; every other one knows it

    const auto kept = lines(journal.url());
    ASSERT_EQ(kept.size(), 500u);
    const auto loaded = journal.loadAll();
    ASSERT_EQ(loaded.size(), 500u);
    // Of the numbers 0 to 1999 the newest 500 are 1500 to 1999.
    EXPECT_EQ(loaded.front().targetCount, 1500);
    EXPECT_EQ(loaded.back().targetCount, 1999);

    // A file changed by someone else is read again before the next line goes in, and counted afresh.
    std::ofstream(journal.url(), std::ios::app) << record(5000).journalLine() << "\n";
    reads = 0;
    // The foreign line made 501 lines and this one makes 502, so 1500 and 1501 go. Had the journal
    // relied on its remembered count, it would have taken the file to be one line shorter than it
    // was.
    journal.append(record(2000));
    EXPECT_EQ(reads, 1);
    const auto after = journal.loadAll();
    ASSERT_EQ(after.size(), 500u);
    EXPECT_EQ(after[after.size() - 2].targetCount, 5000);
    EXPECT_EQ(after.back().targetCount, 2000);
}

TEST(OperationJournal, ALineThatCannotBeWrittenIsLoggedAndNotHandedOn) {
    test::TempDir t;
    std::vector<std::string> logged;
    Log::setSink([&](Log::Level, const std::string& message) { logged.push_back(message); });
    ManualMainQueue main;
    MainQueue::setShared(&main);
    int handedOn = 0;
    // Every write to /dev/full fails (no space left).
    const std::string full = t.symlink("journal.jsonl", "/dev/full");
    // Reading /dev/full yields zero bytes without end, so the reader passed in reports an empty
    // file instead and the append gets as far as the write.
    OperationJournal journal(full,
                             [](const std::string&) { return std::optional<std::string>(std::string()); });
    journal.setDidAppendObserver([&](const OperationRecord&) { ++handedOn; });
    journal.append(record(1));
    // Runs anything that was queued. Without this the zero below would prove nothing, because the
    // observer is called only from the main queue.
    main.drain();
    EXPECT_EQ(handedOn, 0);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(full), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find(std::strerror(ENOSPC)), std::string::npos) << logged[0];
    MainQueue::setShared(nullptr);
    Log::setSink({});
}
