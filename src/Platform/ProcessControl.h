#pragma once
// Acting on one process: the liveness probe, signals and scheduling priority. Every call returns 0 on
// success or the errno of the failure.

#include <cstdint>
#include <memory>

namespace nerul {

enum class ProcessSignal { stop, cont, terminate, kill };

/// The signal number of this system for a signal.
int signalNumber(ProcessSignal s);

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

    /// This system's processes.
    static std::shared_ptr<ProcessControl> system();
};

} // namespace nerul
