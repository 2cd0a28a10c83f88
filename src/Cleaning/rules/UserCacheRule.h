#pragma once
// What applications have written to the user's cache folder (~/Library/Caches): one item per entry, a
// whole application cache folder or a file lying directly in it. Entries on a fixed deny list are never
// offered, and entries of running applications (or whose state cannot be known) are left out.

#include "Cleaning/CleanRule.h"

#include <string>
#include <unordered_set>

namespace nerul {

class UserCacheRule final : public CleanRule {
public:
    UserCacheRule();

    /// The 90 entry names never offered (exact, case-sensitive).
    static const std::unordered_set<std::string>& denyList();

    RuleItems scan(const ScanContext& context) const override;
};

} // namespace nerul
