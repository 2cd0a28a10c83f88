// The main window loads without a single QML warning, shows the six pages in its sidebar, hands itself
// to the window manager, and its application-wide shortcuts reach the menu commands.

#include "FakePages.h"

#include "App/Shell/AppModel.h"
#include "Core/SettingsKeys.h"
#include "App/Shell/WindowManager.h"
#include "Core/NotificationCenter.h"
#include "QtTestSupport.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(NerulPlugin)

using namespace nerul;

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestAppModel> app_;
    std::unique_ptr<test::FakePages> pages_;
    AppModel* model_ = nullptr;
    std::shared_ptr<SettingsStore> store_;

private slots:
    void initTestCase() {
        app_ = std::make_unique<test::TestAppModel>();
        model_ = app_->model.get();
        store_ = app_->store;
        pages_ = std::make_unique<test::FakePages>(*model_);
        WindowManager::shared().setLaunchArguments({"/usr/bin/dovrek", "-settings"});
    }

    // Any warning fails, except the offscreen platform's note that it has no window stacking.
    void init() {
        QTest::failOnWarning(test::anyWarningButPlatformNoise());
    }

    void loadsNavigatesAndOpensSettings() {
        QQmlApplicationEngine engine;
        engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/Shell/Main.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("main"));
        QCOMPARE(window->title(), QStringLiteral("Dovrek"));
        QCOMPARE(window->minimumSize(), QSize(1000, 680));
        QCOMPARE(window->size(), QSize(1180, 760));

        // "-settings" opens the settings window a moment after the main window is on screen. That moment
        // is stretched here, so that a slow machine cannot reach it before the checks below.
        auto* atLaunch = WindowManager::shared().findChild<QTimer*>(QStringLiteral("settingsAtLaunch"));
        QVERIFY(atLaunch);
        QCOMPARE(atLaunch->interval(), 800);
        QVERIFY(atLaunch->isActive());
        atLaunch->setInterval(3'600'000);

        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(WindowManager::shared().mainWindow(), window);
        const auto hints = Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowMaximizeButtonHint;
        QCOMPARE(window->flags() & hints, hints);

        auto* list = window->findChild<QObject*>(QStringLiteral("sidebarList"));
        QVERIFY(list);
        QCOMPARE(list->property("count").toInt(), 6);
        QCOMPARE(model_->pages(),
                 (QStringList{"home", "status", "clean", "analyze", "software", "optimize"}));
        QCOMPARE(model_->pageLabel("clean"), QStringLiteral("Deep Clean"));

        // Ctrl+1 … Ctrl+6 open the pages in sidebar order.
        const std::pair<Qt::Key, const char*> pages[] = {
            {Qt::Key_3, "clean"}, {Qt::Key_6, "optimize"}, {Qt::Key_1, "home"}};
        for (const auto& [key, page] : pages) {
            QTest::keyClick(window, key, Qt::ControlModifier);
            QCOMPARE(model_->page(), QString::fromLatin1(page));
        }
        QCOMPARE(store_->stringValue(Settings::lastPage.key()), std::optional<std::string>("home"));

        // Ctrl+F and Escape post their notifications.
        int searches = 0, cancels = 0;
        auto& center = NotificationCenter::shared();
        ObserverRegistration s(center,
                               center.addObserver(Notifications::focusSearch, [&](auto&) { ++searches; }));
        ObserverRegistration c(center,
                               center.addObserver(Notifications::cancelCurrent, [&](auto&) { ++cancels; }));
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(searches, 1);
        QCOMPARE(cancels, 1);

        // The settings window opens at once when the main window goes away before that moment.
        QVERIFY(atLaunch->isActive());
        QWindow* settings = WindowManager::shared().settingsWindow();
        QVERIFY(settings);
        QCOMPARE(settings->objectName(), QStringLiteral("settings"));
        QVERIFY(!settings->isVisible());
        window->hide();
        QVERIFY(settings->isVisible());
        QVERIFY(!atLaunch->isActive());
        settings->hide();
        window->show();
        QVERIFY(atLaunch->isActive());
        QVERIFY(!settings->isVisible());
        atLaunch->setInterval(0); // the moment passes on the next turn of the event loop
        QTRY_VERIFY(settings->isVisible());
        atLaunch->setInterval(800);
        QCOMPARE(settings->size(), QSize(960, 640));
        QCOMPARE(settings->minimumSize(), QSize(920, 580));
        QCOMPARE(settings->title(), QStringLiteral("Settings"));

        // Ctrl+, brings the one settings window forward again.
        settings->hide();
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(settings->isVisible());
        int settingsWindows = 0;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->objectName() == QLatin1String("settings")) ++settingsWindows;
        QCOMPARE(settingsWindows, 1);

        // Ctrl+M minimizes the main window once.
        QTest::keyClick(window, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(window->windowStates().testFlag(Qt::WindowMinimized));
        WindowManager::shared().showMainWindow();
        QVERIFY(!window->windowStates().testFlag(Qt::WindowMinimized));
        QVERIFY(window->isVisible());
    }

    void onlyTheExactSettingsArgumentCounts() {
        auto& manager = WindowManager::shared();
        const std::pair<QStringList, bool> table[] = {
            {{"/usr/bin/dovrek", "-settings"}, true},
            {{"/usr/bin/dovrek", "-page", "clean", "-settings"}, true},
            {{"/usr/bin/dovrek", "--settings"}, false},
            {{"/usr/bin/dovrek", "-Settings"}, false},
            {{"/usr/bin/dovrek"}, false},
        };
        for (const auto& [args, opens] : table) {
            manager.setLaunchArguments(args);
            QCOMPARE(manager.opensSettingsAtLaunch(), opens);
        }
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
