#pragma once
// Shader and graphics caches in the user's cache folder: whole application cache folders whose names mark
// them as Metal, GPU or shader caches (first pass), and the "GPUCache" entries inside application cache
// folders (second pass). The passes are independent, so a matching folder that also holds "GPUCache"
// yields two items, one inside the other. Items in use stay in the result. On Linux both passes also
// read $XDG_CACHE_HOME, and the second also the application folders of $XDG_CONFIG_HOME, where Electron
// applications keep their "GPUCache".

#include "Cleaning/CleanRule.h"
#include "Cleaning/RuleLocation.h"

#include <array>

#include <string_view>

namespace nerul {

class GPUCacheRule final : public CleanRule {
public:
    GPUCacheRule();

    /// A child of the cache folder is a graphics cache: its name contains "Metal", "GPU" or "Shader"
    /// (case-sensitive).
    static bool isGraphicsCacheName(std::string_view name);

    /// The folders the first pass lists: the home's cache folder and its Linux twin.
    static constexpr std::array<RuleLocation, 2> cacheFolders{
        {{LocationBase::home, "Library/Caches"}, {LocationBase::xdgCache, ""}}};
    /// The folders whose application folders the second pass searches.
    static constexpr std::array<RuleLocation, 3> appFolderRoots{
        {{LocationBase::home, "Library/Caches"}, {LocationBase::xdgCache, ""}, {LocationBase::xdgConfig, ""}}};

    RuleItems scan(const ScanContext& context) const override;
};

} // namespace nerul
