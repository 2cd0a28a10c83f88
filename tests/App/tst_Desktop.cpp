// The main window as a desktop application: an idle window that loses focus lets its decorations finish
// their cycle and then takes no frames at all; the keyboard alone reaches and presses every control of
// the clean page, in reading order, with a visible focus ring; Arabic mirrors the layout; the settings
// window opens centred over the main window and closes with Escape and Ctrl+W. With DOVREK_SCREENSHOT_DIR
// set, pictures of the focused Scan button and of the Arabic layout are saved there.

#include "FakePages.h"

#include "CleanPageTestSupport.h"
#include "Core/SettingsKeys.h"
#include "QtTestSupport.h"

#include "App/Design/AnimatedPaintedItem.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/AppearanceController.h"
#include "App/Desktop/DesktopIdentity.h"
#include "App/Design/FrameClock.h"
#include "App/Shell/L10nBridge.h"
#include "App/Shell/QuickBackend.h"
#include "App/Shell/WindowManager.h"
#include "App/Shell/WindowPresence.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <cmath>

Q_IMPORT_QML_PLUGIN(NerulPlugin)

using namespace nerul;
using namespace nerul::test;

class DesktopTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppModel> app_;
    std::unique_ptr<FakePages> pages_;
    std::unique_ptr<VMHarness> h_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    double now_ = 1000.0;
    qint64 inputMs_ = 0; ///< the input clock, which moves only when a test moves it

    QQuickItem* find(const QString& name) {
        auto* item = searchItem(window_->contentItem(), name);
        if (!item) qFatal("no item %s", qPrintable(name));
        return item;
    }
    static bool ringShown(QQuickItem* control) {
        for (auto* child : control->childItems())
            if (child->objectName() == QLatin1String("focusRing")) return child->isVisible();
        return false;
    }
    // DOVREK_SCREENSHOT_DIR=folder keeps a picture of the window for a look by eye.
    void snap(const char* name) {
        if (const QString dir = qEnvironmentVariable("DOVREK_SCREENSHOT_DIR"); !dir.isEmpty())
            window_->grabWindow().save(dir + "/desktop-" + name + ".png");
    }
    void activate(QWindow* w) {
        w->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    // Runs the frame clock over `seconds` of its time in steps of 10 ms, as its timer would (only while
    // it runs); returns the time of the last frame handed out, or -1 for none.
    double runClock(double seconds) {
        double last = -1;
        for (double end = now_ + seconds; now_ < end;) {
            now_ += 0.01;
            if (!FrameClock::shared().isRunning()) continue;
            const auto before = FrameClock::shared().framesDelivered();
            FrameClock::shared().tick();
            if (FrameClock::shared().framesDelivered() != before) last = now_;
        }
        return last;
    }

private slots:
    void initTestCase() {
        FrameClock::shared().setTimeSource([this] { return now_; });
        WindowPresence::setInputClock([this] { return inputMs_; });
        WindowPresence::setTimesInput(true);
        app_ = std::make_unique<TestAppModel>(std::vector<std::string>{"/usr/bin/dovrek", "-page", "clean"});
        pages_ = std::make_unique<FakePages>(*app_->model);
        h_ = std::make_unique<VMHarness>();
        AppModel::setSharedCleanVM(h_->vm.get());
        AppearanceController::apply("dark");
        engine_ = std::make_unique<QQmlApplicationEngine>();
        window_ = loadMainWindow(*engine_);
        QVERIFY(window_);
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        activate(window_);
    }
    void cleanupTestCase() {
        engine_.reset();
        AppModel::setSharedCleanVM(nullptr);
        h_.reset();
        pages_.reset();
        app_.reset();
        FrameClock::shared().setTimeSource({});
        WindowPresence::setTimesInput(false);
        WindowPresence::setInputClock({});
    }
    void init() { QTest::failOnWarning(anyWarningButPlatformNoise()); }

    void idleUnfocusedWindowStopsAfterTheCycle() {
        // Focused: the brand mark, the selected row's badge, the page's sigil and the stars move.
        QTRY_VERIFY(FrameClock::shared().isRunning());
        QVERIFY(runClock(2.0) > 0);
        const auto* brand = qobject_cast<AnimatedPaintedItem*>(find("brandEmblem"));
        QVERIFY(brand && brand->animating());
        // The slow brand mark takes far fewer frames than the clock's fastest rate.
        QVERIFY(brand->frameIntervalMs() >= 100);

        QWindow other;
        other.resize(200, 200);
        other.show();
        activate(&other);
        QVERIFY(!window_->isActive());
        const double lostFocus = now_;
        // The longest cycle is the brand mark's turn of 20 s: frames end within it, and then none come.
        const double last = runClock(40.0);
        QVERIFY2(last < lostFocus + 20.05, qPrintable(QString::number(last - lostFocus)));
        QVERIFY(last > lostFocus + 0.5); // the turning marks did finish their turn
        QCOMPARE(FrameClock::shared().subscriberCount(), 0);
        QVERIFY(!FrameClock::shared().isRunning());
        QVERIFY(!brand->animating());
        QCOMPARE(runClock(30.0), -1.0);

        // Focus back: the decorations move again.
        activate(window_);
        QTRY_VERIFY(FrameClock::shared().isRunning());
        QVERIFY(brand->animating());
        QVERIFY(runClock(1.0) > 0);
    }

    void marksMovingTogetherShareTheirFrames() {
        activate(window_);
        QTRY_VERIFY(FrameClock::shared().isRunning());
        // Over 3 s of the clock the marks take their frames on the clock's ticks: a tick hands frames to
        // every mark due, so the window draws once for all of them, at the rate of the fastest.
        int ticks = 0;
        const auto framesBefore = FrameClock::shared().framesDelivered();
        for (const double end = now_ + 3.0; now_ < end;) {
            now_ += FrameClock::shared().intervalMs() / 1000.0;
            const auto before = FrameClock::shared().framesDelivered();
            FrameClock::shared().tick();
            if (FrameClock::shared().framesDelivered() != before) ++ticks;
        }
        const auto frames = FrameClock::shared().framesDelivered() - framesBefore;
        QVERIFY(FrameClock::shared().subscriberCount() >= 2);
        QVERIFY2(frames > ticks, qPrintable(QString("%1 frames in %2 ticks").arg(frames).arg(ticks)));
        QVERIFY(ticks <= int(std::ceil(3000.0 / FrameClock::shared().intervalMs())));
    }

    void aWindowLeftAloneRestsItsDecorations() {
        activate(window_);
        QTRY_VERIFY(FrameClock::shared().isRunning());
        const auto* brand = qobject_cast<AnimatedPaintedItem*>(find("brandEmblem"));
        QVERIFY(brand->animating());
        auto* presence = WindowPresence::of(window_);
        inputMs_ += WindowPresence::inputIdleMs - 1;
        presence->checkInput();
        QVERIFY(!presence->leftAlone());
        QVERIFY(brand->animating());
        inputMs_ += 1;
        presence->checkInput();
        QVERIFY(presence->leftAlone());
        // The brand mark's ring holds thirteen dashes: it rests at its next dash, within 20/13 s.
        runClock(20.0 / 13 + 0.05);
        QVERIFY(!brand->animating());
        runClock(20.0); // the other marks finish their cycles
        QCOMPARE(FrameClock::shared().subscriberCount(), 0);
        QCOMPARE(runClock(30.0), -1.0);

        // The next pointer move sets them going again.
        QTest::mouseMove(window_, QPoint(window_->width() / 2, window_->height() / 2));
        QTRY_VERIFY(brand->animating());
        QVERIFY(!presence->leftAlone());
        QVERIFY(runClock(1.0) > 0);
    }

    void keyboardTabsInReadingOrderAndPressesScan() {
        activate(window_);
        QCOMPARE(h_->vm->property("state").toString(), QString("idle"));
        const QStringList expected{"row:home",       "row:status",    "row:clean",  "row:analyze",
                                   "row:software",   "row:optimize",  "settingsButton",
                                   "historyButton", "scanButton"};
        QStringList visited;
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(window_, Qt::Key_Tab);
            QQuickItem* focused = window_->activeFocusItem();
            QVERIFY(focused);
            visited << focused->objectName();
            QVERIFY2(ringShown(focused), qPrintable(focused->objectName()));
        }
        QCOMPARE(visited, expected);

        // Return presses a focused row as Space does.
        QTest::keyClick(window_, Qt::Key_Backtab, Qt::ShiftModifier); // history
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(window_, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(window_->activeFocusItem()->objectName(), QString("row:status"));
        QTest::keyClick(window_, Qt::Key_Return);
        QCOMPARE(app_->model->page(), QString("status"));
        QTest::keyClick(window_, Qt::Key_Tab);
        QTest::keyClick(window_, Qt::Key_Space);
        QCOMPARE(app_->model->page(), QString("clean"));

        // On to Scan and press it with Space: the scan starts.
        QTRY_VERIFY(find("scanButton")->isVisible());
        for (int i = 0; i < 10 && window_->activeFocusItem()->objectName() != QLatin1String("scanButton"); ++i)
            QTest::keyClick(window_, Qt::Key_Tab);
        QCOMPARE(window_->activeFocusItem()->objectName(), QString("scanButton"));
        snap("scan-focused");
        QTest::keyClick(window_, Qt::Key_Space);
        QTRY_COMPARE(h_->vm->property("state").toString(), QString("scanning"));
        h_->vm->cancelScan();
    }

    void arabicMirrorsTheLayout() {
        auto* sidebar = find("sidebar");
        QVERIFY(sidebar->mapToScene({0, 0}).x() < 1);
        app_->model->set(Settings::appLanguage, "ar");
        QTRY_COMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QVERIFY(L10nBridge::instance()->rightToLeft());
        // The sidebar sits on the right edge, the pages on the left.
        QTRY_VERIFY(sidebar->mapToScene({sidebar->width(), 0}).x() > window_->width() - 1);
        QVERIFY(find("detailContainer")->mapToScene({0, 0}).x() < 1);
        snap("arabic");
        app_->model->set(Settings::appLanguage, "en");
        QTRY_VERIFY(sidebar->mapToScene({0, 0}).x() < 1);
        QTRY_COMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    }

    void sidebarLabelsFitInEveryLanguage() {
        for (const char* language : {"en", "zh-Hans", "ja", "ko", "fr", "de", "es", "ru", "ar"}) {
            app_->model->set(Settings::appLanguage, language);
            QTRY_COMPARE(L10nBridge::instance()->language(), QString::fromLatin1(language));
            for (const char* page : {"home", "status", "clean", "analyze", "software", "optimize"}) {
                auto* title = searchItem(find(QStringLiteral("row:") + page), QStringLiteral("rowTitle"));
                QVERIFY(title);
                QVERIFY2(!title->property("truncated").toBool(),
                         qPrintable(QString("%1: %2").arg(language, title->property("text").toString())));
            }
        }
        app_->model->set(Settings::appLanguage, "en");
    }

    void settingsWindowCentresOverTheMainWindowAndClosesFromTheKeyboard() {
        QWindow* settings = WindowManager::shared().settingsWindow();
        QVERIFY(settings);
        window_->setPosition(100, 80);
        WindowManager::shared().openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        QCOMPARE(settings->transientParent(), window_);
        // Centred over the main window as far as the screen allows (this test screen is narrower than the
        // settings window: that one is kept at its left edge).
        const QRect screen = settings->screen()->availableGeometry();
        QCOMPARE(settings->framePosition(), centredOver(window_->frameGeometry(), settings->size(), screen));
        QVERIFY(screen.contains(settings->framePosition()));
        QVERIFY(std::abs(settings->geometry().center().y() - window_->geometry().center().y()) <= 2);

        // The main window's dark backdrop.
        const QImage img = qobject_cast<QQuickWindow*>(settings)->grabWindow();
        QVERIFY2(close(img.pixelColor(2, 2), rgba(0.043, 0.055, 0.102)), qPrintable(describe(img.pixelColor(2, 2))));

        activate(settings);
        QTest::keyClick(settings, Qt::Key_Escape);
        QTRY_VERIFY(!settings->isVisible());

        WindowManager::shared().openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        activate(settings);
        QTest::keyClick(settings, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!settings->isVisible());
    }

    void centringStaysOnTheScreen_data() {
        QTest::addColumn<QRect>("parent");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1600, 1000);
        QTest::newRow("centred") << QRect(100, 100, 1180, 760) << QSize(960, 640) << screen << QPoint(210, 160);
        QTest::newRow("past the right edge") << QRect(1200, 100, 1180, 760) << QSize(960, 640) << screen
                                             << QPoint(640, 160);
        QTest::newRow("above the top") << QRect(100, -500, 1180, 760) << QSize(960, 640) << screen
                                       << QPoint(210, 0);
        QTest::newRow("larger than the screen")
            << QRect(0, 0, 800, 600) << QSize(2000, 1200) << screen << QPoint(0, 0);
        QTest::newRow("no screen") << QRect(-300, 0, 400, 400) << QSize(200, 200) << QRect() << QPoint(-200, 100);
    }
    void centringStaysOnTheScreen() {
        QFETCH(QRect, parent);
        QFETCH(QSize, size);
        QFETCH(QRect, screen);
        QFETCH(QPoint, expected);
        QCOMPARE(centredOver(parent, size, screen), expected);
    }

    void backendFollowsTheRendererUnlessTheUserChose_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<int>("expected");
        const int user = int(QuickBackendChoice::userChoice), software = int(QuickBackendChoice::software),
                  native = int(QuickBackendChoice::platformDefault);
        QTest::newRow("llvmpipe") << "" << "llvmpipe (LLVM 15.0.6, 256 bits)" << software;
        QTest::newRow("softpipe") << "" << "softpipe" << software;
        QTest::newRow("swrast") << "" << "Mesa X11 SWRast" << software;
        QTest::newRow("graphics processor") << "" << "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)" << native;
        QTest::newRow("no OpenGL") << "" << "" << native;
        QTest::newRow("user chose OpenGL") << "opengl" << "llvmpipe (LLVM 15.0.6, 256 bits)" << user;
    }
    void backendFollowsTheRendererUnlessTheUserChose() {
        QFETCH(QString, user);
        QFETCH(QString, renderer);
        QFETCH(int, expected);
        QCOMPARE(int(chooseQuickBackend(user, renderer)), expected);
    }

    void aProbeWithoutAnswerDrawsInSoftware() {
        QCOMPARE(chooseQuickBackend("", std::nullopt), QuickBackendChoice::software);
        QCOMPARE(chooseQuickBackend("opengl", std::nullopt), QuickBackendChoice::userChoice);
    }

    void rendererProbeIsKeptPerKey() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Nerul/renderer-probe"));
        int probes = 0;
        std::optional<QString> answer = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
        const auto probe = [&] {
            ++probes;
            return answer;
        };
        // The answer of a first start with `key`, when a second start gets the same one.
        const auto askedTwice = [&](const QString& key) {
            const auto first = cachedRendererProbe(file, key, probe);
            const auto second = cachedRendererProbe(file, key, probe);
            return first == second ? first : std::optional<QString>(QStringLiteral("(two answers)"));
        };
        // Kept: the second start with the same key does not probe.
        QCOMPARE(askedTwice(QStringLiteral("key A")), answer);
        QCOMPARE(probes, 1);
        // Another key (a driver changed, another display) probes again and replaces the kept answer.
        answer = QStringLiteral("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)");
        QCOMPARE(askedTwice(QStringLiteral("key B")), answer);
        QCOMPARE(probes, 2);
        QCOMPARE(cachedRendererProbe(file, QStringLiteral("key A"), probe), answer);
        QCOMPARE(probes, 3);
        // No OpenGL at all is an answer too and is kept.
        answer = QString();
        QCOMPARE(askedTwice(QStringLiteral("key C")), std::optional<QString>(QString()));
        QCOMPARE(probes, 4);
        // A probe without answer (a busy machine) is not kept: the next start probes again.
        answer = std::nullopt;
        QCOMPARE(cachedRendererProbe(file, QStringLiteral("key D"), probe), std::nullopt);
        QCOMPARE(cachedRendererProbe(file, QStringLiteral("key D"), probe), std::nullopt);
        QCOMPARE(probes, 6);
        // A damaged cache file is no answer.
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("garbage");
        damaged.close();
        answer = QStringLiteral("llvmpipe");
        QCOMPARE(askedTwice(QStringLiteral("key D")), answer);
        QCOMPARE(probes, 7);
    }

    void rendererProbeKeyFollowsDisplayDevicesAndDrivers() {
        QTemporaryDir root;
        const auto touch = [&](const QString& path) {
            QVERIFY(QDir().mkpath(QFileInfo(root.filePath(path)).path()));
            QFile f(root.filePath(path));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
            f.write("x");
        };
        touch(QStringLiteral("usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"));
        touch(QStringLiteral("usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0"));
        touch(QStringLiteral("tmp/.X11-unix/X42"));
        touch(QStringLiteral("dev/dri/card0"));
        const QByteArray display = qgetenv("DISPLAY"), software = qgetenv("LIBGL_ALWAYS_SOFTWARE");
        qputenv("DISPLAY", ":42.0");
        qunsetenv("LIBGL_ALWAYS_SOFTWARE");
        const QString base = rendererProbeKey(root.path());
        QCOMPARE(rendererProbeKey(root.path()), base);

        QString key = base;
        const auto changed = [&] {
            const QString now = rendererProbeKey(root.path());
            const bool differs = now != key;
            key = now;
            return differs;
        };
        touch(QStringLiteral("dev/dri/renderD128")); // a graphics device came
        QVERIFY(changed());
        touch(QStringLiteral("usr/lib/x86_64-linux-gnu/dri/radeonsi_dri.so")); // a driver was installed
        QVERIFY(changed());
        touch(QStringLiteral("usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0")); // a library was replaced
        QVERIFY(changed());
        QVERIFY(QFile::remove(root.filePath(QStringLiteral("tmp/.X11-unix/X42"))));
        QVERIFY(changed()); // the display server went away
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
        QVERIFY(changed());
        qputenv("DISPLAY", ":43");
        QVERIFY(changed());

        display.isNull() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", display);
        software.isNull() ? qunsetenv("LIBGL_ALWAYS_SOFTWARE") : qputenv("LIBGL_ALWAYS_SOFTWARE", software);
    }

    void gradientFillDrawsWhatTheShapeDrew_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("colors");
        // The sidebar's light and the pages' backdrop.
        QTest::newRow("sidebar light") << "0.5" << "Qt.rgba(1, 1, 1, 0.35), Qt.rgba(1, 1, 1, 0)";
        QTest::newRow("backdrop") << "1"
                                  << "Qt.rgba(0.043, 0.055, 0.102, 1), Qt.rgba(0.071, 0.086, 0.153, 1), "
                                     "Qt.rgba(0.043, 0.055, 0.102, 1)";
    }
    void gradientFillDrawsWhatTheShapeDrew() {
        QFETCH(QString, end);
        QFETCH(QString, colors);
        // The shape the fill replaces above, the fill below, over the same colour.
        const QString qml = QStringLiteral(R"(
import QtQuick
import QtQuick.Shapes
import Nerul
Window {
    id: win
    width: 300; height: 400; color: "#3a4f6b"
    readonly property var fillColors: [%2]
    Shape {
        id: shape; width: 300; height: 200
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: %1 * shape.width; y2: %1 * shape.height
                stops: [
                    GradientStop { position: 0; color: win.fillColors[0] },
                    GradientStop { position: win.fillColors.length > 2 ? 0.5 : 1; color: win.fillColors[1] },
                    GradientStop { position: 1; color: win.fillColors[win.fillColors.length - 1] }
                ]
            }
            startX: 0; startY: 0
            PathLine { x: shape.width; y: 0 }
            PathLine { x: shape.width; y: shape.height }
            PathLine { x: 0; y: shape.height }
            PathLine { x: 0; y: 0 }
        }
    }
    GradientFillItem { y: 200; width: 300; height: 200; endX: %1; endY: %1; colors: win.fillColors }
})").arg(end, colors);
        QQmlComponent component(engine_.get());
        component.setData(qml.toUtf8(), QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QImage img = window->grabWindow();
        const int scale = img.height() / 400;
        int worst = 0;
        for (int y = 0; y < 200; y += 7)
            for (int x = 0; x < 300; x += 7) {
                const QColor a = img.pixelColor(x * scale, y * scale), b = img.pixelColor(x * scale, (y + 200) * scale);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    }

    void windowIconIsTheBrandMark() {
        const QIcon icon = applicationIcon();
        QVERIFY(!icon.isNull());
        for (int side : {16, 32, 64, 256}) {
            const QImage img = icon.pixmap(side, side).toImage();
            QCOMPARE(img.width(), side);
            // The taiji's white half sits left of the centre.
            if (side >= 32) QVERIFY(close(img.pixelColor(side / 2 - side / 8, side / 2 + side / 16), Qt::white, 40));
        }
    }
};

QTEST_MAIN(DesktopTest)
#include "tst_Desktop.moc"
