#pragma once
// The web-view caches ("CacheStorage") that the Feishu / Lark desktop client keeps for each signed-in
// user: one item per cached web origin, offered only while the client is not running, and never for an
// origin of a protected web application (ServiceWorkerProtectionGuard).

#include "Cleaning/CleanRule.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nerul {

/// Decides which cache folders belong to web applications whose service-worker caches can hold the user's
/// offline work (documents, mail, calendars, notes, designs, code).
namespace ServiceWorkerProtectionGuard {

/// The protected web-application domains, in lower case.
const std::unordered_set<std::string>& protectedDomains();
/// True when the folder name, lower-cased (full Unicode lower-casing), contains a protected domain
/// anywhere as a plain substring.
bool isProtected(std::string_view folderName);

} // namespace ServiceWorkerProtectionGuard

class LarkWebviewCacheRule final : public CleanRule {
public:
    LarkWebviewCacheRule();

    /// The client's application identifiers, in the order they are tested.
    const std::vector<std::string>& larkBundleIDs() const { return larkBundleIDs_; }
    /// The folders holding one folder per user, relative to the home folder, in the order they are walked.
    const std::vector<std::string>& swRoots() const { return swRoots_; }

    /// The client's name (a fixed English text): the reason the rule is skipped while the client runs, and
    /// the owner of every item.
    static constexpr const char* clientName = "Feishu / Lark";

    RuleItems scan(const ScanContext& context) const override;

private:
    std::vector<std::string> larkBundleIDs_;
    std::vector<std::string> swRoots_;
};

} // namespace nerul
