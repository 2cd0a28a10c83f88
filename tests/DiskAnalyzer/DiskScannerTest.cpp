// The scanner on an in-memory file system: exact listing order, logical sizes, devices and failures.

#include "DiskAnalyzer/DiskScanner.h"

#include "Core/Log.h"
#include "Platform/fake/FakeWalkFileSystem.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace nerul;
namespace Ev = DiskScanEvents;

namespace {

constexpr std::int64_t KiB = 1024;

// Holds everything one scan sent, in order, so a test can check both the sequence of events and
// what each carried.
struct ScanRun {
    std::vector<DiskScanEvent> events;

    // Finds the first event of one kind by linear search, or null if the run sent none. The
    // pointer points into events, so it holds as long as the run is alive and its events are left
    // alone.
    template <class T> const T* first() const {
        for (const auto& e : events)
            if (auto* p = std::get_if<T>(&e)) return p;
        return nullptr;
    }
    template <class T> int count() const {
        int n = 0;
        for (const auto& e : events)
            n += std::holds_alternative<T>(e) ? 1 : 0;
        return n;
    }
    /// The kinds of events in order, progress events left out: "started partial completed".
    std::string shape() const {
        std::string out;
        for (const auto& e : events) {
            if (std::holds_alternative<Ev::Progress>(e)) continue;
            // The table is indexed by the variant's index, so its order must follow the order of
            // the alternatives in DiskScanEvent. Reordering the alternatives without this table
            // would give events the wrong names.
            static const char* names[] = {"progress", "completed", "partial",
                                          "failed",   "started",   "cancelled"};
            if (!out.empty()) out += ' ';
            out += names[e.index()];
        }
        return out;
    }
    // Valid just for a run that completed: the result of first is dereferenced unchecked, and a
    // cancelled run holds no Completed event. The node is mutable although the run is const,
    // because the event holds a pointer to it.
    FileNode& root() const { return *first<Ev::Completed>()->root; }
};

// Drains the stream until next() returns nothing, so the scan has sent its last event by the time
// a test looks at the run.
ScanRun scan(DiskScanner& scanner, const std::string& root) {
    ScanRun r;
    auto stream = scanner.scan(root);
    while (auto e = stream.next())
        r.events.push_back(std::move(*e));
    return r;
}

std::shared_ptr<FakeWalkFileSystem> makeFs() {
    return std::make_shared<FakeWalkFileSystem>();
}

// One thread is the default because some tests depend on the exact order in which folders are
// visited. The home folder decides where heavy folders such as node_modules are sized flat, and
// the fake clock keeps the logged duration at zero.
DiskScanner makeScanner(std::shared_ptr<FakeWalkFileSystem> fs, unsigned threads = 1,
                        std::string home = "/home/u") {
    return DiskScanner({fs, std::move(home), std::make_shared<FakeClock>(), threads});
}

// Null when no child has the name. A small file folded into its folder has no node, so it gives
// null as well.
FileNode* child(FileNode& n, std::string_view name) {
    for (auto* c : n.children())
        if (c->name() == name) return c;
    return nullptr;
}

// Keeps the order of the children, so comparing with a list checks the listing order as well as
// which nodes exist.
std::vector<std::string> childNames(const FileNode& n) {
    std::vector<std::string> out;
    for (auto* c : n.children())
        out.emplace_back(c->name());
    return out;
}

/// Every node as "path size count [dir]", depth first, children in order.
std::string dump(const FileNode& n) {
    std::ostringstream out;
    // An explicit stack replaces recursion, so the depth of the tree does not matter.
    std::vector<const FileNode*> stack{&n};
    while (!stack.empty()) {
        const FileNode* x = stack.back();
        stack.pop_back();
        out << x->path() << ' ' << x->size() << ' ' << x->fileCount() << (x->isDirectory() ? " d" : "")
            << '\n';
        // The stack hands back the last node pushed first, so children go on in reverse to come
        // off in listing order.
        for (auto it = x->children().rbegin(); it != x->children().rend(); ++it)
            stack.push_back(*it);
    }
    return out.str();
}

} // namespace

// Five files, of which big.bin alone reaches the size for a node of its own. The others add their
// bytes and their count to their folder and leave no child behind.
TEST(DiskScanner, FoldsSmallFilesAndKeepsListingOrder) {
    auto fs = makeFs();
    const auto date = dateFromSeconds(1'700'000'000);
    fs->addDirectory("/data");
    fs->addFile("/data/a.txt", 1 * KiB);
    fs->addFile("/data/big.bin", 300 * KiB, std::nullopt, date);
    fs->addDirectory("/data/sub", date);
    fs->addFile("/data/sub/c.txt", 1 * KiB);
    fs->addFile("/data/b.txt", 1 * KiB);
    // The allocated size wins over the logical one.
    fs->addFile("/data/sparse.img", 10 * KiB * 1024, 4 * KiB);

    auto scanner = makeScanner(fs);
    const ScanRun r = scan(scanner, "/data");
    EXPECT_EQ(r.shape(), "started completed");
    FileNode& root = r.root();
    EXPECT_EQ(root.path(), "/data");
    EXPECT_EQ(root.name(), "data");
    // sparse.img is 10 MiB long but takes 4 KiB on disk, so it is folded like a small file and is
    // missing here.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"big.bin", "sub"}));
    EXPECT_EQ(root.fileCount(), 6); // 3 own small files + file node + sub (1 + 1)
    EXPECT_EQ(root.size(), (1 + 300 + 1 + 1 + 4) * KiB);
    EXPECT_FALSE(root.lastModified());
    EXPECT_EQ(child(root, "big.bin")->lastModified(), date);
    // A file node's own count is 0; its parent counts it as one item.
    EXPECT_EQ(child(root, "big.bin")->fileCount(), 0);
    EXPECT_EQ(child(root, "sub")->lastModified(), date);
    EXPECT_EQ(child(root, "sub")->path(), "/data/sub");

    const auto* done = r.first<Ev::Completed>();
    EXPECT_EQ(done->totalBytes, root.size());
    // The event counts files and folders apart, while a node's fileCount adds them up: 5 files and
    // 1 folder here make the root's 6. The root itself is in neither figure.
    EXPECT_EQ(done->fileCount, 5);
    EXPECT_EQ(done->folderCount, 1);
}

TEST(DiskScanner, LargeFileThreshold) {
    // The limit is 256 KiB and is inclusive: 262,144 bytes make a node, one byte less is folded.
    // An empty file gets no node but still counts as an item.
    struct Case {
        std::int64_t size;
        bool node;
    } cases[] = {{262'143, false}, {262'144, true}, {0, false}};
    for (const auto& c : cases) {
        auto fs = makeFs();
        fs->addFile("/d/f", c.size);
        auto scanner = makeScanner(fs);
        const ScanRun r = scan(scanner, "/d");
        EXPECT_EQ(r.root().children().size(), c.node ? 1u : 0u) << c.size;
        EXPECT_EQ(r.root().size(), c.size);
        EXPECT_EQ(r.root().fileCount(), 1) << c.size;
    }
}

// Entries that are not plain files or folders of the scanned file system must give no node and no
// item. The sizes of 500 and 900 KiB are well over the node limit, so one wrongly let in would
// show up as a child.
TEST(DiskScanner, SkipsLinksOtherKindsAndOtherFileSystems) {
    auto fs = makeFs();
    fs->addFile("/d/big-target/huge", 900 * KiB);
    fs->addSymlink("/d/link-to-folder").allocatedSize = 4 * KiB; // a long target takes a block
    fs->addSymlink("/d/node_modules"); // a link with a heavy name is still just a link
    fs->addOther("/d/fifo");
    // A file whose entry cannot be read adds neither bytes nor an item, and it does not make the
    // scan partial.
    fs->addFile("/d/unreadable", 500 * KiB).readable = false;
    fs->addDirectory("/d/mnt").device = 2;
    fs->addFile("/d/mnt/x", 900 * KiB).device = 2;
    // A mount root on the same device number: comparing devices would not catch it, so the mount
    // flag has to be looked at too.
    fs->addDirectory("/d/bind").mountRoot = true;
    fs->addFile("/d/bind/y", 900 * KiB);

    // Home is the scanned folder, which makes it a place where a real node_modules folder would be
    // sized flat. That is what gives the link of that name its meaning.
    auto scanner = makeScanner(fs, 1, "/d");
    const ScanRun r = scan(scanner, "/d");
    FileNode& root = r.root();
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"big-target"}));
    EXPECT_EQ(root.fileCount(), 2);              // big-target and its file; links are no items
    EXPECT_EQ(root.size(), 900 * KiB + 4 * KiB); // but the link's own block is the folder's
    // The folder names its links beside its small files (none here), with that block.
    EXPECT_EQ(root.smallFiles(), (FileNode::SmallFiles{0, 4 * KiB, 2}));
    // Links belong to the folder that lists them, so the count does not spread to its subfolders.
    EXPECT_EQ(child(root, "big-target")->linkCount(), 0);
    EXPECT_EQ(r.first<Ev::Completed>()->fileCount, 1);
    // Leaving the folder out of the tree is not enough: a mounted file system must not even be
    // listed.
    EXPECT_EQ(fs->listCount("/d/mnt"), 0);
    EXPECT_EQ(fs->listCount("/d/bind"), 0);
}

// Heavy names count as heavy directly below certain folders: the root, home, and the Library
// folder of each. There the folder becomes one node with a total and no children; the same name
// deeper down is walked as usual.
TEST(DiskScanner, HeavyFoldersAtTheAnchorsAreSizedFlat) {
    auto fs = makeFs();
    const std::string home = "/home/u";
    fs->addFile(home + "/node_modules/pkg/index.js", 10 * KiB, 12 * KiB);
    fs->addFile(home + "/node_modules/.cache/blob", 500 * KiB); // hidden: left out of the flat size
    fs->entry(home + "/node_modules/pkg").allocatedSize = 4 * KiB;
    fs->addFile(home + "/proj/node_modules/lib.js", 300 * KiB); // below a project: walked
    fs->addFile(home + "/Library/Steam/game.pak", 2048 * KiB);
    fs->addFile("/Library/.cargo/registry", 20 * KiB);
    fs->addFile("/.git/objects", 30 * KiB);
    fs->addFile("/Volumes/Backup/disk.img", 5000 * KiB);
    fs->addFile("/private/var/log", 7 * KiB);
    fs->addFile("/srv/Volumes/keep", 3 * KiB); // "Volumes" elsewhere is walked

    auto scanner = makeScanner(fs, 1, home);
    const ScanRun r = scan(scanner, "/");
    FileNode& root = r.root();
    EXPECT_EQ(root.name(), "/");
    EXPECT_EQ(root.path(), "/");
    EXPECT_EQ(child(root, "Volumes"), nullptr);
    EXPECT_EQ(child(root, "private"), nullptr);
    // Volumes directly below the root is left out before it is listed, so a large or slow volume
    // costs nothing.
    EXPECT_EQ(fs->listCount("/Volumes"), 0);

    FileNode* nm = child(*child(*child(root, "home"), "u"), "node_modules");
    ASSERT_NE(nm, nullptr);
    EXPECT_TRUE(nm->isDirectory());
    EXPECT_EQ(nm->children().size(), 0u);
    EXPECT_EQ(nm->fileCount(), 1);
    // The flat size takes the 12 KiB allocated for index.js, not its 10 KiB length, plus pkg's own
    // 4 KiB. The 500 KiB under .cache are absent.
    EXPECT_EQ(nm->size(), 4 * KiB + 12 * KiB);
    EXPECT_FALSE(nm->lastModified());
    EXPECT_EQ(fs->listCount(home + "/node_modules/pkg"), 1); // only by the flat pass

    FileNode* nested = child(*child(*child(*child(root, "home"), "u"), "proj"), "node_modules");
    // The nested folder was walked, so its 300 KiB file has a node, which a flat folder would not
    // show.
    ASSERT_EQ(nested->children().size(), 1u);
    EXPECT_EQ(nested->children()[0]->size(), 300 * KiB);

    // Steam is heavy below home's Library: game.pak is big enough for a node, yet it is missing
    // from the walk's file count further down.
    EXPECT_EQ(child(*child(*child(*child(root, "home"), "u"), "Library"), "Steam")->fileCount(), 1);
    EXPECT_EQ(child(*child(root, "Library"), ".cargo")->size(), 20 * KiB);
    EXPECT_EQ(child(root, ".git")->size(), 30 * KiB);
    EXPECT_EQ(child(*child(root, "srv"), "Volumes")->fileCount(), 1);

    const auto* done = r.first<Ev::Completed>();
    // Files the walk saw: lib.js and keep (files inside heavy folders are not seen).
    EXPECT_EQ(done->fileCount, 2);
    EXPECT_EQ(done->totalBytes, root.size());
    // 2,417 KiB in all. The 500 KiB of hidden cache, the 5,000 KiB in Volumes and the 7 KiB in
    // private are not part of it.
    EXPECT_EQ(root.size(), (16 + 300 + 2048 + 20 + 30 + 3) * KiB);
}

// A folder takes blocks for its own entry besides those of its contents, and every total has to
// include them, also for folders that are empty, locked or sized flat.
TEST(DiskScanner, FoldersCountTheirOwnBlocks) {
    auto fs = makeFs();
    const std::string home = "/home/u";
    fs->addDirectory(home).allocatedSize = 8 * KiB;
    fs->entry("/home").allocatedSize = 4 * KiB; // above the root: not counted
    fs->addDirectory(home + "/a").allocatedSize = 4 * KiB;
    fs->addFile(home + "/a/f", 1 * KiB);
    fs->addDirectory(home + "/a/empty").allocatedSize = 12 * KiB; // a folder that once held many names
    fs->addDirectory(home + "/locked").allocatedSize = 4 * KiB;
    fs->entry(home + "/locked").listable = false;
    fs->addFile(home + "/node_modules/pkg/index.js", 1 * KiB);
    fs->entry(home + "/node_modules").allocatedSize = 4 * KiB;
    fs->entry(home + "/node_modules/pkg").allocatedSize = 4 * KiB;

    auto scanner = makeScanner(fs, 1, home);
    const ScanRun r = scan(scanner, home);
    FileNode& root = r.root();
    EXPECT_EQ(child(*child(root, "a"), "empty")->size(), 12 * KiB);
    EXPECT_EQ(child(root, "a")->size(), (4 + 1 + 12) * KiB);
    EXPECT_EQ(child(root, "locked")->size(), 4 * KiB); // its entry can be read, its listing cannot
    EXPECT_EQ(child(root, "node_modules")->size(), (4 + 4 + 1) * KiB);
    // The root's own 8 KiB, then a with 17, locked with 4 and node_modules with 9, which makes 38
    // KiB.
    EXPECT_EQ(root.size(), (8 + 17 + 4 + 9) * KiB);
    EXPECT_EQ(root.fileCount(), 6); // a, f, empty, locked, node_modules (2)
    // The locked folder makes the scan partial. The totals are already final when that event goes
    // out, flat sizes included.
    EXPECT_EQ(r.first<Ev::Partial>()->totalBytes, root.size());
    const auto* done = r.first<Ev::Completed>();
    EXPECT_EQ(done->totalBytes, root.size());
    // Just f: index.js lies in a flat folder, where files are not counted one by one.
    EXPECT_EQ(done->fileCount, 1);
    // The folders a, empty and locked. A folder sized flat is not counted, although it is an item
    // in the root's fileCount.
    EXPECT_EQ(done->folderCount, 3);
}

// Small files have no nodes, so what a folder knows of them must follow from its own figures less
// those of its children. This checks that sum after a scan and again after a node is removed.
TEST(DiskScanner, EachFolderKnowsItsSmallFilesFromItsFigures) {
    auto fs = makeFs();
    const std::string home = "/home/u";
    fs->addDirectory(home + "/pics").allocatedSize = 4 * KiB; // the folder's own blocks go with its small files
    // The five pictures take 60, 70, 80, 90 and 100 KiB. Each is below the node limit, so together
    // they are 400 KiB of small files, and 404 with the folder's own block.
    std::int64_t pictures = 0;
    for (int i = 0; i < 5; ++i) {
        fs->addFile(home + "/pics/p" + std::to_string(i) + ".png", (60 + 10 * i) * KiB);
        pictures += (60 + 10 * i) * KiB;
    }
    fs->addFile(home + "/pics/big.jpg", 300 * KiB);
    fs->addFile(home + "/pics/sub/f.txt", 10 * KiB);
    fs->addFile(home + "/pics/sub/huge.bin", 400 * KiB);
    fs->addFile(home + "/top.txt", 5 * KiB);
    fs->addFile(home + "/node_modules/pkg/x.js", 20 * KiB);

    auto scanner = makeScanner(fs, 1, home);
    const ScanRun r = scan(scanner, home);
    FileNode& root = r.root();
    FileNode* pics = child(root, "pics");
    FileNode* sub = child(*pics, "sub");
    FileNode* flat = child(root, "node_modules");
    ASSERT_TRUE(pics && sub && flat);

    struct Case {
        const FileNode* folder;
        std::int64_t count, bytes;
    } cases[] = {
        {pics, 5, pictures + 4 * KiB},
        {sub, 1, 10 * KiB},
        {&root, 1, 5 * KiB},
        {flat, 0, 0},                   // sized flat: nothing of it is listed
        {child(*pics, "big.jpg"), 0, 0}, // a file
    };
    // Every folder's rows add up: its children and its small files make its size and its count.
    const auto addsUp = [&](const Case& c) {
        const FileNode::SmallFiles small = c.folder->smallFiles();
        EXPECT_EQ(small.count, c.count) << c.folder->path();
        EXPECT_EQ(small.bytes, c.bytes) << c.folder->path();
        // Files and flat folders have no listed rows to add up, so the sum would not match their
        // size.
        if (!c.folder->isDirectory() || c.folder->isFlat()) return;
        std::int64_t bytes = small.bytes, count = small.count;
        for (const FileNode* n : c.folder->children()) {
            bytes += n->size();
            // A folder's fileCount leaves out the folder itself, hence the extra one. A file
            // node's count is 0, so it is taken as 1.
            count += n->isDirectory() ? n->fileCount() + 1 : 1;
        }
        EXPECT_EQ(bytes, c.folder->size()) << c.folder->path();
        EXPECT_EQ(count, c.folder->fileCount()) << c.folder->path();
    };
    for (const auto& c : cases)
        addsUp(c);
    // Five pictures, big.jpg, and sub with its two files.
    EXPECT_EQ(pics->fileCount(), 5 + 1 + 3);
    EXPECT_TRUE(flat->isFlat());
    EXPECT_EQ(flat->fileCount(), 1);

    // A child unlinked with its figures taken off its folders leaves every folder's small files as they were.
    FileNode* huge = child(*sub, "huge.bin");
    // The unlinking does not touch any folder's figures; the loop below does that. It also reads
    // huge's size afterwards, so the node must outlive its removal from the tree.
    ASSERT_TRUE(sub->removeChild(huge));
    // Goes up from sub through the root, as each folder above the file holds its 400 KiB and its
    // one item. Missing one would turn those bytes into small files of that folder: sub would show
    // 410 KiB instead of 10.
    for (FileNode* a = sub; a; a = a->parent()) {
        a->setSize(a->size() - huge->size());
        a->setFileCount(a->fileCount() - 1);
    }
    for (const auto& c : cases)
        addsUp(c);
}

// Names of one file share an inode, and just one of them may carry the bytes. Which one must
// depend on the order of the walk, not on which thread gets there first, hence the runs with one
// and four threads.
TEST(DiskScanner, FilesWithSeveralLinksCountOnceWhereTheWalkMeetsThemFirst) {
    auto fs = makeFs();
    auto link = [&](const std::string& path, std::int64_t size, std::uint64_t inode, std::uint64_t links) {
        auto& e = fs->addFile(path, size);
        e.inode = inode;
        e.linkCount = links;
    };
    // A large file named three times: breadth first, "b/second" (two levels down) comes before
    // "a/sub/first" (three levels down) although "a" is listed first; "b/third" follows in b's listing.
    link("/r/a/sub/first", 1024 * KiB, 7, 3);
    link("/r/b/second", 1024 * KiB, 7, 3);
    link("/r/b/third", 1024 * KiB, 7, 3);
    // A small file named twice: the name in "a", listed before "b", counts.
    link("/r/a/small", 10 * KiB, 8, 2);
    link("/r/b/small", 10 * KiB, 8, 2);
    // Its other name lies outside the walk: counted in full.
    link("/r/b/alone", 300 * KiB, 9, 2);

    for (unsigned threads : {1u, 4u}) {
        auto scanner = makeScanner(fs, threads);
        const ScanRun r = scan(scanner, "/r");
        FileNode& root = r.root();
        FileNode* a = child(root, "a");
        FileNode* b = child(root, "b");
        FileNode* sub = child(*a, "sub");
        // third is large enough for a node but is a later name of second, so it has none.
        EXPECT_EQ(childNames(*b), (std::vector<std::string>{"second", "alone"})) << threads;
        EXPECT_EQ(child(*b, "second")->size(), 1024 * KiB);
        EXPECT_TRUE(sub->children().empty()); // a later name holds no bytes, so no node
        EXPECT_EQ(sub->size(), 0);
        EXPECT_EQ(sub->fileCount(), 1); // but it is still an item of its folder
        EXPECT_EQ(b->size(), (1024 + 300) * KiB);
        // The items are second, third, small and alone: a name without bytes still counts.
        EXPECT_EQ(b->fileCount(), 4);
        EXPECT_EQ(a->size(), 10 * KiB);
        EXPECT_EQ(root.size(), (1024 + 300 + 10) * KiB);
        const auto* done = r.first<Ev::Completed>();
        EXPECT_EQ(done->totalBytes, root.size());
        EXPECT_EQ(done->fileCount, 6); // every name the walk saw
        // The six names plus the folders a, b and sub.
        EXPECT_EQ(root.fileCount(), 9);
    }
}

// The linked file has two names inside the heavy folder and one in proj. The heavy folder is met
// before proj's listing, so it keeps the bytes, even though its names lie a level deeper than
// proj's.
TEST(DiskScanner, LinksInsideAHeavyFolderCountOnceAndBeforeDeeperNames) {
    auto fs = makeFs();
    const std::string home = "/home/u";
    for (const char* p : {"/node_modules/a/lib.so", "/node_modules/b/lib.so", "/proj/lib.so"}) {
        auto& e = fs->addFile(home + p, 400 * KiB);
        e.inode = 5;
        e.linkCount = 3;
    }
    fs->addFile(home + "/node_modules/c/own", 2 * KiB);
    auto scanner = makeScanner(fs, 2, home);
    const ScanRun r = scan(scanner, home);
    FileNode& root = r.root();
    EXPECT_EQ(child(root, "node_modules")->size(), (400 + 2) * KiB);
    EXPECT_TRUE(child(root, "proj")->children().empty());
    EXPECT_EQ(root.size(), (400 + 2) * KiB);
    // Sized alone, the heavy folder counts its linked file once too.
    EXPECT_EQ(scanner.fastSizeOfSubtree(home + "/node_modules"), (400 + 2) * KiB);
}

// A folder that cannot be listed stays in the tree as an empty node and is counted as skipped. The
// scan goes on and still completes, with a Partial event just before the end.
TEST(DiskScanner, UnlistableFoldersEndPartial) {
    auto fs = makeFs();
    fs->addFile("/d/ok/f", 1 * KiB);
    for (const char* p : {"/d/x", "/d/y", "/d/ok/z"})
        fs->addDirectory(p).listable = false;
    auto scanner = makeScanner(fs);
    const ScanRun r = scan(scanner, "/d");
    EXPECT_EQ(r.shape(), "started partial completed");
    const auto* partial = r.first<Ev::Partial>();
    EXPECT_EQ(partial->reason, "3 directories skipped (permission denied)");
    EXPECT_EQ(partial->skippedFolders, 3);
    EXPECT_EQ(partial->fileCount, 1);
    EXPECT_EQ(partial->totalBytes, 1 * KiB);
    FileNode& root = r.root();
    EXPECT_EQ(child(root, "x")->size(), 0);
    EXPECT_EQ(child(root, "x")->fileCount(), 0);
    EXPECT_EQ(root.fileCount(), 5); // ok, f, z, x, y
}

// A root that is missing or locked does not end in Failed: it gives one skipped folder, an empty
// tree and zero totals. The reason text is the same in both cases.
TEST(DiskScanner, RootThatCannotBeListedOrIsEmpty) {
    struct Case {
        const char* what;
        bool exists;
        bool listable;
        const char* shape;
    } cases[] = {
        {"missing root", false, true, "started partial completed"},
        {"unlistable root", true, false, "started partial completed"},
        {"empty root", true, true, "started completed"},
    };
    for (const auto& c : cases) {
        auto fs = makeFs();
        if (c.exists) fs->addDirectory("/r").listable = c.listable;
        auto scanner = makeScanner(fs);
        const ScanRun r = scan(scanner, "/r");
        EXPECT_EQ(r.shape(), c.shape) << c.what;
        if (const auto* p = r.first<Ev::Partial>()) {
            EXPECT_EQ(p->reason, "1 directories skipped (permission denied)");
            EXPECT_EQ(p->totalBytes, 0);
        }
        const auto* done = r.first<Ev::Completed>();
        ASSERT_NE(done, nullptr) << c.what;
        EXPECT_EQ(done->root->children().size(), 0u);
        EXPECT_EQ(done->totalBytes, 0);
        EXPECT_EQ(done->fileCount, 0);
        EXPECT_EQ(done->folderCount, 0);
        EXPECT_EQ(r.count<Ev::Progress>(), 0);
    }
}

// The count of entries runs on across folders and is checked after a visited folder is done, not
// in the middle of one. The 697 files and 3 folders of the root add to it but are not reported
// until the first subfolder is finished.
TEST(DiskScanner, ProgressAfterEvery512EntriesOfVisitedFolders) {
    auto fs = makeFs();
    // The root's own 700 entries send nothing by themselves.
    for (int i = 0; i < 697; ++i)
        fs->addFile("/r/f" + std::to_string(i), 1);
    for (const char* d : {"/r/a", "/r/b", "/r/c"})
        fs->addDirectory(d);
    fs->addFile("/r/a/one", 10);
    for (int i = 0; i < 600; ++i)
        fs->addFile("/r/c/g" + std::to_string(i), 2);

    auto scanner = makeScanner(fs);
    const ScanRun r = scan(scanner, "/r");
    std::vector<Ev::Progress> progress;
    for (const auto& e : r.events)
        if (auto* p = std::get_if<Ev::Progress>(&e)) progress.push_back(*p);
    ASSERT_EQ(progress.size(), 2u);
    // The count starts again once an event is sent. Otherwise b, with no entries, would have sent
    // one too.
    EXPECT_EQ(progress[0].currentPath, "/r/a"); // 700 root entries + 1
    EXPECT_EQ(progress[0].filesFound, 698);
    EXPECT_EQ(progress[0].bytesFound, 697 + 10);
    EXPECT_EQ(progress[1].currentPath, "/r/c"); // b adds 0, c adds 600
    // The 698 files reported before plus the 600 in c; the figures are running totals, not
    // differences.
    EXPECT_EQ(progress[1].filesFound, 1298);
    EXPECT_EQ(r.shape(), "started completed");
}

// The cancel comes from inside the listing of d3. With one thread the folders are visited in
// listing order, so d4 would be next and shows whether the walk stopped in time.
TEST(DiskScanner, CancelStopsBeforeTheNextFolderAndNeverCompletes) {
    auto fs = makeFs();
    for (int i = 0; i < 20; ++i)
        fs->addFile("/r/d" + std::to_string(i) + "/f", 1);
    auto scanner = makeScanner(fs);
    fs->setOnList([&](const std::string& p) {
        if (p == "/r/d3") scanner.cancel();
    });
    const ScanRun r = scan(scanner, "/r");
    EXPECT_EQ(r.shape(), "started cancelled");
    EXPECT_EQ(fs->listCount("/r/d4"), 0);

    // A cancel before a scan has no effect on it.
    fs->setOnList({});
    scanner.cancel();
    EXPECT_EQ(scan(scanner, "/r").shape(), "started completed");
}

// Builds a random tree that is the same on each run, with locked folders, folded and large files,
// and linked names, then compares the walk on one thread with the walk on four.
TEST(DiskScanner, ParallelWalkBuildsTheSameTree) {
    auto fs = makeFs();
    std::uint64_t seed = 42;
    // A linear congruential generator with a fixed seed; the unsigned product wraps by design. The
    // shift drops the low bits, which are the least random ones in such a generator.
    auto rnd = [&](std::uint64_t n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % n;
    };
    std::vector<std::string> folders{"/t"};
    fs->addDirectory("/t");
    for (int i = 0; i < 400; ++i) {
        // Any earlier folder can be the parent, which gives uneven depths. A locked folder can be
        // one too, and what lies below it stays unseen by the walk.
        const std::string parent = folders[rnd(folders.size())];
        const std::string name = parent + "/d" + std::to_string(i);
        if (rnd(10) == 0)
            fs->addDirectory(name).listable = false;
        else
            fs->addDirectory(name, dateFromSeconds(static_cast<double>(i)));
        folders.push_back(name);
        fs->entry(name).allocatedSize = static_cast<std::int64_t>(4 * KiB * (1 + rnd(3)));
        for (std::uint64_t f = rnd(30); f > 0; --f) {
            auto& file =
                fs->addFile(name + "/f" + std::to_string(f), static_cast<std::int64_t>(rnd(600 * KiB)));
            if (rnd(8) == 0) { // a name of one of a few files linked all over the tree
                file.inode = 1 + rnd(12);
                // The size follows from the inode, so all names of one file agree on it: inode 3
                // is 300 KiB wherever it turns up. If they differed, the totals would depend on
                // which name was counted.
                file.logicalSize = static_cast<std::int64_t>(file.inode * 100 * KiB);
                file.linkCount = 9;
            }
        }
    }
    auto one = makeScanner(fs, 1);
    auto four = makeScanner(fs, 4);
    const ScanRun a = scan(one, "/t");
    const ScanRun b = scan(four, "/t");
    EXPECT_EQ(a.shape(), b.shape());
    // The dump holds paths, sizes, counts and the order of children, so a difference in any of
    // them fails here.
    EXPECT_EQ(dump(a.root()), dump(b.root()));
    EXPECT_EQ(a.first<Ev::Completed>()->fileCount, b.first<Ev::Completed>()->fileCount);
    EXPECT_EQ(a.first<Ev::Completed>()->folderCount, b.first<Ev::Completed>()->folderCount);
    // Both pointers are dereferenced, so the draws must give at least one locked folder that the
    // walk reaches. Keep that in mind when changing the seed or the odds.
    EXPECT_EQ(a.first<Ev::Partial>()->reason, b.first<Ev::Partial>()->reason);
}

TEST(DiskScanner, LogsOneSummaryLine) {
    std::vector<std::string> lines;
    Log::setSink([&](Log::Level, const std::string& m) { lines.push_back(m); });
    auto fs = makeFs();
    fs->addFile("/home/u/a", 1);
    fs->addFile("/home/u/b", 2);
    fs->addFile("/home/u/.git/x", 2);
    auto scanner = makeScanner(fs);
    scan(scanner, "/home/u");
    // The sink is shared by the whole process and refers to a local vector, so it is removed
    // before that vector goes away. It stands before the assertion because a failed ASSERT leaves
    // the test at once.
    Log::setSink({});
    ASSERT_EQ(lines.size(), 1u);
    // The one skipped folder is .git, which is heavy directly below home, so its file is not among
    // the two counted.
    EXPECT_EQ(lines[0], "disk scan done in 0s files=2 skipped=1");
}

// Before the call a folder's figures stand for its own small files; the call turns them into
// totals by adding its children. Children have to be done first, or the root would add a while a
// still held 0.
TEST(DiskScanner, RecomputeSizesAddsChildrenBeforeParents) {
    auto root = FileNode::makeRoot("/r");
    root->setSize(5);
    root->setFileCount(2);
    FileNode* a = root->addChild("a", true);
    a->addChild("big", false)->setSize(1000);
    FileNode* heavy = a->addChild("node_modules", true);
    heavy->setSize(70);
    heavy->setFileCount(1);
    root->addChild("f", false)->setSize(300);
    // The root's own 5, a with 1,070 and f with 300.
    EXPECT_EQ(DiskScanner::recomputeSizes(*root), 1375);
    EXPECT_EQ(a->size(), 1070);
    EXPECT_EQ(a->fileCount(), 3);    // big 1 + heavy (1 + 1)
    EXPECT_EQ(root->fileCount(), 7); // 2 own + a (3 + 1) + f 1
}

TEST(DiskScanner, FastSizeOfSubtreeSkipsHiddenItemsAndOtherFileSystems) {
    auto fs = makeFs();
    fs->addFile("/h/a", 10, 4096);
    fs->addFile("/h/sub/b", 20);
    fs->entry("/h/sub").allocatedSize = 4096;
    fs->addFile("/h/.hidden/c", 5000);
    fs->addFile("/h/other/d", 7000).device = 9;
    fs->entry("/h/other").device = 9;
    auto scanner = makeScanner(fs);
    // The 4,096 allocated for a, the 4,096 of sub's own entry and the 20 bytes of b. Neither the
    // hidden folder nor the one on device 9 adds anything.
    EXPECT_EQ(scanner.fastSizeOfSubtree("/h"), 4096 + 4096 + 20);
    // A missing path gives 0 rather than an error.
    EXPECT_EQ(scanner.fastSizeOfSubtree("/missing"), 0);
}
