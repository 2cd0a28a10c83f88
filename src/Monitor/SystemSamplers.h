#pragma once
// The engine's per-process samplers and sensor reader on this machine's sources.

#include "Monitor/MetricEngine.h"

namespace nerul {

/// Sets the process, per-process memory and per-process network samplers and the sensor reader of
/// `sources`. The two process samplers share one reading of the process table and of the running
/// applications per tick, through a table of their own that keeps each process's files open from pass to
/// pass.
void useSystemSamplers(MetricEngine::Sources& sources);

} // namespace nerul
