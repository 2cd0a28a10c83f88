#include "Cleaning/rules/HTTPCacheRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <algorithm>

namespace nerul {

HTTPCacheRule::HTTPCacheRule() : CleanRule(RuleCatalogue::httpCache) {}

bool HTTPCacheRule::isNetworkCacheName(std::string_view name) {
    return name == "fsCachedData" || name.find("HTTP") != std::string_view::npos || name == "Cache.db" ||
           name == "com.apple.nsurl.store";
}

RuleItems HTTPCacheRule::scan(const ScanContext& context) const {
    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    ItemBatch batch(context);
    for (const auto& location : cacheFolders) {
        const std::string cacheDir = location.resolve(context.home, context.paths);
        if (cacheDir.empty() || !FSUtil::isDirectory(cacheDir)) continue;
        for (const auto& appFolder : FSUtil::children(cacheDir)) {
            if (!FSUtil::isDirectory(appFolder)) continue;
            const std::string owner = FSUtil::lastPathComponent(appFolder);
            for (const auto& entry : FSUtil::children(appFolder)) {
                if (!isNetworkCacheName(FSUtil::lastPathComponent(entry))) continue;
                offer(batch, entry, context,
                      ItemOptions{.reason = reason,
                                  .recovery = recovery,
                                  .owner = owner,
                                  .canRegenerate = true,
                                  .appFolder = location.isTwin() ? owner : std::string()});
                if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
            }
        }
    }
    auto items = batch.finish();
    // Caches of running applications (or of applications whose state cannot be known) are not offered.
    if (items) context.noteKeptInUse(std::erase_if(*items, [](const FileItem& i) { return i.inUse; }));
    return items;
}

} // namespace nerul
