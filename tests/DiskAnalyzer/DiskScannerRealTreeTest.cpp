// The scanner on real temporary trees: links, permissions, mounts and on-disk sizes.

#include "DiskAnalyzer/DiskScanner.h"

#include "Core/Shell.h"
#include "Platform/linux/LinuxPlatform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace nerul;
namespace Ev = DiskScanEvents;

namespace {

constexpr std::size_t KiB = 1024;

struct Outcome {
    std::string shape;
    FileNodePtr root;
    std::string reason;
    std::int64_t files = -1;
    std::int64_t totalBytes = -1;
    std::int64_t folders = -1;
};

Outcome scanAll(const std::string& path, const std::string& home, unsigned threads = 2) {
    DiskScanner scanner({LinuxPlatform::walkFileSystem(), home, Clock::system(), threads});
    Outcome o;
    auto stream = scanner.scan(path);
    while (auto e = stream.next()) {
        if (std::holds_alternative<Ev::Progress>(*e)) continue;
        static const char* names[] = {"progress", "completed", "partial", "failed", "started", "cancelled"};
        if (!o.shape.empty()) o.shape += ' ';
        o.shape += names[e->index()];
        if (auto* c = std::get_if<Ev::Completed>(&*e)) {
            o.root = c->root;
            o.files = c->fileCount;
            o.totalBytes = c->totalBytes;
            o.folders = c->folderCount;
        }
        if (auto* p = std::get_if<Ev::Partial>(&*e)) o.reason = p->reason;
    }
    return o;
}

FileNode* child(const FileNode& n, std::string_view name) {
    for (auto* c : n.children())
        if (c->name() == name) return c;
    return nullptr;
}

void sparse(const std::string& path, off_t length) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, length), 0);
    ::close(fd);
}

/// What `du -sB1 -x` reports for `path`; -1 when du cannot be run.
std::int64_t duBytes(const std::string& path) {
    const auto out = Shell::run("/usr/bin/du", {"-sB1", "-x", path}, 60);
    if (!out || out->empty()) return -1;
    return std::strtoll(out->c_str(), nullptr, 10);
}

/// The blocks of every inode below `path` (itself included) once, links not followed: what du counts.
std::int64_t blocksOfEveryInodeOnce(const std::string& path) {
    std::set<std::pair<dev_t, ino_t>> seen;
    std::int64_t bytes = 0;
    auto add = [&](const std::filesystem::path& p) {
        struct stat st;
        if (::lstat(p.c_str(), &st) == 0 && seen.emplace(st.st_dev, st.st_ino).second)
            bytes += static_cast<std::int64_t>(st.st_blocks) * 512;
    };
    add(path);
    for (const auto& e : std::filesystem::recursive_directory_iterator(path))
        add(e.path());
    return bytes;
}

} // namespace

TEST(DiskScannerRealTree, TotalsEqualDuOnTheSameTree) {
    test::TempDir t;
    test::TempDir outside;
    outside.file("huge.bin", 3 << 20);
    t.file("big/a.bin", 2 << 20);
    t.file("big/b.bin", 300 * KiB);
    // Enough long names that the folder itself takes several blocks.
    for (int i = 0; i < 400; ++i)
        t.file("many/a-file-with-a-rather-long-name-" + std::to_string(i), 100);
    t.dir("empty");
    // Two names of one large file and two of one small file, all inside "sub".
    const std::string linked = t.file("sub/linked.bin", 1 << 20);
    t.dir("sub/deeper");
    ASSERT_EQ(::link(linked.c_str(), (t / "sub/deeper/linked-again").c_str()), 0);
    const std::string small = t.file("sub/deeper/small-linked", 3000);
    ASSERT_EQ(::link(small.c_str(), (t / "sub/small-linked-too").c_str()), 0);
    t.file("sub/deeper/notes", 5000);
    // 64 MiB long, 8 KiB of it written.
    sparse(t / "sub/sparse.img", 64 << 20);
    {
        const int fd = ::open((t / "sub/sparse.img").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::string block(8 * KiB, 's');
        ASSERT_EQ(::pwrite(fd, block.data(), block.size(), 1 << 20), static_cast<ssize_t>(block.size()));
        ::close(fd);
    }
    // Links that must not be followed, one to a folder of the tree and one out of it.
    t.symlink("to-big", "big");
    t.symlink("sub/out", "../../" + std::filesystem::path(outside.path()).filename().string());
    // Links whose targets are too long to be kept in the inode take a block of their own; one of them
    // has a second name, and counts once.
    const std::string longTarget = "../" + std::string(120, 'x') + "/a-target-that-does-not-exist";
    for (int i = 0; i < 5; ++i)
        t.symlink("links/long-" + std::to_string(i), longTarget);
    t.symlink("links/short", "big");
    ASSERT_EQ(::link((t / "links/long-0").c_str(), (t / "links/long-0-again").c_str()), 0);

    const Outcome o = scanAll(t.path(), "/nonexistent", 4);
    ASSERT_EQ(o.shape, "started completed");
    const FileNode& root = *o.root;
    const FileNode* sub = child(root, "sub");
    ASSERT_NE(sub, nullptr);

    EXPECT_EQ(root.size(), blocksOfEveryInodeOnce(t.path()));
    const std::int64_t du = duBytes(t.path());
    if (du >= 0) {
        EXPECT_EQ(root.size(), du);
        EXPECT_EQ(sub->size(), duBytes(t / "sub"));
        EXPECT_EQ(child(root, "links")->size(), duBytes(t / "links"));
        EXPECT_EQ(child(root, "many")->size(), duBytes(t / "many"));
        EXPECT_EQ(child(root, "empty")->size(), duBytes(t / "empty"));
    }

    // The large linked file keeps one node: the name met first, breadth first.
    EXPECT_NE(child(*sub, "linked.bin"), nullptr);
    EXPECT_EQ(child(*child(*sub, "deeper"), "linked-again"), nullptr);

    EXPECT_EQ(o.totalBytes, root.size());
    EXPECT_EQ(o.files, 2 + 400 + 6);                  // every name of a regular file
    EXPECT_EQ(o.folders, 6);                          // big, many, empty, sub, deeper, links
    EXPECT_EQ(root.fileCount(), o.files + o.folders); // links counted nowhere
    // …but each folder knows its own: the links-only folder's blocks are its links' and its own.
    const FileNode* links = child(root, "links");
    EXPECT_EQ(links->smallFiles(), (FileNode::SmallFiles{0, links->size(), 7}));
    EXPECT_EQ(root.linkCount(), 1);
    EXPECT_EQ(sub->linkCount(), 1);
}

TEST(DiskScannerRealTree, LinksAreNeverFollowedAndSizesAreOnDisk) {
    test::TempDir home;
    home.file("big/a.bin", 400 * KiB);
    home.file("big/b.bin", 400 * KiB);
    home.file("real.bin", 300 * KiB);
    sparse(home / "sparse.img", 64 << 20);
    home.symlink("link-to-folder", home / "big");
    home.symlink("link-to-file", home / "real.bin");
    home.symlink("node_modules", home / "big"); // a link with a heavy name
    home.file("proj/.git/objects/pack", 300 * KiB);
    home.file(".git/HEAD", 100);

    const Outcome o = scanAll(home.path(), home.path());
    ASSERT_EQ(o.shape, "started completed");
    const FileNode& root = *o.root;
    EXPECT_EQ(child(root, "link-to-folder"), nullptr);
    EXPECT_EQ(child(root, "link-to-file"), nullptr);
    EXPECT_EQ(child(root, "node_modules"), nullptr);
    EXPECT_EQ(child(root, "sparse.img"), nullptr); // 64 MiB long, nothing allocated
    ASSERT_NE(child(root, "real.bin"), nullptr);
    EXPECT_GE(child(root, "real.bin")->size(), 300 * KiB);
    ASSERT_NE(child(root, ".git"), nullptr);
    EXPECT_EQ(child(root, ".git")->fileCount(), 1);
    EXPECT_EQ(child(root, ".git")->children().size(), 0u);
    // ".git" below a project is walked like any folder.
    EXPECT_EQ(child(*child(root, "proj"), ".git")->children().size(), 1u);
    EXPECT_EQ(o.files, 5); // a, b, real, sparse, pack
}

TEST(DiskScannerRealTree, UnreadableFoldersAreSkipped) {
    test::TempDir t;
    t.file("open/f", 10);
    for (const char* d : {"locked1", "locked2", "open/locked3"})
        ::chmod(t.dir(d).c_str(), 0);
    ::chmod(t.path().c_str(), 0755);
    ::chmod((t / "open").c_str(), 0755);

    // Shape, reason and the root's item count, one per line.
    auto summary = [&] {
        const Outcome o = scanAll(t.path(), "/nonexistent");
        return o.shape + "\n" + o.reason + "\n" + std::to_string(o.root ? o.root->fileCount() : -1);
    };
    std::string got;
    if (::geteuid() != 0) {
        got = summary();
    } else {
        // Root reads everything: scan as an unprivileged user in a child process.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            const std::string msg = summary();
            if (::write(fds[1], msg.data(), msg.size()) != static_cast<ssize_t>(msg.size())) ::_exit(3);
            ::_exit(0);
        }
        ::close(fds[1]);
        char buf[512];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<std::size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // open (f + locked3 + itself) 3, locked1 1, locked2 1
    EXPECT_EQ(got, "started partial completed\n3 directories skipped (permission denied)\n5");
}

TEST(DiskScannerRealTree, OtherMountedFileSystemsAreNotEntered) {
    test::TempDir t;
    t.file("here/f", 300 * KiB);
    const std::string tmpfs = t.dir("tmpfs");
    const std::string bind = t.dir("bind");
    if (::mount("none", tmpfs.c_str(), "tmpfs", 0, "size=8m") != 0)
        GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    struct Unmount {
        std::vector<std::string> paths;
        ~Unmount() {
            for (auto it = paths.rbegin(); it != paths.rend(); ++it)
                ::umount2(it->c_str(), MNT_DETACH);
        }
    } unmount{{tmpfs}};
    t.file("tmpfs/inside", 400 * KiB);
    if (::mount((t / "here").c_str(), bind.c_str(), nullptr, MS_BIND, nullptr) == 0)
        unmount.paths.push_back(bind);

    const Outcome o = scanAll(t.path(), "/nonexistent");
    ASSERT_EQ(o.shape, "started completed");
    EXPECT_EQ(child(*o.root, "tmpfs"), nullptr);
    if (unmount.paths.size() == 2) {
        EXPECT_EQ(child(*o.root, "bind"), nullptr);
    }
    EXPECT_EQ(o.files, 1);
    EXPECT_NE(child(*o.root, "here"), nullptr);
}
