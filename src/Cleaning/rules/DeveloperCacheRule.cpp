#include "Cleaning/rules/DeveloperCacheRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

namespace nerul {

DeveloperCacheRule::DeveloperCacheRule() : CleanRule(RuleCatalogue::developerCache) {}

RuleItems DeveloperCacheRule::scan(const ScanContext& context) const {
    const std::string developer = FSUtil::appendingPathComponent(context.home, "Library/Developer");
    const std::string simulatorCaches = FSUtil::appendingPathComponent(developer, "CoreSimulator/Caches");
    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.expensive");
    std::vector<FileItem> items;

    // The owners are product names: they are not translated.
    if (FSUtil::isDirectory(simulatorCaches)) {
        auto made = item(
            simulatorCaches, context,
            ItemOptions{
                .reason = reason, .recovery = recovery, .owner = "Xcode Simulator", .canRegenerate = true});
        if (!made) return unexpected(made.error());
        if (*made) items.push_back(std::move(**made));
    }

    for (const auto name : deviceSupportNames) {
        const std::string folder = FSUtil::appendingPathComponent(developer, "Xcode/" + std::string(name));
        if (!FSUtil::isDirectory(folder)) continue;
        auto found = dirItems(
            folder, context,
            DirItemOptions{
                .reason = reason, .recovery = recovery, .owner = "Xcode", .lastModifiedThresholdDays = -1});
        if (!found) return unexpected(found.error());
        items.insert(items.end(), std::make_move_iterator(found->begin()),
                     std::make_move_iterator(found->end()));
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
    }
    return items;
}

} // namespace nerul
