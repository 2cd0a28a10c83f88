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
#include "Safety/SQLiteSafetyGuard.h"
#include "Safety/SafeFileSystem.h"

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
    const std::string canonicalHome = PathSafetyValidator::canonicalPath(home);
    env->makeSafeFileSystem = [paths, canonicalHome] {
        return std::make_shared<const DefaultSafeFileSystem>(
            PathSafetyValidator(canonicalHome, SafetyScope::clean, {}, paths), TrashService::system());
    };
    auto guard = std::make_shared<SQLiteSafetyGuard>(env->runner);
    env->isDatabaseInUse = [guard](const std::string& path) { return guard->isDatabaseInUse(path); };
    return env;
}

} // namespace nerul
