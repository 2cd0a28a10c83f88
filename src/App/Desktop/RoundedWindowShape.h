#pragma once
// Rounded windows on an X screen without a compositing manager.
//
// The drop-down panel and the desktop widget draw rounded plates on a transparent window. A compositing
// manager blends the clear corners with what lies beneath; without one the server shows the window's
// pixels as they are, and the clear corners come out black. While no compositing manager owns the screen's
// `_NET_WM_CM_S<n>` selection, such a window is therefore given a shape (the X Shape extension, through
// QWindow::setMask) that holds the pixels of its visible rounded plates and leaves the corners out; while
// one does, the window keeps no shape. A compositing manager that starts or stops while the window is open
// is followed through the XFixes selection events the server sends the application (no polling).

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QRegion>

#include <cstdint>

class QQuickItem;
class QQuickWindow;

namespace nerul {

/// Whether a compositing manager runs on the application's X screen, followed as it starts and stops.
class CompositorWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    /// The application's watch; null when the application does not run on X11.
    static CompositorWatch* instance();
    bool isActive() const { return active_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activeChanged(bool active);

private:
    explicit CompositorWatch(QObject* parent);
    /// Asks the server who owns the selection now.
    void refresh();

    std::uint32_t atom_ = 0;       ///< _NET_WM_CM_S<screen>
    std::uint8_t xfixesEvent_ = 0; ///< the XFixes extension's first event code; 0 without it
    bool active_ = false;
};

class RoundedWindowShape final : public QObject {
    Q_OBJECT
public:
    /// Follows `window` for its life: its shape holds the pixels of the visible rounded rectangles among its
    /// content's children (the plates it draws) while no compositing manager runs, and is cleared while one
    /// does. Does nothing off X11.
    static void follow(QQuickWindow* window);

    /// The pixels whose centres lie inside the rectangle with corners of `radius`, rows of equal span
    /// merged.
    static QRegion roundedRegion(const QRectF& rect, qreal radius);
    /// The union of the rounded regions of the visible rectangle items among `root`'s children, in the
    /// window's coordinates.
    static QRegion platesOf(const QQuickItem* root);

private slots:
    void update();

private:
    RoundedWindowShape(QQuickWindow* window, CompositorWatch* watch);

    QPointer<QQuickWindow> window_;
    QPointer<CompositorWatch> watch_;
};

} // namespace nerul
