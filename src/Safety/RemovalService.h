#pragma once
// The one way every part of the program removes what it found: each item, in order, passes the caller's
// own test (a running owner, say), then the path-safety gate and the identity recorded when it was found
// (ExecutionValidator), and only then goes to the Trash or is deleted for good through the safe file
// system. Each item ends removed, skipped with a reason, changed since it was found, or failed with a
// reason; the bytes of what went are tallied. A stop request is honoured between items: what was done
// stays done. A run that journals appends one record at its end, stamped by the service's clock, with the
// caller's kind and summary and the same outcome rule for every caller: cancelled when stopped, otherwise
// the removal verdict of CleanResult.h (completed when every item went, failed only when nothing went and
// a removal failed, partial in between, also when nothing went because every item was left alone).

#include "Core/CleanResult.h"
#include "Core/Clock.h"
#include "Core/FileItem.h"
#include "Safety/ExecutionValidator.h"
#include "Safety/OperationJournal.h"
#include "Safety/OperationRecord.h"
#include "Safety/SafeFileSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace nerul {

class SafetyPlatform;

/// One thing to remove: where it is, what it was when it was found, and the bytes it frees.
struct RemovalItem {
    std::string path;
    FileIdentity identity;
    std::int64_t size = 0;
};

enum class RemovalStatus {
    removed, ///< moved to the Trash or deleted
    skipped, ///< left alone for `reason` (gone, refused by the gate, in use, the caller's own test)
    changed, ///< no longer the object that was found; left alone
    failed,  ///< the removal itself failed for `reason`
};

struct RemovalOutcome {
    RemovalStatus status = RemovalStatus::removed;
    /// In the interface language; empty for a removal.
    std::string reason;
    /// Where the item went in the Trash; none when it was deleted or not removed.
    std::optional<std::string> trashPath;
    /// The gate's own reason, when the gate refused the item.
    std::optional<ProtectReason> gateReason = std::nullopt;
    /// Where a removed item really was when it went: the real path of the folder it left and its name
    /// (the item's path as given may have led elsewhere by then). None when the caller removed it itself.
    std::optional<std::string> originalPath = std::nullopt;

    static RemovalOutcome removed(std::optional<std::string> trashPath = std::nullopt,
                                  std::optional<std::string> originalPath = std::nullopt) {
        return {RemovalStatus::removed, {}, std::move(trashPath), std::nullopt, std::move(originalPath)};
    }
    static RemovalOutcome skipped(std::string reason) {
        return {RemovalStatus::skipped, std::move(reason), {}};
    }
    static RemovalOutcome changed(std::string reason) {
        return {RemovalStatus::changed, std::move(reason), {}};
    }
    static RemovalOutcome failed(std::string reason) {
        return {RemovalStatus::failed, std::move(reason), {}};
    }
};

/// What a run did.
struct RemovalReport {
    /// One per item handled, in the items' order; the items after a stop have none.
    std::vector<RemovalOutcome> outcomes;
    /// The number of items the run was given.
    std::size_t total = 0;
    int removed = 0;
    std::int64_t bytes = 0;
    bool cancelled = false;
    Date startTime;

    int count(RemovalStatus status) const;
    /// The outcome rule (see above).
    OperationOutcome outcome() const;
};

/// Files one item's outcome under `label` in a clean's result lists (a removal adds to none of them;
/// the counts and bytes come from the report).
void addToResult(CleanResult& result, const std::string& label, const RemovalOutcome& outcome);

class RemovalService {
public:
    /// (items done, items in total); called on the running thread before each item, and once with
    /// (total, total) when the run was not stopped.
    using Progress = std::function<void(int done, int total)>;
    /// The caller's test of one item before the gate (its index and the item): none lets it go on; an
    /// outcome settles it: a skip with the caller's reason, or a removal the caller carried out itself.
    using PreCheck = std::function<std::optional<RemovalOutcome>(std::size_t index, const RemovalItem& item)>;

    /// The journal record a run appends.
    struct Journaling {
        OperationType type = OperationType::clean;
        /// The record's summary, from the finished report.
        std::function<std::string(const RemovalReport&)> summary;
        /// The record's error text, from the finished report; empty: none.
        std::function<std::optional<std::string>(const RemovalReport&)> error = {};
    };

    struct Request {
        std::vector<RemovalItem> items;
        DeletionMode mode = DeletionMode::trash;
        PreCheck preCheck;
        Progress progress;
        std::stop_token stop;
        /// None: the run leaves no journal record (its caller journals the larger task it belongs to).
        std::optional<Journaling> journaling;
    };

    /// `executor` checks gate and identity, `fs` removes, `journal` takes the runs' records, `clock` stamps
    /// them; a service made without a journal throws std::logic_error.
    RemovalService(ExecutionValidator executor, std::shared_ptr<const SafeFileSystem> fs,
                   std::shared_ptr<OperationJournal> journal, std::shared_ptr<Clock> clock);
    /// The platform's safety chain and journal.
    RemovalService(const SafetyPlatform& platform, std::shared_ptr<Clock> clock);

    /// Handles the items one by one and journals the run when asked. Call it off the GUI thread: the
    /// checks and moves block.
    RemovalReport run(const Request& request) const;

    /// Appends the record of a finished report (for a caller that adds outcomes of its own after `run`
    /// without journaling) and returns it.
    OperationRecord journal(const RemovalReport& report, const Journaling& journaling) const;

    /// One item's fate, without a pre-check, journal or tally. The item's folder is opened once, without
    /// following links, and the checks and the removal all act through it: an item whose folder has turned
    /// into a link since, or that is no longer the object recorded, is left alone as changed.
    RemovalOutcome removeOne(const RemovalItem& item, DeletionMode mode) const;

private:
    ExecutionValidator executor_;
    std::shared_ptr<const SafeFileSystem> fs_;
    std::shared_ptr<OperationJournal> journal_;
    std::shared_ptr<Clock> clock_;
};

} // namespace nerul
