/*
 * Watches the application's platform surface events and sets the X colormap of top-level windows
 * as soon as their native window exists. install() puts one filter on the application object; the
 * filter passes surface creation to windowCreated(), which picks the screen's default colormap or
 * makes a new one, and the coming destruction to windowGoing(), which frees what was made. The two
 * share own_, which holds only colormaps created here, so the screen's default colormap is never
 * freed.
 */
#include "App/Desktop/X11Colormaps.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace nerul {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

/// The screen whose root window is `root`; null when the server has none.
const xcb_screen_t* screenOf(xcb_connection_t* c, xcb_window_t root) {
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        if (it.data->root == root) return it.data;
    return nullptr;
}

// xcb allocates replies with malloc and leaves them to the caller, so they have to be released
// with free, not delete.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

X11Colormaps::X11Colormaps(QObject* parent) : QObject(parent) {}

void X11Colormaps::install() {
    static QPointer<X11Colormaps> installed;
    if (installed || !qGuiApp || !connection()) return;
    installed = new X11Colormaps(qGuiApp);
    qGuiApp->installEventFilter(installed);
}

bool X11Colormaps::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees events meant for other objects too, so type and
    // receiver are checked before the static casts.
    if (event->type() != QEvent::PlatformSurface || !watched->isWindowType()) return false;
    auto* window = static_cast<QWindow*>(watched);
    if (!window->isTopLevel()) return false;
    switch (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()) {
    case QPlatformSurfaceEvent::SurfaceCreated:
        windowCreated(window);
        break;
    case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
        windowGoing(window);
        break;
    }
    return false;
}

void X11Colormaps::windowCreated(QWindow* window) {
    xcb_connection_t* c = connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (!c || id == 0) return;
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
    if (!attributes || !geometry) return;
    const xcb_screen_t* screen = screenOf(c, geometry->root);
    if (!screen) return;
    std::uint32_t colormap = screen->default_colormap;
    // X accepts a colormap only for a window of the same visual, so the default one serves just
    // the windows that use the root visual.
    if (attributes->visual != screen->root_visual) {
        colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, attributes->visual);
        own_.insert(id, colormap);
    }
    if (colormap != attributes->colormap) xcb_change_window_attributes(c, id, XCB_CW_COLORMAP, &colormap);
    // xcb buffers requests; without the flush the change could wait until something else is sent.
    xcb_flush(c);
}

void X11Colormaps::windowGoing(QWindow* window) {
    const auto id = static_cast<xcb_window_t>(window->winId());
    const auto made = own_.constFind(id);
    if (made == own_.constEnd()) return;
    if (xcb_connection_t* c = connection()) {
        xcb_free_colormap(c, *made);
        xcb_flush(c);
    }
    own_.erase(made);
}

} // namespace nerul
