#pragma once
// What the monitor pages act through, made of fakes: a process table and its control, the action centre
// on them, a memory releaser on a fake memory and a runner that has no tools, and no ejector or window to
// bring forward. Include it before any Qt header: the action centre's and the releaser's change signals
// have a member that Qt's keywords would rename.

#include "Monitor/MemoryReleaser.h"
#include "Monitor/ProcessController.h"

#include "App/Desktop/VolumeEjector.h"
#include "App/Desktop/WindowActivator.h"
#include "App/Monitor/MonitorViewModel.h"
#include "Core/Clock.h"
#include "Platform/fake/FakeMemoryPressure.h"
#include "Platform/fake/FakeMetricSources.h"
#include "Platform/fake/FakeProcessControl.h"
#include "Platform/fake/FakeProcessTable.h"
#include "Platform/fake/ScriptedToolRunner.h"

#include <memory>

namespace nerul::test {

class NoEjector final : public VolumeEjector {
public:
    Expected<void, std::string> eject(const std::string&) override { return {}; }
};

class NoActivator final : public WindowActivator {
public:
    bool canActivate(std::int32_t) override { return false; }
    bool activate(std::int32_t) override { return false; }
};

struct FakeMonitorServices {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeProcessTable> table = std::make_shared<FakeProcessTable>();
    std::shared_ptr<FakeProcessControl> control = std::make_shared<FakeProcessControl>(table);
    ProcessActionCenter actions{ProcessController(table, control, clock)};
    std::shared_ptr<ScriptedToolRunner> runner = std::make_shared<ScriptedToolRunner>();
    std::shared_ptr<FakeMemoryPressure> pressure = std::make_shared<FakeMemoryPressure>();
    /// As on Linux for an ordinary user: there is no purge tool.
    MemoryReleaser releaser{runner, pressure, clock, "/nonexistent/sbin/purge"};
    std::shared_ptr<FakeMemoryStats> memory = std::make_shared<FakeMemoryStats>();

    /// These, on `engine` (none: the process's).
    MonitorViewModel::Services services(MetricEngine* engine = nullptr) {
        MonitorViewModel::Services s;
        s.engine = engine;
        s.actions = &actions;
        s.releaser = &releaser;
        s.memory = memory;
        s.table = table;
        s.runner = runner;
        s.ejector = std::make_shared<NoEjector>();
        s.activator = std::make_shared<NoActivator>();
        return s;
    }
};

} // namespace nerul::test
