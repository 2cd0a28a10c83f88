#pragma once
// Uninstall plans and their execution. A plan splits an application's footprint into what is moved to the
// Trash (its own items, the bundle first) and what is kept because other applications use it. Execution
// handles the own items one by one: the owner must not be running, the item must still be the one found
// at scan time, and only then does it go to the Trash through the safe file system (a Flatpak application
// itself is removed by the flatpak tool). Every run that moved something, or that finished, leaves one
// journal record.

#include "Applications/AppModels.h"
#include "Applications/AppResidualScanner.h"
#include "Cleaning/CleanRule.h"
#include "Core/CleanResult.h"
#include "Core/Clock.h"
#include "Core/Expected.h"
#include "Core/Shell.h"
#include "Platform/ProcessSnapshot.h"
#include "Safety/OperationJournal.h"
#include "Safety/SafetyPlatform.h"

#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <vector>

namespace nerul {

struct UninstallPlan {
    AppRecord app;
    std::vector<ResidualItem> deletable;
    std::vector<ResidualItem> shared;
    std::vector<ResidualItem> leftovers;
    std::int64_t totalDeletable = 0;

    const std::string& id() const { return app.id; }
};

class UninstallEngine {
public:
    /// (items done, items in `deletable`); called on the executing thread.
    using Progress = std::function<void(int done, int total)>;

    struct Services {
        PlatformPaths paths;                              ///< where the flatpak tool lies
        std::shared_ptr<CommandRunner> runner;            ///< required
        std::shared_ptr<const ProcessSnapshot> processes; ///< required
        std::shared_ptr<Clock> clock;                     ///< required
    };

    /// `platform` (of scope uninstall; its journal takes the runs' records) is required: without one the
    /// engine throws std::logic_error.
    UninstallEngine(AppResidualScanner scanner, std::shared_ptr<const SafetyPlatform> platform,
                    Services services);

    const AppResidualScanner& scanner() const { return scanner_; }

    UninstallPlan makePlan(const AppRecord& app, const std::map<std::string, int>& groupRefs,
                           const std::vector<AppRecord>& installedApps) const;

    /// Moves the plan's own items. Fails with a skip ("clean.protectReason.inUse") when no running
    /// application and no process can be seen (nothing touched, nothing journaled), or with
    /// AppError::cancelled when `stop` is requested between items (what was moved stays moved and is
    /// journaled as a cancelled run).
    Expected<CleanResult, CleanRuleError> execute(const UninstallPlan& plan, const Progress& progress = {},
                                                  std::stop_token stop = {}) const;

    /// "uninstall: <id> <n> removed".
    static std::string summary(const std::string& id, int removed);

private:
    AppResidualScanner scanner_;
    std::shared_ptr<const SafetyPlatform> platform_;
    Services s_;
};

} // namespace nerul
