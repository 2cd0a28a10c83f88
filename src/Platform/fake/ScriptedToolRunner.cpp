/*
 * Records a command call, picks its scripted answer by path or falls back to the one for other
 * tools, and runs that answer on the calling thread. The shorter ways to script a tool all wrap
 * their output in a function and end in answerWith or answerOthers. The mutex guards the script,
 * the call log and the counters, but it is not held while an answer runs. Active calls are counted
 * from the start of execute until the answer has returned.
 */
#include "Platform/fake/ScriptedToolRunner.h"

#include <algorithm>
#include <chrono>

namespace nerul {

ShellResult ScriptedToolRunner::exited(int status, std::string output) {
    ShellResult r;
    r.output = std::move(output);
    r.exitStatus = status;
    return r;
}

void ScriptedToolRunner::answer(const std::string& path, std::string output) {
    answerWith(path, [output = std::move(output)](const Call&) -> Expected<ShellResult, AppError> {
        return exited(0, output);
    });
}

void ScriptedToolRunner::answer(const std::string& path,
                                std::function<std::string(const std::vector<std::string>&)> output) {
    answerWith(path, [output = std::move(output)](const Call& call) -> Expected<ShellResult, AppError> {
        return exited(0, output(call.args));
    });
}

void ScriptedToolRunner::answerWith(const std::string& path, Answer answer) {
    std::lock_guard lock(m_);
    // A later answer for the same path replaces the earlier one; calls that already picked theirs
    // keep it.
    tools_[path] = std::move(answer);
}

void ScriptedToolRunner::answerOthers(Answer answer) {
    std::lock_guard lock(m_);
    others_ = std::move(answer);
}

void ScriptedToolRunner::answerOthers(Expected<ShellResult, AppError> result) {
    answerOthers([result = std::move(result)](const Call&) { return result; });
}

void ScriptedToolRunner::fail(const std::string& path) {
    answerWith(path, [path](const Call&) -> Expected<ShellResult, AppError> {
        return unexpected(AppError::systemUnavailable("Could not start " + path));
    });
}

std::vector<ScriptedToolRunner::Call> ScriptedToolRunner::calls() const {
    std::lock_guard lock(m_);
    return calls_;
}

void ScriptedToolRunner::holdUntilConcurrent(int concurrent, int expectedCalls) {
    std::lock_guard lock(m_);
    holdConcurrent_ = concurrent;
    holdExpected_ = expectedCalls;
}

int ScriptedToolRunner::maxConcurrent() const {
    std::lock_guard lock(m_);
    return maxActive_;
}

Expected<ShellResult, AppError> ScriptedToolRunner::execute(const std::string& path,
                                                            const std::vector<std::string>& args,
                                                            double timeoutSeconds, std::size_t outputLimit) {
    Call call{path, args, timeoutSeconds, outputLimit};
    // Copied under the lock and run after it, so an answer may use the runner itself and several
    // answers can overlap.
    Answer answer;
    {
        std::unique_lock lock(m_);
        calls_.push_back(call);
        if (const auto it = tools_.find(path); it != tools_.end())
            answer = it->second;
        else
            answer = others_;
        ++started_;
        maxActive_ = std::max(maxActive_, ++active_);
        // Each arrival wakes the waiting calls, as it changes both counts. With 3 concurrent and 7
        // expected, the first two wait and the third releases them; the seventh passes even when
        // alone, since 7 have started. If neither count is reached, the wait ends after ten
        // seconds and the call goes on.
        if (holdConcurrent_ > 0) {
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(10),
                              [&] { return active_ >= holdConcurrent_ || started_ >= holdExpected_; });
        }
    }
    // An empty function means neither this path nor the fallback was scripted, which counts as a
    // tool that cannot be started.
    auto result = answer ? answer(call)
                         : Expected<ShellResult, AppError>(
                               unexpected(AppError::systemUnavailable("Could not start " + path)));
    {
        std::lock_guard lock(m_);
        --active_;
    }
    // Like a real run: output past the limit is an error, not a result.
    if (result && result->output.size() > outputLimit)
        return unexpected(AppError::ioFailure(path + " printed more than " + std::to_string(outputLimit) +
                                              " bytes; it was stopped"));
    return result;
}

} // namespace nerul
