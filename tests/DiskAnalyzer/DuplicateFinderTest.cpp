#include "DiskAnalyzer/DuplicateFinder.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace nerul;
namespace Ev = DuplicateFindEvents;

namespace {

constexpr std::int64_t MiB = 1'048'576;

/// Real files in a temporary folder, mirrored by a hand-made tree whose node sizes the test chooses.
struct Fixture {
    test::TempDir dir;
    FileNodePtr root = FileNode::makeRoot(dir.path());

    FileNode* folder(const std::string& relative) {
        FileNode* n = root.get();
        std::string_view rest = relative;
        while (!rest.empty()) {
            const auto slash = rest.find('/');
            const std::string_view name = rest.substr(0, slash);
            FileNode* next = nullptr;
            for (auto* c : n->children())
                if (c->name() == name) next = c;
            if (!next) next = n->addChild(name, true);
            n = next;
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        }
        return n;
    }

    FileNode* file(const std::string& relative, const std::string& contents, std::int64_t nodeSize = MiB,
                   std::optional<double> modified = std::nullopt) {
        dir.write(relative, contents);
        const auto slash = relative.rfind('/');
        FileNode* parent = slash == std::string::npos ? root.get() : folder(relative.substr(0, slash));
        FileNode* n =
            parent->addChild(slash == std::string::npos ? relative : relative.substr(slash + 1), false);
        n->setSize(nodeSize);
        if (modified) n->setLastModified(dateFromSeconds(*modified));
        return n;
    }
};

struct Search {
    std::vector<DuplicateFindEvent> events;

    std::string shape() const {
        static const char* names[] = {"started",   "phase",  "progress", "group",
                                      "completed", "failed", "cancelled"};
        std::string out;
        for (const auto& e : events) {
            if (!out.empty()) out += ' ';
            out += names[e.index()];
            if (auto* p = std::get_if<Ev::Phase>(&e)) out += ":" + p->name;
        }
        return out;
    }
    const Ev::Completed* completed() const {
        for (const auto& e : events)
            if (auto* c = std::get_if<Ev::Completed>(&e)) return c;
        return nullptr;
    }
    const std::vector<DuplicateGroup>& groups() const { return completed()->groups; }
    /// "phase processed/total" of every progress event.
    std::vector<std::string> progress() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (auto* p = std::get_if<Ev::Progress>(&e))
                out.push_back(p->phase + " " + std::to_string(p->processed) + "/" + std::to_string(p->total));
        return out;
    }
};

Search run(DuplicateFinder& finder, const FileNodePtr& root, std::int64_t minSize = 1) {
    Search s;
    auto stream = finder.find(root, minSize);
    while (auto e = stream.next())
        s.events.push_back(std::move(*e));
    return s;
}

std::vector<std::string> paths(const DuplicateGroup& g) {
    std::vector<std::string> out{g.keep->path()};
    for (const auto& d : g.duplicates)
        out.push_back(d->path());
    return out;
}

std::string bytes(std::size_t n, char fill, std::size_t at = std::string::npos, char mark = '!') {
    std::string s(n, fill);
    if (at != std::string::npos) s[at] = mark;
    return s;
}

} // namespace

TEST(DuplicateFinder, TheMinimumSizeIsTheFilesLength) {
    // Node sizes are what the scanner gives: blocks on disk, a little more than the length for an
    // ordinary file (so both pairs reach 1 MiB there) and less for a sparse one.
    Fixture f;
    f.file("short1", bytes(MiB - 1, 's'), MiB + 4096);
    f.file("short2", bytes(MiB - 1, 's'), MiB + 4096);
    f.file("exact1", bytes(MiB, 'e'), MiB + 4096);
    f.file("exact2", bytes(MiB, 'e'), MiB + 4096);
    for (const char* name : {"sparse1", "sparse2"}) {
        f.file(name, "", 300 * 1024);
        ASSERT_EQ(::truncate((f.dir / name).c_str(), 2 * MiB), 0);
    }
    DuplicateFinder finder;
    const Search s = run(finder, f.root, MiB);
    ASSERT_EQ(s.groups().size(), 2u);
    EXPECT_EQ(paths(s.groups()[0]), (std::vector<std::string>{f.dir / "exact1", f.dir / "exact2"}));
    EXPECT_EQ(paths(s.groups()[1]), (std::vector<std::string>{f.dir / "sparse1", f.dir / "sparse2"}));
    EXPECT_EQ(std::get<Ev::Started>(s.events.front()).totalFiles, 4);
    EXPECT_EQ(s.completed()->scannedFiles, 4);
    EXPECT_EQ(s.completed()->skippedFiles, 0);

    // Nothing long enough: no phases at all.
    EXPECT_EQ(run(finder, f.root, 2 * MiB + 1).shape(), "started completed");
}

TEST(DuplicateFinder, EmptyAndDistinctSearches) {
    DuplicateFinder finder;

    Fixture none;
    none.folder("empty");
    EXPECT_EQ(run(finder, none.root).shape(), "started completed");

    Fixture distinct;
    distinct.file("x", "1");
    distinct.file("y", "22");
    distinct.file("z", "333");
    const Search d = run(finder, distinct.root);
    EXPECT_EQ(d.shape(), "started phase:size-grouping progress completed");
    EXPECT_EQ(d.completed()->scannedFiles, 3);
    EXPECT_EQ(d.progress(), (std::vector<std::string>{"size-grouping 0/3"}));
}

TEST(DuplicateFinder, KeepsTheShallowestThenTheOldestCopy) {
    struct Case {
        const char* what;
        std::vector<std::tuple<std::string, std::optional<double>>> files; // in collection order
        std::string keep;
    } cases[] = {
        {"shallower wins over older", {{"d/sub/old", 100.0}, {"d/new", 900.0}}, "d/new"},
        {"older wins at equal depth", {{"d/b", 900.0}, {"d/a", 100.0}}, "d/a"},
        {"a dated copy wins over an undated one", {{"d/nodate", std::nullopt}, {"d/dated", 5e9}}, "d/dated"},
        {"ties keep collection order", {{"d/first", 100.0}, {"d/second", 100.0}}, "d/first"},
    };
    for (const auto& c : cases) {
        Fixture f;
        for (const auto& [path, date] : c.files)
            f.file(path, "identical contents", MiB, date);
        DuplicateFinder finder;
        const Search s = run(finder, f.root);
        ASSERT_EQ(s.groups().size(), 1u) << c.what;
        EXPECT_EQ(s.groups()[0].keep->path(), f.dir / c.keep) << c.what;
        EXPECT_EQ(s.groups()[0].duplicates.size(), 1u) << c.what;
    }
}

TEST(DuplicateFinder, OnlyWholeEqualContentsAreGrouped) {
    Fixture f;
    // Same length, differing only in the middle, only after the first 4 KiB, or not at all.
    f.file("mid1", bytes(3 * MiB, 'm', 1'500'000, 'A'));
    f.file("mid2", bytes(3 * MiB, 'm', 1'500'000, 'B'));
    f.file("late1", bytes(5000, 'l', 4096, 'A'));
    f.file("late2", bytes(5000, 'l', 4096, 'B'));
    f.file("same1", bytes(5000, 's'));
    f.file("same2", bytes(5000, 's'));
    // Equal prefixes, different lengths: two groups of their own, with different ids.
    f.file("p1", bytes(6000, 'p'));
    f.file("p1copy", bytes(6000, 'p'));
    f.file("p2", bytes(6001, 'p'));
    f.file("p2copy", bytes(6001, 'p'));
    // Four of one length and head that split into two pairs past the first mebibyte.
    for (const char* name : {"q1", "q2"})
        f.file(name, bytes(3 * MiB, 'q', 2 * MiB + 5, 'X'));
    for (const char* name : {"q3", "q4"})
        f.file(name, bytes(3 * MiB, 'q', 2 * MiB + 5, 'Y'));
    // The same, parting early (while the first bytes are still compared before any is hashed), and a
    // pair that differs there.
    for (const char* name : {"r1", "r2"})
        f.file(name, bytes(MiB + 3, 'r', 100'000, 'X'));
    for (const char* name : {"r3", "r4"})
        f.file(name, bytes(MiB + 3, 'r', 100'000, 'Y'));
    f.file("near1", bytes(700'000, 'n', 350'000, 'A'));
    f.file("near2", bytes(700'000, 'n', 350'000, 'B'));
    DuplicateFinder finder;
    const Search s = run(finder, f.root);
    // Groups come in the order of their first file: the 3 MiB files were collected first.
    ASSERT_EQ(s.groups().size(), 7u);
    EXPECT_EQ(paths(s.groups()[5]), (std::vector<std::string>{f.dir / "r1", f.dir / "r2"}));
    EXPECT_EQ(paths(s.groups()[6]), (std::vector<std::string>{f.dir / "r3", f.dir / "r4"}));
    for (const auto& [group, file] : {std::pair{1, "q3"}, {5, "r1"}, {6, "r3"}})
        EXPECT_EQ(s.groups()[static_cast<std::size_t>(group)].id,
                  std::to_string(std::filesystem::file_size(f.dir / file)) + ":" +
                      finder.SHA256Async(f.dir / file, DuplicateFinder::wholeFile).value())
            << file;
    EXPECT_EQ(paths(s.groups()[0]), (std::vector<std::string>{f.dir / "q1", f.dir / "q2"}));
    EXPECT_EQ(paths(s.groups()[1]), (std::vector<std::string>{f.dir / "q3", f.dir / "q4"}));
    EXPECT_EQ(paths(s.groups()[2]), (std::vector<std::string>{f.dir / "same1", f.dir / "same2"}));
    EXPECT_EQ(paths(s.groups()[3]), (std::vector<std::string>{f.dir / "p1", f.dir / "p1copy"}));
    EXPECT_EQ(paths(s.groups()[4]), (std::vector<std::string>{f.dir / "p2", f.dir / "p2copy"}));
    EXPECT_NE(s.groups()[0].id, s.groups()[1].id);
    EXPECT_NE(s.groups()[3].id, s.groups()[4].id);
    EXPECT_TRUE(s.groups()[3].id.starts_with("6000:"));
    // The id carries the digest of the whole contents.
    EXPECT_EQ(s.groups()[0].id, std::to_string(3 * MiB) + ":" +
                                    finder.SHA256Async(f.dir / "q1", DuplicateFinder::wholeFile).value());
    EXPECT_EQ(s.groups()[0].size, MiB); // the kept node's size
}

TEST(DuplicateFinder, FilesBeyondTwoHundredMebibytesAreHashedWhole) {
    Fixture f;
    const std::int64_t length = 201 * MiB;
    for (const char* name : {"a", "b"}) {
        f.file(name, "");
        const int fd = ::open((f.dir / name).c_str(), O_WRONLY);
        ASSERT_EQ(::ftruncate(fd, length), 0);
        const char mark = name[0];
        ASSERT_EQ(::pwrite(fd, &mark, 1, length - 1), 1);
        ::close(fd);
    }
    DuplicateFinder finder;
    EXPECT_TRUE(run(finder, f.root).groups().empty());
}

TEST(DuplicateFinder, UnreadableCopiesAndHardLinks) {
    Fixture f;
    f.file("one", "x3");
    f.file("two", "x3");
    f.file("gone", "x3");
    std::filesystem::remove(f.dir / "gone");
    // A file and its hard link are one file; with a real copy they make one pair.
    f.file("orig", "linked");
    f.dir.dir("sub");
    ASSERT_EQ(::link((f.dir / "orig").c_str(), (f.dir / "sub/hard").c_str()), 0);
    f.folder("sub")->addChild("hard", false)->setSize(MiB);
    f.file("copy", "linked");
    // Two links without a copy are no duplicates at all.
    f.file("lonely", "only-me");
    f.dir.dir("sub2");
    ASSERT_EQ(::link((f.dir / "lonely").c_str(), (f.dir / "sub2/lonely-link").c_str()), 0);
    f.folder("sub2")->addChild("lonely-link", false)->setSize(MiB);

    DuplicateFinder finder;
    const Search s = run(finder, f.root);
    ASSERT_EQ(s.groups().size(), 2u);
    EXPECT_EQ(paths(s.groups()[0]), (std::vector<std::string>{f.dir / "one", f.dir / "two"}));
    EXPECT_EQ(paths(s.groups()[1]), (std::vector<std::string>{f.dir / "orig", f.dir / "copy"}));
    EXPECT_EQ(s.completed()->skippedFiles, 0);
}

TEST(DuplicateFinder, PhasesAndProgressCadence) {
    Fixture f;
    // Sixty copies of 5,000 bytes: past the quick length, and more than are compared side by side.
    for (int i = 0; i < 60; ++i)
        f.file("f" + std::to_string(i), bytes(5000, 'k'));
    DuplicateFinder finder({2, {}});
    const Search s = run(finder, f.root);
    EXPECT_EQ(s.progress(),
              (std::vector<std::string>{"size-grouping 0/60", "quick-hashing 50/60", "full-hashing 20/60",
                                        "full-hashing 40/60", "full-hashing 60/60"}));
    std::string phases;
    for (const auto& e : s.events)
        if (auto* p = std::get_if<Ev::Phase>(&e)) phases += p->name + " ";
    EXPECT_EQ(phases, "size-grouping quick-hashing full-hashing grouping ");
    ASSERT_EQ(s.groups().size(), 1u);
    EXPECT_EQ(s.groups()[0].keep->path(), f.dir / "f0");
    EXPECT_EQ(s.groups()[0].duplicates.size(), 59u);
    EXPECT_TRUE(std::holds_alternative<Ev::GroupFound>(s.events[s.events.size() - 2]));
}

TEST(DuplicateFinder, CancelEndsTheSearchWithoutGroups) {
    Fixture f;
    for (int i = 0; i < 10; ++i)
        f.file("f" + std::to_string(i), bytes(3 * MiB, 'c'));
    DuplicateFinder* self = nullptr;
    DuplicateFinder finder({1, [&](const std::string&) { self->cancel(); }});
    self = &finder;
    const Search s = run(finder, f.root);
    EXPECT_EQ(s.shape(), "started phase:size-grouping progress phase:quick-hashing cancelled");

    // The next search clears the flag.
    DuplicateFinder plain({1, {}});
    plain.cancel();
    EXPECT_EQ(run(plain, f.root).groups().size(), 1u);
}

TEST(DuplicateFinder, SearchNeverReadsTheTreeAfterStarting) {
    Fixture f;
    f.file("a", "dup");
    f.file("b", "dup");
    DuplicateFinder finder;
    auto stream = finder.find(f.root, 1);
    // The tree changes on this thread while the search runs.
    f.root->removeChildren(f.dir / "a");
    f.root->removeChildren(f.dir / "b");
    Search s;
    while (auto e = stream.next())
        s.events.push_back(std::move(*e));
    ASSERT_EQ(s.groups().size(), 1u);
    EXPECT_EQ(paths(s.groups()[0]), (std::vector<std::string>{f.dir / "a", f.dir / "b"}));
}

TEST(DuplicateFinder, Digest) {
    test::TempDir t;
    t.write("abc", "abc");
    DuplicateFinder finder;
    EXPECT_EQ(finder.SHA256Async(t / "abc", DuplicateFinder::wholeFile).value(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(finder.SHA256Async(t / "abc", 2).value(),
              "fb8e20fc2e4c3f248c60c39bd652f3c1347298bb977b8b4d5903b85055620603");
    const auto missing = finder.SHA256Async(t / "missing", 10);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().domain, "DuplicateFinder");
    EXPECT_EQ(missing.error().code, 1);
    EXPECT_EQ(missing.error().message, "cannot open " + (t / "missing"));
    // Lengths on both sides of the block and padding boundaries, and one long stream.
    const struct {
        std::string contents;
        const char* digest;
    } vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", // 56 bytes: padding spills over
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
         "mnopqrstnopqrstu", // 112 bytes
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& v : vectors) {
        t.write("v", v.contents);
        EXPECT_EQ(finder.SHA256Async(t / "v", DuplicateFinder::wholeFile).value(), v.digest)
            << v.contents.size() << " bytes";
    }
}

TEST(DuplicateFinder, ADifferenceInTheLastByteSplitsEveryWayOfReading) {
    // Groups compared side by side (a short last chunk, and a length the chunks divide), one too large
    // to compare side by side (hashed file by file), and files read whole by the quick hash.
    struct Case {
        const char* what;
        int copies;
        std::size_t length;
    } cases[] = {
        {"side by side, short last chunk", 3, static_cast<std::size_t>(3 * MiB + 1)},
        {"side by side, whole chunks", 2, static_cast<std::size_t>(2 * MiB)},
        {"file by file", 40, 9000},
        {"read whole by the quick hash", 3, 4096},
    };
    for (const auto& c : cases) {
        Fixture f;
        for (int i = 0; i < c.copies; ++i)
            f.file("f" + std::to_string(i), bytes(c.length, 'z'));
        f.file("odd", bytes(c.length, 'z', c.length - 1, 'Q'));
        DuplicateFinder finder;
        const Search s = run(finder, f.root);
        ASSERT_EQ(s.groups().size(), 1u) << c.what;
        EXPECT_EQ(s.groups()[0].duplicates.size(), static_cast<std::size_t>(c.copies - 1)) << c.what;
        for (const auto& p : paths(s.groups()[0]))
            EXPECT_NE(p, f.dir / "odd") << c.what;
        EXPECT_EQ(s.groups()[0].id, std::to_string(c.length) + ":" +
                                        finder.SHA256Async(f.dir / "f0", DuplicateFinder::wholeFile).value())
            << c.what;
    }
}

TEST(DuplicateFinder, EachCopyCarriesWhatItWasWhenRead) {
    auto identity = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return HashedIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                              static_cast<std::int64_t>(st.st_size),
                              static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                                  st.st_mtim.tv_nsec};
    };
    struct Case {
        const char* what;
        int copies;
        std::size_t length;
    } cases[] = {
        {"compared side by side", 3, static_cast<std::size_t>(MiB + 7)},
        {"hashed file by file", 34, 5000},
        {"read whole by the quick hash", 3, 100},
    };
    for (const auto& c : cases) {
        Fixture f;
        // Older dates first, so the keep order is the collection order.
        for (int i = 0; i < c.copies; ++i)
            f.file("f" + std::to_string(i), bytes(c.length, 'i'), MiB, 1000.0 + i);
        // Every time a copy is about to be opened for reading, its modification time moves on: what a
        // copy carries must be what it was when its contents were read, not when it was grouped.
        std::int64_t tick = 1'600'000'000;
        std::mutex m;
        DuplicateFinder finder({1, [&](const std::string& path) {
                                    std::lock_guard g(m);
                                    const timespec times[2] = {{tick, 0}, {tick, 123}};
                                    ++tick;
                                    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
                                }});
        const Search s = run(finder, f.root);
        ASSERT_EQ(s.groups().size(), 1u) << c.what;
        const DuplicateGroup& g = s.groups()[0];
        EXPECT_EQ(g.keepIdentity, identity(g.keep->path())) << c.what;
        ASSERT_EQ(g.duplicateIdentities.size(), g.duplicates.size()) << c.what;
        for (std::size_t k = 0; k < g.duplicates.size(); ++k)
            EXPECT_EQ(g.duplicateIdentities[k], identity(g.duplicates[k]->path())) << c.what << " copy " << k;
        EXPECT_EQ(g.keepIdentity.size, static_cast<std::int64_t>(c.length)) << c.what;
        EXPECT_EQ(g.keepIdentity.modifiedNs % 1'000'000'000, 123) << c.what;
    }
}

TEST(DuplicateFinder, ACopyThatChangesLengthBeforeItIsReadIsLeftOut) {
    Fixture f;
    for (const char* name : {"a", "b", "c"})
        f.file(name, bytes(2 * MiB, 'g'));
    // "c" grows once the search has grouped it by length and read its head.
    int opened = 0;
    DuplicateFinder finder({1, [&](const std::string& path) {
                                if (path == f.dir / "c" && ++opened == 2)
                                    f.dir.write("c", bytes(2 * MiB + 1, 'g'));
                            }});
    const Search s = run(finder, f.root);
    ASSERT_EQ(s.groups().size(), 1u);
    EXPECT_EQ(paths(s.groups()[0]), (std::vector<std::string>{f.dir / "a", f.dir / "b"}));
}

TEST(DuplicateFinder, LargeGroupsReadSideBySideFindExactlyTheirSets) {
    // Files of one length that share their first 600,000 bytes and part later, in groups around the
    // number read side by side (up to 32; from 17 on each file is read in the smallest chunk). With a true
    // set, a triple spread over the group (first, middle, last) and a pair stand among unique files.
    constexpr std::size_t length = 1'200'000, prefix = 600'000;
    struct Case {
        int members;
        bool sets;
    } cases[] = {{16, false}, {16, true}, {17, false}, {17, true},
                 {32, false}, {32, true}, {33, false}, {33, true}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.members) + (c.sets ? " with sets" : " all different");
        const int n = c.members;
        // Which tail each file gets: files of one tail are identical.
        std::vector<int> tail(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            tail[static_cast<std::size_t>(i)] = i;
        if (c.sets) {
            tail[static_cast<std::size_t>(n / 2)] = tail[static_cast<std::size_t>(n - 1)] = 1;
            tail[static_cast<std::size_t>(n - 2)] = 0;
        }
        Fixture f;
        const std::string head = bytes(prefix, 'h');
        auto name = [](int i) { return (i < 10 ? "f0" : "f") + std::to_string(i); };
        for (int i = 0; i < n; ++i) {
            // Each tail differs from the others in one byte, at a place of its own.
            const int t = tail[static_cast<std::size_t>(i)];
            f.file(name(i),
                   head + bytes(length - prefix, 't', static_cast<std::size_t>(t) * 17'000 + 5, 'X'));
        }
        DuplicateFinder finder;
        const Search s = run(finder, f.root);
        ASSERT_NE(s.completed(), nullptr) << what;
        if (!c.sets) {
            EXPECT_TRUE(s.groups().empty()) << what;
            continue;
        }
        ASSERT_EQ(s.groups().size(), 2u) << what;
        EXPECT_EQ(paths(s.groups()[0]), (std::vector<std::string>{f.dir / name(0), f.dir / name(n - 2)}))
            << what;
        EXPECT_EQ(paths(s.groups()[1]),
                  (std::vector<std::string>{f.dir / name(1), f.dir / name(n / 2), f.dir / name(n - 1)}))
            << what;
        EXPECT_EQ(s.groups()[1].id,
                  std::to_string(length) + ":" +
                      finder.SHA256Async(f.dir / name(1), DuplicateFinder::wholeFile).value())
            << what;
    }
}

TEST(DuplicateFinder, NoTrashIsSearched) {
    // The home Trash (where the finder is told it lies), a volume's own Trash and the shared Trash's
    // per-user folder hold copies of files outside them; a folder merely named "Trash" elsewhere is
    // searched like any other.
    struct Case {
        const char* what;
        std::string homeTrash; // below the fixture's folder
    } cases[] = {
        {"as given", "data/Trash"},
        {"with dots and a trailing slash", "data/./Trash/"},
        {"through a symbolic link", "link/Trash"},
    };
    for (const auto& c : cases) {
        Fixture f;
        const std::string x = bytes(5000, 'x'), y = bytes(6000, 'y');
        f.file("docs/a", x);
        f.file("docs/b", x);
        f.file("docs/c", y);
        f.file("data/Trash/files/a", x);
        f.file("data/Trash/files/c", y);
        f.file("data/Trash/files/c.2", y);
        f.file(".Trash-1000/files/a", x);
        f.file(".Trash-1000/files/c", y);
        f.file(".Trash/1000/files/c", y);
        f.file("projects/Trash/c", y);
        f.dir.symlink("link", f.dir / "data");
        DuplicateFinder finder({0, {}, {f.dir / c.homeTrash}});
        const Search s = run(finder, f.root);
        EXPECT_EQ(std::get<Ev::Started>(s.events.front()).totalFiles, 4) << c.what;
        ASSERT_EQ(s.groups().size(), 2u) << c.what;
        EXPECT_EQ(paths(s.groups()[0]), (std::vector<std::string>{f.dir / "docs/a", f.dir / "docs/b"}))
            << c.what;
        EXPECT_EQ(paths(s.groups()[1]),
                  (std::vector<std::string>{f.dir / "docs/c", f.dir / "projects/Trash/c"}))
            << c.what;

        // A search of a folder inside a Trash finds nothing there.
        for (const std::string inside : {"data/Trash/files", ".Trash-1000/files", ".Trash/1000/files"}) {
            const FileNodePtr root = FileNode::makeRoot(f.dir / inside);
            for (const char* name : {"a", "c", "c.2"})
                if (std::filesystem::exists(f.dir / (inside + "/" + name)))
                    root->addChild(name, false)->setSize(MiB);
            f.dir.write(inside + "/c.3", y);
            root->addChild("c.3", false)->setSize(MiB);
            EXPECT_EQ(run(finder, root).shape(), "started completed") << c.what << ": " << inside;
        }
    }
}
