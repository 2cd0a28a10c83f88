#include "Cleaning/rules/DerivedDataRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

namespace nerul {

DerivedDataRule::DerivedDataRule() : CleanRule(RuleCatalogue::derivedData) {}

RuleItems DerivedDataRule::scan(const ScanContext& context) const {
    const std::string folder =
        FSUtil::appendingPathComponent(context.home, "Library/Developer/Xcode/DerivedData");
    if (!FSUtil::isDirectory(folder)) return std::vector<FileItem>();
    // "Xcode" is a product name: it is not translated.
    return dirItems(folder, context,
                    DirItemOptions{.reason = descriptionText(),
                                   .recovery = L10n::tr("clean.tier.expensive"),
                                   .owner = "Xcode",
                                   .lastModifiedThresholdDays = -1});
}

} // namespace nerul
