// Wires the optimize page to the environment the application installs.

// Before any Qt header: the releaser's change signal has a member that Qt's keywords would rename.
#include "Monitor/MemoryReleaser.h"

#include "App/Optimize/OptimizeViewModel.h"
#include "Core/L10n.h"
#include "Core/SettingsStore.h"

#include <stdexcept>

namespace nerul {

namespace {
// Holds the four services between start-up and the making of a model; makeOptimizeViewModel
// refuses to work until all four are set.
struct OptimizeEnvironment {
    std::shared_ptr<const MaintenanceEnvironment> maintenance;
    std::shared_ptr<TimerClock> clock;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<OperationJournal> journal;
};

OptimizeEnvironment& installedEnvironment() {
    static OptimizeEnvironment env;
    return env;
}
} // namespace

void setOptimizeEnvironment(std::shared_ptr<const MaintenanceEnvironment> environment,
                            std::shared_ptr<TimerClock> clock, std::shared_ptr<SettingsStore> settings,
                            std::shared_ptr<OperationJournal> journal) {
    // Replaces all four together. A model made earlier keeps the services it was given, since it
    // holds its own shared pointers.
    installedEnvironment() = {std::move(environment), std::move(clock), std::move(settings),
                              std::move(journal)};
}

// The returned function keeps a reference to `releaser`, which must therefore outlive it and the
// model that holds it.
OptimizeViewModel::MemoryRelease releaseThrough(MemoryReleaser& releaser) {
    return [&releaser](OptimizeViewModel::Measurement before, OptimizeViewModel::Measurement after,
                       std::function<void(OptimizeViewModel::ReleaseOutcome)> completion) {
        releaser.purge(std::move(before), std::move(after),
                       [completion](MemoryReleaser::ReleaseOutcome outcome) {
                           // Whatever is not a freed outcome arrives without a byte count, which
                           // is how the view model recognises a failure. Zero bytes freed is still
                           // a success.
                           if (outcome.kind == MemoryReleaser::ReleaseOutcome::Kind::freed)
                               completion({outcome.bytes, {}});
                           else
                               completion({std::nullopt, outcome.message});
                       });
    };
}

OptimizeViewModel::ReleaseUnavailable unavailableThrough(const MemoryReleaser& releaser) {
    // Asked anew at each call, so the answer follows the releaser's present state and the text is
    // looked up each time.
    return [&releaser] { return releaser.canFree() ? std::string() : L10n::tr("mem.releaseHintNeedsAdmin"); };
}

OptimizeViewModel* makeOptimizeViewModel(QObject* parent) {
    const OptimizeEnvironment& env = installedEnvironment();
    if (!env.maintenance || !env.clock || !env.settings || !env.journal)
        throw std::logic_error("makeOptimizeViewModel before an environment was installed");
    MemoryReleaser& releaser = MemoryReleaser::shared();
    // The QObject parent owns the model; with a null parent the caller has to delete it.
    auto* vm = new OptimizeViewModel(env.maintenance, env.clock, releaseThrough(releaser), env.settings,
                                     env.journal, parent);
    // Until this is set the model takes a release to be possible, so it is done before the model
    // is handed out.
    vm->setReleaseUnavailable(unavailableThrough(releaser));
    return vm;
}

} // namespace nerul
