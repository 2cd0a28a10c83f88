// The process sampler on a scripted process table and a fake clock.

#include "Monitor/ProcessMonitor.h"
#include "Platform/fake/FakeProcessTable.h"
#include "Platform/fake/FakeRunningApplications.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace nerul {
namespace {

// Drives ProcessMonitor through successive sample() calls and checks the records, their order and
// the processor use worked out between passes. Each pass compares the table's processor time
// counters with those kept from the last successful pass, so tests sample once for a baseline,
// advance the fake clock, edit the table and sample again. The final tests call the static rules
// that decide which processes count as system processes; one of them depends on the accounts of
// the host.
constexpr std::uint64_t second = 1'000'000'000ULL;

// Holds a monitor together with the fakes it reads, so a test can edit them between passes. The
// monitor is declared last because its initialiser uses the members above it. Its processor count
// comes from a lambda that captures this, so a test can change processors after construction, but
// a copied or moved Sampler would leave the lambda pointing at the old object. Only uid 1000 has a
// user name at the start.
struct Sampler {
    std::shared_ptr<FakeProcessTable> table = std::make_shared<FakeProcessTable>();
    std::shared_ptr<FakeRunningApplications> apps = std::make_shared<FakeRunningApplications>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    int processors = 16;
    ProcessMonitor monitor{table, apps, clock, [this] { return processors; }};

    Sampler() { table->setUser(1000, "ada"); }
    std::vector<std::int32_t> ids(const std::vector<ProcessRecord>& rs) {
        std::vector<std::int32_t> out;
        for (const auto& r : rs)
            out.push_back(r.id);
        return out;
    }
};

// Returns a reference into rs, valid only while that vector lives; a temporary may be passed if
// the result is used within the same expression. A missing pid throws, so the test fails instead
// of reading a made-up record.
const ProcessRecord& find(const std::vector<ProcessRecord>& rs, std::int32_t pid) {
    for (const auto& r : rs)
        if (r.id == pid) return r;
    throw std::runtime_error("no record for pid " + std::to_string(pid));
}

TEST(ProcessMonitor, firstPassReadsEveryFieldWithoutProcessorUse) {
    Sampler s;
    s.table->add(200, "appcomm", 5 * second, 3 * 1'048'576, 1000, "/opt/Editor/bin/editor");
    s.table->add(300, "tool", 9 * second, 1'048'576 / 2, 1000, "/usr/bin/tool");
    s.table->add(400, "kworker/0:1", 7 * second, 0, 0, std::nullopt);
    s.table->add(500, "", 0, 0, std::nullopt, std::nullopt); // no path, no command name, no owner
    // The literal is split because a hex escape takes in every hex digit that follows, and the b
    // and a of "bad" are hex digits.
    s.table->add(600, "ghost", 0, 0, 4242,
                 "/home/ada/bin/\xff"
                 "bad");
    s.apps->add({200, "org.example.Editor", "Example Editor", std::nullopt, "editor"});
    s.apps->add({300, "org.example.Nameless", ""}); // an empty name does not count

    const auto rs = s.monitor.sample();
    // With no earlier pass to compare against, every use is 0, so all records tie and stay in
    // listing order.
    EXPECT_EQ(s.ids(rs), (std::vector<std::int32_t>{200, 300, 400, 500, 600}));
    for (const auto& r : rs)
        EXPECT_EQ(r.cpu, 0) << r.id;

    // The name comes from the running application if that is not empty, then from the last part of
    // the path, then from the command name, and finally from the pid. Process 600 shows that the
    // path wins over the command name "ghost".
    EXPECT_EQ(find(rs, 200).name, "Example Editor");
    EXPECT_EQ(find(rs, 200).memoryMB, 3.0);
    EXPECT_EQ(find(rs, 200).user, "ada");
    EXPECT_EQ(find(rs, 200).path, "/opt/Editor/bin/editor");
    EXPECT_EQ(find(rs, 300).name, "tool");
    EXPECT_EQ(find(rs, 300).memoryMB, 0.5);
    EXPECT_EQ(find(rs, 400).name, "kworker/0:1");
    EXPECT_EQ(find(rs, 400).path, "");
    EXPECT_EQ(find(rs, 400).user, "unknown"); // uid 0 has no entry in this table's user database
    EXPECT_EQ(find(rs, 500).name, "PID 500");
    EXPECT_EQ(find(rs, 500).user, "unknown");
    // The byte 0xFF is not valid UTF-8 and is replaced by U+FFFD, encoded as EF BF BD. The name is
    // taken from the same path and carries the same replacement.
    EXPECT_EQ(find(rs, 600).path, "/home/ada/bin/\xEF\xBF\xBD"
                                  "bad");
    EXPECT_EQ(find(rs, 600).name, "\xEF\xBF\xBD"
                                  "bad");
    EXPECT_EQ(find(rs, 600).startTime, 1u);
}

TEST(ProcessMonitor, processorUseSinceThePreviousPass) {
    struct Case {
        const char* what;
        double gapSeconds;
        std::uint64_t before, after;
        std::uint64_t startAfter; // start time at the second pass
        double cpu;
    };
    // Use is the growth of the counter divided by the time between passes, times 100: 1 s of work
    // over 2 s gives 50. A falling counter gives 0 instead of wrapping around in unsigned
    // arithmetic. The reused pid would show 200 if its start time were not compared, and the pass
    // 0.2 s later would show 500.
    const Case cases[] = {
        {"half a core over 2 s", 2.0, 10 * second, 11 * second, 1, 50.0},
        {"four cores", 1.0, 0, 4 * second, 1, 400.0},
        {"twenty cores on sixteen are clamped", 1.0, 0, 20 * second, 1, 1600.0},
        {"counter went down", 1.0, 10 * second, 2 * second, 1, 0.0},
        {"0.2 s apart is too close", 0.2, 0, second, 1, 0.0},
        {"just over 0.2 s", 0.25, 0, second / 4, 1, 100.0},
        {"pid reused by a new process", 1.0, second, 3 * second, 2, 0.0},
    };
    for (const auto& c : cases) {
        Sampler s;
        s.table->add(700, "busy", c.before, 0, 1000, "/usr/bin/busy", 1);
        (void)s.monitor.sample();
        s.clock->advance(c.gapSeconds);
        s.table->at(700).stat.totalTimeNs = c.after;
        // The process was added with start time 1, so any other value here makes the same pid a
        // different process.
        s.table->at(700).stat.startTime = c.startAfter;
        const auto rs = s.monitor.sample();
        ASSERT_EQ(rs.size(), 1u) << c.what;
        EXPECT_NEAR(rs[0].cpu, c.cpu, 1e-9) << c.what;
    }
}

TEST(ProcessMonitor, processorUseIsCappedAtOneHundredPercentPerOnlineProcessor) {
    struct Case {
        int processors;
        std::uint64_t busy; // processor time used over one second
        double cpu;
    };
    // The ceiling is 100 times the processor count, with the count taken as at least 1. On 64
    // processors, 70 s of work in one second would be 7000 and is cut to 6400; with a count of 0,
    // 300 is cut to 100.
    const Case cases[] = {
        {64, 40 * second, 4000.0}, // above sixteen threads nothing is cut
        {64, 70 * second, 6400.0},
        {2, 3 * second, 200.0},
        {0, 3 * second, 100.0}, // a count that cannot be read still allows one processor
    };
    for (const auto& c : cases) {
        Sampler s;
        s.processors = c.processors;
        s.table->add(700, "busy", 0, 0, 1000, "/usr/bin/busy", 1);
        (void)s.monitor.sample();
        s.clock->advance(1.0);
        s.table->at(700).stat.totalTimeNs = c.busy;
        const auto rs = s.monitor.sample();
        ASSERT_EQ(rs.size(), 1u);
        EXPECT_DOUBLE_EQ(rs[0].cpu, c.cpu) << c.processors << " processors";
    }
    // Asks the real host, so only a lower bound can be checked.
    EXPECT_GE(ProcessMonitor::systemOnlineProcessors(), 1);
}

TEST(ProcessMonitor, sortsByProcessorUseKeepingTheListingOrderOfTies) {
    Sampler s;
    for (std::int32_t pid : {201, 202, 203, 204})
        s.table->add(pid, "p" + std::to_string(pid), 0, 0, 1000);
    (void)s.monitor.sample();
    s.clock->advance(1);
    s.table->at(202).stat.totalTimeNs = second / 10;
    s.table->at(204).stat.totalTimeNs = second / 10;
    s.table->at(203).stat.totalTimeNs = second;
    // Process 203 used 100 percent, 202 and 204 used 10 each, and 201 none. The sort has to be
    // stable for 202 to stay ahead of 204.
    EXPECT_EQ(s.ids(s.monitor.sample()), (std::vector<std::int32_t>{203, 202, 204, 201}));
}

TEST(ProcessMonitor, keepsOnlyTheLatestPassAndSurvivesAFailedListing) {
    Sampler s;
    s.table->add(210, "a", second, 0, 1000);
    s.table->add(211, "b", second, 0, 1000);
    (void)s.monitor.sample();
    EXPECT_EQ(s.monitor.lastCpuTimes().size(), 2u);

    s.table->setListingFails(true);
    EXPECT_TRUE(s.monitor.sample().empty());
    // A failed listing returns no records but keeps the previous counters as the baseline. Had it
    // cleared them, the next good pass would report 0 for process 210 instead of 100.
    EXPECT_EQ(s.monitor.lastCpuTimes().size(), 2u);

    s.table->setListingFails(false);
    s.table->remove(211);
    s.clock->advance(1);
    s.table->at(210).stat.totalTimeNs = 2 * second;
    const auto rs = s.monitor.sample();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_DOUBLE_EQ(rs[0].cpu, 100.0);
    EXPECT_EQ(s.monitor.lastCpuTimes().size(), 1u);
    EXPECT_FALSE(s.monitor.lastCpuTimes().contains(211));
}

TEST(ProcessMonitor, anExitedProcessLeavesAtTheNextPassEvenBeforeItIsCollected) {
    Sampler s;
    s.table->add(220, "busy", second, 0, 1000);
    s.table->add(221, "zombie", second, 0, 1000);
    s.table->add(222, "dead", second, 0, 1000);
    (void)s.monitor.sample();

    // All three burnt processor time; two of them then exited and wait for their parent.
    s.clock->advance(1);
    // All three get the same counter growth, so only the state letter can explain why two are left
    // out. Z marks a zombie and X a dead process.
    for (const std::int32_t pid : {220, 221, 222})
        s.table->at(pid).stat.totalTimeNs = 2 * second;
    s.table->at(221).stat.state = 'Z';
    s.table->at(222).stat.state = 'X';
    const auto rs = s.monitor.sample();
    EXPECT_EQ(s.ids(rs), (std::vector<std::int32_t>{220}));
    EXPECT_DOUBLE_EQ(rs[0].cpu, 100.0);
    EXPECT_FALSE(s.monitor.lastCpuTimes().contains(221));
}

// Without a cache, three processes over two passes would need six lookups. A failed lookup is not
// remembered, which lets a name added later show up at the next pass.
TEST(ProcessMonitor, resolvesEachUserOnceAndRetriesUnknownOnes) {
    Sampler s;
    s.table->add(220, "a", 0, 0, 1000);
    s.table->add(221, "b", 0, 0, 1000);
    s.table->add(222, "c", 0, 0, 5000);
    (void)s.monitor.sample();
    (void)s.monitor.sample();
    // uid 1000 once; uid 5000 (no entry) at every pass.
    EXPECT_EQ(s.table->userLookups(), 1 + 2);
    s.table->setUser(5000, "late");
    EXPECT_EQ(find(s.monitor.sample(), 222).user, "late");
}

TEST(ProcessMonitor, systemProcessRule) {
    // The monitor's own process must count as a system process even with an ordinary name, user
    // and path.
    const auto self = static_cast<std::int32_t>(::getpid());
    struct Case {
        std::string name, user;
        std::int32_t pid;
        std::string path;
        bool expected;
    };
    // Any single ground is enough, so each row that expects true keeps its other fields harmless
    // where it can. Pids up to 100 qualify and 101 does not. The path /usr/lib alone is no ground,
    // unlike /usr/libexec. The "x" row matches through its executable name, once the " (deleted)"
    // that Linux appends to a removed binary is ignored.
    const Case cases[] = {
        {"editor", "ada", 100, "/opt/editor", true},
        {"editor", "ada", 1, "/opt/editor", true},
        {"editor", "ada", 101, "/opt/editor", false},
        {"editor", "ada", self, "/opt/editor", true},
        {"WindowServer", "ada", 5000, "", true},
        {"windowserver", "ada", 5000, "", false}, // names match exactly
        {"Dovrek", "ada", 5000, "", true},
        {"editor", "_spotlight", 5000, "", true},
        {"editor", "root", 5000, "", true},
        {"editor", "", 5000, "", false},
        {"editor", "ada", 5000, "/usr/libexec/editor", true},
        {"editor", "ada", 5000, "/usr/sbin/editor", true},
        {"editor", "ada", 5000, "/sbin/editor", true},
        {"editor", "ada", 5000, "/System/Library/editor", true},
        {"editor", "ada", 5000, "/usr/lib/editor", false},
        // what holds a desktop session together, by name or by the executable's name
        {"Xorg", "ada", 5000, "", true},
        {"Display", "ada", 5000, "/usr/bin/gnome-shell", true},
        {"pipewire", "ada", 5000, "/usr/bin/pipewire", true},
        {"dbus-daemon", "ada", 5000, "", true},
        {"systemd", "ada", 5000, "/usr/lib/systemd/systemd", true},
        {"x", "ada", 5000, "/usr/bin/Xwayland (deleted)", true},
        {"pipewire-tool", "ada", 5000, "/usr/bin/pipewire-tool", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessMonitor::isSystemProcess(c.name, c.user, c.pid, c.path), c.expected)
            << c.name << " " << c.user << " " << c.pid << " " << c.path;
    // Pins the size of the list, so adding or removing a protected name means updating this number
    // too.
    EXPECT_EQ(ProcessMonitor::protectedNames().size(), 46u);
}

TEST(ProcessMonitor, systemAccountsBelowTheFirstRegularUserAreProtected) {
    // Debian's "daemon" and "bin" accounts (uids 1 and 2); "nobody" (65534) is an ordinary account.
    if (::getpwnam("daemon") == nullptr || ::getpwnam("nobody") == nullptr)
        GTEST_SKIP() << "this system has no daemon or nobody account";
    // Name, pid and path are all ordinary here, so only the account can decide the result.
    EXPECT_TRUE(ProcessMonitor::isSystemProcess("editor", "daemon", 5000, "/opt/editor"));
    EXPECT_FALSE(ProcessMonitor::isSystemProcess("editor", "nobody", 5000, "/opt/editor"));
    // A user name without an account does not protect a process here, whereas isSystemIdentity
    // below protects one whose uid is missing.
    EXPECT_FALSE(ProcessMonitor::isSystemProcess("editor", "no-such-user-here", 5000, "/opt/editor"));
}

TEST(ProcessMonitor, systemIdentityRule) {
    // The baseline passes every check, and each copy below changes one field, so a failure points
    // to a single ground. Its uid of 1000 is the first regular one, since 999 is already
    // protected.
    ProcessIdentity id{5000, 7, "/opt/editor", 1000, "editor", false};
    EXPECT_FALSE(ProcessMonitor::isSystemIdentity(id));
    auto k = id;
    k.kernelThread = true;
    EXPECT_TRUE(ProcessMonitor::isSystemIdentity(k));
    auto low = id;
    low.uid = 999;
    EXPECT_TRUE(ProcessMonitor::isSystemIdentity(low));
    auto unknown = id;
    unknown.uid.reset();
    EXPECT_TRUE(ProcessMonitor::isSystemIdentity(unknown));
    auto session = id;
    session.comm = "wireplumber";
    EXPECT_TRUE(ProcessMonitor::isSystemIdentity(session));
    auto exe = id;
    exe.executable = "/usr/bin/kwin_wayland";
    EXPECT_TRUE(ProcessMonitor::isSystemIdentity(exe));
}

} // namespace
} // namespace nerul
