#pragma once
// The process table of the monitor: one record per process with its processor use since the previous
// pass, resident memory, owner and executable, sorted by processor use; and the rule that marks the
// processes no action may touch.

#include "Core/Clock.h"
#include "Core/Date.h"
#include "Monitor/ProcessRecords.h"
#include "Platform/ProcessTable.h"
#include "Platform/RunningApplications.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nerul {

class ProcessMonitor final : public ProcessSampler {
public:
    struct CpuTime {
        std::uint64_t time = 0;      ///< total processor time, nanoseconds
        Date at;                     ///< when it was read
        std::uint64_t startTime = 0; ///< the process it belongs to
    };

    /// How many processors are online; read at every pass (processors can be switched on and off).
    using ProcessorCount = std::function<int()>;

    ProcessMonitor(std::shared_ptr<ProcessTable> table, std::shared_ptr<RunningApplications> apps,
                   std::shared_ptr<Clock> clock, ProcessorCount onlineProcessors = systemOnlineProcessors);

    /// The online processors of this machine (at least 1).
    static int systemOnlineProcessors();

    /// One pass over the process table. Never fails: what cannot be read is left out. A process's
    /// processor use is at most 100 % for every online processor.
    std::vector<ProcessRecord> sample() override;

    /// True for the processes the user may not pause, lower or quit: low ids and this application,
    /// the system's own daemons by name, programs in the system's folders, and processes of "root",
    /// of "_" accounts or of any user id below 1000; also the processes that hold the desktop session
    /// together (display server, compositor, session manager, audio and message-bus daemons, systemd),
    /// by name or by the executable's name.
    static bool isSystemProcess(std::string_view name, std::string_view user, std::int32_t pid,
                                std::string_view path);
    /// The same rule for what is known of a running process: kernel threads, owners below 1000 (or
    /// unknown) and session processes by their command or executable name.
    static bool isSystemIdentity(const ProcessIdentity& identity);

    /// The names of the running applications' processes, by pid.
    static std::unordered_map<std::int32_t, std::string> applicationNames(const RunningApplications& apps);
    /// A process's display name: its application's name, else its executable's file name, else the kernel's
    /// short name; none when all three are missing.
    static std::optional<std::string>
    displayName(std::int32_t pid, const std::string& path, const std::string& comm,
                const std::unordered_map<std::int32_t, std::string>& appNames);

    /// The 46 names of system processes.
    static const std::unordered_set<std::string_view>& protectedNames();
    /// Names of the processes that hold a desktop session together.
    static const std::unordered_set<std::string_view>& sessionProcessNames();

    const std::unordered_map<std::int32_t, CpuTime>& lastCpuTimes() const { return lastCpuTimes_; }

private:
    /// What a pass keeps of a process between passes.
    struct Identity {
        std::uint64_t startTime = 0;
        std::string comm;
        std::string path;
        std::string user;
        std::optional<std::string> applicationName;
        std::uint64_t pass = 0; ///< the latest pass that sampled the process
    };
    std::string userFor(std::int32_t pid, bool kernelThread);
    /// The process's identity: kept from the previous pass while pid, start time and command match, else
    /// read now; marked as sampled in this pass.
    const Identity& identityOf(std::int32_t pid, const ProcessStat& st);

    std::shared_ptr<ProcessTable> table_;
    std::shared_ptr<RunningApplications> apps_;
    std::shared_ptr<Clock> clock_;
    ProcessorCount onlineProcessors_;
    std::unordered_map<std::int32_t, CpuTime> lastCpuTimes_;
    std::unordered_map<std::uint32_t, std::string> userCache_;
    /// Every process of the latest pass, as `lastCpuTimes_`: both are updated in place, so that a pass
    /// over a table that hardly changed allocates next to nothing.
    std::unordered_map<std::int32_t, Identity> identities_;
    std::uint64_t pass_ = 0;
};

} // namespace nerul
