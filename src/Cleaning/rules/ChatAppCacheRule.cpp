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
}

RuleItems ChatAppCacheRule::scan(const ScanContext& context) const {
    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    const auto qualifies = [&](const std::string& name) {
        return std::any_of(bundlePrefixes_.begin(), bundlePrefixes_.end(),
                           [&](const std::string& prefix) { return name.starts_with(prefix); });
    };
    std::vector<FileItem> items;
    const auto offer = [&](const std::string& folder, const std::string& owner) -> std::optional<CleanRuleError> {
        if (!FSUtil::isDirectory(folder)) return std::nullopt;
        auto made = item(folder, context,
                         ItemOptions{.reason = reason, .recovery = recovery, .owner = owner, .canRegenerate = true});
        if (!made) return made.error();
        if (*made) items.push_back(std::move(**made));
        if (context.isCancelled()) return CleanRuleError::cancelled();
        return std::nullopt;
    };

    const std::string containers = FSUtil::appendingPathComponent(context.home, "Library/Containers");
    for (const auto& container : FSUtil::children(containers)) {
        const std::string name = FSUtil::lastPathComponent(container);
        if (!qualifies(name)) continue;
        for (const auto& subpath : cacheSubpaths_)
            if (auto error = offer(FSUtil::appendingPathComponent(container, subpath), name))
                return unexpected(std::move(*error));
    }
    // The Linux twin of a container is the Flatpak application's folder; its caches are in "cache".
    const std::string flatpakApps = RuleLocation{LocationBase::flatpakApps, ""}.resolve(context.home, context.paths);
    if (flatpakApps.empty()) return items;
    for (const auto& app : FSUtil::children(flatpakApps)) {
        const std::string name = FSUtil::lastPathComponent(app);
        if (!qualifies(name)) continue;
        const std::string cache = FSUtil::appendingPathComponent(app, "cache");
        if (!FSUtil::isRealDirectory(cache)) continue;
        if (auto error = offer(cache, name)) return unexpected(std::move(*error));
    }
    return items;
}

} // namespace nerul
