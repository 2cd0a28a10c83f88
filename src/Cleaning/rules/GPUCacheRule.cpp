#include "Cleaning/rules/GPUCacheRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

namespace nerul {

GPUCacheRule::GPUCacheRule() : CleanRule(RuleCatalogue::gpuCache) {}

bool GPUCacheRule::isGraphicsCacheName(std::string_view name) {
    return name.find("Metal") != std::string_view::npos || name.find("GPU") != std::string_view::npos ||
           name.find("Shader") != std::string_view::npos;
}

RuleItems GPUCacheRule::scan(const ScanContext& context) const {
    // A missing cache folder has no children, so both passes find nothing.
    const std::string cacheDir = FSUtil::appendingPathComponent(context.home, "Library/Caches");
    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    std::vector<FileItem> items;

    // Whole caches named for the graphics stack, files and folders alike.
    for (const auto& child : FSUtil::children(cacheDir)) {
        const std::string name = FSUtil::lastPathComponent(child);
        if (!isGraphicsCacheName(name)) continue;
        auto made =
            item(child, context,
                 ItemOptions{.reason = reason, .recovery = recovery, .owner = name, .canRegenerate = true});
        if (!made) return unexpected(made.error());
        if (*made) items.push_back(std::move(**made));
    }

    // "GPUCache" folders of embedded browsers inside application cache folders.
    for (const auto& child : FSUtil::children(cacheDir)) {
        if (!FSUtil::isDirectory(child)) continue;
        const std::string owner = FSUtil::lastPathComponent(child);
        for (const auto& entry : FSUtil::children(child)) {
            if (FSUtil::lastPathComponent(entry) != "GPUCache") continue;
            auto made = item(
                entry, context,
                ItemOptions{.reason = reason, .recovery = recovery, .owner = owner, .canRegenerate = true});
            if (!made) return unexpected(made.error());
            if (*made) items.push_back(std::move(**made));
        }
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
    }
    return items;
}

} // namespace nerul
