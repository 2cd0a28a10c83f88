/*
 * Exercises moving to the Trash and permanent deletion on real files below a temporary home, with
 * a fake Trash in place of the desktop's. Each test builds a Fixture, acts through its file system
 * or through a SafetyPlatform made from the same pieces, then checks both the returned value and
 * what is left on disk. The validator has the first word, so a refused path must reach neither the
 * Trash nor the disk. The last test pairs a 2000-level tree with a low limit of open files, which
 * fails any walk that holds one descriptor per level.
 */
#include "Safety/SafeFileSystem.h"
#include "Core/FSUtil.h"
#include "DiskAnalyzer/DiskScanner.h"
#include "Platform/fake/FakeTrash.h"
#include "Platform/linux/LinuxPlatform.h"
#include "Safety/RemovalService.h"
#include "Safety/SafetyPlatform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

using namespace nerul;

namespace {
// Members are built in the order they are declared and the later ones use the earlier: home and
// trash need t, and fs needs home, settings and trash. Destruction runs backwards, so the
// temporary folder goes last.
struct Fixture {
    test::TempDir t;
    test::ScopedSettings settings;
    std::string home = t.dir("home");
    std::shared_ptr<FakeTrash> trash = std::make_shared<FakeTrash>(t / "home/.local/share/Trash/files");
    // The trash pointer is shared with fs, so a test can set a failure on it beforehand or read
    // its moves afterwards.
    DefaultSafeFileSystem fs{PathSafetyValidator(home, SafetyScope::clean, settings.ptr()), trash};
};

// Lowers the soft limit of open files for the life of the object.
class ScopedOpenFileLimit {
public:
    explicit ScopedOpenFileLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        // setrlimit rejects a soft limit above the hard one, so the request is capped: 256 stays
        // 256 under a hard limit of 4096 but becomes 100 under one of 100.
        lowered.rlim_cur = std::min(soft, saved_.rlim_max);
        applied = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    // The hard limit was left alone, so raising the soft one back to its saved value needs no
    // privilege.
    ~ScopedOpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    bool applied = false;

private:
    rlimit saved_{};
};

struct DeepTree {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t allocated = 0; ///< every file and folder below the top, as the disk counts them
};

// `levels` folders "d" nested below `top`, each level also holding a 100-byte file "f". Made and
// measured one folder at a time, so no path ever grows past the system's limit.
DeepTree makeDeepTree(const std::string& top, int levels) {
    DeepTree tree;
    int dir = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // One folder descriptor is held at a time, two only between opening the child and closing its
    // parent. A failed open gives -1 and ends the loop.
    for (int i = 0; i < levels && dir >= 0; ++i) {
        const int file = ::openat(dir, "f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_EQ(::write(file, std::string(100, 'x').data(), 100), 100);
        ::close(file);
        EXPECT_EQ(::mkdirat(dir, "d", 0755), 0);
        const int next = ::openat(dir, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        dir = next;
        tree.files += 1;
        tree.bytes += 100;
    }
    ::close(dir);
    // Measuring is a second pass from the top, because a folder's own block count can change while
    // entries are still being added to it.
    dir = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels && dir >= 0; ++i) {
        struct stat st;
        // st_blocks counts units of 512 bytes whatever the file system's block size. Each level
        // adds its file and its subfolder, so the top folder itself stays out of the sum.
        for (const char* name : {"f", "d"})
            if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) tree.allocated += st.st_blocks * 512;
        const int next = ::openat(dir, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        dir = next;
    }
    ::close(dir);
    return tree;
}

} // namespace

TEST(SafeFileSystem, RefusedPathsCarryTheCanonicalPathAndStayUntouched) {
    Fixture f;
    const std::string outside =
        f.t.file("outside/victim", 10); // the fixture folder itself is a temporary area
    f.t.file("home/Projects/app/node_modules/pkg/x", 10);
    f.t.dir("home/Library");
    f.t.symlink("home/etc-link", "/etc/hostname");
    f.t.symlink("home/system-link", "/System/x");
    f.t.symlink("home/deps-link", f.t / "home/Projects/app/node_modules/pkg");
    // Each pair is the path handed in and the canonical path the error must carry. Links are
    // resolved to their targets, and "Library/.." folds back to the home folder, which is itself
    // protected.
    const std::pair<std::string, std::string> cases[] = {
        {f.home + "/etc-link", "/etc/hostname"},
        {f.home + "/system-link", "/System/x"},
        {f.home + "/deps-link", f.home + "/Projects/app/node_modules/pkg"},
        {f.home, f.home},
        {f.home + "/Library/..", f.home},
    };
    for (const auto& [path, canonical] : cases) {
        auto trashed = f.fs.moveToTrash(path);
        ASSERT_FALSE(trashed) << path;
        EXPECT_EQ(trashed.error(), AppError::protectedPath(canonical)) << path;
        auto deleted = f.fs.deleteItem(path);
        ASSERT_FALSE(deleted) << path;
        EXPECT_EQ(deleted.error(), AppError::protectedPath(canonical)) << path;
        // /System/x does not normally exist on Linux, so for that case the check holds only if
        // itemExists looks at the link and not at its target.
        EXPECT_TRUE(FSUtil::itemExists(path)) << path;
    }
    EXPECT_TRUE(f.trash->moves().empty());
    EXPECT_TRUE(FSUtil::itemExists(outside));
}

TEST(SafeFileSystem, MoveToTrashReturnsTheTrashLocationOrTheTrashError) {
    Fixture f;
    const std::string item = f.t.file("home/Library/Caches/app/blob", 10);
    auto moved = f.fs.moveToTrash(item);
    ASSERT_TRUE(moved);
    // The fake Trash keeps only the last path component: .../Caches/app/blob arrives as blob
    // directly in its folder.
    EXPECT_EQ(*moved, f.trash->folder() + "/blob");
    EXPECT_FALSE(FSUtil::itemExists(item));
    EXPECT_TRUE(FSUtil::itemExists(*moved));

    // The item disappeared after re-validation: the Trash's own error comes back unchanged.
    auto missing = f.fs.moveToTrash(item);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, AppError::Kind::ioFailure);

    const std::string other = f.t.file("home/Library/Caches/app/other", 10);
    // The validator accepts this path, so the refusal comes from the Trash alone. It must be
    // passed on as it is, with the item left in place.
    f.trash->setFailure(AppError::permissionNeeded("Trash"));
    auto refused = f.fs.moveToTrash(other);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), AppError::permissionNeeded("Trash"));
    EXPECT_TRUE(FSUtil::itemExists(other));
}

TEST(SafeFileSystem, DeleteRemovesTheTreeButNeverWhatLinksPointAt) {
    Fixture f;
    const std::string keep = f.t.file("home/Documents/keep.txt", 10);
    const std::string keepDir = f.t.dir("home/Documents/keep-dir");
    f.t.file("home/Documents/keep-dir/inner", 10);
    f.t.file("home/Library/Caches/app/a/b/c/deep", 10);
    f.t.file("home/Library/Caches/app/top", 10);
    f.t.symlink("home/Library/Caches/app/a/file-link", keep);
    // The riskiest link of the three: a walk that followed it would empty keep-dir, which the
    // check on inner would reveal.
    f.t.symlink("home/Library/Caches/app/a/dir-link", keepDir);
    f.t.symlink("home/Library/Caches/app/dangling", f.t / "nowhere");
    const std::string root = f.t / "home/Library/Caches/app";

    ASSERT_TRUE(f.fs.deleteItem(root));
    EXPECT_FALSE(FSUtil::itemExists(root));
    EXPECT_TRUE(FSUtil::itemExists(keep));
    EXPECT_TRUE(FSUtil::itemExists(keepDir + "/inner"));

    // A link is removed itself, not its target; a single file goes too.
    const std::string link = f.t.symlink("home/Library/Caches/link", keep);
    ASSERT_TRUE(f.fs.deleteItem(link));
    EXPECT_FALSE(FSUtil::itemExists(link));
    EXPECT_TRUE(FSUtil::itemExists(keep));
    const std::string single = f.t.file("home/Library/Caches/single", 3);
    ASSERT_TRUE(f.fs.deleteItem(single));
    EXPECT_FALSE(FSUtil::itemExists(single));

    // The path is an allowed one, so the failure comes from the deletion itself: an item that is
    // already gone is an error, not a success.
    auto missing = f.fs.deleteItem(f.t / "home/Library/Caches/missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, AppError::Kind::ioFailure);
}

TEST(SafetyPlatform, BuildsTheChainAroundTheCanonicalHome) {
    Fixture f;
    test::ScopedJournal journal;
    const std::string realHome = f.home;
    f.t.symlink("home-link", realHome);
    auto trash = std::make_shared<FakeTrash>(f.t / "trash");
    PlatformPaths elsewhere;
    elsewhere.xdgConfigHome = f.home + "/cfg";
    // The home is given through a link, here also with a trailing slash. The checks below expect
    // the real folder, since paths compared with an unresolved home would not match.
    const SafetyPlatform clean(SafetyScope::clean,
                               {f.t / "home-link/", f.settings.ptr(), journal.ptr(), trash, nullptr, {}});
    const SafetyPlatform uninstall(SafetyScope::uninstall, {f.t / "home-link", f.settings.ptr(),
                                                            journal.ptr(), trash, nullptr, elsewhere});

    EXPECT_EQ(clean.validator.homePath(), realHome);
    EXPECT_EQ(clean.validator.scope(), SafetyScope::clean);
    EXPECT_EQ(uninstall.validator.scope(), SafetyScope::uninstall);
    EXPECT_EQ(clean.executor.safety().homePath(), realHome);
    EXPECT_FALSE(clean.validator.evaluate("/Applications/Foo.app").allow);
    EXPECT_TRUE(uninstall.validator.evaluate("/Applications/Foo.app").allow);
    // The gate judges the XDG places it is given, and their defaults when none are.
    EXPECT_TRUE(clean.validator.evaluate(f.home + "/cfg/autostart/x.desktop").allow);
    // Only the uninstall platform was given cfg as its config home, so autostart is protected
    // there. The clean platform was given no XDG folders and protects .config/autostart instead,
    // leaving cfg an ordinary folder.
    EXPECT_FALSE(uninstall.validator.evaluate(f.home + "/cfg/autostart/x.desktop").allow);
    EXPECT_FALSE(clean.validator.evaluate(f.home + "/.config/autostart/x.desktop").allow);
    // Both hold the journal they were given.
    EXPECT_EQ(clean.journal.actor.get(), &journal.journal());
    EXPECT_EQ(uninstall.journal.actor.get(), &journal.journal());

    const std::string item = f.t.file("home/Library/Caches/x", 5);
    auto moved = clean.fs->moveToTrash(item);
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, f.t / "trash/x");
    // Refusing the home here shows that the platform's file system consults the validator too, not
    // just the executor.
    EXPECT_FALSE(clean.fs->moveToTrash(f.home).hasValue());
}

TEST(SafetyPlatform, NothingIsBuiltWithoutItsSettingsOrJournal) {
    // No part of the chain falls back to a process-wide store or journal (which live below the real home).
    Fixture f;
    test::ScopedJournal journal;
    using Services = SafetyServices;
    EXPECT_THROW(
        SafetyPlatform(SafetyScope::clean, Services{f.home, f.settings.ptr(), nullptr, f.trash, {}, {}}),
        std::logic_error);
    EXPECT_THROW(
        SafetyPlatform(SafetyScope::clean, Services{f.home, nullptr, journal.ptr(), f.trash, {}, {}}),
        std::logic_error);
    const SafetyPlatform platform(SafetyScope::clean,
                                  Services{f.home, f.settings.ptr(), journal.ptr(), f.trash, {}, {}});
    // A service assembled from separate parts must also reject a null journal, even when its
    // executor and file system come from a valid platform.
    EXPECT_THROW(RemovalService(platform.executor, platform.fs, nullptr, Clock::system()), std::logic_error);
    EXPECT_EQ(RemovalService(platform, Clock::system()).journal(RemovalReport{}, {}).result,
              OperationOutcome::completed);
    EXPECT_EQ(journal.journal().loadAll().size(), 1u); // the platform's journal took the record
}

TEST(SafeFileSystem, DeepTreesAreCountedAndDeletedUnderALowOpenFileLimit) {
    Fixture f;
    const std::string top = f.t.dir("home/deep");
    const DeepTree tree = makeDeepTree(top, 2000);
    ASSERT_EQ(tree.files, 2000);

    // The limit is lowered after the tree exists and, being declared after the fixture, is
    // restored before the temporary folder is cleaned up.
    const ScopedOpenFileLimit limit(256);
    ASSERT_TRUE(limit.applied);
    const auto counted = FSUtil::sizeAndCount(top, FSUtil::SizeMode::logical);
    ASSERT_TRUE(counted) << counted.error().payload;
    // Logical size counts file contents only: 2000 files of 100 bytes give 200000 bytes, with
    // nothing added for the folders. The scanner's figure below is disk space, folders included.
    EXPECT_EQ(*counted, (FSUtil::SizeCount{tree.bytes, tree.files}));
    EXPECT_EQ(
        DiskScanner({LinuxPlatform::walkFileSystem(), f.home, Clock::system(), 0}).fastSizeOfSubtree(top),
        tree.allocated);

    ASSERT_TRUE(f.fs.deleteItem(top));
    EXPECT_FALSE(FSUtil::itemExists(top));
}
