/*
 * Tracks one adopted main window through a guarded pointer and routes its showing, hiding and
 * closing through one object. Adoption installs an event filter and a visibility connection: the
 * filter turns a close into a hide or a full quit, and the connection drives the delayed opening
 * of the settings window. The settings window is built from the main window's engine, so a main
 * window must be adopted before it can appear. Both window pointers clear themselves when their
 * window is destroyed, which is why the methods test them before use.
 */
#include "App/Shell/WindowManager.h"

#include "App/Shell/AppLifecycle.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/SharedObject.h"
#include "App/Shell/AppearanceController.h"
#include "App/Tray/MenuBarController.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

#include <algorithm>

namespace nerul {

namespace {

constexpr Qt::WindowFlags kMainWindowHints = Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                             Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;

// A titled window of its own: no popup, tool tip, tool palette or frameless surface, and not the tray's
// drop-down panel.
bool isTitledApplicationWindow(const QWindow* w) {
    const auto type = w->type();
    if (type != Qt::Window && type != Qt::Dialog) return false;
    if (w->flags().testFlag(Qt::FramelessWindowHint)) return false;
    return w != MenuBarController::shared().popover();
}

} // namespace

WindowManager::WindowManager(QObject* parent) : QObject(parent) {
    settingsAtLaunch_.setObjectName(QStringLiteral("settingsAtLaunch"));
    // The timer is a member and also a child. Members are destroyed before the QObject base, so it
    // has left the child list by the time the base deletes its children.
    settingsAtLaunch_.setParent(this);
    settingsAtLaunch_.setSingleShot(true);
    settingsAtLaunch_.setInterval(800);
    connect(&settingsAtLaunch_, &QTimer::timeout, this, &WindowManager::openSettingsWindow);
    auto& center = NotificationCenter::shared();
    openSettings_ = ObserverRegistration(
        center, center.addObserver(Notifications::openSettings, [this](const Notification&) {
            // Runs directly when the notification arrives on this object's thread and is queued to
            // it from any other, so windows are touched on the GUI thread only.
            QMetaObject::invokeMethod(
                this, [this] { openSettingsWindow(); }, Qt::AutoConnection);
        }));
}

WindowManager& WindowManager::shared() {
    return SharedObject<WindowManager>::get([] { return new WindowManager(); });
}

WindowManager* WindowManager::create(QQmlEngine*, QJSEngine*) {
    auto* m = &shared();
    // Without this the QML engine could delete the singleton that C++ code still uses.
    QQmlEngine::setObjectOwnership(m, QQmlEngine::CppOwnership);
    return m;
}

AppModel* WindowManager::model() const {
    return model_;
}
void WindowManager::setModel(AppModel* model) {
    model_ = model;
}

void WindowManager::bringForward(QWindow* window) {
    // Clears only the minimized bit, so a window that was also maximized comes back maximized.
    if (window->windowStates().testFlag(Qt::WindowMinimized))
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

void WindowManager::attach(QWindow* window) {
    if (!window || window == mainWindow_) return;
    if (mainWindow_) mainWindow_->removeEventFilter(this);
    disconnect(visibility_);
    // A countdown begun for the previous window must not run on; the new window starts its own
    // when it shows.
    settingsAtLaunch_.stop();
    mainWindow_ = window;
    // Read before the window is brought forward: showing a visible window emits no visibility
    // change, so the handler is then called by hand at the end.
    const bool wasVisible = window->isVisible();
    visibility_ =
        connect(window, &QWindow::visibleChanged, this, &WindowManager::mainWindowVisibilityChanged);
    // The close button comes to this manager first (a QML window is only hidden by a close, never
    // destroyed, so it can always be shown again).
    window->installEventFilter(this);
    if (const auto flags = window->flags(); (flags & kMainWindowHints) != kMainWindowHints)
        window->setFlags(flags | kMainWindowHints);
    if (model_) AppearanceController::apply(model_->appAppearance());
    bringForward(window);
    if (wasVisible) mainWindowVisibilityChanged(true);
}

void WindowManager::mainWindowVisibilityChanged(bool visible) {
    if (!opensSettingsAtLaunch()) return;
    if (visible) {
        settingsAtLaunch_.start();
    } else if (settingsAtLaunch_.isActive()) {
        // Stopped before opening, or the pending timeout would bring the settings window forward a
        // second time.
        settingsAtLaunch_.stop();
        openSettingsWindow();
    }
}

void WindowManager::showMainWindow() {
    if (mainWindow_) {
        bringForward(mainWindow_);
        return;
    }
    // Any titled window will do here, the settings window included; it is raised but not adopted.
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (isTitledApplicationWindow(w)) {
            bringForward(w);
            return;
        }
    }
    if (newWindowAction_) newWindowAction_();
}

void WindowManager::hideMainWindow() {
    if (mainWindow_) mainWindow_->hide();
}

void WindowManager::minimizeMainWindow() {
    if (!mainWindow_ || mainWindow_->windowStates().testFlag(Qt::WindowMinimized)) return;
    // Minimizing through the show call would make a hidden window visible, so a hidden one only
    // gets the state bit.
    if (mainWindow_->isVisible())
        mainWindow_->showMinimized();
    else
        mainWindow_->setWindowStates(mainWindow_->windowStates() | Qt::WindowMinimized);
}

bool WindowManager::isMainWindowKey() const {
    if (mainWindow_ && mainWindow_->isVisible() && mainWindow_->isActive()) return true;
    const QWindow* key = QGuiApplication::focusWindow();
    if (!key || !key->isVisible()) return false;
    return isTitledApplicationWindow(key);
}

bool WindowManager::hidesInsteadOfQuitting() const {
    // With no model the setting counts as on, leaving the tray alone to decide.
    const bool setting = model_ ? model_->quitKeepsMenuBar() : true;
    return setting && MenuBarController::shared().hasTrayHost();
}

bool WindowManager::windowShouldClose() {
    if (hidesInsteadOfQuitting()) {
        hideMainWindow();
        return false;
    }
    AppLifecycle::quitAll();
    return true;
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event) {
    // During an explicit full quit the close passes straight through, so hiding cannot hold up the
    // exit. Otherwise a refused close is both ignored and swallowed, and the window never sees it.
    if (event->type() == QEvent::Close && watched == mainWindow_ && !AppLifecycle::isExplicitFullQuit()) {
        if (!windowShouldClose()) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Returns the existing window, or null when there is no main window, no engine or the component
// fails; a failure is not remembered, so the next call tries again. The parent is set through
// QObject because QWindow's own setParent would embed it as a child surface.
QWindow* WindowManager::settingsWindow() {
    if (settingsWindow_ || !mainWindow_) return settingsWindow_;
    // Made when first asked for, not with the main window: a start shows only the main window.
    QQmlEngine* engine = qmlEngine(mainWindow_);
    if (!engine) return nullptr;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/Settings/SettingsWindow.qml")));
    QObject* made = component.create();
    auto* window = qobject_cast<QWindow*>(made);
    if (!window) {
        qWarning("%s", qPrintable(component.errorString()));
        delete made;
        return nullptr;
    }
    // It goes with the main window and its engine.
    static_cast<QObject*>(window)->setParent(mainWindow_);
    settingsWindow_ = window;
    return settingsWindow_;
}

void WindowManager::openSettingsWindow() {
    if (!settingsWindow()) return;
    // A settings window that opens belongs to the main window and appears centred over it.
    if (!settingsWindow_->isVisible() && mainWindow_ && mainWindow_ != settingsWindow_) {
        settingsWindow_->setTransientParent(mainWindow_);
        const QScreen* screen = mainWindow_->screen();
        // Placed only while hidden, so a window the user has moved stays put when asked for again.
        // Without a screen the empty rectangle turns the clamping off.
        settingsWindow_->setFramePosition(centredOver(mainWindow_->frameGeometry(),
                                                      settingsWindow_->size(),
                                                      screen ? screen->availableGeometry() : QRect()));
    }
    bringForward(settingsWindow_);
}

// A parent at x 1500, 1000 wide, and a window 600 wide give 1500 + 200 = 1700; on a screen from 0
// to 1920 that is limited to 1920 - 600 = 1320. A window 2000 wide would get -80, which the outer
// maximum raises to 0. QRect's right and bottom are the last pixel inside, hence the + 1.
QPoint centredOver(const QRect& parent, const QSize& size, const QRect& available) {
    QPoint p(parent.x() + (parent.width() - size.width()) / 2, parent.y() + (parent.height() - size.height()) / 2);
    if (available.isValid()) {
        // Kept on the screen, the top-left corner winning when the window is larger than the screen.
        p.setX(std::max(available.left(), std::min(p.x(), available.right() + 1 - size.width())));
        p.setY(std::max(available.top(), std::min(p.y(), available.bottom() + 1 - size.height())));
    }
    return p;
}

} // namespace nerul
