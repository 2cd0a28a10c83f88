#include "Cleaning/rules/SafeLogsRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Cleaning/RuleLocation.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"

namespace nerul {

SafeLogsRule::SafeLogsRule() : CleanRule(RuleCatalogue::logs) {}

bool SafeLogsRule::isLogName(std::string_view name) {
    const std::string lower = asciiLowercase(name);
    return lower == "log" || lower == "logs" || (lower.size() > 4 && lower.ends_with(".log"));
}

std::string SafeLogsRule::describe(const std::string& home, const PlatformPaths& paths) const {
    std::vector<FormatArg> named;
    if (const std::string state = RuleLocation{LocationBase::xdgState, ""}.resolve(home, paths);
        !state.empty())
        named.emplace_back(FSUtil::homeRelative(state, home));
    if (const std::string own = FSUtil::appendingPathComponent(home, "Library/Logs");
        named.empty() || FSUtil::isDirectory(own))
        named.emplace_back(FSUtil::homeRelative(own, home));
    return formatText(L10n::tr(named.size() > 1 ? "rule.logs.desc.two" : "rule.logs.desc"), named);
}

RuleItems SafeLogsRule::scan(const ScanContext& context) const {
    // "Logs" names the folder, not a product: it is not translated.
    const DirItemOptions options{.reason = describe(context.home, context.paths),
                                 .recovery = L10n::tr("clean.tier.regenerable"),
                                 .owner = "Logs",
                                 .lastModifiedThresholdDays = minimumAgeDays};
    ItemBatch batch(context);
    const std::string logsDir = FSUtil::appendingPathComponent(context.home, "Library/Logs");
    if (FSUtil::isDirectory(logsDir)) offerDirItems(batch, logsDir, context, options);

    const std::string state = RuleLocation{LocationBase::xdgState, ""}.resolve(context.home, context.paths);
    if (state.empty() || !FSUtil::isDirectory(state)) return batch.finish();
    std::vector<std::string> logs;
    for (const auto& child : FSUtil::children(state)) {
        if (isLogName(FSUtil::lastPathComponent(child))) {
            logs.push_back(child);
        } else if (FSUtil::isDirectory(child)) {
            for (auto& entry : FSUtil::children(child))
                if (isLogName(FSUtil::lastPathComponent(entry))) logs.push_back(std::move(entry));
        }
    }
    const auto old = [&context](const FileItem& found) {
        return !found.lastModified ||
               secondsBetween(context.now(), *found.lastModified) / 86400.0 >= minimumAgeDays;
    };
    for (auto& path : logs) {
        auto date = FSUtil::modifiedDate(path);
        offer(batch, std::move(path), context,
              ItemOptions{.reason = options.reason,
                          .recovery = options.recovery,
                          .owner = options.owner,
                          .canRegenerate = true,
                          .lastModified = date},
              old);
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
    }
    return batch.finish();
}

} // namespace nerul
