#pragma once
// Xcode's build outputs (~/Library/Developer/Xcode/DerivedData): every entry is one item, whatever its
// age. Rebuilding them takes time, so they are graded costly to rebuild. Items in use stay in the result.

#include "Cleaning/CleanRule.h"

namespace nerul {

class DerivedDataRule final : public CleanRule {
public:
    DerivedDataRule();

    RuleItems scan(const ScanContext& context) const override;
};

} // namespace nerul
