#pragma once
// The application's composition root. Made once in main(), after the application object and before the
// first window. It is the one place that makes this machine's backends (through the Linux platform's
// factories) and hands them on: it makes the metric engine on the real samplers, sensors and desktop
// services; installs the process's action centre, memory releaser, alert engine, process icons and clean
// history; installs the environment of every view model and controller the windows make (home, settings,
// clean, analyze, software, monitor, optimize, application model, tray); and makes the Qt layer's
// process-wide objects in a fixed order. It owns them until quit, when it ends their work (a running clean
// or scan is cancelled and waited for, so its journal line and history record are written), ends the
// engine's loop and waits for it, and destroys everything, newest first, before the application object
// goes.

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nerul {

class AppDelegate;
class BlueZAccessoryBatteries;
class Clock;
class CommandRunner;
class MetricEngine;
class TimerClock;

class AppServices {
public:
    /// `arguments`: the process's, program path first.
    explicit AppServices(std::vector<std::string> arguments);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    /// The root of this process, while it exists.
    static AppServices* current();

    /// Quitting: ends the work of every live BackgroundWork, newest first. A running scan or clean is
    /// cancelled and waited for, and what it posted (the clean's history record and result) is delivered
    /// before this returns. Safe to call more than once, also without a root.
    static void endWork();

    /// Takes ownership of a process-wide object; `forget` empties its slot just before it is destroyed.
    void adopt(QObject* object, std::function<void()> forget);

    /// The application delegate and its model, on this machine.
    std::unique_ptr<AppDelegate> makeDelegate() const;

private:
    void installViewModelEnvironments();

    std::vector<std::string> arguments_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<CommandRunner> runner_;
    std::shared_ptr<TimerClock> timerClock_;
    struct Owned {
        QObject* object;
        std::function<void()> forget;
    };
    std::shared_ptr<BlueZAccessoryBatteries> accessories_;
    std::unique_ptr<MetricEngine> metricEngine_;
    std::vector<Owned> owned_;
};

/// A Qt-side object that runs work on other threads (a scan, a clean, a search). Every live one is asked to
/// end its work when the application quits. GUI thread only.
class BackgroundWork {
public:
    BackgroundWork();
    virtual ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    /// Cancels what runs and waits for its threads to end. Results they queued to this object's thread may
    /// still be pending when it returns.
    virtual void endWork() = 0;
};

/// The slot of a process-wide Qt object of type T, made on first use by `make`. While an AppServices
/// exists it owns the object; without one (tests that never install a root) the object lives until the
/// process ends. GUI thread only.
template <class T> class SharedObject {
public:
    template <class Make> static T& get(Make make) {
        T*& s = slot();
        if (!s) {
            T* made = make();
            s = made;
            if (auto* root = AppServices::current())
                root->adopt(made, [made] {
                    if (slot() == made) slot() = nullptr;
                });
        }
        return *s;
    }
    /// Installs an instance the caller keeps alive (tests); nullptr makes the next use build one again.
    static void install(T* object) { slot() = object; }

private:
    static T*& slot() {
        static T* object = nullptr;
        return object;
    }
};

} // namespace nerul
