#pragma once
// A command runner for tests: answers each tool (by path) with scripted output, records every call.

#include "Core/Shell.h"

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
    };

    /// The tool at `path` prints `output`.
    void answer(const std::string& path, std::string output);
    /// The tool at `path` computes its output from its arguments.
    void answer(const std::string& path, std::function<std::string(const std::vector<std::string>&)> output);
    /// The tool at `path` cannot be started (the default for every tool not answered).
    void fail(const std::string& path);

    std::vector<Call> calls() const;

    Expected<ShellResult, AppError> execute(const std::string& path, const std::vector<std::string>& args,
                                            double timeoutSeconds) override;

private:
    mutable std::mutex m_;
    std::map<std::string, std::function<std::string(const std::vector<std::string>&)>> tools_;
    std::vector<Call> calls_;
};

} // namespace nerul
