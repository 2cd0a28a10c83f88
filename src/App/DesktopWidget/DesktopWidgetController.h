#pragma once
// The floating desktop widget: a frameless tool window above ordinary windows, made on first switch-on and
// kept (hidden, not closed) while the widget setting is off. It follows the widget, opacity, collapse and
// lock notifications; its place is stored on every move as "{{x, y}, {w, h}}" with the origin at the
// bottom-left corner, measured against the primary screen, and restored at the next launch inside the
// available area of a screen (a stored place on no current screen falls back to the top-right corner of the
// primary screen); when the screens change, it is moved back inside theirs.

#include "Core/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

class QQmlApplicationEngine;
class QScreen;

namespace nerul {

class AppModel;

class DesktopWidgetController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool locked READ isLocked NOTIFY lockedChanged)
public:
    static DesktopWidgetController& shared();
    ~DesktopWidgetController() override;

    /// Keeps the model (weakly) and shows or hides the widget as its setting says.
    void configure(AppModel* model);
    /// Whether the widget is meant to be on screen.
    bool isShown() const { return shown_; }
    bool isLocked() const { return locked_; }
    QWindow* window() const { return window_; }

    /// Makes the widget's window (the QML view unless replaced; tests hand a plain window).
    void setWindowFactory(std::function<QWindow*()> factory) { factory_ = std::move(factory); }
    /// The screens' available areas and the primary screen (replaceable for tests).
    struct Screens {
        std::vector<QRect> available;
        std::optional<QRect> primaryAvailable;
        QRect primary;
    };
    void setScreensSource(std::function<Screens()> source) { screens_ = std::move(source); }

    /// Starts a drag of the widget by its background, unless it is locked.
    Q_INVOKABLE void startDrag();
    /// Moves the widget back inside the available area of its screen, where it stands partly outside
    /// (called when the screens or their available areas change).
    void keepOnScreen();

signals:
    void lockedChanged();

private:
    explicit DesktopWidgetController(QObject* parent = nullptr);
    void update();
    void createWindow();
    void saveFrame();
    void resizeForForm();
    Screens screens() const;
    void followScreen(QScreen* screen);

    QPointer<AppModel> model_;
    QPointer<QWindow> window_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    std::function<QWindow*()> factory_;
    std::function<Screens()> screens_;
    std::vector<ObserverRegistration> observers_;
    bool observing_ = false;
    bool followingScreens_ = false;
    bool shown_ = false;
    bool locked_ = false;
};

} // namespace nerul
