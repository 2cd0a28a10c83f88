/*
 * Builds the process, memory and network samplers and the sensor reader and stores them in the
 * engine's sources, replacing what was set there.
 */
#include "Monitor/SystemSamplers.h"

#include "Monitor/ProcessMemoryProvider.h"
#include "Monitor/ProcessMonitor.h"
#include "Monitor/ProcessNetworkProvider.h"
#include "Monitor/SMC.h"
#include "Platform/RecentProcessTable.h"
#include "Platform/RecentRunningApplications.h"

namespace nerul {

void useSystemSamplers(MetricEngine::Sources& sources, const SamplerBackends& backends) {
    // The clock here and the runner below are taken from `sources`, so both have to be set before
    // this call.
    const auto clock = sources.clock;
    const auto apps = std::make_shared<RecentRunningApplications>(backends.applications, clock);
    const auto table = std::make_shared<RecentProcessTable>(backends.samplerTable, clock);
    sources.processes = std::make_shared<ProcessMonitor>(table, apps, clock);
    sources.processMemory = std::make_shared<ProcessMemoryProvider>(table, apps, clock);
    // Gets the plain process table, not the wrapped one of the two samplers above.
    sources.processNetwork = std::make_shared<ProcessNetworkProvider>(sources.runner, backends.table, nullptr,
                                                                      clock, backends.sockets);
    sources.smc = std::make_shared<SMCSensorReader>(backends.sensors);
}

} // namespace nerul
