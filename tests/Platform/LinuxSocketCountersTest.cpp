// TCP byte counters per process: the dump reply reader on hand-built messages, the owners of sockets on
// a fixture proc tree, and the whole backend on a loopback connection this test makes in its own process.

#include "Platform/linux/LinuxSocketCounters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <limits>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace nerul {
namespace {

using Bytes = std::vector<std::byte>;
using SocketTable = LinuxSocketCounters::SocketTable;
using Status = LinuxSocketCounters::ReplyStatus;

void append(Bytes& out, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::byte*>(data);
    out.insert(out.end(), p, p + size);
    out.resize(NLMSG_ALIGN(out.size()));
}

Bytes message(std::uint16_t type, std::uint32_t seq, const Bytes& payload) {
    nlmsghdr h{};
    h.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(payload.size()));
    h.nlmsg_type = type;
    h.nlmsg_flags = NLM_F_MULTI;
    h.nlmsg_seq = seq;
    Bytes out;
    append(out, &h, sizeof h);
    out.insert(out.end(), payload.begin(), payload.end());
    out.resize(NLMSG_ALIGN(out.size()));
    return out;
}

/// A socket message; `infoSize` bytes of TCP information (none when 0) holding the two counters.
Bytes socketMessage(std::uint32_t seq, std::uint32_t inode, std::size_t infoSize, std::uint64_t received = 0,
                    std::uint64_t sent = 0) {
    inet_diag_msg msg{};
    msg.idiag_family = AF_INET;
    msg.idiag_state = 1;
    msg.idiag_inode = inode;
    Bytes payload;
    append(payload, &msg, sizeof msg);
    if (infoSize > 0) {
        tcp_info info{};
        info.tcpi_bytes_received = received;
        info.tcpi_bytes_sent = sent;
        rtattr attr{};
        attr.rta_len = static_cast<unsigned short>(RTA_LENGTH(infoSize));
        attr.rta_type = INET_DIAG_INFO;
        Bytes other(8, std::byte{0x5a}); // an attribute of another kind before it
        rtattr otherAttr{static_cast<unsigned short>(RTA_LENGTH(other.size())), INET_DIAG_MARK};
        append(payload, &otherAttr, sizeof otherAttr);
        append(payload, other.data(), other.size());
        append(payload, &attr, sizeof attr);
        append(payload, &info, infoSize);
    }
    return message(SOCK_DIAG_BY_FAMILY, seq, payload);
}

Bytes codeMessage(std::uint16_t type, std::uint32_t seq, int code) {
    Bytes payload;
    append(payload, &code, sizeof code);
    return message(type, seq, payload);
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr std::size_t fullInfo = sizeof(tcp_info);
constexpr std::size_t withoutSent = offsetof(tcp_info, tcpi_bytes_sent);
constexpr std::size_t withoutEither = offsetof(tcp_info, tcpi_bytes_received) + 4;
constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();

TEST(SocketDumpReply, readsEveryMessageWithinItsBounds) {
    const Bytes cut = socketMessage(1, 40, fullInfo, 1, 2);
    struct Case {
        const char* name;
        Bytes reply;
        Status status;
        SocketTable sockets;
        int error = 0;
    } cases[] = {
        {"two sockets in one datagram",
         socketMessage(1, 11, fullInfo, 100, 200) + socketMessage(1, 12, fullInfo, 5, 6),
         Status::more,
         {{11, {100, 200}}, {12, {5, 6}}}},
        {"an older kernel's information without the sent counter",
         socketMessage(1, 13, withoutSent, 70, 80),
         Status::more,
         {{13, {70, 0}}}},
        {"information that reaches neither counter",
         socketMessage(1, 14, withoutEither, 70, 80),
         Status::more,
         {{14, {0, 0}}}},
        {"no information", socketMessage(1, 15, 0), Status::more, {{15, {0, 0}}}},
        {"no inode (no process holds it)", socketMessage(1, 0, fullInfo, 9, 9), Status::more, {}},
        {"another request's messages",
         socketMessage(2, 16, fullInfo, 9, 9) + codeMessage(NLMSG_DONE, 2, 0),
         Status::more,
         {}},
        {"the end of the dump",
         socketMessage(1, 17, fullInfo, 3, 4) + codeMessage(NLMSG_DONE, 1, 0),
         Status::done,
         {{17, {3, 4}}}},
        {"an end that reports an error", codeMessage(NLMSG_DONE, 1, -EINTR), Status::failed, {}, -EINTR},
        {"an error message",
         socketMessage(1, 18, fullInfo, 3, 4) + codeMessage(NLMSG_ERROR, 1, -EPERM),
         Status::failed,
         {{18, {3, 4}}},
         -EPERM},
        {"a message cut short",
         socketMessage(1, 19, fullInfo, 3, 4) + Bytes(cut.begin(), cut.end() - 12),
         Status::failed,
         {{19, {3, 4}}}},
        {"a header cut short", Bytes(cut.begin(), cut.begin() + 10), Status::failed, {}},
        {"an empty datagram", {}, Status::more, {}},
    };
    for (const auto& c : cases) {
        SocketTable sockets;
        int error = 0;
        EXPECT_EQ(LinuxSocketCounters::parseReply(c.reply, 1, sockets, error), c.status) << c.name;
        EXPECT_EQ(sockets, c.sockets) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }

    // An attribute whose length runs past its message is not read; the socket still counts.
    Bytes overrun = socketMessage(1, 20, fullInfo, 1, 2);
    rtattr last;
    const std::size_t lastAt = overrun.size() - NLMSG_ALIGN(fullInfo) - sizeof last;
    std::memcpy(&last, overrun.data() + lastAt, sizeof last);
    ASSERT_EQ(last.rta_type, INET_DIAG_INFO);
    last.rta_len = static_cast<unsigned short>(last.rta_len + 64);
    std::memcpy(overrun.data() + lastAt, &last, sizeof last);
    SocketTable sockets;
    int error = 0;
    EXPECT_EQ(LinuxSocketCounters::parseReply(overrun, 1, sockets, error), Status::more);
    EXPECT_EQ(sockets, (SocketTable{{20, {0, 0}}}));
}

TEST(LinuxSocketCounters, ownersFromDescriptorLinksRememberedBetweenCalls) {
    test::TempDir proc;
    proc.symlink("100/fd/3", "socket:[1000]");
    proc.symlink("100/fd/4", "/dev/null");
    proc.symlink("100/fd/5", "socket:[2000]");
    proc.symlink("100/fd/9", "socket:[2000]"); // the same socket twice in one process counts once
    proc.symlink("200/fd/7", "socket:[1000]"); // a socket shared with 100 counts for both
    proc.symlink("500/fd/1", "pipe:[3000]");
    proc.symlink("600/fd/3", "socket:[3000]");
    proc.symlink("600/fd/4", "socket:[3100]");
    // Processes whose descriptors cannot be listed (another user's, or gone meanwhile) are passed over.
    proc.write("300/fd", "");
    proc.dir("301");
    proc.symlink("302/fd", "/nowhere");
    proc.symlink("self", "100");
    proc.symlink("400/fd/notanumber", "socket:[4000]");

    LinuxSocketCounters counters(proc.path());
    SocketTable sockets = {{1000, {10, 20}},
                           {2000, {1, 2}},
                           {3000, {most - 5, 1}},
                           {3100, {9, 1}},
                           {4000, {500, 500}}}; // 4000: nobody's to be seen
    const std::map<std::int32_t, SocketBytes> expected = {
        {100, {11, 22}}, {200, {10, 20}}, {600, {most, 2}}}; // 600's sum stops at the largest counter
    EXPECT_EQ(counters.attribute(sockets), expected);
    EXPECT_EQ(counters.fullScans(), 1u);
    // Nothing changed: every remembered descriptor still holds its socket, and the one socket without a
    // visible owner does not call for another walk.
    EXPECT_EQ(counters.attribute(sockets), expected);
    EXPECT_EQ(counters.fullScans(), 1u);

    // 200 closed its descriptor: one walk finds that 100 alone holds the socket now.
    ASSERT_EQ(::unlink((proc / "200/fd/7").c_str()), 0);
    EXPECT_EQ(counters.attribute(sockets),
              (std::map<std::int32_t, SocketBytes>{{100, {11, 22}}, {600, {most, 2}}}));
    EXPECT_EQ(counters.fullScans(), 2u);

    // Socket 1000 is gone and its descriptor number holds a new socket: found by one more walk, and the
    // gone socket is forgotten.
    ASSERT_EQ(::unlink((proc / "100/fd/3").c_str()), 0);
    proc.symlink("100/fd/3", "socket:[5000]");
    sockets.erase(1000);
    sockets[5000] = {4, 4};
    sockets[2000] = {3, 5};
    EXPECT_EQ(counters.attribute(sockets),
              (std::map<std::int32_t, SocketBytes>{{100, {7, 9}}, {600, {most, 2}}}));
    EXPECT_EQ(counters.fullScans(), 3u);
    EXPECT_EQ(counters.rememberedSockets(), 5u);

    // A new socket nobody can be seen to hold is looked for once.
    sockets[6000] = {1, 1};
    (void)counters.attribute(sockets);
    (void)counters.attribute(sockets);
    EXPECT_EQ(counters.fullScans(), 4u);
}

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

struct Connection {
    Fd listener, client, server;
};

/// A connected pair on the loopback address of `family`; nothing when the family cannot be used here.
std::optional<Connection> loopbackConnection(int family) {
    Connection c;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto& a = reinterpret_cast<sockaddr_in&>(address);
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof a;
    } else {
        auto& a = reinterpret_cast<sockaddr_in6&>(address);
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        length = sizeof a;
    }
    c.listener = Fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (c.listener.fd < 0 || ::bind(c.listener.fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(c.listener.fd, 1) != 0 ||
        ::getsockname(c.listener.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return std::nullopt;
    c.client = Fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (c.client.fd < 0 || ::connect(c.client.fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
        return std::nullopt;
    c.server = Fd(::accept4(c.listener.fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (c.server.fd < 0) return std::nullopt;
    return c;
}

void writeAll(int fd, std::size_t n) {
    const std::vector<char> data(n, 'x');
    std::size_t done = 0;
    while (done < n) {
        const auto w = ::write(fd, data.data() + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
    }
}

std::size_t readAll(int fd, std::size_t n) {
    std::vector<char> buf(n);
    std::size_t done = 0;
    while (done < n) {
        const auto r = ::read(fd, buf.data() + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

/// Sends `n` bytes from `from` and reads them at `to`; the bytes read.
std::size_t exchange(int from, int to, std::size_t n) {
    std::thread writer([&] { writeAll(from, n); });
    const auto got = readAll(to, n);
    writer.join();
    return got;
}

TEST(LinuxSocketCounters, countsThisProcesssLoopbackConnections) {
    LinuxSocketCounters counters;
    const auto before = counters.perProcess();
    ASSERT_TRUE(before) << "the socket-diagnostics dump cannot be read";
    const std::int32_t self = ::getpid();
    const SocketBytes base = before->contains(self) ? before->at(self) : SocketBytes{};

    // Each end of each connection is one of this process's sockets: every byte moved is counted once as
    // sent by the writing end and once as received by the reading end, so the process's sums both grow
    // by everything moved in either direction. (Loopback loses nothing, so nothing is sent twice.)
    std::uint64_t moved = 0;
    auto v4 = loopbackConnection(AF_INET);
    ASSERT_TRUE(v4);
    ASSERT_EQ(exchange(v4->client.fd, v4->server.fd, 60000), 60000u);
    ASSERT_EQ(exchange(v4->server.fd, v4->client.fd, 7000), 7000u);
    moved += 67000;
    auto v6 = loopbackConnection(AF_INET6); // not every machine has IPv6
    if (v6) {
        ASSERT_EQ(exchange(v6->client.fd, v6->server.fd, 3000), 3000u);
        ASSERT_EQ(exchange(v6->server.fd, v6->client.fd, 40000), 40000u);
        moved += 43000;
    }

    const auto after = counters.perProcess();
    ASSERT_TRUE(after);
    ASSERT_TRUE(after->contains(self));
    EXPECT_EQ(after->at(self), (SocketBytes{base.received + moved, base.sent + moved}));

    // Asked again: the remembered descriptors give the same sums. (Whether that takes another walk depends
    // on what the rest of the machine did meanwhile, so it is not asserted here.)
    const auto again = counters.perProcess();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->at(self), after->at(self));

    // A reply buffer far too small for one datagram: the dump is asked for again with room enough.
    LinuxSocketCounters small("/proc", 64);
    const auto fromSmall = small.perProcess();
    ASSERT_TRUE(fromSmall);
    EXPECT_EQ(fromSmall->at(self), after->at(self));

    // One request per family (a kernel without the single-walk request) gives the same sums.
    LinuxSocketCounters perFamily("/proc", 32768, false);
    const auto fromPerFamily = perFamily.perProcess();
    ASSERT_TRUE(fromPerFamily);
    EXPECT_EQ(fromPerFamily->at(self), after->at(self));

    // The connections closed: this process holds none of their sockets any more.
    v4.reset();
    v6.reset();
    const auto closed = counters.perProcess();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->contains(self) ? closed->at(self) : SocketBytes{}, base);
}

} // namespace
} // namespace nerul
