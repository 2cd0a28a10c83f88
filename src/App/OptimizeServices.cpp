// Wires the optimize page to this machine.

// Before any Qt header: the releaser's change signal has a member that Qt's keywords would rename.
#include "Monitor/MemoryReleaser.h"

#include "App/OptimizeViewModel.h"
#include "Core/Clock.h"
#include "Core/FSUtil.h"
#include "Core/SettingsStore.h"
#include "Platform/RunningApplications.h"
#include "Platform/TrashService.h"
#include "Platform/linux/LinuxMemoryStats.h"
#include "Safety/SQLiteSafetyGuard.h"
#include "Safety/SafeFileSystem.h"

namespace nerul {

// The returned view model gets one shared environment, so the file system, database check and
// command runner built here all work on the same settings for this machine.
OptimizeViewModel* makeOptimizeViewModel(QObject* parent) {
    auto env = std::make_shared<MaintenanceEnvironment>();
    env->home = FSUtil::homeDirectory();
    env->paths = PlatformPaths::fromEnvironment(env->home);
    env->runner = CommandRunner::system();
    env->applications = RunningApplications::system();
    env->memory = std::make_shared<LinuxMemoryStats>();
    env->clock = Clock::system();
    // A copy, so that the lambda below captures the paths and not `env`: a function stored in
    // `env` that held `env` would keep it alive for good.
    const PlatformPaths paths = env->paths;
    // Each call builds a new file system and resolves the canonical home again.
    env->makeSafeFileSystem = [paths] {
        return std::make_shared<const DefaultSafeFileSystem>(
            PathSafetyValidator(PathSafetyValidator::canonicalHomePath(), SafetyScope::clean, {}, paths),
            TrashService::system());
    };
    // The lambda's capture keeps the guard alive as long as the environment holds the function.
    auto guard = std::make_shared<SQLiteSafetyGuard>(env->runner);
    env->isDatabaseInUse = [guard](const std::string& path) { return guard->isDatabaseInUse(path); };
    // Translates the releaser's outcome for the view model: `freed` passes the byte count with an
    // empty message, any other kind passes no count and the message.
    auto release = [](OptimizeViewModel::Measurement before, OptimizeViewModel::Measurement after,
                      std::function<void(OptimizeViewModel::ReleaseOutcome)> completion) {
        MemoryReleaser::shared().release(std::move(before), std::move(after),
                                         [completion](MemoryReleaser::ReleaseOutcome outcome) {
                                             if (outcome.kind == MemoryReleaser::ReleaseOutcome::Kind::freed)
                                                 completion({outcome.bytes, {}});
                                             else
                                                 completion({std::nullopt, outcome.message});
                                         });
    };
    return new OptimizeViewModel(env, TimerClock::system(), release, SettingsStore::standardPtr(), parent);
}

} // namespace nerul
