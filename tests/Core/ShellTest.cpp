#include "Core/Shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

using namespace nerul;
using Seconds = std::chrono::duration<double>;

namespace {
Expected<ShellResult, AppError> sh(const std::string& script, double timeout = 10, double grace = 1.0,
                                   std::vector<std::string> extra = {}) {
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
    auto r = sh("printf '%s|' \"$@\"", 10, 1, {"a b", "c\"d", "$HOME", "-x", "; rm -rf /"});
    EXPECT_EQ(r->output, "a b|c\"d|$HOME|-x|; rm -rf /|");
}

TEST(Shell, TimeLimitStopsTheProgramAndKeepsEarlyOutput) {
    const auto start = std::chrono::steady_clock::now();
    auto r = sh("printf early; exec sleep 30", 0.3, 0.5);
    EXPECT_LT(elapsedSince(start), 5.0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output, "early");
    EXPECT_TRUE(r->timedOut);
    EXPECT_EQ(r->termSignal, SIGTERM);
}

TEST(Shell, ProgramIgnoringTerminationIsKilledAfterTheGrace) {
    const auto start = std::chrono::steady_clock::now();
    auto r = sh("trap '' TERM; printf stubborn; while :; do sleep 1; done", 0.2, 0.3);
    EXPECT_LT(elapsedSince(start), 5.0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output, "stubborn");
    EXPECT_TRUE(r->timedOut);
    EXPECT_EQ(r->termSignal, SIGKILL);
}

TEST(Shell, ABackgroundChildHoldingTheOutputCannotHangTheCall) {
    const auto start = std::chrono::steady_clock::now();
    auto r = sh("sleep 30 & printf done", 0.3, 0.3);
    EXPECT_LT(elapsedSince(start), 5.0);
    EXPECT_EQ(r->output, "done");
    EXPECT_EQ(r->exitStatus, 0);
}

TEST(Shell, LargeOutputsOnBothStreams) {
    auto r = sh("head -c 1048576 /dev/zero >&2; yes abcdefghi | head -c 5000000; printf end");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output.size(), 5'000'003u);
    EXPECT_EQ(r->output.substr(r->output.size() - 3), "end");
    EXPECT_EQ(r->errorOutput.size(), 65536u); // drained, kept only in part
}

TEST(Shell, InvalidUtf8GivesEmptyText) {
    auto r = sh("printf '\\377\\376abc'");
    EXPECT_EQ(r->output, "");
    EXPECT_EQ(sh("printf 'caf\\303\\251'")->output, "café");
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
    EXPECT_EQ(moved->substr(moved->size() - 3), "/sh");
    EXPECT_FALSE(Shell::resolveTool("/nowhere/definitely-not-a-tool-42"));
    EXPECT_EQ(Shell::execute("/opt/elsewhere/sh", {"-c", "printf ok"}, 5)->output, "ok");
}
