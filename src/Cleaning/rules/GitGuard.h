#pragma once
// Whether a build-output folder must be kept because it lies in a git repository and holds files under
// version control. The guard looks for a ".git" folder or file (a worktree or a submodule has a file) in
// the folder that holds the artifact and its next five ancestors, and asks git whether it tracks anything
// under the artifact. Only a clear "nothing tracked there" (exit status 1) lets the artifact go; any other
// status, a time-out, a git that cannot run, and a repository git refuses to read keep it.
//
// One guard serves one scan: it remembers its answers for that scan only, so a later scan sees what the
// user has committed or removed since. A guard is used by one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nerul {

class CommandRunner;

class GitGuard {
public:
    /// How many folders are searched for the repository: the artifact's parent and its next five ancestors.
    static constexpr int searchLevels = 6;
    /// How long one git question may take before the artifact is kept.
    static constexpr double timeoutSeconds = 10.0;

    GitGuard(std::shared_ptr<CommandRunner> runner, std::string gitPath);

    /// True when the artifact must be kept (not offered). Asks git at most once per artifact path.
    bool keeps(const std::string& artifact);

    /// The repository folder holding the artifact: the nearest of the searched folders that holds ".git"
    /// (a folder or a file). None when the search meets the file-system root or runs out of levels.
    static std::optional<std::string> repositoryOf(const std::string& artifact);
    /// The arguments of the git question for an artifact at `relativePath` (relative to `repository`).
    static std::vector<std::string> arguments(const std::string& repository, const std::string& relativePath);

private:
    bool evaluate(const std::string& artifact) const;

    std::shared_ptr<CommandRunner> runner_;
    std::string gitPath_;
    std::unordered_map<std::string, bool> answers_;
};

} // namespace nerul
