#pragma once
// What applications have written to the user's cache folder (~/Library/Caches): one item per entry, a
// whole application cache folder or a file lying directly in it. Entries on a fixed deny list are never
// offered, and entries of running applications (or whose state cannot be known) are left out.
//
// On Linux the same caches live in $XDG_CACHE_HOME (each entry an item), in each Flatpak application's
// "cache" folder, and in the "Cache" and "Code Cache" folders that Electron applications keep in their
// $XDG_CONFIG_HOME folder. There the deny list is compared without case, folders that other rules offer
// with their own grading are left to them, and the in-use test also knows an application by its folder.

#include "Cleaning/CleanRule.h"
#include "Cleaning/RuleLocation.h"

#include <array>
#include <string>
#include <unordered_set>
#include <vector>

namespace nerul {

class UserCacheRule final : public CleanRule {
public:
    UserCacheRule();

    /// The 90 entry names never offered (exact, case-sensitive).
    static const std::unordered_set<std::string>& denyList();
    /// Whether an entry of the cache folder is on the deny list: exactly, or in a Linux place without case.
    static bool denies(std::string_view name, bool linuxPlace);

    enum class Layout {
        entries,  ///< every entry of the folder
        flatpak,  ///< the "cache" folder of every application folder
        electron, ///< "Cache" and "Code Cache" of every application folder laid out by Chromium
    };
    struct Location {
        RuleLocation where;
        Layout layout;
    };
    /// Where the rule looks, in order: the home's cache folder, then its Linux twins.
    static constexpr std::array<Location, 4> locations{{
        {{LocationBase::home, "Library/Caches"}, Layout::entries},
        {{LocationBase::xdgCache, ""}, Layout::entries},
        {{LocationBase::flatpakApps, ""}, Layout::flatpak},
        {{LocationBase::xdgConfig, ""}, Layout::electron},
    }};
    /// Entries of the Linux cache folder that other rules offer (lower-case): browser caches, package
    /// caches, AI tools' caches.
    static const std::unordered_set<std::string>& otherRulesFolders();

    /// The cache folders the description names, from `locations` as they resolve on `home`: the Linux cache
    /// folder where it is known, then the home's own cache folder where it exists (or where it is the only
    /// one known).
    static std::vector<std::string> describedFolders(const std::string& home, const PlatformPaths& paths);
    /// "Caches written by apps in ~/.cache. …", naming `describedFolders` as the home sees them.
    std::string describe(const std::string& home, const PlatformPaths& paths) const override;

    RuleItems scan(const ScanContext& context) const override;
};

} // namespace nerul
