#pragma once
// A fixture machine for the maintenance tasks: a home folder, tool files at fixture places, a recording
// command runner, a fake Trash, fake running applications and memory figures.

#include "Core/Clock.h"
#include "Optimization/OptimizationTask.h"
#include "Platform/fake/FakeMetricSources.h"
#include "Platform/fake/FakeRunningApplications.h"
#include "Platform/fake/FakeTrash.h"
#include "support/TestSupport.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace nerul::test {

/// Answers every tool with exit status 0 and no output unless told otherwise; records each call.
class RecordingRunner final : public CommandRunner {
public:
    struct Call {
        std::string path;
        std::vector<std::string> args;
        double timeout = 0;
        friend bool operator==(const Call&, const Call&) = default;
    };
    std::function<Expected<ShellResult, AppError>(const Call&)> answer;

    Expected<ShellResult, AppError> execute(const std::string& path, const std::vector<std::string>& args,
                                            double timeoutSeconds) override;
    std::vector<Call> calls() const;

private:
    mutable std::mutex m_;
    std::vector<Call> calls_;
};

ShellResult exited(int status, std::string output = {}, std::string errorOutput = {});

class MaintenanceFixture {
public:
    /// `mac`: the fixed macOS tool places apply (the system marker exists).
    explicit MaintenanceFixture(bool mac);

    TempDir root;
    ScopedLanguage language{"en"};
    std::string home;
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    std::shared_ptr<FakeRunningApplications> applications = std::make_shared<FakeRunningApplications>();
    std::shared_ptr<FakeMemoryStats> memory = std::make_shared<FakeMemoryStats>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeTrash> trash;
    std::vector<std::string> databasesInUse;
    std::shared_ptr<MaintenanceEnvironment> env = std::make_shared<MaintenanceEnvironment>();

    /// Makes an executable file at the fixture place of a tool ("bin/<name>") and returns its path.
    std::string installTool(const std::string& name);
    /// The fixture path a tool would have (not created).
    std::string toolPath(const std::string& name) const;
};

} // namespace nerul::test
