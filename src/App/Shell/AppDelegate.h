#pragma once
// The application's delegate: it owns the one AppModel for the life of the process, runs the start-up
// sequence once the event loop is up, brings the main window back when the application is started
// again, and decides whether a termination request quits or only hides the main window. Requests of
// the session (logout, shutdown) and termination signals always quit.

#include "App/Shell/AppModel.h"
#include "App/Shell/MoveToApplications.h"
#include "App/Monitor/SensorSelfTest.h"

#include <QObject>

#include <functional>
#include <memory>

namespace nerul {

class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminationOrigin {
        application, ///< asked inside the application (a full quit, or a quit request from a window)
        session,     ///< the desktop session is ending
        signal,      ///< SIGTERM or SIGINT
    };
    enum class TerminateReply { terminateNow, terminateCancel };

    struct Environment {
        AppModel::Environment model;
        /// The desktop's reduce-motion flag.
        std::function<bool()> systemReduceMotion;
        /// Asks for permission to show notifications (the freedesktop.org service needs none).
        std::function<void()> requestNotificationAuthorization;
        /// Writes the sensor self-test report; runs on a background thread.
        std::function<void()> sensorSelfTest;
        /// Where the running program lies, and how a copy of it is started.
        std::string bundlePath;
        MoveToApplications::Options moveOptions;
        MoveToApplications::Opener openApplication;
        /// A modal alert with a message and an informative text.
        std::function<void(const QString& message, const QString& informative)> showAlert;
        /// Leaves the event loop with a status (the orderly end of the process).
        std::function<void(int)> endEventLoop;
        /// Ends the process at once with a status.
        std::function<void(int)> exitProcess;
    };

    explicit AppDelegate(Environment env, QObject* parent = nullptr);
    ~AppDelegate() override;

    AppModel& appModel() { return *appModel_; }

    /// The launch sequence; runs once, on the first turn of the event loop.
    void applicationDidFinishLaunching();
    /// The application was started again: shows the main window. Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    TerminateReply applicationShouldTerminate(TerminationOrigin origin);
    /// Switches keep-awake off, ends the clean screen, ends the shared view models' work (waiting for a
    /// running clean or scan to stop) and shuts the model down.
    void applicationWillTerminate();
    /// Closing the last window never ends the process by itself.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }

    /// The application's terminate request: asks applicationShouldTerminate(), and when it may go on,
    /// runs applicationWillTerminate() and leaves the event loop.
    void terminate(TerminationOrigin origin);
    bool isTerminating() const { return terminating_; }

    void checkMoveToApplicationsIfNeeded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Environment env_;
    std::unique_ptr<AppModel> appModel_;
    bool launched_ = false;
    bool terminating_ = false;
    bool willTerminateDone_ = false;
    bool sessionEnding_ = false;
};

} // namespace nerul
