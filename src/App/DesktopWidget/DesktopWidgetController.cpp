/*
 * Owns the widget's window and keeps it in step with the settings, the notifications and the
 * screens. configure() stores the model, subscribes once and calls update(), which makes the
 * window on first need and afterwards only shows or hides it. Window moves lead to saveFrame(), a
 * change of form to resizeForForm() and screen changes to keepOnScreen(); the arithmetic behind
 * them lies in DesktopWidgetRules. The window and the model are held weakly, so handlers test them
 * before use.
 */
#include "App/DesktopWidget/DesktopWidgetController.h"
#include "App/Desktop/RoundedWindowShape.h"

#include "App/Shell/AppModel.h"
#include "App/Shell/SharedObject.h"
#include "Core/SettingsStore.h"
#include "App/DesktopWidget/DesktopWidgetRules.h"
#include "Core/SettingsKeys.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>

#include <any>

namespace nerul {

namespace {
} // namespace

DesktopWidgetController::DesktopWidgetController(QObject* parent) : QObject(parent) {}

DesktopWidgetController::~DesktopWidgetController() = default;

DesktopWidgetController& DesktopWidgetController::shared() {
    return SharedObject<DesktopWidgetController>::get([] { return new DesktopWidgetController(); });
}

DesktopWidgetController::Screens DesktopWidgetController::screens() const {
    if (screens_) return screens_();
    Screens s;
    for (QScreen* screen : QGuiApplication::screens())
        s.available.push_back(screen->availableGeometry());
    // Both rectangles are needed: the available area bounds the default placement, while the full
    // geometry is the reference for the stored bottom-left origin.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        s.primaryAvailable = primary->availableGeometry();
        s.primary = primary->geometry();
    }
    return s;
}

void DesktopWidgetController::configure(AppModel* model) {
    model_ = model;
    if (model) locked_ = Settings::desktopWidgetLocked.get(model->store());
    // configure() may run again with another model; a second set of observers would handle each
    // notification twice.
    if (!observing_) {
        observing_ = true;
        auto& center = NotificationCenter::shared();
        auto observe = [&](const char* name, std::function<void(const Notification&)> handler) {
            observers_.emplace_back(center, center.addObserver(name, std::move(handler)));
        };
        observe(Notifications::desktopWidgetLockToggled, [this](const Notification& n) {
            const auto* value = std::any_cast<bool>(&n.object);
            locked_ = value && *value; // a notification without a value unlocks
            emit lockedChanged();
        });
        observe(Notifications::desktopWidgetToggled, [this](const Notification&) { update(); });
        observe(Notifications::desktopWidgetCollapsedToggled,
                [this](const Notification&) { resizeForForm(); });
        observe(Notifications::desktopWidgetOpacityChanged, [this](const Notification& n) {
            if (!window_) return;
            if (const auto* value = std::any_cast<double>(&n.object))
                window_->setOpacity(*value);
            else if (model_)
                window_->setOpacity(model_->desktopWidgetOpacity());
        });
    }
    update();
}

void DesktopWidgetController::update() {
    if (!model_) return;
    shown_ = model_->enableDesktopWidget();
    if (shown_) {
        // While there is no window, each call tries again, so a failed load does not rule out a
        // later success.
        if (!window_) createWindow();
        if (window_) window_->show();
    } else if (window_) {
        window_->hide();
    }
}

void DesktopWidgetController::createWindow() {
    QWindow* window = nullptr;
    if (factory_) {
        window = factory_();
    } else {
        // The engine owns the root objects it loads, so it has to live as long as the window; a
        // new attempt replaces it and deletes what the previous one loaded.
        engine_ = std::make_unique<QQmlApplicationEngine>();
        engine_->setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue<QObject*>(this)}});
        engine_->load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/DesktopWidget/DesktopWidgetWindow.qml")));
        if (!engine_->rootObjects().isEmpty())
            window = qobject_cast<QWindow*>(engine_->rootObjects().first());
    }
    if (!window) return;
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) RoundedWindowShape::follow(quick);
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                     Qt::WindowDoesNotAcceptFocus);
    if (model_) window->setOpacity(model_->desktopWidgetOpacity());

    const auto s = screens();
    const SettingsStore& store = model_->store();
    window->setGeometry(DesktopWidgetRules::widgetPlacement(Settings::desktopWidgetFrame.get(store),
                                                            Settings::desktopWidgetCollapsed.get(store),
                                                            s.available, s.primaryAvailable, s.primary));
    // The first placement is not stored: until the widget is moved, each launch places it afresh.
    window_ = window;
    // Connected after setGeometry(), so the signals that call emits at once do not reach
    // saveFrame(). A move along one axis emits only one of the two, hence both connections.
    connect(window, &QWindow::xChanged, this, &DesktopWidgetController::saveFrame);
    connect(window, &QWindow::yChanged, this, &DesktopWidgetController::saveFrame);
    // These connections belong to the controller, not to the window, so making a window again must
    // not add them a second time.
    if (!followingScreens_) {
        followingScreens_ = true;
        auto* app = qGuiApp;
        for (QScreen* screen : QGuiApplication::screens())
            followScreen(screen);
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            followScreen(screen);
            keepOnScreen();
        });
        // Qt emits this signal before it moves the lost screen's windows to the primary screen;
        // queued, the check runs afterwards and sees where the window ended up.
        connect(app, &QGuiApplication::screenRemoved, this, &DesktopWidgetController::keepOnScreen,
                Qt::QueuedConnection);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &DesktopWidgetController::keepOnScreen);
    }
}

void DesktopWidgetController::followScreen(QScreen* screen) {
    connect(screen, &QScreen::availableGeometryChanged, this, &DesktopWidgetController::keepOnScreen);
}

void DesktopWidgetController::keepOnScreen() {
    if (!window_) return;
    const QRect now = window_->geometry();
    const QRect kept = DesktopWidgetRules::keptOnScreen(now, screens().available);
    // A changed position emits xChanged or yChanged, so the corrected place is stored through
    // saveFrame() as well.
    if (kept != now) window_->setGeometry(kept);
}

void DesktopWidgetController::saveFrame() {
    if (!window_ || !model_) return;
    const QRectF stored = DesktopWidgetRules::toStoredFrame(window_->geometry(), screens().primary);
    Settings::desktopWidgetFrame.set(model_->store(), DesktopWidgetRules::frameText(stored));
}

void DesktopWidgetController::resizeForForm() {
    if (!window_ || !model_) return;
    const bool collapsed = Settings::desktopWidgetCollapsed.get(model_->store());
    const QRect next = DesktopWidgetRules::resizedWidgetFrame(window_->geometry(), collapsed);
    window_->setGeometry(next);
    // The top-left corner stays, so no move signal fires, yet the stored origin is the bottom-left
    // corner and shifts with the height. On a primary screen 1080 high at y 0, a widget with its
    // top at 100 goes from a stored y of 748 to 936 when its height drops from 232 to 44.
    saveFrame();
}

void DesktopWidgetController::startDrag() {
    // The window system carries out the drag; the resulting moves come back as xChanged and
    // yChanged and are stored from there.
    if (window_ && !locked_) window_->startSystemMove();
}

} // namespace nerul
