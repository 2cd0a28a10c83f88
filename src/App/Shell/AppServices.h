#pragma once
// The application's composition root. Made once in main(), after the application object and before the
// first window. It is the one place that makes this machine's backends (through the Linux platform's
// factories) and hands them on: it opens the settings store (with the launch arguments laid over it) and
// installs the main queue; makes the metric engine on the real samplers, sensors and desktop services;
// installs the process's action centre, memory releaser, alert engine, process icons and clean history;
// installs the environment of every view model and controller the windows make (home, settings, clean,
// analyze, software, monitor, optimize, application model, tray); makes the Qt layer's process-wide
// objects in a fixed order; and lets the application state follow the journal. It owns them until quit,
// when it ends their work (a running clean or scan is cancelled and waited for, so its journal line and
// history record are written), ends the engine's loop and waits for it, destroys everything, newest first,
// before the application object goes, and writes the settings that are still pending.

#include "App/Shell/SharedObject.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nerul {

class AppDelegate;
class BlueZAccessoryBatteries;
class CleanHistoryStore;
class Clock;
class CommandRunner;
class MetricEngine;
class OperationJournal;
class QtMainQueue;
class SettingsStore;
class TimerClock;

class AppServices final : public SharedObjectOwner {
public:
    /// `arguments`: the process's, program path first.
    explicit AppServices(std::vector<std::string> arguments);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    void adopt(QObject* object, std::function<void()> forget) override;

    /// The application delegate and its model, on this machine.
    std::unique_ptr<AppDelegate> makeDelegate() const;

private:
    void installViewModelEnvironments();

    std::vector<std::string> arguments_;
    std::shared_ptr<SettingsStore> settings_;
    std::unique_ptr<QtMainQueue> mainQueue_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<CommandRunner> runner_;
    std::shared_ptr<TimerClock> timerClock_;
    std::shared_ptr<OperationJournal> journal_;
    std::shared_ptr<CleanHistoryStore> history_;
    struct Owned {
        QObject* object;
        std::function<void()> forget;
    };
    std::shared_ptr<BlueZAccessoryBatteries> accessories_;
    std::unique_ptr<MetricEngine> metricEngine_;
    std::vector<Owned> owned_;
};

} // namespace nerul
