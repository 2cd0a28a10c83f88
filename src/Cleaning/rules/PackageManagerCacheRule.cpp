#include "Cleaning/rules/PackageManagerCacheRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

namespace nerul {

PackageManagerCacheRule::PackageManagerCacheRule() : CleanRule(RuleCatalogue::packageManager) {}

std::vector<std::string> PackageManagerCacheRule::cachePaths(const std::string& home) {
    const std::string library = FSUtil::appendingPathComponent(home, "Library");
    const auto inHome = [&](const char* relative) { return FSUtil::appendingPathComponent(home, relative); };
    const auto inLibrary = [&](const char* relative) {
        return FSUtil::appendingPathComponent(library, relative);
    };
    return {inHome(".npm"),          inLibrary("Caches/pnpm"),     inLibrary("Caches/Yarn"),
            inLibrary("Caches/pip"), inLibrary("Caches/Homebrew"), inLibrary("Caches/go-build"),
            inLibrary("pnpm/store"), inHome("go/pkg/mod/cache"),   inHome(".cargo/registry/cache"),
            inHome(".gradle/caches")};
}

RuleItems PackageManagerCacheRule::scan(const ScanContext& context) const {
    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.expensive");
    std::vector<FileItem> items;
    for (const auto& folder : cachePaths(context.home)) {
        if (!FSUtil::isDirectory(folder)) continue;
        auto made = item(folder, context,
                         ItemOptions{.reason = reason,
                                     .recovery = recovery,
                                     .owner = FSUtil::lastPathComponent(folder),
                                     .canRegenerate = true});
        if (!made) return unexpected(made.error());
        if (*made) items.push_back(std::move(**made));
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
    }
    // Items marked in use stay in the list.
    return items;
}

} // namespace nerul
