// Every window the application opens is on the screen, read back from a real X server the test starts
// itself: the main window (also when it is shown again after it was hidden), the settings window at its
// first and at a later opening, the drop-down panel, the desktop widget, the preview sheet and the clean
// screen. In each window's place the screen must show what the window drew: its scene as the scene graph
// renders it (never the server's copy of the window, which on a screen without a compositing manager is
// the screen itself), read both as one image of the root window and window by window as xwd reads the
// screen; pixels outside the window's shape are not the window's. A window that never paints fails that
// check. No window manager or compositing manager runs, as on a bare X server: the rounded panel and widget
// are shaped to their plates, so their corners show what lies beneath, and lose their shape while a
// stand-in compositing manager owns the screen's selection.

#include "FakePages.h"

#include "App/Desktop/RoundedWindowShape.h"
#include "App/Desktop/X11Colormaps.h"
#include "App/DesktopWidget/DesktopWidgetController.h"
#include "App/Shell/WindowManager.h"
#include "App/Tray/CleanScreenController.h"
#include "App/Tray/MenuBarController.h"
#include "App/Tray/TrayPanelModel.h"
#include "Core/SettingsKeys.h"
#include "QtTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSet>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(NerulPlugin)

using namespace nerul;
using namespace nerul::test;

namespace {

/// Xvfb on a display it picks itself, for the life of the object.
class PrivateXServer {
public:
    /// The display (":N"); empty when the server did not start (the reason in `error`).
    std::string start() {
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0) return fail("no pipe");
        pid_ = ::fork();
        if (pid_ < 0) return fail("no fork");
        if (pid_ == 0) {
            const int fd = ::dup(channel[1]); // without close-on-exec: the server writes its display here
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
            const std::string fdText = std::to_string(fd);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-nolisten", "tcp", "-screen", "0",
                     "1600x1000x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(channel[1]);
        std::string number;
        pollfd p{channel[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 20'000) > 0 && ::read(channel[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(channel[0]);
        if (number.empty()) return fail("Xvfb did not start (scripts/setup-debian.sh installs it)");
        return ":" + number;
    }
    ~PrivateXServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::string error;

private:
    std::string fail(const char* why) {
        error = why;
        return {};
    }
    pid_t pid_ = -1;
};

std::string& display() {
    static std::string d;
    return d;
}

/// A second connection to the server, as a screen reader has.
struct Reader {
    xcb_connection_t* c = xcb_connect(display().c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ~Reader() { xcb_disconnect(c); }

    /// The window's place on the screen, as the server has it.
    QRect placeOf(xcb_window_t w) const {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> t(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, screen->root, 0, 0), nullptr),
            &std::free);
        if (!g || !t) return {};
        return QRect(t->dst_x, t->dst_y, g->width, g->height);
    }

    /// The drawable's pixels in `rect` (its own coordinates), as opaque colours.
    QImage pixels(xcb_drawable_t d, const QRect& rect) const {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> r(
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, d, std::int16_t(rect.x()),
                                              std::int16_t(rect.y()), std::uint16_t(rect.width()),
                                              std::uint16_t(rect.height()), ~0U),
                                nullptr),
            &std::free);
        if (!r) return {};
        const int length = xcb_get_image_data_length(r.get());
        if (length < rect.width() * rect.height() * 4) return {}; // 24 and 32 bits deep: 4 bytes a pixel
        QImage image(xcb_get_image_data(r.get()), rect.width(), rect.height(), rect.width() * 4,
                     QImage::Format_RGB32);
        return image.copy();
    }
};

/// The whole screen as xwd reads it: window by window, by visual and colormap.
QImage screenByXwd() {
    QProcess xwd;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display()));
    xwd.setProcessEnvironment(env);
    xwd.start("xwd", {"-root", "-silent"});
    if (!xwd.waitForFinished(30'000) || xwd.exitCode() != 0) return {};
    const QByteArray d = xwd.readAllStandardOutput();
    if (d.size() < 100) return {};
    const auto field = [&](int i) {
        const auto* p = reinterpret_cast<const unsigned char*>(d.constData()) + 4 * i;
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    };
    const std::uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5),
                        lsbFirst = field(7) == 0, bitsPerPixel = field(11), bytesPerLine = field(12),
                        masks[3] = {field(14), field(15), field(16)}, colours = field(19);
    const qsizetype start = qsizetype(headerSize) + qsizetype(colours) * 12;
    if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
        d.size() < start + qsizetype(bytesPerLine) * height)
        return {};
    const auto channel = [](std::uint32_t v, std::uint32_t mask) {
        if (mask == 0) return 0U;
        while (!(mask & 1)) {
            mask >>= 1;
            v >>= 1;
        }
        return v & mask;
    };
    QImage image(int(width), int(height), QImage::Format_RGB32);
    const auto bytes = bitsPerPixel / 8;
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const unsigned char*>(d.constData()) + start + y * bytesPerLine;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t v = 0;
            for (std::uint32_t b = 0; b < bytes; ++b)
                v |= std::uint32_t(line[x * bytes + (lsbFirst ? b : bytes - 1 - b)]) << (8 * b);
            out[x] = qRgb(int(channel(v, masks[0])), int(channel(v, masks[1])), int(channel(v, masks[2])));
        }
    }
    return image;
}

/// The share of pixels inside `within` (all when empty) that differ visibly between two images of one size;
/// 1 when the sizes differ.
double differing(const QImage& a, const QImage& b, const QRegion& within = {}) {
    if (a.isNull() || a.size() != b.size()) return 1;
    qint64 off = 0, counted = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (!within.isEmpty() && !within.contains(QPoint(x, y))) continue;
            ++counted;
            if (std::abs(qRed(p[x]) - qRed(q[x])) > 8 || std::abs(qGreen(p[x]) - qGreen(q[x])) > 8 ||
                std::abs(qBlue(p[x]) - qBlue(q[x])) > 8)
                ++off;
        }
    }
    return counted == 0 ? 1 : double(off) / double(counted);
}

/// What the window drew, in device pixels as the screen shows it: a Qt Quick window's scene as its scene
/// graph renders it, laid over black as a screen without a compositing manager shows translucent pixels.
/// The clean screen draws black with a line of text: black, and the text's pixels are left to the
/// tolerance of the comparison.
QImage drawnBy(QWindow* window) {
    const QSize size = window->size() * window->devicePixelRatio();
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
        QImage scene = quick->grabWindow();
        if (scene.isNull()) return {};
        scene = scene.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Premultiplied pixels are their colour over black.
        QImage shown = scene.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < scene.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(scene.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(shown.scanLine(y));
            for (int x = 0; x < scene.width(); ++x)
                to[x] = from[x] | 0xff000000;
        }
        return shown.size() == size ? shown : shown.scaled(size);
    }
    QImage black(size, QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
}

/// The window's shape in device pixels; empty when it has none (all of it is the window's).
QRegion shapeOf(QWindow* window) {
    const qreal dpr = window->devicePixelRatio();
    return QTransform::fromScale(dpr, dpr).map(window->mask());
}

/// A stand-in compositing manager: owns the screen's `_NET_WM_CM_S0` selection for its life, as a
/// compositing manager does while it runs.
class CompositorSelection {
public:
    CompositorSelection() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 13, "_NET_WM_CM_S0"), nullptr), &std::free);
        xcb_set_selection_owner(c_, window_, atom ? atom->atom : XCB_NONE, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); // done before we go on
    }
    /// Leaving, it takes its window and with it the selection.
    ~CompositorSelection() { xcb_disconnect(c_); }

private:
    xcb_connection_t* c_ = xcb_connect(display().c_str(), nullptr);
    xcb_window_t window_ = 0;
};

/// How many distinct colours the image has, up to `enough`.
int colours(const QImage& image, int enough = 3) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height() && seen.size() < enough; y += 4)
        for (int x = 0; x < image.width() && seen.size() < enough; x += 4)
            seen.insert(image.pixel(x, y) | 0xff000000);
    return int(seen.size());
}

} // namespace

class ScreenPixelsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppModel> app_;
    std::unique_ptr<FakePages> pages_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* main_ = nullptr;

    // Whether the screen shows, in the window's place and inside its shape, what the window drew: read as
    // one image of the root window and as xwd reads it. A still animation frame or a late redraw gets up to
    // `waitMs`. `why` tells what was seen. `scene`, when given, stands for what the window drew.
    bool showsWhatItDrew(QWindow* window, const char* what, int waitMs, QString& why,
                         const QImage& scene = {}) {
        Reader reader;
        const auto id = xcb_window_t(window->winId());
        QRect place, onTheScreen;
        QImage drawn, root, byXwd;
        QRegion shape;
        const auto same = [&] {
            QCoreApplication::processEvents();
            place = reader.placeOf(id);
            onTheScreen = place.intersected(
                QRect(0, 0, reader.screen->width_in_pixels, reader.screen->height_in_pixels));
            if (onTheScreen.isEmpty()) return false;
            const QRect part = onTheScreen.translated(-place.topLeft());
            drawn = scene.isNull() ? drawnBy(window) : scene;
            if (drawn.size() != place.size()) return false;
            drawn = drawn.copy(part);
            shape = shapeOf(window).translated(-part.topLeft());
            root = reader.pixels(reader.screen->root, onTheScreen);
            byXwd = screenByXwd().copy(onTheScreen);
            return colours(root) >= 2 && differing(drawn, root, shape) < 0.02 &&
                   differing(drawn, byXwd, shape) < 0.02;
        };
        const bool shown = same() || (waitMs > 0 && QTest::qWaitFor(same, waitMs));
        if (!shown && !qEnvironmentVariableIsEmpty("DOVREK_SCREENSHOT_DIR")) {
            const QString dir = qEnvironmentVariable("DOVREK_SCREENSHOT_DIR") + "/screen-" + what;
            drawn.save(dir + "-drawn.png");
            root.save(dir + "-root.png");
            byXwd.save(dir + "-xwd.png");
        }
        why =
            QStringLiteral(
                "%1 at (%2, %3) %4x%5: the screen shows %6 colours there; the root window differs in %7 % of "
                "its pixels, xwd in %8 %")
                .arg(what)
                .arg(place.x())
                .arg(place.y())
                .arg(place.width())
                .arg(place.height())
                .arg(colours(root))
                .arg(differing(drawn, root, shape) * 100, 0, 'f', 1)
                .arg(differing(drawn, byXwd, shape) * 100, 0, 'f', 1);
        return shown;
    }

    void onScreen(QWindow* window, const char* what) {
        QVERIFY2(window && window->isVisible(), what);
        QVERIFY2(QTest::qWaitForWindowExposed(window), what);
        QString why;
        const bool shown = showsWhatItDrew(window, what, 8000, why);
        QVERIFY2(shown, qPrintable(why));
    }

    // A rounded window on this screen without a compositing manager: shaped to its plates, so the screen
    // shows at its corners what it showed there before (`before`, the whole screen), and without a shape
    // while a stand-in compositing manager runs.
    void shapedToItsPlates(QQuickWindow* window, const QImage& before, const char* what) {
        const QRegion plates = RoundedWindowShape::platesOf(window->contentItem());
        QVERIFY2(!plates.isEmpty(), what);
        QCOMPARE(window->mask(), plates);
        const QRect whole(QPoint(), window->size());
        QVERIFY2(whole.contains(plates.boundingRect()), what);
        QVERIFY2(!plates.contains(QPoint(0, 0)) && !plates.contains(QPoint(whole.right(), whole.bottom())),
                 what);
        Reader reader;
        const QRect place = reader.placeOf(xcb_window_t(window->winId()));
        const QImage now = reader.pixels(reader.screen->root, QRect(QPoint(), before.size()));
        // The window beneath may have moved on by a shade meanwhile (a live figure, an animation); a black
        // wedge differs by far more.
        const auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) <= 16 && std::abs(qGreen(a) - qGreen(b)) <= 16 &&
                   std::abs(qBlue(a) - qBlue(b)) <= 16;
        };
        for (const QPoint corner :
             {place.topLeft(), place.topRight(), place.bottomLeft(), place.bottomRight()})
            QVERIFY2(near(now.pixel(corner), before.pixel(corner)),
                     qPrintable(QStringLiteral("%1: the corner at (%2, %3) is %4, beneath it %5")
                                    .arg(what)
                                    .arg(corner.x())
                                    .arg(corner.y())
                                    .arg(now.pixel(corner), 0, 16)
                                    .arg(before.pixel(corner), 0, 16)));
        {
            CompositorSelection compositor;
            QTRY_VERIFY2(window->mask().isEmpty(), what);
        }
        QTRY_COMPARE(window->mask(), plates);
    }

    QImage wholeScreen() {
        QCoreApplication::processEvents();
        Reader reader;
        return reader.pixels(reader.screen->root,
                             QRect(0, 0, reader.screen->width_in_pixels, reader.screen->height_in_pixels));
    }

private slots:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on the X11 platform");
        QVERIFY2(!QStandardPaths::findExecutable("xwd").isEmpty(),
                 "xwd (scripts/setup-debian.sh installs it)");
        app_ = std::make_unique<TestAppModel>();
        app_->model->setSystemReduceMotion(true);
        pages_ = std::make_unique<FakePages>(*app_->model);
        engine_ = std::make_unique<QQmlApplicationEngine>();
        main_ = loadMainWindow(*engine_);
        QVERIFY(main_);
    }
    void cleanupTestCase() {
        engine_.reset();
        pages_.reset();
        app_.reset();
    }

    void mainWindow() {
        main_->show();
        onScreen(main_, "main");
        main_->hide();
        QTRY_VERIFY(!main_->isVisible());
        main_->show();
        onScreen(main_, "main-again");
    }

    // The settings window lies wholly inside the main window, over it.
    void settingsWindowAtEachOpening() {
        auto& windows = WindowManager::shared();
        windows.openSettingsWindow();
        QWindow* settings = windows.settingsWindow();
        onScreen(settings, "settings");
        settings->close();
        QTRY_VERIFY(!settings->isVisible());
        windows.openSettingsWindow();
        onScreen(settings, "settings-again");
        settings->close();
        QTRY_VERIFY(!settings->isVisible());
    }

    void dropDownPanel() {
        TrayPanelModel::setSnapshotForTesting(MetricSnapshot{});
        auto& tray = MenuBarController::shared();
        const QImage before = wholeScreen();
        tray.togglePanel(QPoint(700, 40)); // under a tray at the top, over the main window
        onScreen(tray.popover(), "panel");
        shapedToItsPlates(qobject_cast<QQuickWindow*>(tray.popover()), before, "panel");
        onScreen(tray.popover(), "panel-after-compositor");
        tray.popover()->close();
        QTRY_VERIFY(!tray.isPopoverShown());
        TrayPanelModel::setSnapshotForTesting(std::nullopt);
    }

    void desktopWidget() {
        app_->model->set(Settings::enableDesktopWidget, true);
        auto& widget = DesktopWidgetController::shared();
        const QImage before = wholeScreen();
        widget.configure(app_->model.get());
        onScreen(widget.window(), "widget");
        shapedToItsPlates(qobject_cast<QQuickWindow*>(widget.window()), before, "widget");
        // Collapsed to its capsule, the shape follows the capsule.
        auto* form = widget.window()->findChild<TrayPanelModel*>();
        QVERIFY(form);
        const QSize expanded = widget.window()->size();
        form->setCollapsed(true);
        QTRY_VERIFY(widget.window()->height() < expanded.height());
        const QRegion capsule =
            RoundedWindowShape::platesOf(qobject_cast<QQuickWindow*>(widget.window())->contentItem());
        QVERIFY(!capsule.contains(QPoint(widget.window()->width() / 2, 0))); // its margin is not the window's
        QTRY_COMPARE(widget.window()->mask(), capsule);
        onScreen(widget.window(), "widget-collapsed");
        form->setCollapsed(false);
        QTRY_COMPARE(widget.window()->size(), expanded);
        app_->model->set(Settings::enableDesktopWidget, false);
        QTRY_VERIFY(!widget.window()->isVisible());
    }

    // The preview is a sheet of the main window, drawn by it.
    void previewSheet() {
        app_->model->open("analyze");
        QFile note(pages_->analyze.home.filePath("note.txt"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write(QByteArray("A note to preview.\n").repeated(40));
        note.close();
        pages_->analyze.vm->quickLook(note.fileName());
        QTRY_VERIFY(pages_->analyze.vm->preview()->windowOpen());
        onScreen(main_, "preview");
        pages_->analyze.vm->preview()->closeWindow();
        app_->model->open("home");
    }

    // A window that never paints is not on the screen, even where what lies beneath shows through it as if
    // it were: the screen is compared with the window's scene, not with the server's copy of the window.
    void aWindowThatNeverPaintsFails() {
        class SilentWindow : public QQuickWindow {
        protected:
            void exposeEvent(QExposeEvent*) override {} // the scene graph is never told to draw
        };
        main_->show();
        onScreen(main_, "main-beneath");
        SilentWindow silent;
        silent.setColor(QColor(0xd0, 0x30, 0x90));
        silent.setFlags(Qt::Tool | Qt::FramelessWindowHint);
        silent.setGeometry(QRect(main_->geometry().center() - QPoint(150, 100), QSize(300, 200)));
        silent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&silent));
        // Its scene is its colour alone. (Qt 6.4's OpenGL render loop cannot grab a window it never drew, so
        // the scene is given, not grabbed.)
        QImage scene(silent.size() * silent.devicePixelRatio(), QImage::Format_RGB32);
        scene.fill(silent.color());
        QString why;
        QVERIFY2(!showsWhatItDrew(&silent, "silent", 0, why, scene), qPrintable(why));
    }

    void cleanScreen() {
        auto& clean = CleanScreenController::shared();
        clean.begin();
        QVERIFY(clean.isActive());
        QWindow* screen = nullptr;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->isVisible() && w->flags().testFlag(Qt::WindowStaysOnTopHint) &&
                w->inherits("QRasterWindow"))
                screen = w;
        onScreen(screen, "clean-screen");
        clean.exit(true);
    }
};

int main(int argc, char* argv[]) {
    PrivateXServer server;
    display() = server.start();
    if (display().empty()) {
        std::fprintf(stderr, "FAIL: %s\n", server.error.c_str());
        return 1;
    }
    // The test's own server and nothing of the session it runs in.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", QByteArray::fromStdString(display()));
    qunsetenv("WAYLAND_DISPLAY");
    // No session bus: nothing is started for one (an unset address would launch one for this display).
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QApplication app(argc, argv);
    X11Colormaps::install();
    ScreenPixelsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScreenPixels.moc"
