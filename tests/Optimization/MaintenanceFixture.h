#pragma once
// A fixture machine for the maintenance tasks: a home folder, tool files at fixture places, a recording
// command runner, a fake Trash, fake running applications and memory figures.

#include "Core/Clock.h"
#include "Optimization/OptimizationTask.h"
#include "Platform/fake/FakeMetricSources.h"
#include "Platform/fake/FakeRunningApplications.h"
#include "Platform/fake/FakeTrash.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "support/TestSupport.h"

#include <memory>

#include <string>
#include <vector>

namespace nerul::test {

/// A command line as the tasks ran it, for comparing with what a test expects.
struct Command {
    std::string path;
    std::vector<std::string> args;
    double timeout = 0;
    friend bool operator==(const Command&, const Command&) = default;
};
std::vector<Command> commands(const ScriptedToolRunner& runner);

ShellResult exited(int status, std::string output = {}, std::string errorOutput = {});

class MaintenanceFixture {
public:
    /// `mac`: the fixed macOS tool places apply (the system marker exists).
    explicit MaintenanceFixture(bool mac);

    TempDir root;
    ScopedLanguage language{"en"};
    ScopedJournal journal;
    std::string home;
    /// Every tool exits with status 0 unless a test answers otherwise.
    std::shared_ptr<ScriptedToolRunner> runner = std::make_shared<ScriptedToolRunner>();
    std::shared_ptr<FakeRunningApplications> applications = std::make_shared<FakeRunningApplications>();
    std::shared_ptr<FakeMemoryStats> memory = std::make_shared<FakeMemoryStats>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    /// The fixture's Trash; `refuseNames` makes it refuse children as a folder the user may not change would.
    std::shared_ptr<FakeTrash> trash;
    /// The database files the fixture's lsof names a process for.
    std::vector<std::string> databasesInUse;
    std::shared_ptr<MaintenanceEnvironment> env = std::make_shared<MaintenanceEnvironment>();

    /// Makes an executable file at the fixture place of a tool ("bin/<name>") and returns its path.
    std::string installTool(const std::string& name);
    /// The fixture path a tool would have (not created).
    std::string toolPath(const std::string& name) const;
};

} // namespace nerul::test
