#pragma once
// The disk caches (network, code, graphics and shader caches) of four Chromium-based browsers, from every
// browser profile, offered only while none of these browsers runs. Passwords, cookies, history and other
// profile data are never named.

#include "Cleaning/CleanRule.h"
#include "Cleaning/CleanRuleRegistry.h"

#include <string>
#include <string_view>
#include <vector>

namespace nerul {

class BrowserCacheRule final : public CleanRule {
public:
    BrowserCacheRule();

    /// The browsers in the order they are tested and walked.
    const std::vector<RuleCatalogue::BrowserEntry>& browsers() const { return browsers_; }

    /// The browser's data folders relative to "Library/Application Support", in the order they are walked,
    /// each once: its label, its identifier, "Google/" and its label, its vendor path (when it has none,
    /// "Google/" and its label again).
    static std::vector<std::string> candidateFolders(const RuleCatalogue::BrowserEntry& browser);
    /// "Default" or "Profile " followed by anything.
    static bool isProfileName(std::string_view name);
    /// An entry of a profile that is a cache: begins with "Cache" or "Code Cache", or is "GPUCache".
    static bool isProfileCacheName(std::string_view name);
    /// A child of the data folder that is itself a cache: "GrShaderCache" or "ShaderCache".
    static bool isSharedShaderCacheName(std::string_view name);

    RuleItems scan(const ScanContext& context) const override;

private:
    std::vector<RuleCatalogue::BrowserEntry> browsers_;
};

} // namespace nerul
