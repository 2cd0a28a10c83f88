#include "Cleaning/rules/GitGuard.h"

#include "Core/FSUtil.h"
#include "Core/Shell.h"

namespace nerul {

GitGuard::GitGuard(std::shared_ptr<CommandRunner> runner, std::string gitPath)
    : runner_(std::move(runner)), gitPath_(std::move(gitPath)) {}

bool GitGuard::keeps(const std::string& artifact) {
    if (const auto it = answers_.find(artifact); it != answers_.end()) return it->second;
    const bool keep = evaluate(artifact);
    answers_.emplace(artifact, keep);
    return keep;
}

std::optional<std::string> GitGuard::repositoryOf(const std::string& artifact) {
    std::string folder = FSUtil::deletingLastPathComponent(artifact);
    for (int level = 0; level < searchLevels; ++level) {
        // A worktree or a submodule has a ".git" file that points to the repository's data.
        if (FSUtil::fileExists(FSUtil::appendingPathComponent(folder, ".git"))) return folder;
        if (folder.empty() || folder == "/") return std::nullopt;
        folder = FSUtil::deletingLastPathComponent(folder);
    }
    return std::nullopt;
}

std::vector<std::string> GitGuard::arguments(const std::string& repository, const std::string& relativePath) {
    // No pager, no optional locks and no file-system monitor (a repository's configuration may name a
    // program for it); the path is taken literally, not as a pattern.
    return {"--no-pager",
            "--no-optional-locks",
            "--literal-pathspecs",
            "-c",
            "core.fsmonitor=false",
            "-C",
            repository,
            "ls-files",
            "--error-unmatch",
            "--",
            relativePath};
}

bool GitGuard::evaluate(const std::string& artifact) const {
    const auto repository = repositoryOf(artifact);
    if (!repository) return false;

    // The artifact relative to the repository folder, as a folder ("dist/"): both come from the same
    // path, so the question holds even when a folder on the way is reached through a link.
    std::string relative = artifact.substr(repository->size());
    while (!relative.empty() && relative.front() == '/')
        relative.erase(0, 1);
    if (relative.empty() || relative.back() != '/') relative.push_back('/');

    const auto result = runner_->execute(gitPath_, arguments(*repository, relative), timeoutSeconds);
    // Exit status 1 is git's "nothing tracked there"; 0 means tracked files, and anything else (git cannot
    // run, refuses the repository, fails or times out) leaves the question open, so the artifact is kept.
    const bool untracked = result && !result->timedOut && result->exitStatus == 1;
    return !untracked;
}

} // namespace nerul
