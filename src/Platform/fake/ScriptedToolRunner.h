#pragma once
// The command runner for tests: answers each tool (by path) with scripted output or a whole scripted
// result, answers every other tool with a fallback (by default: it cannot be started), and records every
// call. Safe to use from several threads.

#include "Core/Shell.h"

#include <condition_variable>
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
    /// Each call waits until `concurrent` calls run at once or `expectedCalls` have started, so a test sees
    /// how many run side by side without timing anything (bounded: a broken bound fails, it does not hang).
    void holdUntilConcurrent(int concurrent, int expectedCalls);
    /// The largest number of calls that ran at once.
    int maxConcurrent() const;

    using CommandRunner::execute;
    Expected<ShellResult, AppError> execute(const std::string& path, const std::vector<std::string>& args,
                                            double timeoutSeconds, std::size_t outputLimit) override;

private:
    mutable std::mutex m_;
    std::map<std::string, Answer> tools_;
    Answer others_;
    std::vector<Call> calls_;
    std::condition_variable changed_;
    int holdConcurrent_ = 0;
    int holdExpected_ = 0;
    int active_ = 0;
    int started_ = 0;
    int maxActive_ = 0;
};

} // namespace nerul
