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
    std::vector<FileItem> items;
    const auto offer = [&](const std::string& path, const std::string& owner) -> std::optional<CleanRuleError> {
        auto made =
            item(path, context, ItemOptions{.reason = reason, .recovery = recovery, .owner = owner, .canRegenerate = true});
        if (!made) return made.error();
        if (*made) items.push_back(std::move(**made));
        return std::nullopt;
    };

    // Whole caches named for the graphics stack, files and folders alike.
    for (const auto& location : cacheFolders) {
        const std::string cacheDir = location.resolve(context.home, context.paths);
        if (cacheDir.empty()) continue;
        for (const auto& child : FSUtil::children(cacheDir)) {
            const std::string name = FSUtil::lastPathComponent(child);
            if (!isGraphicsCacheName(name)) continue;
            if (auto error = offer(child, name)) return unexpected(std::move(*error));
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
                if (auto error = offer(entry, owner)) return unexpected(std::move(*error));
            }
            if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
        }
    }
    return items;
}

} // namespace nerul
