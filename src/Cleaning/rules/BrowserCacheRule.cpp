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

const std::vector<BrowserCacheRule::LinuxBrowser>& BrowserCacheRule::linuxBrowsers() {
    static const std::vector<LinuxBrowser> list{
        {"Chrome", {"google-chrome"}, {"chrome", "google-chrome"}},
        {"Edge", {"microsoft-edge"}, {"msedge", "microsoft-edge"}},
        {"Brave", {"BraveSoftware/Brave-Browser"}, {"brave", "brave-browser"}},
    };
    return list;
}

std::vector<std::string> BrowserCacheRule::linuxFolders(std::string_view label, const PlatformPaths& paths) {
    std::vector<std::string> out;
    for (const auto& browser : linuxBrowsers()) {
        if (browser.label != label) continue;
        for (const std::string* base : {&paths.xdgConfigHome, &paths.xdgCacheHome}) {
            if (base->empty()) continue;
            for (const auto folder : browser.folders)
                out.push_back(FSUtil::appendingPathComponent(*base, folder));
        }
    }
    return out;
}

RuleItems BrowserCacheRule::scan(const ScanContext& context) const {
    // Each browser's data folders: those below Application Support, then its Linux ones.
    const std::string support = FSUtil::appendingPathComponent(context.home, "Library/Application Support");
    const bool hasSupport = FSUtil::isDirectory(support);
    std::vector<std::vector<std::string>> folders;
    bool any = false;
    for (const auto& browser : browsers_) {
        auto& list = folders.emplace_back();
        if (hasSupport)
            for (const auto& relative : candidateFolders(browser))
                list.push_back(FSUtil::appendingPathComponent(support, relative));
        for (auto& folder : linuxFolders(browser.label, context.paths))
            list.push_back(std::move(folder));
        std::erase_if(list, [](const std::string& folder) { return !FSUtil::isDirectory(folder); });
        any = any || !list.empty();
    }
    if (!hasSupport && !any) return std::vector<FileItem>();

    // A running browser, or one whose state cannot be known (process table unreadable), keeps the rule from
    // running at all.
    std::string running;
    std::size_t keptBack = 0; // browsers with data here whose caches stay because they run
    for (std::size_t b = 0; b < browsers_.size(); ++b) {
        const auto& browser = browsers_[b];
        bool runs = context.appRunningState(browser.bundleID) != AppRunningState::notRunning;
        for (const auto& linux : linuxBrowsers())
            if (linux.label == browser.label && context.anyRunning(linux.processes) == AppRunningState::running)
                runs = true;
        if (!runs) continue;
        if (!folders[b].empty()) ++keptBack;
        if (!running.empty()) running += ", ";
        running += browser.label;
    }
    if (!running.empty()) {
        context.noteKeptInUse(keptBack);
        return unexpected(CleanRuleError::skip(std::move(running)));
    }

    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    ItemBatch batch(context);
    for (std::size_t b = 0; b < browsers_.size(); ++b) {
        const ItemOptions options{
            .reason = reason, .recovery = recovery, .owner = browsers_[b].label, .canRegenerate = true};
        for (const auto& folder : folders[b]) {
            for (auto& child : FSUtil::children(folder)) {
                const std::string name = FSUtil::lastPathComponent(child);
                if (isProfileName(name)) {
                    for (auto& entry : FSUtil::children(child))
                        if (isProfileCacheName(FSUtil::lastPathComponent(entry)))
                            offer(batch, std::move(entry), context, options);
                } else if (isSharedShaderCacheName(name)) {
                    offer(batch, std::move(child), context, options);
                } else {
                    continue;
                }
                if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
            }
        }
    }
    return batch.finish();
}

} // namespace nerul
