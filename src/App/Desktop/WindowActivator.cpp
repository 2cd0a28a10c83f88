/*
 * Brings another process's window to the front on X11 by asking the window manager. Both public
 * calls open their own short-lived connection, look through the window manager's client list for a
 * window carrying the process id, and close the connection on return. activate() then sends the
 * request to the root window and waits for one answer from the server. On other platforms a
 * stand-by implementation refuses everything.
 */
#include "App/Desktop/WindowActivator.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace nerul {

namespace {

class NoActivator final : public WindowActivator {
public:
    bool canActivate(std::int32_t) override { return false; }
    bool activate(std::int32_t) override { return false; }
};

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    explicit Connection(const std::string& display) {
        int screenIndex = 0;
        // A null name makes xcb use the DISPLAY variable. The call also returns an object when
        // connecting fails, so the destructor has to release it in that case too.
        c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenIndex);
        if (xcb_connection_has_error(c)) return;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Walks to the screen named by the display: for ":0.1" it steps once. If there is no such
        // screen, root stays 0 and ok() is false.
        for (int i = 0; i < screenIndex && it.rem; ++i)
            xcb_screen_next(&it);
        if (it.rem) root = it.data->root;
    }
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    bool ok() const { return c && !xcb_connection_has_error(c) && root != 0; }

    xcb_atom_t atom(const char* name) const {
        // The 1 means look up only: a name that no client has registered gives XCB_ATOM_NONE
        // instead of a new atom. findWindow() depends on this for its first test.
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
                                            nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    /// A 32-bit list property of a window; empty when it is missing.
    std::vector<std::uint32_t> cardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) const {
        std::vector<std::uint32_t> out;
        if (property == XCB_ATOM_NONE) return out;
        // The limit counts 32-bit units, so at most 4096 entries are read.
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr);
        // A missing property is answered with format 0, which leaves the list empty.
        if (reply && reply->format == 32) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            // The length is in bytes: 12 bytes hold 3 entries.
            out.assign(v, v + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return out;
    }
};

std::optional<std::uint32_t> findWindow(const Connection& x, std::int32_t pid) {
    // A window manager that takes activation requests has made the request's atom.
    if (x.atom("_NET_ACTIVE_WINDOW") == XCB_ATOM_NONE) return std::nullopt;
    const auto clients = x.cardinals(x.root, x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    const xcb_atom_t wmPid = x.atom("_NET_WM_PID");
    // The first match in the list wins when a process has several windows. Each client costs a
    // round trip to the server.
    for (const auto w : clients) {
        const auto owner = x.cardinals(w, wmPid, XCB_ATOM_CARDINAL);
        // Windows that don't state a process id are skipped.
        if (!owner.empty() && static_cast<std::int32_t>(owner.front()) == pid) return w;
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<WindowActivator> WindowActivator::system() {
    // The platform name is known only once the application object exists, so call this after
    // creating it.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return std::make_shared<X11WindowActivator>();
    return std::make_shared<NoActivator>();
}

X11WindowActivator::X11WindowActivator(std::string display) : display_(std::move(display)) {}

std::optional<std::uint32_t> X11WindowActivator::windowOf(std::int32_t pid) {
    // No real process has such an id, so the connection is spared.
    if (pid <= 0) return std::nullopt;
    Connection x(display_);
    if (!x.ok()) return std::nullopt;
    return findWindow(x, pid);
}

bool X11WindowActivator::canActivate(std::int32_t pid) {
    return windowOf(pid).has_value();
}

bool X11WindowActivator::activate(std::int32_t pid) {
    if (pid <= 0) return false;
    Connection x(display_);
    if (!x.ok()) return false;
    // Looked up again rather than taken from canActivate(), as the window may have closed since.
    const auto window = findWindow(x, pid);
    if (!window) return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = *window;
    event.type = x.atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // the request comes from a pager-like tool acting for the user
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root window with the substructure masks, which is where a window manager listens
    // for such requests; the target window is named inside the event.
    xcb_send_event(x.c, 0, x.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // A round trip before the connection closes: the server has handled the request once it answers.
    auto* answer = xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr);
    // True means the server took the request; the window manager may still decline to raise the
    // window.
    const bool delivered = answer != nullptr;
    std::free(answer);
    return delivered;
}

} // namespace nerul
