#pragma once
// The caches that AI command-line tools and AI editors keep in the home folder (package, extension and
// browser-database caches): one item per cache folder of a fixed list. Conversations, memories and models
// of the same tools are guarded by the path-safety gate, which is asked for every folder.

#include "Cleaning/CleanRule.h"

#include <string>
#include <vector>

namespace nerul {

class AIHistoryRule final : public CleanRule {
public:
    struct Folder {
        std::string relativePath; ///< below the home folder
        std::string label;        ///< the item's owner
    };

    AIHistoryRule();

    /// The cache folders in the order they are examined.
    static const std::vector<Folder>& folders();
    /// The reason every item carries (a fixed English text).
    static constexpr const char* itemReason = "AI tool cache; rebuild may take network or re-fetch.";

    RuleItems scan(const ScanContext& context) const override;
};

} // namespace nerul
