#pragma once
// The black clean-screen overlay. Its overlay windows arrive with the tray's clean-screen item; the
// shell only ends the mode at quit and termination.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>

namespace nerul {

class CleanScreenController : public QObject {
    Q_OBJECT
public:
    static CleanScreenController& shared();

    /// Whether the mode is on (an overlay window is open).
    bool isActive() const { return !overlayWindows_.isEmpty(); }
    /// Ends the mode: closes every overlay window. Harmless when the mode is off; `restore` does not
    /// change what it does.
    void exit(bool restore);
    /// Takes an overlay window into the controller's care (the mode is on while it holds one).
    void addOverlayWindow(QWindow* window);

private:
    explicit CleanScreenController(QObject* parent = nullptr);
    QList<QPointer<QWindow>> overlayWindows_;
};

} // namespace nerul
