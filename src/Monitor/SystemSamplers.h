#pragma once
// The engine's per-process samplers and sensor reader on this machine's sources.

#include "Monitor/MetricEngine.h"
#include "Platform/ProcessTable.h"
#include "Platform/RunningApplications.h"
#include "Platform/SMCDriver.h"
#include "Platform/SocketCounters.h"

namespace nerul {

/// What the samplers read: a process table of their own for the two process samplers (one that keeps each
/// process's files open from pass to pass), the process table, the running applications, the sockets'
/// byte counters and the sensor driver.
struct SamplerBackends {
    std::shared_ptr<ProcessTable> samplerTable;
    std::shared_ptr<ProcessTable> table;
    std::shared_ptr<RunningApplications> applications;
    std::shared_ptr<SocketCounters> sockets;
    std::shared_ptr<SMCDriver> sensors;
};

/// Sets the process, per-process memory and per-process network samplers and the sensor reader of
/// `sources` (on its clock and command runner). The two process samplers share one reading of the process
/// table and of the running applications per tick.
void useSystemSamplers(MetricEngine::Sources& sources, const SamplerBackends& backends);

} // namespace nerul
