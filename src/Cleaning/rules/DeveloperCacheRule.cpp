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
    ItemBatch batch(context);

    // The owners are product names: they are not translated.
    if (FSUtil::isDirectory(simulatorCaches)) {
        offer(batch, simulatorCaches, context,
              ItemOptions{
                  .reason = reason, .recovery = recovery, .owner = "Xcode Simulator", .canRegenerate = true});
    }

    for (const auto name : deviceSupportNames) {
        const std::string folder = FSUtil::appendingPathComponent(developer, "Xcode/" + std::string(name));
        if (!FSUtil::isDirectory(folder)) continue;
        offerDirItems(
            batch, folder, context,
            DirItemOptions{
                .reason = reason, .recovery = recovery, .owner = "Xcode", .lastModifiedThresholdDays = -1});
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
    }
    return batch.finish();
}

} // namespace nerul
