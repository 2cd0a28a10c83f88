#pragma once
// Compiler and bundler output folders ("target", "build", "dist", ".next" …) in the user's usual code
// folders, found breadth-first to a fixed depth. A folder that git tracks files in is never offered (see
// GitGuard). The walk enters neither an output folder it has met nor package, environment, tool and cache
// folders. Only folders are outputs: a file named "build" is not. Items in use stay in the result.
//
// When the scan begins, the rule finds the outputs and starts asking git about them in the background, so
// the answers are ready, or nearly, when its turn comes; at its turn it looks again and asks only about
// outputs that were not there before.

#include "Cleaning/CleanRule.h"
#include "Cleaning/CleanRuleRegistry.h"

#include <array>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nerul {

class BuildArtifactsRule final : public CleanRule {
public:
    /// The code folders below the home folder, in the order they are searched.
    static constexpr std::array<std::string_view, 10> rootNames{
        "Developer", "Documents", "Desktop", "codes", "code", "projects", "src", "dev", "work", "repos"};

    explicit BuildArtifactsRule(RuleCatalogue::BuildArtifactsConstants constants);
    BuildArtifactsRule();

    int maxDepth() const { return maxDepth_; }
    const std::unordered_set<std::string>& artifactNames() const { return artifactNames_; }
    const std::unordered_set<std::string>& skipDescend() const { return skipDescend_; }

    /// The existing code folders below `home`, in search order. Names match without case, as on a
    /// case-insensitive volume: "Projects" and "projects" are both code folders (each once).
    static std::vector<std::string> roots(const std::string& home);

    RuleItems scan(const ScanContext& context) const override;
    std::shared_ptr<RulePreparation> prepare(const ScanContext& context) const override;

private:
    /// Each output folder and the name of the folder it was found in, in discovery order; none when `stop`
    /// was requested.
    using Outputs = std::vector<std::pair<std::string, std::string>>;
    std::optional<Outputs> find(const std::string& home, std::stop_token stop) const;

    int maxDepth_;
    std::unordered_set<std::string> artifactNames_;
    std::unordered_set<std::string> skipDescend_;
};

} // namespace nerul
