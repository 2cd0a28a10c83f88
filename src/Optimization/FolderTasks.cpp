#include "Optimization/FolderTasks.h"

#include "Cleaning/ProcessSnapshot.h"
#include "Cleaning/rules/UserCacheRule.h"
#include "Core/Clock.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Platform/RunningApplications.h"
#include "Safety/SafeFileSystem.h"

#include <algorithm>
#include <cctype>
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

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

/// A name that looks like an application identifier: at least two non-empty dotted pieces, the first
/// of at least two characters.
bool looksLikeBundleIdentifier(std::string_view name) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t dot = name.find('.', start);
        const std::string_view piece = name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!piece.empty()) pieces.push_back(piece);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return pieces.size() >= 2 && pieces.front().size() >= 2;
}

std::vector<RunningApplication> runningApplications(const MaintenanceEnvironment& env) {
    return env.applications ? env.applications->list() : std::vector<RunningApplication>{};
}

std::unordered_set<std::string> runningIdentifiers(const std::vector<RunningApplication>& apps) {
    std::unordered_set<std::string> ids;
    for (const auto& app : apps)
        if (app.bundleIdentifier) ids.insert(*app.bundleIdentifier);
    return ids;
}

/// The names under which a running application keeps its folder in $XDG_CACHE_HOME, lower-cased: its
/// identifier, the identifier's last dotted piece, its name and its executable's file name.
std::unordered_set<std::string> runningFolderNames(const std::vector<RunningApplication>& apps) {
    std::unordered_set<std::string> names;
    for (const auto& app : apps) {
        if (app.bundleIdentifier) {
            names.insert(lowered(*app.bundleIdentifier));
            const auto dot = app.bundleIdentifier->rfind('.');
            if (dot != std::string::npos && dot + 1 < app.bundleIdentifier->size())
                names.insert(lowered(app.bundleIdentifier->substr(dot + 1)));
        }
        if (!app.localizedName.empty()) names.insert(lowered(app.localizedName));
        if (app.executablePath) names.insert(lowered(lastComponent(*app.executablePath)));
    }
    return names;
}

} // namespace

FolderClearing clearFolder(const SafeFileSystem& fs, const std::string& folder,
                           const std::function<bool(const std::string& child)>& keep) {
    FolderClearing counts;
    for (const auto& child : FSUtil::children(folder)) {
        if (keep(child)) {
            ++counts.skipped;
            continue;
        }
        if (fs.moveToTrash(child)) ++counts.moved;
        else ++counts.skipped;
    }
    return counts;
}

OptimizationInspection inspectFolders(const std::vector<std::string>& folders, bool requireDirectory) {
    size_t children = 0;
    for (const auto& folder : folders) {
        if (folder.empty() || (requireDirectory && !FSUtil::isDirectory(folder))) continue;
        children += FSUtil::children(folder).size();
    }
    if (children > 0) return OptimizationInspection::ok(L10n::tr("opt.detected"), 1);
    return OptimizationInspection::skip(OptimizationSkipReason::notApplicable, kDash, 0);
}

std::string movedAndSkippedMessage(const FolderClearing& counts) {
    return std::to_string(counts.moved) + " " + L10n::tr("common.items") + ", " + std::to_string(counts.skipped) +
           " " + L10n::tr("common.skipped");
}

// MARK: caches

std::vector<std::string> CacheMaintenanceTask::folders() const {
    std::vector<std::string> out{join(env().home, "Library/Caches")};
    if (!env().paths.xdgCacheHome.empty()) out.push_back(env().paths.xdgCacheHome);
    return out;
}

OptimizationInspection CacheMaintenanceTask::inspect() const {
    return inspectFolders(folders(), false);
}

OptimizationResult CacheMaintenanceTask::execute() const {
    const auto all = folders();
    const bool any = std::any_of(all.begin(), all.end(), [](const std::string& f) { return FSUtil::isDirectory(f); });
    if (!any) return skipped("N/A");

    const auto apps = runningApplications(env());
    const auto ids = runningIdentifiers(apps);
    const auto names = runningFolderNames(apps);
    const auto fs = env().makeSafeFileSystem();
    const auto& deny = UserCacheRule::denyList();

    FolderClearing total;
    for (size_t i = 0; i < all.size(); ++i) {
        const bool linuxPlace = i > 0;
        const FolderClearing counts = clearFolder(*fs, all[i], [&](const std::string& child) {
            const std::string name = lastComponent(child);
            if (deny.count(name)) return true;
            if (looksLikeBundleIdentifier(name) && ids.count(name)) return true;
            // Linux applications name their cache folders after themselves in many ways.
            if (linuxPlace && names.count(lowered(name))) return true;
            if (!FSUtil::isDirectory(child) && env().isDatabaseInUse && env().isDatabaseInUse(child)) return true;
            return false;
        });
        total.moved += counts.moved;
        total.skipped += counts.skipped;
    }
    return completed(movedAndSkippedMessage(total));
}

// MARK: fonts

OptimizationInspection FontCacheTask::inspect() const {
    if (!env().onMac()) {
        if (auto tool = env().locate(env().tools.fcCache)) return OptimizationInspection::ok(lastComponent(*tool), 1);
        return OptimizationInspection::skip(OptimizationSkipReason::notApplicable, kDash, 0);
    }
    return inspectFolders({join(env().home, "Library/Caches/com.apple.fontd")}, true);
}

OptimizationResult FontCacheTask::execute() const {
    if (!env().onMac()) {
        const auto tool = env().locate(env().tools.fcCache);
        if (!tool) return skipped("N/A");
        const ToolStep step = runTool(*env().runner, *tool, {"-r"}, 60);
        return step.succeeded ? completed() : failed(step.failure);
    }
    const std::string folder = join(env().home, "Library/Caches/com.apple.fontd");
    if (!FSUtil::isDirectory(folder)) return skipped("N/A");
    const auto fs = env().makeSafeFileSystem();
    clearFolder(*fs, folder, [](const std::string&) { return false; });
    return completed();
}

// MARK: saved window states

OptimizationInspection SavedStateTask::inspect() const {
    return inspectFolders({join(env().home, "Library/Saved Application State")}, true);
}

OptimizationResult SavedStateTask::execute() const {
    const std::string folder = join(env().home, "Library/Saved Application State");
    if (!FSUtil::isDirectory(folder)) return skipped("N/A");
    const Date limit = env().clock->now() - std::chrono::seconds(static_cast<long long>(maximumAgeSeconds));
    const auto fs = env().makeSafeFileSystem();
    clearFolder(*fs, folder, [&](const std::string& child) {
        const auto date = FSUtil::modifiedDate(child);
        return date && *date >= limit; // an unreadable date counts as old
    });
    return completed();
}

// MARK: Xcode build products

OptimizationInspection DerivedDataTask::inspect() const {
    return inspectFolders({join(env().home, "Library/Developer/Xcode/DerivedData")}, true);
}

OptimizationResult DerivedDataTask::execute() const {
    const auto apps = runningApplications(env());
    bool busy = runningIdentifiers(apps).count("com.apple.dt.Xcode") > 0;
    if (!busy && env().applications) {
        const ProcessSnapshot processes(env().applications, env().paths.procRoot);
        for (const char* name : {"xcodebuild", "swift-frontend", "XCBBuildService"})
            if (processes.hasProcess(name)) {
                busy = true;
                break;
            }
    }
    if (busy) return skipped(label(OptimizationSkipReason::unsafe));
    const std::string folder = join(env().home, "Library/Developer/Xcode/DerivedData");
    if (!FSUtil::isDirectory(folder)) return skipped("N/A");
    const auto fs = env().makeSafeFileSystem();
    const FolderClearing counts = clearFolder(*fs, folder, [](const std::string&) { return false; });
    return completed(std::to_string(counts.moved) + " " + L10n::tr("common.items"));
}

} // namespace nerul
