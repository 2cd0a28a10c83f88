#include "Cleaning/rules/BuildArtifactsRule.h"

#include "Cleaning/RuleLocation.h"
#include "Cleaning/rules/GitGuard.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace nerul {

BuildArtifactsRule::BuildArtifactsRule(RuleCatalogue::BuildArtifactsConstants constants)
    : CleanRule(RuleCatalogue::buildArtifacts), maxDepth_(constants.maxDepth),
      artifactNames_(std::move(constants.artifactNames)), skipDescend_(std::move(constants.skipDescend)) {}

BuildArtifactsRule::BuildArtifactsRule() : BuildArtifactsRule(RuleCatalogue::buildArtifactsConstants()) {}

std::vector<std::string> BuildArtifactsRule::roots(const std::string& home) {
    // The home folder's other sub-folders by lower-cased name, in name order, so the result does not depend
    // on the listing's order.
    std::vector<std::pair<std::string, std::string>> folders;
    for (auto& child : FSUtil::children(home)) {
        if (!FSUtil::isDirectory(child)) continue;
        folders.emplace_back(asciiLowercase(FSUtil::lastPathComponent(child)), std::move(child));
    }
    std::sort(folders.begin(), folders.end());
    std::vector<std::string> out;
    for (const auto name : rootNames) {
        // The name as written first (a link to a folder counts, as it always did), then its other spellings.
        std::string exact = FSUtil::appendingPathComponent(home, name);
        if (FSUtil::isDirectory(exact)) out.push_back(exact);
        const std::string lower = asciiLowercase(name);
        for (const auto& [key, path] : folders)
            if (key == lower && path != exact) out.push_back(path);
    }
    return out;
}

RuleItems BuildArtifactsRule::scan(const ScanContext& context) const {
    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    GitGuard guard(context.runner, context.paths.git);

    // Breadth-first: roots at depth 0; folders down to maxDepth are listed.
    std::deque<std::pair<std::string, int>> queue;
    for (auto& root : roots(context.home))
        queue.emplace_back(std::move(root), 0);

    // Outputs in discovery order with the folder each was found in; git is asked about them once the walk
    // is done, one question per repository (see GitGuard).
    std::vector<std::pair<std::string, std::string>> found;
    while (!queue.empty()) {
        auto [folder, depth] = std::move(queue.front());
        queue.pop_front();
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());

        for (auto& child : FSUtil::children(folder)) {
            const std::string name = FSUtil::lastPathComponent(child);
            const bool isFolder = FSUtil::isDirectory(child);
            if (artifactNames_.contains(name)) {
                // An output is never entered, and only a folder is one.
                if (!isFolder) continue;
                guard.add(child);
                found.emplace_back(std::move(child), FSUtil::lastPathComponent(folder));
            } else if (isFolder && depth < maxDepth_ && !skipDescend_.contains(name)) {
                queue.emplace_back(std::move(child), depth + 1);
            }
        }
    }

    // Git answers in the background, a few repositories at a time, while the outputs it let go are measured.
    guard.start();
    ItemBatch batch(context);
    for (auto& [artifact, owner] : found) {
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
        if (guard.keeps(artifact)) continue;
        offer(batch, std::move(artifact), context,
              ItemOptions{.reason = reason, .recovery = recovery, .owner = std::move(owner), .canRegenerate = true});
    }
    return batch.finish();
}

} // namespace nerul
