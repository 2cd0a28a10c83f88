#include "Platform/linux/LinuxPlatform.h"

#include "Platform/linux/LinuxAccessoryBatteries.h"
#include "Platform/linux/LinuxGraphicsStats.h"
#include "Platform/linux/LinuxMemoryStats.h"
#include "Platform/linux/LinuxNetworkStats.h"
#include "Platform/linux/LinuxPowerSources.h"
#include "Platform/linux/LinuxProcessorStats.h"
#include "Platform/linux/LinuxSMCProbe.h"
#include "Platform/linux/LinuxThermalState.h"
#include "Platform/linux/LinuxVolumeStats.h"

namespace nerul {

MetricEngine::Sources linuxMetricSources() {
    MetricEngine::Sources s;
    s.processor = std::make_shared<LinuxProcessorStats>();
    s.memory = std::make_shared<LinuxMemoryStats>();
    s.volumes = std::make_shared<LinuxVolumeStats>();
    s.network = std::make_shared<LinuxNetworkStats>();
    s.power = std::make_shared<LinuxPowerSources>();
    s.thermal = std::make_shared<LinuxThermalState>();
    s.runner = CommandRunner::system();
    s.graphics = std::make_shared<LinuxGraphicsStats>(LinuxGraphicsStats::Options{}, s.runner);
    s.accessories = {std::make_shared<LinuxAccessoryBatteries>()};
    s.smcProbe = std::make_shared<LinuxSMCProbe>();
    s.clock = Clock::system();
    return s;
}

} // namespace nerul
