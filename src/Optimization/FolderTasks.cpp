/*
 * The folder tasks share one path: clearFolder lists a folder's children, asks the task's keep
 * predicate about each, runs a single removal request and reduces its report to counts, and
 * clearingResult turns those counts into an outcome and a message. Inspections only look at what
 * the folders hold and move nothing. Every execute checks platform, folder or running applications
 * first and returns a skip before a removal service is made. The cache task sends several folders
 * down this path and adds up their counts, while the font task runs a command line tool instead
 * when not on macOS.
 */
#include "Optimization/FolderTasks.h"

#include "Cleaning/ScanContext.h"
#include "Cleaning/rules/UserCacheRule.h"
#include "Core/Clock.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Platform/ProcessSnapshot.h"
#include "Platform/RunningApplications.h"
#include "Safety/RemovalService.h"

#include <algorithm>
#include <unordered_set>

namespace nerul {

namespace {

const char* const kDash = "\u2014";

std::string join(const std::string& base, std::string_view relative) {
    return FSUtil::appendingPathComponent(base, relative);
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Without an application source this is an empty list, so callers go on as if no application were
// known.
std::vector<RunningApplication> runningApplications(const MaintenanceEnvironment& env) {
    return env.applications ? env.applications->list() : std::vector<RunningApplication>{};
}

// Applications without a bundle identifier add nothing here, so they have to be recognised by name
// or process instead.
std::unordered_set<std::string> runningIdentifiers(const std::vector<RunningApplication>& apps) {
    std::unordered_set<std::string> ids;
    for (const auto& app : apps)
        if (app.bundleIdentifier) ids.insert(*app.bundleIdentifier);
    return ids;
}

} // namespace

// The counts add up, but the first failure text stays, so the order in which folders are added
// decides which reason the user reads.
FolderClearing& FolderClearing::operator+=(const FolderClearing& other) {
    moved += other.moved;
    skipped += other.skipped;
    failed += other.failed;
    bytes += other.bytes;
    if (failure.empty()) failure = other.failure;
    return *this;
}

FolderClearing clearFolder(const RemovalService& service, const std::string& folder,
                           const std::function<bool(const std::string& child)>& keep) {
    // Children held back still enter the request, so that they count in the report's total. This
    // makes heldBack parallel to request.items: both must get exactly one entry per child, or
    // preCheck would read the answer of another child.
    RemovalService::Request request;
    std::vector<bool> heldBack;
    for (const auto& child : FSUtil::children(folder)) {
        const bool held = keep(child);
        // Only what may go is measured: the size of what went is what the task freed.
        std::int64_t size = 0;
        // A size that cannot be measured stays 0 and does not stop the child from being moved.
        if (!held)
            if (const auto measured = FSUtil::sizeAndCount(child, FSUtil::SizeMode::logical))
                size = measured->size;
        request.items.push_back({child, FileIdentity::of(child), size});
        heldBack.push_back(held);
    }
    // The answers of keep were fixed during the listing; this only replays them by index.
    // Returning nullopt raises no objection of the task's own.
    request.preCheck = [&](std::size_t index, const RemovalItem&) -> std::optional<RemovalOutcome> {
        if (heldBack[index]) return RemovalOutcome::skipped(L10n::tr("clean.protectReason.inUse"));
        return std::nullopt;
    };
    const RemovalReport report = service.run(request);
    FolderClearing counts;
    counts.moved = report.removed;
    counts.bytes = report.bytes;
    for (const auto& outcome : report.outcomes) {
        if (outcome.status != RemovalStatus::failed) continue;
        ++counts.failed;
        if (counts.failure.empty()) counts.failure = outcome.reason;
    }
    // Skipped is what remains, whatever the cause: with a total of 10, 6 removed and 1 failed, it
    // is 3. Failures must therefore be counted before this line.
    counts.skipped = static_cast<std::int64_t>(report.total) - counts.moved - counts.failed;
    return counts;
}

OptimizationResult clearingResult(const OptimizationTask& task, const FolderClearing& counts,
                                  std::string whenClean, bool withSkipped) {
    using Outcome = OptimizationResult::Outcome;
    // Skips alone never spoil the outcome: a run that moved nothing and kept everything is still
    // completed.
    if (counts.failed == 0) return {task.id(), Outcome::completed, std::move(whenClean), counts.bytes};
    // With 5 moved, 2 failed, none skipped and withSkipped false, the text names 5 items, then 2
    // failed, then the first reason, and the outcome is partial. With 0 moved it would be failed.
    std::string message = withSkipped || counts.skipped > 0
                              ? movedAndSkippedMessage(counts)
                              : std::to_string(counts.moved) + " " + L10n::tr("common.items");
    message += ", " + std::to_string(counts.failed) + " " + L10n::tr("opt.failed");
    if (!counts.failure.empty()) message += " \u2014 " + counts.failure;
    return {task.id(), counts.moved > 0 ? Outcome::partial : Outcome::failed, std::move(message),
            counts.bytes};
}

OptimizationInspection inspectFolders(const std::vector<std::string>& folders, bool requireDirectory) {
    size_t children = 0;
    for (const auto& folder : folders) {
        // Without requireDirectory, a folder that may not exist is passed straight to the listing;
        // an empty path is dropped in either mode.
        if (folder.empty() || (requireDirectory && !FSUtil::isDirectory(folder))) continue;
        children += FSUtil::children(folder).size();
    }
    // The sum only decides between ok and skip. One folder with 3 children and another with none
    // give ok, and the estimated count passed on is 1 however many children there are.
    if (children > 0) return OptimizationInspection::ok(L10n::tr("opt.detected"), 1);
    return OptimizationInspection::skip(OptimizationSkipReason::notApplicable, kDash, 0);
}

std::string movedAndSkippedMessage(const FolderClearing& counts) {
    return std::to_string(counts.moved) + " " + L10n::tr("common.items") + ", " + std::to_string(counts.skipped) +
           " " + L10n::tr("common.skipped");
}

// MARK: caches

std::vector<std::string> CacheMaintenanceTask::folders() const {
    // The order matters: execute treats index 0 as the macOS place and every later index as the
    // Linux place, with different rules for each.
    std::vector<std::string> out{join(env().home, "Library/Caches")};
    if (!env().paths.xdgCacheHome.empty()) out.push_back(env().paths.xdgCacheHome);
    return out;
}

std::vector<std::string> CacheMaintenanceTask::describedFolders() const {
    return UserCacheRule::describedFolders(env().home, env().paths);
}

std::string CacheMaintenanceTask::detail() const {
    std::vector<FormatArg> named;
    for (const auto& folder : describedFolders())
        named.emplace_back(FSUtil::homeRelative(folder, env().home));
    // The text key follows the number of folders, so the placeholders in the text have to match
    // the arguments in named.
    return formatText(L10n::tr(named.size() > 1 ? "opt.task.caches.detail.two" : "opt.task.caches.detail"),
                      named);
}

OptimizationInspection CacheMaintenanceTask::inspect() const {
    return inspectFolders(folders(), false);
}

OptimizationResult CacheMaintenanceTask::execute() const {
    const auto all = folders();
    // One existing folder is enough to go on; the run is skipped only when none of them is a
    // directory.
    const bool any = std::any_of(all.begin(), all.end(), [](const std::string& f) { return FSUtil::isDirectory(f); });
    if (!any) return skipped("N/A");

    // The in-use rule of the cleaning's user-cache rule: a running identifier, and in the Linux place an
    // application known by its folder (its identifier, name, process or executable, or a process its
    // folder is known to run under). Whatever cannot be known counts as in use.
    const auto apps = runningApplications(env());
    const auto ids = runningIdentifiers(apps);
    // Applications and processes are read once, before the first folder, so all children are
    // judged against the same picture.
    const ProcessSnapshot processes(env().applications, env().paths.procRoot);
    const auto names = processes.runningNames(apps);
    // The view points into names, which therefore has to stay alive until the last clearFolder
    // call has returned. The pointer is null when no names could be had.
    const RunningView running{ids, !ids.empty() || processes.hasAnyProcess(), names ? &*names : nullptr};
    const auto service = env().makeRemovalService();

    FolderClearing total;
    for (size_t i = 0; i < all.size(); ++i) {
        const bool linuxPlace = i > 0;
        total += clearFolder(*service, all[i], [&](const std::string& child) {
            const std::string name = lastComponent(child);
            // The deny rule comes first and holds a child back whether or not its owner is
            // running.
            if (UserCacheRule::denies(name, linuxPlace)) return true;
            // Linux applications name their cache folders after themselves in many ways.
            return ownerInUse(running, name, linuxPlace ? name : std::string());
        });
    }
    // The counts serve as the message even when nothing failed, so the user sees how many caches
    // were kept.
    return clearingResult(*this, total, movedAndSkippedMessage(total), true);
}

// MARK: fonts

OptimizationInspection FontCacheTask::inspect() const {
    if (!env().onMac()) {
        if (auto tool = env().locate(env().tools.fcCache)) return OptimizationInspection::ok(lastComponent(*tool), 1);
        return OptimizationInspection::unavailable(
            OptimizationInspection::missingTool(lastComponent(env().tools.fcCache)), kDash, 0);
    }
    return inspectFolders({join(env().home, "Library/Caches/com.apple.fontd")}, true);
}

OptimizationResult FontCacheTask::execute() const {
    if (!env().onMac()) {
        const auto tool = env().locate(env().tools.fcCache);
        if (!tool) return skipped("N/A");
        // The -r option makes fc-cache erase its existing cache files and scan again, which can be
        // slow; after 60 seconds the step counts as failed.
        const ToolStep step = runTool(*env().runner, *tool, {"-r"}, 60);
        return step.succeeded ? completed() : failed(step.failure);
    }
    const std::string folder = join(env().home, "Library/Caches/com.apple.fontd");
    if (!FSUtil::isDirectory(folder)) return skipped("N/A");
    const auto service = env().makeRemovalService();
    // This predicate holds nothing back, so only the removal service can still keep a child.
    return clearingResult(*this, clearFolder(*service, folder, [](const std::string&) { return false; }),
                          "OK", false);
}

// MARK: saved window states

// Window states saved for restoration have no place of their own here.
OptimizationInspection SavedStateTask::inspect() const {
    if (!env().onMac())
        return OptimizationInspection::unavailable(OptimizationInspection::nothingOfItsKind(), kDash, 0);
    return inspectFolders({join(env().home, "Library/Saved Application State")}, true);
}

OptimizationResult SavedStateTask::execute() const {
    if (!env().onMac()) return skipped("N/A");
    const std::string folder = join(env().home, "Library/Saved Application State");
    if (!FSUtil::isDirectory(folder)) return skipped("N/A");
    // The limit lies 604800 seconds, or 7 days, before now. If now is day 10, a state modified on
    // day 4 is kept and one from day 2 goes; one dated exactly at the limit is kept.
    const Date limit = env().clock->now() - std::chrono::seconds(static_cast<long long>(maximumAgeSeconds));
    const auto service = env().makeRemovalService();
    const FolderClearing counts = clearFolder(*service, folder, [&](const std::string& child) {
        const auto date = FSUtil::modifiedDate(child);
        return date && *date >= limit; // an unreadable date counts as old
    });
    return clearingResult(*this, counts, "OK", false);
}

// MARK: Xcode build products

// Xcode does not run here, so nothing here has its build products.
OptimizationInspection DerivedDataTask::inspect() const {
    if (!env().onMac())
        return OptimizationInspection::unavailable(OptimizationInspection::nothingOfItsKind(), kDash, 0);
    // Only the folder is looked at here. A running build is noticed by execute, so a task that
    // inspects as ok can still end as skipped.
    return inspectFolders({join(env().home, "Library/Developer/Xcode/DerivedData")}, true);
}

OptimizationResult DerivedDataTask::execute() const {
    if (!env().onMac()) return skipped("N/A");
    const auto apps = runningApplications(env());
    // The identifier finds the open application. Builds started from the command line have none,
    // so the process names below are searched as well, but only when this first test finds
    // nothing.
    bool busy = runningIdentifiers(apps).count("com.apple.dt.Xcode") > 0;
    if (!busy && env().applications) {
        const ProcessSnapshot processes(env().applications, env().paths.procRoot);
        for (const char* name : {"xcodebuild", "swift-frontend", "XCBBuildService"})
            if (processes.hasProcess(name)) {
                busy = true;
                break;
            }
    }
    // Build products are left alone while a build may be using them, and the message is the
    // translated label of the skip reason.
    if (busy) return skipped(label(OptimizationSkipReason::unsafe));
    const std::string folder = join(env().home, "Library/Developer/Xcode/DerivedData");
    if (!FSUtil::isDirectory(folder)) return skipped("N/A");
    const auto service = env().makeRemovalService();
    const FolderClearing counts = clearFolder(*service, folder, [](const std::string&) { return false; });
    return clearingResult(*this, counts, std::to_string(counts.moved) + " " + L10n::tr("common.items"),
                          false);
}

} // namespace nerul
