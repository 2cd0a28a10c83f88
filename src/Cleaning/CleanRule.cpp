#include "Cleaning/CleanRule.h"

#include "Cleaning/OfferedPaths.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

namespace nerul {

std::string CleanRule::title() const {
    return L10n::tr("rule." + id_);
}

std::string CleanRule::descriptionText() const {
    return L10n::tr("rule." + id_ + ".desc");
}

std::string CleanRule::describe(const std::string&, const PlatformPaths&) const {
    return descriptionText();
}

std::shared_ptr<RulePreparation> CleanRule::prepare(const ScanContext&) const {
    return nullptr;
}

FSUtil::ProgressCallback CleanRule::measurementProgress(const std::string& url, const ScanContext& context) {
    return [name = FSUtil::lastPathComponent(url), &context](std::string_view relative) {
        std::string text;
        text.reserve(name.size() + 1 + relative.size());
        text.append(name).append("/").append(relative);
        return context.report(text);
    };
}

RuleItem CleanRule::item(const std::string& url, const ScanContext& context, const ItemOptions& o) const {
    // The cheap refusals come first, so refused and missing paths are never walked, nor paths inside an
    // item an earlier rule offered (the engine keeps the bytes there with that item).
    if (context.offered && context.offered->coversItemAt(url)) return std::optional<FileItem>();
    if (!context.safety.evaluate(url).allow) return std::optional<FileItem>();
    if (!FSUtil::fileExists(url)) return std::optional<FileItem>();

    const auto measured =
        FSUtil::sizeAndCount(url, FSUtil::SizeMode::logical, measurementProgress(url, context),
                             context.stopToken, context.walkResources());
    if (!measured) return unexpected(measured.error());
    return measuredItem(url, context, o, *measured);
}

RuleItem CleanRule::measuredItem(const std::string& url, const ScanContext& context, const ItemOptions& o,
                                 FSUtil::SizeCount measured) const {
    if (measured.size < minimumItemSize) return std::optional<FileItem>();
    // Part of it could not be read: its size says too little, and the user could not remove it whole (a
    // folder they may not enter, once in the Trash, keeps the Trash from being emptied). It is handed over
    // marked, and the scan leaves it alone and says why.
    if (measured.unreadable > 0) {
        ItemOptions marked = o;
        marked.whyProtected = ProtectReason::unreadable;
        return std::optional<FileItem>(makeItem(url, context, marked, measured));
    }
    return std::optional<FileItem>(makeItem(url, context, o, measured));
}

FileItem CleanRule::makeItem(const std::string& url, const ScanContext& context, const ItemOptions& o,
                             FSUtil::SizeCount measured) const {
    const bool inUse = context.ownerInUse(FSUtil::lastPathComponent(url), o.appFolder);
    const std::optional<Date> date = o.lastModified ? o.lastModified : FSUtil::modifiedDate(url);

    return FileItem::make(url, measured.size, measured.count, o.tier.value_or(tier_), o.risk.value_or(risk_),
                          o.cost.value_or(cost_), o.shared, inUse, o.reason, o.recovery, o.owner, o.createdBy,
                          date, o.canRegenerate, o.whyProtected);
}

RuleItems CleanRule::dirItems(const std::string& under, const ScanContext& context,
                              const DirItemOptions& o) const {
    ItemBatch batch(context);
    offerDirItems(batch, under, context, o);
    return batch.finish();
}

void CleanRule::offer(ItemBatch& batch, std::string url, const ScanContext& context, ItemOptions options,
                      std::function<bool(const FileItem&)> keep) const {
    batch.add([this, url = std::move(url), &context, options = std::move(options), keep = std::move(keep)] {
        auto made = item(url, context, options);
        if (made && context.isCancelled()) return RuleItem(unexpected(CleanRuleError::cancelled()));
        if (made && *made && keep && !keep(**made)) return RuleItem(std::optional<FileItem>());
        return made;
    });
}

void CleanRule::offerDirItems(ItemBatch& batch, const std::string& under, const ScanContext& context,
                              const DirItemOptions& o) const {
    std::function<bool(const FileItem&)> oldEnough;
    if (o.lastModifiedThresholdDays >= 1) {
        oldEnough = [&context, days = o.lastModifiedThresholdDays](const FileItem& found) {
            if (!found.lastModified) return true;
            const double ageDays = secondsBetween(context.now(), *found.lastModified) / 86400.0;
            return static_cast<double>(days) <= ageDays;
        };
    }
    for (auto& entry : FSUtil::children(under)) {
        const auto date = FSUtil::modifiedDate(entry);
        offer(batch, std::move(entry), context,
              ItemOptions{.tier = o.tier,
                          .reason = o.reason,
                          .recovery = o.recovery,
                          .owner = o.owner,
                          .shared = o.shared,
                          .canRegenerate = true,
                          .lastModified = date},
              oldEnough);
    }
}

ItemBatch::ItemBatch(const ScanContext& context) : context_(context), group_(context.workers.get()) {}

void ItemBatch::add(std::function<RuleItem()> make) {
    auto& slot = results_.emplace_back();
    if (!context_.workers || context_.workers->workers() == 0) {
        // One after another, as the rule asks: nothing is measured after a failure.
        if (failed_) return;
        slot = make();
        failed_ = !*slot;
        return;
    }
    // Once the scan is cancelled, offers not begun yet are passed over.
    group_.add([&slot, &context = context_, make = std::move(make)] {
        slot = context.isCancelled() ? RuleItem(std::optional<FileItem>()) : make();
    });
}

RuleItems ItemBatch::finish() {
    group_.wait();
    std::vector<FileItem> items;
    for (auto& slot : results_) {
        if (!slot) break; // not measured after an earlier failure
        if (!*slot) return unexpected(std::move(slot->error()));
        if (auto& found = **slot) items.push_back(std::move(*found));
    }
    return items;
}

} // namespace nerul
