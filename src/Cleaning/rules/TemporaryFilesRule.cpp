#include "Cleaning/rules/TemporaryFilesRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

namespace nerul {

TemporaryFilesRule::TemporaryFilesRule(double staleInterval)
    : CleanRule(RuleCatalogue::temporaryFiles), staleInterval_(staleInterval) {}

TemporaryFilesRule::TemporaryFilesRule()
    : TemporaryFilesRule(RuleCatalogue::temporaryFilesConstants().staleInterval) {}

RuleItems TemporaryFilesRule::scan(const ScanContext& context) const {
    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    std::vector<FileItem> items;
    for (const auto& entry : FSUtil::children(context.tempDir)) {
        // Once the scan is cancelled every walk fails at once and its entry is passed over.
        const auto walked =
            FSUtil::sizeCountAndNewestMTime(entry, FSUtil::SizeMode::logical, {}, context.stopToken);
        if (!walked) continue;

        // The newest file inside decides; an entry without files goes by its own date, and one without any
        // readable date counts as stale (the distant past).
        const std::optional<Date> date = walked->newest ? walked->newest : FSUtil::modifiedDate(entry);
        if (date && !(secondsBetween(context.now(), *date) > staleInterval_)) continue;
        if (walked->size < minimumItemSize) continue;

        // The operating system owns the temporary folder.
        auto made = item(entry, context,
                         ItemOptions{.reason = reason, .recovery = recovery, .owner = systemOwner, .canRegenerate = true});
        if (!made) return unexpected(made.error());
        if (*made) items.push_back(std::move(**made));
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
    }
    return items;
}

} // namespace nerul
