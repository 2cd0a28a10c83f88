#pragma once
// The command runner for tests: answers each tool (by path) with scripted output or a whole scripted
// result, answers every other tool with a fallback (by default: it cannot be started), and records every
// call. Safe to use from several threads.

#include "Core/Shell.h"

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nerul {

class ScriptedToolRunner final : public CommandRunner {
public:
    struct Call {
        std::string path;
        std::vector<std::string> args;
        double timeout = 0;
        std::size_t outputLimit = 0;
    };
    using Answer = std::function<Expected<ShellResult, AppError>(const Call&)>;

    /// A program that ran and exited with `status` after printing `output`.
    static ShellResult exited(int status, std::string output = {});

    /// The tool at `path` prints `output` and exits with status 0.
    void answer(const std::string& path, std::string output);
    /// The tool at `path` computes its output (exit status 0) from its arguments.
    void answer(const std::string& path, std::function<std::string(const std::vector<std::string>&)> output);
    /// The tool at `path` gives the whole result `answer` computes from the call.
    void answerWith(const std::string& path, Answer answer);
    /// Every tool not answered by path gives what `answer` computes.
    void answerOthers(Answer answer);
    /// Every tool not answered by path gives `result`.
    void answerOthers(Expected<ShellResult, AppError> result);
    /// The tool at `path` cannot be started (as every tool is when nothing else was said).
    void fail(const std::string& path);

    std::vector<Call> calls() const;

    using CommandRunner::execute;
    Expected<ShellResult, AppError> execute(const std::string& path, const std::vector<std::string>& args,
                                            double timeoutSeconds, std::size_t outputLimit) override;

private:
    mutable std::mutex m_;
    std::map<std::string, Answer> tools_;
    Answer others_;
    std::vector<Call> calls_;
};

} // namespace nerul
