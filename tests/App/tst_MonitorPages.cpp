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

        auto processes = std::make_shared<FakeProcessSampler>();
        std::vector<ProcessRecord> list;
        list.push_back({2001, "Firefox", 42.5, 1800, "alice", "/usr/lib/firefox/firefox", 10});
        list.push_back({2002, "code", 17.0, 900, "alice", "/usr/share/code/code", 11});
        list.push_back({1, "systemd", 0.3, 12, "root", "/usr/lib/systemd/systemd", 1});
        for (int i = 0; i < 70; ++i)
            list.push_back({3000 + i, "worker-" + std::to_string(i), 5.0 - i * 0.05, 40.0 + i, "alice", "/usr/bin/worker", 20});
        processes->records.set(list);
        auto processMemory = std::make_shared<FakeProcessMemorySampler>();
        processMemory->records.set({{2001, "Firefox", "/usr/lib/firefox/firefox", 1800ULL << 20, 1700ULL << 20, 96.0 * 1048576, true, 10},
                                    {2002, "code", "/usr/share/code/code", 900ULL << 20, 0, std::nullopt, false, 11},
                                    {1, "systemd", "/usr/lib/systemd/systemd", 12ULL << 20, 8ULL << 20, 0.0, false, 1}});
        auto processNetwork = std::make_shared<FakeProcessNetworkSampler>();
        processNetwork->records.set(std::vector<ProcessNetworkRecord>{{2001, "firefox", 250'000, 12'000, 90'000'000, 4'000'000, true, 10},
                                                                      {2002, "code", 1, 0, 3'400'000, 0, true, 11},
                                                                      {3000, "worker-0", 0, 0, 0, 0, true, 20}});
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
        auto table = std::make_shared<FakeProcessTable>();
        actions_ = std::make_unique<ProcessActionCenter>(
            ProcessController(table, std::make_shared<FakeProcessControl>(table), clock_));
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

        vm->requestQuit(2002, false);
        QTRY_COMPARE(text("quitTitle"), QString("Quit process?"));
        QVERIFY(text("quitMessage").startsWith("code will be asked to quit (SIGTERM)"));
        snap("status-quit-" + scheme);
        click("quitCancel");
        QTRY_VERIFY(!shown("quitTitle"));
        QCOMPARE(vm->quitPhase(), QString("idle"));
        vm->requestQuit(2002, true);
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

    // Where no release can run, the release card says so before a press and after it, and never reports
    // memory as freed, although memory in use goes down meanwhile (other programs' doing).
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
        click("releaseButton");
        QTRY_VERIFY(shown("releaseResult"));
        QCOMPARE(text("releaseResult"), QString::fromStdString(L10n::tr("mem.releaseNeedsAdmin")));
        QVERIFY(!text("releaseResult").contains("Freed"));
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
};

QTEST_MAIN(MonitorPagesTest)
#include "tst_MonitorPages.moc"
