// Process actions: the checks before every action and the token book-keeping on a scripted table, then
// pausing, resuming, lowering and quitting real child processes.

#include "Monitor/ProcessController.h"
#include "Core/L10n.h"
#include "Core/Shell.h"
#include "Core/TextFormat.h"
#include "Monitor/ProcessMonitor.h"
#include "Platform/fake/FakeProcessControl.h"
#include "Platform/fake/FakeProcessTable.h"
#include "Platform/fake/FakeRunningApplications.h"
#include "Platform/linux/LinuxProcessControl.h"
#include "Platform/linux/LinuxProcessTable.h"
#include "support/SleepingChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nerul {
namespace {

using Kind = ProcessActionToken::Kind;

// The fakes are shared between the test and the center, so changing the table or the control
// between two calls plays the part of something happening outside the application. The members are
// initialised in the order they are declared: the control needs the table, and the center needs
// all three, so they must not be reordered.
struct Scripted {
    std::shared_ptr<FakeProcessTable> table = std::make_shared<FakeProcessTable>();
    std::shared_ptr<FakeProcessControl> control = std::make_shared<FakeProcessControl>(table);
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ProcessActionCenter center{ProcessController(table, control, clock)};

    Scripted() {
        table->setUser(1000, "ada");
        table->setUser(999, "svc");
        // Matches the default record below in id, name, path, owner and start time. The actions
        // compare the two, so changing one side alone makes them refuse.
        table->add(5000, "editor", 0, 0, 1000, "/opt/editor/editor", 7);
    }
    // Another start time describes a different process that had the same pid, which is how a test
    // gets a stale record.
    static ProcessRecord record(std::int32_t pid = 5000, std::uint64_t startTime = 7) {
        return ProcessRecord{pid, "editor", 0, 0, "ada", "/opt/editor/editor", startTime};
    }
};

TEST(ProcessActions, pauseTwiceThenOneResumeContinuesTwiceAndClearsBoth) {
    Scripted s;
    int changes = 0;
    s.center.changed().connect([&] { ++changes; });
    auto a = s.center.suspend(Scripted::record());
    auto b = s.center.suspend(Scripted::record());
    ASSERT_TRUE(a && b);
    // Pausing a process that is already paused is allowed and makes a second token with its own
    // id.
    EXPECT_NE(a->id, b->id);
    EXPECT_EQ(a->kind, Kind::suspended);
    EXPECT_EQ(a->pid, 5000);
    EXPECT_EQ(a->name, "editor");
    EXPECT_EQ(a->at, s.clock->now());
    EXPECT_EQ(a->identity.startTime, 7u);
    EXPECT_EQ(s.center.activeTokens().size(), 2u);
    EXPECT_TRUE(s.center.isSuspended(5000));
    EXPECT_FALSE(s.center.isBackgrounded(5000));

    // Drops the calls logged by the two pauses, so the comparison below sees what the undo sent
    // and nothing else.
    s.control->calls.clear();
    s.center.undoAll(5000);
    // Each token is undone by itself, with its own probe before the signal, although the first
    // signal already continued the process.
    EXPECT_EQ(s.control->calls,
              (std::vector<std::string>{"probe 5000", "cont 5000", "probe 5000", "cont 5000"}));
    EXPECT_TRUE(s.center.activeTokens().empty());
    // Two changes come from the pauses and two from the undo, which announces each removed token.
    EXPECT_EQ(changes, 4);

    s.control->calls.clear();
    s.center.undoAll(5000); // no tokens: nothing at all
    s.center.undoAll(4242);
    EXPECT_TRUE(s.control->calls.empty());
}

TEST(ProcessActions, oneUndoAllReversesBothKindsInTheOrderTheyWereMade) {
    Scripted s;
    ASSERT_TRUE(s.center.setBackground(Scripted::record()));
    ASSERT_TRUE(s.center.suspend(Scripted::record()));
    EXPECT_TRUE(s.center.isBackgrounded(5000));
    s.control->calls.clear();
    s.center.undoAll(5000);
    // Lowering came first, so priority is restored first and the process continues after that; the
    // tokens are not undone in reverse order.
    EXPECT_EQ(s.control->calls,
              (std::vector<std::string>{"probe 5000", "normal 5000", "probe 5000", "cont 5000"}));
    EXPECT_TRUE(s.center.activeTokens().empty());
}

TEST(ProcessActions, refusals) {
    const auto self = static_cast<std::int32_t>(::getpid());
    struct Case {
        const char* what;
        std::function<void(Scripted&)> setup;
        ProcessRecord record;
        ProcessActionError expected;
        // Separates refusals decided from the record alone, which leave no call behind, from those
        // that first look the process up.
        bool probed; // whether the system-process rule let it reach the process at all
    };
    const auto rec = Scripted::record();
    // Changes the pid and leaves the rest valid, so that the pid alone must cause the refusal.
    auto withId = [&](std::int32_t pid) {
        auto r = rec;
        r.id = pid;
        return r;
    };
    auto with = [&](auto change) {
        auto r = rec;
        change(r);
        return r;
    };
    // Where a protection rule is under test, table and record still agree, as otherwise the case
    // would end in notFound first. The service account therefore changes the owner on both sides,
    // uid 999 in the table and "svc" in the record. The opposite holds for the identity cases: one
    // detail differs, and the process counts as gone because the pid may now belong to another
    // one. A start time of 0 in the record does not match either.
    const Case cases[] = {
        {"id 100", [](Scripted& s) { s.table->add(100, "editor", 0, 0, 1000, "/opt/editor/editor", 7); },
         withId(100), ProcessActionError::protectedProcess(), false},
        {"this application",
         [self](Scripted& s) { s.table->add(self, "editor", 0, 0, 1000, "/opt/editor/editor", 7); },
         withId(self), ProcessActionError::protectedProcess(), false},
        {"protected name", [](Scripted&) {}, with([](ProcessRecord& r) { r.name = "loginwindow"; }),
         ProcessActionError::protectedProcess(), false},
        {"gone", [](Scripted& s) { s.table->remove(5000); }, rec, ProcessActionError::notFound(), true},
        {"pid reused by a later process", [](Scripted& s) { s.table->at(5000).stat.startTime = 8; }, rec,
         ProcessActionError::notFound(), true},
        {"record without a start time", [](Scripted&) {}, with([](ProcessRecord& r) { r.startTime = 0; }),
         ProcessActionError::notFound(), true},
        {"other executable now", [](Scripted& s) { s.table->at(5000).path = "/opt/other"; }, rec,
         ProcessActionError::notFound(), true},
        {"other owner now", [](Scripted& s) { s.table->at(5000).uid = 1001; }, rec,
         ProcessActionError::notFound(), true},
        {"service account", [](Scripted& s) { s.table->at(5000).uid = 999; },
         with([](ProcessRecord& r) { r.user = "svc"; }), ProcessActionError::protectedProcess(), true},
        {"kernel thread", [](Scripted& s) { s.table->at(5000).stat.kernelThread = true; }, rec,
         ProcessActionError::protectedProcess(), true},
        {"session process by command name", [](Scripted& s) { s.table->at(5000).stat.comm = "pipewire"; },
         rec, ProcessActionError::protectedProcess(), true},
        {"signal refused", [](Scripted& s) { s.control->actionResult[5000] = EPERM; }, rec,
         ProcessActionError::syscallFailed(EPERM), true},
    };
    for (const auto& c : cases) {
        for (const bool background : {false, true}) {
            // A fresh set for each action, so that neither the log nor the tokens of one run reach
            // the next.
            Scripted s;
            c.setup(s);
            const auto r = background ? s.center.setBackground(c.record) : s.center.suspend(c.record);
            ASSERT_FALSE(r) << c.what;
            EXPECT_EQ(r.error(), c.expected) << c.what;
            EXPECT_TRUE(s.center.activeTokens().empty()) << c.what;
            // Nothing but the probe reaches a refused process, and a protected one not even that.
            const bool acted = c.expected.kind == ProcessActionError::Kind::syscallFailed;
            // Worked through: "protected name" makes 0 calls, "gone" makes 1 for the probe, and
            // "signal refused" makes 2, the probe and the action that failed.
            EXPECT_EQ(s.control->calls.size(), (c.probed ? 1u : 0u) + (acted ? 1u : 0u)) << c.what;
        }
    }
}

TEST(ProcessActions, aProbeAnsweredWithEpermStillGetsThrough) {
    Scripted s;
    // EPERM from a probe still proves that the process exists; only the right to signal it is
    // missing. The probe therefore lets the action go on and give its own answer.
    s.control->probeResult[5000] = EPERM;
    EXPECT_TRUE(s.center.suspend(Scripted::record()));
}

TEST(ProcessActions, undoKeepsItsTokenWhenTheProcessIsGoneReplacedOrMayNotBeRaised) {
    Scripted s;
    auto paused = s.center.suspend(Scripted::record());
    auto lowered = s.center.setBackground(Scripted::record());
    ASSERT_TRUE(paused && lowered);

    // The user may lower a process but not raise it again: reported, token kept.
    s.control->restoreResult[5000] = EACCES;
    // A single undo hands the error back to the caller, and the failed token stays in the center.
    auto r = s.center.undo(*lowered);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ProcessActionError::syscallFailed(EACCES));
    EXPECT_EQ(r.error().errorDescription(), formatText(L10n::tr("pm.err.syscall"), {EACCES}));

    // The pid now belongs to a later process: nothing is sent to it.
    s.table->at(5000).stat.startTime = 99;
    s.control->calls.clear();
    s.center.undoAll(5000);
    // Both tokens are tried, but the recorded start time 7 no longer matches 99, so each attempt
    // ends after its probe with no "cont" or "normal" sent.
    EXPECT_EQ(s.control->calls, (std::vector<std::string>{"probe 5000", "probe 5000"}));
    EXPECT_EQ(s.center.activeTokens().size(), 2u);

    // Killed from outside: the paused badge stays.
    s.table->remove(5000);
    r = s.center.undo(*paused);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ProcessActionError::notFound());
    // The table no longer has the process, yet its token remains, so the center still answers that
    // it is suspended.
    EXPECT_TRUE(s.center.isSuspended(5000));
}

// An undo that fails says why, and the token then follows what the system reads back for the process: a
// lowered process whose nice value is still raised keeps its badge, one that is back to normal loses it.
TEST(ProcessActions, failedUndoReportsWhyAndTheTokenFollowsTheReadBack) {
    // A priority that may not be raised again has a text of its own when undoAll reports it, for
    // EACCES and EPERM alike. A refused continue keeps the general text with the error number.
    const std::string needsAdmin = L10n::tr("pm.err.restoreNeedsAdmin");
    struct Case {
        const char* what;
        Kind kind;
        std::function<void(Scripted&)> setup;
        std::string text;
        // Whether the token survives the failed undo, which is decided by the state read back and
        // not by the error.
        bool kept;
    };
    const Case cases[] = {
        {"restore refused, still lowered", Kind::backgrounded,
         [](Scripted& s) { s.control->restoreResult[5000] = EACCES; }, needsAdmin, true},
        {"restore refused with EPERM", Kind::backgrounded,
         [](Scripted& s) { s.control->restoreResult[5000] = EPERM; }, needsAdmin, true},
        {"restore refused, yet back to normal", Kind::backgrounded,
         [](Scripted& s) {
             s.control->restoreResult[5000] = EACCES;
             // The restore is refused, but the state read back shows a normal nice value, so there
             // is nothing left to undo and the token goes.
             s.control->runStates[5000].nice = 0;
         },
         needsAdmin, false},
        {"continue refused, still paused", Kind::suspended,
         [](Scripted& s) { s.control->actionResult[5000] = EPERM; },
         formatText(L10n::tr("pm.err.syscall"), {EPERM}), true},
        {"continue refused, running again", Kind::suspended,
         [](Scripted& s) {
             s.control->actionResult[5000] = EPERM;
             // The same for a pause: the signal is refused, yet the process is no longer stopped,
             // so the token is dropped while the failure is still reported.
             s.control->runStates[5000].stopped = false;
         },
         formatText(L10n::tr("pm.err.syscall"), {EPERM}), false},
        {"gone", Kind::backgrounded, [](Scripted& s) { s.table->remove(5000); }, L10n::tr("pm.err.notFound"),
         true},
    };
    for (const auto& c : cases) {
        Scripted s;
        const auto token = c.kind == Kind::suspended ? s.center.suspend(Scripted::record())
                                                     : s.center.setBackground(Scripted::record());
        ASSERT_TRUE(token) << c.what;
        // Must come after the token is made: a refusal scripted earlier would already make the
        // pause itself fail.
        c.setup(s);
        // Gives one entry for each token that could not be undone, with the token and the reason.
        // An empty list means that all of them were undone.
        const auto failures = s.center.undoAll(5000);
        ASSERT_EQ(failures.size(), 1u) << c.what;
        EXPECT_EQ(failures[0].token, *token) << c.what;
        EXPECT_EQ(failures[0].description(), c.text) << c.what;
        const bool kept =
            c.kind == Kind::suspended ? s.center.isSuspended(5000) : s.center.isBackgrounded(5000);
        EXPECT_EQ(kept, c.kept) << c.what;
    }

    // A successful undo reports nothing; a refused action on a record drops the stale tokens of its process
    // too: here the process was continued from outside.
    Scripted s;
    ASSERT_TRUE(s.center.suspend(Scripted::record()));
    ASSERT_TRUE(s.center.setBackground(Scripted::record()));
    EXPECT_TRUE(s.center.isSuspended(5000) && s.center.isBackgrounded(5000));
    // Plays a continue from outside, while the center still holds both tokens.
    s.control->runStates[5000].stopped = false;
    s.control->actionResult[5000] = EPERM;
    // The pause is refused, but the state is read back all the same. The process is not stopped,
    // so the old pause token goes; its nice value is still raised, so the other token stays.
    EXPECT_EQ(s.center.suspend(Scripted::record()).error(), ProcessActionError::syscallFailed(EPERM));
    EXPECT_FALSE(s.center.isSuspended(5000));
    EXPECT_TRUE(s.center.isBackgrounded(5000));
    s.control->actionResult.clear();
    EXPECT_TRUE(s.center.undoAll(5000).empty());
    EXPECT_TRUE(s.center.activeTokens().empty());
}

TEST(ProcessActions, quitSendsTheSignalOnlyToTheRecordedProcess) {
    Scripted s;
    // The flag selects the signal: false asks the process to end with "term", true forces it with
    // "kill". Both go through the same probe first.
    ASSERT_TRUE(s.center.terminate(Scripted::record(), false));
    ASSERT_TRUE(s.center.terminate(Scripted::record(), true));
    EXPECT_EQ(s.control->calls,
              (std::vector<std::string>{"probe 5000", "term 5000", "probe 5000", "kill 5000"}));

    s.control->calls.clear();
    auto quitLogin = Scripted::record();
    quitLogin.name = "loginwindow";
    EXPECT_EQ(s.center.terminate(quitLogin, true).error(), ProcessActionError::protectedProcess());
    EXPECT_EQ(s.center.terminate(Scripted::record(5000, 6), true).error(), ProcessActionError::notFound());
    // A single probe for two refusals: the protected name is turned down before the process is
    // looked up, while the wrong start time, 6 instead of 7, is noticed after the probe.
    EXPECT_EQ(s.control->calls, (std::vector<std::string>{"probe 5000"}));
}

TEST(ProcessActions, errorTexts) {
    EXPECT_EQ(ProcessActionError::notFound().errorDescription(), L10n::tr("pm.err.notFound"));
    EXPECT_EQ(ProcessActionError::protectedProcess().errorDescription(), L10n::tr("pm.err.protected"));
    EXPECT_EQ(ProcessActionError::notSuspended().errorDescription(), L10n::tr("pm.err.notSuspended"));
    EXPECT_EQ(ProcessActionError::notBackgrounded().errorDescription(), L10n::tr("pm.err.notBackgrounded"));
    // The raw values are C strings, so the characters are compared and not the pointers.
    EXPECT_STREQ(rawValue(Kind::suspended), "suspended");
    EXPECT_STREQ(rawValue(Kind::backgrounded), "backgrounded");
}

// --- real processes -------------------------------------------------------------------------------

using Child = test::SleepingChild;

TEST(ProcessActionsOnRealProcesses, pauseResumeLowerRestoreAndQuit) {
    Child child;
    ASSERT_GT(child.pid(), 0) << child.failure();
    auto table = LinuxProcessTable::shared();
    auto control = std::make_shared<LinuxProcessControl>(table);
    auto clock = Clock::system();
    ProcessMonitor monitor(table, std::make_shared<FakeRunningApplications>(), clock);
    ProcessActionCenter center{ProcessController(table, control, clock)};

    std::optional<ProcessRecord> record;
    // The record is taken from a real sample, so its start time, path and owner are those the
    // actions will read again for their identity check.
    for (const auto& r : monitor.sample())
        if (r.id == child.pid()) record = r;
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, "sleep");
    if (ProcessMonitor::isSystemProcess(record->name, record->user, record->id, record->path)) {
        // Root's children run as nobody, an ordinary account: as root this case always runs.
        ASSERT_NE(::geteuid(), 0u) << "a child run as nobody counts as protected";
        GTEST_SKIP() << "the test user's own processes are protected here (user " << record->user << ")";
    }

    // Pause and resume.
    auto paused = center.suspend(*record);
    ASSERT_TRUE(paused) << paused.error().errorDescription();
    // Signals take effect some time after they are sent. Waiting for the child's change of state
    // before the next step keeps the sequence in order and avoids fixed delays.
    int st = child.waitState();
    ASSERT_TRUE(WIFSTOPPED(st));
    EXPECT_EQ(WSTOPSIG(st), SIGSTOP);
    center.undoAll(child.pid());
    st = child.waitState();
    EXPECT_TRUE(WIFCONTINUED(st));
    EXPECT_TRUE(center.activeTokens().empty());

    // Background priority: nice 19 and the idle disk class, on every thread.
    auto lowered = center.setBackground(*record);
    ASSERT_TRUE(lowered) << lowered.error().errorDescription();
    errno = 0;
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(child.pid())), 19);
    // The value holds the class above its lower 13 bits, so the shift leaves the class, and 3 is
    // the idle one. The first argument, 1, asks about a single process.
    EXPECT_EQ(::syscall(SYS_ioprio_get, 1, child.pid()) >> 13, 3);
    const auto lowState = center.controller().runState(child.pid());
    ASSERT_TRUE(lowState);
    EXPECT_EQ(lowState->nice, 19);
    EXPECT_EQ(lowState->startTime, record->startTime);
    // Lowering must not pause the child; this also shows that the earlier continue is still in
    // effect.
    EXPECT_FALSE(lowState->stopped);
    rlimit nice{};
    ::getrlimit(RLIMIT_NICE, &nice);
    // The limit allows nice values down to 20 minus its own value, so getting back to 0 takes a
    // limit of at least 20. Root is not bound by it. Which branch runs below therefore depends on
    // the account and its limits.
    const bool mayRaise = ::geteuid() == 0 || nice.rlim_cur >= 20;
    auto restored = center.undo(*lowered);
    if (mayRaise) {
        ASSERT_TRUE(restored);
        EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(child.pid())), 0);
        EXPECT_TRUE(center.activeTokens().empty());
    } else {
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error().kind, ProcessActionError::Kind::syscallFailed);
        // The child is still at nice 19 here, so its token stays and the remaining steps run with
        // the lowered child.
        EXPECT_EQ(center.activeTokens().size(), 1u);
    }

    // The same pid with another start time is another process: never signalled.
    auto reused = *record;
    reused.startTime += 1;
    EXPECT_EQ(center.suspend(reused).error(), ProcessActionError::notFound());
    EXPECT_EQ(center.terminate(reused, true).error(), ProcessActionError::notFound());
    // Made through a controller of its own, so the center holds no token for this pause. The pause
    // itself is real, which lets the checks below see whether a continue signal reached the child.
    auto staleToken = *ProcessController(table, control, clock).suspend(*record);
    st = child.waitState();
    ASSERT_TRUE(WIFSTOPPED(st));
    // Changes the token alone: the process is still the same, but to the undo it now looks like a
    // successor with the same pid.
    staleToken.identity.startTime += 1;
    EXPECT_EQ(center.undo(staleToken).error(), ProcessActionError::notFound());
    EXPECT_EQ(table->stat(child.pid())->state, 'T'); // still paused: the continue signal never went out
    EXPECT_TRUE(control->runState(child.pid())->stopped);
    // The backend checks on its own too, behind the pidfd it signals through.
    EXPECT_EQ(control->sendSignal(child.pid(), record->startTime + 1, ProcessSignal::cont), ESRCH);
    EXPECT_EQ(table->stat(child.pid())->state, 'T');
    // With the right start time the signal goes through. The child has to run again before the
    // quit below, because a stopped process acts on SIGTERM only once it continues.
    ASSERT_EQ(control->sendSignal(child.pid(), record->startTime, ProcessSignal::cont), 0);
    st = child.waitState();
    EXPECT_TRUE(WIFCONTINUED(st));

    // Quit.
    ASSERT_TRUE(center.terminate(*record, false));
    st = child.waitState();
    // Checks that the child was ended by a signal and did not exit by itself; the signal number is
    // meaningful only in that case.
    ASSERT_TRUE(WIFSIGNALED(st));
    EXPECT_EQ(WTERMSIG(st), SIGTERM);
    // Once it is gone, nothing can be done to it.
    EXPECT_EQ(center.suspend(*record).error(), ProcessActionError::notFound());
}

} // namespace
} // namespace nerul
