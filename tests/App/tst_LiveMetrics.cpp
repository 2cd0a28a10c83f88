// LiveMetrics follows the metric engine on the GUI thread: first the current snapshot, then every
// snapshot in order; attach and detach are safe in any order.

#include "../Monitor/FakeSamplers.h"
#include "../Monitor/MetricTestSupport.h"
#include "App/Monitor/LiveMetrics.h"
#include "Monitor/MetricEngine.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace nerul;

namespace {

// A real MetricEngine with one fake processor and a gated clock, so a test decides when the engine
// may tick.
struct Rig {
    std::shared_ptr<FakeProcessorStats> cpu = std::make_shared<FakeProcessorStats>();
    std::shared_ptr<test::GateClock> clock = std::make_shared<test::GateClock>();
    std::unique_ptr<MetricEngine> engine;

    Rig() {
        cpu->ticks.set(std::vector<ProcessorTicks>{{1, 1, 1, 1}});
        MetricEngine::Sources s;
        s.processor = cpu;
        s.clock = clock;
        s.settings = std::make_shared<SettingsStore>();
        engine = std::make_unique<MetricEngine>(s);
    }
    // Returns once the engine has asked for n more waits, which means the allowed ticks are done.
    // With 1 wait so far and n = 4 it returns at the fifth.
    void ticks(int n) {
        const auto before = clock->requested().size();
        clock->allow(n);
        clock->awaitWaits(before + static_cast<std::size_t>(n));
    }
};

} // namespace

class LiveMetricsTest : public QObject {
    Q_OBJECT
private slots:
    void neverAttachedShowsTheInitialSnapshot() {
        LiveMetrics live;
        QCOMPARE(live.revision(), 0);
        QVERIFY(!live.isAttached());
        QVERIFY(!live.snapshot().cpu && !live.snapshot().memory && !live.snapshot().gpu);
        QVERIFY(live.snapshot().processes.empty() && live.snapshot().cpuHistory.empty());
        live.detach(); // harmless
    }

    void currentSnapshotArrivesOnTheGuiThread() {
        Rig rig;
        rig.engine->start();
        // The first tick is finished before anyone subscribes, so the current snapshot already has
        // a processor value to deliver.
        rig.clock->awaitWaits(1);
        LiveMetrics live;
        QThread* deliveredOn = nullptr;
        connect(&live, &LiveMetrics::snapshotChanged, &live, [&] { deliveredOn = QThread::currentThread(); });
        QSignalSpy spy(&live, &LiveMetrics::snapshotChanged);
        live.attach(*rig.engine);
        live.attach(*rig.engine); // already attached: one subscription only
        QCOMPARE(rig.engine->subscriberCount(), 1u);
        QVERIFY(spy.wait(5000));
        QCOMPARE(deliveredOn, QThread::currentThread());
        QCOMPARE(live.revision(), 1);
        QVERIFY(live.snapshot().cpu.has_value());
        rig.engine->stop();
    }

    void everySnapshotInOrderAfterABusySpell() {
        Rig rig;
        // Declared after the rig, so it is destroyed first and can end its subscription while the
        // engine still exists.
        LiveMetrics live;
        live.attach(*rig.engine);
        rig.engine->start();
        rig.clock->awaitWaits(1);
        rig.ticks(4); // the GUI thread is busy meanwhile: nothing is processed
        // The initial snapshot, the tick after start and the four allowed ones give 1 + 1 + 4 = 6.
        // A merged or dropped snapshot would leave the count short.
        QTRY_COMPARE_WITH_TIMEOUT(live.revision(), 6, 5000); // initial + five ticks
        // One less than the revision, since the initial snapshot has no processor sample.
        QCOMPARE(live.snapshot().cpuHistory.size(), std::size_t(5));
        rig.engine->stop();
    }

    void detachStopsDeliveryAndReattachSubscribesAgain() {
        Rig rig;
        LiveMetrics live;
        QSignalSpy spy(&live, &LiveMetrics::snapshotChanged);
        live.attach(*rig.engine);
        // The engine has not started, so this delivery is the initial snapshot without a processor
        // value. It makes the revision 1.
        QVERIFY(spy.wait(5000));
        live.detach();
        live.detach();
        QCOMPARE(rig.engine->subscriberCount(), 0u);
        rig.engine->start();
        rig.clock->awaitWaits(1);
        QCoreApplication::processEvents();
        QCOMPARE(live.revision(), 1); // the tick's snapshot was not delivered
        QVERIFY(!live.snapshot().cpu);

        live.attach(*rig.engine);
        QVERIFY(spy.wait(5000));
        // The revision continues from 1 instead of starting again, and the snapshot from the tick
        // missed while detached comes without a new tick.
        QCOMPARE(live.revision(), 2);
        QVERIFY(live.snapshot().cpu.has_value()); // the current snapshot at once
        rig.engine->stop();
    }

    void snapshotsOfAnEndedSubscriptionAreDropped() {
        Rig rig;
        LiveMetrics live;
        live.attach(*rig.engine);
        // The initial snapshot may already wait in the GUI thread's queue: it must not arrive.
        live.detach();
        // Gives a delivery queued before the detach its chance to run; the revision must still be
        // 0.
        QCoreApplication::processEvents();
        QCOMPARE(live.revision(), 0);
    }

    void destroyingAnAttachedBridgeEndsItsSubscription() {
        Rig rig;
        {
            LiveMetrics live;
            live.attach(*rig.engine);
            QCOMPARE(rig.engine->subscriberCount(), 1u);
        }
        QCOMPARE(rig.engine->subscriberCount(), 0u);
        // A delivery still queued for the destroyed object would run here, so the test also covers
        // what happens after the subscription has ended.
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(LiveMetricsTest)
#include "tst_LiveMetrics.moc"
