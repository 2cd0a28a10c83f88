#include "Cleaning/rules/ChatAppCacheRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <algorithm>

namespace nerul {

ChatAppCacheRule::ChatAppCacheRule() : CleanRule(RuleCatalogue::chatAppCache) {
    auto constants = RuleCatalogue::chatAppCacheConstants();
    cacheSubpaths_ = std::move(constants.cacheSubpaths);
    bundlePrefixes_ = std::move(constants.bundlePrefixes);
}

RuleItems ChatAppCacheRule::scan(const ScanContext& context) const {
    const std::string containers = FSUtil::appendingPathComponent(context.home, "Library/Containers");
    if (!FSUtil::isDirectory(containers)) return std::vector<FileItem>();

    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    std::vector<FileItem> items;
    for (const auto& container : FSUtil::children(containers)) {
        const std::string name = FSUtil::lastPathComponent(container);
        const bool qualifies =
            std::any_of(bundlePrefixes_.begin(), bundlePrefixes_.end(),
                        [&](const std::string& prefix) { return name.starts_with(prefix); });
        if (!qualifies) continue;
        for (const auto& subpath : cacheSubpaths_) {
            const std::string folder = FSUtil::appendingPathComponent(container, subpath);
            if (!FSUtil::isDirectory(folder)) continue;
            auto made = item(
                folder, context,
                ItemOptions{.reason = reason, .recovery = recovery, .owner = name, .canRegenerate = true});
            if (!made) return unexpected(made.error());
            if (*made) items.push_back(std::move(**made));
            if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
        }
    }
    return items;
}

} // namespace nerul
