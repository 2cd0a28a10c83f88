#pragma once
// TCP byte counters per process without running a tool: the kernel's socket-diagnostics netlink dump
// gives every TCP socket's inode and counters, and the descriptor links in /proc/<pid>/fd tell which
// processes hold each socket. The owners found are remembered: a call checks each remembered descriptor
// with one link read and walks every process's descriptors again only when a socket is new or a
// remembered descriptor no longer holds its socket. A socket whose holders cannot be seen (another
// user's processes) is remembered without owners, so it does not call for a walk every time; a process
// that comes to share a remembered socket (a child inheriting it) is found at the next walk.

#include "Core/FileIO.h"
#include "Platform/SocketCounters.h"

#include <cstddef>
#include <cstdint>
#include <linux/sock_diag.h>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace nerul {

class LinuxSocketCounters final : public SocketCounters {
public:
    /// Counters by socket inode.
    using SocketTable = std::unordered_map<std::uint64_t, SocketBytes>;

    /// `procRoot` is the procfs mount whose descriptor links are read (a fixture folder in tests).
    /// `replyBufferBytes` is the first size of the buffer for the kernel's replies; it grows when a reply
    /// does not fit. `singleWalk` false asks for each family apart from the start (as after a kernel refused
    /// the older request that lists both in one walk).
    explicit LinuxSocketCounters(std::string procRoot = "/proc", std::size_t replyBufferBytes = 32768,
                                 bool singleWalk = true);
    ~LinuxSocketCounters() override;
    LinuxSocketCounters(const LinuxSocketCounters&) = delete;
    LinuxSocketCounters& operator=(const LinuxSocketCounters&) = delete;

    std::optional<std::map<std::int32_t, SocketBytes>> perProcess() override;

    /// The given sockets' counters added up per owning process, found below the proc root.
    std::map<std::int32_t, SocketBytes> attribute(const SocketTable& sockets);

    /// How many times every process's descriptors were walked.
    std::size_t fullScans() const;
    /// How many sockets have their owners remembered.
    std::size_t rememberedSockets() const;

    enum class ReplyStatus { more, done, failed };
    /// Reads the messages of one reply datagram to the dump request `seq`, adding each socket with an inode
    /// to `sockets` (a socket counter the message is too short to hold counts 0). Messages of other
    /// requests or of another type than `messageType` are passed over. `done` at the end of the dump; `failed` on an error message (its code in
    /// `error`) or a message cut short.
    static ReplyStatus parseReply(std::span<const std::byte> reply, std::uint32_t seq, SocketTable& sockets,
                                  int& error, std::uint16_t messageType = SOCK_DIAG_BY_FAMILY);

private:
    struct Owner {
        std::int32_t pid;
        int fd;
    };

    /// One dump of TCP sockets; AF_UNSPEC asks for both families at once with the older request.
    bool dumpFamily(int family, SocketTable& sockets);
    bool openNetlink();
    void closeNetlink();
    std::map<std::int32_t, SocketBytes> attributeLocked(const SocketTable& sockets);
    bool stillHolds(const Owner& owner, std::uint64_t inode) const;
    void scanOwners(const SocketTable& sockets);

    mutable std::mutex m_;
    std::string procRoot_;
    UniqueFd procFd_;
    UniqueFd netlinkFd_;
    std::uint32_t seq_ = 0;
    std::vector<std::byte> reply_;
    /// Owners by socket inode; an empty list for a socket whose owners cannot be seen.
    std::unordered_map<std::uint64_t, std::vector<Owner>> owners_;
    std::size_t fullScans_ = 0;
    bool singleWalkRefused_ = false;
};

} // namespace nerul
