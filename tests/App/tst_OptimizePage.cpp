// The optimize page in the main window on a fixture machine, offscreen and without a single QML warning:
// the placeholder rows while inspecting, the groups with their counts, a row that does not apply, the
// explanation panel, Select All, Run Selected from the keyboard, the results and the memory card, in dark
// and light. With DOVREK_SCREENSHOT_DIR set, pictures of the page are saved there.

#include "OptimizeTestSupport.h"
#include "QtTestSupport.h"
#include "QuickPageFixture.h"

#include "App/Shell/AppModel.h"
#include "App/Shell/AppearanceController.h"
#include "Core/L10n.h"
#include "Platform/fake/FakeLaunchctl.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <algorithm>

Q_IMPORT_QML_PLUGIN(NerulPlugin)

using namespace nerul;
using namespace nerul::test;

class OptimizePageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OptimizeHarness> h_;
    OptimizeViewModel* vm_ = nullptr;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;

    QuickPage page_;

    QQuickItem* shown(const QString& name) { return page_.shown(name); }
    QString text(const QString& name) { return page_.text(name); }
    void click(const QString& name) {
        auto* item = shown(name);
        QVERIFY2(item, qPrintable(name));
        page_.mouseClick(item);
    }
    void snap(const char* name) { page_.snap(QStringLiteral("optimize-") + name); }

private slots:
    void initTestCase() {
        h_ = std::make_unique<OptimizeHarness>();
        MemoryReading r;
        r.totalBytes = 16ULL << 30;
        r.usedBytes = 9ULL << 30;
        r.pressureLevel = 1;
        h_->memory->reading.set(r);
        AppModel::Environment env;
        env.store = h_->settings;
        env.arguments = {"/usr/bin/dovrek", "-page", "optimize"};
        env.homePath = h_->home;
        env.launchctl = std::make_shared<FakeLaunchctl>();
        model_ = std::make_unique<AppModel>(std::move(env));
        AppModel::setShared(model_.get());
        vm_ = h_->vm.release();
        model_->setOptimizeViewModel(vm_);
        model_->setSystemReduceMotion(true);
        AppearanceController::apply("dark");
        engine_ = std::make_unique<QQmlApplicationEngine>();
        QVERIFY(page_.loadMain(*engine_));
        window_ = page_.window;
    }
    void cleanupTestCase() {
        engine_.reset();
        AppModel::setShared(nullptr);
        model_.reset();
        h_.reset();
    }
    void init() {
        QTest::failOnWarning(test::anyWarningButPlatformNoise());
    }

    void inspectionFillsTheGroups() {
        // The page inspected on appearing; before the worker answers, the placeholders show.
        QTRY_VERIFY(shown("page:optimize"));
        if (vm_->taskCount() == 0) QVERIFY(shown("optimizePlaceholders"));
        QTRY_VERIFY(!vm_->inspecting());
        QTRY_VERIFY(shown("optimizeGroup:caches"));
        QVERIFY(!shown("optimizePlaceholders"));
        QCOMPARE(text("groupCount:caches"), QString("2/5"));
        QCOMPARE(text("groupCount:memory"), QString("0/1"));
        // A task that does not apply: disabled, with its reason.
        QVERIFY(!shown("taskCheck:savedState")->isEnabled());
        QCOMPARE(text("taskSubline:savedState"), QString("Not applicable on this computer"));
        QVERIFY(shown("taskCheck:caches")->isEnabled());
        QCOMPARE(text("memoryPercent"), QString("56%"));
        QCOMPARE(text("pressureBadge"), QString("Pressure 1/4"));
        snap("inspected");
    }

    void infoPanelOpensAndMoves() {
        QVERIFY(!shown("taskDetail:caches"));
        click("taskInfo:caches");
        QTRY_VERIFY(shown("taskDetail:caches"));
        click("taskInfo:ql");
        QTRY_VERIFY(shown("taskDetail:ql"));
        QVERIFY(!shown("taskDetail:caches"));
        snap("detail");
        click("taskInfo:ql");
        QTRY_VERIFY(!shown("taskDetail:ql"));
    }

    void selectAndRunFromTheKeyboard() {
        QVERIFY(!shown("runSelected")->isEnabled());
        QCOMPARE(text("selectionCount"), QString("0 items"));
        click("selectAll");
        QCOMPARE(text("selectionCount"), QString("2 items"));
        QVERIFY(shown("runSelected")->isEnabled());
        shown("page:optimize")->forceActiveFocus();
        QTest::keyClick(window_, Qt::Key_Return);
        QTRY_VERIFY(!vm_->running());
        QTRY_VERIFY(shown("optimizeResults"));
        QCOMPARE(vm_->results().size(), size_t(2));
        QTRY_VERIFY(!vm_->inspecting());
        // The report names the task as its row does, never by its internal id.
        for (const auto& r : vm_->results()) {
            const auto& tasks = vm_->tasks();
            const auto task =
                std::find_if(tasks.begin(), tasks.end(), [&](const auto& t) { return t.id == r.taskID; });
            QVERIFY2(task != tasks.end(), r.taskID.c_str());
            const QString shownTitle = text("resultTitle:" + QString::fromStdString(r.taskID));
            QCOMPARE(shownTitle, QString::fromStdString(task->title));
            QVERIFY(shownTitle != QString::fromStdString(r.taskID));
        }
        snap("results");
        AppearanceController::apply("light");
        QCoreApplication::processEvents();
        snap("results-light");
        AppearanceController::apply("dark");
    }

    // A folder task whose removals the Trash refused shows as failed, with the reason, never as done.
    void aFailedTaskShowsItsReason() {
        h_->write("home/.cache/appcache/x");
        *h_->refusedNames = {"appcache"};
        vm_->inspectAll();
        QTRY_VERIFY(!vm_->inspecting());
        QTRY_VERIFY(shown("taskCheck:caches"));
        vm_->deselectAll();
        vm_->select("caches", true);
        click("runSelected");
        QTRY_VERIFY(!vm_->running());
        QTRY_VERIFY(!vm_->inspecting());
        QTRY_VERIFY(shown("resultSymbol:caches"));
        QCOMPARE(shown("resultSymbol:caches")->property("name").toString(), QString("xmark.circle"));
        QCOMPARE(text("resultMessage:caches"),
                 QString("0 items, 0 Skipped, 1 Failed \u2014 Operation failed: Permission denied"));
        QVERIFY(QFile::exists(h_->root.path() + "/home/.cache/appcache/x"));
        snap("failed-task");
        h_->refusedNames->clear();
        vm_->deselectAll();
    }

    // The memory card refreshes only while its window is on screen: hidden to the tray it costs nothing.
    void memoryRefreshStopsWhileTheWindowIsHidden() {
        auto* refresh = shown("page:optimize")->findChild<QObject*>("memoryRefresh");
        QVERIFY(refresh);
        QVERIFY(refresh->property("running").toBool());
        QVERIFY(vm_->shown());
        window_->hide();
        QTRY_VERIFY(!refresh->property("running").toBool());
        QVERIFY(!vm_->shown()); // nor do the last-run texts and the cooldown tick
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        QTRY_VERIFY(refresh->property("running").toBool());
        QVERIFY(vm_->shown());
    }

    // A failed release names its reason, and the button stays off, counting down, until the pause is over.
    void theFreeButtonWaitsOutTheCooldown() {
        std::optional<double> releasedAt;
        vm_->setReleaseCooldown([&] {
            return releasedAt ? std::max(0.0, 60 - (h_->clock->uptime() - *releasedAt)) : 0.0;
        });
        auto* button = shown("freeMemoryButton");
        QVERIFY(button && button->isEnabled());
        click("freeMemoryButton");
        releasedAt = h_->clock->uptime();
        QTRY_COMPARE(h_->pendingReleases.size(), size_t(1));
        const std::string reason = L10n::tr("mem.releaseNeedsAdmin");
        h_->pendingReleases[0]({std::nullopt, reason});
        QTRY_COMPARE(text("memoryPhaseText"), QString::fromStdString(reason));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->property("text").toString(), QString("Available in 60s"));
        snap("memory-cooldown");
        h_->clock->advance(30);
        QTRY_COMPARE(button->property("text").toString(), QString("Available in 30s"));
        h_->clock->advance(30);
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(button->property("text").toString(), QString("Free Memory"));
        vm_->setReleaseCooldown({});
    }
};

QTEST_MAIN(OptimizePageTest)
#include "tst_OptimizePage.moc"
