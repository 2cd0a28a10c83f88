#pragma once
// The download and build caches of common package managers and language toolchains (npm, pnpm, Yarn, pip,
// Homebrew, Go, Cargo, Gradle): each whole cache folder is one item, costly to rebuild, shown under the
// tool's name. Each cache kept below ~/Library has its Linux twin beside it in the table ($XDG_CACHE_HOME,
// $XDG_DATA_HOME); the others are where the tools keep them on both systems.

#include "Cleaning/CleanRule.h"
#include "Cleaning/RuleLocation.h"

#include <array>
#include <utility>

#include <string>
#include <vector>

namespace nerul {

class PackageManagerCacheRule final : public CleanRule {
public:
    PackageManagerCacheRule();

    struct CacheFolder {
        RuleLocation where;
        std::string_view owner; ///< the tool, a product name (not translated)
    };
    /// The cache folders in the order they are offered: the ten of the home folder, each ~/Library one
    /// followed by its Linux twin.
    static constexpr std::array<CacheFolder, 16> folders{{
        {{LocationBase::home, ".npm"}, "npm"},
        {{LocationBase::home, "Library/Caches/pnpm"}, "pnpm"},
        {{LocationBase::xdgCache, "pnpm"}, "pnpm"},
        {{LocationBase::home, "Library/Caches/Yarn"}, "Yarn"},
        {{LocationBase::xdgCache, "yarn"}, "Yarn"},
        {{LocationBase::home, "Library/Caches/pip"}, "pip"},
        {{LocationBase::xdgCache, "pip"}, "pip"},
        {{LocationBase::home, "Library/Caches/Homebrew"}, "Homebrew"},
        {{LocationBase::xdgCache, "Homebrew"}, "Homebrew"},
        {{LocationBase::home, "Library/Caches/go-build"}, "Go"},
        {{LocationBase::xdgCache, "go-build"}, "Go"},
        {{LocationBase::home, "Library/pnpm/store"}, "pnpm"},
        {{LocationBase::xdgData, "pnpm/store"}, "pnpm"},
        {{LocationBase::home, "go/pkg/mod/cache"}, "Go"},
        {{LocationBase::home, ".cargo/registry/cache"}, "Cargo"},
        {{LocationBase::home, ".gradle/caches"}, "Gradle"},
    }};

    /// The cache folders with their owners, in order, whether they exist or not (a Linux twin only where
    /// `paths` names its folder).
    static std::vector<std::pair<std::string, std::string>> cachePaths(const std::string& home,
                                                                       const PlatformPaths& paths = {});

    RuleItems scan(const ScanContext& context) const override;
};

} // namespace nerul
