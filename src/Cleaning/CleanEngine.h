#pragma once
// Runs the cleaning rules and carries out the user's selection.
//
// A scan runs every rule of the registry once, in order, on its own thread and streams ScanEvents; the
// items a rule offers are measured alongside one another by a few workers of the scan (all of the scan's
// measurements together keep a bounded number of folders open), and handed back in the rule's order; the
// engine drops irreplaceable items, re-checks every path with its gate, leaves out any item lying inside
// an item already offered, groups the rest by rule and ends with one CleanScanResult. Before each rule it
// waits, in steps of 120 ms on its clock, while its pause flag is set. Ending consumption of the stream
// cancels the scan.
//
// An execution hands the selected items to the removal service: items of running applications are
// skipped, each item is re-validated against the identity recorded at scan time and then moved to the
// Trash or deleted through the safe file system. Every run with a non-empty selection appends one journal
// record, also when it is cancelled, and adds one clean-history record before it returns (a cancelled run
// only when it removed something); while it goes it keeps its own record (CleanRunLog), so a run the
// program did not live to finish is folded into both at the next start. A record that could not be saved
// is said in the result's notices.
//
// The engine is an actor: its one piece of mutable state (the pause flag) is guarded by a mutex, and
// everything else is fixed at construction and shared with the scans it starts.

#include "Cleaning/CleanHistoryStore.h"
#include "Cleaning/CleanModels.h"
#include "Cleaning/CleanRuleRegistry.h"
#include "Cleaning/ScanContext.h"
#include "Core/AppError.h"
#include "Core/Clock.h"
#include "Core/EventStream.h"
#include "Core/Expected.h"
#include "Platform/PlatformPaths.h"
#include "Platform/ProcessSnapshot.h"
#include "Platform/RunningApplications.h"
#include "Safety/OperationJournal.h"
#include "Safety/PathSafetyValidator.h"
#include "Safety/SafetyPlatform.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

namespace nerul {

class CommandRunner;

class CleanEngine {
public:
    /// Reads one environment variable; none when it is not set.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;
    /// (items done, items in total); called on the executing thread, in item order.
    using Progress = std::function<void(int done, int total)>;

    /// What the engine reads besides its rules and its safety chain. An empty home or temporary folder
    /// means the user's own and an empty environment the process's; the running applications, clock and
    /// runner and the clean history that records every run are required.
    struct Services {
        std::string home;
        std::string tempDir;
        std::shared_ptr<const RunningApplications> applications;
        Environment environment;
        PlatformPaths paths;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<CommandRunner> runner;
        std::shared_ptr<CleanHistoryStore> history;
        /// Threads that measure the items of a scan alongside its own (0: none, everything on the scan's
        /// thread); unset: one per core, at most 8.
        std::optional<std::size_t> scanWorkers;
        /// Folders a scan's measurements keep open at most, all together; unset: 64.
        std::optional<std::size_t> openFolderBound;
    };

    /// Without a validator the engine uses the platform's. The platform (whose journal takes the runs'
    /// records) and the clean history are required: without either the engine throws std::logic_error.
    explicit CleanEngine(CleanRuleRegistry registry, std::optional<PathSafetyValidator> safety,
                         std::shared_ptr<const SafetyPlatform> platform, Services services);
    ~CleanEngine();
    CleanEngine(const CleanEngine&) = delete;
    CleanEngine& operator=(const CleanEngine&) = delete;

    const CleanRuleRegistry& registry() const;
    const PathSafetyValidator& safety() const;
    const SafetyPlatform& platform() const;
    const ProcessSnapshot& processes() const;

    /// Holds the scan before its next rule (true) or lets it go on (false).
    void setPaused(bool paused);
    bool isPaused() const;

    /// Starts a new scan and returns its stream at once.
    EventStream<ScanEvent> scan();

    /// The context of one rule run, read afresh now. `reporter` gets the title, " — " and each progress
    /// text (the text alone when the title is empty); without it every report answers true.
    ScanContext makeContext(const std::string& ruleTitle, ScanContext::ProgressReporter reporter = {},
                            std::stop_token stop = {}) const;

    /// Removes the selection (in the given order) in `mode`. The only error is AppError::cancelled, when
    /// `stop` is requested: the items handled so far stay handled and are journaled and recorded.
    Expected<CleanResult, AppError> execute(const std::vector<FileItem>& selection, DeletionMode mode,
                                            Progress progress = {}, std::stop_token stop = {});

    /// The description of the rule `id` as it reads on the engine's home (the table's text for an id the
    /// registry does not hold).
    std::string ruleDescription(const std::string& id) const;

    /// The bundle identifiers of the running applications the engine sees.
    std::unordered_set<std::string> runningBundleIDs() const;

    /// The journal summary of a run: "clean: N removed, M skipped, F failed".
    static std::string summary(int removed, std::size_t skipped, std::size_t failed);

private:
    struct Shared;
    struct ScanRun;

    std::shared_ptr<Shared> shared_;
};

} // namespace nerul
