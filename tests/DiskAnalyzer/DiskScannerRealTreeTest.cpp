// The scanner on real temporary trees: links, permissions, mounts and on-disk sizes.

#include "DiskAnalyzer/DiskScanner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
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
};

Outcome scanAll(const std::string& path, const std::string& home, unsigned threads = 2) {
    DiskScanner scanner({WalkFileSystem::system(), home, Clock::system(), threads});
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

} // namespace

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
