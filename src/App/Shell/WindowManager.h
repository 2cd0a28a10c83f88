#pragma once
// The only holder of the main window. It adopts the window once QML has made it, decides what its
// close button does (hide while the tray keeps the application running, else quit completely), brings
// it back, and tells the quit command whether an application window is in front. It also opens the
// settings window: on "Nerul.openSettings", and when the process was started with "-settings", a moment
// after the main window comes on screen. GUI thread only.

#include "Core/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace nerul {

class AppModel;

class WindowManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static WindowManager& shared();
    static WindowManager* create(QQmlEngine*, QJSEngine*);

    QWindow* mainWindow() const { return mainWindow_; }
    AppModel* model() const;
    void setModel(AppModel* model);

    /// Adopts `window` as the main window and brings it to the front. Adopting the current main window
    /// again does nothing.
    Q_INVOKABLE void attach(QWindow* window);
    /// Brings the main window to the front; without one, the first window that can be a main window;
    /// without any, asks for a new main window.
    Q_INVOKABLE void showMainWindow();
    /// Hides (never closes) the main window.
    void hideMainWindow();
    /// Minimizes the main window unless it is already minimized.
    void minimizeMainWindow();

    /// Whether the quit command should treat an application window as the one in front: the visible
    /// main window is active, or the focused window is a visible titled window that is no popup.
    bool isMainWindowKey() const;
    /// The close-button decision for the main window: true lets it close (after starting a full quit);
    /// false hides it instead.
    bool windowShouldClose();
    /// Hiding stands in for quitting: the setting asks for it and the desktop has a tray to come back
    /// from.
    bool hidesInsteadOfQuitting() const;

    /// The window "settings", opened on "Nerul.openSettings". It is made on first use, by the main
    /// window's QML engine and owned by the main window; one per process. Null without a main window.
    QWindow* settingsWindow();
    /// Shows the settings window, or brings the open one forward.
    Q_INVOKABLE void openSettingsWindow();

    /// The process's arguments; with "-settings" among them the settings window opens 0.8 s after the
    /// main window comes on screen (at once when the main window goes away before that).
    void setLaunchArguments(const QStringList& arguments) { launchArguments_ = arguments; }
    bool opensSettingsAtLaunch() const { return launchArguments_.contains(QStringLiteral("-settings")); }

    /// What makes a new main window when none is left.
    void setNewWindowAction(std::function<void()> action) { newWindowAction_ = std::move(action); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowManager(QObject* parent = nullptr);
    static void bringForward(QWindow* window);
    void mainWindowVisibilityChanged(bool visible);

    QPointer<QWindow> mainWindow_;
    QPointer<QWindow> settingsWindow_;
    QPointer<AppModel> model_;
    std::function<void()> newWindowAction_;
    QStringList launchArguments_;
    QTimer settingsAtLaunch_;
    QMetaObject::Connection visibility_;
    ObserverRegistration openSettings_;
};

/// The top-left corner that centres a window of `size` over `parent`, kept inside `available` when that is
/// valid.
QPoint centredOver(const QRect& parent, const QSize& size, const QRect& available);

} // namespace nerul
