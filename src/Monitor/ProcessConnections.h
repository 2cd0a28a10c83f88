#pragma once
// The open network sockets of one process, as lsof lists them.

#include "Core/Shell.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

struct ProcessSocketConnection {
    std::string protocolName; ///< as lsof wrote it ("TCP", "UDP", …)
    std::string localAddress;
    std::string remoteAddress; ///< "*" without a peer
    std::string state;         ///< "ESTABLISHED", "LISTEN", … or "-"

    /// The four fields joined by "-".
    std::string id() const { return protocolName + "-" + localAddress + "-" + remoteAddress + "-" + state; }
    friend bool operator==(const ProcessSocketConnection&, const ProcessSocketConnection&) = default;
};

namespace ProcessConnections {

inline constexpr const char* lsofTool = "/usr/sbin/lsof";
inline constexpr double lsofTimeoutSeconds = 5;

/// The sockets of process `pid`, in lsof's order; empty when lsof cannot run. Blocks while lsof runs.
std::vector<ProcessSocketConnection> fetch(std::int32_t pid, CommandRunner& runner);
/// lsof's arguments for one process: internet sockets of that process only, numeric hosts and ports.
std::vector<std::string> lsofArguments(std::int32_t pid);
/// The lines of lsof's listing that belong to process `pid` (its second column).
std::string linesOfProcess(std::string_view text, std::int32_t pid);
/// Every socket line of a listing.
std::vector<ProcessSocketConnection> parse(std::string_view text);

} // namespace ProcessConnections

} // namespace nerul
