#pragma once
// What one rule run is given: where to look, what is running, the system signals, the path-safety gate
// and the progress channel back to the engine. The engine makes a fresh context for every rule it runs;
// a context never changes afterwards and may be used from any thread.

#include "Cleaning/ProcessSnapshot.h"
#include "Core/Clock.h"
#include "Platform/PlatformPaths.h"
#include "Safety/PathSafetyValidator.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>

namespace nerul {

class CommandRunner;

enum class AppRunningState { running, notRunning, unknown };

/// Split at "." with empty pieces dropped: at least two pieces, the first of at least two characters
/// ("com.apple.Safari", "ab.c", "com..x", "report.log"; not "a.b", "Caches" or ".hidden").
bool isBundleIdentifierLike(std::string_view name);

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

    /// `unknown` for a hint that is not bundle-identifier-like or while the process table cannot be read;
    /// otherwise `running` when exactly that identifier runs, else `notRunning`.
    AppRunningState appRunningState(std::string_view bundleIDHint) const;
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
