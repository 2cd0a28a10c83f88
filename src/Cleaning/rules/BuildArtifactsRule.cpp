#include "Cleaning/rules/BuildArtifactsRule.h"

#include "Cleaning/rules/GitGuard.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextUtil.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <thread>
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

std::optional<BuildArtifactsRule::Outputs> BuildArtifactsRule::find(const std::string& home,
                                                                     std::stop_token stop) const {
    // Breadth-first: roots at depth 0; folders down to maxDepth are listed.
    std::deque<std::pair<std::string, int>> queue;
    for (auto& root : roots(home))
        queue.emplace_back(std::move(root), 0);

    Outputs found;
    while (!queue.empty()) {
        auto [folder, depth] = std::move(queue.front());
        queue.pop_front();
        if (stop.stop_requested()) return std::nullopt;

        // The listing tells folders from files: no status read per entry.
        for (auto& [child, isFolder] : FSUtil::childEntries(folder)) {
            const std::string name = FSUtil::lastPathComponent(child);
            if (artifactNames_.contains(name)) {
                // An output is never entered, and only a folder is one.
                if (!isFolder) continue;
                found.emplace_back(std::move(child), FSUtil::lastPathComponent(folder));
            } else if (isFolder && depth < maxDepth_ && !skipDescend_.contains(name)) {
                queue.emplace_back(std::move(child), depth + 1);
            }
        }
    }
    return found;
}

namespace {

// Git's answers about the outputs found when the scan began, asked while the rules before this one run.
struct EarlyAnswers final : RulePreparation {
    std::unique_ptr<GitGuard> guard;
    std::jthread asking; // finds the outputs and starts the questions; ends before `guard` goes
};

} // namespace

std::shared_ptr<RulePreparation> BuildArtifactsRule::prepare(const ScanContext& context) const {
    auto early = std::make_shared<EarlyAnswers>();
    early->guard = std::make_unique<GitGuard>(context.runner, context.paths.git);
    early->asking = std::jthread([this, guard = early->guard.get(), home = context.home, stop = context.stopToken] {
        if (const auto found = find(home, stop)) {
            for (const auto& output : *found)
                guard->add(output.first);
            guard->start();
        }
    });
    return early;
}

RuleItems BuildArtifactsRule::scan(const ScanContext& context) const {
    const std::string reason = descriptionText();
    const std::string recovery = L10n::tr("clean.tier.regenerable");

    // Outputs in discovery order with the folder each was found in; git is asked about them once the walk
    // is done, one question per repository (see GitGuard).
    auto found = find(context.home, context.stopToken);
    if (!found) return unexpected(CleanRuleError::cancelled());

    // What git was asked when the scan began answers for the outputs still there; only outputs found
    // since are asked about now.
    GitGuard* early = nullptr;
    if (auto* prepared = dynamic_cast<EarlyAnswers*>(context.preparation.get())) {
        prepared->asking.join();
        early = prepared->guard.get();
    }
    const auto answeredEarly = [early](const std::string& artifact) { return early && early->knows(artifact); };
    GitGuard guard(context.runner, context.paths.git);
    for (const auto& output : *found)
        if (!answeredEarly(output.first)) guard.add(output.first);

    // Git answers in the background, a few repositories at a time, while the outputs it let go are measured.
    guard.start();
    ItemBatch batch(context);
    for (auto& [artifact, owner] : *found) {
        if (context.isCancelled()) return unexpected(CleanRuleError::cancelled());
        if (answeredEarly(artifact) ? early->keeps(artifact) : guard.keeps(artifact)) continue;
        offer(batch, std::move(artifact), context,
              ItemOptions{.reason = reason, .recovery = recovery, .owner = std::move(owner), .canRegenerate = true});
    }
    return batch.finish();
}

} // namespace nerul
