/*
 * Renames items into a single folder and logs the original and new path of a successful move,
 * which is what recordedOriginalPath and moves later read. A set failure comes before any other
 * work in moveToTrash and restore, so nothing on disk changes while it is set. One mutex guards
 * the failure, the refused names and the log.
 */
#include "Platform/fake/FakeTrash.h"

#include "Core/FSUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdio.h>
#include <sys/stat.h>

namespace nerul {

FakeTrash::FakeTrash(std::string folder) : folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
}

Expected<TrashService::Moved, AppError> FakeTrash::moveToTrash(const ItemAnchor& item) {
    std::lock_guard g(m_);
    if (failure_) return unexpected(*failure_);
    const std::string& name = item.name();
    if (std::find(refusedNames_.begin(), refusedNames_.end(), name) != refusedNames_.end())
        return unexpected(AppError::ioFailure("Permission denied"));
    std::string target = FSUtil::appendingPathComponent(folder_, name);
    // Numbering starts at 2 and goes after the extension: with "a.txt" taken, the next tries are
    // "a.txt 2" and "a.txt 3".
    for (int n = 2; FSUtil::itemExists(target); ++n)
        target = FSUtil::appendingPathComponent(folder_, name + " " + std::to_string(n));
    struct stat st;
    const auto original = item.currentPath();
    // A zero status with no current path has no errno of its own, so it is reported as ENOENT.
    if (const int err = item.status(st); err != 0 || !original)
        return unexpected(AppError::ioFailure(name + ": " + std::strerror(err ? err : ENOENT)));
    if (::renameat(item.folder(), name.c_str(), AT_FDCWD, target.c_str()) != 0)
        return unexpected(AppError::ioFailure(name + ": " + std::strerror(errno)));
    moves_.emplace_back(*original, target);
    return Moved{target, *original};
}

Expected<void, AppError> FakeTrash::restore(const std::string& trashedPath, const std::string& destination) {
    std::lock_guard g(m_);
    if (failure_) return unexpected(*failure_);
    // rename would replace an existing file, so an occupied destination is refused first.
    if (FSUtil::itemExists(destination) || ::rename(trashedPath.c_str(), destination.c_str()) != 0)
        return unexpected(
            AppError::ioFailure(FSUtil::lastPathComponent(trashedPath) + ": could not be put back"));
    return {};
}

std::optional<std::string> FakeTrash::recordedOriginalPath(const std::string& trashedPath) const {
    std::lock_guard g(m_);
    // Newest first: after a restore the same Trash path can be used again, and restore leaves the
    // older entry in the log.
    for (auto it = moves_.rbegin(); it != moves_.rend(); ++it)
        if (it->second == trashedPath) return it->first;
    return std::nullopt;
}

void FakeTrash::setFailure(std::optional<AppError> error) {
    std::lock_guard g(m_);
    failure_ = std::move(error);
}

std::vector<std::pair<std::string, std::string>> FakeTrash::moves() const {
    std::lock_guard g(m_);
    return moves_;
}

void FakeTrash::refuseNames(std::vector<std::string> names) {
    std::lock_guard g(m_);
    refusedNames_ = std::move(names);
}

} // namespace nerul
