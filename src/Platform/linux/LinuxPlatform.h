#pragma once
// Wires this machine's Linux backends into the engines that read them. The composition root (the
// application, the benchmarks) calls it; the engines themselves only know the interfaces.

#include "Monitor/MetricEngine.h"
#include "Optimization/OptimizationTask.h"

#include <memory>
#include <string>

namespace nerul {

/// This machine's metric sources at the real /proc, /sys and /dev, with the real clock and command runner;
/// no process samplers, sensor reader or notification handler (the application adds them).
MetricEngine::Sources linuxMetricSources();

/// The maintenance tasks' view of this machine: the real home, XDG folders, tools on PATH, Trash, running
/// applications, memory figures and clock; paths are judged by the gate of clean scope.
std::shared_ptr<MaintenanceEnvironment> linuxMaintenanceEnvironment(const std::string& home);

} // namespace nerul
