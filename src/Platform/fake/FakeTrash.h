#pragma once
// A Trash for tests: items are renamed into one folder (same file system as the fixture), every move is
// recorded, and a failure can be set for the next calls.

#include "Platform/TrashService.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nerul {

class FakeTrash final : public TrashService {
public:
    /// `folder` is created when missing.
    explicit FakeTrash(std::string folder);

    using TrashService::moveToTrash;
    /// Renamed from the item's open folder; the original is the folder's real path and the name.
    Expected<Moved, AppError> moveToTrash(const ItemAnchor& item) override;
    Expected<void, AppError> restore(const std::string& trashedPath, const std::string& destination) override;
    /// The original path of the latest move to `trashedPath`.
    std::optional<std::string> recordedOriginalPath(const std::string& trashedPath) const override;

    /// Every following call fails with `error` (none: calls work again).
    void setFailure(std::optional<AppError> error);
    /// Moves of items with one of these names fail with "Permission denied", as a Trash on a folder the
    /// user may not write does (empty: every move works).
    void refuseNames(std::vector<std::string> names);
    /// (original path, path in the Trash) of every successful move, in order.
    std::vector<std::pair<std::string, std::string>> moves() const;
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    mutable std::mutex m_;
    std::optional<AppError> failure_;
    std::vector<std::string> refusedNames_;
    std::vector<std::pair<std::string, std::string>> moves_;
};

} // namespace nerul
