#pragma once
// Moving items to the user's Trash and back. The Linux backend follows the freedesktop.org Trash
// specification, so the desktop's own Trash lists and restores what was moved here.

#include "Core/AppError.h"
#include "Core/Expected.h"

#include <memory>
#include <optional>
#include <string>

namespace nerul {

class TrashService {
public:
    virtual ~TrashService() = default;

    /// Moves the item at `path` (a symbolic link itself, not its target) into the Trash of the file system
    /// it lies on and returns its new path there. Nothing is ever copied between file systems: an item
    /// whose file system has no usable Trash stays where it is and the call fails.
    virtual Expected<std::string, AppError> moveToTrash(const std::string& path) = 0;

    /// Moves an item that `moveToTrash` placed at `trashedPath` to `destination`, which must not exist and
    /// whose folder must exist, and drops the Trash's record of it.
    virtual Expected<void, AppError> restore(const std::string& trashedPath,
                                             const std::string& destination) = 0;

    /// The original location the Trash recorded for the item at `trashedPath` (absolute), so a caller can
    /// tell that the entry is still the one it moved there; none when the Trash holds no record of it.
    virtual std::optional<std::string> recordedOriginalPath(const std::string& trashedPath) const = 0;
};

} // namespace nerul
