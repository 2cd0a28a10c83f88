// The procfs reader on a fixture tree, and once on this test's own process.

#include "Platform/linux/LinuxProcessTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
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
    proc.write("77/stat", statLine(77, "kthreadd", 'S', 0x00208040, 0, 0, 2, 0));
    proc.write("abc/stat", "not a process\n");
    proc.write("99/stat", "99 (truncated) S 1 2");
    proc.write("self", "");

    LinuxProcessTable table(proc.path(), 100, 4096);
    EXPECT_EQ(table.listAllPids(), (std::vector<std::int32_t>{1, 77, 99, 4321}));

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

} // namespace
} // namespace nerul
