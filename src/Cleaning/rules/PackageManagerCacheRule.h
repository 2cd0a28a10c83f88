#pragma once
// The download and build caches of common package managers and language toolchains (npm, pnpm, Yarn, pip,
// Homebrew, Go, Cargo, Gradle): each whole cache folder is one item, costly to rebuild.

#include "Cleaning/CleanRule.h"

#include <string>
#include <vector>

namespace nerul {

class PackageManagerCacheRule final : public CleanRule {
public:
    PackageManagerCacheRule();

    /// The ten cache folders below `home`, in the order they are offered, whether they exist or not.
    static std::vector<std::string> cachePaths(const std::string& home);

    RuleItems scan(const ScanContext& context) const override;
};

} // namespace nerul
