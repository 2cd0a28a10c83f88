/*
 * Carries the application from launch to quit. The constructor builds the model and routes quit
 * requests here through lifecycle hooks and an event filter; applicationDidFinishLaunching then
 * connects the model to the window, tray and widget. Every quit caught by these routes goes
 * through terminate, which asks applicationShouldTerminate whether to hide the window or really
 * end. A real end runs the cleanup first and only then stops the event loop from a queued call.
 */
#include "App/Shell/AppDelegate.h"

#include "App/Shell/AppLifecycle.h"
#include "App/Shell/BackgroundWork.h"
#include "App/Shell/WindowManager.h"
#include "Core/L10n.h"
#include "App/DesktopWidget/DesktopWidgetController.h"
#include "App/Tray/CleanScreenController.h"
#include "App/Tray/MenuBarController.h"
#include "Monitor/MetricEngine.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThreadPool>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace nerul {

// The model is built from env_.model, which is moved out of env_, so env_ has to be declared
// before appModel_ in the class. The other members of env_ stay in use for the delegate's
// lifetime.
AppDelegate::AppDelegate(Environment env, QObject* parent)
    : QObject(parent), env_(std::move(env)), appModel_(std::make_unique<AppModel>(std::move(env_.model))) {
    AppModel::setShared(appModel_.get());

    AppLifecycle::Hooks hooks;
    hooks.terminate = [this] { terminate(TerminationOrigin::application); };
    hooks.after = [](double seconds, std::function<void()> work) {
        // Seconds are rounded to whole milliseconds, so 0.25 waits 250. With the application
        // object as context, the work is dropped if that object is destroyed first.
        QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000)), QCoreApplication::instance(),
                           std::move(work));
    };
    hooks.exitProcess = env_.exitProcess;
    AppLifecycle::setHooks(std::move(hooks));

    if (auto* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
            // The session is ending (logout, shutdown): the quit that follows must not be turned into
            // hiding the window, or the process would hold up the session.
            connect(gui, &QGuiApplication::commitDataRequest, this,
                    [this](QSessionManager&) { sessionEnding_ = true; });
            gui->setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
        }
        // Covers an event loop that ends without passing through terminate(). The flag keeps the
        // cleanup from running a second time after a normal quit.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (!willTerminateDone_) applicationWillTerminate();
        });
    }
}

AppDelegate::~AppDelegate() {
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
    // The terminate hook captures `this`, so the hooks must be cleared before the delegate is
    // gone.
    AppLifecycle::setHooks({});
    // Clears the window manager only if it still points at this delegate's model, which is
    // destroyed right after this body; a model set by someone else is left alone.
    if (WindowManager::shared().model() == appModel_.get()) WindowManager::shared().setModel(nullptr);
}

void AppDelegate::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;
    AppModel* model = appModel_.get();

    WindowManager::shared().setModel(model);
    model->bootstrap();
    model->syncLaunchAtLoginFromDisk();
    MenuBarController::shared().start(model);
    DesktopWidgetController::shared().configure(model);
    if (env_.systemReduceMotion) model->setSystemReduceMotion(env_.systemReduceMotion());
    if (model->airpodsNotifyEnabled() || model->batteryCareEnabled()) {
        if (env_.requestNotificationAuthorization) env_.requestNotificationAuthorization();
    }
    // Runs on a pool thread so that launch does not wait for it; the function must not touch GUI
    // objects.
    if (env_.sensorSelfTest) QThreadPool::globalInstance()->start(env_.sensorSelfTest);
    QMetaObject::invokeMethod(
        this, [] { WindowManager::shared().showMainWindow(); }, Qt::QueuedConnection);
    checkMoveToApplicationsIfNeeded();
}

bool AppDelegate::applicationShouldHandleReopen(bool) {
    // Before launch has run, the window manager has not been given the model here, so no window is
    // requested.
    if (launched_) WindowManager::shared().showMainWindow();
    return true;
}

// Not a pure query: when it answers terminateCancel it has already hidden the window. That needs
// all four conditions: no explicit full quit, a request from the application itself, the
// keep-menu-bar setting, and a tray to return from.
AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate(TerminationOrigin origin) {
    if (AppLifecycle::isExplicitFullQuit()) return TerminateReply::terminateNow;
    if (origin != TerminationOrigin::application) return TerminateReply::terminateNow;
    if (!appModel_->quitKeepsMenuBar()) return TerminateReply::terminateNow;
    // Without a tray nothing could bring a hidden window back.
    if (!MenuBarController::shared().hasTrayHost()) return TerminateReply::terminateNow;
    WindowManager::shared().hideMainWindow();
    return TerminateReply::terminateCancel;
}

void AppDelegate::applicationWillTerminate() {
    // Set first, so that an aboutToQuit arriving during the cleanup does not start it again.
    willTerminateDone_ = true;
    auto& keepAwake = MenuBarController::shared().keepAwake();
    keepAwake.setMode(KeepAwakeMode::off);
    keepAwake.apply();
    CleanScreenController::shared().exit(true);
    // A clean or scan still running is cancelled and waited for; the clean's journal line and history
    // record are written before the event loop ends.
    BackgroundWork::endAll();
    appModel_->shutdown();
}

void AppDelegate::terminate(TerminationOrigin origin) {
    if (terminating_) return;
    if (applicationShouldTerminate(origin) == TerminateReply::terminateCancel) return;
    // Set only after the decision, so a cancelled quit leaves later ones possible, and before the
    // cleanup, so a second request arriving during it is ignored.
    terminating_ = true;
    applicationWillTerminate();
    // Queued behind the model's shutdown work, so that runs before the event loop ends.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (env_.endEventLoop) env_.endEventLoop(0);
        },
        Qt::QueuedConnection);
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        // Every quit goes through the terminate decision; the delegate ends the event loop itself.
        terminate(sessionEnding_ ? TerminationOrigin::session : TerminationOrigin::application);
        // Swallows the event so that Qt does not end the loop on its own, even when the quit was
        // turned into hiding the window.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::checkMoveToApplicationsIfNeeded() {
    const auto result = MoveToApplications::run(env_.bundlePath, env_.moveOptions, env_.openApplication);
    switch (result.outcome) {
    case MoveToApplications::Outcome::notNeeded:
        return;
    case MoveToApplications::Outcome::moved:
        // This process ends directly, without going through terminate(), because the application
        // now lives in its new place.
        if (env_.exitProcess) env_.exitProcess(0);
        return;
    case MoveToApplications::Outcome::copyFailed:
    case MoveToApplications::Outcome::openFailed:
        // The application keeps running from where it was started.
        if (env_.showAlert)
            env_.showAlert(QString::fromStdString(L10n::tr("app.move.failed")),
                           QString::fromStdString(result.error));
        return;
    }
}

} // namespace nerul
