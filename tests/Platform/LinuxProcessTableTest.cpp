// The procfs reader on a fixture tree, and once on this test's own process.

#include "Platform/linux/LinuxProcessTable.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tuple>
#include <unistd.h>

namespace nerul {
namespace {

/// A stat line: pid, command, state, then the numbered fields that matter (flags 9, utime 14, stime 15,
/// starttime 22, rss 24).
std::string statLine(int pid, const std::string& comm, char state, unsigned long flags, unsigned long utime,
                     unsigned long stime, unsigned long start, long rss) {
    return std::to_string(pid) + " (" + comm + ") " + state + " 1 " + std::to_string(pid) + " " +
           std::to_string(pid) + " 0 -1 " + std::to_string(flags) + " 10 0 0 0 " + std::to_string(utime) +
           " " + std::to_string(stime) + " 0 0 20 0 1 0 " + std::to_string(start) + " 12345678 " +
           std::to_string(rss) + " 18446744073709551615 1 2 3 0 0 0 0 0 0 0 0 0 17 2 0 0 0 0 0\n";
}

TEST(LinuxProcessTable, readsAFixtureTree) {
    test::TempDir proc;
    proc.write("1/stat", statLine(1, "init", 'S', 0x400100, 5, 3, 1, 300));
    proc.write("1/status",
               "Name:\tinit\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\n");
    proc.symlink("1/exe", "/usr/lib/systemd/systemd");
    // A command name with blanks and parentheses; the last ")" ends it.
    proc.write("4321/stat", statLine(4321, "my (odd) name) x", 'R', 0x400000, 250, 150, 98765, 1024));
    proc.write("4321/status", "Name:\tmy (odd) name\nUid:\t1000\t1001\t1000\t1000\nVmRSS:\t    4096 kB\n"
                              "RssAnon:\t    1500 kB\nRssFile:\t    2596 kB\nVmSwap:\t      20 kB\n");
    proc.symlink("4321/exe", "/opt/app/bin/app (deleted)");
    proc.dir("4321/task/4321");
    proc.dir("4321/task/4330");
    // A name that spells the keys, and counters in another order than the kernel's.
    proc.write("4400/stat", statLine(4400, "Uid:", 'S', 0, 1, 1, 500, 10));
    proc.write("4400/status", "Name:\tRssAnon: 9 Uid: 7\nVmSwap:\t 3 kB\nUid:\t5\t6\t5\t5\nRssAnon:\t 40 kB\n");
    proc.write("77/stat", statLine(77, "kthreadd", 'S', 0x00208040, 0, 0, 2, 0));
    proc.write("abc/stat", "not a process\n");
    proc.write("99/stat", "99 (truncated) S 1 2");
    proc.write("self", "");

    LinuxProcessTable table(proc.path(), 100, 4096);
    EXPECT_EQ(table.listAllPids(), (std::vector<std::int32_t>{1, 77, 99, 4321, 4400}));
    EXPECT_EQ(table.ownerAndFootprint(4400), std::pair(std::optional<std::uint32_t>(6u),
                                                       std::optional<std::uint64_t>((40u + 3u) * 1024u)));

    const auto st = table.stat(4321);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->comm, "my (odd) name) x");
    EXPECT_EQ(st->state, 'R');
    EXPECT_EQ(st->parentId, 1);
    EXPECT_FALSE(st->kernelThread);
    EXPECT_EQ(st->totalTimeNs, 4'000'000'000ULL); // 400 ticks at 100 per second
    EXPECT_EQ(st->startTime, 98765u);
    EXPECT_EQ(st->residentBytes, 1024u * 4096u);
    EXPECT_EQ(table.executablePath(4321), "/opt/app/bin/app (deleted)");
    EXPECT_EQ(table.ownerUid(4321), 1001u); // the effective id
    EXPECT_EQ(table.footprintBytes(4321), (1500u + 20u) * 1024u);
    EXPECT_EQ(table.ownerAndFootprint(4321), std::pair(std::optional<std::uint32_t>(1001u),
                                                       std::optional<std::uint64_t>((1500u + 20u) * 1024u)));
    EXPECT_EQ(table.threadIds(4321), (std::vector<std::int32_t>{4321, 4330}));

    EXPECT_TRUE(table.stat(77)->kernelThread);
    EXPECT_FALSE(table.executablePath(77));
    EXPECT_FALSE(table.ownerUid(77));
    EXPECT_FALSE(table.footprintBytes(1)); // no memory counters (as for kernel threads)
    EXPECT_EQ(table.ownerUid(1), 0u);
    EXPECT_FALSE(table.stat(99));   // cut short
    EXPECT_FALSE(table.stat(5555)); // gone

    const auto id = table.identity(4321);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id,
              (ProcessIdentity{4321, 98765, "/opt/app/bin/app (deleted)", 1001u, "my (odd) name) x", false}));
    EXPECT_FALSE(table.identity(5555));

    LinuxProcessTable missing(proc / "nowhere");
    EXPECT_FALSE(missing.listAllPids());
}

TEST(LinuxProcessTable, readsThisProcess) {
    auto table = LinuxProcessTable::shared();
    const auto self = static_cast<std::int32_t>(::getpid());
    const auto pids = table->listAllPids();
    ASSERT_TRUE(pids);
    EXPECT_NE(std::find(pids->begin(), pids->end(), self), pids->end());
    const auto st = table->stat(self);
    ASSERT_TRUE(st);
    EXPECT_GT(st->residentBytes, 0u);
    EXPECT_GT(st->startTime, 0u);
    char exe[4096];
    const auto n = ::readlink("/proc/self/exe", exe, sizeof exe);
    ASSERT_GT(n, 0);
    EXPECT_EQ(table->executablePath(self), std::string(exe, static_cast<std::size_t>(n)));
    EXPECT_EQ(table->ownerUid(self), ::geteuid());
    EXPECT_TRUE(table->footprintBytes(self).value_or(1) > 0);
    EXPECT_FALSE(table->threadIds(self).empty());
}

// --- files kept open between passes --------------------------------------------------------------------

/// One process of a fixture tree: stat and status with the figures a pass reads.
void writeProcess(const test::TempDir& proc, int pid, const std::string& comm, unsigned long utime,
                  unsigned long start, long rss, unsigned uid, unsigned anonKb) {
    const std::string dir = std::to_string(pid);
    proc.write(dir + "/stat", statLine(pid, comm, 'S', 0x400000, utime, 0, start, rss));
    proc.write(dir + "/status", "Name:\t" + comm + "\nUid:\t" + std::to_string(uid) + "\t" +
                                    std::to_string(uid) + "\t0\t0\nRssAnon:\t" + std::to_string(anonKb) +
                                    " kB\n");
}

/// A process ends as it does in procfs: what is still open of it reads nothing (the kernel answers 0
/// bytes or ESRCH), and its folder leaves the listing.
void endProcess(const test::TempDir& proc, int pid) {
    for (const char* file : {"/stat", "/status"})
        std::filesystem::resize_file(proc / (std::to_string(pid) + file), 0);
    std::filesystem::remove_all(proc / std::to_string(pid));
}

/// Everything a pass reads of every listed process.
using Reading =
    std::vector<std::tuple<std::int32_t, std::optional<ProcessStat>,
                           std::pair<std::optional<std::uint32_t>, std::optional<std::uint64_t>>>>;
Reading readAll(LinuxProcessTable& table) {
    Reading r;
    for (const auto pid : table.listAllPids().value_or(std::vector<std::int32_t>{})) {
        auto st = table.stat(pid); // first, as the samplers read
        r.emplace_back(pid, std::move(st), table.ownerAndFootprint(pid));
    }
    return r;
}

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

TEST(LinuxProcessTableKeptFiles, readsWhatATableWithoutThemReadsAsProcessesComeAndGo) {
    test::TempDir proc;
    writeProcess(proc, 300, "editor", 10, 500, 100, 1000, 2000);
    writeProcess(proc, 400, "shell", 20, 600, 200, 1000, 300);
    writeProcess(proc, 500, "daemon", 30, 700, 300, 0, 50);
    LinuxProcessTable plain(proc.path(), 100, 4096);
    LinuxProcessTable keeping(proc.path(), 100, 4096, 64);
    const auto baseline = openDescriptors();

    const auto pass = [&](const char* what) {
        const auto expected = readAll(plain);
        EXPECT_EQ(readAll(keeping), expected) << what;
        EXPECT_EQ(openDescriptors(), baseline + keeping.keptDescriptors()) << what;
        return expected;
    };
    pass("first pass");
    EXPECT_EQ(keeping.keptDescriptors(), 6u);

    // Counters move in place, as procfs shows them: the kept files read the new figures.
    writeProcess(proc, 300, "editor", 90, 500, 150, 1000, 2500);
    pass("counters moved");

    // 400 ends; its pid goes to a new process of another user.
    endProcess(proc, 400);
    writeProcess(proc, 400, "intruder", 1, 900, 10, 2000, 7);
    // 300 ends for good; 600 starts.
    endProcess(proc, 300);
    writeProcess(proc, 600, "newcomer", 0, 950, 5, 1000, 1);
    const auto r = pass("processes came and went");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(std::get<1>(r[0])->startTime, 900u);
    EXPECT_EQ(std::get<2>(r[0]).first, 2000u);
    EXPECT_FALSE(keeping.stat(300));
    EXPECT_EQ(keeping.keptDescriptors(), 6u); // 400 anew, 500 and 600; 300's were closed

    // Everything ends: a listing closes every kept file.
    for (const int pid : {400, 500, 600})
        endProcess(proc, pid);
    pass("all ended");
    EXPECT_EQ(keeping.keptDescriptors(), 0u);
    EXPECT_EQ(openDescriptors(), baseline);
}

TEST(LinuxProcessTableKeptFiles, aProcessIsKnownByItsStartTimeNotItsPid) {
    // A stat that reads as a process started at another time belongs to another process: the status kept
    // for the earlier one is not read for it, even while it still reads (here: replaced, not emptied).
    test::TempDir proc;
    writeProcess(proc, 700, "first", 5, 100, 10, 1000, 11);
    LinuxProcessTable table(proc.path(), 100, 4096, 64);
    (void)readAll(table);
    ASSERT_EQ(table.keptDescriptors(), 2u);

    proc.write("700/stat", statLine(700, "second", 'S', 0x400000, 1, 0, 200, 20)); // rewritten in place
    const auto replaced =
        proc.write("700/status.new", "Name:\tsecond\nUid:\t3000\t3000\t0\t0\nRssAnon:\t33 kB\n");
    std::filesystem::rename(replaced, proc / "700/status");
    const auto r = readAll(table);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(std::get<1>(r[0])->startTime, 200u);
    EXPECT_EQ(std::get<2>(r[0]),
              std::pair(std::optional<std::uint32_t>(3000u), std::optional<std::uint64_t>(33u * 1024)));
}

TEST(LinuxProcessTableKeptFiles, keepsNoMoreThanItsBudgetAndReadsTheRestByPath) {
    test::TempDir proc;
    for (int pid = 10; pid < 15; ++pid)
        writeProcess(proc, pid, "p" + std::to_string(pid), static_cast<unsigned long>(pid),
                     100 + static_cast<unsigned long>(pid), pid, 1000, static_cast<unsigned>(pid));
    LinuxProcessTable plain(proc.path(), 100, 4096);
    LinuxProcessTable keeping(proc.path(), 100, 4096, 3);
    const auto baseline = openDescriptors();
    for (int pass = 0; pass < 3; ++pass) {
        writeProcess(proc, 14, "p14", 40 + static_cast<unsigned long>(pass), 114, 14, 1000, 14);
        EXPECT_EQ(readAll(keeping), readAll(plain)) << "pass " << pass;
        EXPECT_EQ(keeping.keptDescriptors(), 3u);
        EXPECT_EQ(openDescriptors(), baseline + 3);
    }

    const auto budget = LinuxProcessTable::keptDescriptorBudget();
    EXPECT_LE(budget, LinuxProcessTable::maxKeptDescriptors);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur != RLIM_INFINITY) {
        EXPECT_LE(budget, limit.rlim_cur / 4);
    }
}

} // namespace
} // namespace nerul
