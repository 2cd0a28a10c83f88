#pragma once
// The one way to end the process completely. With "quitKeepsMenuBar" on, an ordinary quit only hides
// the main window; a full quit marks itself, so the termination goes through, switches keep-awake off,
// closes the clean screen, asks the application to terminate and ends the process a moment later
// whatever became of that request. GUI thread only.

#include <functional>

namespace nerul {

class AppLifecycle {
public:
    /// Off when the process starts; the first quitAll() turns it on for good.
    static bool isExplicitFullQuit();
    static void quitAll();

    /// How a full quit reaches the application; the application delegate installs them at launch.
    struct Hooks {
        /// The application's terminate request.
        std::function<void()> terminate;
        /// Runs work on the main queue after a delay in seconds.
        std::function<void(double, std::function<void()>)> after;
        /// Ends the process at once with a status.
        std::function<void(int)> exitProcess;
    };
    static void setHooks(Hooks hooks);

    /// The delay between the terminate request and the forced exit.
    static constexpr double exitDelaySeconds = 0.15;

    /// Back to the state of a fresh process (tests only).
    static void resetForTesting();

    AppLifecycle() = delete;
};

} // namespace nerul
