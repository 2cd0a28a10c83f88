#include "Cleaning/rules/BrowserCacheRule.h"

#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <algorithm>

namespace nerul {

BrowserCacheRule::BrowserCacheRule() : CleanRule(RuleCatalogue::browserCache) {
    browsers_ = RuleCatalogue::browserCacheConstants().browsers;
}

std::vector<std::string> BrowserCacheRule::candidateFolders(const RuleCatalogue::BrowserEntry& browser) {
    const std::string google = "Google/" + browser.label;
    std::vector<std::string> folders;
    for (const std::string& candidate :
         {browser.label, browser.bundleID, google, browser.vendorPath.value_or(google)})
        if (std::find(folders.begin(), folders.end(), candidate) == folders.end())
            folders.push_back(candidate);
    return folders;
}

bool BrowserCacheRule::isProfileName(std::string_view name) {
    return name == "Default" || name.starts_with("Profile ");
}

bool BrowserCacheRule::isProfileCacheName(std::string_view name) {
    return name.starts_with("Cache") || name.starts_with("Code Cache") || name == "GPUCache";
}

bool BrowserCacheRule::isSharedShaderCacheName(std::string_view name) {
    return name == "GrShaderCache" || name == "ShaderCache";
}

RuleItems BrowserCacheRule::scan(const ScanContext& context) const {
    const std::string support = FSUtil::appendingPathComponent(context.home, "Library/Application Support");
    if (!FSUtil::isDirectory(support)) return std::vector<FileItem>();

    // A running browser, or one whose state cannot be known (process table unreadable), keeps the rule from
    // running at all.
    std::string running;
    for (const auto& browser : browsers_) {
        if (context.appRunningState(browser.bundleID) == AppRunningState::notRunning) continue;
        if (!running.empty()) running += ", ";
        running += browser.label;
    }
    if (!running.empty()) return unexpected(CleanRuleError::skip(std::move(running)));

    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    std::vector<FileItem> items;
    for (const auto& browser : browsers_) {
        const ItemOptions options{
            .reason = reason, .recovery = recovery, .owner = browser.label, .canRegenerate = true};
        const auto offer = [&](const std::string& path) -> std::optional<CleanRuleError> {
            auto made = item(path, context, options);
            if (!made) return made.error();
            if (*made) items.push_back(std::move(**made));
            return std::nullopt;
        };
        for (const auto& relative : candidateFolders(browser)) {
            const std::string folder = FSUtil::appendingPathComponent(support, relative);
            if (!FSUtil::isDirectory(folder)) continue;
            for (const auto& child : FSUtil::children(folder)) {
                const std::string name = FSUtil::lastPathComponent(child);
                if (isProfileName(name)) {
                    for (const auto& entry : FSUtil::children(child))
                        if (isProfileCacheName(FSUtil::lastPathComponent(entry)))
                            if (auto error = offer(entry)) return unexpected(std::move(*error));
                } else if (isSharedShaderCacheName(name)) {
                    if (auto error = offer(child)) return unexpected(std::move(*error));
                } else {
                    continue;
                }
                if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
            }
        }
    }
    return items;
}

} // namespace nerul
