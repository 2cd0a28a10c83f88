#pragma once
// The user's logs (~/Library/Logs): one item per entry not modified for at least 30 days, a log file or a
// whole folder of logs. The date is the entry's own, so a folder counts as old until entries are added to
// or removed from it. Items in use stay in the result.
//
// On Linux, logs live among the applications' state in $XDG_STATE_HOME, beside histories and session
// state that are not logs: there only entries named as logs ("log", "logs", "*.log", without case) are
// offered, directly in that folder or in an application's folder, under the same age rule.

#include "Cleaning/CleanRule.h"

#include <string_view>

namespace nerul {

class SafeLogsRule final : public CleanRule {
public:
    /// Entries modified more recently than this are left alone.
    static constexpr int minimumAgeDays = 30;

    SafeLogsRule();

    /// An entry of the Linux state folder that is a log: "log", "logs" or a name ending in ".log".
    static bool isLogName(std::string_view name);

    /// "User logs in ~/.local/state. …", naming the state folder this home uses, and ~/Library/Logs beside it
    /// where that folder exists.
    std::string describe(const std::string& home, const PlatformPaths& paths) const override;

    RuleItems scan(const ScanContext& context) const override;
};

} // namespace nerul
