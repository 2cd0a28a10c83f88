// Prints what each maintenance task finds on this machine and, for the task identifiers given as
// arguments, runs them for real and prints their results:
//   dovrek_maintenance                       inspections only
//   dovrek_maintenance fontCache iconCache   inspections, then those two tasks

#include "Core/Clock.h"
#include "Core/FSUtil.h"
#include "Core/SettingsStore.h"
#include "Core/Shell.h"
#include "Optimization/OptimizationTaskRegistry.h"
#include "Platform/linux/LinuxPlatform.h"
#include "Safety/OperationJournal.h"

#include <chrono>
#include <cstdio>
#include <string>

using namespace nerul;

int main(int argc, char** argv) {
    // The tasks run for real: the gate reads the user's own protected paths and this session's folders.
    const std::string home = FSUtil::homeDirectory();
    const OptimizationTaskRegistry registry(linuxMaintenanceEnvironment(
        linuxSafetyServices(home, PlatformPaths::fromEnvironment(home),
                            std::make_shared<SettingsStore>(SettingsStore::defaultPath()),
                            std::make_shared<OperationJournal>(OperationJournal::defaultPath()),
                            Clock::system(), CommandRunner::system())));
    std::printf("%-15s %-10s %-28s %s\n", "task", "applies", "detail", "reason");
    for (const auto& task : registry.tasks()) {
        const auto i = task->inspect();
        std::printf("%-15s %-10s %-28s %s\n", task->id().c_str(), i.applicable ? "yes" : "no", i.detail.c_str(),
                    i.reasonLabel.c_str());
    }
    int failed = 0;
    for (int a = 1; a < argc; ++a) {
        const auto task = registry.task(argv[a]);
        if (!task) {
            std::fprintf(stderr, "no task %s\n", argv[a]);
            return 2;
        }
        const auto start = std::chrono::steady_clock::now();
        const auto r = task->execute();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("run %-11s %-9s %6.2f s  %s\n", r.taskID.c_str(), std::string(rawValue(r.outcome)).c_str(), seconds,
                    r.message.c_str());
        if (r.outcome == OptimizationResult::Outcome::failed) ++failed;
    }
    return failed == 0 ? 0 : 1;
}
