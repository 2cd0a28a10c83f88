/*
 * Builds small trees in temporary folders and checks what FSUtil reports about them: sizes, file
 * counts, newest modification time, direct children and paths resolved through links. The walks
 * are compared as whole SizeCount values, so size, count and number of unreadable folders are
 * asserted together. A cancelled walk comes back as an error, while a missing or unreadable folder
 * still gives a value with lower totals. The TMPDIR variable and the folder modes that tests
 * change are put back before those tests end.
 */
#include "Core/FSUtil.h"
#include "Core/WorkPool.h"
#include "support/FileModes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sys/stat.h>

using namespace nerul;
using test::TempDir;

TEST(FSUtil, WalkTotals) {
    TempDir t;
    t.file("f1", 100);
    t.file("sub/f2", 50);
    t.file("sub/deeper/f3", 7);
    t.dir("empty");
    t.symlink("sub/link", t / "f1");  // neither followed nor counted
    t.symlink("dangling", t / "nope");
    t.symlink("dirlink", t.path()); // no loop

    auto r = FSUtil::sizeAndCount(t.path(), FSUtil::SizeMode::logical);
    ASSERT_TRUE(r);
    // 100 + 50 + 7 bytes in three files; the empty folder and the three links add to neither
    // figure.
    EXPECT_EQ(*r, (FSUtil::SizeCount{157, 3}));

    // Missing path, single file, a link as root, an empty folder.
    EXPECT_EQ(*FSUtil::sizeAndCount(t / "missing", FSUtil::SizeMode::logical), (FSUtil::SizeCount{0, 0}));
    EXPECT_EQ(*FSUtil::sizeAndCount(t / "f1", FSUtil::SizeMode::logical), (FSUtil::SizeCount{100, 1}));
    struct stat lst;
    ::lstat((t / "sub/link").c_str(), &lst);
    // A link given as the root is measured itself: one entry with the size lstat reports, not the
    // 100 bytes of f1. Links met inside a tree add nothing.
    EXPECT_EQ(*FSUtil::sizeAndCount(t / "sub/link", FSUtil::SizeMode::logical),
              (FSUtil::SizeCount{static_cast<std::int64_t>(lst.st_size), 1}));
    // The date is optional because a tree without files has none; a zero date would look like a
    // real one.
    auto empty = FSUtil::sizeCountAndNewestMTime(t / "empty", FSUtil::SizeMode::logical);
    EXPECT_EQ(empty->count, 0);
    EXPECT_FALSE(empty->newest.has_value());
    // A missing path is a successful result of zeros, not an error, so callers cannot tell it from
    // an empty folder by these fields.
    auto missing = FSUtil::sizeCountAndNewestMTime(t / "missing", FSUtil::SizeMode::logical);
    EXPECT_EQ(missing->size, 0);
    EXPECT_FALSE(missing->newest.has_value());
}

TEST(FSUtil, AllocatedSizeAndHardLinks) {
    TempDir t;
    const std::string f = t.file("one", 1);
    struct stat st;
    ::stat(f.c_str(), &st);
    // st_blocks counts units of 512 bytes whatever the block size of the file system. The expected
    // value comes from stat because the space given to a one-byte file differs between file
    // systems.
    EXPECT_EQ(FSUtil::sizeAndCount(f, FSUtil::SizeMode::allocated)->size, static_cast<std::int64_t>(st.st_blocks) * 512);
    EXPECT_EQ(FSUtil::sizeAndCount(f, FSUtil::SizeMode::logical)->size, 1);
    ::link(f.c_str(), (t / "two").c_str()); // a hard link reached twice counts twice
    EXPECT_EQ(*FSUtil::sizeAndCount(t.path(), FSUtil::SizeMode::logical), (FSUtil::SizeCount{2, 2}));
}

TEST(FSUtil, NewestModificationTime) {
    TempDir t;
    // The newest file is made second of three, so taking the first or the last one made would give
    // a wrong date.
    test::setModificationTime(t.file("a/old", 1), 1'600'000'000);
    test::setModificationTime(t.file("a/new", 1), 1'700'000'000);
    test::setModificationTime(t.file("b/mid", 1), 1'650'000'000);
    auto r = FSUtil::sizeCountAndNewestMTime(t.path(), FSUtil::SizeMode::logical);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 3);
    // The folders were modified just now, later than this date, so the result also shows that only
    // the dates of files count.
    EXPECT_EQ(secondsSince1970(*r->newest), 1'700'000'000);
}

TEST(FSUtil, ProgressAndCancellation) {
    TempDir t;
    for (int i = 0; i < 63; ++i) t.file("a/f" + std::to_string(i), 1);
    int calls = 0;
    std::stop_source stopped;
    // Stopped before any walk starts; the token is handed over only in the last walk below.
    stopped.request_stop();
    // 63 files: no callback; a walk already under way cannot be cancelled before its 64th file.
    auto r = FSUtil::sizeAndCount(t.path(), FSUtil::SizeMode::logical, [&](std::string_view) { return ++calls, true; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(r->count, 63);

    // The 64th file brings the walk to its first report.
    t.file("a/f63", 1);
    std::string seen;
    r = FSUtil::sizeAndCount(t.path(), FSUtil::SizeMode::logical, [&](std::string_view p) {
        // Assigning the view to a string copies the text, so it can be read after the callback has
        // returned.
        seen = p;
        return ++calls, true;
    });
    EXPECT_EQ(calls, 1); // the first report always qualifies
    // The reported path is relative to the root. Only its beginning is checked, since the order in
    // which a folder lists its files is not fixed.
    EXPECT_EQ(seen.rfind("a/f", 0), 0u) << seen;

    // The tree now has 64 files, so one report is made, and its answer of false turns the whole
    // result into an error instead of partial totals.
    auto refused = FSUtil::sizeAndCount(t.path(), FSUtil::SizeMode::logical, [](std::string_view) { return false; });
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().isCancelled());

    // Without a callback the stopped token alone ends the walk.
    auto cancelled = FSUtil::sizeAndCount(t.path(), FSUtil::SizeMode::logical, {}, stopped.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancelled());
}

// A tree of many folders: exact totals and newest date, progress reports that never overlap, and a report
// answering "stop" ends the whole walk.
TEST(FSUtil, LargeTreeTotalsProgressAndStop) {
    TempDir t;
    std::int64_t size = 0;
    int files = 0;
    // 12 * 6 * 20 = 1440 files in 72 folders; the one added below makes 1441.
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 6; ++b)
            for (int i = 0; i < 20; ++i) {
                // Sizes run from 1 to 97 and vary with the position, so a skipped or doubled file
                // changes the total: a = 1, b = 2, i = 3 gives 1 + 48 % 97 = 49.
                const int bytes = 1 + (a * 31 + b * 7 + i) % 97;
                t.file("d" + std::to_string(a) + "/s" + std::to_string(b) + "/f" + std::to_string(i), bytes);
                size += bytes;
                ++files;
            }
    // Lies two folders deeper than the other files, so its date has to be carried up through
    // levels that hold no file of their own.
    test::setModificationTime(t.file("d7/s3/deep/deeper/newest", 5), 1'900'000'000);
    size += 5;
    ++files;
    t.symlink("d0/outside", "/usr"); // never followed

    // Whether two reports overlap depends on timing, so one round would show little.
    for (int round = 0; round < 5; ++round) {
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        auto r = FSUtil::sizeCountAndNewestMTime(t.path(), FSUtil::SizeMode::logical, [&](std::string_view) {
            // fetch_add returns the value before the addition: 0 when no other report is running,
            // 1 or more when one is. Both variables are atomic because overlapping calls would
            // come from different threads.
            if (inside.fetch_add(1) != 0) overlapped = true;
            inside.fetch_sub(1);
            return true;
        });
        ASSERT_TRUE(r);
        EXPECT_EQ(r->size, size);
        EXPECT_EQ(r->count, files);
        EXPECT_EQ(secondsSince1970(*r->newest), 1'900'000'000);
        EXPECT_FALSE(overlapped);
    }
    // A progress report that answers "stop" ends the whole walk.
    std::atomic<int> reports{0};
    auto stopped = FSUtil::sizeAndCount(t.path(), FSUtil::SizeMode::logical, [&](std::string_view) {
        // The first report makes the counter 1, and 1 < 1 is false, so the very first answer is
        // already "stop".
        return ++reports < 1;
    });
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().isCancelled());
}

TEST(FSUtil, ChildrenSkipsLinks) {
    TempDir t;
    t.file("file", 1);
    t.dir("folder");
    t.symlink("link", t / "file");
    t.symlink("dangling", t / "nothing");
    auto c = FSUtil::children(t.path());
    // Folder order is not fixed, so the list is sorted before it is compared.
    std::sort(c.begin(), c.end());
    EXPECT_EQ(c, (std::vector<std::string>{t / "file", t / "folder"}));
    EXPECT_TRUE(FSUtil::children(t / "missing").empty());

    // The same entries, each told folder or not, as `isDirectory` would tell it.
    t.symlink("folderLink", t / "folder");
    auto entries = FSUtil::childEntries(t.path());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    // The link to a folder is left out like the others, which keeps the list at two. The assertion
    // stops the test before the indexing below could run past the end.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, t / "file");
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].path, t / "folder");
    EXPECT_TRUE(entries[1].isDirectory);
    EXPECT_TRUE(FSUtil::childEntries(t / "missing").empty());
}

TEST(FSUtil, TemporaryFolder) {
    const char* saved = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv. The pointer is still tested at
    // the end, to tell an unset variable from an empty one.
    const std::string keep = saved ? saved : "";
    ::setenv("TMPDIR", "/var/tmp/x", 1);
    // The result ends in a slash even when the variable does not, so a name can be appended
    // directly.
    EXPECT_EQ(FSUtil::userTempDir(), "/var/tmp/x/");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(FSUtil::userTempDir(), "/tmp/");
    if (saved) ::setenv("TMPDIR", keep.c_str(), 1);
}

TEST(FSUtil, PathHelpers) {
    // Works on the text alone: "." goes, ".." takes the part before it, and doubled or trailing
    // slashes vanish. Above the root ".." has no effect, but a relative path keeps what is left
    // over: in "a/../../b" the first ".." cancels "a" and the second stays.
    const std::pair<const char*, const char*> standardized[] = {
        {"/a/./b/../c/", "/a/c"}, {"//a//b", "/a/b"}, {"/..", "/"}, {"/", "/"}, {"a/../../b", "../b"},
    };
    for (auto [in, want] : standardized) EXPECT_EQ(FSUtil::standardizedPath(in), want) << in;
    EXPECT_EQ(FSUtil::lastPathComponent("/a/b.txt/"), "b.txt");
    EXPECT_EQ(FSUtil::deletingLastPathComponent("/a/b"), "/a");
    EXPECT_EQ(FSUtil::deletingLastPathComponent("/a"), "/");
    EXPECT_EQ(FSUtil::pathExtension("/x/archive.tar.gz"), "gz");
    // A leading dot marks a hidden name, not an extension.
    EXPECT_EQ(FSUtil::pathExtension("/x/.hidden"), "");
    EXPECT_EQ(FSUtil::deletingPathExtension("/x/a.b.c"), "/x/a.b");
    EXPECT_TRUE(FSUtil::isPathInside("/home/a/Projects/x", "/home/a/Projects/"));
    EXPECT_TRUE(FSUtil::isPathInside("/home/a", "/home/a"));
    // The text "/home/ab" begins with "/home/a", yet the match must end at a whole path component.
    EXPECT_FALSE(FSUtil::isPathInside("/home/ab", "/home/a"));
}

TEST(FSUtil, ResolvingLinks) {
    TempDir t;
    t.file("real/file", 3);
    t.symlink("alias", t / "real");
    // A relative target is read from the folder that holds the link, not from the working
    // directory.
    t.symlink("rel", "real/file");
    EXPECT_EQ(FSUtil::resolvingSymlinksInPath(t / "alias/file"), t / "real/file");
    EXPECT_EQ(FSUtil::resolvingSymlinksInPath(t / "rel"), t / "real/file");
    // The alias is replaced first, giving real/missing/../x; then ".." cancels the missing part,
    // leaving real/x.
    EXPECT_EQ(FSUtil::resolvingSymlinksInPath(t / "alias/missing/../x"), t / "real/x");
    EXPECT_EQ(FSUtil::resolvingSymlinksInPath(t / "alias/nope/deeper"), t / "real/nope/deeper");
}

TEST(FSUtil, UnreadablePartsAreCountedNotHidden) {
    // A folder the walk may not open is passed over, and the totals say that something was: whether it is
    // the measured folder itself, a sub-folder walked by a worker of its own, or one deep inside.
    TempDir t;
    // The readable files hold 100 + 7 bytes, the two in shut folders 50 each, so a wrong total
    // shows which part was missed or wrongly included.
    t.file("item/f", 100);
    t.file("item/shut/f", 50);
    t.file("item/a/b/shut/f", 50);
    t.file("item/a/b/g", 7);
    t.file("whole/f", 10);
    const std::string shutFolders[] = {t / "item/shut", t / "item/a/b/shut"};
    {
        // Must come before the pool: threads started earlier would keep root's exemption and could
        // open the shut folders when the tests run as root.
        test::FileModesApplyToRoot modes;
        WorkPool pool(4); // its workers start without the file-mode exemption too
        for (const auto& folder : shutFolders)
            ::chmod(folder.c_str(), 0);
        ::chmod((t / "whole").c_str(), 0);
        // The same walks run without a pool and with one, and must give the same figures.
        for (const FSUtil::WalkResources with :
             {FSUtil::WalkResources{}, FSUtil::WalkResources{&pool, nullptr}}) {
            const auto item = FSUtil::sizeAndCount(t / "item", FSUtil::SizeMode::logical, {}, {}, with);
            ASSERT_TRUE(item);
            // The third number counts folders that could not be opened, not the files in them,
            // which remain unknown.
            EXPECT_EQ(*item, (FSUtil::SizeCount{107, 2, 2}));
            const auto newest =
                FSUtil::sizeCountAndNewestMTime(t / "item", FSUtil::SizeMode::logical, {}, {}, with);
            EXPECT_EQ(newest->unreadable, 2);
            EXPECT_EQ(*FSUtil::sizeAndCount(t / "whole", FSUtil::SizeMode::logical, {}, {}, with),
                      (FSUtil::SizeCount{0, 0, 1}));
        }
    }
    // With the modes back the same tree gives 100 + 50 + 50 + 7 = 207 bytes in four files, so the
    // lower totals above came from the modes alone.
    for (const auto& folder : shutFolders)
        ::chmod(folder.c_str(), 0755);
    ::chmod((t / "whole").c_str(), 0755);
    EXPECT_EQ(*FSUtil::sizeAndCount(t / "item", FSUtil::SizeMode::logical), (FSUtil::SizeCount{207, 4, 0}));
}
