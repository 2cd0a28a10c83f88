#pragma once
// The tray item. Started once after launch, it follows the metric engine for the life of the process:
// every snapshot redraws the item's cells (sent to the tray host only when they changed) and then goes to
// the alert engine, whether or not a tray host shows the item. The item is a StatusNotifierItem of our own
// where the desktop runs a StatusNotifierWatcher, and a plain system-tray icon elsewhere. A click opens the
// drop-down panel at the pointer, the menu lists live figures (the busiest processes read afresh as it
// opens: the item itself never follows the process list) and the tray's switches. The shell asks it
// whether the item is really shown: without one, closing the main window quits. An alert toast makes the
// item ask for attention with the alert in its tool tip, and shows at the top of the panel, while it is up.

#include "App/Tray/CleanScreenController.h"
#include "App/Tray/KeepAwakeController.h"
#include "App/Tray/StatusCellPainter.h"
#include "App/Tray/TrayRules.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QQmlApplicationEngine;
class QSystemTrayIcon;

namespace nerul {

class AlertEngine;
struct AlertNotificationToast;
class AppModel;
class LiveMetrics;
class MetricEngine;
class StatusNotifierItem;

class MenuBarController : public QObject {
    Q_OBJECT
public:
    static MenuBarController& shared();
    ~MenuBarController() override;

    /// What the controller talks to; the application's own is made by its composition root.
    struct Environment {
        std::optional<QDBusConnection> bus;    ///< none: no StatusNotifierItem, only the fallback icon
        std::function<MetricEngine&()> engine; ///< the engine whose snapshots drive the item
        std::function<void(const MetricSnapshot&)> evaluateAlerts;
        std::function<TrayRules::AnalyzeActivity()> analyzeActivity;
        /// A process pass now, for the menu's busiest processes (the item does not follow the list).
        std::function<std::vector<ProcessRecord>()> processes;
        bool fallbackIcon = true; ///< use a system-tray icon where no watcher answers
        /// The alert engine whose toast the item and the panel show; the engine asks `hasTrayHost()`
        /// whether anything shows it. None: no toasts.
        AlertEngine* alerts = nullptr;
    };

    /// The disk analyzer's running count and progress, from the task-activity centre.
    static TrayRules::AnalyzeActivity currentAnalyzeActivity();

    /// Points at `model` on every call; the first call also restores the keep-awake mode, puts up the
    /// item and follows the engine and the menu-bar settings.
    void start(AppModel* model);
    void start(AppModel* model, Environment env);
    bool isStarted() const { return started_; }
    /// What the first `start(model)` uses: the application's buses and engine, or a test's. Without one,
    /// `start(model)` only points at the model and puts up nothing.
    void setEnvironment(Environment env) { installedEnv_ = std::move(env); }

    KeepAwakeController& keepAwake() { return keepAwake_; }
    CleanScreenController& cleanScreen() { return CleanScreenController::shared(); }

    /// The drop-down panel, once it exists.
    QWindow* popover() const { return popover_; }
    void setPopover(QWindow* window) { popover_ = window; }
    /// The drop-down panel exists and is shown.
    bool isPopoverShown() const { return popover_ && popover_->isVisible(); }
    /// Opens the drop-down panel near `pointer`, kept on the pointer's screen, or closes it when it is shown.
    void togglePanel(QPoint pointer);
    /// Where the panel opens for a pointer on a screen whose available area is `available`: centred under
    /// the pointer (above it in the lower half of the screen), kept inside the area.
    static QRect panelPlacement(QPoint pointer, const QRect& available, QSize size = {360, 615});

    /// Whether a hidden main window can be brought back from the tray: a host shows the item, or the
    /// fallback icon is up on a desktop with a system tray. Replaceable for tests.
    bool hasTrayHost() const;
    void setTrayHostCheck(std::function<bool()> check) { trayHostCheck_ = std::move(check); }
    /// The tray item is shown (set by the item itself).
    void setStatusItemShown(bool shown);

    /// Rebuilds the item from the settings and the latest snapshot; sends nothing when nothing changed.
    void renderAll();
    /// Stores the snapshot, redraws, then hands it to the alert engine.
    void receive(const MetricSnapshot& snapshot);
    /// The context menu as it would open now.
    std::vector<TrayRules::MenuEntry> menuEntries() const;
    /// The menu about to open: reads the process list afresh, then the entries.
    std::vector<TrayRules::MenuEntry> menuAboutToShow();
    /// How many process passes the menu asked for.
    int processReads() const { return processReads_; }
    /// Runs a menu action by name ("quit", "keepAwake:always", …).
    void perform(const std::string& action);
    /// Appends the entries to a native menu whose items run `perform`.
    void fillMenu(QMenu* menu, const std::vector<TrayRules::MenuEntry>& entries);

    /// The alert toast shown now: while it is up the item asks for attention and its tool tip carries the
    /// alert, the fallback icon shows it in a balloon and its tool tip, and the panel shows it at its top.
    /// Set from the alert engine's toast as it changes; null clears it.
    void presentToast(const AlertNotificationToast* toast);
    /// Null while no toast is up.
    const AlertNotificationToast* toast() const { return toast_.get(); }

    /// The item on the bus (null without a bus or once it fell back to the tray icon).
    StatusNotifierItem* statusNotifierItem() const { return sni_.get(); }
    QSystemTrayIcon* fallbackIcon() const;
    /// How often the item's content was drawn and sent to the host.
    int renders() const { return renders_; }
    const MetricSnapshot& snapshot() const { return snapshot_; }

signals:
    void hasTrayHostChanged();
    void toastChanged();

private:
    explicit MenuBarController(QObject* parent = nullptr);
    void putUpItem();
    void useFallbackIcon();
    void showMenuAt(QPoint pointer);
    void followAlerts();
    void showFallbackToolTip();
    StatusCellStyle currentStyle() const;

    Environment env_;
    std::optional<Environment> installedEnv_;
    KeepAwakeController keepAwake_;
    QPointer<AppModel> model_;
    QPointer<QWindow> popover_;
    std::function<bool()> trayHostCheck_;
    std::unique_ptr<LiveMetrics> live_;
    std::unique_ptr<QQmlApplicationEngine> panelEngine_;
    std::unique_ptr<StatusNotifierItem> sni_;
    QPointer<QSystemTrayIcon> fallback_;
    QPointer<QMenu> fallbackMenu_;
    MetricSnapshot snapshot_;
    std::unique_ptr<AlertNotificationToast> toast_;
    QString fallbackToolTip_;
    std::vector<TrayRules::Cell> shownCells_;
    std::optional<StatusCellStyle> shownStyle_;
    bool showsName_ = false;
    int renders_ = 0;
    int processReads_ = 0;
    bool started_ = false;
    bool statusItemShown_ = false;
};

} // namespace nerul
