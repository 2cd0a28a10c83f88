#pragma once
// Caches of the developer tools that are costly to rebuild: the simulator cache folder
// (~/Library/Developer/CoreSimulator/Caches) as one item, and every entry of Xcode's iOS, watchOS and tvOS
// device-support folders as an item of its own, whatever its age. Items in use stay in the result.

#include "Cleaning/CleanRule.h"

#include <array>
#include <string_view>

namespace nerul {

class DeveloperCacheRule final : public CleanRule {
public:
    /// The device-support folders below ~/Library/Developer/Xcode, in the order they are visited.
    static constexpr std::array<std::string_view, 3> deviceSupportNames{
        "iOS DeviceSupport", "watchOS DeviceSupport", "tvOS DeviceSupport"};

    DeveloperCacheRule();

    RuleItems scan(const ScanContext& context) const override;
};

} // namespace nerul
