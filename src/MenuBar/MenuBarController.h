#pragma once
// The tray item. The shell starts it once after launch and consults it when quitting: whether its
// drop-down panel is shown, and whether the desktop has a tray at all (without one, closing the main
// window quits, so no invisible process is left behind). The item itself, its panel and its metric
// loop arrive with the tray.

#include "MenuBar/CleanScreenController.h"
#include "MenuBar/KeepAwakeController.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

namespace nerul {

class AppModel;

class MenuBarController : public QObject {
    Q_OBJECT
public:
    static MenuBarController& shared();

    /// Once per process: keeps the model and restores its keep-awake mode. Later calls do nothing.
    void start(AppModel* model);
    bool isStarted() const { return started_; }

    KeepAwakeController& keepAwake() { return keepAwake_; }
    CleanScreenController& cleanScreen() { return CleanScreenController::shared(); }

    /// The drop-down panel, once it exists.
    QWindow* popover() const { return popover_; }
    void setPopover(QWindow* window) { popover_ = window; }
    /// The drop-down panel exists and is shown.
    bool isPopoverShown() const { return popover_ && popover_->isVisible(); }

    /// Whether a hidden main window can be brought back from the tray: the desktop shows tray items and
    /// the tray item is up. Replaceable for tests.
    bool hasTrayHost() const;
    void setTrayHostCheck(std::function<bool()> check) { trayHostCheck_ = std::move(check); }
    /// The tray item is shown (set by the item itself).
    void setStatusItemShown(bool shown) { statusItemShown_ = shown; }

private:
    explicit MenuBarController(QObject* parent = nullptr);

    KeepAwakeController keepAwake_;
    QPointer<AppModel> model_;
    QPointer<QWindow> popover_;
    std::function<bool()> trayHostCheck_;
    bool started_ = false;
    bool statusItemShown_ = false;
};

} // namespace nerul
