#pragma once
// Acting on one process: the liveness probe, signals and scheduling priority. Every call returns 0 on
// success or the errno of the failure.

#include <cstdint>
#include <memory>
#include <optional>

namespace nerul {

enum class ProcessSignal { stop, cont, terminate, kill };

/// The signal number of this system for a signal.
int signalNumber(ProcessSignal s);

/// What the system holds for a process at the moment it is read: whether it is stopped and its processor
/// priority (nice value). Read back after an action, so that what is shown is what the system did.
struct ProcessRunState {
    std::uint64_t startTime = 0; ///< clock ticks after boot at which the process started
    bool stopped = false;
    int nice = 0;
    friend bool operator==(const ProcessRunState&, const ProcessRunState&) = default;
};

class ProcessControl {
public:
    virtual ~ProcessControl() = default;

    /// Signal 0: 0 when the process exists and may be signalled, EPERM when it exists but may not,
    /// ESRCH (or another errno) when it is gone.
    virtual int probe(std::int32_t pid) = 0;
    /// Sends `signal` to the process `pid`, but only while that pid still belongs to the process that
    /// started at `startTime`; ESRCH otherwise.
    virtual int sendSignal(std::int32_t pid, std::uint64_t startTime, ProcessSignal signal) = 0;
    /// Lowers every thread of the process to background priority: the weakest processor priority
    /// (nice 19) and the idle disk class.
    virtual int setBackground(std::int32_t pid) = 0;
    /// Returns every thread to normal priority (nice 0, default disk class). Fails with EACCES or EPERM
    /// when the user may not raise the priority again.
    virtual int restoreNormalPriority(std::int32_t pid) = 0;
    /// Whether the process is stopped and its nice value, read now; none when it is gone or unreadable.
    virtual std::optional<ProcessRunState> runState(std::int32_t pid) = 0;
};

} // namespace nerul
