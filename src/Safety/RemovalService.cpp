/*
 * Turns a list of found items into removals and a report. For each item, run asks for a stop,
 * reports progress, lets the caller's pre-check settle it, and otherwise hands it to removeOne,
 * which opens the item's folder, validates through that anchor and removes through the same
 * anchor. The outcomes gather in one RemovalReport, from which the verdict and the journal record
 * are derived. The service's own methods are const and keep no state between runs.
 */
#include "Safety/RemovalService.h"

#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/Uuid.h"
#include "Safety/SafetyPlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace nerul {

int RemovalReport::count(RemovalStatus status) const {
    return static_cast<int>(std::count_if(outcomes.begin(), outcomes.end(),
                                          [&](const RemovalOutcome& o) { return o.status == status; }));
}

OperationOutcome RemovalReport::outcome() const {
    if (cancelled) return OperationOutcome::cancelled;
    // Items skipped and items changed weigh the same in the verdict: 3 removed, 1 skipped and 1
    // changed call removalVerdict(3, 2, 0).
    const auto leftAlone =
        static_cast<std::size_t>(count(RemovalStatus::skipped) + count(RemovalStatus::changed));
    switch (removalVerdict(removed, leftAlone, static_cast<std::size_t>(count(RemovalStatus::failed)))) {
    case RemovalVerdict::completed:
        return OperationOutcome::completed;
    case RemovalVerdict::partial:
        return OperationOutcome::partial;
    case RemovalVerdict::failed:
        return OperationOutcome::failed;
    }
    return OperationOutcome::failed;
}

RemovalService::RemovalService(ExecutionValidator executor, std::shared_ptr<const SafeFileSystem> fs,
                               std::shared_ptr<OperationJournal> journal, std::shared_ptr<Clock> clock)
    : executor_(std::move(executor)), fs_(std::move(fs)), journal_(std::move(journal)),
      clock_(std::move(clock)) {
    // Tests the member, because the parameter has already been moved from. The delegating
    // constructor below gets the same check.
    if (!journal_) throw std::logic_error("RemovalService made without a journal");
}

RemovalService::RemovalService(const SafetyPlatform& platform, std::shared_ptr<Clock> clock)
    : RemovalService(platform.executor, platform.fs, platform.journal.actor, std::move(clock)) {}

RemovalOutcome RemovalService::removeOne(const RemovalItem& item, DeletionMode mode) const {
    const std::string name = FSUtil::lastPathComponent(item.path);
    const auto changed = [&] {
        return RemovalOutcome::changed(formatText(L10n::tr("error.revalidation"), {name}));
    };
    // Opened before any check, so that validation and removal refer to the same open folder even
    // if the path is redirected in between.
    auto anchored = ItemAnchor::open(item.path);
    if (!anchored) {
        switch (anchored.error()) {
        case ENOENT:
            return RemovalOutcome::skipped(L10n::tr("clean.result.missing"));
        case ELOOP:   // a folder on the way is a link now
        case ENOTDIR: // or no folder at all
            return changed();
        default:
            return RemovalOutcome::failed(
                AppError::ioFailure("\u201c" + name + "\u201d: " + std::strerror(anchored.error()))
                    .errorDescription());
        }
    }
    const ItemAnchor& anchor = *anchored;
    using R = ExecutionValidator::Revalidation;
    switch (executor_.validate(anchor, item.identity)) {
    case R::ok:
        break;
    case R::missing:
        return RemovalOutcome::skipped(L10n::tr("clean.result.missing"));
    case R::notAllowed: {
        RemovalOutcome refused = RemovalOutcome::skipped(formatText(L10n::tr("error.protected"), {name}));
        // validate only says that the gate refused, so the gate is asked again for its reason, on
        // the item's present path or, if that can't be told, on the recorded one.
        refused.gateReason = executor_.safety().evaluate(anchor.currentPath().value_or(item.path)).reason;
        return refused;
    }
    case R::databaseInUse:
        return RemovalOutcome::skipped(L10n::tr("clean.protectReason.inUse"));
    case R::identityChanged:
    case R::typeChanged:
    case R::contentChanged:
        return changed();
    }
    if (mode == DeletionMode::trash) {
        auto moved = fs_->moveToTrash(anchor);
        if (!moved) return RemovalOutcome::failed(moved.error().errorDescription());
        return RemovalOutcome::removed(std::move(moved->trashPath), std::move(moved->originalPath));
    }
    // Reached only after validation returned ok and for a mode other than trash. The outcome
    // carries no Trash path, only the place the item left.
    auto deleted = fs_->deleteItem(anchor);
    if (!deleted) return RemovalOutcome::failed(deleted.error().errorDescription());
    return RemovalOutcome::removed(std::nullopt, std::move(*deleted));
}

RemovalReport RemovalService::run(const Request& request) const {
    RemovalReport report;
    report.startTime = clock_->now();
    report.total = request.items.size();
    const int total = static_cast<int>(request.items.size());
    for (std::size_t i = 0; i < request.items.size(); ++i) {
        // Asked before the item is touched: a stop seen at index 2 of 5 leaves two outcomes while
        // total stays 5.
        if (request.stop.stop_requested()) {
            report.cancelled = true;
            break;
        }
        // The index equals the number of items done: three items report 0, 1 and 2 of 3 here, and
        // 3 of 3 after the loop.
        if (request.progress) request.progress(static_cast<int>(i), total);
        const RemovalItem& item = request.items[i];
        std::optional<RemovalOutcome> settled;
        if (request.preCheck) settled = request.preCheck(i, item);
        // An outcome from the pre-check replaces removeOne entirely, so neither the gate nor the
        // identity check runs for that item here.
        RemovalOutcome outcome = settled ? std::move(*settled) : removeOne(item, request.mode);
        if (outcome.status == RemovalStatus::removed) {
            ++report.removed;
            // Adds the size recorded in the request, not a fresh measurement; a removal carried
            // out by the pre-check counts too.
            report.bytes += item.size;
        }
        report.outcomes.push_back(std::move(outcome));
    }
    // A stop requested during the last item comes too late to be seen by the loop, so that run
    // still counts as finished.
    if (!report.cancelled && request.progress) request.progress(total, total);
    if (request.journaling) journal(report, *request.journaling);
    return report;
}

OperationRecord RemovalService::journal(const RemovalReport& report, const Journaling& journaling) const {
    OperationRecord record;
    record.id = Uuid::make();
    record.startTime = report.startTime;
    // Taken when the record is made, so a caller that journals later includes the time of its own
    // work.
    record.endTime = clock_->now();
    record.type = journaling.type;
    record.targetCount = report.removed;
    record.totalBytes = report.bytes;
    record.result = report.outcome();
    // Calling an empty std::function would throw, hence the test here and for the error text.
    record.summary = journaling.summary ? journaling.summary(report) : std::string();
    if (journaling.error) record.error = journaling.error(report);
    journal_->append(record);
    return record;
}

void addToResult(CleanResult& result, const std::string& label, const RemovalOutcome& outcome) {
    switch (outcome.status) {
    case RemovalStatus::removed:
        break;
    case RemovalStatus::skipped:
        result.skipped.push_back({label, outcome.reason});
        break;
    case RemovalStatus::changed:
        result.changedBeforeExecution.push_back({label, outcome.reason});
        break;
    case RemovalStatus::failed:
        result.failed.push_back({label, outcome.reason});
        break;
    }
}

} // namespace nerul
