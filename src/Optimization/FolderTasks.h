#pragma once
// The maintenance tasks that clear a folder by moving its direct children, one by one, to the Trash
// through the removal service (the path-safety gate and the identity each child had when the folder was
// listed): the user's caches (and their Linux place, $XDG_CACHE_HOME), the font daemon's cache, old saved
// window states and Xcode's build products. Nothing is deleted for good. The moves leave no journal record
// of their own: the maintenance run they belong to is journaled as a whole.

#include "Optimization/OptimizationTask.h"

#include <functional>
#include <set>

namespace nerul {

/// What one clearing run did. Skipped children were kept on purpose (held back by the task, protected by
/// the gate, in use, changed since the listing, gone); failed ones should have gone and did not (the
/// Trash or the file system refused them).
struct FolderClearing {
    std::int64_t moved = 0;
    std::int64_t skipped = 0;
    std::int64_t failed = 0;
    /// The size of what went to the Trash.
    std::int64_t bytes = 0;
    /// Why the first failed child did not go; empty when none failed.
    std::string failure;

    FolderClearing& operator+=(const FolderClearing& other);
};

/// Moves each child of `folder` that `keep` does not hold back. Links are never moved (the listing leaves
/// them out).
FolderClearing clearFolder(const RemovalService& service, const std::string& folder,
                           const std::function<bool(const std::string& child)>& keep);

/// A clearing task's result: completed with `whenClean` when no removal failed; failed when removals
/// failed and none went; partial when some went and some failed. The message then counts what went,
/// what was kept (always with `withSkipped`, else when some was), what failed and why the first failed.
OptimizationResult clearingResult(const OptimizationTask& task, const FolderClearing& counts,
                                  std::string whenClean, bool withSkipped);

/// The number of children of a folder ("—" and 0 for none) as a folder task's inspection.
OptimizationInspection inspectFolders(const std::vector<std::string>& folders, bool requireDirectory);

/// "12 items, 3 Skipped" in the interface language.
std::string movedAndSkippedMessage(const FolderClearing& counts);

class CacheMaintenanceTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;
    /// ~/Library/Caches, then $XDG_CACHE_HOME where it is known.
    std::vector<std::string> folders() const;
    /// The folders the task clears on this machine, as its description names them: $XDG_CACHE_HOME where
    /// it is known, then ~/Library/Caches where that folder exists (or where it is the only place known).
    std::vector<std::string> describedFolders() const;
    /// "Moves the cache folders in ~/.cache …", naming `describedFolders` as the home sees them now.
    std::string detail() const override;
};

class FontCacheTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;
};

class SavedStateTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;
    static constexpr double maximumAgeSeconds = 604800;
};

class DerivedDataTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;
};

} // namespace nerul
