#pragma once
// The extension folders that a code editor has itself marked as obsolete after updating an extension (VS
// Code, VS Code Insiders, Cursor). The editor keeps a JSON object named ".obsolete" in its extensions folder
// whose keys are folder names of superseded versions; the rule offers exactly the folders listed there with
// the value true, and only direct child folders of the extensions folder.

#include "Cleaning/CleanRule.h"
#include "Cleaning/CleanRuleRegistry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

class EditorObsoleteExtensionsRule final : public CleanRule {
public:
    EditorObsoleteExtensionsRule();

    /// The extensions folders (relative to the home folder) with their editor's name, in the order visited.
    const std::vector<RuleCatalogue::EditorRoot>& editorRoots() const { return editorRoots_; }

    /// A ".obsolete" file larger than this is not read.
    static constexpr std::int64_t maxObsoleteFileSize = std::int64_t{4} * 1024 * 1024;

    /// The keys of a ".obsolete" text whose value is true, in the object's iteration order; empty when the
    /// text is not a JSON object.
    static std::vector<std::string> obsoleteNames(std::string_view json);
    /// A key that names one child of the extensions folder: not empty, not ".", no "/", no "..", no NUL.
    static bool isSingleChildName(std::string_view name);

    RuleItems scan(const ScanContext& context) const override;

private:
    std::vector<RuleCatalogue::EditorRoot> editorRoots_;
};

} // namespace nerul
