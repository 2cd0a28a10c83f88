/*
 * Supplies the constants that individual cleaning rules work with, looks up catalogue rows by id,
 * and builds the ordered list of rule objects. The constant functions are independent of each
 * other and keep no state. Both ways of making a registry end in the private constructor that
 * sorts, so rules() is in run order whichever way it was built.
 */
#include "Cleaning/CleanRuleRegistry.h"

#include "Cleaning/rules/AIHistoryRule.h"
#include "Cleaning/rules/BrowserCacheRule.h"
#include "Cleaning/rules/BuildArtifactsRule.h"
#include "Cleaning/rules/ChatAppCacheRule.h"
#include "Cleaning/rules/DerivedDataRule.h"
#include "Cleaning/rules/DeveloperCacheRule.h"
#include "Cleaning/rules/EditorObsoleteExtensionsRule.h"
#include "Cleaning/rules/GPUCacheRule.h"
#include "Cleaning/rules/HTTPCacheRule.h"
#include "Cleaning/rules/LarkWebviewCacheRule.h"
#include "Cleaning/rules/MacInstallDataRule.h"
#include "Cleaning/rules/PackageManagerCacheRule.h"
#include "Cleaning/rules/SafeLogsRule.h"
#include "Cleaning/rules/TemporaryFilesRule.h"
#include "Cleaning/rules/UserCacheRule.h"

#include <algorithm>

namespace nerul {

namespace RuleCatalogue {

// Compares the id exactly, case included, and returns a copy of the row: "temp" gives the row with
// order 5, "Temp" gives none.
std::optional<CleanRuleRow> row(std::string_view id) {
    for (const auto& r : rows)
        if (r.id == id) return r;
    return std::nullopt;
}

TemporaryFilesConstants temporaryFilesConstants() {
    // Seven days, as the rule's description says.
    return {604800.0};
}

// The values fill the struct by position: depth limit, then artifact names, then folders not to
// descend into. Both sets have the same type, so swapping them would still compile.
BuildArtifactsConstants buildArtifactsConstants() {
    return {6,
            {"target", "build", "dist", ".next", "out", "__pycache__", ".turbo", ".nuxt", ".parcel-cache",
             "cmake-build-debug", "cmake-build-release", ".dart_tool", "DerivedData", "node_modules/.cache"},
            {"node_modules", "Pods", "vendor", "venv", ".venv", ".git", "Library", ".cache", "Caches",
             ".cargo", ".rustup", ".vscode", ".cursor", ".gemini", ".workbuddy", ".npm", ".gradle"}};
}

// Only the path depends on the platform; the threshold is 14 × 86400 = 1209600 seconds.
MacInstallDataConstants macInstallDataConstants(const PlatformPaths& paths) {
    return {paths.macInstallData, 1209600.0}; // 14 days
}

LarkWebviewCacheConstants larkWebviewCacheConstants() {
    return {{"com.electron.lark", "com.bytedance.ee.lark", "com.electron.lark.helper"},
            {"Library/Application Support/LarkShell/aha/users",
             "Library/Application Support/LarkInternational/aha/users",
             "Library/Application Support/Feishu/aha/users"}};
}

// Three lists of one type, matched by position to cacheSubpaths, bundlePrefixes and flatpakIds;
// reordering them compiles but changes their meaning.
ChatAppCacheConstants chatAppCacheConstants() {
    return {{"Data/Library/Caches", "Data/Library/Application Support/WeDrive/Cache",
             "Data/Library/Application Support/xweb_plugins/webview_cache"},
            {"com.tencent.xinWeChat", "com.tencent.qq"},
            {"com.tencent.WeChat", "com.qq.QQ"}};
}

BrowserCacheConstants browserCacheConstants() {
    // The outer braces are the struct, the next the vector, the inner ones each entry: bundle id,
    // label, vendor path.
    return {{{"com.google.Chrome", "Chrome", "Google/Chrome"},
             {"com.microsoft.edgemac", "Edge", "Microsoft Edge"},
             {"com.brave.Browser", "Brave", "BraveSoftware/Brave-Browser"},
             {"company.thebrowser.Browser", "Arc", "Arc/Company"}}};
}

EditorObsoleteExtensionsConstants editorObsoleteExtensionsConstants() {
    return {{{".vscode/extensions", "VS Code"},
             {".vscode-insiders/extensions", "VS Code Insiders"},
             {".cursor/extensions", "Cursor"}}};
}

} // namespace RuleCatalogue

CleanRuleRegistry::CleanRuleRegistry(Given, Rules rules) : rules_(std::move(rules)) {
    // Reads order() through every pointer, so no rule may be null. Stability keeps ties as given:
    // orders 2, 1, 2 become 1, then the first 2, then the second 2.
    std::stable_sort(rules_.begin(), rules_.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

// The empty Given tag picks the private sorting constructor.
CleanRuleRegistry CleanRuleRegistry::of(Rules rules) {
    return CleanRuleRegistry(Given{}, std::move(rules));
}

// rules_ starts empty and is filled by assigning a registry from of(), which makes this
// constructor share the same sort.
CleanRuleRegistry::CleanRuleRegistry(const PlatformPaths& paths) {
    // One line per rule; the list is sorted by order below, so the lines may come in any order.
    // clang-format off
    Rules rules{
        std::make_shared<UserCacheRule>(),
        std::make_shared<HTTPCacheRule>(),
        std::make_shared<GPUCacheRule>(),
        std::make_shared<SafeLogsRule>(),
        std::make_shared<TemporaryFilesRule>(),
        std::make_shared<BuildArtifactsRule>(),
        std::make_shared<DerivedDataRule>(),
        std::make_shared<DeveloperCacheRule>(),
        std::make_shared<PackageManagerCacheRule>(),
        std::make_shared<MacInstallDataRule>(paths),
        std::make_shared<AIHistoryRule>(),
        std::make_shared<LarkWebviewCacheRule>(),
        std::make_shared<ChatAppCacheRule>(),
        std::make_shared<BrowserCacheRule>(),
        std::make_shared<EditorObsoleteExtensionsRule>(),
    };
    // clang-format on
    *this = of(std::move(rules));
}

} // namespace nerul
