// Every window the application opens is on the screen, read back from a real X server the test starts
// itself: the main window (also when it is shown again after it was hidden), the settings window at its
// first and at a later opening, the drop-down panel, the desktop widget, the preview sheet and the clean
// screen. In each window's place the screen must show what the window drew (the window's own pixels), read
// both as one image of the root window and window by window as xwd reads the screen. No window manager
// runs, as on a bare X server.

#include "FakePages.h"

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

/// The share of pixels that differ visibly between two images of one size; 1 when the sizes differ.
double differing(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size()) return 1;
    qint64 off = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qRed(p[x]) - qRed(q[x])) > 8 || std::abs(qGreen(p[x]) - qGreen(q[x])) > 8 ||
                std::abs(qBlue(p[x]) - qBlue(q[x])) > 8)
                ++off;
    }
    return double(off) / double(qint64(a.width()) * a.height());
}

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

    // Waits until the screen shows, in the window's place, what the window drew: read as one image of the
    // root window and as xwd reads it. A still animation frame or a late redraw gets a few seconds.
    void onScreen(QWindow* window, const char* what) {
        QVERIFY2(window && window->isVisible(), what);
        QVERIFY2(QTest::qWaitForWindowExposed(window), what);
        Reader reader;
        const auto id = xcb_window_t(window->winId());
        QRect place, onTheScreen;
        QImage drawn, root, byXwd;
        const auto same = [&] {
            QCoreApplication::processEvents();
            place = reader.placeOf(id);
            onTheScreen = place.intersected(
                QRect(0, 0, reader.screen->width_in_pixels, reader.screen->height_in_pixels));
            if (onTheScreen.isEmpty()) return false;
            drawn = reader.pixels(id, onTheScreen.translated(-place.topLeft()));
            root = reader.pixels(reader.screen->root, onTheScreen);
            byXwd = screenByXwd().copy(onTheScreen);
            return colours(drawn) >= 2 && differing(drawn, root) < 0.02 && differing(drawn, byXwd) < 0.02;
        };
        const bool shown = QTest::qWaitFor(same, 8000);
        if (!shown && !qEnvironmentVariableIsEmpty("DOVREK_SCREENSHOT_DIR")) {
            const QString dir = qEnvironmentVariable("DOVREK_SCREENSHOT_DIR") + "/screen-" + what;
            drawn.save(dir + "-drawn.png");
            root.save(dir + "-root.png");
            byXwd.save(dir + "-xwd.png");
        }
        QVERIFY2(shown, qPrintable(QStringLiteral("%1 at (%2, %3) %4x%5: it drew %6 colours; the root window "
                                                  "differs in %7 % of its pixels, xwd in %8 %")
                                       .arg(what)
                                       .arg(place.x())
                                       .arg(place.y())
                                       .arg(place.width())
                                       .arg(place.height())
                                       .arg(colours(drawn))
                                       .arg(differing(drawn, root) * 100, 0, 'f', 1)
                                       .arg(differing(drawn, byXwd) * 100, 0, 'f', 1)));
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
        tray.togglePanel(QPoint(700, 40)); // under a tray at the top, over the main window
        onScreen(tray.popover(), "panel");
        tray.popover()->close();
        QTRY_VERIFY(!tray.isPopoverShown());
        TrayPanelModel::setSnapshotForTesting(std::nullopt);
    }

    void desktopWidget() {
        app_->model->set(Settings::enableDesktopWidget, true);
        auto& widget = DesktopWidgetController::shared();
        widget.configure(app_->model.get());
        onScreen(widget.window(), "widget");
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
