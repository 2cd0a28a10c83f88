#include "Safety/ExecutionValidator.h"
#include "Core/SettingsKeys.h"
#include "Core/Shell.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "Safety/ProtectedPathRegistry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace nerul;
using Revalidation = ExecutionValidator::Revalidation;

namespace {

const char* name(Revalidation r) {
    switch (r) {
    case Revalidation::ok:
        return "ok";
    case Revalidation::typeChanged:
        return "typeChanged";
    case Revalidation::missing:
        return "missing";
    case Revalidation::notAllowed:
        return "notAllowed";
    case Revalidation::identityChanged:
        return "identityChanged";
    case Revalidation::databaseInUse:
        return "databaseInUse";
    case Revalidation::contentChanged:
        return "contentChanged";
    }
    return "?";
}

// A child process of this test that keeps `path` open until it is killed.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const char* argv[] = {"sh", "-c",         "exec 3<\"$1\"; echo ready; exec sleep 60",
                              "sh", path.c_str(), nullptr};
        if (::posix_spawn(&pid_, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        char buf[16] = {};
        // Blocks until the child has opened the file and said so.
        const ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
        ::close(fds[0]);
        if (n <= 0 || std::string(buf).rfind("ready", 0) != 0)
            throw std::runtime_error("child did not open the file");
    }
    ~HeldOpen() { release(); }
    void release() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

struct Fixture {
    test::TempDir t;
    test::ScopedSettings settings;
    std::string home = t.dir("home");
    std::shared_ptr<ScriptedToolRunner> runner = std::make_shared<ScriptedToolRunner>();
    Fixture() { runner->answerOthers(ScriptedToolRunner::exited(1)); }
    ExecutionValidator validator{PathSafetyValidator(home, SafetyScope::clean, settings.ptr()),
                                 SQLiteSafetyGuard(runner)};

    void protect(const std::string& path) {
        const std::string json = R"([")" + path + R"("])";
        Settings::userProtectedPaths.storeValue(settings.store(), SettingsStore::dataForm({json.begin(), json.end()}));
    }
    // Puts a new file in place of `path` in one step, so the old inode is still taken while it is made.
    void replaceFile(const std::string& path) {
        const std::string fresh = path + ".new";
        std::ofstream(fresh) << "other";
        std::filesystem::rename(fresh, path);
    }
};

} // namespace

TEST(ExecutionValidator, OutcomesOfChangesSinceTheScan) {
    struct Case {
        const char* what;
        Revalidation expected;
        // Builds the item, returns its path; the identity is recorded right after.
        std::function<std::string(Fixture&)> make;
        // What happens between the scan and the execution.
        std::function<void(Fixture&, const std::string&)> change;
        // Adjusts the recorded identity (for states that cannot be produced on disk).
        std::function<void(FileIdentity&)> tamper = {};
    };
    auto file = [](Fixture& f) { return f.t.file("home/Library/Caches/app/blob.bin", 100); };
    auto folder = [](Fixture& f) {
        f.t.file("home/Library/Caches/app/inner/x", 1);
        return f.t / "home/Library/Caches/app";
    };
    auto nothing = [](Fixture&, const std::string&) {};
    const Case cases[] = {
        {"unchanged file", Revalidation::ok, file, nothing},
        {"unchanged folder", Revalidation::ok, folder, nothing},
        {"file grew and was touched", Revalidation::contentChanged, file,
         [](Fixture&, const std::string& p) {
             std::ofstream(p, std::ios::app) << std::string(5000, 'y');
             test::setModificationTime(p, 2'000'000'000);
         }},
        {"file touched, same size", Revalidation::contentChanged, file,
         [](Fixture&, const std::string& p) { test::setModificationTime(p, 2'000'000'000); }},
        {"folder filled and touched", Revalidation::ok, folder,
         [](Fixture& f, const std::string& p) {
             f.t.file("home/Library/Caches/app/new", 50);
             test::setModificationTime(p, 2'000'000'000);
         }},
        {"file deleted", Revalidation::missing, file,
         [](Fixture&, const std::string& p) { std::filesystem::remove(p); }},
        {"path protected since, item gone", Revalidation::notAllowed, file,
         [](Fixture& f, const std::string& p) {
             std::filesystem::remove(p);
             f.protect(p);
         }},
        {"file replaced by another file", Revalidation::identityChanged, file,
         [](Fixture& f, const std::string& p) { f.replaceFile(p); }},
        {"folder replaced by a link to another folder in the home", Revalidation::identityChanged, folder,
         [](Fixture& f, const std::string& p) {
             std::filesystem::remove_all(p);
             std::filesystem::create_symlink(f.t.dir("home/Documents"), p);
         }},
        {"folder replaced by a link to a system folder", Revalidation::notAllowed, folder,
         [](Fixture&, const std::string& p) {
             std::filesystem::remove_all(p);
             std::filesystem::create_symlink("/etc", p);
         }},
        {"folder replaced by a link outside the user domain", Revalidation::notAllowed, folder,
         [](Fixture&, const std::string& p) {
             std::filesystem::remove_all(p);
             std::filesystem::create_symlink("/opt", p);
         }},
        {"same inode, other directory flag", Revalidation::typeChanged, file, nothing,
         [](FileIdentity& id) { id.isDirectory = true; }},
        {"identity recorded unreadable", Revalidation::contentChanged, file, nothing,
         [](FileIdentity& id) { id = FileIdentity{id.canonicalPath, 0, 0, std::nullopt, false, false}; }},
        {"same inode on another device", Revalidation::identityChanged, file, nothing,
         [](FileIdentity& id) { *id.device += 1; }},
        {"identity of another path, same inode", Revalidation::identityChanged, file, nothing,
         [](FileIdentity& id) { id.canonicalPath += "x"; }},
    };
    for (const auto& c : cases) {
        Fixture f;
        const std::string path = c.make(f);
        FileIdentity recorded = FileIdentity::of(path);
        if (c.tamper) c.tamper(recorded);
        c.change(f, path);
        EXPECT_STREQ(name(f.validator.validate(path, recorded)), name(c.expected)) << c.what;
        // lsof is asked only about database files.
        EXPECT_TRUE(f.runner->calls().empty()) << c.what;
    }
}

TEST(SQLiteSafetyGuard, Family) {
    const std::pair<const char*, bool> cases[] = {
        {"/a/cache.db", true},
        {"/a/cache.sqlite", true},
        {"/a/cache.sqlite3", true},
        {"/a/cache.db-wal", true},
        {"/a/cache.db-shm", true},
        {"/a/cache.db-journal", true},
        {"/a/CACHE.DB-WAL", true},
        {"/a/Cache.SQLite", true},
        {"/a/notes.db.bak", false},
        {"/a/data.sqlite4", false},
        {"/a/cache.db-wal-shm", false},
        {"/a/db", false},
        {"/a/cache.db-journal-x", false},
        {"/a/x.wal", false},
    };
    for (const auto& [path, family] : cases)
        EXPECT_EQ(SQLiteSafetyGuard::isSQLiteFamily(path), family) << path;
}

TEST(SQLiteSafetyGuard, AsksLsofAboutTheExistingFamilyMembers) {
    test::TempDir t;
    auto runner = std::make_shared<ScriptedToolRunner>();
    runner->answerOthers(ScriptedToolRunner::exited(1));
    const SQLiteSafetyGuard guard(runner, 7.5);
    const std::string base = t.file("cache.db", 4);
    t.file("cache.db-wal", 4);
    t.file("cache.db-journal", 4);
    t.file("UPPER.DB-WAL", 4);
    t.file("UPPER.DB", 4); // not a member of UPPER.DB-WAL's family: the ending is removed case-sensitively

    EXPECT_FALSE(guard.isDatabaseInUse(base + "-shm")); // the -shm file itself need not exist
    ASSERT_EQ(runner->calls().size(), 1u);
    EXPECT_EQ(runner->calls()[0].path, "/usr/sbin/lsof");
    EXPECT_EQ(runner->calls()[0].args,
              (std::vector<std::string>{"-nP", "-t", "--", base, base + "-wal", base + "-journal"}));
    EXPECT_EQ(runner->calls()[0].timeout, 7.5);

    EXPECT_FALSE(guard.isDatabaseInUse(t / "UPPER.DB-WAL"));
    EXPECT_EQ(runner->calls().back().args, (std::vector<std::string>{"-nP", "-t", "--", t / "UPPER.DB-WAL"}));

    // No program runs for other files or for families without an existing member.
    EXPECT_FALSE(guard.isDatabaseInUse(t.file("notes.db.bak", 4)));
    EXPECT_FALSE(guard.isDatabaseInUse(t / "gone.sqlite"));
    EXPECT_EQ(runner->calls().size(), 2u);
}

TEST(SQLiteSafetyGuard, AnyProcessIdMeansInUseAndEveryFailureCountsAsInUse) {
    test::TempDir t;
    const std::string db = t.file("cache.db", 4);
    struct Case {
        const char* what;
        Expected<ShellResult, AppError> answer;
        bool inUse;
    };
    const Case cases[] = {
        {"no process, exit 1", ShellResult{"", "", 1, std::nullopt, false}, false},
        {"a process although one name is not open, exit 1", ShellResult{"4242\n", "", 1, std::nullopt, false},
         true},
        {"a process, exit 0", ShellResult{"17\n99\n", "", 0, std::nullopt, false}, true},
        {"exit 0 without a listing", ShellResult{"", "", 0, std::nullopt, false}, true},
        {"warnings only, exit 1", ShellResult{"", "lsof: WARNING: can't stat()", 1, std::nullopt, false},
         false},
        {"time limit reached", ShellResult{"", "", std::nullopt, SIGTERM, true}, true},
        {"killed by a signal", ShellResult{"", "", std::nullopt, SIGKILL, false}, true},
        {"lsof cannot be started", unexpected(AppError::systemUnavailable("no lsof")), true},
    };
    for (const auto& c : cases) {
        auto runner = std::make_shared<ScriptedToolRunner>();
        runner->answerOthers(c.answer);
        EXPECT_EQ(SQLiteSafetyGuard(runner).isDatabaseInUse(db), c.inUse) << c.what;
    }
}

TEST(SQLiteSafetyGuard, DatabaseHeldOpenByAnotherProcess) {
    if (!Shell::resolveTool(SQLiteSafetyGuard::lsofPath)) GTEST_SKIP() << "lsof is not installed";
    Fixture f;
    const std::string db = f.t.file("home/Library/Application Support/app/store.db", 4096);
    const std::string wal = f.t.file("home/Library/Application Support/app/store.db-wal", 4096);
    const std::string other = f.t.file("home/Library/Application Support/app/other.sqlite", 4096);
    // The real lsof on this machine.
    const ExecutionValidator validator(PathSafetyValidator(f.home, SafetyScope::clean, f.settings.ptr()),
                                       SQLiteSafetyGuard(CommandRunner::system()));
    const SQLiteSafetyGuard guard(CommandRunner::system());
    const auto dbIdentity = FileIdentity::of(db);
    const auto walIdentity = FileIdentity::of(wal);

    EXPECT_FALSE(guard.isDatabaseInUse(db));
    EXPECT_STREQ(name(validator.validate(db, dbIdentity)), "ok");
    {
        // Only the write-ahead log is open; the database itself counts as in use through its family.
        HeldOpen holder(wal);
        EXPECT_TRUE(guard.isDatabaseInUse(db));
        EXPECT_STREQ(name(validator.validate(db, dbIdentity)), "databaseInUse");
        EXPECT_STREQ(name(validator.validate(wal, walIdentity)), "databaseInUse");
        EXPECT_FALSE(guard.isDatabaseInUse(other));
    }
    EXPECT_FALSE(guard.isDatabaseInUse(db));
    EXPECT_STREQ(name(validator.validate(db, dbIdentity)), "ok");
}
