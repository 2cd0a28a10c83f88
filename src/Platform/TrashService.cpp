/*
 * Resolves a path to an anchor and hands it to the backend's overload; a failed anchoring becomes
 * an I/O error, while a backend error passes through unchanged.
 */
#include "Platform/TrashService.h"

#include "Core/FSUtil.h"

#include <cstring>

namespace nerul {

Expected<std::string, AppError> TrashService::moveToTrash(const std::string& path) {
    auto item = ItemAnchor::open(path);
    if (!item)
        return unexpected(
            AppError::ioFailure("\u201c" + FSUtil::lastPathComponent(path) +
                                "\u201d could not be moved to the Trash: " + std::strerror(item.error())));
    auto moved = moveToTrash(*item);
    if (!moved) return unexpected(moved.error());
    return std::move(moved->trashPath);
}

} // namespace nerul
