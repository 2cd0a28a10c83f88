#pragma once
// Shader and graphics caches in the user's cache folder: whole application cache folders whose names mark
// them as Metal, GPU or shader caches (first pass), and the "GPUCache" entries inside application cache
// folders (second pass). The passes are independent, so a matching folder that also holds "GPUCache"
// yields two items, one inside the other. Items in use stay in the result.

#include "Cleaning/CleanRule.h"

#include <string_view>

namespace nerul {

class GPUCacheRule final : public CleanRule {
public:
    GPUCacheRule();

    /// A child of the cache folder is a graphics cache: its name contains "Metal", "GPU" or "Shader"
    /// (case-sensitive).
    static bool isGraphicsCacheName(std::string_view name);

    RuleItems scan(const ScanContext& context) const override;
};

} // namespace nerul
