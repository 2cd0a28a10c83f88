#pragma once
// The user's logs (~/Library/Logs): one item per entry not modified for at least 30 days, a log file or a
// whole folder of logs. The date is the entry's own, so a folder counts as old until entries are added to
// or removed from it. Items in use stay in the result.

#include "Cleaning/CleanRule.h"

namespace nerul {

class SafeLogsRule final : public CleanRule {
public:
    /// Entries modified more recently than this are left alone.
    static constexpr int minimumAgeDays = 30;

    SafeLogsRule();

    RuleItems scan(const ScanContext& context) const override;
};

} // namespace nerul
