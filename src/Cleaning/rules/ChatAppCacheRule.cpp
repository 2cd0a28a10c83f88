#include "Cleaning/rules/ChatAppCacheRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Cleaning/RuleLocation.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <algorithm>
#include <optional>

namespace nerul {

ChatAppCacheRule::ChatAppCacheRule() : CleanRule(RuleCatalogue::chatAppCache) {
    auto constants = RuleCatalogue::chatAppCacheConstants();
    cacheSubpaths_ = std::move(constants.cacheSubpaths);
    bundlePrefixes_ = std::move(constants.bundlePrefixes);
    flatpakIds_ = std::move(constants.flatpakIds);
}

RuleItems ChatAppCacheRule::scan(const ScanContext& context) const {
    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    const auto qualifies = [&](const std::string& name) {
        return std::any_of(bundlePrefixes_.begin(), bundlePrefixes_.end(),
                           [&](const std::string& prefix) { return name.starts_with(prefix); });
    };
    ItemBatch batch(context);
    const auto offerFolder = [&](const std::string& folder, const std::string& owner) {
        if (!FSUtil::isDirectory(folder)) return;
        offer(batch, folder, context,
              ItemOptions{.reason = reason, .recovery = recovery, .owner = owner, .canRegenerate = true});
    };

    const std::string containers = FSUtil::appendingPathComponent(context.home, "Library/Containers");
    for (const auto& container : FSUtil::children(containers)) {
        const std::string name = FSUtil::lastPathComponent(container);
        if (!qualifies(name)) continue;
        for (const auto& subpath : cacheSubpaths_)
            offerFolder(FSUtil::appendingPathComponent(container, subpath), name);
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
    }
    // The Linux twin of a container is the Flatpak application's folder, named by the application's
    // Flatpak id; its caches are in "cache".
    const std::string flatpakApps = RuleLocation{LocationBase::flatpakApps, ""}.resolve(context.home, context.paths);
    if (flatpakApps.empty()) return batch.finish();
    for (const auto& app : FSUtil::children(flatpakApps)) {
        const std::string name = FSUtil::lastPathComponent(app);
        if (std::find(flatpakIds_.begin(), flatpakIds_.end(), name) == flatpakIds_.end()) continue;
        const std::string cache = FSUtil::appendingPathComponent(app, "cache");
        if (!FSUtil::isRealDirectory(cache)) continue;
        offerFolder(cache, name);
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
    }
    return batch.finish();
}

} // namespace nerul
