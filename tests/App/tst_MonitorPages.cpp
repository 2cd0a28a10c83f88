// The status page and its memory, network and processes pages in the main window, fed by a metric engine on
// fake sources, offscreen and without a single QML warning, in dark and light: the cards, the per-core card,
// the process table with its sort, the quit alert and the force dialog, each detail page with its table,
// the connections sheet from a scripted lsof listing, and back with Escape. With DOVREK_SCREENSHOT_DIR set,
// pictures of every page and sheet are saved there.

#include "../Monitor/FakeSamplers.h"
#include "../Monitor/MetricTestSupport.h"
#include "Monitor/ProcessController.h"
#include "MonitorTestSupport.h"

#include "App/Shell/AppearanceController.h"
#include "App/Shell/QtMainQueue.h"
#include "Core/L10n.h"
#include "App/Monitor/MonitorViewModel.h"
#include "App/Desktop/VolumeEjector.h"
#include "App/Desktop/WindowActivator.h"
#include "Monitor/MetricEngine.h"
#include "Platform/fake/FakeProcessControl.h"
#include "Platform/fake/FakeProcessTable.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "QtTestSupport.h"
#include "QuickPageFixture.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(NerulPlugin)

using namespace nerul;

namespace {

class FakeEjector final : public VolumeEjector {
public:
    std::vector<std::string> ejected;
    Expected<void, std::string> eject(const std::string& mountPoint) override {
        ejected.push_back(mountPoint);
        return {};
    }
};

class FakeActivator final : public WindowActivator {
public:
    bool canActivate(std::int32_t pid) override { return pid == 2001; }
    bool activate(std::int32_t pid) override { return pid == 2001; }
};

MountedVolume volume(std::string path, std::string name, double usedShare, bool removable, bool internal) {
    VolumeResources r;
    r.name = std::move(name);
    r.isRemovable = removable;
    r.isInternal = internal;
    r.isLocal = true;
    r.totalCapacity = 500'000'000'000;
    r.availableCapacityForImportantUsage = std::int64_t(500'000'000'000 * (1 - usedShare));
    return {std::move(path), r};
}

} // namespace

class MonitorPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestAppModel> app_;
    std::shared_ptr<test::GateClock> clock_ = std::make_shared<test::GateClock>();
    std::unique_ptr<MetricEngine> engine_;
    std::unique_ptr<ProcessActionCenter> actions_;
    std::shared_ptr<FakeProcessSampler> processes_ = std::make_shared<FakeProcessSampler>();
    std::shared_ptr<FakeProcessTable> table_ = std::make_shared<FakeProcessTable>();
    std::shared_ptr<FakeProcessControl> control_ = std::make_shared<FakeProcessControl>(table_);
    std::vector<ProcessRecord> processList_;
    std::vector<ProcessNetworkRecord> networkRecords_;
    std::shared_ptr<FakeProcessNetworkSampler> processNetwork_;
    /// Memory release.
    test::FakeMonitorServices fakes_;
    std::shared_ptr<ScriptedToolRunner> runner_ = std::make_shared<ScriptedToolRunner>();
    std::unique_ptr<QQmlApplicationEngine> qml_;
    QQuickWindow* window_ = nullptr;

    test::QuickPage page_;

    QQuickItem* shown(const QString& name) { return page_.shown(name); }
    MonitorViewModel* vmOf(const QString& page) {
        auto* item = shown(page);
        return item ? item->findChild<MonitorViewModel*>() : nullptr;
    }
    QString text(const QString& name) { return page_.text(name); }
    void click(const QString& name) {
        auto* item = shown(name);
        QVERIFY2(item, qPrintable(name));
        page_.mouseClick(item);
    }
    void snap(const QString& name) { page_.snap("monitor-" + name); }
    /// Hands the engine a new process list and lets it run until it has read it and the status page has it.
    void nextProcessPass(std::vector<ProcessRecord> list, MonitorViewModel* vm) {
        processes_->records.set(std::move(list));
        const int before = processes_->records.calls();
        while (processes_->records.calls() == before)
            ticks(1);
        const int revision = vm->revision();
        QTRY_VERIFY(vm->revision() > revision);
    }
    /// Scrolls the status page until `name` is on screen; that item.
    QQuickItem* onScreen(const QString& name) {
        QQuickItem* flick = nullptr;
        for (auto* item : shown("statusPage")->findChildren<QQuickItem*>())
            if (!flick && item->inherits("QQuickFlickable")) flick = item;
        auto* item = shown(name);
        if (!flick || !item) return item;
        const qreal top = item->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp<qreal>(top - flick->height() / 2, 0, most));
        (void)QTest::qWaitFor([&] { return shown(name) != nullptr; });
        return shown(name);
    }
    /// Whether the engine's control was asked for `call` ("stop 2002").
    bool called(const std::string& call) const {
        return std::find(control_->calls.begin(), control_->calls.end(), call) != control_->calls.end();
    }
    /// Lets the engine run `n` more ticks.
    void ticks(int n) {
        const auto before = clock_->requested().size();
        clock_->allow(n);
        clock_->awaitWaits(before + std::size_t(n));
    }

private slots:
    void initTestCase() {
        app_ = std::make_unique<test::TestAppModel>(std::vector<std::string>{"/usr/bin/dovrek", "-page", "status"});
        app_->model->setSystemReduceMotion(true);

        auto cpu = std::make_shared<FakeProcessorStats>();
        cpu->count.set(8);
        cpu->active.set(8);
        cpu->ticks.queue(std::vector<ProcessorTicks>(8, {100, 0, 100, 800}));
        cpu->ticks.set(std::vector<ProcessorTicks>{{900, 0, 300, 900}, {200, 0, 100, 1000}, {400, 0, 200, 900}, {150, 0, 50, 1100},
                                                   {950, 0, 100, 850}, {500, 0, 120, 900}, {300, 0, 100, 1000}, {120, 0, 80, 1100}});
        auto memory = std::make_shared<FakeMemoryStats>();
        memory->reading.set(MemoryReading{9ULL << 30, 3ULL << 30, 512ULL << 20, 16ULL << 30, (1ULL << 30) + 1, 2});
        auto volumes = std::make_shared<FakeVolumeStats>();
        volumes->volumes.set({volume("/", "System", 0.62, false, true), volume("/media/me/STICK", "STICK", 0.95, true, false)});
        auto network = std::make_shared<FakeNetworkStats>();
        network->list.set(std::vector<InterfaceCounters>{{"eth0", false, 1'000'000, 200'000}});

        auto processes = processes_;
        std::vector<ProcessRecord> list;
        list.push_back({2001, "Firefox", 42.5, 1800, "alice", "/usr/lib/firefox/firefox", 10});
        list.push_back({2002, "code", 17.0, 900, "alice", "/usr/share/code/code", 11});
        list.push_back({1, "systemd", 0.3, 12, "root", "/usr/lib/systemd/systemd", 1});
        for (int i = 0; i < 70; ++i)
            list.push_back({3000 + i, "worker-" + std::to_string(i), 5.0 - i * 0.05, 40.0 + i, "alice", "/usr/bin/worker", 20});
        processes->records.set(list);
        processList_ = list;
        auto processMemory = std::make_shared<FakeProcessMemorySampler>();
        processMemory->records.set({{2001, "Firefox", "/usr/lib/firefox/firefox", 1800ULL << 20, 1700ULL << 20, 96.0 * 1048576, true, 10},
                                    {2002, "code", "/usr/share/code/code", 900ULL << 20, 0, std::nullopt, false, 11},
                                    {1, "systemd", "/usr/lib/systemd/systemd", 12ULL << 20, 8ULL << 20, 0.0, false, 1}});
        auto processNetwork = std::make_shared<FakeProcessNetworkSampler>();
        networkRecords_ = {{2001, "firefox", 250'000, 12'000, 90'000'000, 4'000'000, true, 10},
                           {2002, "code", 1, 0, 3'400'000, 0, true, 11},
                           {3000, "worker-0", 0, 0, 0, 0, true, 20}};
        processNetwork->records.set(networkRecords_);
        processNetwork_ = processNetwork;
        MetricEngine::Sources s;
        s.processor = cpu;
        s.memory = memory;
        s.volumes = volumes;
        s.network = network;
        s.processes = processes;
        s.processMemory = processMemory;
        s.processNetwork = processNetwork;
        s.clock = clock_;
        s.settings = app_->store;
        engine_ = std::make_unique<MetricEngine>(s);
        engine_->start(); // the application's own start
        clock_->awaitWaits(1);
        ticks(4);

        runner_->answer("/usr/sbin/lsof",
                        "COMMAND   PID  USER  FD  TYPE DEVICE SIZE/OFF NODE NAME\n"
                        "firefox  2001 alice  40u IPv4 1234 0t0 TCP 10.0.0.2:51000->93.184.216.34:443 (ESTABLISHED)\n"
                        "firefox  2001 alice  41u IPv6 1235 0t0 TCP [::1]:6000 (LISTEN)\n"
                        "firefox  2001 alice  42u IPv4 1236 0t0 UDP *:5353\n");
        auto table = table_;
        table->setUser(1000, "alice");
        table->add(2002, "code", 0, 0, 1000, "/usr/share/code/code", 11);
        for (int i = 0; i < 70; ++i)
            table->add(3000 + i, "worker-" + std::to_string(i), 0, 0, 1000, "/usr/bin/worker", 20);
        actions_ = std::make_unique<ProcessActionCenter>(ProcessController(table, control_, clock_));
        MonitorViewModel::Services services = fakes_.services(engine_.get());
        services.actions = actions_.get();
        services.table = table;
        services.runner = runner_;
        services.ejector = std::make_shared<FakeEjector>();
        services.activator = std::make_shared<FakeActivator>();
        MonitorViewModel::setServices(services);

        AppearanceController::apply("dark");
        qml_ = std::make_unique<QQmlApplicationEngine>();
        window_ = test::loadMainWindow(*qml_);
        QVERIFY(window_);
        page_ = {window_, qml_.get()};
        window_->resize(1180, 900);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_)); // the pages follow the engine only then
    }
    void cleanupTestCase() {
        qml_.reset();
        MonitorViewModel::setServices({});
        engine_->stop();
        engine_.reset();
    }
    void init() {
        QTest::failOnWarning(test::anyWarningButPlatformNoise());
    }

    void statusPage_data() {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }
    void statusPage() {
        QFETCH(QString, scheme);
        AppearanceController::apply(scheme);
        QTRY_VERIFY(shown("statusPage"));
        auto* vm = vmOf("statusPage");
        QVERIFY(vm);
        QCOMPARE(engine_->refCount(), 2); // the application's start and the page's
        ticks(1); // the engine reads the process lists from the first tick after the page asked for them
        QTRY_COMPARE(vm->rows()->count(), 60);
        QTRY_VERIFY(shown("processRow:2001"));
        QCOMPARE(vm->rows()->get(0).value("pid").toInt(), 2001); // memory, largest first
        // Rows far below the fold are hidden until the page scrolls to them, and the top ones then.
        const QString last = "processRow:" + vm->rows()->get(59).value("pid").toString();
        QVERIFY(!shown(last));
        QQuickItem* flick = nullptr;
        for (auto* item : shown("statusPage")->findChildren<QQuickItem*>())
            if (!flick && item->inherits("QQuickFlickable")) flick = item; // the page's own, the outermost
        QVERIFY(flick);
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        QTRY_VERIFY(shown(last));
        QVERIFY(!shown("processRow:2001"));
        flick->setProperty("contentY", 0);
        QTRY_VERIFY(shown("processRow:2001"));
        QCOMPARE(text("cpuPercent").isEmpty(), false);
        QVERIFY(shown("volume:/media/me/STICK"));
        QVERIFY(shown("ejectButton"));
        QVERIFY(!shown("perCoreCard"));
        vm->setPerCore(true);
        QTRY_VERIFY(shown("perCoreCard"));
        snap("status-" + scheme);

        vm->requestQuit(2002, false, 11);
        QTRY_COMPARE(text("quitTitle"), QString("Quit process?"));
        QVERIFY(text("quitMessage").startsWith("code will be asked to quit (SIGTERM)"));
        snap("status-quit-" + scheme);
        click("quitCancel");
        QTRY_VERIFY(!shown("quitTitle"));
        QCOMPARE(vm->quitPhase(), QString("idle"));
        vm->requestQuit(2002, true, 11);
        QTRY_VERIFY(text("quitTitle").startsWith("code is still running. Force quit (SIGKILL)?"));
        snap("status-force-" + scheme);
        QTest::keyClick(window_, Qt::Key_Escape);
        QTRY_COMPARE(vm->quitPhase(), QString("idle"));
        vm->setPerCore(false);
    }

    void sortingFromTheHeader() {
        auto* vm = vmOf("statusPage");
        QVERIFY(vm);
        auto* header = shown("sort:name");
        QVERIFY(header);
        header->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window_, Qt::Key_Space); // from the keyboard
        QCOMPARE(vm->sortKey(), QString("name"));
        QVERIFY(!vm->sortAscending());
        QCOMPARE(app_->model->processSortKey(), QString("name"));
        QCOMPARE(vm->rows()->get(0).value("name").toString(), QString("worker-9"));
    }

    void detailPages_data() {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }
    void detailPages() {
        QFETCH(QString, scheme);
        AppearanceController::apply(scheme);

        app_->model->openSub(AppModel::SubPage::memory);
        QTRY_VERIFY(shown("memoryDetailPage"));
        ticks(1); // each page asks only for its own process list, read from the next tick on
        QTRY_VERIFY(shown("detailRow:2001"));
        QCOMPARE(engine_->refCount(), 1); // the status page gave its start back
        QVERIFY(shown("leakBanner"));
        QVERIFY(text("statusText").startsWith("56%"));
        snap("memory-" + scheme);
        QTest::keyClick(window_, Qt::Key_Escape); // back
        QTRY_VERIFY(shown("statusPage"));

        app_->model->openSub(AppModel::SubPage::network);
        QTRY_VERIFY(shown("networkDetailPage"));
        ticks(1);
        QTRY_VERIFY(shown("detailRow:2001"));
        QVERIFY(!shown("detailRow:3000")); // no traffic at all: not listed
        snap("network-" + scheme);
        auto* vm = vmOf("networkDetailPage");
        vm->openConnections(2001);
        QTRY_COMPARE(text("sheetName"), QString("firefox"));
        QTRY_COMPARE(vm->connections()->count(), 3);
        QTRY_VERIFY(!vm->connectionsLoading());
        QCOMPARE(text("connectionCount"), QString("3 Active Connections"));
        snap("connections-" + scheme);
        click("sheetDone");
        QTRY_VERIFY(!shown("sheetName"));

        // A process's session total is one figure in one unit: its row and its sheet both read 3,400,000
        // bytes as 3.2 MiB.
        QStringList rowTexts;
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->inherits("QQuickText") && item->isVisible())
                rowTexts << item->property("text").toString();
            for (auto* child : item->childItems())
                collect(child);
        };
        collect(shown("detailRow:2002"));
        QVERIFY2(rowTexts.contains("3.2 MiB"), qPrintable(rowTexts.join(" | ")));
        vm->openConnections(2002);
        QTRY_COMPARE(text("sheetName"), QString("code"));
        QVERIFY2(text("sheetTraffic").endsWith("(Total: 3.2 MiB)"), qPrintable(text("sheetTraffic")));
        // The sheet's total grows with the row's: more traffic at the next process pass reads in both.
        auto grown = networkRecords_;
        grown[1].cumulativeInBytes = 32'300'000;
        processNetwork_->records.set(grown);
        ticks(5);
        QTRY_VERIFY2(text("sheetTraffic").endsWith("(Total: 30.8 MiB)"), qPrintable(text("sheetTraffic")));
        rowTexts.clear();
        collect(shown("detailRow:2002"));
        QVERIFY2(rowTexts.contains("30.8 MiB"), qPrintable(rowTexts.join(" | ")));
        processNetwork_->records.set(networkRecords_);
        ticks(5);
        click("sheetDone");
        QTRY_VERIFY(!shown("sheetName"));

        app_->model->openSub(AppModel::SubPage::processes);
        QTRY_VERIFY(shown("processDetailPage"));
        auto* processes = vmOf("processDetailPage");
        QCOMPARE(processes->sortKey(), QString("name")); // the status page's last choice
        QTRY_COMPARE(processes->rows()->count(), 73);
        QTRY_VERIFY(shown("processRow:3009"));
        QCOMPARE(text("statusText"), QString("73 processes"));
        snap("processes-" + scheme);
        app_->model->closeSub();
        QTRY_VERIFY(shown("statusPage"));
    }

    // Where no release can run, the release card says why beside a button that is off: a press runs
    // nothing, reports nothing as freed and starts no "Available in" countdown.
    void theMemoryPageSaysWhyNothingIsFreed() {
        AppearanceController::apply("dark");
        QtMainQueue mainQueue;
        MainQueue::setShared(&mainQueue);
        const auto restoreQueue = qScopeGuard([] { MainQueue::setShared(nullptr); });
        fakes_.memory->reading.set(MemoryReading{4ULL << 30, 3ULL << 30, 512ULL << 20, 16ULL << 30, 0, 1});
        app_->model->openSub(AppModel::SubPage::memory);
        QTRY_VERIFY(shown("memoryDetailPage"));
        ticks(1);
        QCOMPARE(text("releaseHint"), QString::fromStdString(L10n::tr("mem.releaseHintNeedsAdmin")));
        QVERIFY(!shown("releaseButton")->isEnabled());
        click("releaseButton");
        QCoreApplication::processEvents();
        QVERIFY(!shown("releaseResult"));
        QCOMPARE(vmOf("memoryDetailPage")->cooldownText(), QString());
        QVERIFY(!fakes_.releaser.lastReleaseAt());
        QVERIFY(fakes_.runner->calls().empty());
        snap("memory-release");
        app_->model->closeSub();
        QTRY_VERIFY(shown("statusPage"));
    }

    // Ctrl+F puts the focus in the search field of the page on screen, its text selected, and does nothing
    // on the status page, which has none. A control the keyboard reaches below the fold comes into view.
    void theKeyboardFindsTheSearchAndScrollsToTheFocus() {
        AppearanceController::apply("dark");
        window_->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        QTRY_VERIFY(shown("statusPage"));
        auto* before = window_->activeFocusItem();
        QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(window_->activeFocusItem(), before);

        const std::pair<AppModel::SubPage, const char*> pages[] = {
            {AppModel::SubPage::memory, "memoryDetailPage"},
            {AppModel::SubPage::network, "networkDetailPage"},
            {AppModel::SubPage::processes, "processDetailPage"},
        };
        for (const auto& [sub, name] : pages) {
            app_->model->openSub(sub);
            QTRY_VERIFY2(shown(name), name);
            QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
            auto* field = window_->activeFocusItem();
            QVERIFY2(field && field->objectName() == "searchField", name);
            QVERIFY(shown(name)->isAncestorOf(field));
            for (const char c : {'f', 'i', 'r', 'e'})
                QTest::keyClick(window_, c);
            QCOMPARE(field->property("text").toString(), QString("fire"));
            // Again: the text is selected, so typing replaces it.
            shown(name)->forceActiveFocus(Qt::OtherFocusReason);
            QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
            QCOMPARE(window_->activeFocusItem(), field);
            for (const char c : {'c', 'o'})
                QTest::keyClick(window_, c);
            QCOMPARE(field->property("text").toString(), QString("co"));
            field->setProperty("text", QString());
            app_->model->closeSub();
            QTRY_VERIFY(shown("statusPage"));
        }

        // A sheet over a page: Ctrl+F finds the sheet's own search field, not the page's under it.
        app_->model->openSub(AppModel::SubPage::network);
        QTRY_VERIFY(shown("networkDetailPage"));
        ticks(1);
        QTRY_VERIFY(shown("detailRow:2001"));
        vmOf("networkDetailPage")->openConnections(2001);
        QTRY_COMPARE(text("sheetName"), QString("firefox"));
        QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
        auto* sheetField = window_->activeFocusItem();
        QVERIFY(sheetField && sheetField->objectName() == "searchField");
        QVERIFY(!shown("networkDetailPage")->isAncestorOf(sheetField));
        click("sheetDone");
        QTRY_VERIFY(!shown("sheetName"));
        app_->model->closeSub();
        QTRY_VERIFY(shown("statusPage"));

        // The status page scrolled to its end; the processor card's view picker, focused from the keyboard,
        // is brought back into view.
        ticks(1);
        QTRY_VERIFY(shown("cpuViewPicker") && shown("processRow:2001"));
        QQuickItem* flick = nullptr;
        for (auto* item : shown("statusPage")->findChildren<QQuickItem*>())
            if (!flick && item->inherits("QQuickFlickable")) flick = item;
        QVERIFY(flick);
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        auto* picker = shown("cpuViewPicker");
        QQuickItem* segment = nullptr;
        for (auto* child : picker->childItems())
            if (!segment && child->inherits("QQuickAbstractButton")) segment = child;
        QVERIFY(segment);
        const auto top = [&] { return segment->mapToItem(flick, QPointF(0, 0)).y(); };
        QVERIFY(top() < 0);
        segment->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(top() >= 0 && top() + segment->height() <= flick->height());
        QVERIFY(flick->property("contentY").toReal() > 0); // only as far as needed
    }

    // The actions menu stays open and with its process while processes come and go under it: Pause reaches
    // the process the menu was opened for, though another one now shows in its row. A process that exited
    // meanwhile is reported as gone, and nothing is sent.
    void actionsMenuStaysWithItsProcess() {
        QTRY_VERIFY(shown("statusPage"));
        auto* vm = vmOf("statusPage");
        QVERIFY(vm);
        if (vm->sortKey() != "mem") vm->sortBy("mem");
        nextProcessPass(processList_, vm);
        QTRY_VERIFY(shown("processRow:2002"));
        auto* menu = shown("statusPage")->findChild<QObject*>("actionsMenu");
        QVERIFY(menu);
        page_.mouseClick(test::searchItem(onScreen("processRow:2002"), "actionsButton"));
        QTRY_VERIFY(menu->property("opened").toBool());
        auto* pause = menu->findChild<QQuickItem*>("pauseItem");
        QVERIFY(pause);
        QCOMPARE(pause->property("text").toString(), QString("Pause Process"));

        // A newcomer takes the top: the code process moves a row down and Firefox shows in its old row.
        auto list = processList_;
        list.insert(list.begin(), {2600, "renderer", 30.0, 3000, "alice", "/usr/bin/renderer", 30});
        nextProcessPass(list, vm);
        QCOMPARE(vm->rows()->get(0).value("pid").toInt(), 2600);
        QCOMPARE(vm->rows()->get(1).value("pid").toInt(), 2001);
        QCOMPARE(vm->rows()->get(2).value("pid").toInt(), 2002);
        QVERIFY(menu->property("opened").toBool());
        snap("actions-menu-moved");
        page_.mouseClick(pause);
        QTRY_VERIFY(!menu->property("opened").toBool());
        QVERIFY(called("stop 2002"));
        QVERIFY(!called("stop 2001"));
        QVERIFY(vm->rows()->get(2).value("paused").toBool());
        QVERIFY(vm->actionError().isEmpty());
        vm->resume(2002, 11);
        QVERIFY(called("cont 2002"));

        // The menu opens for a worker that then exits.
        QTRY_VERIFY(shown("processRow:3050"));
        page_.mouseClick(test::searchItem(onScreen("processRow:3050"), "actionsButton"));
        QTRY_VERIFY(menu->property("opened").toBool());
        std::erase_if(list, [](const ProcessRecord& r) { return r.id == 3050; });
        table_->remove(3050);
        nextProcessPass(list, vm);
        QVERIFY(menu->property("opened").toBool());
        page_.mouseClick(pause);
        QTRY_VERIFY(!menu->property("opened").toBool());
        QVERIFY(!called("stop 3050"));
        QTRY_COMPARE(text("actionErrorText"), QString("Process no longer exists"));
        vm->dismissActionError();
        table_->add(3050, "worker-50", 0, 0, 1000, "/usr/bin/worker", 20);
        nextProcessPass(processList_, vm);
    }
};

QTEST_MAIN(MonitorPagesTest)
#include "tst_MonitorPages.moc"
