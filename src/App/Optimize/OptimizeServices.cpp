// Wires the optimize page to this machine.

// Before any Qt header: the releaser's change signal has a member that Qt's keywords would rename.
#include "Monitor/MemoryReleaser.h"

#include "App/Optimize/OptimizeViewModel.h"
#include "Core/FSUtil.h"
#include "Core/SettingsStore.h"
#include "Platform/linux/LinuxPlatform.h"

namespace nerul {

OptimizeViewModel* makeOptimizeViewModel(QObject* parent) {
    auto env = linuxMaintenanceEnvironment(FSUtil::homeDirectory());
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
    auto* vm = new OptimizeViewModel(env, TimerClock::system(), release, SettingsStore::standardPtr(), parent);
    // The pause between two releases is the releaser's, whichever page started the last one.
    vm->setReleaseCooldown([] { return MemoryReleaser::shared().cooldownRemaining(); });
    return vm;
}

} // namespace nerul
