#pragma once
// The one audited way to remove an item: the path-safety gate is asked once more, then the item is moved
// to the Trash or deleted. The removal service (RemovalService) re-validates the item's identity first;
// the safe file system does not compare identities itself.

#include "Core/AppError.h"
#include "Core/Expected.h"
#include "Safety/PathSafetyValidator.h"

#include <memory>
#include <string>

namespace nerul {

class TrashService;

class SafeFileSystem {
public:
    virtual ~SafeFileSystem() = default;
    /// Returns the item's path in the Trash.
    virtual Expected<std::string, AppError> moveToTrash(const std::string& path) const = 0;
    /// Removes the item for good (a folder with everything in it; a link itself, not its target).
    virtual Expected<void, AppError> deleteItem(const std::string& path) const = 0;
};

class DefaultSafeFileSystem final : public SafeFileSystem {
public:
    /// Moves to the Trash through `trash`; without one every move to the Trash fails.
    DefaultSafeFileSystem(PathSafetyValidator validator, std::shared_ptr<TrashService> trash);

    const PathSafetyValidator& validator() const { return validator_; }

    /// Refused by the gate: AppError::protectedPath with the item's canonical path; nothing is touched.
    /// Otherwise the Trash's own error, if any, passes through unchanged.
    Expected<std::string, AppError> moveToTrash(const std::string& path) const override;
    /// Refused by the gate: AppError::protectedPath as above. The removal walks the tree through open
    /// folders, never follows links and never enters another mounted file system; it goes on past an
    /// entry it cannot remove and then fails with the first error.
    Expected<void, AppError> deleteItem(const std::string& path) const override;

private:
    Expected<void, AppError> preflight(const std::string& path) const;

    PathSafetyValidator validator_;
    std::shared_ptr<TrashService> trash_;
};

} // namespace nerul
