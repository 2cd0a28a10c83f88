// Bringing a window to the front under X11, against a private X server the test starts, with the test
// itself standing in for the window manager: it lists a window whose owner pid is known, and receives the
// activation request for exactly that window; a pid without a window, or a server without a window list,
// offers nothing.

#include "App/Desktop/WindowActivator.h"

#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace nerul;

class WindowActivatorTest : public QObject {
    Q_OBJECT
    QProcess server_;
    std::string display_;
    xcb_connection_t* wm_ = nullptr;
    xcb_window_t root_ = 0;

    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(wm_, xcb_intern_atom(wm_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const auto a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    xcb_window_t windowOwnedBy(std::uint32_t pid) {
        const xcb_window_t w = xcb_generate_id(wm_);
        xcb_create_window(wm_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(wm_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        return w;
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()) QSKIP("Xvfb is not installed");
        server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        QVERIFY(server_.waitForStarted());
        QVERIFY(server_.waitForReadyRead(20000));
        display_ = ":" + server_.readLine().trimmed().toStdString();
        wm_ = xcb_connect(display_.c_str(), nullptr);
        QVERIFY(!xcb_connection_has_error(wm_));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(wm_)).data->root;
        // The window manager's place: it alone receives the requests sent to the root window.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        QVERIFY(!xcb_request_check(wm_, xcb_change_window_attributes_checked(wm_, root_, XCB_CW_EVENT_MASK, &mask)));
    }

    void nothingWithoutAWindowManager() {
        // The activation request's atom does not exist yet: no window manager takes requests.
        X11WindowActivator activator(display_);
        const std::uint32_t pid = 4242;
        const auto w = windowOwnedBy(pid);
        xcb_change_property(wm_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 1, &w);
        xcb_flush(wm_);
        QVERIFY(!activator.canActivate(4242));
        xcb_delete_property(wm_, root_, atom("_NET_CLIENT_LIST"));
        xcb_flush(wm_);
        atom("_NET_ACTIVE_WINDOW"); // from here on, as a window manager would
    }
    void cleanupTestCase() {
        if (wm_) xcb_disconnect(wm_);
        server_.kill();
        server_.waitForFinished();
    }

    void nothingWithoutTheWindowManagersList() {
        X11WindowActivator activator(display_);
        windowOwnedBy(4242);
        xcb_flush(wm_);
        QVERIFY(!activator.canActivate(4242));
        QVERIFY(!activator.activate(4242));
    }

    void activatesTheWindowOfThatProcess() {
        const auto other = windowOwnedBy(7);
        const auto mine = windowOwnedBy(4242);
        const xcb_window_t list[] = {other, mine};
        xcb_change_property(wm_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 2, list);
        xcb_flush(wm_);

        X11WindowActivator activator(display_);
        QVERIFY(activator.canActivate(4242));
        QVERIFY(!activator.canActivate(999));
        QVERIFY(!activator.activate(999));
        QCOMPARE(activator.windowOf(4242).value_or(0), mine);
        QVERIFY(activator.activate(4242));

        const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
        bool seen = false;
        QElapsedTimer waited;
        waited.start();
        while (!seen && waited.elapsed() < 10000) {
            auto* event = xcb_poll_for_event(wm_);
            if (!event) {
                QTest::qWait(10);
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(event);
                seen = m->type == active && m->window == mine && m->data.data32[0] == 2;
            }
            std::free(event);
        }
        QVERIFY(seen);
    }
};

QTEST_GUILESS_MAIN(WindowActivatorTest)
#include "tst_WindowActivator.moc"
