/*
 * Shapes windows to their rounded plates for as long as the X screen has no compositing manager.
 * CompositorWatch keeps one flag, set by asking the server who owns the screen's selection and
 * refreshed when an XFixes event reports a change. follow() ties a RoundedWindowShape to a window,
 * and its update() recomputes the mask whenever that flag, the window's size or a plate's outline
 * changes. The region itself is built row by row in roundedRegion(). follow() relies on the watch
 * having read its first state already, since it calls update() once itself.
 */
#include "App/Desktop/RoundedWindowShape.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace nerul {

namespace {

xcb_connection_t* connection() {
    // Null on other platforms, which is how the rest of the code tells that it isn't on X11.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// xcb replies are allocated with malloc, so they must be released with free() and not delete.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

/// An XFixes SelectionNotify event as the server sends it.
struct SelectionNotify {
    // Order and widths must match the wire layout: 24 bytes without padding, within the 32 bytes
    // of an X event, because the raw event is copied over this struct.
    std::uint8_t responseType;
    std::uint8_t subtype;
    std::uint16_t sequence;
    std::uint32_t window;
    std::uint32_t owner;
    std::uint32_t selection;
    std::uint32_t timestamp;
    std::uint32_t selectionTimestamp;
};

} // namespace

// ---- CompositorWatch
// ---------------------------------------------------------------------------------------

CompositorWatch::CompositorWatch(QObject* parent) : QObject(parent) {
    xcb_connection_t* c = connection();
    // The screen the application opened (":0.1" is screen 1); Qt places its windows on it.
    char* host = nullptr;
    int number = 0, screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    // The parser returns 0 when it can't read the name; screen 0 is then assumed.
    if (!xcb_parse_display(display.constData(), &host, &number, &screen)) screen = 0;
    std::free(host);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The 0 has the server create the atom if it doesn't exist yet, so a compositing manager that
    // starts later can still be recognized.
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.constData()),
                              nullptr),
        &std::free);
    if (atom) atom_ = atom->atom;
    // Qt asks the server for XFixes events on this selection (it follows the compositing manager itself);
    // their code is the extension's first event code (SelectionNotify is its event 0).
    const Reply<xcb_query_extension_reply_t> xfixes(
        xcb_query_extension_reply(c, xcb_query_extension(c, 6, "XFIXES"), nullptr), &std::free);
    if (xfixes && xfixes->present) xfixesEvent_ = xfixes->first_event;
    refresh();
}

CompositorWatch* CompositorWatch::instance() {
    // The application owns the watch. The guarded pointer turns null when the application object
    // is destroyed, and a later call doesn't return a dangling watch.
    static QPointer<CompositorWatch> watch;
    if (!watch && qGuiApp && connection()) {
        watch = new CompositorWatch(qGuiApp);
        qGuiApp->installNativeEventFilter(watch);
    }
    return watch;
}

void CompositorWatch::refresh() {
    xcb_connection_t* c = connection();
    if (!c || atom_ == 0) return;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom_), nullptr), &std::free);
    // A failed query counts as no compositing manager.
    const bool active = owner && owner->owner != XCB_NONE;
    if (active == active_) return;
    active_ = active;
    emit activeChanged(active_);
}

bool CompositorWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (xfixesEvent_ == 0 || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != xfixesEvent_) return false;
    SelectionNotify notify;
    // Copied rather than cast, which avoids reading the buffer through an unrelated type.
    std::memcpy(&notify, event, sizeof notify);
    if (notify.selection != atom_) return false;
    // Asked afresh rather than read from the event: the owner may have changed again since.
    QMetaObject::invokeMethod(this, &CompositorWatch::refresh, Qt::QueuedConnection);
    return false; // Qt follows the selection too
}

// ---- RoundedWindowShape
// ------------------------------------------------------------------------------------

QRegion RoundedWindowShape::roundedRegion(const QRectF& rect, qreal radius) {
    QRegion region;
    if (rect.isEmpty()) return region;
    // A radius above half the shorter side would make the corners overlap: a 40 by 10 rectangle
    // with radius 20 gets 5, a capsule.
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    // Pixel row y has its centre at y + 0.5, so these are the first and last rows whose centres
    // lie within the rectangle; both are included.
    const int top = int(std::ceil(rect.top() - 0.5)), bottom = int(std::floor(rect.bottom() - 0.5));
    int bandTop = top, bandLeft = 0, bandRight = -1;
    // Adds the collected band, with endRow exclusive. The starting span 0 to -1 is empty, so the
    // first flush adds nothing.
    const auto flush = [&](int endRow) {
        if (bandRight >= bandLeft && endRow > bandTop)
            region += QRect(bandLeft, bandTop, bandRight - bandLeft + 1, endRow - bandTop);
    };
    for (int y = top; y <= bottom; ++y) {
        // How far the row's pixel centres stand inside the rounded corners.
        const qreal cy = y + 0.5;
        const qreal dy = std::max({0.0, rect.top() + r - cy, cy - (rect.bottom() - r)});
        // The circle's equation gives how far the corner cuts into this row. For a 10 by 10
        // rectangle at the origin with radius 2, row 0 has dy 1.5 and inset 0.68, so it spans
        // columns 1 to 8; row 1 has inset 0.06 and spans 0 to 9. The result is three bands: row 0,
        // rows 1 to 8, and row 9.
        const qreal inset = dy > 0 ? r - std::sqrt(std::max(0.0, r * r - dy * dy)) : 0;
        const int left = int(std::ceil(rect.left() + inset - 0.5));
        const int right = int(std::floor(rect.right() - inset - 0.5));
        if (left != bandLeft || right != bandRight) {
            flush(y);
            bandTop = y;
            bandLeft = left;
            bandRight = right;
        }
    }
    // The last band has no following row to close it.
    flush(bottom + 1);
    return region;
}

QRegion RoundedWindowShape::platesOf(const QQuickItem* root) {
    QRegion region;
    if (!root) return region;
    for (const QQuickItem* child : root->childItems()) {
        // Matched by class name, which also accepts QML types derived from Rectangle.
        if (!child->isVisible() || !child->inherits("QQuickRectangle")) continue;
        const QRectF rect = child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
        region += roundedRegion(rect, child->property("radius").toReal());
    }
    return region;
}

RoundedWindowShape::RoundedWindowShape(QQuickWindow* window, CompositorWatch* watch)
    : QObject(window), window_(window), watch_(watch) {}

void RoundedWindowShape::follow(QQuickWindow* window) {
    CompositorWatch* watch = CompositorWatch::instance();
    // The shape is a direct child of its window, so finding one means the window is already
    // followed and a second call adds nothing.
    if (!window || !watch || window->findChild<RoundedWindowShape*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* shape = new RoundedWindowShape(window, watch);
    connect(watch, &CompositorWatch::activeChanged, shape, &RoundedWindowShape::update);
    connect(window, &QWindow::widthChanged, shape, &RoundedWindowShape::update);
    connect(window, &QWindow::heightChanged, shape, &RoundedWindowShape::update);
    // The plates as they come and go (the widget's capsule and card grid) or change their outline.
    const QMetaMethod update = shape->metaObject()->method(shape->metaObject()->indexOfSlot("update()"));
    // Children are taken as they stand now, so the content must be built before this call. Hidden
    // rectangles are connected too, as they may be shown later.
    for (QQuickItem* child : window->contentItem()->childItems()) {
        if (!child->inherits("QQuickRectangle")) continue;
        for (const char* name : {"visible", "x", "y", "width", "height", "radius"}) {
            const QMetaProperty property =
                child->metaObject()->property(child->metaObject()->indexOfProperty(name));
            // The slot takes no arguments, so it fits each notify signal whatever that signal
            // carries.
            if (property.hasNotifySignal()) connect(child, property.notifySignal(), shape, update);
        }
    }
    shape->update();
}

void RoundedWindowShape::update() {
    if (!window_ || !watch_) return;
    // An empty region removes the mask, giving back the full rectangular window.
    const QRegion plates = watch_->isActive() ? QRegion() : platesOf(window_->contentItem());
    // Setting only a changed mask spares the server needless shape requests.
    if (window_->mask() != plates) window_->setMask(plates);
}

} // namespace nerul
