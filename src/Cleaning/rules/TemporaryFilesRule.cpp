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
    ItemBatch batch(context);
    for (auto& entry : FSUtil::children(context.tempDir)) {
        batch.add([this, entry = std::move(entry), &reason, &recovery, &context]() -> RuleItem {
            // An entry the gate refuses is never walked. One walk gives its size, its file count and the
            // newest file inside; once the scan is cancelled every walk fails at once and its entry is
            // passed over.
            if (!context.safety.evaluate(entry).allow) return std::optional<FileItem>();
            const auto walked = FSUtil::sizeCountAndNewestMTime(entry, FSUtil::SizeMode::logical,
                                                                measurementProgress(entry, context),
                                                                context.stopToken, context.walkResources());
            if (!walked) return std::optional<FileItem>();

            // The newest file inside decides; an entry without files goes by its own date, and one without
            // any readable date counts as stale (the distant past).
            const std::optional<Date> date = walked->newest ? walked->newest : FSUtil::modifiedDate(entry);
            if (date && !(secondsBetween(context.now(), *date) > staleInterval_))
                return std::optional<FileItem>();

            // The operating system owns the temporary folder.
            return measuredItem(
                entry, context,
                ItemOptions{
                    .reason = reason, .recovery = recovery, .owner = systemOwner, .canRegenerate = true},
                FSUtil::SizeCount{walked->size, walked->count, walked->unreadable});
        });
    }
    return batch.finish();
}

} // namespace nerul
