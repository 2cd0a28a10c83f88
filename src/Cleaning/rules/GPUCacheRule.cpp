#include "Cleaning/rules/GPUCacheRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <optional>

namespace nerul {

GPUCacheRule::GPUCacheRule() : CleanRule(RuleCatalogue::gpuCache) {}

bool GPUCacheRule::isGraphicsCacheName(std::string_view name) {
    return name.find("Metal") != std::string_view::npos || name.find("GPU") != std::string_view::npos ||
           name.find("Shader") != std::string_view::npos;
}

RuleItems GPUCacheRule::scan(const ScanContext& context) const {
    // A missing cache folder has no children, so both passes find nothing.
    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    ItemBatch batch(context);
    const auto offerPath = [&](const std::string& path, const std::string& owner) {
        offer(batch, path, context,
              ItemOptions{.reason = reason, .recovery = recovery, .owner = owner, .canRegenerate = true});
    };

    // Whole caches named for the graphics stack, files and folders alike.
    for (const auto& location : cacheFolders) {
        const std::string cacheDir = location.resolve(context.home, context.paths);
        if (cacheDir.empty()) continue;
        for (const auto& child : FSUtil::children(cacheDir)) {
            const std::string name = FSUtil::lastPathComponent(child);
            if (!isGraphicsCacheName(name)) continue;
            offerPath(child, name);
        }
    }

    // "GPUCache" folders of embedded browsers inside application folders.
    for (const auto& location : appFolderRoots) {
        const std::string root = location.resolve(context.home, context.paths);
        if (root.empty()) continue;
        for (const auto& child : FSUtil::children(root)) {
            if (!FSUtil::isDirectory(child)) continue;
            const std::string owner = FSUtil::lastPathComponent(child);
            for (const auto& entry : FSUtil::children(child)) {
                if (FSUtil::lastPathComponent(entry) != "GPUCache") continue;
                offerPath(entry, owner);
            }
            if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
        }
    }
    return batch.finish();
}

} // namespace nerul
