#include "Platform/linux/LinuxSocketCounters.h"

#include "Core/CheckedConvert.h"
#include "Core/TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace nerul {

namespace {

constexpr std::string_view socketLinkPrefix = "socket:[";
/// A failed dump is started again this many times at most (after a reply that did not fit).
constexpr int dumpAttempts = 4;
/// The kernel answers a dump at once; a reply that takes this long means something is wrong.
constexpr int replyTimeoutSeconds = 5;
constexpr std::size_t headerSize = NLMSG_ALIGN(sizeof(nlmsghdr));
/// The kernel's TCP state numbers of the states left out of a dump.
constexpr unsigned tcpSynReceived = 3, tcpTimeWait = 6, tcpClose = 7, tcpListen = 10;

/// The inode of a descriptor link "socket:[<inode>]"; 0 for any other link.
std::uint64_t socketInode(std::string_view link) {
    if (link.size() < socketLinkPrefix.size() + 2 ||
        link.substr(0, socketLinkPrefix.size()) != socketLinkPrefix || link.back() != ']')
        return 0;
    std::uint64_t inode = 0;
    if (!parseNumber(link.substr(socketLinkPrefix.size(), link.size() - socketLinkPrefix.size() - 1), inode))
        return 0;
    return inode;
}

/// Reads a descriptor link below `dirFd`; an empty view when it cannot be read or is too long to be a
/// socket's.
std::string_view readLink(int dirFd, const char* path, char (&buf)[64]) {
    const ssize_t n = ::readlinkat(dirFd, path, buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {};
    return {buf, static_cast<std::size_t>(n)};
}

/// "<pid>/fd" or "<pid>/fd/<fd>" into `buf`, NUL-terminated.
const char* fdPath(char (&buf)[48], std::int32_t pid, int fd = -1) {
    char* p = std::to_chars(buf, buf + 16, pid).ptr;
    std::memcpy(p, "/fd", 3);
    p += 3;
    if (fd >= 0) {
        *p++ = '/';
        p = std::to_chars(p, p + 16, fd).ptr;
    }
    *p = '\0';
    return buf;
}

/// One socket message of the dump: its inode and the counters of its TCP information, when present.
void readSocketMessage(const std::byte* payload, std::size_t size,
                       LinuxSocketCounters::SocketTable& sockets) {
    if (size < sizeof(inet_diag_msg)) return;
    inet_diag_msg msg;
    std::memcpy(&msg, payload, sizeof msg);
    if (msg.idiag_inode == 0) return; // a connection being set up or closed down: no process holds it
    SocketBytes bytes;
    std::size_t pos = NLMSG_ALIGN(sizeof(inet_diag_msg));
    while (pos + sizeof(rtattr) <= size) {
        rtattr attr;
        std::memcpy(&attr, payload + pos, sizeof attr);
        if (attr.rta_len < sizeof(rtattr) || attr.rta_len > size - pos) break;
        if ((attr.rta_type & NLA_TYPE_MASK) == INET_DIAG_INFO) {
            // Older kernels send a shorter structure; a counter it does not reach stays 0.
            const std::byte* info = payload + pos + RTA_LENGTH(0);
            const std::size_t infoSize = attr.rta_len - RTA_LENGTH(0);
            constexpr auto receivedAt = offsetof(tcp_info, tcpi_bytes_received);
            constexpr auto sentAt = offsetof(tcp_info, tcpi_bytes_sent);
            if (infoSize >= receivedAt + sizeof(std::uint64_t))
                std::memcpy(&bytes.received, info + receivedAt, sizeof(std::uint64_t));
            if (infoSize >= sentAt + sizeof(std::uint64_t))
                std::memcpy(&bytes.sent, info + sentAt, sizeof(std::uint64_t));
        }
        pos += RTA_ALIGN(attr.rta_len);
    }
    sockets[msg.idiag_inode] = bytes;
}

} // namespace

LinuxSocketCounters::LinuxSocketCounters(std::string procRoot, std::size_t replyBufferBytes, bool singleWalk)
    : procRoot_(std::move(procRoot)), reply_(std::max(replyBufferBytes, headerSize)),
      singleWalkRefused_(!singleWalk) {
    procFd_.reset(::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

LinuxSocketCounters::~LinuxSocketCounters() = default;

std::optional<std::map<std::int32_t, SocketBytes>> LinuxSocketCounters::perProcess() {
    std::lock_guard lock(m_);
    if (!procFd_) procFd_.reset(::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procFd_) return std::nullopt;
    SocketTable sockets;
    if (!singleWalkRefused_ && !dumpFamily(AF_UNSPEC, sockets)) {
        // A kernel that does not take the older request: one request per family from now on.
        singleWalkRefused_ = true;
        sockets.clear();
    }
    if (singleWalkRefused_ && (!dumpFamily(AF_INET, sockets) || !dumpFamily(AF_INET6, sockets)))
        return std::nullopt;
    return attributeLocked(sockets);
}

std::map<std::int32_t, SocketBytes> LinuxSocketCounters::attribute(const SocketTable& sockets) {
    std::lock_guard lock(m_);
    return attributeLocked(sockets);
}

std::size_t LinuxSocketCounters::fullScans() const {
    std::lock_guard lock(m_);
    return fullScans_;
}

std::size_t LinuxSocketCounters::rememberedSockets() const {
    std::lock_guard lock(m_);
    return owners_.size();
}

bool LinuxSocketCounters::openNetlink() {
    if (netlinkFd_) return true;
    netlinkFd_.reset(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!netlinkFd_) return false;
    const timeval timeout{replyTimeoutSeconds, 0};
    ::setsockopt(netlinkFd_.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return true;
}

void LinuxSocketCounters::closeNetlink() {
    netlinkFd_.reset();
}

bool LinuxSocketCounters::dumpFamily(int family, SocketTable& sockets) {
    for (int attempt = 0; attempt < dumpAttempts; ++attempt) {
        if (!openNetlink()) return false;
        // The states ss lists by default: connections, not listening, closed, time-wait or
        // half-open sockets (those only ever show 0 bytes).
        const std::uint32_t states =
            ~((1U << tcpListen) | (1U << tcpClose) | (1U << tcpTimeWait) | (1U << tcpSynReceived));
        const std::uint8_t extensions = 1U << (INET_DIAG_INFO - 1);
        // AF_UNSPEC: the older request, which lists both families in one walk of the kernel's
        // connection table (the walk is the main cost: it visits every slot, used or not).
        const std::uint16_t messageType = family == AF_UNSPEC ? TCPDIAG_GETSOCK : SOCK_DIAG_BY_FAMILY;
        struct {
            nlmsghdr header;
            inet_diag_req_v2 body;
        } request{};
        struct {
            nlmsghdr header;
            inet_diag_req body;
        } compatRequest{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = messageType;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = ++seq_;
        request.body.sdiag_family = static_cast<std::uint8_t>(family);
        request.body.sdiag_protocol = IPPROTO_TCP;
        request.body.idiag_states = states;
        request.body.idiag_ext = extensions;
        compatRequest.header = request.header;
        compatRequest.header.nlmsg_len = sizeof compatRequest;
        compatRequest.body.idiag_family = AF_INET;
        compatRequest.body.idiag_states = states;
        compatRequest.body.idiag_ext = extensions;
        const void* message = family == AF_UNSPEC ? static_cast<const void*>(&compatRequest) : &request;
        const std::size_t messageSize = family == AF_UNSPEC ? sizeof compatRequest : sizeof request;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        ssize_t sent;
        do {
            sent = ::sendto(netlinkFd_.get(), message, messageSize, 0, reinterpret_cast<const sockaddr*>(&kernel),
                            sizeof kernel);
        } while (sent < 0 && errno == EINTR);
        if (sent != static_cast<ssize_t>(messageSize)) {
            closeNetlink();
            return false;
        }

        // The sockets of this dump are kept apart until it ends, so that a dump started again after a
        // reply that did not fit leaves nothing of the first try behind.
        SocketTable found;
        for (;;) {
            iovec io{reply_.data(), reply_.size()};
            msghdr msg{};
            msg.msg_iov = &io;
            msg.msg_iovlen = 1;
            ssize_t n;
            do {
                // MSG_TRUNC: the length of the whole datagram, even when it did not fit.
                n = ::recvmsg(netlinkFd_.get(), &msg, MSG_TRUNC);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                closeNetlink();
                return false;
            }
            if ((msg.msg_flags & MSG_TRUNC) || static_cast<std::size_t>(n) > reply_.size()) {
                // The rest of that datagram is lost: ask again with room for it, on a fresh socket so that
                // no part of this dump is read as the next one's.
                reply_.resize(std::max(reply_.size() * 2, static_cast<std::size_t>(n)));
                closeNetlink();
                break;
            }
            int error = 0;
            const auto status = parseReply(std::span(reply_.data(), static_cast<std::size_t>(n)),
                                           request.header.nlmsg_seq, found, error, messageType);
            if (status == ReplyStatus::more) continue;
            if (status == ReplyStatus::failed) {
                closeNetlink();
                // A kernel without IPv6 has no sockets of that family to list.
                if (family == AF_INET6 && error == -ENOENT) return true;
                return false;
            }
            for (const auto& [inode, bytes] : found)
                sockets[inode] = bytes;
            return true;
        }
    }
    return false;
}

LinuxSocketCounters::ReplyStatus LinuxSocketCounters::parseReply(std::span<const std::byte> reply,
                                                                 std::uint32_t seq, SocketTable& sockets,
                                                                 int& error, std::uint16_t messageType) {
    std::size_t pos = 0;
    while (pos < reply.size()) {
        const std::size_t left = reply.size() - pos;
        nlmsghdr header;
        if (left < sizeof header) return ReplyStatus::failed;
        std::memcpy(&header, reply.data() + pos, sizeof header);
        if (header.nlmsg_len < headerSize || header.nlmsg_len > left) return ReplyStatus::failed;
        const std::byte* payload = reply.data() + pos + headerSize;
        const std::size_t payloadSize = header.nlmsg_len - headerSize;
        if (header.nlmsg_seq == seq) {
            switch (header.nlmsg_type) {
            case NLMSG_ERROR: {
                // A negative error number; 0 would be a plain acknowledgement.
                int code = 0;
                std::memcpy(&code, payload, std::min(payloadSize, sizeof code));
                error = code;
                return code == 0 ? ReplyStatus::done : ReplyStatus::failed;
            }
            case NLMSG_DONE: {
                // The dump's own error code follows the header when the kernel had to stop it.
                int code = 0;
                if (payloadSize >= sizeof code) std::memcpy(&code, payload, sizeof code);
                error = code;
                return code < 0 ? ReplyStatus::failed : ReplyStatus::done;
            }
            default:
                if (header.nlmsg_type == messageType) readSocketMessage(payload, payloadSize, sockets);
                break;
            }
        }
        pos += std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), left);
    }
    return ReplyStatus::more;
}

bool LinuxSocketCounters::stillHolds(const Owner& owner, std::uint64_t inode) const {
    char path[48];
    char link[64];
    return socketInode(readLink(procFd_.get(), fdPath(path, owner.pid, owner.fd), link)) == inode;
}

void LinuxSocketCounters::scanOwners(const SocketTable& sockets) {
    ++fullScans_;
    owners_.clear();
    for (const auto& entry : sockets)
        owners_[entry.first];
    if (!procFd_) return;
    DIR* processes = openFolderAt(procFd_.get(), ".");
    if (!processes) return;
    char path[48];
    char link[64];
    while (const dirent* p = ::readdir(processes)) {
        std::int32_t pid = 0;
        if (!parseNumber(std::string_view(p->d_name), pid) || pid <= 0) continue;
        // A process that has gone, or whose descriptors this user may not read, is passed over.
        DIR* fds = openFolderAt(procFd_.get(), fdPath(path, pid));
        if (!fds) continue;
        const int fdsFd = ::dirfd(fds);
        while (const dirent* f = ::readdir(fds)) {
            int fd = 0;
            if (!parseNumber(std::string_view(f->d_name), fd)) continue;
            const auto inode = socketInode(readLink(fdsFd, f->d_name, link));
            if (inode == 0) continue;
            if (const auto it = owners_.find(inode); it != owners_.end()) it->second.push_back({pid, fd});
        }
        ::closedir(fds);
    }
    ::closedir(processes);
}

std::map<std::int32_t, SocketBytes> LinuxSocketCounters::attributeLocked(const SocketTable& sockets) {
    std::erase_if(owners_, [&](const auto& entry) { return !sockets.contains(entry.first); });
    // A socket whose owners could not be seen (another user's process) is not looked for again until
    // something else calls for a walk.
    bool walk = owners_.size() != sockets.size();
    for (auto it = owners_.begin(); !walk && it != owners_.end(); ++it)
        walk = !std::all_of(it->second.begin(), it->second.end(),
                            [&](const Owner& o) { return stillHolds(o, it->first); });
    if (walk) scanOwners(sockets);

    std::map<std::int32_t, SocketBytes> result;
    for (const auto& [inode, bytes] : sockets) {
        const auto& owners = owners_[inode];
        for (auto o = owners.begin(); o != owners.end(); ++o) {
            // A process holding one socket under several descriptors counts it once.
            if (std::any_of(owners.begin(), o, [&](const Owner& earlier) { return earlier.pid == o->pid; }))
                continue;
            auto& sum = result[o->pid];
            sum.received = saturatingAdd(sum.received, bytes.received);
            sum.sent = saturatingAdd(sum.sent, bytes.sent);
        }
    }
    return result;
}

} // namespace nerul
