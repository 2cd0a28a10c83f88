// The metric engine: ticks, heavy ticks, histories, failures, start counts, subscriptions and the
// battery notifications, on scripted sources and a clock the test steps; and one run on this machine.

#include "Monitor/MetricEngine.h"
#include "Core/SettingsKeys.h"
#include "Core/FSUtil.h"
#include "Core/MainQueue.h"
#include "Monitor/FakeSamplers.h"
#include "Monitor/MetricTestSupport.h"
#include "Platform/linux/LinuxPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

using namespace nerul;

namespace {

struct NotificationCall {
    std::vector<BluetoothDeviceBattery> bluetooth;
    std::optional<BatterySample> battery;
    bool airpodsNotify;
    int airpodsThreshold;
    bool batteryCare;
    int batteryCareThreshold;
};

struct Rig {
    std::shared_ptr<FakeProcessorStats> cpu = std::make_shared<FakeProcessorStats>();
    std::shared_ptr<FakeMemoryStats> memory = std::make_shared<FakeMemoryStats>();
    std::shared_ptr<FakeVolumeStats> volumes = std::make_shared<FakeVolumeStats>();
    std::shared_ptr<FakeNetworkStats> network = std::make_shared<FakeNetworkStats>();
    std::shared_ptr<FakePowerSources> power = std::make_shared<FakePowerSources>();
    std::shared_ptr<FakeThermalState> thermal = std::make_shared<FakeThermalState>();
    std::shared_ptr<FakeGraphicsStats> graphics = std::make_shared<FakeGraphicsStats>();
    std::shared_ptr<FakeAccessoryBatteries> accessories = std::make_shared<FakeAccessoryBatteries>();
    std::shared_ptr<FakeSMCReader> smc = std::make_shared<FakeSMCReader>();
    std::shared_ptr<FakeProcessSampler> processes = std::make_shared<FakeProcessSampler>();
    std::shared_ptr<FakeProcessMemorySampler> processMemory = std::make_shared<FakeProcessMemorySampler>();
    std::shared_ptr<FakeProcessNetworkSampler> processNetwork = std::make_shared<FakeProcessNetworkSampler>();
    std::shared_ptr<test::GateClock> clock = std::make_shared<test::GateClock>();
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>();
    std::mutex m;
    std::vector<NotificationCall> notifications;

    Rig() {
        cpu->ticks.set(std::vector<ProcessorTicks>{{10, 10, 0, 80}});
        memory->reading.set(MemoryReading{4, 1, 0, 16, 0, 1});
        volumes->volumes.set({MountedVolume{"/", VolumeResources{}}});
        volumes->setStats("/", FileSystemStats{100, 50, 50, 4096});
        network->list.set(std::vector<InterfaceCounters>{{"eth0", false, 1000, 100}});
        power->list.set({PowerSourceDescription{80, 100, "AC Power", true}});
        accessories->list.set({{{"Product", std::string("Mouse")}, {"BatteryPercent", std::int64_t{15}}}});
        processes->records.set({ProcessRecord{1, "init", 0.5, 10, "root", "/sbin/init"}});
        processMemory->records.set({ProcessMemoryRecord{1, "init", "/sbin/init", 1, 1, std::nullopt, false}});
        processNetwork->records.set(std::vector<ProcessNetworkRecord>{{1, "init", 1, 2, 3, 4}});
    }

    MetricEngine::Sources sources() {
        MetricEngine::Sources s;
        s.processor = cpu;
        s.memory = memory;
        s.volumes = volumes;
        s.network = network;
        s.power = power;
        s.thermal = thermal;
        s.graphics = graphics;
        s.accessories = {accessories};
        s.smc = smc;
        s.smcProbe = std::make_shared<FakeSMCProbe>();
        s.processes = processes;
        s.processMemory = processMemory;
        s.processNetwork = processNetwork;
        s.clock = clock;
        s.settings = settings;
        s.notify = [this](const std::vector<BluetoothDeviceBattery>& bt,
                          const std::optional<BatterySample>& battery, bool airpods, int airpodsThreshold,
                          bool care, int careThreshold) {
            std::lock_guard g(m);
            notifications.push_back({bt, battery, airpods, airpodsThreshold, care, careThreshold});
        };
        return s;
    }

    /// Lets the loop finish `ticks` more ticks after the ones done so far and waits for them.
    void step(MetricEngine&, int ticks) {
        const auto done = clock->requested().size();
        clock->allow(ticks);
        clock->awaitWaits(done + static_cast<std::size_t>(ticks));
    }
};

} // namespace

TEST(MetricEngine, IsMadeOnlyWithASettingsStore) {
    Rig rig;
    auto sources = rig.sources();
    sources.settings = nullptr;
    EXPECT_THROW(MetricEngine{std::move(sources)}, std::logic_error);
}

TEST(MetricEngine, FirstElementOfASubscriptionIsTheCurrentSnapshot) {
    Rig rig;
    MetricEngine engine(rig.sources());
    auto stream = engine.subscribe();
    const auto first = stream.next();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->cpu || first->memory || first->disk || first->network || first->battery ||
                 first->temperature || first->fan || first->gpu || first->thermal);
    EXPECT_TRUE(first->bluetooth.empty() && first->processes.empty() && first->cpuHistory.empty());
    EXPECT_EQ(first->timestamp, rig.clock->now());
    EXPECT_EQ(engine.subscriberCount(), 1u);
    stream.cancel();
    EXPECT_EQ(engine.subscriberCount(), 0u);
    EXPECT_EQ(rig.cpu->ticks.calls(), 0); // nothing runs before start
}

TEST(MetricEngine, LightAndHeavyTicks) {
    Rig rig;
    MetricEngine engine(rig.sources());
    auto stream = engine.subscribe();
    stream.next();
    engine.start();
    rig.clock->awaitWaits(1);

    // Tick 0 is heavy: every figure and every list.
    auto s = stream.next();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->cpu && s->memory && s->disk && s->network && s->battery && s->temperature && s->fan &&
                s->gpu && s->thermal);
    EXPECT_EQ(s->bluetooth.size(), 1u);
    EXPECT_EQ(s->processes.size(), 1u);
    EXPECT_EQ(s->processMemory.size(), 1u);
    EXPECT_EQ(s->processNetwork.size(), 1u);
    EXPECT_EQ(s->cpuHistory.size(), 1u);
    EXPECT_EQ(s->timestamp, rig.clock->now());
    EXPECT_EQ(s->temperature->source, SensorSource::none); // the sensor reader reports nothing
    EXPECT_EQ(s->gpu->availability, GPUAvailability::unsupported);

    // Ticks 1 to 4 are light: the lists stay as tick 0 left them.
    rig.processes->records.set({});
    rig.accessories->list.set({});
    rig.step(engine, 3);
    s = engine.snapshot();
    EXPECT_EQ(s->processes.size(), 1u);
    EXPECT_EQ(s->bluetooth.size(), 1u);
    EXPECT_EQ(s->cpuHistory.size(), 4u);
    EXPECT_EQ(rig.processes->records.calls(), 1);

    rig.step(engine, 2); // ticks 4 and 5
    s = engine.snapshot();
    EXPECT_TRUE(s->processes.empty());
    EXPECT_TRUE(s->bluetooth.empty());
    EXPECT_EQ(rig.processes->records.calls(), 2);
    EXPECT_EQ(rig.cpu->ticks.calls(), 6);
    engine.stop();
}

TEST(MetricEngine, TicksSampleWhatSubscribersNeed) {
    Rig rig;
    auto sources = rig.sources();
    sources.notify = nullptr;
    MetricEngine engine(std::move(sources));
    using Need = MetricEngine::Need;
    const auto calls = [&] {
        return std::vector<int>{rig.volumes->volumes.calls(),       rig.power->list.calls(),
                                rig.thermal->state.calls(),         rig.graphics->list.calls(),
                                rig.smc->readings.calls(),          rig.accessories->list.calls(),
                                rig.processes->records.calls(),     rig.processMemory->records.calls(),
                                rig.processNetwork->records.calls()};
    };
    const std::vector<int> none(9, 0);

    // No subscriber: the histories run, nothing else is read, not even on the heavy first tick.
    engine.start();
    rig.clock->awaitWaits(1);
    EXPECT_EQ(calls(), none);
    EXPECT_EQ(engine.snapshot().cpuHistory.size(), 1u);
    EXPECT_FALSE(engine.snapshot().disk || engine.snapshot().battery || engine.snapshot().gpu);

    // A subscriber of the disks: disks on every tick, still no lists.
    auto disks = engine.subscribe(Need::disk);
    rig.step(engine, 2); // ticks 1, 2
    EXPECT_EQ(rig.volumes->volumes.calls(), 2);
    EXPECT_EQ(rig.processes->records.calls(), 0);
    EXPECT_EQ(rig.power->list.calls(), 0);

    // The process list is read on the tick after it is first needed (a light one), then on heavy ticks.
    auto processes = engine.subscribe(Need::processes | Need::battery);
    rig.step(engine, 1); // tick 3
    EXPECT_EQ(rig.processes->records.calls(), 1);
    EXPECT_EQ(rig.processMemory->records.calls(), 0);
    EXPECT_EQ(rig.power->list.calls(), 1);
    EXPECT_EQ(engine.snapshot().processes.size(), 1u);
    rig.step(engine, 1); // tick 4
    EXPECT_EQ(rig.processes->records.calls(), 1);
    rig.step(engine, 1); // tick 5, heavy
    EXPECT_EQ(rig.processes->records.calls(), 2);

    // Once nobody needs them, the list and the battery are left out; the disks still run.
    processes.cancel();
    rig.step(engine, 5); // ticks 6 to 10
    EXPECT_EQ(rig.processes->records.calls(), 2);
    EXPECT_EQ(rig.power->list.calls(), 3);
    EXPECT_EQ(rig.volumes->volumes.calls(), 10);
    EXPECT_EQ(engine.snapshot().cpuHistory.size(), 11u);

    // A subscriber without needs given reads everything.
    auto all = engine.subscribe();
    rig.step(engine, 1); // tick 11
    const auto after = calls();
    EXPECT_TRUE(std::ranges::all_of(after, [](int n) { return n > 0; }));
    engine.stop();
    rig.clock->allow(1);
}

TEST(MetricEngine, TickIntervalFromTheSetting) {
    struct Case {
        std::optional<nlohmann::json> setting;
        double seconds;
    };
    for (const auto& c :
         std::vector<Case>{{std::nullopt, 1}, {0, 1}, {1, 1}, {-4, 1}, {2, 2}, {5, 5}, {"x", 1}}) {
        Rig rig;
        if (c.setting) rig.settings->set(Settings::refreshIntervalSec.key(), *c.setting);
        MetricEngine engine(rig.sources());
        engine.start();
        rig.clock->awaitWaits(1);
        EXPECT_EQ(rig.clock->requested().back(), c.seconds) << (c.setting ? c.setting->dump() : "absent");
        // Read afresh before every wait.
        rig.settings->set(Settings::refreshIntervalSec.key(), 3);
        rig.step(engine, 1);
        EXPECT_EQ(rig.clock->requested().back(), 3);
    }
}

TEST(MetricEngine, StartCountAndRestart) {
    Rig rig;
    MetricEngine engine(rig.sources());
    auto everything = engine.subscribe();
    engine.start();
    engine.start();
    EXPECT_EQ(engine.refCount(), 2);
    rig.clock->awaitWaits(1);
    engine.stop();
    EXPECT_TRUE(engine.isRunning());
    rig.step(engine, 1);
    EXPECT_EQ(rig.cpu->ticks.calls(), 2);

    engine.stop();
    EXPECT_FALSE(engine.isRunning());
    engine.stop();
    EXPECT_EQ(engine.refCount(), 0);

    // A new loop counts from 0 again (a heavy first tick) and keeps the histories.
    engine.start();
    rig.clock->awaitWaits(3);
    const auto s = engine.snapshot();
    EXPECT_EQ(s.cpuHistory.size(), 3u);
    EXPECT_EQ(rig.processes->records.calls(), 2);
    engine.stop();
}

TEST(MetricEngine, StartWhileRunningSendsTheCurrentSnapshotAtOnce) {
    Rig rig;
    MetricEngine engine(rig.sources());
    engine.start();
    rig.clock->awaitWaits(1);
    auto stream = engine.subscribe();
    ASSERT_TRUE(stream.next()->cpu);
    engine.start();
    const auto again = stream.next();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->cpuHistory.size(), 1u);
    EXPECT_EQ(rig.cpu->ticks.calls(), 1); // no extra tick
    engine.stop();
    engine.stop();
}

TEST(MetricEngine, FailedFiguresKeepTheirLastValue) {
    Rig rig;
    rig.cpu->ticks.queue(std::nullopt);
    rig.network->list.queue(std::vector<InterfaceCounters>{{"eth0", false, 1000, 100}});
    rig.network->list.queue(std::nullopt);
    rig.memory->reading.set(MemoryReading{4, 1, 0, std::nullopt, 0, 1});
    rig.processNetwork->records.queue(std::vector<ProcessNetworkRecord>{{7, "curl", 1, 1, 1, 1}});
    rig.processNetwork->records.set(std::nullopt);
    MetricEngine engine(rig.sources());
    auto everything = engine.subscribe();
    engine.start();
    rig.clock->awaitWaits(1);
    auto s = engine.snapshot();
    EXPECT_FALSE(s.cpu);
    EXPECT_TRUE(s.cpuHistory.empty());
    EXPECT_EQ(s.memoryHistory, std::vector<double>{0}); // no installed memory reads as 0
    EXPECT_EQ(s.processNetwork.size(), 1u);

    rig.step(engine, 1);
    s = engine.snapshot();
    EXPECT_TRUE(s.cpu);
    EXPECT_EQ(s.cpuHistory.size(), 1u);
    ASSERT_TRUE(s.network); // tick 0's figures stay
    EXPECT_EQ(s.networkDownHistory.size(), 1u);
    EXPECT_EQ(s.networkUpHistory.size(), 1u);

    // The per-process network list is not kept on failure.
    rig.step(engine, 4);
    EXPECT_TRUE(engine.snapshot().processNetwork.empty());
    engine.stop();
}

TEST(MetricEngine, HistoriesKeepTheNewest300) {
    Rig rig;
    std::uint64_t busy = 0;
    for (int i = 0; i < 302; ++i) {
        // Each tick's busy share grows, so the oldest values are recognisable.
        busy += static_cast<std::uint64_t>(i);
        rig.cpu->ticks.queue(
            std::vector<ProcessorTicks>{{busy, 0, 0, 1000ull * static_cast<std::uint64_t>(i + 1) - busy}});
    }
    MetricEngine engine(rig.sources());
    engine.start();
    rig.clock->awaitWaits(1);
    rig.step(engine, 301);
    const auto s = engine.snapshot();
    ASSERT_EQ(s.cpuHistory.size(), 300u);
    EXPECT_EQ(s.memoryHistory.size(), 300u);
    EXPECT_EQ(s.networkDownHistory.size(), 300u);
    // 302 ticks: the values of ticks 2…301 remain; tick i measured i busy ticks of 1000.
    EXPECT_DOUBLE_EQ(s.cpuHistory.front(), 2.0 / 1000);
    EXPECT_DOUBLE_EQ(s.cpuHistory.back(), 301.0 / 1000);
    engine.stop();
}

TEST(MetricEngine, BatteryNotificationsOnHeavyTicksOnTheMainQueue) {
    Rig rig;
    ManualMainQueue queue;
    MainQueue::setShared(&queue);
    {
        MetricEngine engine(rig.sources());
        // Both switches off and no subscriber: the battery and the accessories are never read, nothing is
        // posted, on heavy ticks either.
        engine.start();
        rig.clock->awaitWaits(1);
        rig.step(engine, 5); // ticks 1 to 5 (5 is heavy)
        EXPECT_EQ(queue.pending(), 0u);
        EXPECT_EQ(rig.power->list.calls(), 0);
        EXPECT_EQ(rig.accessories->list.calls(), 0);

        // The accessory switch alone: the accessories on the next heavy tick, not the battery.
        rig.settings->set(Settings::airpodsNotify.key(), true);
        rig.settings->set(Settings::airpodsThreshold.key(), 35);
        rig.step(engine, 4); // light ticks post nothing
        EXPECT_EQ(queue.pending(), 0u);
        rig.clock->allow(1); // tick 10, heavy
        // The tick waits for the main queue.
        while (queue.pending() == 0)
            std::this_thread::yield();
        EXPECT_EQ(rig.clock->requested().size(), 10u);
        queue.drain();
        rig.clock->awaitWaits(11);
        EXPECT_EQ(rig.accessories->list.calls(), 1);
        EXPECT_EQ(rig.power->list.calls(), 0);
        {
            std::lock_guard g(rig.m);
            ASSERT_EQ(rig.notifications.size(), 1u);
            const auto& n = rig.notifications[0];
            EXPECT_EQ(n.bluetooth.size(), 1u);
            EXPECT_FALSE(n.battery);
            EXPECT_TRUE(n.airpodsNotify);
            EXPECT_EQ(n.airpodsThreshold, 35);
            EXPECT_FALSE(n.batteryCare);
            EXPECT_EQ(n.batteryCareThreshold, 20); // absent reads as 20
        }

        // Both on: both read on the next heavy tick.
        rig.settings->set(Settings::batteryCare.key(), "yes");
        rig.settings->set(Settings::batteryCareThreshold.key(), 0);
        rig.step(engine, 4);
        rig.clock->allow(1); // tick 15, heavy
        while (queue.pending() == 0)
            std::this_thread::yield();
        queue.drain();
        rig.clock->awaitWaits(16);
        EXPECT_EQ(rig.power->list.calls(), 1);
        {
            std::lock_guard g(rig.m);
            ASSERT_EQ(rig.notifications.size(), 2u);
            const auto& n = rig.notifications[1];
            ASSERT_TRUE(n.battery);
            EXPECT_DOUBLE_EQ(n.battery->level, 0.8);
            EXPECT_TRUE(n.airpodsNotify);
            EXPECT_TRUE(n.batteryCare);
            EXPECT_EQ(n.batteryCareThreshold, 20);
        }

        // A stop while the main thread never answers still ends the loop.
        rig.clock->allow(4);
        rig.clock->awaitWaits(20);
        rig.clock->allow(1);
        while (queue.pending() == 0)
            std::this_thread::yield();
        engine.stop();
    } // joins the loop
    MainQueue::setShared(nullptr);
    queue.drain();
}

TEST(MetricEngine, ANewLoopWaitsForTheOldOne) {
    // A process sampler that blocks until released, counting how many calls overlap.
    struct Blocking final : ProcessSampler {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        int inside = 0, maxInside = 0, calls = 0;
        std::vector<ProcessRecord> sample() override {
            std::unique_lock l(m);
            ++calls;
            maxInside = std::max(maxInside, ++inside);
            cv.notify_all();
            cv.wait(l, [&] { return open; });
            --inside;
            return {};
        }
    };
    Rig rig;
    auto blocking = std::make_shared<Blocking>();
    auto sources = rig.sources();
    sources.processes = blocking;
    MetricEngine engine(sources);
    auto processes = engine.subscribe(MetricEngine::Need::processes);
    engine.start();
    {
        std::unique_lock l(blocking->m);
        blocking->cv.wait(l, [&] { return blocking->calls == 1; });
    }
    engine.stop();  // the first loop is inside its heavy tick
    engine.start(); // the second must not begin before it ends
    {
        std::lock_guard g(blocking->m);
        blocking->open = true;
    }
    blocking->cv.notify_all();
    rig.clock->awaitWaits(2); // both loops finished a tick
    std::lock_guard g(blocking->m);
    EXPECT_EQ(blocking->calls, 2);
    EXPECT_EQ(blocking->maxInside, 1);
}

// Quitting: shutdown() returns only once the tick it interrupts is over, and no tick runs after it, also
// not for a start that comes later.
TEST(MetricEngine, ShutdownWaitsForTheCurrentTickAndEndsTheLoopForGood) {
    // A process sampler that holds its tick until the engine has been asked to end.
    struct HeldUntilShutdown final : ProcessSampler {
        std::mutex m;
        std::condition_variable cv;
        const MetricEngine* engine = nullptr;
        int calls = 0;
        bool inside = false;
        std::vector<ProcessRecord> sample() override {
            std::unique_lock l(m);
            ++calls;
            inside = true;
            cv.notify_all();
            while (engine->isRunning())
                cv.wait_for(l, std::chrono::milliseconds(1));
            inside = false;
            return {};
        }
    };
    Rig rig;
    auto held = std::make_shared<HeldUntilShutdown>();
    auto sources = rig.sources();
    sources.processes = held;
    MetricEngine engine(sources);
    held->engine = &engine;
    auto processes = engine.subscribe(MetricEngine::Need::processes);
    engine.start();
    engine.start();
    {
        std::unique_lock l(held->m);
        held->cv.wait(l, [&] { return held->calls == 1; });
    }
    engine.shutdown(); // with two starts outstanding
    {
        std::lock_guard g(held->m);
        EXPECT_FALSE(held->inside); // the tick ended before shutdown() returned
    }
    EXPECT_EQ(engine.refCount(), 0);
    EXPECT_FALSE(engine.isRunning());
    const auto waits = rig.clock->requested().size();
    EXPECT_LE(waits, 1u);

    engine.start(); // too late: nothing runs
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(engine.refCount(), 0);
    engine.shutdown(); // twice is harmless
    std::lock_guard g(held->m);
    EXPECT_EQ(held->calls, 1);
    EXPECT_EQ(rig.clock->requested().size(), waits);
}

TEST(MetricEngine, SubscriptionsOutliveStopsAndEndWithTheirConsumer) {
    Rig rig;
    MetricEngine engine(rig.sources());
    auto a = engine.subscribe();
    auto b = engine.subscribe();
    EXPECT_EQ(engine.subscriberCount(), 2u);
    a.next();
    b.next();
    engine.start();
    rig.clock->awaitWaits(1);
    engine.stop();
    ASSERT_TRUE(a.next()->cpu);
    b.cancel();
    EXPECT_EQ(engine.subscriberCount(), 1u);
    engine.start();
    rig.clock->awaitWaits(2);
    // Every snapshot arrives, in order.
    EXPECT_EQ(a.next()->cpuHistory.size(), 2u);
    engine.stop();
}

namespace {
std::size_t threadsOfThisProcess() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}
} // namespace

TEST(MetricEngine, OneThreadServesEverySubscriber) {
    Rig rig;
    MetricEngine engine(rig.sources());
    const std::size_t threadsBefore = threadsOfThisProcess();
    std::vector<EventStream<MetricSnapshot>> streams(200);
    for (auto& stream : streams)
        stream = engine.subscribe();
    std::atomic<int> heard[50] = {};
    std::vector<MetricEngine::Subscription> listeners;
    for (auto& count : heard)
        listeners.push_back(engine.listen([&count](const MetricSnapshot&) { ++count; }));
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore); // subscribing starts no thread
    EXPECT_EQ(engine.subscriberCount(), 250u);

    engine.start();
    rig.clock->awaitWaits(1);
    EXPECT_LT(threadsOfThisProcess(), threadsBefore + 5); // the loop, not one per subscriber
    for (auto& stream : streams) {
        ASSERT_TRUE(stream.next()); // the current snapshot first
        const auto ticked = stream.next();
        ASSERT_TRUE(ticked && ticked->cpu);
    }
    for (auto& count : heard)
        EXPECT_GE(count.load(), 2); // the current snapshot and at least the first tick's

    // Ending half the subscriptions leaves the others served.
    streams.resize(100);
    listeners.resize(25);
    EXPECT_EQ(engine.subscriberCount(), 125u);
    const int before = heard[0].load();
    const int gone = heard[49].load();
    rig.step(engine, 1);
    for (auto& stream : streams)
        ASSERT_TRUE(stream.next());
    EXPECT_GT(heard[0].load(), before);
    EXPECT_EQ(heard[49].load(), gone);
    engine.stop();
}

TEST(MetricEngine, RunsOnThisMachine) {
    auto sources = linuxMetricSources();
    sources.processes = std::make_shared<FakeProcessSampler>();
    sources.processMemory = std::make_shared<FakeProcessMemorySampler>();
    sources.processNetwork = std::make_shared<FakeProcessNetworkSampler>();
    sources.smc = std::make_shared<FakeSMCReader>();
    sources.clock = std::make_shared<FakeClock>();
    sources.settings = std::make_shared<SettingsStore>();
    sources.bluetooth.profilerTimeoutSeconds = 5;
    MetricEngine engine(sources);
    auto stream = engine.subscribe();
    stream.next();
    engine.start();
    std::optional<MetricSnapshot> s;
    for (int i = 0; i < 3; ++i)
        s = stream.next();
    engine.stop();
    ASSERT_TRUE(s);

    ASSERT_TRUE(s->cpu);
    EXPECT_GT(s->cpu->logicalCount, 0);
    EXPECT_EQ(static_cast<int>(s->cpu->perLogical.size()), s->cpu->activeCount);
    EXPECT_GE(s->cpu->aggregate, 0);
    EXPECT_LE(s->cpu->aggregate, 1);
    EXPECT_NEAR(s->cpu->user + s->cpu->system + s->cpu->idle, 1, 1e-9);
    EXPECT_LE(s->cpu->nice, s->cpu->user);

    ASSERT_TRUE(s->memory);
    EXPECT_GT(s->memory->totalBytes, 64u * 1024 * 1024);
    EXPECT_GT(s->memory->usedBytes, 0u);
    EXPECT_LT(s->memory->usedBytes, s->memory->totalBytes);
    EXPECT_TRUE(!s->memory->pressureLevel || *s->memory->pressureLevel >= 1);

    ASSERT_TRUE(s->disk);
    const auto root = s->disk->primary();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->id, "/");
    EXPECT_GT(root->totalBytes, 0u);
    EXPECT_LE(root->availableBytes, root->totalBytes);
    EXPECT_LE(root->usedBytes(), root->totalBytes);

    ASSERT_TRUE(s->network);
    EXPECT_GE(s->network->downloadRate, 0);
    EXPECT_GE(s->network->uploadRate, 0);
    EXPECT_EQ(s->cpuHistory.size(), 3u);
    EXPECT_EQ(s->networkDownHistory.size(), 3u);
    ASSERT_TRUE(s->battery);
    // The thermal level is known only where a thermal zone reports a temperature.
    bool zoneReports = false;
    for (const auto& zone : FSUtil::children("/sys/class/thermal"))
        zoneReports = zoneReports || (zone.find("thermal_zone") != std::string::npos &&
                                      FSUtil::fileExists(zone + "/temp"));
    EXPECT_EQ(s->thermal.has_value(), zoneReports);
    ASSERT_TRUE(s->gpu);
}
