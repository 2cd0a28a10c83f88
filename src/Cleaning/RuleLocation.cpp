/*
 * Joins a location's relative part to the folder its base stands for, taken from the given home or
 * paths.
 */
#include "Cleaning/RuleLocation.h"

#include "Core/FSUtil.h"

namespace nerul {

std::string RuleLocation::resolve(const std::string& home, const PlatformPaths& paths) const {
    // Dereferenced after the switch, so every LocationBase needs a case.
    const std::string* root = nullptr;
    switch (base) {
    case LocationBase::home:
        root = &home;
        break;
    case LocationBase::xdgCache:
        root = &paths.xdgCacheHome;
        break;
    case LocationBase::xdgConfig:
        root = &paths.xdgConfigHome;
        break;
    case LocationBase::xdgData:
        root = &paths.xdgDataHome;
        break;
    case LocationBase::xdgState:
        root = &paths.xdgStateHome;
        break;
    case LocationBase::flatpakApps:
        root = &paths.flatpakAppsHome;
        break;
    }
    // Checked before joining, so an unset base never turns the relative part into a path of its
    // own.
    if (root->empty()) return {};
    return relative.empty() ? *root : FSUtil::appendingPathComponent(*root, relative);
}

} // namespace nerul
