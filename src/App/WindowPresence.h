#pragma once
// Whether a window can be seen and whether it has the user's attention, with one signal for every change:
// shown, exposed (the platform has not unmapped or fully covered it), minimized, and active (it or a window
// transient for it holds the focus). One instance per window, made on first request.

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace nerul {

class WindowPresence : public QObject {
    Q_OBJECT
public:
    /// The presence of `window`, made on first use and owned by the window.
    static WindowPresence* of(QWindow* window);
    /// Visible, exposed and not minimized; false for no window.
    static bool isShown(const QWindow* window);
    /// The window or one transient for it holds the focus; false for no window.
    static bool isActive(const QWindow* window);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowPresence(QWindow* window);
};

} // namespace nerul
