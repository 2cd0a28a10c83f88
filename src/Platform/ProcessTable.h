#pragma once
// Read access to the process table: the listing, per-process counters, executable paths, owners and
// the facts that identify one process for its whole life.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nerul {

/// The scheduler's view of one process.
struct ProcessStat {
    std::string comm; ///< the kernel's short command name (at most 15 bytes)
    char state = '?'; ///< 'R', 'S', 'T', 'Z', …
    std::int32_t parentId = 0;
    bool kernelThread = false;
    std::uint64_t totalTimeNs = 0;   ///< user + system processor time
    std::uint64_t startTime = 0;     ///< clock ticks after boot at which the process started
    std::uint64_t residentBytes = 0; ///< resident set size
    friend bool operator==(const ProcessStat&, const ProcessStat&) = default;
};

/// What names one process for its whole life (the pid alone may be handed to a later process), and what
/// an action checks again just before it touches the process.
struct ProcessIdentity {
    std::int32_t pid = 0;
    std::uint64_t startTime = 0;
    std::string executable;           ///< empty when it cannot be read
    std::optional<std::uint32_t> uid; ///< effective user id; none when it cannot be read
    std::string comm;
    bool kernelThread = false;
    friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    /// Every process id, ascending; none when the table cannot be listed.
    virtual std::optional<std::vector<std::int32_t>> listAllPids() = 0;
    /// None when the process is gone or unreadable.
    virtual std::optional<ProcessStat> stat(std::int32_t pid) = 0;
    /// The executable's path as the system reports it (raw bytes); none when it cannot be read.
    virtual std::optional<std::string> executablePath(std::int32_t pid) = 0;
    /// The effective user id; none when it cannot be read.
    virtual std::optional<std::uint32_t> ownerUid(std::int32_t pid) = 0;
    /// Memory the process alone is charged for (its anonymous memory, resident or swapped out);
    /// none when it cannot be read.
    virtual std::optional<std::uint64_t> footprintBytes(std::int32_t pid) = 0;
    /// The owner and the footprint together, for a system that keeps both in one place (one read instead of
    /// two).
    virtual std::pair<std::optional<std::uint32_t>, std::optional<std::uint64_t>>
    ownerAndFootprint(std::int32_t pid) {
        return {ownerUid(pid), footprintBytes(pid)};
    }
    /// The login name of a user id; none when the user database has no entry.
    virtual std::optional<std::string> userName(std::uint32_t uid) = 0;

    /// Start time, executable, owner and kind of a process, read now; none when it is gone.
    std::optional<ProcessIdentity> identity(std::int32_t pid);
};

} // namespace nerul
