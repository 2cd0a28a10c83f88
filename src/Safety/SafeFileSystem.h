#pragma once
// The one audited way to remove an item: the path-safety gate is asked once more, then the item is moved
// to the Trash or deleted. The removal service (RemovalService) re-validates the item's identity first;
// the safe file system does not compare identities itself.

#include "Core/AppError.h"
#include "Core/Expected.h"
#include "Core/ItemAnchor.h"
#include "Platform/TrashService.h"
#include "Safety/PathSafetyValidator.h"

#include <memory>
#include <string>

namespace nerul {

class SafeFileSystem {
public:
    virtual ~SafeFileSystem() = default;
    /// Moves the item `item` names to the Trash, relative to its open folder: where it went in the Trash,
    /// and where it really was (its folder's path at the move and its name).
    virtual Expected<TrashService::Moved, AppError> moveToTrash(const ItemAnchor& item) const = 0;
    /// Removes the item `item` names for good, relative to its open folder (a folder with everything in
    /// it; a link itself, not its target). Returns where it really was.
    virtual Expected<std::string, AppError> deleteItem(const ItemAnchor& item) const = 0;

    /// The same for the item at `path`, anchored first (ItemAnchor::open). Returns the item's path in the
    /// Trash.
    Expected<std::string, AppError> moveToTrash(const std::string& path) const;
    Expected<void, AppError> deleteItem(const std::string& path) const;
};

class DefaultSafeFileSystem final : public SafeFileSystem {
public:
    /// Moves to the Trash through `trash`; without one every move to the Trash fails.
    DefaultSafeFileSystem(PathSafetyValidator validator, std::shared_ptr<TrashService> trash);

    const PathSafetyValidator& validator() const { return validator_; }

    using SafeFileSystem::deleteItem;
    using SafeFileSystem::moveToTrash;
    /// The gate judges where the item really is now (its open folder's path and its name). Refused:
    /// AppError::protectedPath with that path made canonical; nothing is touched. Otherwise the Trash's
    /// own error, if any, passes through unchanged.
    Expected<TrashService::Moved, AppError> moveToTrash(const ItemAnchor& item) const override;
    /// Refused by the gate: AppError::protectedPath as above. The removal walks the tree through open
    /// folders, never follows links and never enters another mounted file system; it goes on past an
    /// entry it cannot remove and then fails with the first error.
    Expected<std::string, AppError> deleteItem(const ItemAnchor& item) const override;

private:
    /// Where the item is now, when the gate lets it go.
    Expected<std::string, AppError> preflight(const ItemAnchor& item) const;

    PathSafetyValidator validator_;
    std::shared_ptr<TrashService> trash_;
};

} // namespace nerul
