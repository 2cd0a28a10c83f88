// The settings window offscreen, in dark and light and without a single QML warning: every pane shows;
// the pane to open on follows "debug.settingsPane" exactly; opening the window twice (and a second main
// window) leaves one settings window; and the panes write as they should: the opacity slider stores 0.75
// one step left of 0.8, "Deselect All" stores an empty choice that a restarted model reads back empty,
// the stepper stops at 50, a category's alert settings go to the alert engine and its store, and the user's
// protected paths land in the very setting the safety gate reads. With DOVREK_SCREENSHOT_DIR set, pictures
// of each pane are saved there.

// First, before any Qt header defines the "emit" keyword: the alert engine's change signal has a member of
// that name.
#include "Monitor/AlertEngine.h"
#include "Core/SettingsKeys.h"

#include "QtTestSupport.h"
#include "QuickPageFixture.h"

#include "App/Shell/AppearanceController.h"
#include "App/Home/HomeViewModel.h"
#include "App/Settings/SettingsPaneModel.h"
#include "App/Shell/WindowManager.h"
#include "Core/FSUtil.h"
#include "Platform/fake/FakeLaunchctl.h"
#include "Platform/fake/FakeNotificationSink.h"
#include "Safety/PathSafetyValidator.h"
#include "Safety/ProtectedPathRegistry.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QRegularExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <set>

Q_IMPORT_QML_PLUGIN(NerulPlugin)

using namespace nerul;
using namespace nerul::test;

class SettingsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppModel> app_;
    std::unique_ptr<AlertEngine> alerts_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* main_ = nullptr;
    QQuickWindow* settings_ = nullptr;
    QuickPage page_; ///< the settings window

    QQuickItem* shown(const QString& name, QQuickItem* from = nullptr) {
        return shownItem(from ? from : settings_->contentItem(), name);
    }
    int countShown(const QString& name) { return countShownItems(settings_->contentItem(), name); }
    void click(QQuickItem* item) {
        scrollIntoView(item);
        page_.mouseClick(item);
    }
    // A pane may be taller than the window.
    void scrollIntoView(QQuickItem* item) {
        QVERIFY(item);
        auto* scroll = searchItem(settings_->contentItem(), QStringLiteral("settingsDetail"));
        QVERIFY(scroll);
        auto* flick = scroll->property("contentItem").value<QQuickItem*>();
        if (flick && flick->isAncestorOf(item)) {
            const double y = item->mapToItem(flick, QPointF(0, item->height() / 2)).y();
            const double maxY = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
            const double next = flick->property("contentY").toDouble() + y - flick->height() / 2;
            flick->setProperty("contentY", std::clamp(next, 0.0, maxY));
            QCoreApplication::processEvents();
        }
    }
    void open() {
        WindowManager::shared().openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settings_));
    }
    void closeWindow() {
        settings_->close();
        QTRY_VERIFY(!settings_->isVisible());
    }
    void select(const QString& raw) {
        auto* row = shown("category:" + raw);
        QVERIFY2(row, qPrintable(raw));
        click(row);
        QTRY_VERIFY(shown("pane:" + raw));
    }
    void snap(const QString& name) { page_.snap("settings-" + name); }
    SettingsPaneModel* panes() { return settings_->findChild<SettingsPaneModel*>(); }

    // The badge names this build: the project's version and the commit the build came from, a commit of
    // this source tree, or "unknown" when the tree is no Git work tree.
    static void checkVersionBadge(const QString& badge) {
        const QRegularExpression form(QStringLiteral("^v%1 \\(Build ([0-9a-f]{7,40}|unknown)\\)$")
                                          .arg(QRegularExpression::escape(QStringLiteral(NERUL_VERSION))));
        const auto match = form.match(badge);
        QVERIFY2(match.hasMatch(), qPrintable(badge));
        const QString tree = QDir(QStringLiteral(QT_TESTCASE_SOURCEDIR "/..")).canonicalPath();
        const auto git = [&](const QStringList& args) {
            QProcess p;
            p.start(QStringLiteral("git"), QStringList{"-C", tree} + args);
            const bool ok = p.waitForFinished(30'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            return ok ? std::optional<QString>(QString::fromUtf8(p.readAllStandardOutput()).trimmed()) : std::nullopt;
        };
        const auto top = git({"rev-parse", "--show-toplevel"});
        if (!top || QDir(*top).canonicalPath() != tree) {
            QCOMPARE(match.captured(1), QString("unknown"));
            return;
        }
        QVERIFY2(match.captured(1) != "unknown", "built in a Git work tree");
        QVERIFY2(git({"cat-file", "-e", match.captured(1) + "^{commit}"}), qPrintable(match.captured(1)));
    }

private slots:
    void initTestCase() {
        app_ = std::make_unique<TestAppModel>();
        app_->model->setSystemReduceMotion(true);
        alerts_ = std::make_unique<AlertEngine>(app_->store, std::make_shared<FakeNotificationSink>(), Clock::system());
        SettingsPaneModel::Environment env;
        env.store = app_->store;
        env.alerts = alerts_.get();
        env.homePath = app_->home.path().toStdString();
        env.supportFolder = app_->home.filePath("data/Nerul").toStdString();
        SettingsPaneModel::setEnvironment(env);
        HomeViewModel::setEnvironment({}); // the overview behind the settings shows nothing
        AppearanceController::apply("dark");
        engine_ = std::make_unique<QQmlApplicationEngine>();
        main_ = loadMainWindow(*engine_);
        QVERIFY(main_);
        QVERIFY(QTest::qWaitForWindowExposed(main_));
        settings_ = qobject_cast<QQuickWindow*>(WindowManager::shared().settingsWindow());
        page_ = {settings_, engine_.get()};
        QVERIFY(settings_);
    }
    void cleanupTestCase() {
        engine_.reset();
        SettingsPaneModel::setEnvironment({});
        alerts_.reset();
        app_.reset();
    }
    void init() {
        QTest::failOnWarning(anyWarningButPlatformNoise());
    }

    void everyPaneShowsInDarkAndLight() {
        open();
        QTRY_VERIFY(shown("pane:general"));
        for (const char* appearance : {"dark", "light"}) {
            AppearanceController::apply(appearance);
            for (const char* raw : {"general", "clean", "status", "menuBar", "alerts", "privacy"}) {
                select(raw);
                snap(QString(raw) + "-" + appearance);
            }
        }
        AppearanceController::apply("dark");
        // The protected list and the five privacy cards.
        select("clean");
        QCOMPARE(countShown("protectedLine"), panes()->protectedLines().size());
        select("privacy");
        QCOMPARE(countShown("privacyCard"), 5);
        closeWindow();
    }

    void thePreselectedPaneIsReadExactly_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("pane");
        QTest::newRow("none") << QString() << "general";
        QTest::newRow("alerts") << "alerts" << "alerts";
        QTest::newRow("menuBar") << "menuBar" << "menuBar";
        QTest::newRow("title key's spelling") << "menubar" << "general";
        QTest::newRow("wrong case") << "General" << "general";
    }
    void thePreselectedPaneIsReadExactly() {
        QFETCH(QString, stored);
        QFETCH(QString, pane);
        if (stored.isNull())
            app_->store->remove(Settings::debugSettingsPane.key());
        else
            app_->store->set(Settings::debugSettingsPane.key(), stored.toStdString());
        open();
        QTRY_VERIFY(shown("pane:" + pane));
        closeWindow();
        app_->store->remove(Settings::debugSettingsPane.key());
    }

    void openingTwiceGivesOneWindow() {
        open();
        WindowManager::shared().openSettingsWindow();
        NotificationCenter::shared().post(Notifications::openSettings);
        QCoreApplication::processEvents();
        // A second main window makes no settings window of its own: the first one is brought forward.
        QQmlApplicationEngine second;
        QQuickWindow* secondMain = loadMainWindow(second);
        QVERIFY(secondMain);
        WindowManager::shared().openSettingsWindow();
        QCOMPARE(WindowManager::shared().settingsWindow(), settings_);
        int visibleSettings = 0;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->objectName() == QLatin1String("settings") && w->isVisible()) ++visibleSettings;
        QCOMPARE(visibleSettings, 1);
        // The second main window goes with its engine at the end of this test; the first is the main one again.
        WindowManager::shared().attach(main_);
        // Return closes it (outside a text field), like Done.
        settings_->requestActivate();
        QTest::keyClick(settings_, Qt::Key_Return);
        QTRY_VERIFY(!settings_->isVisible());
    }

    void generalPaneWrites() {
        open();
        QTRY_VERIFY(shown("pane:general"));
        QVERIFY(!shown("opacitySlider"));
        app_->model->set(Settings::enableDesktopWidget, true);
        QTRY_VERIFY(shown("opacitySlider"));
        QCOMPARE(shown("opacityText")->property("text").toString(), QString("80%"));
        // One step left, as a slider moves: the stored value is 0.75 exactly.
        auto* slider = shown("opacitySlider");
        QVERIFY(QMetaObject::invokeMethod(slider, "decrease"));
        QVERIFY(QMetaObject::invokeMethod(slider, "moved"));
        QCOMPARE(app_->store->doubleValue(Settings::desktopWidgetOpacity.key()), 0.75);
        QTRY_COMPARE(shown("opacityText")->property("text").toString(), QString("75%"));
        click(shown("segment:fahrenheit", shown("unitPicker")));
        QTRY_COMPARE(app_->store->stringValue(Settings::temperatureUnit.key()), std::optional<std::string>("fahrenheit"));
        checkVersionBadge(shown("versionBadge")->property("text").toString());
        app_->model->set(Settings::enableDesktopWidget, false);
        closeWindow();
    }

    void statusPaneStepsWithinRange() {
        open();
        select("status");
        click(shown("segment:5", shown("refreshPicker")));
        QTRY_COMPARE(app_->model->value(Settings::refreshIntervalSec), 5);
        app_->model->set(Settings::batteryCare, true);
        QTRY_VERIFY(shown("batteryStepper"));
        for (int i = 0; i < 7; ++i)
            QVERIFY(QMetaObject::invokeMethod(shown("stepUp", shown("batteryStepper")), "clicked"));
        QCOMPARE(app_->model->value(Settings::batteryCareThreshold), 50);
        app_->model->set(Settings::airpodsThreshold, 35);
        QTRY_VERIFY(countShown("settingTitle") > 0);
        app_->model->set(Settings::batteryCare, false);
        closeWindow();
    }

    void menuBarPaneKeepsAnEmptyChoice() {
        open();
        select("menuBar");
        click(shown("recommendedMetrics"));
        QTRY_COMPARE(countShown("previewCell"), 7);
        click(shown("metricSwitch:battery"));
        QTRY_COMPARE(app_->store->stringValue(Settings::menuBarMetric.key()),
                     std::optional<std::string>("cpu,gpu,memory,disk,temperature,fan,network,battery"));
        click(shown("deselectAllMetrics"));
        QTRY_COMPARE(countShown("previewCell"), 0);
        // The empty choice survives a restart of the model.
        AppModel::Environment env;
        env.store = app_->store;
        env.homePath = app_->home.path().toStdString();
        env.launchctl = std::make_shared<FakeLaunchctl>();
        QCOMPARE(AppModel(std::move(env)).value(Settings::menuBarMetric), std::vector<std::string>{});
        closeWindow();
    }

    void alertsPaneWritesTheEngine() {
        alerts_->setGlobalEnabled(false);
        open();
        select("alerts");
        QVERIFY(!shown("alertBlock:cpu"));
        click(shown("alertsSwitch"));
        QTRY_VERIFY(shown("alertBlock:gpu"));
        QVERIFY(alerts_->isGlobalEnabled());
        QCOMPARE(app_->store->boolValue(Settings::alertGlobalEnabled.key()), true);
        // Only the battery block carries the note; the temperature reads in °C.
        QVERIFY(shown("alertNote", shown("alertBlock:battery")));
        QVERIFY(!shown("alertNote", shown("alertBlock:cpu")));
        QCOMPARE(shown("thresholdText", shown("alertBlock:temperature"))->property("text").toString(), QString("85°C"));
        panes()->setAlert("battery", "threshold", 3.7); // below the range: snapped to 5
        panes()->setAlert("cpu", "cooldown", 30);
        panes()->setAlert("cpu", "cooldown", 7); // not offered: ignored
        panes()->setAlert("memory", "channel", "off");
        QCOMPARE(alerts_->configs().at(AlertCategory::battery).threshold, 5.0);
        QCOMPARE(alerts_->configs().at(AlertCategory::cpu).cooldownMinutes, 30);
        QCOMPARE(alerts_->configs().at(AlertCategory::memory).channel, NotificationChannel::off);
        // A channel that reaches the tray says beside it how a tray alert is shown; the others say nothing.
        const QString note =
            QStringLiteral("Tray alerts show on the tray icon and at the top of its panel for 8 "
                           "seconds. Where no tray shows the icon, they are sent as desktop "
                           "notifications instead.");
        QTRY_VERIFY(!shown("channelNote", shown("alertBlock:memory")));
        QCOMPARE(shown("channelNoteText", shown("alertBlock:gpu"))->property("text").toString(), note);
        const std::pair<const char*, bool> channels[] = {
            {"system", false}, {"menuBar", true}, {"both", true}};
        for (const auto& [channel, noted] : channels) {
            panes()->setAlert("gpu", "channel", channel);
            QTRY_COMPARE(bool(shown("channelNote", shown("alertBlock:gpu"))), noted);
        }
        const auto bytes = app_->store->dataValue(Settings::alertConfigs.key()).value_or(std::vector<std::uint8_t>{});
        const auto stored = AlertEngine::decodeConfigs(std::string(bytes.begin(), bytes.end()));
        QVERIFY(stored);
        QCOMPARE(stored->at(AlertCategory::cpu).cooldownMinutes, 30);
        QTRY_COMPARE(shown("thresholdText", shown("alertBlock:battery"))->property("text").toString(), QString("5%"));
        click(shown("alertEnabled", shown("alertBlock:cpu")));
        QTRY_VERIFY(!alerts_->configs().at(AlertCategory::cpu).enabled);
        closeWindow();
    }

    // A threshold slider answers as a slider does: the handle stays under the pointer through a drag,
    // each value it passes reaching the engine, and each arrow press moves one step, the slider keeping
    // the keyboard focus throughout.
    void alertSliderFollowsThePointerAndTheKeys() {
        alerts_->setGlobalEnabled(true);
        panes()->setAlert("cpu", "enabled", true);
        panes()->setAlert("cpu", "threshold", 50);
        open();
        select("alerts");
        QTRY_VERIFY(shown("thresholdSlider", shown("alertBlock:cpu")));
        QPointer<QQuickItem> slider(shown("thresholdSlider", shown("alertBlock:cpu")));
        scrollIntoView(slider);
        QCOMPARE(slider->property("value").toDouble(), 50.0);
        auto* handle = slider->property("handle").value<QQuickItem*>();
        QVERIFY(handle);
        const double from = slider->property("from").toDouble();
        const double to = slider->property("to").toDouble();
        const double left = slider->property("leftPadding").toDouble() + handle->width() / 2;
        const double span = slider->property("availableWidth").toDouble() - handle->width();
        // The value under a point of the track, to the slider's whole steps.
        const auto valueAt = [&](double x) {
            return std::round(from + (to - from) * std::clamp((x - left) / span, 0.0, 1.0));
        };
        const double y = slider->height() / 2;
        const QPointF start(handle->x() + handle->width() / 2, y);
        const auto scene = [&](double x) { return slider->mapToScene(QPointF(x, y)).toPoint(); };
        QTest::mousePress(settings_, Qt::LeftButton, {}, scene(start.x()));
        for (int dx = 10; dx <= 100; dx += 10) {
            QTest::mouseMove(settings_, scene(start.x() + dx));
            QVERIFY2(slider, "the slider was made anew during the drag");
            QCOMPARE(slider->property("value").toDouble(), valueAt(start.x() + dx));
        }
        QTest::mouseRelease(settings_, Qt::LeftButton, {}, scene(start.x() + 100));
        const double dragged = valueAt(start.x() + 100);
        QVERIFY2(dragged >= 60, qPrintable(QString::number(dragged))); // 100 px is more than a few steps
        QTRY_COMPARE(alerts_->configs().at(AlertCategory::cpu).threshold, dragged);
        QCOMPARE(shown("thresholdText", shown("alertBlock:cpu"))->property("text").toString(),
                 QString::number(dragged) + "%");

        slider->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(slider->hasActiveFocus());
        for (int press = 1; press <= 3; ++press) {
            QTest::keyClick(settings_, Qt::Key_Left);
            QVERIFY(slider);
            QVERIFY(slider->hasActiveFocus());
            QCOMPARE(alerts_->configs().at(AlertCategory::cpu).threshold, dragged - press);
        }
        QCOMPARE(slider->property("value").toDouble(), dragged - 3);
        panes()->setAlert("cpu", "threshold", 90);
        closeWindow();
    }

    void cleanPaneEditsTheGatesList() {
        open();
        select("clean");
        auto* field = shown("protectedPathField");
        QVERIFY(field);
        field->setProperty("text", "~/Projects/keep/");
        click(shown("addProtectedPath"));
        const std::string expected = app_->home.path().toStdString() + "/Projects/keep";
        QTRY_COMPARE(ProtectedPathRegistry::userProtectedPaths(*app_->store), std::vector<std::string>{expected});
        QTRY_COMPARE(countShown("userProtectedPath"), 1);
        field->setProperty("text", "relative/path");
        click(shown("addProtectedPath"));
        QTRY_VERIFY(shown("protectedPathError"));
        QCOMPARE(ProtectedPathRegistry::userProtectedPaths(*app_->store).size(), std::size_t(1));
        click(shown("removeProtectedPath", shown("userProtectedPath")));
        QTRY_COMPARE(countShown("userProtectedPath"), 0);
        QVERIFY(ProtectedPathRegistry::userProtectedPaths(*app_->store).empty());
        click(shown("segment:true", shown("deleteModePicker")));
        QTRY_COMPARE(app_->store->boolValue(Settings::directDelete.key()), true);
        closeWindow();
    }

    // The protected list is read from the gate: every line names a folder the gate refuses by a rule of its
    // own, and every folder it refuses by itself is listed: this system's sensitive folders always, the
    // other system's places (made here in the home) where this computer has them. The user's folders are
    // refused too.
    void theProtectedListIsWhatTheGateRefuses() {
        const std::string home = app_->home.path().toStdString();
        QDir dir(app_->home.path());
        for (const auto& c : ProtectedPathRegistry::protectedCategories())
            QVERIFY(dir.mkpath(QString::fromStdString(c)) &&
                    dir.mkpath(QString::fromStdString("Library/" + c)));
        QVERIFY(dir.mkpath("Library/Keychains") && dir.mkpath("Library/Application Support/LM Studio"));
        open();
        select("clean");
        const auto items = shownItems(settings_->contentItem(), QStringLiteral("protectedLine"));
        QVERIFY(!items.isEmpty());
        const PathSafetyValidator gate(home, SafetyScope::clean, app_->store);
        std::set<std::string> listed;
        for (auto* item : items) {
            const QString line = item->property("text").toString();
            QVERIFY2(line.startsWith(QStringLiteral("• ")), qPrintable(line));
            std::string path = line.mid(2).toStdString();
            if (path == "~" || path.starts_with("~/")) path = home + path.substr(1);
            const SafetyVerdict verdict = gate.evaluate(path);
            QVERIFY2(!verdict.allow && verdict.detail != "outside-user-domain", path.c_str());
            listed.insert(PathSafetyValidator::canonicalPath(path));
        }
        std::vector<std::string> builtIn;
        for (const auto& root : ProtectedPathRegistry::protectedRoots())
            if (FSUtil::itemExists(root)) builtIn.push_back(root);
        for (const auto& c : ProtectedPathRegistry::protectedCategories())
            builtIn.insert(builtIn.end(), {home + "/" + c, home + "/Library/" + c});
        const auto twins = ProtectedPathRegistry::ProtectedTwins::of(home, {});
        builtIn.insert(builtIn.end(), twins.roots.begin(), twins.roots.end());
        for (const auto& apps : twins.perApplicationHomes)
            builtIn.insert(builtIn.end(), {apps + "/*/data", apps + "/*/config"});
        for (const auto* list :
             {&ProtectedPathRegistry::aiModelRoots(), &ProtectedPathRegistry::aiSessionRoots()})
            for (const auto& r : *list)
                builtIn.push_back(home + "/" + r);
        for (const auto& path : builtIn)
            QVERIFY2(listed.count(PathSafetyValidator::canonicalPath(path)), path.c_str());

        shown("protectedPathField")->setProperty("text", "~/Projects/mine");
        click(shown("addProtectedPath"));
        QTRY_COMPARE(countShown("userProtectedPath"), 1);
        QCOMPARE(gate.evaluate(home + "/Projects/mine/notes.txt").reason, ProtectReason::protectedRule);
        click(shown("removeProtectedPath", shown("userProtectedPath")));
        QTRY_COMPARE(countShown("userProtectedPath"), 0);
        closeWindow();
        QVERIFY(QDir(app_->home.filePath("Library")).removeRecursively());
        for (const auto& c : ProtectedPathRegistry::protectedCategories())
            QVERIFY(QDir(app_->home.filePath(QString::fromStdString(c))).removeRecursively());
    }

    // The list of panes is reached by Tab and shows the focus ring on its current row; the arrows move
    // through it and choose the pane they land on; Return and Space choose the pane there without closing
    // the window; Tab goes on into the pane, and a control below the fold is scrolled into view.
    void thePaneListTakesTheKeyboard() {
        open();
        QTRY_VERIFY(shown("pane:general"));
        settings_->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(settings_));
        auto* list = shown("settingsSidebar");
        QVERIFY(list);
        QVERIFY(!list->hasActiveFocus());
        for (int i = 0; i < 80 && !list->hasActiveFocus(); ++i)
            QTest::keyClick(settings_, Qt::Key_Tab);
        QVERIFY(list->hasActiveFocus());
        const auto ringOn = [&](const char* raw) {
            auto* ring = searchItem(shown(QStringLiteral("category:") + raw), QStringLiteral("categoryFocusRing"));
            return ring && ring->isVisible();
        };
        QVERIFY(ringOn("general"));
        snap("pane-list-focus");

        QTest::keyClick(settings_, Qt::Key_Down);
        QTRY_VERIFY(shown("pane:clean"));
        QVERIFY(ringOn("clean") && !ringOn("general"));
        QTest::keyClick(settings_, Qt::Key_Down);
        QTRY_VERIFY(shown("pane:status"));
        QTest::keyClick(settings_, Qt::Key_Up);
        QTRY_VERIFY(shown("pane:clean"));
        for (const auto key : {Qt::Key_Return, Qt::Key_Space}) {
            QTest::keyClick(settings_, key);
            QVERIFY(settings_->isVisible());
            QVERIFY(shown("pane:clean"));
        }

        // Out of the list into the pane, and back.
        QTest::keyClick(settings_, Qt::Key_Tab);
        QTRY_VERIFY(!list->hasActiveFocus());
        QVERIFY(!ringOn("clean"));
        QTest::keyClick(settings_, Qt::Key_Backtab);
        QTRY_VERIFY(list->hasActiveFocus());

        // The general pane is taller than its column: its last control, reached by the keyboard, comes
        // into view.
        select("general");
        auto* flick = shown("settingsDetail")->property("contentItem").value<QQuickItem*>();
        QVERIFY(flick);
        flick->setProperty("contentY", 0);
        QCoreApplication::processEvents();
        const auto rectOf = [&](QQuickItem* item) {
            return item->mapRectToItem(flick, QRectF(0, 0, item->width(), item->height()));
        };
        QQuickItem* last = nullptr;
        for (auto* item : shown("pane:general")->findChildren<QQuickItem*>())
            if (item->isVisible() && item->activeFocusOnTab() && (!last || rectOf(item).bottom() > rectOf(last).bottom()))
                last = item;
        QVERIFY(last);
        const auto inView = [&] { return rectOf(last).top() >= 0 && rectOf(last).bottom() <= flick->height(); };
        QVERIFY(!inView());
        last->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(inView());
        QVERIFY(flick->property("contentY").toDouble() > 0);
        closeWindow();
    }

    // In Arabic the settings window is mirrored like the main window: the list of panes on the right.
    void arabicMirrorsTheWindow() {
        app_->model->set(Settings::appLanguage, "ar");
        open();
        QTRY_VERIFY(shown("pane:general"));
        auto* list = shown("settingsSidebar");
        QVERIFY(list);
        QTRY_VERIFY(list->mapToScene({0, 0}).x() > settings_->width() / 2);
        QVERIFY(shown("settingsDone")->mapToScene({0, 0}).x() < settings_->width() / 2);
        snap("arabic");
        closeWindow();
        app_->model->set(Settings::appLanguage, "en");
        open();
        QTRY_VERIFY(shown("settingsSidebar")->mapToScene({0, 0}).x() < settings_->width() / 2);
        closeWindow();
    }
};

QTEST_MAIN(SettingsWindowTest)
#include "tst_SettingsWindow.moc"
