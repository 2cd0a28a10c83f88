#pragma once
// Bytes moved over the live TCP sockets of each process, as the kernel counts them per socket.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace nerul {

struct SocketBytes {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    friend bool operator==(const SocketBytes&, const SocketBytes&) = default;
};

class SocketCounters {
public:
    virtual ~SocketCounters() = default;
    /// Every process that holds a live TCP socket (IPv4 or IPv6, any state), with the bytes received and
    /// sent over its sockets added up (stopping at the largest value instead of wrapping). A socket held by
    /// several processes counts for each. Nothing when the kernel's socket listing cannot be read.
    virtual std::optional<std::map<std::int32_t, SocketBytes>> perProcess() = 0;
};

} // namespace nerul
