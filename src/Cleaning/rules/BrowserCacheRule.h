#pragma once
// The disk caches (network, code, graphics and shader caches) of four Chromium-based browsers, from every
// browser profile, offered only while none of these browsers runs. Passwords, cookies, history and other
// profile data are never named. On Linux the same browsers keep their profiles in $XDG_CONFIG_HOME and
// their disk caches in $XDG_CACHE_HOME, under the folder names of the Linux builds, and run under their
// Linux process names.

#include "Cleaning/CleanRule.h"
#include "Cleaning/RuleLocation.h"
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
    struct LinuxBrowser {
        std::string_view label;                            ///< the catalogue's label
        std::vector<std::string_view> folders;   ///< below $XDG_CONFIG_HOME and $XDG_CACHE_HOME
        std::vector<std::string_view> processes; ///< lower-case process names
    };
    /// The Linux builds of the catalogue's browsers (Arc has none).
    static const std::vector<LinuxBrowser>& linuxBrowsers();
    /// The Linux data folders of a browser, in the order they are walked: each folder below
    /// $XDG_CONFIG_HOME, then below $XDG_CACHE_HOME (only where `paths` names them).
    static std::vector<std::string> linuxFolders(std::string_view label, const PlatformPaths& paths);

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
