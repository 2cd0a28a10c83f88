#pragma once
// The black clean-screen overlay: one frameless full-screen window per screen, above panels, with a faint
// hint; the first click or key press on any of them, or the application losing the focus to another one,
// ends the mode and closes them all.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>

namespace nerul {

class CleanScreenController : public QObject {
    Q_OBJECT
public:
    static CleanScreenController& shared();

    /// Covers every screen (the primary alone when the list is empty). Does nothing while the mode is on.
    void begin();
    /// Whether the mode is on (an overlay window is open).
    bool isActive() const { return !overlayWindows_.isEmpty(); }
    /// Ends the mode: closes every overlay window. Harmless when the mode is off; `restore` does not
    /// change what it does.
    void exit(bool restore);
    /// Takes an overlay window into the controller's care (the mode is on while it holds one).
    void addOverlayWindow(QWindow* window);
    const QList<QPointer<QWindow>>& overlayWindows() const { return overlayWindows_; }

signals:
    void activeChanged();

private:
    explicit CleanScreenController(QObject* parent = nullptr);
    QList<QPointer<QWindow>> overlayWindows_;
    QMetaObject::Connection focusWatch_;
};

} // namespace nerul
