// The monitor pages' model: the status page holds one start of the engine exactly while shown, the detail
// pages follow the engine without starting it; the processes page starts from the status page's sort;
// and the quit flow on real child processes the test starts: Cancel sends nothing, Quit sends SIGTERM
// through the identity check, a process that ignores it is offered the force dialog after the wait, whose
// confirmation ends it; a root process known only by its memory record is never signalled.

#include "../Monitor/FakeSamplers.h"
#include "../Monitor/MetricTestSupport.h"
#include "../support/SleepingChild.h"
#include "Monitor/MemoryReleaser.h"
#include "Monitor/ProcessController.h"
#include "MonitorTestSupport.h"

#include "App/Monitor/MonitorViewModel.h"
#include "Core/L10n.h"
#include "Core/Shell.h"
#include "Core/TextFormat.h"
#include "Monitor/MetricEngine.h"
#include "Monitor/ProcessMonitor.h"
#include "Platform/fake/FakeProcessControl.h"
#include "Platform/fake/FakeProcessTable.h"
#include "Platform/fake/FakeRunningApplications.h"
#include "Platform/linux/LinuxProcessControl.h"
#include "Platform/linux/LinuxProcessTable.h"
#include "QtTestSupport.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace nerul;

namespace {

using Child = test::SleepingChild;

struct EngineRig {
    std::shared_ptr<FakeProcessorStats> cpu = std::make_shared<FakeProcessorStats>();
    std::shared_ptr<test::GateClock> clock = std::make_shared<test::GateClock>();
    std::unique_ptr<MetricEngine> engine;
    EngineRig() {
        cpu->ticks.set(std::vector<ProcessorTicks>{{1, 1, 1, 1}});
        MetricEngine::Sources s;
        s.processor = cpu;
        s.clock = clock;
        s.settings = std::make_shared<SettingsStore>();
        engine = std::make_unique<MetricEngine>(s);
    }
};

} // namespace

class MonitorViewModelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestAppModel> app_;
    std::unique_ptr<EngineRig> rig_;
    std::shared_ptr<LinuxProcessTable> table_ = LinuxProcessTable::shared();
    std::unique_ptr<ProcessActionCenter> actions_;
    /// Tools, memory release, volumes and windows.
    test::FakeMonitorServices fakes_;

    std::optional<ProcessRecord> sampled(pid_t pid) {
        ProcessMonitor monitor(table_, std::make_shared<FakeRunningApplications>(), Clock::system());
        for (const auto& r : monitor.sample())
            if (r.id == pid) return r;
        return std::nullopt;
    }

private slots:
    void init() {
        app_ = std::make_unique<test::TestAppModel>();
        rig_ = std::make_unique<EngineRig>();
        actions_ = std::make_unique<ProcessActionCenter>(
            ProcessController(table_, std::make_shared<LinuxProcessControl>(table_), Clock::system()));
        MonitorViewModel::Services s = fakes_.services(rig_->engine.get());
        s.actions = actions_.get();
        s.table = table_;
        MonitorViewModel::setServices(s);
    }
    void cleanup() {
        MonitorViewModel::setServices({});
        rig_.reset();
    }

    void statusPageHoldsOneStartWhileShown() {
        auto& engine = *rig_->engine;
        MonitorViewModel status;
        status.setPage("status");
        QCOMPARE(engine.refCount(), 0);
        QCOMPARE(engine.subscriberCount(), 0u);
        status.setShown(true);
        QCOMPARE(engine.refCount(), 1);
        QCOMPARE(engine.subscriberCount(), 1u);
        status.setShown(false);
        status.setShown(true);
        QCOMPARE(engine.refCount(), 1); // show, hide, show: one start
        QTRY_VERIFY(status.revision() > 0); // the current snapshot arrives at once

        MonitorViewModel detail;
        detail.setPage("memory");
        detail.setShown(true);
        QCOMPARE(engine.refCount(), 1); // detail pages never start the engine
        QCOMPARE(engine.subscriberCount(), 2u);
        detail.setShown(false);
        status.setShown(false);
        QCOMPARE(engine.refCount(), 0);
        QCOMPARE(engine.subscriberCount(), 0u);
        {
            MonitorViewModel gone;
            gone.setShown(true);
        } // destroyed while shown: its start is given back
        QCOMPARE(engine.refCount(), 0);
    }

    // A page follows the engine only while its window is on screen: hidden to the tray or minimized, the
    // status page gives its start back and both pages end their subscriptions; shown again, they resume.
    void pagesFollowOnlyWhileTheirWindowIsShown() {
        auto& engine = *rig_->engine;
        QWindow window;
        window.resize(200, 200);
        MonitorViewModel status;
        MonitorViewModel memory;
        memory.setPage("memory");
        for (auto* vm : {&status, &memory}) {
            vm->setWindow(&window);
            vm->setShown(true);
        }
        QCOMPARE(engine.refCount(), 0); // the window was never shown
        QCOMPARE(engine.subscriberCount(), 0u);
        const auto expect = [&](int starts, std::size_t subscribers) {
            QTRY_COMPARE(engine.refCount(), starts);
            QCOMPARE(engine.subscriberCount(), subscribers);
            QCOMPARE(status.following(), starts == 1);
            QCOMPARE(memory.following(), subscribers == 2);
        };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        expect(1, 2);
        window.hide(); // to the tray
        expect(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        expect(1, 2);
        window.showMinimized();
        expect(0, 0);
        window.showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        expect(1, 2);
        memory.setShown(false); // the page left while its window stays
        QCOMPARE(engine.subscriberCount(), 1u);
        status.setWindow(nullptr);
        window.hide();
        expect(1, 1); // without a window, the page's own state decides
    }

    void processesPageStartsFromTheStatusSort() {
        MonitorViewModel status;
        QCOMPARE(status.sortKey(), QString("mem"));
        status.sortBy("mem"); // memory ascending
        QCOMPARE(app_->model->processSortKey(), QString("mem"));
        QVERIFY(app_->model->processSortAscending());
        MonitorViewModel processes;
        processes.setPage("processes");
        QCOMPARE(processes.sortKey(), QString("cpu"));
        processes.setShown(true);
        QCOMPARE(processes.sortKey(), QString("mem"));
        QVERIFY(processes.sortAscending());
        processes.sortBy("mem");
        QVERIFY(!processes.sortAscending());
        QVERIFY(app_->model->processSortAscending()); // not written back
        processes.setShown(false);
    }

    void rowsFollowTheSnapshotAndTheSearch() {
        MonitorViewModel processes;
        processes.setPage("processes");
        MetricSnapshot s;
        for (int i = 0; i < 350; ++i)
            s.processes.push_back({1000 + i, i % 2 ? "Finder" : "helper", double(i), 1, "alice", "/usr/bin/x", 1});
        processes.applySnapshot(s);
        QCOMPARE(processes.rows()->count(), 200);
        QCOMPARE(processes.status(), QString("350 processes"));
        processes.setSearchQuery("finder");
        QCOMPARE(processes.rows()->count(), 175);
        QCOMPARE(processes.rows()->get(0).value("name").toString(), QString("Finder"));
        processes.setSearchQuery("nothing");
        QCOMPARE(processes.rows()->count(), 0);
    }

    void quitAsksFirstThenSendsSigtermThenOffersForce() {
        Child polite(false);
        Child stubborn(true);
        QVERIFY2(polite.pid() > 0, polite.failure());
        QVERIFY2(stubborn.pid() > 0, stubborn.failure());
        const auto politeRecord = sampled(polite.pid());
        const auto stubbornRecord = sampled(stubborn.pid());
        QVERIFY(politeRecord && stubbornRecord);
        if (ProcessMonitor::isSystemProcess(politeRecord->name, politeRecord->user, politeRecord->id,
                                            politeRecord->path)) {
            // Root's children run as nobody, an ordinary account: as root this case always runs.
            QVERIFY2(::geteuid() != 0, "a child run as nobody counts as protected");
            QSKIP("the test user's own processes are protected here (a system account)");
        }

        MonitorViewModel vm;
        vm.setQuitWaitMs(60'000); // the test ends the wait itself
        MetricSnapshot s;
        s.processes = {*politeRecord, *stubbornRecord, {1, "init", 0, 1, "root", "/sbin/init", 1}};
        vm.applySnapshot(s);

        // A protected process is never asked about.
        vm.requestQuit(1, false, 1);
        QCOMPARE(vm.quitPhase(), QString("idle"));

        // Cancel sends nothing.
        vm.requestQuit(polite.pid(), false, qint64(politeRecord->startTime));
        QCOMPARE(vm.quitPhase(), QString("confirm"));
        QCOMPARE(vm.quitName(), QString("sleep"));
        vm.cancelQuit();
        QCOMPARE(vm.quitPhase(), QString("idle"));
        QVERIFY(polite.running());

        // Quit: SIGTERM; the process ends, so no second question.
        vm.requestQuit(polite.pid(), false, qint64(politeRecord->startTime));
        vm.confirmQuit();
        QCOMPARE(polite.awaitEnd(), SIGTERM);
        QCOMPARE(vm.pendingQuits().size(), 1u);
        vm.quitWaitElapsed(*politeRecord);
        QCOMPARE(vm.quitPhase(), QString("idle"));
        QVERIFY(vm.pendingQuits().empty());

        // SIGTERM ignored: after the wait the force dialog asks about that process.
        vm.requestQuit(stubborn.pid(), false, qint64(stubbornRecord->startTime));
        vm.confirmQuit();
        QCOMPARE(vm.quitPhase(), QString("idle"));
        QVERIFY(stubborn.running());
        vm.quitWaitElapsed(*stubbornRecord);
        QCOMPARE(vm.quitPhase(), QString("force"));
        QCOMPARE(vm.quitName(), QString("sleep"));
        vm.confirmForce();
        QCOMPARE(stubborn.awaitEnd(), SIGKILL);
        QCOMPARE(vm.quitPhase(), QString("idle"));

        // Force quit from the menu asks too; Cancel sends nothing.
        Child third(true);
        QVERIFY2(third.pid() > 0, third.failure());
        const auto thirdRecord = sampled(third.pid());
        QVERIFY(thirdRecord);
        s.processes = {*thirdRecord};
        vm.applySnapshot(s);
        vm.requestQuit(third.pid(), true, qint64(thirdRecord->startTime));
        QCOMPARE(vm.quitPhase(), QString("force"));
        vm.cancelQuit();
        QVERIFY(third.running());
        // A stale record (the pid given to another process) is never signalled.
        auto stale = *thirdRecord;
        stale.startTime += 1;
        s.processes = {stale};
        vm.applySnapshot(s);
        vm.requestQuit(third.pid(), true, qint64(stale.startTime));
        vm.confirmForce();
        QVERIFY(third.running());
    }

    // A new list keeps the row of every key still there (its persistent index follows it), announces only
    // the rows whose values changed, and never resets the model.
    void rowListKeepsTheRowsThatStay_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("same order, values change") << "a b c" << "a b* c";
        QTest::newRow("reordered") << "a b c d" << "d b a c";
        QTest::newRow("reversed, one changed") << "a b c d e" << "e* d c b a";
        QTest::newRow("rows leave") << "a b c d e" << "b d";
        QTest::newRow("rows come") << "b d" << "a b c d e";
        QTest::newRow("leave, come and move") << "a b c d e f" << "g f c* h a";
        QTest::newRow("all replaced") << "a b" << "c d";
        QTest::newRow("emptied") << "a b" << "";
        QTest::newRow("filled") << "" << "a b";
        QTest::newRow("a key named twice") << "a a b" << "b a";
    }
    void rowListKeepsTheRowsThatStay() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        // "b*" is the row of key b with a changed value.
        const auto rowsOf = [](const QString& spec) {
            std::vector<QVariantMap> rows;
            for (const auto& word : spec.split(' ', Qt::SkipEmptyParts))
                rows.push_back({{"key", QString(word).remove('*')}, {"value", word}});
            return rows;
        };
        RowListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rowsOf(before));
        std::map<QString, QPersistentModelIndex> persistent;
        for (int i = 0; i < model.count(); ++i)
            persistent.emplace(model.get(i).value("key").toString(), QPersistentModelIndex(model.index(i)));
        QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counts(&model, &RowListModel::countChanged);

        const auto expected = rowsOf(after);
        model.setRows(expected);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.count(), int(expected.size()));
        QCOMPARE(counts.count(), rowsOf(before).size() == expected.size() ? 0 : 1);
        for (int i = 0; i < model.count(); ++i) {
            QCOMPARE(model.get(i), expected[std::size_t(i)]);
            QCOMPARE(model.data(model.index(i), RowListModel::keyRole), expected[std::size_t(i)].value("key"));
        }
        for (const auto& [key, index] : persistent) {
            const bool stays = after.split(' ').contains(key) || after.split(' ').contains(key + '*');
            if (!stays) continue;
            QVERIFY(index.isValid());
            QCOMPARE(model.get(index.row()).value("key").toString(), key);
        }
        QCOMPARE(changes.count(), int(after.count('*')));
    }

    // A refused action shows why on the page, and the badges follow what the system reads back for the
    // process, not what was asked: a restore the system refuses leaves the process lowered and badged; once
    // it reads as normal again the badge goes, though the restore itself was refused.
    void refusedActionsSaySoAndBadgesFollowTheSystem() {
        auto table = std::make_shared<FakeProcessTable>();
        table->setUser(1000, "ada");
        table->add(5000, "editor", 0, 0, 1000, "/opt/editor/editor", 7);
        auto control = std::make_shared<FakeProcessControl>(table);
        ProcessActionCenter actions{ProcessController(table, control, Clock::system())};
        MonitorViewModel::Services s = fakes_.services(rig_->engine.get());
        s.actions = &actions;
        s.table = table;
        MonitorViewModel::setServices(s);

        MonitorViewModel vm;
        vm.setPage("processes");
        MetricSnapshot snapshot;
        snapshot.processes = {{5000, "editor", 1.0, 10, "ada", "/opt/editor/editor", 7}};
        vm.applySnapshot(snapshot);
        QSignalSpy notes(&vm, &MonitorViewModel::actionErrorChanged);
        const auto row = [&] { return vm.rows()->get(0); };

        vm.setBackground(5000, 7);
        QVERIFY(row().value("backgrounded").toBool());
        QVERIFY(vm.actionError().isEmpty());
        QCOMPARE(notes.count(), 0);

        control->restoreResult[5000] = EACCES;
        vm.restorePriority(5000, 7);
        QCOMPARE(vm.actionError(), QString::fromStdString(L10n::tr("pm.err.restoreNeedsAdmin")));
        QVERIFY(row().value("backgrounded").toBool()); // still nice 19
        QCOMPARE(notes.count(), 1);

        control->runStates[5000].nice = 0; // raised from outside
        vm.restorePriority(5000, 7);
        QVERIFY(!row().value("backgrounded").toBool());
        QCOMPARE(control->calls.back(), std::string("normal 5000"));

        vm.dismissActionError();
        QVERIFY(vm.actionError().isEmpty());

        control->actionResult[5000] = EPERM;
        vm.suspend(5000, 7);
        QCOMPARE(vm.actionError(), QString::fromStdString(formatText(L10n::tr("pm.err.syscall"), {EPERM})));
        QVERIFY(!row().value("paused").toBool());

        control->actionResult.clear();
        vm.suspend(5000, 7); // a success clears the note
        QVERIFY(vm.actionError().isEmpty());
        QVERIFY(row().value("paused").toBool());
        control->actionResult[5000] = EPERM;
        vm.resume(5000, 7);
        QCOMPARE(vm.actionError(), QString::fromStdString(formatText(L10n::tr("pm.err.syscall"), {EPERM})));
        QVERIFY(row().value("paused").toBool());  // still stopped
        control->runStates[5000].stopped = false; // continued from outside
        vm.resume(5000, 7);
        QVERIFY(!row().value("paused").toBool());
    }

    // An action goes to the process its row showed when the menu opened (pid and start time), whatever the
    // list did in between: rows moved, or the process left the list's cut; a row whose process has exited,
    // or whose pid now names a later process, says so and touches nothing.
    void actionsReachTheProcessTheRowShowed() {
        Child target(false);
        Child other(false);
        QVERIFY2(target.pid() > 0, target.failure());
        QVERIFY2(other.pid() > 0, other.failure());
        const auto targetRecord = sampled(target.pid());
        const auto otherRecord = sampled(other.pid());
        QVERIFY(targetRecord && otherRecord);
        if (ProcessMonitor::isSystemProcess(targetRecord->name, targetRecord->user, targetRecord->id,
                                            targetRecord->path)) {
            QVERIFY2(::geteuid() != 0, "a child run as nobody counts as protected");
            QSKIP("the test user's own processes are protected here (a system account)");
        }
        const auto stateOf = [](pid_t pid) {
            const auto stat = LinuxProcessTable::shared()->stat(pid);
            return stat ? stat->state : '?';
        };
        const QString exited = QString::fromStdString(L10n::tr("pm.err.notFound"));

        MonitorViewModel vm;
        vm.setPage("status");
        const auto rowOf = [&](pid_t pid) {
            for (int i = 0; i < vm.rows()->count(); ++i)
                if (vm.rows()->get(i).value("pid").toInt() == pid) return i;
            return -1;
        };
        MetricSnapshot s;
        auto busy = *otherRecord;
        busy.memoryMB = 1e6; // sorted by memory: first
        s.processes = {*targetRecord, busy};
        vm.applySnapshot(s);
        QCOMPARE(rowOf(target.pid()), 1);
        const QVariantMap row = vm.rows()->get(1); // the menu opens for this row

        // A pass later the rows have moved: a newcomer came first, and the row now shows the other child.
        ProcessRecord newcomer{4'000'000, "newcomer", 0, 5e6, "ada", "/usr/bin/newcomer", 3};
        s.processes = {newcomer, busy, *targetRecord};
        vm.applySnapshot(s);
        QCOMPARE(rowOf(target.pid()), 2);
        QCOMPARE(vm.rows()->get(1).value("pid").toInt(), other.pid());
        vm.suspend(row.value("pid").toInt(), row.value("startTime").toLongLong());
        QVERIFY(WIFSTOPPED(target.waitState()));
        QCOMPARE(stateOf(target.pid()), 'T');
        QVERIFY(stateOf(other.pid()) != 'T');
        QVERIFY(vm.actionError().isEmpty());

        // The target left the list's cut (only the busiest are listed): Resume still finds it.
        s.processes = {newcomer, busy};
        vm.applySnapshot(s);
        vm.resume(row.value("pid").toInt(), row.value("startTime").toLongLong());
        QVERIFY(WIFCONTINUED(target.waitState()));
        QVERIFY(stateOf(target.pid()) != 'T'); // running again (or asleep in its wait)
        QVERIFY(vm.actionError().isEmpty());

        // The row showed a process that has exited since and whose pid the other child has now.
        vm.suspend(other.pid(), qint64(otherRecord->startTime) - 1);
        QCOMPARE(vm.actionError(), exited);
        QVERIFY(other.running());
        vm.requestQuit(other.pid(), true, qint64(otherRecord->startTime) - 1);
        QCOMPARE(vm.quitPhase(), QString("idle"));

        // The row's process has exited; the list still shows it until the next pass.
        vm.dismissActionError();
        s.processes = {newcomer, busy, *targetRecord};
        vm.applySnapshot(s);
        ::kill(target.pid(), SIGKILL);
        QVERIFY(WIFSIGNALED(target.waitState()));
        vm.setBackground(row.value("pid").toInt(), row.value("startTime").toLongLong());
        QCOMPARE(vm.actionError(), exited);
        QVERIFY(!vm.rows()->get(2).value("backgrounded").toBool());
        QVERIFY(actions_->activeTokens().empty());
    }

    // The memory card and the memory page show a pressure only where the system reports one.
    void memoryPressureOnlyWhereReported() {
        MonitorViewModel vm;
        vm.setPage("memory");
        MetricSnapshot s;
        s.memory = MemorySample{.totalBytes = 8ULL << 30, .usedBytes = 4ULL << 30};
        vm.applySnapshot(s);
        auto memory = vm.card("memory");
        QCOMPARE(memory.value("hasPressure"), QVariant(false));
        QVERIFY(!memory.contains("pressureText"));
        QCOMPARE(memory.value("pressureFigure").toString(), QString("Unavailable"));
        s.memory->pressureLevel = 2;
        vm.applySnapshot(s);
        memory = vm.card("memory");
        QCOMPARE(memory.value("hasPressure"), QVariant(true));
        QCOMPARE(memory.value("pressureText").toString(), QString("Pressure 2/4"));
        QCOMPARE(memory.value("pressureFigure").toString(), QString("2/4"));
    }

    // Every memory figure of the monitor pages is a memory size in binary units: the memory card, a
    // process's memory on the status page and on the memory page, and its growth.
    void memoryFiguresReadInBinaryUnits() {
        MetricSnapshot s;
        s.memory =
            MemorySample{.totalBytes = 24ULL << 30, .usedBytes = 3ULL << 29, .cachedBytes = 512ULL << 20};
        s.processes = {ProcessRecord{.id = 7, .name = "editor", .memoryMB = 1536, .user = "me"}};
        s.processMemory = {{7, "editor", "", 300ULL << 20, 0, 90.0 * 1024, false, 0}};
        MonitorViewModel status;
        status.setPage("status");
        status.applySnapshot(s);
        const auto memory = status.card("memory");
        QCOMPARE(memory.value("total").toString() + "|" + memory.value("used").toString() + "|" +
                     memory.value("cached").toString(),
                 QString("24 GiB|1.5 GiB|512 MiB"));
        QCOMPARE(status.rows()->get(0).value("memory").toString(), QString("1.5 GiB"));
        MonitorViewModel page;
        page.setPage("memory");
        page.applySnapshot(s);
        const auto row = page.rows()->get(0);
        QCOMPARE(row.value("memory").toString(), QString("300 MiB"));
        QVERIFY(row.value("summary").toString().endsWith("Memory: 300 MiB"));
        QCOMPARE(row.value("growth").toString(), QString("1.5 KiB/s"));
    }

    // The memory page's release: where no purge tool is at hand the button is off with the reason in the
    // hint, and a press neither runs anything nor starts the cooldown; where one is, a press runs it,
    // shows what it freed and waits out the cooldown.
    void theMemoryPageReleasesOnlyWhereItCan() {
        ManualMainQueue queue;
        MainQueue::setShared(&queue);
        const auto restoreQueue = qScopeGuard([] { MainQueue::setShared(nullptr); });
        auto runner = std::make_shared<ScriptedToolRunner>();
        for (const bool purgeHere : {false, true}) {
            auto clock = std::make_shared<FakeClock>();
            QTemporaryDir root;
            const QString purge = root.path() + "/purge";
            if (purgeHere) {
                QFile f(purge);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.close();
                QFile::setPermissions(purge, QFile::ReadOwner | QFile::ExeOwner);
                runner->answer(purge.toStdString(), "");
            }
            MemoryReleaser releaser(runner, std::make_shared<FakeMemoryPressure>(), clock,
                                    purge.toStdString());
            MonitorMemoryRelease card(releaser, fakes_.memory);
            QCOMPARE(card.canRelease(), purgeHere);
            QCOMPARE(card.hint(), QString::fromStdString(
                                      L10n::tr(purgeHere ? "mem.releaseHint" : "mem.releaseHintNeedsAdmin")));
            card.release(rig_->engine.get());
            releaser.waitUntilIdle();
            queue.drain();
            if (!purgeHere) {
                QCOMPARE(card.phase(), QString("idle"));
                QCOMPARE(card.cooldownText(), QString());
                QCOMPARE(releaser.cooldownRemaining(), 0.0);
                QVERIFY(!card.canRelease());
                continue;
            }
            QCOMPARE(card.phase(), QString("done"));
            QCOMPARE(card.text(), QString("Freed 0 KiB"));
            QCOMPARE(card.cooldownText(), QString("Available in 59s")); // the 0.8 s settling went by
            QVERIFY(!card.canRelease());
            clock->advance(60);
            QVERIFY(card.canRelease());
            QCOMPARE(card.cooldownText(), QString());
        }
        QCOMPARE(runner->calls().size(), size_t(1));
    }

    void memoryRowWithoutOwnerIsStillChecked() {
        if (::geteuid() != 0) QSKIP("needs a process of root, which only root can start");
        Child rootChild(false, true);
        QVERIFY2(rootChild.pid() > 0, rootChild.failure());
        const auto record = sampled(rootChild.pid());
        QVERIFY(record);
        MonitorViewModel vm;
        vm.setPage("memory");
        vm.setQuitWaitMs(60'000);
        MetricSnapshot s;
        // Listed only by the memory sampler, which knows no owner.
        s.processMemory = {{record->id, record->name, record->path, 1 << 20, 1 << 20, std::nullopt, false, record->startTime}};
        vm.applySnapshot(s);
        QCOMPARE(vm.rows()->count(), 1);
        QVERIFY(vm.rows()->get(0).value("protected").toBool());
        vm.requestQuit(rootChild.pid(), false, qint64(record->startTime));
        QCOMPARE(vm.quitPhase(), QString("idle"));
        QVERIFY(rootChild.running());
    }
};

QTEST_MAIN(MonitorViewModelTest)
#include "tst_MonitorViewModel.moc"
