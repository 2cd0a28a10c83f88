#include "Cleaning/rules/PackageManagerCacheRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

namespace nerul {

PackageManagerCacheRule::PackageManagerCacheRule() : CleanRule(RuleCatalogue::packageManager) {}

std::vector<std::pair<std::string, std::string>> PackageManagerCacheRule::cachePaths(const std::string& home,
                                                                                    const PlatformPaths& paths) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& folder : folders) {
        std::string path = folder.where.resolve(home, paths);
        if (!path.empty()) out.emplace_back(std::move(path), std::string(folder.owner));
    }
    return out;
}

RuleItems PackageManagerCacheRule::scan(const ScanContext& context) const {
    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.expensive");
    ItemBatch batch(context);
    for (auto& [folder, owner] : cachePaths(context.home, context.paths)) {
        if (!FSUtil::isDirectory(folder)) continue;
        offer(batch, std::move(folder), context,
              ItemOptions{.reason = reason, .recovery = recovery, .owner = std::move(owner), .canRegenerate = true});
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
    }
    // Items marked in use stay in the list.
    return batch.finish();
}

} // namespace nerul
