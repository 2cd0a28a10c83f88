// First, before any Qt header defines the "emit" keyword: the alert engine's change signal has a member of
// that name.
#include "Monitor/AlertEngine.h"

#include "App/Tray/MenuBarController.h"

#include "App/Desktop/RoundedWindowShape.h"
#include "App/Monitor/LiveMetrics.h"
#include "App/Shell/AppLifecycle.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/SharedObject.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Shell/WindowManager.h"
#include "App/Tray/DBusMenuExporter.h"
#include "App/Tray/StatusNotifierItem.h"
#include "Core/NotificationCenter.h"
#include "Monitor/MetricEngine.h"

#include <QActionGroup>

#include <QApplication>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QIcon>
#include <QMenu>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

namespace nerul {

namespace {

/// Sizes of the item's square pictures: hosts draw an item in a square of their icon size, 16 to 24 pixels
/// on most panels, and twice that at two device pixels per point.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48};

// Stands in as label and tool tip while there are no figures to draw.
const QString kProductName = QStringLiteral("Dovrek");

/// When the process list is read once after launch, so the menu's first processor figures have a baseline.
constexpr int kProcessBaselineDelayMs = 15000;

} // namespace

// Either map may have no entry for the analyze page; the matching field then keeps its default.
TrayRules::AnalyzeActivity MenuBarController::currentAnalyzeActivity() {
    const auto& center = TaskActivityCenter::shared();
    TrayRules::AnalyzeActivity a;
    if (const auto it = center.activeTasks().find(Page::analyze); it != center.activeTasks().end())
        a.running = it->second;
    if (const auto it = center.progress().find(Page::analyze); it != center.progress().end())
        a.progress = it->second;
    return a;
}

MenuBarController::MenuBarController(QObject* parent) : QObject(parent) {}

MenuBarController::~MenuBarController() = default;

MenuBarController& MenuBarController::shared() {
    return SharedObject<MenuBarController>::get([] { return new MenuBarController(); });
}

// Starts with the environment installed earlier. Once started, a further call only replaces the
// model; without an environment it logs an error and the application runs on with no tray item.
void MenuBarController::start(AppModel* model) {
    if (started_) {
        model_ = model;
        return;
    }
    if (!installedEnv_) {
        model_ = model;
        qCritical("MenuBarController started before an environment was installed; no tray item");
        return;
    }
    start(model, *installedEnv_);
}

void MenuBarController::start(AppModel* model, Environment env) {
    model_ = model;
    if (started_) return;
    // Set before the setup begins, so the connections, timers and tray item below are made only
    // once.
    started_ = true;
    env_ = std::move(env);
    if (model) keepAwake_.setMode(model->keepAwakeModeValue());
    putUpItem();
    // Comes after putUpItem(), because an alert that is already active goes straight to the item.
    // In the other order presentToast() would store it with nowhere to show it, and later drop the
    // same toast as a repeat.
    followAlerts();

    if (model) {
        // Only the metric, theme and density settings change the drawing; the return ends the
        // search at the first match, so one change causes at most one redraw.
        connect(model, &AppModel::settingChanged, this, [this](const QString& property) {
            for (const SettingKey* key : {static_cast<const SettingKey*>(&Settings::menuBarMetric),
                                          static_cast<const SettingKey*>(&Settings::menuBarTheme),
                                          static_cast<const SettingKey*>(&Settings::menuBarDensity)})
                if (property.toStdString() == key->property) return renderAll();
        });
    }
    if (env_.engine) {
        live_ = std::make_unique<LiveMetrics>();
        // Connected before attach(), so a snapshot that comes during it is not missed.
        connect(live_.get(), &LiveMetrics::snapshotChanged, this, [this] { receive(live_->snapshot()); });
        // What the cells, the menu and the alerts read. No lists: the menu's busiest processes are read
        // when it is about to open, and nothing here shows accessories or the thermal state.
        using Need = MetricEngine::Need;
        live_->attach(env_.engine(), Need::processor | Need::memory | Need::disk | Need::network |
                                         Need::battery | Need::temperature | Need::fan | Need::graphics);
    }
    // Draws without waiting for a snapshot, so an item that is already shown gets at least the
    // product name.
    renderAll();

    // One process pass well after launch gives the menu's first busiest processes a baseline to measure
    // their processor use from.
    if (env_.processes)
        QTimer::singleShot(kProcessBaselineDelayMs, this, [this] {
            // If a menu has already read the processes, that read served as the baseline.
            if (processReads_ == 0) env_.processes();
        });

    // "-menubar": the panel opens by itself shortly after launch.
    if (model && QCoreApplication::arguments().contains(QStringLiteral("-menubar"))) {
        // Opens the panel as though the pointer were at the top of the primary screen, 200 pixels
        // in from the right edge. The test for an open panel matters because togglePanel() would
        // close it.
        QTimer::singleShot(2500, this, [this] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            if (!screen) return;
            const QRect area = screen->availableGeometry();
            if (!isPopoverShown()) togglePanel(QPoint(area.right() - 200, area.top()));
        });
    }
}

void MenuBarController::followAlerts() {
    if (!env_.alerts) return;
    AlertEngine* alerts = env_.alerts;
    // The callbacks below stay with the engine and may run after this controller is gone; the
    // guarded pointer then reads null and they do nothing or answer false.
    QPointer<MenuBarController> self(this);
    alerts->setToastShown([self] { return self && self->hasTrayHost(); });
    // The engine changes its toast on the main thread: when an alert fires and when its time is up.
    alerts->toastChanged().connect([self, alerts] {
        if (!self) return;
        const auto& toast = alerts->activeToast();
        self->presentToast(toast ? &*toast : nullptr);
    });
    // An alert that fired before the connection was made sends no new signal, so the current toast
    // is fetched once by hand.
    presentToast(alerts->activeToast() ? &*alerts->activeToast() : nullptr);
}

void MenuBarController::presentToast(const AlertNotificationToast* toast) {
    // Null means that the toast is over. Clearing when none is shown, or presenting the one
    // already shown, ends here, so a repeated signal does not raise the same alert twice.
    if (!toast && !toast_) return;
    if (toast && toast_ && *toast == *toast_) return;
    toast_ = toast ? std::make_unique<AlertNotificationToast>(*toast) : nullptr;
    if (sni_) {
        if (toast_)
            sni_->showAlert(QString::fromStdString(toast_->title), QString::fromStdString(toast_->message));
        else
            sni_->clearAlert();
    }
    if (fallback_) {
        // toast_ has already changed at this point, so this puts the alert text into the tool tip
        // or brings the usual text back.
        showFallbackToolTip();
        if (toast_)
            fallback_->showMessage(QString::fromStdString(toast_->title),
                                   QString::fromStdString(toast_->message), QSystemTrayIcon::Warning,
                                   int(AlertEngine::toastSeconds * 1000));
    }
    emit toastChanged();
}

void MenuBarController::showFallbackToolTip() {
    if (!fallback_) return;
    // The alert hides the usual text without overwriting it; fallbackToolTip_ keeps the latest
    // label for when the toast ends.
    fallback_->setToolTip(toast_ ? QString::fromStdString(toast_->title + "\n" + toast_->message)
                                 : fallbackToolTip_);
}

// Centres the panel on the pointer, 8 pixels below it in the upper half of the screen and 8 above
// it in the lower, then pushes it inside the available area. With a 1920x1080 area at 0,0, a
// 400x600 panel and the pointer at 1800,10, x starts at 1600 and is cut to 1520, and y is 18.
QRect MenuBarController::panelPlacement(QPoint pointer, const QRect& available, QSize size) {
    const bool below = pointer.y() < available.center().y();
    int x = pointer.x() - size.width() / 2;
    int y = below ? pointer.y() + 8 : pointer.y() - size.height() - 8;
    // QRect's right() is left + width - 1, hence the + 1. The inner max keeps the upper limit from
    // falling below the lower one, which std::clamp does not allow; a panel wider than the area
    // lines up with its left edge.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

void MenuBarController::togglePanel(QPoint pointer) {
    if (isPopoverShown()) {
        popover_->close();
        return;
    }
    // The panel's QML is loaded at the first opening and kept for later ones. If loading fails,
    // popover_ stays null and the next click tries again with a new engine.
    if (!popover_) {
        panelEngine_ = std::make_unique<QQmlApplicationEngine>();
        panelEngine_->load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/Tray/TrayPanel.qml")));
        if (panelEngine_->rootObjects().isEmpty()) return;
        popover_ = qobject_cast<QWindow*>(panelEngine_->rootObjects().first());
        if (!popover_) return;
        RoundedWindowShape::follow(qobject_cast<QQuickWindow*>(popover_));
    }
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    // A position that lies on no screen falls back to the primary one.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) popover_->setGeometry(panelPlacement(pointer, screen->availableGeometry()));
    popover_->show();
    popover_->requestActivate();
}

// Tries a StatusNotifierItem on the session's bus first. The Qt tray icon steps in, where the
// environment allows it, when there is no bus, publishing fails or no watcher is registered.
void MenuBarController::putUpItem() {
    if (env_.bus && env_.bus->isConnected()) {
        sni_ = std::make_unique<StatusNotifierItem>(*env_.bus);
        sni_->onActivate = [this](QPoint p) { togglePanel(p); };
        sni_->onSecondaryActivate = [](QPoint) { WindowManager::shared().showMainWindow(); };
        sni_->onContextMenu = [this](QPoint p) { showMenuAt(p); };
        // The tree exported with the item takes no process pass (start-up stays light); every later one,
        // built as a host is about to show the menu, does.
        sni_->menu().provider = [this] { return menuEntries(); };
        sni_->menu().onAction = [this](const std::string& action) { perform(action); };
        connect(sni_.get(), &StatusNotifierItem::shownChanged, this, [this](bool shown) {
            // The two icons take turns: the fallback is hidden as soon as a host shows the item
            // and put up again when the host goes away. This comes before setStatusItemShown(),
            // which counts a visible fallback as shown.
            if (shown && fallback_) fallback_->hide();
            if (!shown && env_.fallbackIcon) useFallbackIcon();
            setStatusItemShown(shown || (fallback_ && fallback_->isVisible()));
            // A toast the host showed is lost with the host: it goes out as a desktop notification.
            if (!shown && env_.alerts) env_.alerts->toastNoLongerShown();
            if (shown) renderAll();
        });
        const bool published = sni_->publish();
        sni_->menu().provider = [this] { return menuAboutToShow(); };
        const auto* iface = env_.bus->interface();
        const bool watcher =
            published && iface &&
            iface->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
        if (watcher) return; // the registration answers shortly
        // A published item is kept even without a watcher, so shownChanged can still switch over
        // to it if a host turns up later.
        if (!published) sni_.reset();
    }
    if (env_.fallbackIcon) useFallbackIcon();
}

void MenuBarController::useFallbackIcon() {
    // QSystemTrayIcon and QMenu belong to Qt Widgets and need a QApplication; under a plain
    // QGuiApplication no icon is made.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    if (!fallback_) {
        fallback_ = new QSystemTrayIcon(this);
        fallbackMenu_ = new QMenu();
        // Emptied and filled anew at each opening, so the entries carry the current figures and
        // states.
        connect(fallbackMenu_, &QMenu::aboutToShow, this, [this] {
            fallbackMenu_->clear();
            fillMenu(fallbackMenu_, menuAboutToShow());
        });
        fallback_->setContextMenu(fallbackMenu_);
        connect(fallback_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // Trigger is the plain click; the context menu opens through setContextMenu()
                    // instead.
                    if (reason != QSystemTrayIcon::Trigger) return;
                    // The signal carries no position, so the cursor's is used to place the panel.
                    togglePanel(QCursor::pos());
                });
        shownStyle_.reset(); // draw for the new icon
    }
    // Shown before renderAll(), which draws nothing while neither icon is visible.
    fallback_->show();
    renderAll();
    setStatusItemShown(true);
}

void MenuBarController::setStatusItemShown(bool shown) {
    // Listeners hear only real changes, though several paths report the same state again.
    if (shown == statusItemShown_) return;
    statusItemShown_ = shown;
    emit hasTrayHostChanged();
}

QSystemTrayIcon* MenuBarController::fallbackIcon() const {
    return fallback_.data();
}

bool MenuBarController::hasTrayHost() const {
    // An installed check replaces the real test entirely.
    if (trayHostCheck_) return trayHostCheck_();
    if (sni_ && sni_->isShown()) return true;
    return fallback_ && fallback_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

StatusCellStyle MenuBarController::currentStyle() const {
    StatusCellStyle style;
    if (model_) {
        style.theme = model_->valueAs(Settings::menuBarTheme, MenuBarTheme::automatic);
        style.compact =
            model_->valueAs(Settings::menuBarDensity, MenuBarDensity::regular) == MenuBarDensity::compact;
    }
    const QPalette palette = QGuiApplication::palette();
    // Lightness runs from 0 to 255, so a window colour in the darker half counts as a dark theme.
    style.dark = palette.color(QPalette::Window).lightness() < 128;
    style.accent = palette.color(QPalette::Highlight);
    return style;
}

void MenuBarController::receive(const MetricSnapshot& snapshot) {
    // Replaces the whole snapshot, including a process list that menuAboutToShow() put into it.
    snapshot_ = snapshot;
    renderAll();
    // Alerts are judged on the same snapshot the item was just drawn from.
    if (env_.evaluateAlerts) env_.evaluateAlerts(snapshot_);
}

void MenuBarController::renderAll() {
    if (!model_ || (!sni_ && !fallback_)) return;
    // Nothing is drawn while no tray shows the item (a desktop without one, or before its host answered):
    // the item is drawn as soon as one does.
    if (!(sni_ && sni_->isShown()) && !(fallback_ && fallback_->isVisible())) return;
    const auto metrics = model_->menuBarMetrics();
    const auto cells = TrayRules::makeItems(
        metrics, snapshot_, env_.analyzeActivity ? env_.analyzeActivity() : TrayRules::AnalyzeActivity{});
    const StatusCellStyle style = currentStyle();
    // The product name stands until cells have been drawn, so the item is never empty or invisible; a
    // snapshot whose metrics all lack data keeps what is shown.
    const bool name = metrics.empty() || (cells.empty() && shownCells_.empty());
    // With metrics chosen but no data yet, the name is shown. If cells were drawn before and the
    // data then runs out, name is false and the empty-cells test below returns, leaving the old
    // figures in place.
    if (name) {
        if (showsName_) return;
        showsName_ = true;
        shownCells_.clear();
        shownStyle_.reset();
        ++renders_;
        if (sni_) sni_->setContent({}, {}, kProductName, kProductName);
        if (fallback_) {
            fallback_->setIcon(
                QIcon::fromTheme(QStringLiteral("io.dovrek.Dovrek"),
                                 QIcon(QStringLiteral(":/desktop/scalable/apps/io.dovrek.Dovrek.svg"))));
            fallbackToolTip_ = kProductName;
            showFallbackToolTip();
        }
        return;
    }
    if (cells.empty()) return;
    // Snapshots keep coming while the figures often stay the same, so the pictures are painted
    // again only when the cells or the style differ from what is shown.
    if (!showsName_ && cells == shownCells_ && shownStyle_ == style) return;
    showsName_ = false;
    shownCells_ = cells;
    shownStyle_ = style;
    ++renders_;
    // Square pictures of the first figure: every figure stays in the label and the tool tip.
    QList<QImage> icons, attention;
    // Every size is painted twice, plain and in the attention form, so both lists hold the same
    // sizes in the same order.
    for (int size : kIconSizes) {
        icons.append(paintStatusBadge(cells, style.theme, style.accent, size, false));
        attention.append(paintStatusBadge(cells, style.theme, style.accent, size, true));
    }
    const QString label = QString::fromStdString(TrayRules::labelText(cells));
    if (sni_) sni_->setContent(icons, attention, label, label);
    if (fallback_) {
        QIcon icon;
        // Holding all sizes in one icon lets Qt pick the one that fits the tray best.
        for (const auto& image : icons)
            icon.addPixmap(QPixmap::fromImage(image));
        fallback_->setIcon(icon);
        fallbackToolTip_ = label;
        showFallbackToolTip();
    }
}

// Builds the entries from what is already in memory. It starts no process pass, so the process
// list is whatever snapshot_ holds.
std::vector<TrayRules::MenuEntry> MenuBarController::menuEntries() const {
    TrayRules::MenuState state;
    if (model_) state.batteryCare = model_->batteryCareEnabled();
    state.keepAwake = keepAwake_.mode();
    state.cleanScreenOn = CleanScreenController::shared().isActive();
    state.quitKeyHides = WindowManager::shared().hidesInsteadOfQuitting();
    return TrayRules::contextMenu(snapshot_, state);
}

std::vector<TrayRules::MenuEntry> MenuBarController::menuAboutToShow() {
    if (env_.processes) {
        // Counting the read also cancels the delayed baseline pass set up in start().
        ++processReads_;
        snapshot_.processes = env_.processes();
    }
    return menuEntries();
}

// The exported menu and the Qt menus both end here, with the action name of the clicked entry. A
// name that matches no branch does nothing.
void MenuBarController::perform(const std::string& action) {
    if (action.rfind("keepAwake:", 0) == 0) {
        // "keepAwake:" is ten characters long, so what remains is the mode's raw value; an unknown
        // one is neither applied nor saved.
        const auto raw = action.substr(10);
        const auto mode = fromRawValue<KeepAwakeMode>(raw);
        if (!mode) return;
        keepAwake_.setMode(*mode);
        if (model_) model_->set(Settings::keepAwakeMode, raw);
    } else if (action == "batteryCare") {
        // The new value is the opposite of the model's state at the click, not of the tick in a
        // menu that may have been open for a while.
        if (model_) model_->set(Settings::batteryCare, !model_->batteryCareEnabled());
    } else if (action == "cleanScreen") {
        auto& clean = CleanScreenController::shared();
        if (clean.isActive())
            clean.exit(true);
        else
            clean.begin();
    } else if (action == "openMain") {
        WindowManager::shared().showMainWindow();
    } else if (action == "openSettings") {
        WindowManager::shared().showMainWindow();
        NotificationCenter::shared().post(Notifications::openSettings);
    } else if (action == "quit") {
        AppLifecycle::quitAll();
    }
}

// Turns entries into Qt actions and calls itself for submenus, so each menu level gets its own
// actions and its own radio group.
void MenuBarController::fillMenu(QMenu* menu, const std::vector<TrayRules::MenuEntry>& entries) {
    using K = TrayRules::MenuEntry::Kind;
    QActionGroup* radios = nullptr;
    for (const auto& e : entries) {
        const QString text = QString::fromStdString(e.text);
        switch (e.kind) {
        case K::separator:
            menu->addSeparator();
            break;
        case K::submenu:
            fillMenu(menu->addMenu(text), e.children);
            break;
        case K::heading:
        case K::text:
            // Headings and plain text only inform, so they are disabled and trigger nothing.
            menu->addAction(text)->setEnabled(false);
            break;
        case K::action: {
            auto* act = menu->addAction(text);
            act->setCheckable(e.checkable);
            act->setChecked(e.checked);
            if (!e.shortcut.empty()) act->setShortcut(QKeySequence(QString::fromStdString(e.shortcut)));
            if (e.action.rfind("keepAwake:", 0) == 0) {
                // Made only when the level has a keep-awake entry. A QActionGroup is exclusive by
                // default, so choosing one mode unticks the others.
                if (!radios) radios = new QActionGroup(menu);
                radios->addAction(act);
            }
            // Copied because the entries usually live in a temporary vector that is gone by the
            // time the user clicks.
            const std::string id = e.action;
            connect(act, &QAction::triggered, this, [this, id] { perform(id); });
            break;
        }
        }
    }
}

void MenuBarController::showMenuAt(QPoint pointer) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    auto* menu = new QMenu();
    // popup() returns at once while the menu stays open, so the menu cannot be a local object; it
    // deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(menu, menuAboutToShow());
    menu->popup(pointer);
}

} // namespace nerul
