#pragma once
// Per-process network use: cumulative bytes received and sent per process, read once per sample, turned
// into rates against the previous reading, named and ordered by traffic. On this system the counters are
// the byte counters of each process's live TCP sockets, read from the kernel in-process (SocketCounters);
// when that source cannot be used, the same counters come from ss's socket listing. The reader of the
// per-process traffic tool of other systems is kept alongside.

#include "Core/Clock.h"
#include "Core/Date.h"
#include "Core/Shell.h"
#include "Monitor/ProcessConnections.h"
#include "Monitor/ProcessRecords.h"
#include "Platform/ProcessTable.h"
#include "Platform/SocketCounters.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nerul {

/// Process names by pid from the executable's path, shared by every caller and safe from any thread.
/// Holds at most 2001 names; inserting beyond 2000 first empties it. Failed look-ups are not kept.
class ProcessNameCache {
public:
    static constexpr std::size_t limit = 2000;

    explicit ProcessNameCache(std::shared_ptr<ProcessTable> table);

    std::optional<std::string> nameFor(std::int32_t pid);
    std::size_t size() const;

private:
    std::shared_ptr<ProcessTable> table_;
    mutable std::mutex m_;
    std::unordered_map<std::int32_t, std::string> names_;
};

class ProcessNetworkProvider final : public ProcessNetworkSampler {
public:
    struct NetRow {
        std::int32_t pid = 0;
        std::string name;
        std::uint64_t inBytes = 0;
        std::uint64_t outBytes = 0;
        friend bool operator==(const NetRow&, const NetRow&) = default;
    };
    struct Counters {
        std::uint64_t in = 0;  ///< what the process's open sockets carried, as last read
        std::uint64_t out = 0;
        Date at;
        std::uint64_t startTime = 0; ///< the process the reading belongs to
        /// What the process carried since it was first seen: the open sockets' growth added up, so
        /// the bytes of a socket that closed stay counted.
        std::uint64_t totalIn = 0;
        std::uint64_t totalOut = 0;
    };
    using Rows = std::map<std::int32_t, NetRow>;

    static constexpr const char* nettopTool = "/usr/bin/nettop";
    static const std::vector<std::string>& nettopArgs();
    static constexpr const char* socketTool = "/usr/bin/ss";
    static const std::vector<std::string>& socketArgs();
    static constexpr double timeoutSeconds = 15;

    /// Without `names`, a cache of its own on `table`.
    ProcessNetworkProvider(std::shared_ptr<CommandRunner> runner, std::shared_ptr<ProcessTable> table,
                           std::shared_ptr<ProcessNameCache> names, std::shared_ptr<Clock> clock,
                           std::shared_ptr<SocketCounters> counters);

    /// Fails when neither the socket counters nor the socket tool can be read; nothing changes then.
    Expected<std::vector<ProcessNetworkRecord>, AppError> sample() override;

    /// The traffic tool's output: comma-separated "name.pid,in,out" lines, or else JSON objects.
    static Rows parseNettop(std::string_view text);
    /// ss's "-tinpH" listing: every socket's received and sent bytes, added up per owning process.
    static Rows parseSocketStats(std::string_view text);

    /// The open sockets of one process; never fails (an empty list when lsof cannot run).
    static std::vector<ProcessSocketConnection> fetchConnections(std::int32_t pid, CommandRunner& runner);
    static std::vector<ProcessSocketConnection> parseLsofConnections(std::string_view text);

    const std::unordered_map<std::int32_t, Counters>& lastCounters() const { return lastCounters_; }
    const std::vector<ProcessNetworkRecord>& cachedRecords() const { return cachedRecords_; }

private:
    std::shared_ptr<CommandRunner> runner_;
    std::shared_ptr<ProcessTable> table_;
    std::shared_ptr<ProcessNameCache> names_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<SocketCounters> counters_;
    std::unordered_map<std::int32_t, Counters> lastCounters_;
    std::vector<ProcessNetworkRecord> cachedRecords_;
};

} // namespace nerul
