#include "Cleaning/rules/SafeLogsRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

namespace nerul {

SafeLogsRule::SafeLogsRule() : CleanRule(RuleCatalogue::logs) {}

RuleItems SafeLogsRule::scan(const ScanContext& context) const {
    const std::string logsDir = FSUtil::appendingPathComponent(context.home, "Library/Logs");
    if (!FSUtil::isDirectory(logsDir)) return std::vector<FileItem>();
    // "Logs" names the folder, not a product: it is not translated.
    return dirItems(logsDir, context,
                    DirItemOptions{.reason = descriptionText(),
                                   .recovery = L10n::tr("clean.tier.regenerable"),
                                   .owner = "Logs",
                                   .lastModifiedThresholdDays = minimumAgeDays});
}

} // namespace nerul
