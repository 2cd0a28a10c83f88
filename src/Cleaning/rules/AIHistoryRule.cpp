#include "Cleaning/rules/AIHistoryRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <utility>

namespace nerul {

AIHistoryRule::AIHistoryRule() : CleanRule(RuleCatalogue::aiHistory) {}

const std::vector<AIHistoryRule::Folder>& AIHistoryRule::folders() {
    static const std::vector<Folder> list{{".npm/_cacache", "npm Cache"},
                                          {".cache/claude-cli-nodejs", "Claude CLI Cache"},
                                          {".config/Cursor/IndexedDB", "Cursor IndexedDB"},
                                          {".cursor/extensions", "Cursor Extensions Cache"},
                                          {".codex/cache", "Codex Cache"}};
    return list;
}

RuleItems AIHistoryRule::scan(const ScanContext& context) const {
    const std::string recovery = L10n::tr("clean.tier.expensive");
    ItemBatch batch(context);
    // The folders below ~/.cache and ~/.config are looked for in the XDG folders too, where those lie
    // elsewhere.
    std::vector<std::pair<std::string, const Folder*>> where;
    for (const auto& folder : folders()) {
        const std::string url = FSUtil::appendingPathComponent(context.home, folder.relativePath);
        where.emplace_back(url, &folder);
        const std::string_view relative = folder.relativePath;
        for (const auto& [prefix, base] : {std::pair{std::string_view(".cache/"), &context.paths.xdgCacheHome},
                                           std::pair{std::string_view(".config/"), &context.paths.xdgConfigHome}}) {
            if (base->empty() || !relative.starts_with(prefix)) continue;
            std::string twin = FSUtil::appendingPathComponent(*base, relative.substr(prefix.size()));
            if (twin != url) where.emplace_back(std::move(twin), &folder);
        }
    }
    for (const auto& [url, folderPtr] : where) {
        const Folder& folder = *folderPtr;
        if (!context.safety.evaluate(url).allow) continue;
        if (!FSUtil::isDirectory(url)) continue;
        // A failed measurement (its cancellation) ends the scan; the items found so far are dropped.
        batch.add([this, url, &folder, &recovery, &context]() -> RuleItem {
            const auto measured = FSUtil::sizeAndCount(url, FSUtil::SizeMode::logical, {}, context.stopToken,
                                                       context.walkResources());
            if (!measured) return unexpected(measured.error());
            if (measured->size < minimumItemSize) return std::optional<FileItem>();
            // Built here rather than through item(...): no in-use test, and no file count (−1). One not read
            // whole is marked, as item(...) marks it.
            const auto unreadable =
                measured->unreadable > 0 ? std::optional(ProtectReason::unreadable) : std::nullopt;
            return std::optional<FileItem>(FileItem::make(url, measured->size, -1, tier(), risk(), cost(),
                                                          false, false, itemReason, recovery, folder.label,
                                                          "", std::nullopt, true, unreadable));
        });
    }
    return batch.finish();
}

} // namespace nerul
