#pragma once
// The walk's file-system access on this machine (getdents64, statx relative to the open folder, openat2 below
// the walk's root with links and mount crossings refused).

#include "Platform/WalkFileSystem.h"

#include <memory>

namespace nerul {

/// A new walker of the real file system; it holds no state between walks.
std::shared_ptr<WalkFileSystem> makeLinuxWalkFileSystem();

} // namespace nerul
