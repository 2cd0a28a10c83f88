/*
 * Maintenance tasks that for the most part start a system tool. For each task inspect() only looks
 * whether the tools and folders it needs are there, and execute() does the work; both choose their
 * branch by env().onMac(). Off the Mac, execute() looks up its tools and folders again instead of
 * relying on an earlier inspect(), and skips if they are gone. Tool runs go through Steps where
 * they are independent and directly through runTool where one needs the result of another, and
 * their failure text becomes the task's result.
 */
#include "Optimization/CommandTasks.h"

#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"
#include "Optimization/FolderTasks.h"
#include "Platform/MemoryStats.h"
#include "Safety/RemovalService.h"

#include <string_view>

namespace nerul {

namespace {

// Shown as the detail where an inspection has nothing to name.
const char* const kDash = "\u2014";

std::string join(const std::string& base, std::string_view relative) {
    return FSUtil::appendingPathComponent(base, relative);
}

// "/usr/bin/mdutil" gives "mdutil", and a bare name comes back unchanged. Serves both for messages
// and to tell which of two tools was found.
std::string toolName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// A folder as a description names it: below the home with "~"; one whose base folder is not known by
/// the variable that would name it.
std::string described(const std::string& folder, const std::string& home, std::string_view unknown) {
    return folder.empty() ? std::string(unknown) : FSUtil::homeRelative(folder, home);
}

/// Runs the steps in order; every step runs, and the first failure is the task's.
struct Steps {
    // Held by reference, so the runner must outlive the Steps object.
    CommandRunner& runner;
    // Stays empty until a step reports a failure; the tasks choose between completed and failed by
    // this text alone.
    std::string failure;

    bool run(const std::string& path, const std::vector<std::string>& args, double timeout) {
        ToolStep step = runTool(runner, path, args, timeout);
        // The test for empty keeps the first failure, so a later one can't hide the likely cause.
        if (!step.succeeded && failure.empty()) failure = step.failure;
        return step.succeeded;
    }
};

} // namespace

// MARK: previews

std::string QuickLookTask::thumbnailFolder() const {
    if (env().onMac()) return join(env().home, "Library/Caches/QuickLookThumbnailing");
    // Empty when the cache folder is unknown. Callers test for that before they touch the disk,
    // since joining to an empty base would name a different place.
    return env().paths.xdgCacheHome.empty() ? std::string() : join(env().paths.xdgCacheHome, "thumbnails");
}

std::string QuickLookTask::detail() const {
    const FormatArg folder(described(thumbnailFolder(), env().home, "$XDG_CACHE_HOME/thumbnails"));
    return formatText(L10n::tr("opt.task.ql.detail"), {&folder, 1});
}

OptimizationInspection QuickLookTask::inspect() const {
    if (!env().onMac()) {
        const std::string folder = thumbnailFolder();
        if (folder.empty())
            return OptimizationInspection::unavailable(OptimizationInspection::nothingOfItsKind(), kDash, 0);
        // The folder's presence decides, as the previewer's folder does: an emptied folder (after a run)
        // still applies, with nothing left to move.
        if (!FSUtil::isDirectory(folder))
            return OptimizationInspection::skip(OptimizationSkipReason::notApplicable, kDash, 0);
        if (FSUtil::children(folder).empty())
            return OptimizationInspection::ok(L10n::tr("opt.task.ql.empty"), 0);
        return OptimizationInspection::ok(L10n::tr("opt.detected"), 1);
    }
    // On the Mac both are needed. A missing tool is reported ahead of a missing folder, because
    // without it the task can't run at all; the detail still tells whether the folder was found.
    const bool folder = FSUtil::isDirectory(thumbnailFolder());
    const bool tool = env().locate(env().tools.qlmanage).has_value();
    std::string detail = folder ? L10n::tr("opt.detected") : kDash;
    if (folder && tool) return OptimizationInspection::ok(std::move(detail), 1);
    if (!tool)
        return OptimizationInspection::unavailable(
            OptimizationInspection::missingTool(toolName(env().tools.qlmanage)), std::move(detail),
            folder ? 1 : 0);
    return OptimizationInspection::skip(OptimizationSkipReason::notApplicable, std::move(detail), folder ? 1 : 0);
}

OptimizationResult QuickLookTask::execute() const {
    // There is no tool to call here: the folder's contents go through the removal service. The
    // result says plain "OK" only if nothing was skipped, otherwise it carries the counts.
    if (!env().onMac()) {
        const std::string folder = thumbnailFolder();
        if (folder.empty() || !FSUtil::isDirectory(folder)) return skipped("N/A");
        const auto service = env().makeRemovalService();
        const FolderClearing counts = clearFolder(*service, folder, [](const std::string&) { return false; });
        return clearingResult(*this, counts, counts.skipped == 0 ? "OK" : movedAndSkippedMessage(counts),
                              false);
    }
    Steps steps{*env().runner, {}};
    // The first call reloads the preview generators, the second resets the thumbnail cache. The
    // second runs even if the first failed.
    steps.run(env().tools.qlmanage, {"-r"}, 20);
    steps.run(env().tools.qlmanage, {"-r", "cache"}, 60);
    return steps.failure.empty() ? completed() : failed(steps.failure);
}

// MARK: search index

namespace {

// The order is a preference: with both tools installed only tracker3 is used, by inspect() and
// execute() alike, so the tool shown is the tool run.
std::optional<std::string> searchIndexTool(const MaintenanceEnvironment& env) {
    if (auto t = env.locate(env.tools.tracker3)) return t;
    return env.locate(env.tools.balooctl);
}

} // namespace

OptimizationInspection MetadataTask::inspect() const {
    if (!env().onMac()) {
        if (auto tool = searchIndexTool(env())) return OptimizationInspection::ok(toolName(*tool), 1);
        return OptimizationInspection::unavailable(
            OptimizationInspection::missingTool(toolName(env().tools.tracker3) + " / " +
                                                toolName(env().tools.balooctl)),
            "", 1);
    }
    if (env().locate(env().tools.mdutil)) return OptimizationInspection::ok("", 1);
    return OptimizationInspection::unavailable(
        OptimizationInspection::missingTool(toolName(env().tools.mdutil)), "", 1);
}

OptimizationResult MetadataTask::execute() const {
    Steps steps{*env().runner, {}};
    if (!env().onMac()) {
        const auto tool = searchIndexTool(env());
        if (!tool) return skipped("N/A");
        // The two tools take different arguments. Comparing the last path component works whatever
        // folder the tool was found in.
        if (toolName(*tool) == toolName(env().tools.tracker3)) steps.run(*tool, {"reset", "-s", "-r"}, 60);
        else steps.run(*tool, {"purge"}, 60);
    } else {
        steps.run(env().tools.mdutil, {"-E", env().home}, 60);
    }
    return steps.failure.empty() ? completed() : failed(steps.failure);
}

// MARK: name caches

OptimizationInspection ServicesTask::inspect() const {
    if (!env().onMac()) {
        const std::string name = toolName(env().tools.resolvectl);
        if (env().locate(env().tools.resolvectl)) return OptimizationInspection::ok("", 1);
        return OptimizationInspection::unavailable(OptimizationInspection::missingTool(name),
                                                   name + " unavailable", 1,
                                                   OptimizationSkipReason::signalMissing);
    }
    // execute() runs both tools on the Mac, so one alone is not enough to offer the task.
    const bool dscache = env().locate(env().tools.dscacheutil).has_value();
    const bool arp = env().locate(env().tools.arp).has_value();
    if (dscache && arp) return OptimizationInspection::ok("", 1);
    return OptimizationInspection::unavailable(OptimizationInspection::missingTool("dscacheutil / arp"),
                                               "dscacheutil / arp unavailable", 1,
                                               OptimizationSkipReason::signalMissing);
}

OptimizationResult ServicesTask::execute() const {
    Steps steps{*env().runner, {}};
    if (!env().onMac()) {
        const auto tool = env().locate(env().tools.resolvectl);
        if (!tool) return skipped("N/A");
        steps.run(*tool, {"flush-caches"}, 15);
    } else {
        // Empties the directory service cache, then the table of hardware addresses. The two are
        // independent, so the second runs whatever became of the first.
        steps.run(env().tools.dscacheutil, {"-flushcache"}, 15);
        steps.run(env().tools.arp, {"-ad"}, 15);
    }
    return steps.failure.empty() ? completed() : failed(steps.failure);
}

// MARK: kernel extensions

OptimizationInspection KextCacheTask::inspect() const {
    std::string detail = L10n::tr("opt.task.kextcache.detail");
    // The kernel here loads its modules without such a cache.
    if (!env().onMac())
        return OptimizationInspection::unavailable(OptimizationInspection::nothingOfItsKind(),
                                                   std::move(detail), 1);
    if (env().locate(env().tools.kextcache)) return OptimizationInspection::ok(std::move(detail), 1);
    return OptimizationInspection::unavailable(
        OptimizationInspection::missingTool(toolName(env().tools.kextcache)), std::move(detail), 1);
}

// Starts no tool: the result is a skip labelled as lacking permission, on either platform and also
// where inspect() found the tool.
OptimizationResult KextCacheTask::execute() const {
    return skipped(label(OptimizationSkipReason::permissionDenied));
}

// MARK: application database

std::string LaunchServicesTask::applicationsFolder() const {
    // An empty result means the data folder is unknown; detail() then names the variable instead,
    // and off the Mac inspect() and execute() treat the task as not applicable.
    return env().paths.xdgDataHome.empty() ? std::string() : join(env().paths.xdgDataHome, "applications");
}

std::string LaunchServicesTask::detail() const {
    const FormatArg folder(described(applicationsFolder(), env().home, "$XDG_DATA_HOME/applications"));
    return formatText(L10n::tr("opt.task.launchServices.detail"), {&folder, 1});
}

OptimizationInspection LaunchServicesTask::inspect() const {
    if (!env().onMac()) {
        const std::string name = toolName(env().tools.updateDesktopDatabase);
        const std::string folder = applicationsFolder();
        // The tool is checked before the folder, so with both missing the user learns of the tool,
        // which can be installed.
        if (!env().locate(env().tools.updateDesktopDatabase))
            return OptimizationInspection::unavailable(OptimizationInspection::missingTool(name), name, 1);
        if (!folder.empty() && FSUtil::isDirectory(folder)) return OptimizationInspection::ok(name, 1);
        return OptimizationInspection::skip(OptimizationSkipReason::notApplicable, name, 1);
    }
    if (env().locate(env().tools.lsregister)) return OptimizationInspection::ok("lsregister", 1);
    return OptimizationInspection::unavailable(OptimizationInspection::missingTool("lsregister"),
                                               "lsregister", 1);
}

OptimizationResult LaunchServicesTask::execute() const {
    Steps steps{*env().runner, {}};
    if (!env().onMac()) {
        const auto tool = env().locate(env().tools.updateDesktopDatabase);
        const std::string folder = applicationsFolder();
        // Repeats the conditions of inspect(), because the tool or the folder may have gone since
        // then.
        if (!tool || folder.empty() || !FSUtil::isDirectory(folder)) return skipped("N/A");
        steps.run(*tool, {folder}, 30);
    } else {
        // Looked up first, so that a missing tool ends as a skip and not as a failed step.
        if (!env().locate(env().tools.lsregister)) return skipped("N/A");
        steps.run(env().tools.lsregister, {"-kill", "-r", "-domain", "user"}, 30);
    }
    return steps.failure.empty() ? completed() : failed(steps.failure);
}

// MARK: icon caches

std::vector<std::string> IconCacheTask::iconThemeFolders() const {
    // Holds at least the folder in the home, so it is never empty; the data folder comes first
    // when it is known.
    std::vector<std::string> roots;
    if (!env().paths.xdgDataHome.empty()) roots.push_back(join(env().paths.xdgDataHome, "icons"));
    roots.push_back(join(env().home, ".icons"));
    return roots;
}

std::string IconCacheTask::detail() const {
    // The text gets two arguments in either case: both folders, or the variable's name and the
    // home folder when the data folder is unknown. Adding a folder to iconThemeFolders() changes
    // this count.
    std::vector<FormatArg> named;
    if (env().paths.xdgDataHome.empty()) named.emplace_back(std::string("$XDG_DATA_HOME/icons"));
    for (const auto& folder : iconThemeFolders())
        named.emplace_back(described(folder, env().home, ""));
    return formatText(L10n::tr("opt.task.iconCache.detail"), named);
}

// Only a directory with an index.theme counts as a theme; loose icons and other folders are passed
// over. A root that holds no theme adds nothing.
std::vector<std::string> IconCacheTask::userIconThemes() const {
    std::vector<std::string> themes;
    for (const auto& root : iconThemeFolders())
        for (const auto& theme : FSUtil::children(root))
            if (FSUtil::isDirectory(theme) && FSUtil::fileExists(join(theme, "index.theme")))
                themes.push_back(theme);
    return themes;
}

OptimizationInspection IconCacheTask::inspect() const {
    if (!env().onMac()) {
        const std::string name = toolName(env().tools.gtkUpdateIconCache);
        if (!env().locate(env().tools.gtkUpdateIconCache))
            return OptimizationInspection::unavailable(OptimizationInspection::missingTool(name), kDash, 0);
        if (!userIconThemes().empty()) return OptimizationInspection::ok(name, 1);
        return OptimizationInspection::skip(OptimizationSkipReason::notApplicable, kDash, 0);
    }
    // The Mac branch checks nothing, as it only restarts two system processes.
    return OptimizationInspection::ok("Dock + Finder", 1);
}

OptimizationResult IconCacheTask::execute() const {
    Steps steps{*env().runner, {}};
    if (!env().onMac()) {
        const auto tool = env().locate(env().tools.gtkUpdateIconCache);
        const auto themes = userIconThemes();
        if (!tool || themes.empty()) return skipped("N/A");
        // One run for each theme. A theme that fails does not stop the rest, but its failure
        // becomes the task's result. The -f flag rebuilds a cache even if it looks up to date.
        for (const auto& theme : themes)
            steps.run(*tool, {"-f", "-t", theme}, 30);
    } else {
        // The system starts both again by itself, and they load their icons anew.
        steps.run(env().tools.killall, {"Dock"}, 5);
        steps.run(env().tools.killall, {"Finder"}, 5);
    }
    return steps.failure.empty() ? completed() : failed(steps.failure);
}

// MARK: memory

int FlushMemoryTask::pressureLevel() const {
    // Without a reader, a reading or a known level the answer is 1, which is below the limit in
    // inspect(), so unknown pressure never offers the task.
    if (!env().memory) return 1;
    const auto reading = env().memory->read();
    if (!reading || !reading->pressureLevel) return 1;
    return *reading->pressureLevel;
}

OptimizationInspection FlushMemoryTask::inspect() const {
    const int level = pressureLevel();
    std::string detail = "Pressure " + std::to_string(level) + "/4";
    // Only the purge tool frees memory. Without it (there is none for an ordinary user here: dropping the
    // kernel's caches takes administrator rights) the task can never run.
    if (!env().locate(env().tools.purge)) {
        // The reason differs by platform: on the Mac the tool is named as missing, elsewhere the
        // text speaks of administrator rights.
        std::string why = env().onMac() ? OptimizationInspection::missingTool(toolName(env().tools.purge))
                                        : L10n::tr("mem.releaseHintNeedsAdmin");
        return OptimizationInspection::unavailable(std::move(why), std::move(detail), 0);
    }
    // Level 1 gives "Pressure 1/4" and a skip, level 2 or more makes the task applicable.
    if (level >= 2) return OptimizationInspection::ok(std::move(detail), 1);
    return OptimizationInspection::skip(OptimizationSkipReason::notApplicable, std::move(detail), 0);
}

// Pressure is not read again here: once started, the task purges even if the level has dropped
// since inspect().
OptimizationResult FlushMemoryTask::execute() const {
    // Dropping the system's caches needs administrator rights everywhere but where purge is at hand.
    if (!env().locate(env().tools.purge)) return skipped(label(OptimizationSkipReason::permissionDenied));
    Steps steps{*env().runner, {}};
    steps.run(env().tools.purge, {}, 5);
    return steps.failure.empty() ? completed() : failed(steps.failure);
}

// MARK: network lease

std::string DHCPLeaseTask::interfaceFromRouteOutput(std::string_view output) {
    // The first line with a name wins: "  interface: en1" gives "en1". The callback can't end the
    // walk over the lines, so once a name is found it returns at once for the rest.
    std::string found;
    forEachLine(output, [&](std::string_view line) {
        if (!found.empty()) return;
        line = trim(line, " \t");
        constexpr std::string_view key = "interface:";
        if (!line.starts_with(key)) return;
        line = trim(line.substr(key.size()), " \t");
        // A line with the key but no name is passed over, and the search goes on.
        if (!line.empty()) found = std::string(line);
    });
    // Output without an interface falls back to "en0", so the caller always has a name to work
    // with.
    return found.empty() ? "en0" : found;
}

// Takes the word after "dev" in the first line that has one: "default via gw dev eth0 proto dhcp"
// gives "eth0". There is no fallback name here, and execute() turns an empty result into a
// failure.
std::optional<std::string> DHCPLeaseTask::interfaceFromIpRoute(std::string_view output) {
    std::optional<std::string> found;
    forEachLine(output, [&](std::string_view line) {
        if (found) return;
        const auto fields = splitFields(line);
        // Written as i + 1 < size so that a "dev" at the end of a line is not read past, and so
        // that a line without fields does not wrap the unsigned size.
        for (size_t i = 0; i + 1 < fields.size(); ++i)
            if (fields[i] == "dev") {
                found = std::string(fields[i + 1]);
                return;
            }
    });
    return found;
}

namespace {

// nmcli is preferred when both are there; inspect() and execute() share this choice.
std::optional<std::string> renewalTool(const MaintenanceEnvironment& env) {
    if (auto t = env.locate(env.tools.nmcli)) return t;
    return env.locate(env.tools.networkctl);
}

} // namespace

OptimizationInspection DHCPLeaseTask::inspect() const {
    if (!env().onMac()) {
        const auto tool = renewalTool(env());
        // ip comes first because execute() must learn the interface from it before any renewal
        // tool is of use.
        if (!env().locate(env().tools.ip))
            return OptimizationInspection::unavailable(
                OptimizationInspection::missingTool(toolName(env().tools.ip)), kDash, 1);
        if (!tool)
            return OptimizationInspection::unavailable(
                OptimizationInspection::missingTool(toolName(env().tools.nmcli) + " / " +
                                                    toolName(env().tools.networkctl)),
                kDash, 1);
        return OptimizationInspection::ok(toolName(*tool), 1);
    }
    if (env().locate(env().tools.ifconfig)) return OptimizationInspection::ok("Wi-Fi + Ethernet", 1);
    return OptimizationInspection::unavailable(OptimizationInspection::missingTool("ifconfig"),
                                               "Wi-Fi + Ethernet", 1);
}

// Each step needs the one before it, so the first failure returns at once instead of being
// collected in Steps. Success names the interface, as in "OK (eth0)".
OptimizationResult DHCPLeaseTask::execute() const {
    CommandRunner& runner = *env().runner;
    if (!env().onMac()) {
        const auto ip = env().locate(env().tools.ip);
        const auto tool = renewalTool(env());
        if (!ip || !tool) return skipped("N/A");
        // The -o flag puts each route on a single line, which the line-by-line parser relies on.
        const ToolStep route = runTool(runner, *ip, {"-o", "route", "show", "default"}, 3);
        if (!route.succeeded) return failed(route.failure);
        const auto iface = interfaceFromIpRoute(route.output);
        if (!iface) return failed(L10n::tr("opt.failure.noRoute"));
        // The tools word the request differently, so the arguments follow from the tool's name;
        // the interface is passed to both.
        const bool nmcli = toolName(*tool) == toolName(env().tools.nmcli);
        const ToolStep renew = nmcli ? runTool(runner, *tool, {"device", "reapply", *iface}, 10)
                                     : runTool(runner, *tool, {"renew", *iface}, 10);
        if (!renew.succeeded) return failed(renew.failure);
        return completed("OK (" + *iface + ")");
    }
    // Stays in place if the route command gives no output to parse, so here, unlike in the branch
    // above, an unknown route does not fail the task.
    std::string iface = "en0";
    if (auto out = runner.run(env().tools.route, {"-n", "get", "default"}, 3))
        iface = interfaceFromRouteOutput(*out);
    const ToolStep renew = runTool(runner, env().tools.ipconfig, {"set", iface, "DHCP"}, 10);
    if (!renew.succeeded) return failed(renew.failure);
    return completed("OK (" + iface + ")");
}

} // namespace nerul
