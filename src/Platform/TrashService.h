#pragma once
// Moving items to the user's Trash and back. The Linux backend follows the freedesktop.org Trash
// specification, so the desktop's own Trash lists and restores what was moved here.

#include "Core/AppError.h"
#include "Core/Expected.h"
#include "Core/ItemAnchor.h"

#include <memory>
#include <optional>
#include <string>

namespace nerul {

class TrashService {
public:
    virtual ~TrashService() = default;

    /// Where a moved item went, and where it was: the path its folder really had at the move, and its name.
    struct Moved {
        std::string trashPath;
        std::string originalPath;
    };

    /// Moves the item `item` names (a symbolic link itself, not its target) out of its open folder into the
    /// Trash of the file system it lies on; the Trash records the place it really left. Nothing is ever
    /// copied between file systems: an item whose file system has no usable Trash stays where it is and
    /// the call fails.
    virtual Expected<Moved, AppError> moveToTrash(const ItemAnchor& item) = 0;
    /// The same for the item at `path`, anchored first (ItemAnchor::open); returns its new path.
    Expected<std::string, AppError> moveToTrash(const std::string& path);

    /// Moves an item that `moveToTrash` placed at `trashedPath` to `destination`, which must not exist and
    /// whose folder must exist, and drops the Trash's record of it.
    virtual Expected<void, AppError> restore(const std::string& trashedPath,
                                             const std::string& destination) = 0;

    /// The original location the Trash recorded for the item at `trashedPath` (absolute), so a caller can
    /// tell that the entry is still the one it moved there; none when the Trash holds no record of it.
    virtual std::optional<std::string> recordedOriginalPath(const std::string& trashedPath) const = 0;
};

} // namespace nerul
