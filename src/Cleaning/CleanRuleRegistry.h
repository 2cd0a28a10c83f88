#pragma once
// The catalogue of cleaning rules: which rules exist, how each is named and graded, the order the engine
// runs them in, and each rule's own constants. CleanRuleRegistry builds the rules from it.

#include "Cleaning/CleanRule.h"
#include "Platform/PlatformPaths.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace nerul {

namespace RuleCatalogue {

// clang-format off
inline constexpr CleanRuleRow userCache        {"usercache",          RiskTier::regenerable, RiskLevel::low,     RegenerationCost::instant,       1};
inline constexpr CleanRuleRow httpCache        {"httpcache",          RiskTier::regenerable, RiskLevel::low,     RegenerationCost::instant,       2};
inline constexpr CleanRuleRow gpuCache         {"gpucache",           RiskTier::regenerable, RiskLevel::medium,  RegenerationCost::instant,       3};
inline constexpr CleanRuleRow logs             {"logs",               RiskTier::regenerable, RiskLevel::low,     RegenerationCost::instant,       4};
inline constexpr CleanRuleRow temporaryFiles   {"temp",               RiskTier::regenerable, RiskLevel::medium,  RegenerationCost::instant,       5};
inline constexpr CleanRuleRow buildArtifacts   {"build",              RiskTier::regenerable, RiskLevel::low,     RegenerationCost::minutes,       6};
inline constexpr CleanRuleRow derivedData      {"derived",            RiskTier::expensive,   RiskLevel::low,     RegenerationCost::networkTime,   7};
inline constexpr CleanRuleRow developerCache   {"devcache",           RiskTier::expensive,   RiskLevel::medium,  RegenerationCost::networkTime,   8};
inline constexpr CleanRuleRow packageManager   {"pkgcache",           RiskTier::expensive,   RiskLevel::medium,  RegenerationCost::largeDownload, 9};
inline constexpr CleanRuleRow macInstallData   {"installdata",        RiskTier::expensive,   RiskLevel::extreme, RegenerationCost::largeDownload, 10};
inline constexpr CleanRuleRow aiHistory        {"ai-history",         RiskTier::expensive,   RiskLevel::medium,  RegenerationCost::networkTime,   11};
inline constexpr CleanRuleRow larkWebviewCache {"larkcache",          RiskTier::regenerable, RiskLevel::low,     RegenerationCost::instant,       12};
inline constexpr CleanRuleRow chatAppCache     {"chatcache",          RiskTier::regenerable, RiskLevel::medium,  RegenerationCost::instant,       13};
inline constexpr CleanRuleRow browserCache     {"browsercache",       RiskTier::regenerable, RiskLevel::low,     RegenerationCost::instant,       14};
inline constexpr CleanRuleRow editorObsoleteExtensions
                                               {"obsoleteextensions", RiskTier::regenerable, RiskLevel::low,     RegenerationCost::instant,       15};
// clang-format on

/// The fifteen rows in run order.
inline constexpr std::array<CleanRuleRow, 15> rows{
    userCache,      httpCache,        gpuCache,       logs,           temporaryFiles,
    buildArtifacts, derivedData,      developerCache, packageManager, macInstallData,
    aiHistory,      larkWebviewCache, chatAppCache,   browserCache,   editorObsoleteExtensions};

/// The row with this id; none for an id outside the catalogue.
std::optional<CleanRuleRow> row(std::string_view id);

// The rules' own constants. Each function builds its value afresh (the sets from their literal lists).

struct TemporaryFilesConstants {
    double staleInterval; ///< seconds
};
TemporaryFilesConstants temporaryFilesConstants();

struct BuildArtifactsConstants {
    int maxDepth;
    std::unordered_set<std::string> artifactNames;
    std::unordered_set<std::string> skipDescend;
};
BuildArtifactsConstants buildArtifactsConstants();

struct MacInstallDataConstants {
    std::string installPath;
    double recentThreshold; ///< seconds
};
/// The install path is `paths.macInstallData`.
MacInstallDataConstants macInstallDataConstants(const PlatformPaths& paths = {});

struct LarkWebviewCacheConstants {
    std::vector<std::string> larkBundleIDs;
    std::vector<std::string> swRoots; ///< relative to the home folder
};
LarkWebviewCacheConstants larkWebviewCacheConstants();

struct ChatAppCacheConstants {
    std::vector<std::string> cacheSubpaths;
    std::vector<std::string> bundlePrefixes;
    /// The same applications' Flatpak ids (Flathub's), matched whole.
    std::vector<std::string> flatpakIds;
};
ChatAppCacheConstants chatAppCacheConstants();

struct BrowserEntry {
    std::string bundleID;
    std::string label;
    std::optional<std::string> vendorPath;
    friend bool operator==(const BrowserEntry&, const BrowserEntry&) = default;
};
struct BrowserCacheConstants {
    std::vector<BrowserEntry> browsers;
};
BrowserCacheConstants browserCacheConstants();

struct EditorRoot {
    std::string relativePath; ///< relative to the home folder
    std::string editorName;
    friend bool operator==(const EditorRoot&, const EditorRoot&) = default;
};
struct EditorObsoleteExtensionsConstants {
    std::vector<EditorRoot> editorRoots;
};
EditorObsoleteExtensionsConstants editorObsoleteExtensionsConstants();

} // namespace RuleCatalogue

class CleanRuleRegistry {
public:
    using Rules = std::vector<std::shared_ptr<const CleanRule>>;

    /// The catalogue's rules in run order; `paths` gives the locations outside the home folder.
    explicit CleanRuleRegistry(const PlatformPaths& paths = {});
    /// A registry of the given rules, sorted by order (rules of equal order keep the given order).
    static CleanRuleRegistry of(Rules rules);

    const Rules& rules() const { return rules_; }

private:
    struct Given {};
    CleanRuleRegistry(Given, Rules rules);

    Rules rules_;
};

} // namespace nerul
