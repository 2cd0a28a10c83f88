#include "Cleaning/rules/GitGuard.h"

#include "Core/FSUtil.h"
#include "Core/Shell.h"
#include "Core/TextUtil.h"

#include <algorithm>
#include <string_view>

namespace nerul {

namespace {

std::shared_future<bool> answered(bool keep) {
    std::promise<bool> p;
    p.set_value(keep);
    return p.get_future().share();
}

// A line of git's listing as the path it names: plain, or in double quotes with C escapes (core.quotePath).
std::string unquoted(std::string_view line) {
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') return std::string(line);
    std::string out;
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        char c = line[i];
        if (c != '\\' || i + 2 >= line.size()) {
            out.push_back(c);
            continue;
        }
        c = line[++i];
        switch (c) {
        case 'a':
            out.push_back('\a');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'v':
            out.push_back('\v');
            break;
        default:
            if (c >= '0' && c <= '7') {
                int value = 0;
                int digits = 0;
                while (digits < 3 && i + 1 < line.size() && line[i] >= '0' && line[i] <= '7') {
                    value = value * 8 + (line[i] - '0');
                    ++digits;
                    ++i;
                }
                --i;
                out.push_back(static_cast<char>(value));
            } else {
                out.push_back(c); // \\ and \"
            }
        }
    }
    return out;
}

// For each folder path ("dist/"), whether the listing names it (a submodule) or a file below it; `stray`
// tells whether a line names none of them.
std::vector<bool> listedUnder(const std::string& listing, const std::vector<std::string>& folders,
                              bool& stray) {
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t k = 0; k < folders.size(); ++k) {
        std::string_view f = folders[k];
        while (!f.empty() && f.back() == '/')
            f.remove_suffix(1);
        index.emplace(f, k);
    }
    std::vector<bool> listed(folders.size(), false);
    stray = false;
    forEachLine(listing, [&](std::string_view line) {
        if (line.empty()) return;
        const std::string path = unquoted(line);
        // The path itself and each folder above it.
        bool named = false;
        for (std::size_t cut = path.size(); cut != std::string::npos && cut > 0;
             cut = path.rfind('/', cut - 1)) {
            if (const auto it = index.find(std::string_view(path).substr(0, cut)); it != index.end()) {
                listed[it->second] = true;
                named = true;
            }
        }
        stray = stray || !named;
    });
    return listed;
}

} // namespace

GitGuard::GitGuard(std::shared_ptr<CommandRunner> runner, std::string gitPath)
    : runner_(std::move(runner)), gitPath_(std::move(gitPath)) {}

GitGuard::~GitGuard() {
    // Workers stop after the question they are asking; the jthreads join here, before the questions go.
    for (auto& w : workers_)
        w.request_stop();
    workers_.clear();
}

void GitGuard::add(const std::string& artifact) {
    if (answers_.contains(artifact)) return;
    const auto repository = repositoryOf(artifact);
    if (!repository) {
        answers_.emplace(artifact, answered(false));
        return;
    }

    // The artifact relative to the repository folder, as a folder ("dist/"): both come from the same
    // path, so the question holds even when a folder on the way is reached through a link.
    std::string relative = artifact.substr(repository->size());
    while (!relative.empty() && relative.front() == '/')
        relative.erase(0, 1);
    if (relative.empty() || relative.back() != '/') relative.push_back('/');

    if (started_) {
        answers_.emplace(artifact, answered(keepsAlone(*repository, relative)));
        return;
    }
    auto open = open_.find(*repository);
    if (open == open_.end() || questions_[open->second].relativePaths.size() >= maxArtifactsPerQuestion) {
        questions_.push_back(Question{*repository, {}, {}});
        open = open_.insert_or_assign(*repository, questions_.size() - 1).first;
    }
    Question& q = questions_[open->second];
    q.relativePaths.push_back(std::move(relative));
    q.answers.emplace_back();
    answers_.emplace(artifact, q.answers.back().get_future().share());
}

bool GitGuard::keeps(const std::string& artifact) {
    add(artifact);
    start();
    return answers_.at(artifact).get();
}

void GitGuard::start() {
    if (started_) return;
    started_ = true;
    open_.clear();
    const std::size_t count = std::min<std::size_t>(maxConcurrentQuestions, questions_.size());
    for (std::size_t i = 0; i < count; ++i)
        workers_.emplace_back([this](std::stop_token stop) { work(stop); });
}

void GitGuard::work(std::stop_token stop) {
    while (!stop.stop_requested()) {
        const std::size_t i = next_.fetch_add(1);
        if (i >= questions_.size()) return;
        answer(questions_[i]);
    }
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

std::vector<std::string> GitGuard::arguments(const std::string& repository,
                                             const std::vector<std::string>& relativePaths) {
    // No pager, no optional locks and no file-system monitor (a repository's configuration may name a
    // program for it); paths are taken literally, not as patterns, and listed with unusual characters
    // quoted, so the listing is always plain text.
    std::vector<std::string> args{"--no-pager",
                                  "--no-optional-locks",
                                  "--literal-pathspecs",
                                  "-c",
                                  "core.fsmonitor=false",
                                  "-c",
                                  "core.quotePath=true",
                                  "-C",
                                  repository,
                                  "ls-files",
                                  "--"};
    args.insert(args.end(), relativePaths.begin(), relativePaths.end());
    return args;
}

void GitGuard::answer(Question& q) const {
    const auto result = runner_->execute(gitPath_, arguments(q.repository, q.relativePaths), timeoutSeconds);
    // Anything but a finished run with status 0 (git cannot run, refuses the repository, fails or times
    // out) leaves every artifact in doubt: all are kept.
    if (!result || result->timedOut || result->exitStatus != 0) {
        for (auto& answer : q.answers)
            answer.set_value(true);
        return;
    }
    // An artifact with files listed under it holds tracked files; one with none holds only untracked or
    // ignored files. A listing that also names files under none of them was not read as asked: the
    // artifacts it does not name then get their own answers.
    bool stray = false;
    const auto listed = listedUnder(result->output, q.relativePaths, stray);
    for (std::size_t i = 0; i < q.relativePaths.size(); ++i)
        q.answers[i].set_value(listed[i] || (stray && keepsAlone(q.repository, q.relativePaths[i])));
}

bool GitGuard::keepsAlone(const std::string& repository, const std::string& relativePath) const {
    const auto result = runner_->execute(gitPath_, arguments(repository, {relativePath}), timeoutSeconds);
    // A finished run with status 0 that lists nothing is git's "nothing tracked there"; anything else
    // leaves the question open, so the artifact is kept.
    const bool untracked = result && !result->timedOut && result->exitStatus == 0 && result->output.empty();
    return !untracked;
}

} // namespace nerul
