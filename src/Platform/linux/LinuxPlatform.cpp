#include "Platform/linux/LinuxPlatform.h"

#include "Core/Clock.h"
#include "Platform/RunningApplications.h"
#include "Platform/TrashService.h"
#include "Platform/linux/LinuxAccessoryBatteries.h"
#include "Platform/linux/LinuxGraphicsStats.h"
#include "Platform/linux/LinuxMemoryStats.h"
#include "Platform/linux/LinuxNetworkStats.h"
#include "Platform/linux/LinuxPowerSources.h"
#include "Platform/linux/LinuxProcessorStats.h"
#include "Platform/linux/LinuxSMCProbe.h"
#include "Platform/linux/LinuxThermalState.h"
#include "Platform/linux/LinuxVolumeStats.h"
#include "Safety/RemovalService.h"
#include "Safety/SafetyPlatform.h"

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

std::shared_ptr<MaintenanceEnvironment> linuxMaintenanceEnvironment(const std::string& home) {
    auto env = std::make_shared<MaintenanceEnvironment>();
    env->home = home;
    env->paths = PlatformPaths::fromEnvironment(home);
    env->runner = CommandRunner::system();
    env->applications = RunningApplications::system();
    env->memory = std::make_shared<LinuxMemoryStats>();
    env->clock = Clock::system();
    const PlatformPaths paths = env->paths;
    const std::shared_ptr<CommandRunner> runner = env->runner;
    env->makeRemovalService = [paths, home, runner] {
        const SafetyPlatform platform(SafetyScope::clean, SafetyServices{.homePath = home,
                                                                         .settings = {},
                                                                         .trash = TrashService::system(),
                                                                         .runner = runner,
                                                                         .paths = paths});
        return std::make_shared<const RemovalService>(platform);
    };
    return env;
}

} // namespace nerul
