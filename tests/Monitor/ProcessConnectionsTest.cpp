// The sockets of one process from lsof's listing.

#include "Monitor/ProcessNetworkProvider.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace nerul {
namespace {

using Conn = ProcessSocketConnection;

// Reads a recorded listing from the fixtures directory, whose path is set at build time through
// the macro.
std::string fixture(const std::string& name) {
    return test::readFile(std::string(NERUL_FIXTURES_DIR) + "/" + name);
}

// Expected by both listings below, in the order of their lines, because vectors compare element by
// element. A remote end of "*" and a state of "-" fill in for parts the line does not have.
const std::vector<Conn> pythonSockets = {
    {"TCP", "*:18766", "*", "LISTEN"},
    {"UDP", "127.0.0.1:18767", "*", "-"},
    {"TCP", "127.0.0.1:37180", "127.0.0.1:18766", "ESTABLISHED"},
    {"TCP", "127.0.0.1:18766", "127.0.0.1:37180", "ESTABLISHED"},
};

TEST(ProcessConnections, recordedListing) {
    EXPECT_EQ(ProcessNetworkProvider::parseLsofConnections(fixture("lsof/one-process.txt")), pythonSockets);
    EXPECT_EQ(pythonSockets[2].id(), "TCP-127.0.0.1:37180-127.0.0.1:18766-ESTABLISHED");
}

TEST(ProcessConnections, onlyTheAskedProcess) {
    ScriptedToolRunner runner;
    // As lsof answers when its conditions are not joined: every process's sockets and this one's files.
    runner.answer(ProcessConnections::lsofTool, fixture("lsof/without-and.txt"));
    // The listing also holds other processes' sockets, so the lines are filtered by process id
    // after lsof has run.
    EXPECT_EQ(ProcessNetworkProvider::fetchConnections(7523, runner), pythonSockets);
    const auto calls = runner.calls();
    ASSERT_EQ(calls.size(), 1u);
    // Without -a, lsof joins its conditions with "or" and lists far more than this process's
    // sockets; -n and -P keep addresses and ports numeric.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"-a", "-i", "-n", "-P", "-p", "7523"}));
    EXPECT_EQ(calls[0].timeout, 5);

    ScriptedToolRunner missing;
    // No answer is scripted here, and a tool that gives none yields an empty list.
    EXPECT_TRUE(ProcessNetworkProvider::fetchConnections(7523, missing).empty());
}

TEST(ProcessConnections, lineRules) {
    struct Case {
        const char* line;
        std::vector<Conn> expected;
    };
    // The line is split at white space and needs at least eight pieces. An end after a second "->"
    // is dropped, and parentheses in the wrong order do not count as a state.
    const Case cases[] = {
        {"app 1 u 3u IPv6 0x1 0t0 TCP [::1]:80->[::1]:5000 (ESTABLISHED)",
         {{"TCP", "[::1]:80", "[::1]:5000", "ESTABLISHED"}}},
        {"app 1 u 3u IPv4 0x1 0t0 tcp *:8080 (LISTEN)", {{"tcp", "*:8080", "*", "LISTEN"}}},
        {"app 1 u 3u IPv4 0x1 0t0 UDP *:5353", {{"UDP", "*:5353", "*", "-"}}},
        {"app 1 u IPv4 TCP *:1 (LISTEN)", {}}, // seven pieces
        {"COMMAND PID USER FD TYPE DEVICE SIZE/OFF NODE NAME TCP", {}},
        {"lsof: WARNING: can't stat() fuse file system TCP x", {}},
        {"app 1 u 3u IPv4 0x1 0t0 NODE TCP", {}}, // the protocol is the last piece
        {"app 1 u 3u IPv4 0x1 0t0 RAW x)y(z", {{"RAW", "x)y(z", "*", "-"}}},
        {"app 1 u 3u IPv4 0x1 0t0 TCP a->b->c ( SYN_SENT )", {{"TCP", "a", "b", "SYN_SENT"}}},
        {"app 1 u 3u IPv4 0x1 0t0 TCP (CLOSED)", {}}, // nothing left for the local end
        {"  \t ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessNetworkProvider::parseLsofConnections(c.line), c.expected) << c.line;

    const auto twice = ProcessNetworkProvider::parseLsofConnections(
        "app 1 u 3u IPv4 0x1 0t0 UDP *:5353\napp 1 u 4u IPv4 0x2 0t0 UDP *:5353\n");
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0], twice[1]);
    // Equal sockets are both kept, so an id is not unique within a listing.
    EXPECT_EQ(twice[0].id(), twice[1].id());
}

} // namespace
} // namespace nerul
