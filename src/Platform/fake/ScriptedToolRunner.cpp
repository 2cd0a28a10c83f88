#include "Platform/fake/ScriptedToolRunner.h"

namespace nerul {

void ScriptedToolRunner::answer(const std::string& path, std::string output) {
    answer(path, [output](const std::vector<std::string>&) { return output; });
}

void ScriptedToolRunner::answer(const std::string& path,
                                std::function<std::string(const std::vector<std::string>&)> output) {
    std::lock_guard lock(m_);
    tools_[path] = std::move(output);
}

void ScriptedToolRunner::fail(const std::string& path) {
    std::lock_guard lock(m_);
    tools_.erase(path);
}

std::vector<ScriptedToolRunner::Call> ScriptedToolRunner::calls() const {
    std::lock_guard lock(m_);
    return calls_;
}

Expected<ShellResult, AppError> ScriptedToolRunner::execute(const std::string& path,
                                                            const std::vector<std::string>& args,
                                                            double timeoutSeconds) {
    std::function<std::string(const std::vector<std::string>&)> tool;
    {
        std::lock_guard lock(m_);
        calls_.push_back({path, args, timeoutSeconds});
        if (const auto it = tools_.find(path); it != tools_.end()) tool = it->second;
    }
    if (!tool) return unexpected(AppError::systemUnavailable("Could not start " + path));
    ShellResult r;
    r.output = tool(args);
    r.exitStatus = 0;
    return r;
}

} // namespace nerul
