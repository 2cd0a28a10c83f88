#pragma once
// A maintenance task: a fixed value that can say whether it applies to this machine now (inspect) and
// then do its work once (execute). Both calls block; the view model runs them on a worker thread.

#include "Core/FileItem.h"
#include "Core/Shell.h"
#include "Platform/PlatformPaths.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nerul {

class Clock;
class MemoryStats;
class RunningApplications;
class RemovalService;

enum class OptimizationSkipReason { notApplicable, signalMissing, unsafe, permissionDenied };

std::string_view rawValue(OptimizationSkipReason reason);
/// The case whose raw value is exactly `raw`; none for any other text.
std::optional<OptimizationSkipReason> optimizationSkipReason(std::string_view raw);
/// "opt.skipReason." + the raw value, looked up now.
std::string label(OptimizationSkipReason reason);

struct OptimizationInspection {
    bool applicable = false;
    std::optional<OptimizationSkipReason> reason;
    std::string reasonLabel;
    std::string detail;
    std::int64_t estimatedCount = 0;
    /// Set when the task can never apply on this system, whatever is on disk now: this system has nothing
    /// of its kind, or the tool it runs is not installed. The text says why, in the interface language.
    /// Such a task is listed apart and never offered; one that merely finds nothing to do now is not.
    std::optional<std::string> notAvailable;

    static OptimizationInspection ok(std::string detail, std::int64_t estimatedCount = 1);
    static OptimizationInspection skip(OptimizationSkipReason reason, std::string detail,
                                       std::int64_t estimatedCount);
    /// Not applicable, and never on this system, for `why`.
    static OptimizationInspection
    unavailable(std::string why, std::string detail, std::int64_t estimatedCount,
                OptimizationSkipReason reason = OptimizationSkipReason::notApplicable);
    /// "Needs <tools>, which is not installed".
    static std::string missingTool(std::string_view tools);
    /// "Nothing of this kind exists on this system".
    static std::string nothingOfItsKind();
};

struct OptimizationResult {
    /// `partial`: the task did some of its work and some of it failed (a folder task whose removals
    /// partly failed).
    enum class Outcome { completed, skipped, failed, partial };

    std::string taskID;
    Outcome outcome = Outcome::completed;
    std::string message;
    /// What the task freed on disk (a folder task: what went to the Trash); 0 for the others.
    std::int64_t bytesFreed = 0;
};

std::string_view rawValue(OptimizationResult::Outcome outcome);
std::optional<OptimizationResult::Outcome> optimizationOutcome(std::string_view raw);

/// The macOS tools the tasks run, at their fixed places, and the Linux tools that do the same work here.
/// A Linux tool named without a folder is looked up on PATH.
struct MaintenanceTools {
    /// Present only on the platform the fixed tool paths belong to; when it is missing, the tasks use the
    /// Linux tools.
    std::string macSystemMarker = "/System/Library/CoreServices/SystemVersion.plist";

    std::string qlmanage = "/usr/bin/qlmanage";
    std::string mdutil = "/usr/bin/mdutil";
    std::string dscacheutil = "/usr/bin/dscacheutil";
    std::string arp = "/usr/sbin/arp";
    std::string kextcache = "/usr/sbin/kextcache";
    std::string lsregister = "/System/Library/Frameworks/CoreServices.framework/Versions/A/Frameworks/"
                             "LaunchServices.framework/Versions/A/Support/lsregister";
    std::string killall = "/usr/bin/killall";
    std::string purge = "/usr/sbin/purge";
    std::string ifconfig = "/sbin/ifconfig";
    std::string route = "/sbin/route";
    std::string ipconfig = "/usr/sbin/ipconfig";

    std::string resolvectl = "resolvectl";
    std::string fcCache = "fc-cache";
    std::string gtkUpdateIconCache = "gtk-update-icon-cache";
    std::string updateDesktopDatabase = "update-desktop-database";
    std::string tracker3 = "tracker3";
    std::string balooctl = "balooctl";
    std::string ip = "ip";
    std::string nmcli = "nmcli";
    std::string networkctl = "networkctl";
};

/// Everything the tasks read or act through, so tests run them on a fixture home with fakes.
struct MaintenanceEnvironment {
    std::string home;
    PlatformPaths paths;
    MaintenanceTools tools;
    std::shared_ptr<CommandRunner> runner;
    std::shared_ptr<const RunningApplications> applications;
    std::shared_ptr<MemoryStats> memory;
    std::shared_ptr<const Clock> clock;
    /// The removal service of clean scope around the home folder (its gate, its identity re-check with
    /// the database test, the user's Trash), made once per run.
    std::function<std::shared_ptr<const RemovalService>()> makeRemovalService;

    /// True when the fixed macOS tool places apply here.
    bool onMac() const;
    /// Where an executable tool is: a path with a folder when it is an executable file, a bare name
    /// through PATH. None when it is not there.
    std::optional<std::string> locate(const std::string& tool) const;
};

struct OptimizationTaskInfo {
    std::string id;
    std::string title;
    std::string detail;
    std::string expected;
    RiskLevel risk = RiskLevel::low;
    bool needsAdmin = false;
};

class OptimizationTask {
public:
    OptimizationTask(OptimizationTaskInfo info, std::shared_ptr<const MaintenanceEnvironment> environment);
    virtual ~OptimizationTask() = default;

    const std::string& id() const { return info_.id; }
    const std::string& title() const { return info_.title; }
    /// What the task does on this machine; a task whose work depends on the folders it finds names them.
    virtual std::string detail() const { return info_.detail; }
    const std::string& expected() const { return info_.expected; }
    RiskLevel risk() const { return info_.risk; }
    bool needsAdmin() const { return info_.needsAdmin; }

    /// Only reads the machine's state; never fails.
    virtual OptimizationInspection inspect() const = 0;
    /// Does the work once; repeats the checks it needs and never relies on an earlier inspection.
    virtual OptimizationResult execute() const = 0;

protected:
    const MaintenanceEnvironment& env() const { return *environment_; }
    OptimizationResult result(OptimizationResult::Outcome outcome, std::string message) const;
    OptimizationResult completed(std::string message = "OK") const;
    OptimizationResult skipped(std::string message) const;
    OptimizationResult failed(std::string message) const;

private:
    OptimizationTaskInfo info_;
    std::shared_ptr<const MaintenanceEnvironment> environment_;
};

/// One tool run of a task. Success is a tool that started, finished within its time and exited 0;
/// anything else gives a short reason for the results list: the tool's name and what went wrong.
struct ToolStep {
    bool succeeded = false;
    std::string output;
    std::string failure;
};

ToolStep runTool(CommandRunner& runner, const std::string& path, const std::vector<std::string>& args,
                 double timeoutSeconds);

} // namespace nerul
