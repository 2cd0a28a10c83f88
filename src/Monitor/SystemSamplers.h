#pragma once
// The engine's per-process samplers and sensor reader on this machine's sources.

#include "Monitor/MetricEngine.h"

namespace nerul {

/// Sets the process, per-process memory and per-process network samplers and the sensor reader of
/// `sources`. The two process samplers share one reading of the process table and of the running
/// applications per tick.
void useSystemSamplers(MetricEngine::Sources& sources);

} // namespace nerul
