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
    /// Scrolls the page so the item is in view, as a user would before pointing at it.
    void reveal(QQuickItem* item) {
        auto* flick = shown("optimizeScroll")->property("contentItem").value<QQuickItem*>();
        if (!flick || !flick->isAncestorOf(item)) return;
        const double y = item->mapToItem(flick, QPointF(0, item->height() / 2)).y();
        const double maxY = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
        const double next = flick->property("contentY").toDouble() + y - flick->height() / 2;
        flick->setProperty("contentY", std::clamp(next, 0.0, maxY));
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        h_ = std::make_unique<OptimizeHarness>();
        h_->installTool("gtk-update-icon-cache"); // present, but no icon theme of the user's to update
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
        QCOMPARE(text("groupCount:caches"), QString("2/3"));
        QVERIFY(!shown("optimizeGroup:memory")); // its one task cannot run here
        // A task that finds nothing to do now: in its group, disabled, with its reason.
        QVERIFY(!shown("taskCheck:iconCache")->isEnabled());
        QCOMPARE(text("taskSubline:iconCache"), QString("Not applicable on this computer"));
        QVERIFY(shown("taskCheck:caches")->isEnabled());
        QCOMPARE(text("memoryPercent"), QString("56%"));
        QCOMPARE(text("pressureBadge"), QString("Pressure 1/4"));
        snap("inspected");
    }

    // The tasks that can never apply here are listed apart with their reasons, with neither a checkbox nor
    // a risk badge, and cannot be chosen: not by a click, not from the keyboard, not by Select All.
    void tasksThatCannotApplyAreListedApart() {
        QVERIFY(shown("optimizeUnavailable"));
        QCOMPARE(text("unavailableHeading"), QString("Not available on this system"));
        const QStringList apart = {"derived",        "dhcp",     "flushMemory", "fontCache", "kextcache",
                                   "launchServices", "metadata", "savedState",  "services"};
        for (const auto& id : apart) {
            auto* row = shown("unavailableTask:" + id);
            QVERIFY2(row, qPrintable(id));
            QVERIFY2(!shown("optimizeTask:" + id), qPrintable(id)); // in no group
            QVERIFY2(!shown("taskCheck:" + id), qPrintable(id));
            QVERIFY(!text("unavailableReason:" + id).isEmpty());
            for (auto* child : row->findChildren<QQuickItem*>())
                QVERIFY2(!QString(child->metaObject()->className()).startsWith("RiskBadge"), qPrintable(id));
        }
        QCOMPARE(text("unavailableReason:kextcache"), QString("Nothing of this kind exists on this system"));
        QCOMPARE(text("unavailableReason:services"), QString("Needs resolvectl, which is not installed"));
        reveal(shown("optimizeUnavailable"));
        snap("unavailable");

        vm_->deselectAll();
        for (const auto& id : apart) {
            auto* row = shown("unavailableTask:" + id);
            reveal(row);
            page_.mouseClick(row);
        }
        QVERIFY(vm_->selected().empty());
        // Tab visits every control of the page once around; none of them belongs to a row listed apart.
        shown("page:optimize")->forceActiveFocus();
        QSet<QQuickItem*> visited;
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(window_, Qt::Key_Tab);
            QQuickItem* focus = window_->activeFocusItem();
            if (!focus || visited.contains(focus)) continue;
            visited.insert(focus);
            for (QQuickItem* up = focus; up; up = up->parentItem())
                QVERIFY2(!up->objectName().startsWith("unavailableTask:"), qPrintable(up->objectName()));
            if (focus->objectName().startsWith("taskCheck:")) QTest::keyClick(window_, Qt::Key_Space);
        }
        QVERIFY(visited.size() > 3);
        for (const auto& id : apart)
            QVERIFY2(!vm_->isSelected(id), qPrintable(id));
        click("selectAll");
        QCOMPARE(vm_->selected(), (std::set<std::string>{"caches", "ql"}));
        vm_->deselectAll();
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
        h_->trash->refuseNames({"appcache"});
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
        h_->trash->refuseNames({});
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

    // A run shows the pulsing mark; a failure shows its heading and its detail, and the button takes the
    // next press at once. Where no release can run here, the button is off with its reason.
    void theFreeButtonRunsAgainAtOnceOrSaysWhyItCannot() {
        auto* button = shown("freeMemoryButton");
        reveal(button);
        QVERIFY(button && button->isEnabled());
        QVERIFY(!shown("freeMemoryUnavailable"));
        const std::size_t before = h_->pendingReleases.size();
        click("freeMemoryButton");
        QTRY_COMPARE(h_->pendingReleases.size(), before + 1);
        auto* mark = shown("memoryFreeAnimation");
        QVERIFY(mark);
        QCOMPARE(mark->size(), QSizeF(28, 16));
        QCOMPARE(text("memoryPhaseText"), QString::fromStdString(L10n::tr("opt.freeMemory.running")));
        snap("memory-running");
        h_->pendingReleases.back()({std::nullopt, "Could not start /usr/sbin/purge"});
        QTRY_COMPARE(text("memoryPhaseText"), QString::fromStdString(L10n::tr("opt.freeMemory.failed")));
        QCOMPARE(text("memoryPhaseDetail"), QString("Could not start /usr/sbin/purge"));
        QVERIFY(!shown("memoryFreeAnimation"));
        QVERIFY(button->isEnabled());
        QCOMPARE(button->property("text").toString(), QString("Free Memory"));
        snap("memory-failed");
        click("freeMemoryButton");
        QTRY_COMPARE(h_->pendingReleases.size(), before + 2);
        QVERIFY(shown("memoryFreeAnimation"));
        h_->pendingReleases.back()({0, {}});
        QTRY_VERIFY(!shown("memoryFreeAnimation"));

        const std::string needsAdmin = L10n::tr("mem.releaseHintNeedsAdmin");
        vm_->setReleaseUnavailable([needsAdmin] { return needsAdmin; });
        QTRY_VERIFY(!button->isEnabled());
        QVERIFY(shown("freeMemoryUnavailable"));
        QCOMPARE(shown("freeMemoryUnavailable")->property("reason").toString(),
                 QString::fromStdString(needsAdmin));
        click("freeMemoryButton");
        QCOMPARE(h_->pendingReleases.size(), before + 2);
        snap("memory-unavailable");
        vm_->setReleaseUnavailable({});
    }
};

QTEST_MAIN(OptimizePageTest)
#include "tst_OptimizePage.moc"
