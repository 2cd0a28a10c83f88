#include "Cleaning/rules/SafeLogsRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Cleaning/RuleLocation.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

namespace nerul {

SafeLogsRule::SafeLogsRule() : CleanRule(RuleCatalogue::logs) {}

bool SafeLogsRule::isLogName(std::string_view name) {
    const std::string lower = asciiLowercase(name);
    return lower == "log" || lower == "logs" || (lower.size() > 4 && lower.ends_with(".log"));
}

RuleItems SafeLogsRule::scan(const ScanContext& context) const {
    // "Logs" names the folder, not a product: it is not translated.
    const DirItemOptions options{.reason = descriptionText(),
                                 .recovery = L10n::tr("clean.tier.regenerable"),
                                 .owner = "Logs",
                                 .lastModifiedThresholdDays = minimumAgeDays};
    std::vector<FileItem> items;
    const std::string logsDir = FSUtil::appendingPathComponent(context.home, "Library/Logs");
    if (FSUtil::isDirectory(logsDir)) {
        auto found = dirItems(logsDir, context, options);
        if (!found) return found;
        items = std::move(*found);
    }

    const std::string state = RuleLocation{LocationBase::xdgState, ""}.resolve(context.home, context.paths);
    if (state.empty() || !FSUtil::isDirectory(state)) return items;
    std::vector<std::string> logs;
    for (const auto& child : FSUtil::children(state)) {
        if (isLogName(FSUtil::lastPathComponent(child))) {
            logs.push_back(child);
        } else if (FSUtil::isDirectory(child)) {
            for (auto& entry : FSUtil::children(child))
                if (isLogName(FSUtil::lastPathComponent(entry))) logs.push_back(std::move(entry));
        }
    }
    for (const auto& path : logs) {
        auto made = item(path, context,
                         ItemOptions{.reason = options.reason,
                                     .recovery = options.recovery,
                                     .owner = options.owner,
                                     .canRegenerate = true,
                                     .lastModified = FSUtil::modifiedDate(path)});
        if (!made) return unexpected(made.error());
        if (auto& found = *made) {
            const bool old = !found->lastModified ||
                             secondsBetween(context.now(), *found->lastModified) / 86400.0 >= minimumAgeDays;
            if (old) items.push_back(std::move(*found));
        }
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
    }
    return items;
}

} // namespace nerul
