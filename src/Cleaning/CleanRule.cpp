#include "Cleaning/CleanRule.h"

#include "Core/FSUtil.h"
#include "Core/L10n.h"

namespace nerul {

std::string CleanRule::title() const {
    return L10n::tr("rule." + id_);
}

std::string CleanRule::descriptionText() const {
    return L10n::tr("rule." + id_ + ".desc");
}

RuleItem CleanRule::item(const std::string& url, const ScanContext& context, const ItemOptions& o) const {
    // The cheap refusals come first, so refused and missing paths are never walked.
    if (!context.safety.evaluate(url).allow) return std::optional<FileItem>();
    if (!FSUtil::fileExists(url)) return std::optional<FileItem>();

    const std::string name = FSUtil::lastPathComponent(url);
    const FSUtil::ProgressCallback onProgress = [&](std::string_view relative) {
        std::string text;
        text.reserve(name.size() + 1 + relative.size());
        text.append(name).append("/").append(relative);
        return context.report(text);
    };
    const auto measured = FSUtil::sizeAndCount(url, FSUtil::SizeMode::logical, onProgress, context.stopToken);
    if (!measured) return unexpected(measured.error());
    if (measured->size < minimumItemSize) return std::optional<FileItem>();

    const std::string hint = ScanContext::bundleIDHint(name);
    // A running owner and an unknown state both count as in use.
    bool inUse = !hint.empty() && context.appRunningState(hint) != AppRunningState::notRunning;
    if (!o.appFolder.empty())
        inUse = inUse || context.twinRunningState(o.appFolder) != AppRunningState::notRunning;
    const std::optional<Date> date = o.lastModified ? o.lastModified : FSUtil::modifiedDate(url);

    return std::optional<FileItem>(
        FileItem::make(url, measured->size, measured->count, o.tier.value_or(tier_), o.risk.value_or(risk_),
                       o.cost.value_or(cost_), o.shared, inUse, o.reason, o.recovery, o.owner, o.createdBy,
                       date, o.canRegenerate, o.whyProtected));
}

RuleItems CleanRule::dirItems(const std::string& under, const ScanContext& context,
                              const DirItemOptions& o) const {
    std::vector<FileItem> items;
    for (const auto& entry : FSUtil::children(under)) {
        const auto date = FSUtil::modifiedDate(entry);
        auto made = item(entry, context,
                         ItemOptions{.tier = o.tier,
                                     .reason = o.reason,
                                     .recovery = o.recovery,
                                     .owner = o.owner,
                                     .shared = o.shared,
                                     .canRegenerate = true,
                                     .lastModified = date});
        if (!made) return unexpected(made.error());
        if (auto& found = *made) {
            if (o.lastModifiedThresholdDays >= 1 && found->lastModified) {
                const double ageDays = secondsBetween(context.now(), *found->lastModified) / 86400.0;
                if (static_cast<double>(o.lastModifiedThresholdDays) > ageDays) continue;
            }
            items.push_back(std::move(*found));
        }
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
    }
    return items;
}

} // namespace nerul
