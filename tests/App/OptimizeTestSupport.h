#pragma once
// The optimize page's view model on a fixture machine: a home with a thumbnail cache and one application
// cache, no maintenance tools, fake memory figures, a scripted runner, a temporary journal and a manual
// clock; memory releases wait until the test answers them.

#include "App/Optimize/OptimizePageRules.h"
#include "Core/SettingsKeys.h"
#include "App/Optimize/OptimizeViewModel.h"
#include "Core/Clock.h"
#include "Core/SettingsStore.h"
#include "Platform/fake/FakeMetricSources.h"
#include "Platform/fake/FakeRunningApplications.h"
#include "Platform/fake/FakeTrash.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "Safety/OperationJournal.h"
#include "Safety/RemovalService.h"
#include "Safety/SafeFileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace nerul::test {

struct OptimizeHarness {
    QTemporaryDir root;
    std::string home = (root.path() + "/home").toStdString();
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>();
    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>(std::chrono::system_clock::now());
    std::shared_ptr<FakeMemoryStats> memory = std::make_shared<FakeMemoryStats>();
    std::shared_ptr<ScriptedToolRunner> runner = std::make_shared<ScriptedToolRunner>();
    std::shared_ptr<OperationJournal> journal;
    std::vector<std::function<void(OptimizeViewModel::ReleaseOutcome)>> pendingReleases;
    /// Names of the items the Trash refuses.
    std::shared_ptr<FakeTrash> trash = std::make_shared<FakeTrash>((root.path() + "/trash").toStdString());
    std::shared_ptr<MaintenanceEnvironment> env = std::make_shared<MaintenanceEnvironment>();
    std::unique_ptr<OptimizeViewModel> vm;

    OptimizeHarness() {
        Settings::appLanguage.set(*settings, "en");
        SettingsStore::setStandard(settings);
        journal = std::make_shared<OperationJournal>((root.path() + "/journal.jsonl").toStdString());
        write("home/.cache/thumbnails/normal/a.png");
        write("home/.cache/appcache/x");
        write("proc/1/comm"); // processes can be seen, so an idle cache may go
        env->home = home;
        env->paths = PlatformPaths::linuxDefaults(home);
        env->paths.procRoot = (root.path() + "/proc").toStdString();
        env->tools.macSystemMarker = (root.path() + "/none").toStdString();
        // No tool is installed until a test installs it at its fixture place.
        for (std::string* t : {&env->tools.resolvectl, &env->tools.fcCache, &env->tools.gtkUpdateIconCache,
                               &env->tools.updateDesktopDatabase, &env->tools.tracker3, &env->tools.balooctl,
                               &env->tools.ip, &env->tools.nmcli, &env->tools.networkctl, &env->tools.kextcache,
                               &env->tools.purge})
            *t = toolPath(QString::fromStdString(t->substr(t->rfind('/') + 1))).toStdString();
        env->runner = runner;
        env->applications = std::make_shared<FakeRunningApplications>();
        env->memory = memory;
        env->clock = Clock::system();
        const std::string canonicalHome = PathSafetyValidator::canonicalPath(home);
        env->makeRemovalService = [canonicalHome, trash = trash, settings = settings, journal = journal] {
            const PathSafetyValidator gate(canonicalHome, SafetyScope::clean, settings);
            // No database is open: lsof names no process.
            auto lsof = std::make_shared<ScriptedToolRunner>();
            lsof->answerOthers(ScriptedToolRunner::exited(1));
            return std::make_shared<const RemovalService>(
                ExecutionValidator(gate, SQLiteSafetyGuard(lsof)),
                std::make_shared<const DefaultSafeFileSystem>(gate, trash), journal, Clock::system());
        };
        auto release = [this](OptimizeViewModel::Measurement, OptimizeViewModel::Measurement,
                              std::function<void(OptimizeViewModel::ReleaseOutcome)> completion) {
            pendingReleases.push_back(std::move(completion));
        };
        vm = std::make_unique<OptimizeViewModel>(env, clock, release, settings, journal, nullptr);
    }
    /// A new view model that frees memory through `release`.
    void rebuild(OptimizeViewModel::MemoryRelease release) {
        vm = std::make_unique<OptimizeViewModel>(env, clock, std::move(release), settings, journal, nullptr);
    }
    ~OptimizeHarness() {
        vm.reset();
    }
    QString toolPath(const QString& name) const { return root.path() + "/bin/" + name; }
    /// Puts an executable file at the fixture place of the tool `name`.
    void installTool(const QString& name) {
        write("bin/" + name);
        QFile::setPermissions(toolPath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void write(const QString& relative) {
        const QString path = root.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    /// Lets the worker finish and delivers what it posted.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            vm->waitForWorker();
            QCoreApplication::processEvents();
        }
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& t : vm->tasks())
            out.push_back(t.title);
        return out;
    }
};


} // namespace nerul::test
