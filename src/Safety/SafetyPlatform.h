#pragma once
// The safety chain of one owner (the cleaning engine, the analyzer, the uninstaller): the gate, the
// re-validation step and the safe file system, all built around the canonical home folder and one
// scope, and a handle on the journal its removals are written to.

#include "Safety/ExecutionValidator.h"
#include "Safety/OperationJournal.h"
#include "Safety/PathSafetyValidator.h"
#include "Safety/SafeFileSystem.h"

#include <memory>
#include <string>

namespace nerul {

class CommandRunner;
class SettingsStore;
class TrashService;

/// What a platform reads and uses. The settings store (the user's protected paths) and the journal are
/// required: a platform made without either throws std::logic_error. An empty home path means the user's
/// home folder; without a Trash every move to the Trash fails, and without a runner every database counts
/// as open.
struct SafetyServices {
    std::string homePath; ///< canonicalized by the platform
    std::shared_ptr<const SettingsStore> settings;
    std::shared_ptr<OperationJournal> journal;
    std::shared_ptr<TrashService> trash;
    std::shared_ptr<CommandRunner> runner;
    /// The XDG locations whose sensitive folders the gate refuses (empty ones: their defaults below the
    /// home folder).
    PlatformPaths paths;
};

class SafetyPlatform {
public:
    SafetyPlatform(SafetyScope scope, SafetyServices services);

    const PathSafetyValidator validator;
    const ExecutionValidator executor;
    const std::shared_ptr<const SafeFileSystem> fs;
    const OperationJournalSync journal;
};

} // namespace nerul
