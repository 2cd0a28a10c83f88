#include "Applications/UninstallEngine.h"

#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"

#include <algorithm>
#include <unordered_set>

namespace nerul {

namespace {

/// The tool's own reason: the last line it printed on standard error (or standard output).
std::string toolReason(const ShellResult& r) {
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
    if (!platform_) platform_ = std::make_shared<SafetyPlatform>(SafetyScope::uninstall);
    if (!s_.runner) s_.runner = CommandRunner::system();
    if (!s_.processes) s_.processes = std::shared_ptr<const ProcessSnapshot>(&ProcessSnapshot::system(), [](auto*) {});
    if (!s_.clock) s_.clock = Clock::system();
}

std::string UninstallEngine::summary(const std::string& id, int removed) {
    return "uninstall: " + id + " " + std::to_string(removed) + " removed";
}

UninstallPlan UninstallEngine::makePlan(const AppRecord& app, const std::map<std::string, int>& groupRefs,
                                        const std::vector<AppRecord>& installedApps) const {
    UninstallPlan plan{app, {}, {}, {}, 0};
    if (app.systemApp) return plan;
    std::vector<AppRecord> known = installedApps;
    if (std::find(known.begin(), known.end(), app) == known.end()) known.push_back(app);
    const std::optional<std::string> bundle =
        app.bundleURL.empty() ? std::nullopt : std::optional<std::string>(app.bundleURL);
    for (ResidualItem& item : scanner_.scan(app.id, bundle, groupRefs, known)) {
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

Expected<CleanResult, CleanRuleError> UninstallEngine::execute(const UninstallPlan& plan, const Progress& progress,
                                                               std::stop_token stop) const {
    const Date start = s_.clock->now();
    std::unordered_set<std::string> running;
    for (const auto& a : s_.processes->applications().list())
        if (a.bundleIdentifier) running.insert(*a.bundleIdentifier);
    if (running.empty() && !s_.processes->hasAnyProcess())
        return unexpected(CleanRuleError::skip(L10n::tr("clean.protectReason.inUse")));

    CleanResult result;
    const int n = static_cast<int>(plan.deletable.size());
    const bool flatpak = plan.app.source == AppSource::flatpak;
    bool cancelled = false;
    for (int i = 0; i < n; ++i) {
        if (stop.stop_requested()) {
            cancelled = true;
            break;
        }
        if (progress) progress(i, n);
        const ResidualItem& item = plan.deletable[static_cast<size_t>(i)];
        const std::string label = FSUtil::lastPathComponent(item.url);
        // Set membership: an owner is never read as a pattern.
        if (running.count(item.owner)) {
            result.skipped.push_back({label, L10n::tr("clean.protectReason.inUse")});
            continue;
        }
        if (flatpak && item.kind == ResidualKind::application && item.url == plan.app.bundleURL) {
            // The Flatpak deployment belongs to the flatpak tool, never to the Trash.
            auto ran = s_.runner->execute(
                s_.paths.flatpak,
                {"uninstall", "--noninteractive", plan.app.flatpakUserInstallation ? "--user" : "--system",
                 plan.app.id},
                300.0);
            if (!ran) {
                result.failed.push_back({label, ran.error().errorDescription()});
            } else if (ran->exitStatus != 0) {
                result.failed.push_back({label, formatText(L10n::tr("error.io"), {toolReason(*ran)})});
            } else {
                result.freedBytes += item.size;
                ++result.removedCount;
            }
            continue;
        }
        switch (platform_->executor.validate(item.url, item.identity)) {
        case ExecutionValidator::Revalidation::ok: break;
        case ExecutionValidator::Revalidation::typeChanged:
        case ExecutionValidator::Revalidation::identityChanged:
            result.changedBeforeExecution.push_back({label, formatText(L10n::tr("error.revalidation"), {label})});
            continue;
        case ExecutionValidator::Revalidation::missing:
            result.skipped.push_back({label, formatText(L10n::tr("error.io"), {label})});
            continue;
        case ExecutionValidator::Revalidation::notAllowed:
            result.skipped.push_back({label, formatText(L10n::tr("error.protected"), {label})});
            continue;
        case ExecutionValidator::Revalidation::databaseInUse:
            result.skipped.push_back({label, L10n::tr("clean.protectReason.inUse")});
            continue;
        }
        auto moved = platform_->fs->moveToTrash(item.url);
        if (!moved) {
            result.failed.push_back({label, moved.error().errorDescription()});
            continue;
        }
        result.freedBytes += item.size;
        ++result.removedCount;
    }
    if (!cancelled && progress) progress(n, n);

    // An application that is still where it was has not been uninstalled, whatever its data did.
    if (!cancelled && !plan.app.systemApp && !plan.app.bundleURL.empty() && FSUtil::itemExists(plan.app.bundleURL)) {
        const std::string label = FSUtil::lastPathComponent(plan.app.bundleURL);
        auto named = [&](const std::vector<CleanResult::SkipEntry>& list) {
            return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.label == label; });
        };
        if (!named(result.skipped) && !named(result.failed) && !named(result.changedBeforeExecution))
            result.failed.push_back({label, formatText(L10n::tr("error.io"), {plan.app.bundleURL})});
    }

    if (!cancelled || result.removedCount > 0) {
        OperationRecord record;
        record.id = Uuid::make();
        record.startTime = start;
        record.endTime = s_.clock->now();
        record.type = OperationType::uninstall;
        record.targetCount = result.removedCount;
        record.totalBytes = result.freedBytes;
        const bool anyLeft =
            !result.skipped.empty() || !result.failed.empty() || !result.changedBeforeExecution.empty();
        record.result = cancelled ? OperationOutcome::cancelled
                        : anyLeft ? OperationOutcome::partial
                                  : OperationOutcome::completed;
        record.summary = summary(plan.app.id, result.removedCount);
        (s_.journal ? s_.journal : OperationJournal::sharedPtr())->append(record);
    }
    if (cancelled) return unexpected(CleanRuleError::cancelled());
    return result;
}

} // namespace nerul
