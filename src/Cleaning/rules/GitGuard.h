#pragma once
// Whether a build-output folder must be kept because it lies in a git repository and holds files under
// version control. The guard looks for a ".git" folder or file (a worktree or a submodule has a file) in
// the folder that holds the artifact and its next five ancestors, and asks git which files it tracks under
// the artifact (`git ls-files`). Only a clear "nothing tracked there" (a finished run with exit status 0
// that lists nothing under the artifact) lets an artifact go; any other status, a time-out, a git that
// cannot run, and a repository git refuses to read keep it. Untracked and ignored files are never listed,
// so an output git ignores goes like an untracked one.
//
// Git is asked once per repository about all of its artifacts (up to 200 to a question): the listing names
// the tracked files under each, so one run answers every artifact of the repository. Should a listing name
// a file under none of the artifacts asked about (it cannot be read as asked), each artifact it does not
// name is asked about alone. Repositories are asked a few at a time.
//
// One guard serves one scan: it remembers its answers for that scan only, so a later scan sees what the
// user has committed or removed since. `add` and `keeps` are called from one thread.

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace nerul {

class CommandRunner;

class GitGuard {
public:
    /// How many folders are searched for the repository: the artifact's parent and its next five ancestors.
    static constexpr int searchLevels = 6;
    /// How long one git question may take before its artifacts are kept.
    static constexpr double timeoutSeconds = 10.0;
    /// At most this many git questions run at once.
    static constexpr int maxConcurrentQuestions = 4;
    /// At most this many artifacts go into one question.
    static constexpr std::size_t maxArtifactsPerQuestion = 200;

    GitGuard(std::shared_ptr<CommandRunner> runner, std::string gitPath);
    /// Waits for the questions git is answering; those not started yet are dropped.
    ~GitGuard();
    GitGuard(const GitGuard&) = delete;
    GitGuard& operator=(const GitGuard&) = delete;

    /// Notes an artifact to ask about. An artifact outside any repository is answered at once; one added
    /// after the first `keeps` is asked about on its own, at once.
    void add(const std::string& artifact);
    /// Starts the questions about every artifact added so far, in the background (once).
    void start();
    /// Whether the artifact was added.
    bool knows(const std::string& artifact) const { return answers_.contains(artifact); }
    /// True when the artifact must be kept (not offered). Starts the questions when that has not been done
    /// yet, and waits for the artifact's answer.
    bool keeps(const std::string& artifact);

    /// The repository folder holding the artifact: the nearest of the searched folders that holds ".git"
    /// (a folder or a file). None when the search meets the file-system root or runs out of levels.
    static std::optional<std::string> repositoryOf(const std::string& artifact);
    /// The arguments of the git question about artifacts at `relativePaths` (each relative to `repository`
    /// and ending with "/").
    static std::vector<std::string> arguments(const std::string& repository,
                                              const std::vector<std::string>& relativePaths);

private:
    struct Question {
        std::string repository;
        std::vector<std::string> relativePaths;
        std::vector<std::promise<bool>> answers; // true: keep
    };

    void work(std::stop_token stop);
    /// Answers every artifact of the question.
    void answer(Question& q) const;
    /// The plain answer for one artifact: false only when git lists nothing under it and exits with status 0.
    bool keepsAlone(const std::string& repository, const std::string& relativePath) const;

    std::shared_ptr<CommandRunner> runner_;
    std::string gitPath_;
    std::unordered_map<std::string, std::shared_future<bool>> answers_;
    std::unordered_map<std::string, std::size_t> open_; // repository → its question not yet started
    std::vector<Question> questions_;
    bool started_ = false;
    std::atomic<std::size_t> next_{0};
    std::vector<std::jthread> workers_;
};

} // namespace nerul
