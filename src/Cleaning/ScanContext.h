#pragma once
// What one rule run is given: where to look, what is running, the system signals, the path-safety gate
// and the progress channel back to the engine. The engine makes a fresh context for every rule it runs;
// a context never changes afterwards and may be used from any thread.

#include "Core/Clock.h"
#include "Core/FSUtil.h"
#include "Platform/PlatformPaths.h"
#include "Platform/ProcessSnapshot.h"
#include "Safety/PathSafetyValidator.h"

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nerul {

class CommandRunner;
class OfferedPaths;
class RulePreparation;

enum class AppRunningState { running, notRunning, unknown };

/// Split at "." with empty pieces dropped: at least two pieces, the first of at least two characters
/// ("com.apple.Safari", "ab.c", "com..x", "report.log"; not "a.b", "Caches" or ".hidden").
bool isBundleIdentifierLike(std::string_view name);

/// What runs, as the in-use tests read it: the running applications' identifiers, whether the process
/// table could be read, and the lower-cased names of what runs (none while they cannot be read; see
/// ScanContext::runningNames).
struct RunningView {
    const std::unordered_set<std::string>& bundleIDs;
    bool processTableReadable = false;
    const std::unordered_set<std::string>* names = nullptr;
};

/// `unknown` for a hint that is not bundle-identifier-like or while the process table cannot be read;
/// otherwise `running` when exactly that identifier runs, else `notRunning`.
AppRunningState appRunningState(const RunningView& running, std::string_view bundleIDHint);
/// Whether the application owning a Linux folder `<X>` runs: `running` when a running application or
/// process carries that name (compared without case) or one of the process names the application is known
/// to run under; `unknown` while the names cannot be read.
AppRunningState twinRunningState(const RunningView& running, std::string_view folderName);
/// The one in-use test of an application's data: the entry `name` belongs to a running application (or one
/// whose state cannot be known) when its name is a running identifier, or, for a Linux application folder
/// (`appFolder` not empty, usually the entry's own name), when the folder's owner runs.
bool ownerInUse(const RunningView& running, std::string_view name, std::string_view appFolder);

struct ScanContext {
    /// Answers false once the scan has been cancelled; callable from any thread.
    using ProgressReporter = std::function<bool(std::string_view text)>;

    std::string home;    ///< the user's home folder as the platform reports it (not canonicalized)
    std::string tempDir; ///< the user's temporary folder, ending with "/"
    std::unordered_set<std::string> runningBundleIDs;
    bool processTableReadable = false;
    bool installerRunning = false;
    bool pendingMacUpdate = false;
    PathSafetyValidator safety;
    ProgressReporter progressReporter;

    // What the rules read besides: the scan's cancellation, the absolute locations, the time, the tool
    // runner and the process tests.
    std::stop_token stopToken;
    PlatformPaths paths;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<CommandRunner> runner;
    std::shared_ptr<const ProcessSnapshot> processes;
    /// The names of what runs, lower-cased: each process's comm and executable file name, each running
    /// application's identifier, the identifier's last dotted component and its name. None while the
    /// process table cannot be read.
    std::shared_ptr<const std::unordered_set<std::string>> runningNames;
    /// The scan's workers, which measure the items a rule offers alongside one another (none: each is
    /// measured on the rule's thread), and the open folders all of the scan's measurements share (none:
    /// each measurement keeps its own bound).
    std::shared_ptr<WorkPool> workers;
    std::shared_ptr<OpenFolderBudget> openFolders;
    /// What the rule started when the scan began (CleanRule::prepare), if anything.
    std::shared_ptr<RulePreparation> preparation;
    /// The items the scan's earlier rules offered (none outside a scan). The engine would drop an item
    /// inside one of them, so item construction passes over such a path without measuring it.
    std::shared_ptr<const OfferedPaths> offered;
    /// Where a rule counts the items it keeps back because their application runs (none outside a scan):
    /// the scan counts them among the protected ones.
    std::shared_ptr<std::atomic<int>> keptInUse;

    /// Counts `n` items kept back because their application runs.
    void noteKeptInUse(std::size_t n) const {
        if (keptInUse && n > 0) *keptInUse += static_cast<int>(n);
    }

    /// What a measurement of this scan may use besides its own thread.
    FSUtil::WalkResources walkResources() const { return {workers.get(), openFolders.get()}; }

    /// `unknown` for a hint that is not bundle-identifier-like or while the process table cannot be read;
    /// otherwise `running` when exactly that identifier runs, else `notRunning`.
    AppRunningState appRunningState(std::string_view bundleIDHint) const;
    /// Whether the application that owns a Linux folder `<X>` ($XDG_CACHE_HOME/<X>, $XDG_CONFIG_HOME/<X>,
    /// ~/.var/app/<X> …) runs: `running` when a running application or process carries that name (compared
    /// without case) or one of the process names the application is known to run under ("google-chrome"
    /// runs as "chrome", "mozilla" as "firefox" …); `unknown` while the process table cannot be read.
    AppRunningState twinRunningState(std::string_view folderName) const;
    /// `ownerInUse` over what this scan sees running.
    bool ownerInUse(std::string_view name, std::string_view appFolder) const;
    /// Whether any of these process names (lower-case) runs; `unknown` while the table cannot be read.
    AppRunningState anyRunning(const std::vector<std::string_view>& lowerNames) const;
    /// The process names a Linux application folder's owner runs under, lower-case; empty when none is
    /// known besides the folder's own name.
    static std::vector<std::string_view> knownProcessNames(std::string_view lowerFolderName);

    /// The name itself when it is bundle-identifier-like, else the empty text.
    static std::string bundleIDHint(std::string_view dirName);

    /// The scan has been cancelled (the consumer stopped listening).
    bool isCancelled() const { return stopToken.stop_requested(); }
    /// Hands `text` to the progress channel; false once the scan has been cancelled.
    bool report(std::string_view text) const {
        return progressReporter ? progressReporter(text) : !isCancelled();
    }
    Date now() const { return clock->now(); }
};

} // namespace nerul
