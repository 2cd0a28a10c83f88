/*
 * Runs real programs, mostly /bin/sh scripts, to pin down how output, exit status, time limits and
 * output limits are reported. A program that cannot be found or that writes too much gives an
 * error, while a non-zero exit or a timeout still gives a result holding the output read so far.
 * The elapsed-time bounds are loose but well below what the scripts would take if left alone, so a
 * call that hangs fails its test.
 */
#include "Core/Shell.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <signal.h>

using namespace nerul;
using Seconds = std::chrono::duration<double>;

namespace {
Expected<ShellResult, AppError> sh(const std::string& script, double timeout = 10, double grace = 1.0,
                                   std::vector<std::string> extra = {}) {
    // With -c, the word after the script becomes $0. The filler "sh" takes that place, so the
    // extra arguments start at $1 and all appear in "$@".
    std::vector<std::string> args{"-c", script, "sh"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Shell::execute("/bin/sh", args, timeout, grace);
}
double elapsedSince(std::chrono::steady_clock::time_point t) {
    return Seconds(std::chrono::steady_clock::now() - t).count();
}
} // namespace

TEST(Shell, OutputWhateverTheExitStatus) {
    auto r = sh("printf hello; echo oops >&2; exit 1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output, "hello");
    EXPECT_EQ(r->exitStatus, 1);
    EXPECT_EQ(r->errorOutput, "oops\n");
    EXPECT_FALSE(r->timedOut);
    auto text = Shell::run("/bin/sh", {"-c", "printf 'a\\nb'"}, 5);
    EXPECT_EQ(*text, "a\nb");
}

TEST(Shell, ArgumentsArePassedAsGiven) {
    // printf repeats its format for each argument, so every "|" marks where one ended. "$HOME" and
    // "; rm -rf /" must come back as plain text.
    auto r = sh("printf '%s|' \"$@\"", 10, 1, {"a b", "c\"d", "$HOME", "-x", "; rm -rf /"});
    EXPECT_EQ(r->output, "a b|c\"d|$HOME|-x|; rm -rf /|");
}

TEST(Shell, TimeLimitStopsTheProgramAndKeepsEarlyOutput) {
    const auto start = std::chrono::steady_clock::now();
    // exec replaces the shell with sleep, so the termination signal reaches sleep itself and no
    // child stays behind holding the output pipe.
    auto r = sh("printf early; exec sleep 30", 0.3, 0.5);
    EXPECT_LT(elapsedSince(start), 5.0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output, "early");
    EXPECT_TRUE(r->timedOut);
    EXPECT_EQ(r->termSignal, SIGTERM);
}

TEST(Shell, ProgramIgnoringTerminationIsKilledAfterTheGrace) {
    const auto start = std::chrono::steady_clock::now();
    // The shell ignores SIGTERM, so the 0.2 s limit alone cannot end it; SIGKILL has to follow
    // once the 0.3 s grace is over.
    auto r = sh("trap '' TERM; printf stubborn; while :; do sleep 1; done", 0.2, 0.3);
    EXPECT_LT(elapsedSince(start), 5.0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output, "stubborn");
    EXPECT_TRUE(r->timedOut);
    EXPECT_EQ(r->termSignal, SIGKILL);
}

TEST(Shell, ABackgroundChildHoldingTheOutputCannotHangTheCall) {
    const auto start = std::chrono::steady_clock::now();
    // The shell exits at once, but the background sleep inherits its output and keeps it open for
    // 30 s. Waiting for end of file would therefore hang; the status is still the shell's own 0.
    auto r = sh("sleep 30 & printf done", 0.3, 0.3);
    EXPECT_LT(elapsedSince(start), 5.0);
    EXPECT_EQ(r->output, "done");
    EXPECT_EQ(r->exitStatus, 0);
}

TEST(Shell, LargeOutputsOnBothStreams) {
    // One MiB goes to the error stream before anything is printed, more than a pipe normally
    // holds. Reading the streams one after the other would deadlock, so both must be drained
    // together. The output is 5,000,000 bytes plus the three of "end".
    auto r = sh("head -c 1048576 /dev/zero >&2; yes abcdefghi | head -c 5000000; printf end");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output.size(), 5'000'003u);
    EXPECT_EQ(r->output.substr(r->output.size() - 3), "end");
    EXPECT_EQ(r->errorOutput.size(), 65536u); // drained, kept only in part
}

TEST(Shell, InvalidUtf8KeepsEveryLine) {
    // A listing with one file name that is not UTF-8 in the middle (Latin-1 "é", a stray continuation
    // byte) and a valid one after it.
    const std::string script = "printf 'COMMAND PID NAME\\n'"
                               "; printf 'app 1 /tmp/caf\\351\\n'"
                               "; printf 'app 2 /tmp/\\200x\\n'"
                               "; printf 'app 3 /tmp/caf\\303\\251\\n'";
    auto r = sh(script);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output, "COMMAND PID NAME\napp 1 /tmp/caf\xe9\napp 2 /tmp/\x80x\napp 3 /tmp/caf\u00e9\n");
    // `output` keeps the raw bytes, while text() puts U+FFFD in place of each bad one and leaves
    // the valid "é" alone. Both run() calls below return the text() form.
    EXPECT_EQ(r->text(), "COMMAND PID NAME\napp 1 /tmp/caf\uFFFD\napp 2 /tmp/\uFFFDx\napp 3 /tmp/caf\u00e9\n");
    EXPECT_EQ(Shell::run("/bin/sh", {"-c", script}, 10).value(), r->text());
    EXPECT_EQ(CommandRunner::system()->run("/bin/sh", {"-c", script}, 10).value(), r->text());
}

TEST(Shell, OutputPastTheLimitFailsAndEndsTheProgram) {
    test::TempDir t;
    const std::string pidFile = t / "pid";
    // Endless output; the shell records its process id first (exec keeps it for `yes`).
    const auto start = std::chrono::steady_clock::now();
    // pidFile lands in $0, where the script writes its id. The last argument, 1 << 20, is the
    // limit of 1048576 bytes quoted in the error.
    auto r = Shell::execute("/bin/sh", {"-c", "echo $$ > \"$0\"; exec yes flood", pidFile}, 60,
                            Shell::defaultGraceSeconds, 1 << 20);
    EXPECT_LT(elapsedSince(start), 30.0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, AppError::Kind::ioFailure);
    EXPECT_NE(r.error().payload.find("more than 1048576 bytes"), std::string::npos) << r.error().payload;
    const auto pid = std::stoi(test::readFile(pidFile));
    // Signal 0 delivers nothing and only asks whether the process exists. An unreaped zombie would
    // still answer 0, so ESRCH also proves the wait took place.
    EXPECT_EQ(::kill(pid, 0), -1); // killed and reaped: the process is gone
    EXPECT_EQ(errno, ESRCH);

    // Exactly at the limit is fine; the system runner passes its limit on.
    auto exact = Shell::execute("/bin/sh", {"-c", "head -c 4096 /dev/zero"}, 10, Shell::defaultGraceSeconds, 4096);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->output.size(), 4096u);
    // 4097 bytes is one past the limit of 4096, enough to turn the result into an error.
    EXPECT_FALSE(CommandRunner::system()->execute("/bin/sh", {"-c", "head -c 4097 /dev/zero"}, 10, 4096));
    EXPECT_FALSE(CommandRunner::system()->run("/bin/sh", {"-c", "head -c 4097 /dev/zero"}, 10, 4096));
}

TEST(Shell, MissingProgramFailsAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    auto r = Shell::execute("/no/such/tool-xyz", {}, 30);
    EXPECT_FALSE(r);
    EXPECT_LT(elapsedSince(start), 1.0);
}

TEST(Shell, ToolPathFallsBackToTheSameNameOnPath) {
    EXPECT_EQ(Shell::resolveTool("/bin/sh"), "/bin/sh");
    auto moved = Shell::resolveTool("/opt/elsewhere/sh");
    ASSERT_TRUE(moved);
    // The folder found depends on the machine's PATH, so only the ending is compared.
    EXPECT_EQ(moved->substr(moved->size() - 3), "/sh");
    EXPECT_FALSE(Shell::resolveTool("/nowhere/definitely-not-a-tool-42"));
    EXPECT_EQ(Shell::execute("/opt/elsewhere/sh", {"-c", "printf ok"}, 5)->output, "ok");
}
