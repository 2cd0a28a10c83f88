#include "Cleaning/rules/LarkWebviewCacheRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace nerul {

namespace ServiceWorkerProtectionGuard {

const std::unordered_set<std::string>& protectedDomains() {
    static const std::unordered_set<std::string> domains{
        // Documents, spreadsheets and presentations; storage; mail and calendars.
        "docs.google.com",
        "drive.google.com",
        "mail.google.com",
        "calendar.google.com",
        "outlook.office.com",
        "onedrive.live.com",
        // Chat.
        "app.slack.com",
        "teams.microsoft.com",
        // Code hosting and online code playgrounds.
        "github.com",
        "gitlab.com",
        "codesandbox.io",
        "stackblitz.com",
        // Design, whiteboards, image and video editing.
        "figma.com",
        "miro.com",
        "canva.com",
        "photopea.com",
        // Notes and issue tracking.
        "notion.so",
        "linear.app",
    };
    return domains;
}

bool isProtected(std::string_view folderName) {
    std::string lowered;
    icu::UnicodeString::fromUTF8(icu::StringPiece(folderName.data(), static_cast<int32_t>(folderName.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lowered);
    for (const auto& domain : protectedDomains())
        if (lowered.find(domain) != std::string::npos) return true;
    return false;
}

} // namespace ServiceWorkerProtectionGuard

LarkWebviewCacheRule::LarkWebviewCacheRule() : CleanRule(RuleCatalogue::larkWebviewCache) {
    auto constants = RuleCatalogue::larkWebviewCacheConstants();
    larkBundleIDs_ = std::move(constants.larkBundleIDs);
    swRoots_ = std::move(constants.swRoots);
}

RuleItems LarkWebviewCacheRule::scan(const ScanContext& context) const {
    // While the client runs, or while that cannot be known, its caches are left alone.
    for (const auto& id : larkBundleIDs_)
        if (context.appRunningState(id) != AppRunningState::notRunning)
            return unexpected(CleanRuleError::skip(clientName));
    for (const char* name : {"Feishu", "Lark"}) {
        // A process table that cannot be read counts as the client running.
        const std::optional<bool> found =
            context.processes ? context.processes->findProcess(name) : std::nullopt;
        if (found.value_or(true)) return unexpected(CleanRuleError::skip(clientName));
    }
    // The Linux client's process names.
    if (context.anyRunning({"feishu", "lark", "bytedance-feishu", "bytedance-lark"}) == AppRunningState::running)
        return unexpected(CleanRuleError::skip(clientName));

    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    ItemBatch batch(context);
    // Each folder below ~/Library/Application Support, then its Linux twin below $XDG_CONFIG_HOME.
    constexpr std::string_view support = "Library/Application Support/";
    std::vector<std::string> roots;
    for (const auto& relativeRoot : swRoots_) {
        roots.push_back(FSUtil::appendingPathComponent(context.home, relativeRoot));
        if (!context.paths.xdgConfigHome.empty() && std::string_view(relativeRoot).starts_with(support))
            roots.push_back(FSUtil::appendingPathComponent(context.paths.xdgConfigHome,
                                                           std::string_view(relativeRoot).substr(support.size())));
    }
    for (const auto& root : roots) {
        if (!FSUtil::isDirectory(root)) continue;
        for (const auto& user : FSUtil::children(root)) {
            if (!FSUtil::isDirectory(user)) continue;
            const std::string cacheStorage = FSUtil::appendingPathComponent(user, "CacheStorage");
            if (!FSUtil::isDirectory(cacheStorage)) continue;
            for (const auto& entry : FSUtil::children(cacheStorage)) {
                if (!FSUtil::isDirectory(entry)) continue;
                if (ServiceWorkerProtectionGuard::isProtected(FSUtil::lastPathComponent(entry))) continue;
                offer(batch, entry, context,
                      ItemOptions{
                          .reason = reason, .recovery = recovery, .owner = clientName, .canRegenerate = true});
                if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
            }
        }
    }
    return batch.finish();
}

} // namespace nerul
