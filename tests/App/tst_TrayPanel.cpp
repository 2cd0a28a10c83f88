// The drop-down panel, the context menu and the desktop widget on screen, in light and dark, without a QML
// warning: tiles show the snapshot, an alert toast shows at the panel's top while it is up, the keep-awake
// chip follows what is really held, the widget's buttons
// write their settings before they notify, and its frame is stored in the bottom-left convention.

// First, before any Qt header defines the "emit" keyword: the alert engine's change signal has a member of
// that name.
#include "Monitor/AlertEngine.h"

#include "App/Shell/AppearanceController.h"
#include "Core/SettingsKeys.h"
#include "App/DesktopWidget/DesktopWidgetController.h"
#include "App/Tray/MenuBarController.h"
#include "App/Tray/TrayPanelModel.h"
#include "Platform/fake/FakeIdleInhibitor.h"
#include "QtTestSupport.h"

#include <QMenu>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>

using namespace nerul;
using namespace nerul::test;

namespace {

MetricSnapshot sample() {
    MetricSnapshot s;
    s.cpu = CPUSample{};
    s.cpu->aggregate = 0.374;
    s.cpu->user = 0.2;
    s.cpu->system = 0.174;
    s.cpu->idle = 0.626;
    s.cpu->logicalCount = 8;
    s.cpu->activeCount = 8;
    // Total, used and cached come first and the pressure level last. Binary shifts make the
    // figures come out whole: 16ULL << 30 reads "16 GiB", and level 2 reads "Pressure 2/4".
    s.memory = MemorySample{16ULL << 30, 9ULL << 30, 3ULL << 30, 0, 512ULL << 20, 2};
    DiskVolume root;
    root.id = root.volumeURL = "/";
    root.name = "nvme0n1p2";
    root.isInternal = true;
    // Disk sizes are decimal, unlike memory, so 120'000'000'000 reads "120 GB free".
    root.totalBytes = 500'000'000'000;
    root.availableBytes = 120'000'000'000;
    s.disk = DiskSample{{root}};
    // Download comes before upload. The panel shows the first value as "3.2 MiB/s", while the
    // capsule, which has less room, shows "3M/s".
    s.network = NetworkSample{3.2 * 1024 * 1024, 220 * 1024, "wlp2s0"};
    // A fixed scatter instead of random values keeps screenshots comparable between runs: i = 0,
    // 1, 2 give 0, 14 and 5 times 100000, and no value exceeds 2.2 million.
    for (int i = 0; i < 30; ++i)
        s.networkDownHistory.push_back((i * 37 % 23) * 100000.0);
    s.battery = BatterySample{0.81, true, true, "AC", {}, {}};
    // The two values differ so that a test can tell which sensor a view picked: the widget and the
    // capsule must show the hotter one, 61°C.
    s.temperature = TemperatureSample{};
    s.temperature->sensors = {{52.4, "k10temp", "Package"}, {61.0, "nvme", "Composite"}};
    // The fraction separates two ways of showing the speed: the panel cuts 2345.9 to "2345", the
    // widget rounds it to "2346 RPM". The other two numbers are the range, read as "1200-5800".
    s.fan = FanSample{{{"fan1", 2345.9, 1200.0, 5800.0}}};
    s.gpu = GPUSample{};
    s.gpu->availability = GPUAvailability::available;
    s.gpu->utilization = 0.18;
    s.gpu->rendererName = "AMD Radeon 780M";
    s.processes = {{1, "firefox", 23.4}, {2, "dovrek", 2.1}, {3, "Xorg", 5.0}};
    return s;
}

// Walks the visual tree depth first and returns the first item whose whole text matches and which
// is visible on screen. A hidden match is passed over, so an item that a test will later expect to
// be hidden must be looked up while it still shows. Returns null when nothing matches.
QQuickItem* findText(QQuickItem* from, const QString& text) {
    if (!from) return nullptr;
    if (from->property("text").toString() == text && from->isVisible()) return from;
    for (auto* child : from->childItems())
        if (auto* hit = findText(child, text)) return hit;
    return nullptr;
}

// Rows shared by the panel and widget tests, so each of them runs once per appearance.
void appearances() {
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
}

// Saves a picture only when the variable names a directory, so an ordinary run writes no files.
// The directory must already exist, because saving an image does not create it.
void snap(QQuickWindow* window, const QString& name) {
    if (const QString dir = qEnvironmentVariable("DOVREK_SCREENSHOT_DIR"); !dir.isEmpty())
        window->grabWindow().save(dir + "/" + name + ".png");
}

// Loads the drop-down panel into `engine` and shows it; `window` stays null when that fails.
void openPanel(QQmlApplicationEngine& engine, QQuickWindow*& window) {
    engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/Tray/TrayPanel.qml")));
    // A failed check in a helper returns from the helper only, not from the test that called it.
    // That is why `window` is assigned last and why callers must check it before going on.
    QCOMPARE(engine.rootObjects().size(), 1);
    auto* shown = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    QVERIFY(shown);
    shown->show();
    // Exposure is awaited before the window is handed over, since its content is not yet on screen
    // when show() returns.
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    window = shown;
}

// Loads the desktop widget into `engine` at the collapsed capsule's size and shows it; `window` stays null
// when that fails.
void openCapsule(QQmlApplicationEngine& engine, QQuickWindow*& window) {
    engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/DesktopWidget/DesktopWidgetWindow.qml")));
    QCOMPARE(engine.rootObjects().size(), 1);
    auto* shown = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    QVERIFY(shown);
    // The size is set by hand because no controller manages the window here. It equals the
    // collapsed size that the placement test expects.
    shown->resize(380, 44);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    window = shown;
}

} // namespace

// Drives the real QML through process-wide controllers and one settings store. Both outlive a
// single test, so a test that changes the mode, the language or the collapsed setting puts it back
// before the next one or the next data row runs.
class TrayPanelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestAppModel> app_;
    // Shared with the keep-awake controller, so a test can still switch `refuse` on and off after
    // handing it over.
    std::shared_ptr<FakeIdleInhibitor> inhibitor_ = std::make_shared<FakeIdleInhibitor>();

private slots:
    void initTestCase() {
        // Controls answer the pointer's hover as on a desktop (this test platform says it has none).
        qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
        app_ = std::make_unique<TestAppModel>();
        app_->model->setSystemReduceMotion(true);
        // Stays in force for all tests of the class, so each panel loaded later shows the same
        // figures.
        TrayPanelModel::setSnapshotForTesting(sample());
        // Must come before any test switches keep-awake on, so that the requests go to the fake
        // and not to the desktop.
        MenuBarController::shared().keepAwake().setInhibitor(inhibitor_);
    }
    // The snapshot and the mode live in static objects rather than in this class, so destroying
    // the test would not reset them.
    void cleanupTestCase() {
        TrayPanelModel::setSnapshotForTesting(std::nullopt);
        MenuBarController::shared().keepAwake().setMode(KeepAwakeMode::off);
    }
    // Qt Test drops this filter at the end of each test function, so it is set again before every
    // one instead of once in initTestCase.
    void init() { QTest::failOnWarning(anyWarningButPlatformNoise()); }

    void panel_data() { appearances(); }

    void panel() {
        QFETCH(QString, appearance);
        // Applied before the QML loads, so the window is created in the appearance under test.
        AppearanceController::apply(appearance);
        // The engine owns the window it loads. `window` is a plain pointer that is valid only as
        // long as this engine lives.
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;
        openPanel(engine, window);
        QVERIFY(window);
        auto* root = window->contentItem();
        for (const char* text : {"37%", "U: 20%", "120 GB free", "Pressure 2/4", "3.2 MiB/s", "81%", "2345",
                                 "1200-5800", "AMD Radeon 780M", "CPU", "16 GiB", "9 GiB", "3 GiB cached"})
            QVERIFY2(findText(root, QString::fromUtf8(text)), text);
        snap(window, "tray-panel-" + appearance);

        // The keep-awake chip switches on, stores the mode and shows what is held; the panel stays open.
        MenuBarController::shared().keepAwake().setMode(KeepAwakeMode::off);
        auto* chip = searchItem(root, "keepAwakeChip");
        QVERIFY(chip);
        // Emits the signal directly, without a pointer event. The handler has run when the call
        // returns, so the checks below need no waiting.
        QMetaObject::invokeMethod(chip, "clicked");
        QCOMPARE(MenuBarController::shared().keepAwake().mode(), KeepAwakeMode::always);
        QCOMPARE(app_->store->stringValue(Settings::keepAwakeMode.key()), std::optional<std::string>("always"));
        QVERIFY(window->isVisible());
        // A mode that holds nothing (an inhibition refused) shows off, and a click switches it on again.
        inhibitor_->refuse = true;
        // Repeats the request for the unchanged mode, which the fake now refuses. The mode stays
        // "always" while nothing is held, the one state in which the two disagree.
        MenuBarController::shared().keepAwake().apply();
        auto* model = window->findChild<TrayPanelModel*>();
        QVERIFY(model);
        QVERIFY(!model->keepAwakeOn());
        QCOMPARE(MenuBarController::shared().keepAwake().mode(), KeepAwakeMode::always);
        inhibitor_->refuse = false;
        // The mode is already "always" at this point. A chip that toggled on the mode alone would
        // switch off here, so the click has to go by what is held.
        QMetaObject::invokeMethod(chip, "clicked");
        QVERIFY(MenuBarController::shared().keepAwake().isHoldingAssertion());
        QVERIFY(model->keepAwakeOn());
        MenuBarController::shared().keepAwake().setMode(KeepAwakeMode::off);
    }

    void toastAtTheTop() {
        AppearanceController::apply("dark");
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;
        openPanel(engine, window);
        QVERIFY(window);
        auto* root = window->contentItem();
        // The banner is part of the panel from the start and merely hidden, so one lookup serves
        // the whole test.
        auto* banner = searchItem(root, "trayToast");
        QVERIFY(banner);
        QVERIFY(!banner->isVisible());
        // Looked up before the toast appears, because findText skips hidden items and this label
        // is about to be hidden.
        auto* name = findText(root, "Dovrek");
        QVERIFY(name);
        auto* firstTile = findText(root, "CPU");
        QVERIFY(firstTile);
        const auto top = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).y(); };
        // Remembered before the toast so that the comparison below can prove the tiles did not
        // shift.
        const qreal tileTop = top(firstTile);

        auto& tray = MenuBarController::shared();
        const AlertNotificationToast toast{Uuid::make(), AlertCategory::temperature, "High Temperature Alert",
                                           "Hardware temperature reached 91°C", Date{}};
        tray.presentToast(&toast);
        // Polls while events are processed, as the banner need not have changed by the time
        // presentToast returns.
        QTRY_VERIFY(banner->isVisible());
        for (const char* text : {"High Temperature Alert", "Hardware temperature reached 91°C"})
            QVERIFY2(findText(banner, QString::fromUtf8(text)), text);
        // At the top, in the product name's place; nothing below moves.
        QVERIFY(!name->isVisible());
        QVERIFY(top(banner) < tileTop);
        QCOMPARE(top(firstTile), tileTop);
        snap(window, "tray-panel-toast");

        // A newer toast replaces it; when the last one clears, the panel is as before.
        const AlertNotificationToast newer{Uuid::make(), AlertCategory::cpu, "High CPU Usage Alert",
                                           "CPU usage reached 95%", Date{}};
        // Presented while the first toast is still up. The banner is visible already, so the wait
        // has to be for the new text and not for visibility.
        tray.presentToast(&newer);
        QTRY_VERIFY(findText(banner, "CPU usage reached 95%"));
        QVERIFY(!findText(banner, QString::fromUtf8("Hardware temperature reached 91°C")));
        // Null clears the toast, both on the panel and in the controller, whose toast() must then
        // be null too.
        tray.presentToast(nullptr);
        QTRY_VERIFY(!banner->isVisible());
        QVERIFY(!tray.toast());
        QVERIFY(name->isVisible());
    }

    void contextMenu() {
        AppearanceController::apply("dark");
        // Feeds the controller itself, and has to come before menuEntries(), which builds its
        // figures from the readings at hand.
        MenuBarController::shared().receive(sample());
        QMenu menu;
        MenuBarController::shared().fillMenu(&menu, MenuBarController::shared().menuEntries());
        // The same count as the rules give before the first snapshot: readings change the
        // submenus, not the number of top-level entries.
        QCOMPARE(menu.actions().size(), 18);
        QCOMPARE(menu.actions().last()->text(), QStringLiteral("Quit Dovrek"));
        // Index 0 is the heading, so the CPU submenu is the second entry.
        auto* cpu = menu.actions().at(1)->menu();
        QVERIFY(cpu);
        QCOMPARE(cpu->actions().first()->text(), QStringLiteral("Aggregate 37%"));
        if (const QString dir = qEnvironmentVariable("DOVREK_SCREENSHOT_DIR"); !dir.isEmpty()) {
            // The menu and its CPU submenu as the desktop shows them, drawn without opening them.
            menu.adjustSize();
            cpu->adjustSize();
            // The submenu is drawn level with the entry that opens it. adjustSize() comes first so
            // that the menu is laid out when this geometry is read.
            const int subTop = menu.actionGeometry(menu.actions().at(1)).top();
            // Wide enough for both side by side, and as tall as whichever ends lower, since the
            // submenu starts part of the way down.
            QImage shot(menu.width() + cpu->width(), std::max(menu.height(), subTop + cpu->height()),
                        QImage::Format_ARGB32);
            // A new image holds undefined pixels, and the two menus do not cover it all.
            shot.fill(menu.palette().color(QPalette::Window));
            QPainter p(&shot);
            menu.render(&p);
            cpu->render(&p, QPoint(menu.width(), subTop));
            // Painting must be finished before the image is saved.
            p.end();
            shot.save(dir + "/tray-menu.png");
        }
    }

    void widget_data() { appearances(); }

    void widget() {
        QFETCH(QString, appearance);
        AppearanceController::apply(appearance);
        app_->store->set(Settings::desktopWidgetCollapsed.key(), false);
        QQmlApplicationEngine engine;
        // Initial properties count only for objects created afterwards, so they are set before
        // load(). The cast to QObject* gives the variant a type that QML can take.
        engine.setInitialProperties(
            {{"controller", QVariant::fromValue<QObject*>(&DesktopWidgetController::shared())}});
        engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/DesktopWidget/DesktopWidgetWindow.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        window->resize(660, 232);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* root = window->contentItem();
        for (const char* text :
             {"37%", "8 logical processors", "Pressure 2/4", "2346 RPM", "61°C", "Desktop Monitor"})
            QVERIFY2(findText(root, QString::fromUtf8(text)), text);
        snap(window, "desktop-widget-" + appearance);

        // Lock twice: the setting is written before each notification, which carries the new state.
        std::vector<std::pair<bool, bool>> seen; // (object, setting at the time)
        auto& center = NotificationCenter::shared();
        // Declared after `seen`, so it is destroyed before the vector its callback writes to.
        ObserverRegistration watch(
            center, center.addObserver(Notifications::desktopWidgetLockToggled, [&](const Notification& n) {
                // The cast throws unless the notification carries exactly a bool, so the type of
                // the payload is checked along with its value.
                seen.emplace_back(std::any_cast<bool>(n.object),
                                  app_->store->boolValue(Settings::desktopWidgetLocked.key()));
            }));
        auto* lock = searchItem(root, "lockButton");
        QVERIFY(lock);
        QMetaObject::invokeMethod(lock, "clicked");
        QMetaObject::invokeMethod(lock, "clicked");
        // Were the setting written after the notification, the pairs would read {true, false} and
        // {false, true}. Two clicks also leave the widget unlocked for the next row.
        QCOMPARE(seen, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));

        // Collapsed capsule.
        app_->store->set(Settings::desktopWidgetCollapsed.key(), true);
        QQmlApplicationEngine capsule;
        QQuickWindow* small = nullptr;
        openCapsule(capsule, small);
        QVERIFY(small);
        QVERIFY(findText(small->contentItem(), "3M/s"));
        QVERIFY(findText(small->contentItem(), "61°C"));
        snap(small, "desktop-widget-capsule-" + appearance);
        app_->store->set(Settings::desktopWidgetCollapsed.key(), false);
    }

    void capsuleButtonTakesItsClickUnderItsTip_data() {
        QTest::addColumn<QString>("language");
        // Arabic is written from right to left, so the second row tries the tip in the opposite
        // reading direction.
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    // The capsule is too low for a tip above or below a button: the tip shows beside it, and the pointer
    // that brought it up still presses the button.
    void capsuleButtonTakesItsClickUnderItsTip() {
        QFETCH(QString, language);
        app_->model->set(Settings::appLanguage, language.toStdString());
        // A failed check returns from the middle of the test, so the restoring is left to a guard.
        // Otherwise later tests would run in Arabic or with the widget collapsed.
        const auto back = qScopeGuard([&] {
            app_->model->set(Settings::appLanguage, "en");
            app_->store->set(Settings::desktopWidgetCollapsed.key(), false);
        });
        app_->store->set(Settings::desktopWidgetCollapsed.key(), true);
        QQmlApplicationEngine capsule;
        QQuickWindow* small = nullptr;
        openCapsule(capsule, small);
        QVERIFY(small);
        auto* expand = searchItem(small->contentItem(), "expandButton");
        QVERIFY(expand);
        // Searched among the button's child objects rather than its visual items, and read through
        // properties, so the test needs no C++ type for the tip.
        auto* tip = expand->findChild<QObject*>("widgetButtonTip");
        QVERIFY(tip);
        // Mouse events take window coordinates, so the middle of the button is mapped out of the
        // button's own system.
        const QPoint centre = expand->mapToScene(QPointF(expand->width() / 2, expand->height() / 2)).toPoint();
        QTest::mouseMove(small, centre);
        QTRY_VERIFY(tip->property("opened").toBool());
        // The tip's position is relative to the button, so the button itself is the rectangle from
        // 0,0 to its width and height.
        const QRectF tipRect(tip->property("x").toReal(), tip->property("y").toReal(),
                             tip->property("width").toReal(), tip->property("height").toReal());
        QVERIFY2(!tipRect.intersects(QRectF(0, 0, expand->width(), expand->height())),
                 qPrintable(QStringLiteral("tip at %1,%2 %3x%4").arg(tipRect.x()).arg(tipRect.y()).arg(tipRect.width()).arg(tipRect.height())));
        const QRectF inWindow = expand->mapRectToScene(tipRect);
        QVERIFY(QRectF(0, 0, small->width(), small->height()).contains(inWindow));
        // Clicks with the tip still open and the pointer unmoved. A tip lying over this point
        // could take the press, and the widget would stay collapsed.
        QTest::mouseClick(small, Qt::LeftButton, {}, centre);
        QTRY_VERIFY(!app_->store->boolValue(Settings::desktopWidgetCollapsed.key()));
    }

    void widgetWindowPlacementAndFrame() {
        auto& widget = DesktopWidgetController::shared();
        // A bare window and a made-up screen replace the real ones, so the geometry below depends
        // on the controller's arithmetic alone. Both must be set before configure() creates the
        // window.
        widget.setWindowFactory([] { return new QWindow(); });
        widget.setScreensSource([] {
            return DesktopWidgetController::Screens{
                {QRect(0, 32, 1920, 1048)}, QRect(0, 32, 1920, 1048), QRect(0, 0, 1920, 1080)};
        });
        // The frame has the capsule's size although the setting says expanded: only its corner may
        // be used, and the size must come from the setting.
        app_->store->set(Settings::desktopWidgetFrame.key(), "{{200, 300}, {380, 44}}");
        app_->store->set(Settings::desktopWidgetCollapsed.key(), false);
        // The offscreen platform has no window opacity; the value is kept all the same.
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support setting window opacity");
        app_->model->set(Settings::enableDesktopWidget, true);
        widget.configure(app_->model.get());
        QVERIFY(widget.window());
        QVERIFY(widget.window()->isVisible());
        // The stored y counts from the bottom of the full 1080 px screen, not of the 1048 px work
        // area. The expanded height is 232, so the top is 1080 - 300 - 232 = 548.
        QCOMPARE(widget.window()->geometry(), QRect(200, 1080 - 300 - 232, 660, 232));
        QVERIFY(widget.window()->flags().testFlag(Qt::Tool));
        // Collapsing keeps the top-left corner and stores the new frame.
        app_->store->set(Settings::desktopWidgetCollapsed.key(), true);
        NotificationCenter::shared().post(Notifications::desktopWidgetCollapsedToggled, true);
        QCOMPARE(widget.window()->geometry(), QRect(200, 548, 380, 44));
        // The top stays at 548 and the height is now 44, so the stored bottom edge is 1080 - 548 -
        // 44 = 488.
        QCOMPARE(app_->store->stringValue(Settings::desktopWidgetFrame.key()),
                 std::optional<std::string>("{{200, 488}, {380, 44}}"));
        NotificationCenter::shared().post(Notifications::desktopWidgetOpacityChanged, 0.5);
        QCOMPARE(widget.window()->opacity(), 0.5);
        app_->model->set(Settings::enableDesktopWidget, false);
        // Switching the widget off hides the window but keeps the object, which is still read
        // here.
        QVERIFY(!widget.window()->isVisible());
        app_->store->set(Settings::desktopWidgetCollapsed.key(), false);
    }
};

// QMenu needs a full widget application, so a main without a GUI would not do here.
QTEST_MAIN(TrayPanelTest)
#include "tst_TrayPanel.moc"
