/*
 * Plans and carries out the removal of an application with its data. makePlan() sorts what the
 * residual scanner finds into items to delete and items to leave; execute() passes the first list
 * to RemovalService, with a check that holds back items of running applications and sends a
 * Flatpak deployment to its own tool. The outcomes then become the caller's result and one journal
 * record. Outcomes are tied to plan items by position, so the request must keep the order of
 * plan.deletable.
 */
#include "Applications/UninstallEngine.h"

#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"
#include "Safety/RemovalService.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace nerul {

namespace {

/// The tool's own reason: the last line it printed on standard error (or standard output).
std::string toolReason(const ShellResult& r) {
    // Searched from the end, skipping blank lines; standard output counts only when standard error
    // has no text. With neither, the way the process ended is the reason.
    for (const std::string* text : {&r.errorOutput, &r.output}) {
        const auto lines = splitLines(*text);
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (auto line = trim(*it); !line.empty()) return std::string(line);
    }
    if (r.timedOut) return "timed out";
    return r.exitStatus ? "exit status " + std::to_string(*r.exitStatus) : "terminated by a signal";
}

} // namespace

UninstallEngine::UninstallEngine(AppResidualScanner scanner, std::shared_ptr<const SafetyPlatform> platform,
                                 Services services)
    : scanner_(std::move(scanner)), platform_(std::move(platform)), s_(std::move(services)) {
    // Tests the member, because the parameter has already been moved from.
    if (!platform_) throw std::logic_error("UninstallEngine made without a safety platform");
}

std::string UninstallEngine::summary(const std::string& id, int removed) {
    return "uninstall: " + id + " " + std::to_string(removed) + " removed";
}

// A system application gets an empty plan, so nothing of it is offered for deletion. The
// application itself is added to the known ones when the caller's list lacks it, before the scan
// uses that list.
UninstallPlan UninstallEngine::makePlan(const AppRecord& app, const std::map<std::string, int>& groupRefs,
                                        const std::vector<AppRecord>& installedApps) const {
    UninstallPlan plan{app, {}, {}, {}, 0};
    if (app.systemApp) return plan;
    std::vector<AppRecord> known = installedApps;
    if (std::find(known.begin(), known.end(), app) == known.end()) known.push_back(app);
    const std::optional<std::string> bundle =
        app.bundleURL.empty() ? std::nullopt : std::optional<std::string>(app.bundleURL);
    for (ResidualItem& item : scanner_.scan(app.id, bundle, groupRefs, known)) {
        // Copied before the moves below empty the item: a leftover is listed here and again under
        // deletable or shared.
        if (item.kind == ResidualKind::leftovers) plan.leftovers.push_back(item);
        if (item.classification == ResidualClassification::own) {
            plan.totalDeletable += item.size;
            plan.deletable.push_back(std::move(item));
        } else {
            plan.shared.push_back(std::move(item));
        }
    }
    return plan;
}

Expected<CleanResult, CleanRuleError>
UninstallEngine::execute(const UninstallPlan& plan, const Progress& progress, std::stop_token stop) const {
    std::unordered_set<std::string> running;
    for (const auto& a : s_.processes->applications().list())
        if (a.bundleIdentifier) running.insert(*a.bundleIdentifier);
    // No application and no process at all means the process list could not be had, since this
    // program is itself a process. Nothing is removed then, as running owners could not be
    // recognised.
    if (running.empty() && !s_.processes->hasAnyProcess())
        return unexpected(CleanRuleError::skip(L10n::tr("clean.protectReason.inUse")));

    const bool flatpak = plan.app.source == AppSource::flatpak;
    RemovalService::Request request;
    for (const ResidualItem& item : plan.deletable)
        request.items.push_back({item.url, item.identity, item.size});
    request.progress = progress;
    request.stop = std::move(stop);
    request.preCheck = [&](std::size_t index, const RemovalItem&) -> std::optional<RemovalOutcome> {
        const ResidualItem& item = plan.deletable[index];
        // Set membership: an owner is never read as a pattern.
        if (running.count(item.owner)) return RemovalOutcome::skipped(L10n::tr("clean.protectReason.inUse"));
        if (!(flatpak && item.kind == ResidualKind::application && item.url == plan.app.bundleURL))
            return std::nullopt;
        // The Flatpak deployment belongs to the flatpak tool, never to the Trash.
        auto ran = s_.runner->execute(s_.paths.flatpak,
                                      {"uninstall", "--noninteractive",
                                       plan.app.flatpakUserInstallation ? "--user" : "--system", plan.app.id},
                                      300.0);
        if (!ran) return RemovalOutcome::failed(ran.error().errorDescription());
        // exitStatus is optional, and an empty one differs from 0, so a tool that ended without a
        // status counts as failed too.
        if (ran->exitStatus != 0)
            return RemovalOutcome::failed(formatText(L10n::tr("error.io"), {toolReason(*ran)}));
        return RemovalOutcome::removed();
    };
    const RemovalService service(*platform_, s_.clock);
    RemovalReport report = service.run(request);

    CleanResult result;
    for (std::size_t i = 0; i < report.outcomes.size(); ++i) {
        addToResult(result, FSUtil::lastPathComponent(plan.deletable[i].url), report.outcomes[i]);
    }
    result.removedCount = report.removed;
    result.freedBytes = report.bytes;

    // An application that is still where it was has not been uninstalled, whatever its data did.
    if (!report.cancelled && !plan.app.systemApp && !plan.app.bundleURL.empty() &&
        FSUtil::itemExists(plan.app.bundleURL)) {
        const std::string label = FSUtil::lastPathComponent(plan.app.bundleURL);
        auto named = [&](const std::vector<CleanResult::SkipEntry>& list) {
            return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.label == label; });
        };
        // An application already listed with a reason is not reported a second time.
        if (!named(result.skipped) && !named(result.failed) && !named(result.changedBeforeExecution)) {
            const std::string reason = formatText(L10n::tr("error.io"), {plan.app.bundleURL});
            result.failed.push_back({label, reason});
            // Added to the report as well as the result, so the journal record carries the same
            // failure. Outcomes may now outnumber plan.deletable, so this must follow the loop
            // that pairs them by index.
            report.outcomes.push_back(RemovalOutcome::failed(reason));
            ++report.total;
        }
    }

    // A run stopped before anything went leaves no record: nothing changed.
    if (!report.cancelled || report.removed > 0)
        service.journal(report, {OperationType::uninstall,
                                 [&](const RemovalReport& r) { return summary(plan.app.id, r.removed); }});
    // Comes after the journal call, so a stopped run that removed something is still recorded,
    // though the caller gets the cancellation and not the partial counts.
    if (report.cancelled) return unexpected(CleanRuleError::cancelled());
    return result;
}

} // namespace nerul
