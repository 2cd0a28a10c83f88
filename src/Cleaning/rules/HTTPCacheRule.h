#pragma once
// The on-disk network caches that applications keep inside their own folders of the user's cache folder
// (~/Library/Caches/<app>/…): downloaded-data folders, cache databases and entries whose names mark them
// as HTTP caches. Each match is one item; items of running applications are left out. On Linux the
// application folders of $XDG_CACHE_HOME are searched too.

#include "Cleaning/CleanRule.h"
#include "Cleaning/RuleLocation.h"

#include <array>

#include <string_view>

namespace nerul {

class HTTPCacheRule final : public CleanRule {
public:
    HTTPCacheRule();

    /// The name of an entry inside an application cache folder marks a network cache: "fsCachedData",
    /// "Cache.db" or "com.apple.nsurl.store" exactly, or "HTTP" anywhere (case-sensitive).
    static bool isNetworkCacheName(std::string_view name);

    /// The cache folders whose application folders are searched: the home's and its Linux twin.
    static constexpr std::array<RuleLocation, 2> cacheFolders{
        {{LocationBase::home, "Library/Caches"}, {LocationBase::xdgCache, ""}}};

    RuleItems scan(const ScanContext& context) const override;
};

} // namespace nerul
