/*
 * Samples the system's figures in a loop on its own thread and publishes them to subscribers as
 * one snapshot. start() and stop() count users: the first start launches the loop and the last
 * stop asks it to end. Each tick works out which figures are needed, samples them, stores them one
 * by one and broadcasts at the end; process and accessory lists follow the slower heavy ticks.
 * control_ guards the loop's life and the mutex in State guards the snapshot, and where both are
 * held control_ is taken first.
 */
#include "Monitor/MetricEngine.h"

#include "Core/Broadcaster.h"
#include "Core/MainQueue.h"
#include "Core/SettingsKeys.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <map>
#include <stdexcept>

namespace nerul {

namespace {

// Values leave from the front, so the newest stay in order: with a limit of 3, adding 4 to 1, 2, 3
// leaves 2, 3, 4.
void appendCapped(std::vector<double>& history, double value) {
    history.push_back(value);
    if (history.size() > MetricEngine::historyLimit)
        history.erase(history.begin(),
                      history.end() - static_cast<std::ptrdiff_t>(MetricEngine::historyLimit));
}

// Clamped before narrowing, so an oversized stored number becomes the largest int instead of an
// unrelated value.
int threshold(std::int64_t stored) {
    return static_cast<int>(std::clamp<std::int64_t>(stored, INT_MIN, INT_MAX));
}

// Holds a plain pointer without owning the engine: whoever installs one must keep it alive, and
// install null or another before destroying it.
std::atomic<MetricEngine*>& installedEngine() {
    static std::atomic<MetricEngine*> engine{nullptr};
    return engine;
}

} // namespace

/// The snapshot and its one broadcaster, which serves every subscriber from the loop's thread.
struct MetricEngine::State {
    // Guards the snapshot, and is also held while subscribing and publishing, so the snapshot
    // handed over cannot change midway.
    std::mutex m;
    Snapshot snapshot;
    Broadcaster<Snapshot> subscribers;
};

// The providers are built from sources_, not from the parameter, which has been moved from by
// then; sources_ must therefore stay declared ahead of them. No thread starts here.
MetricEngine::MetricEngine(Sources sources)
    : sources_(std::move(sources)), state_(std::make_shared<State>()),
      cpuProvider_(sources_.processor), memoryProvider_(sources_.memory),
      diskProvider_(sources_.volumes, sources_.clock, sources_.diskPaths),
      networkProvider_(sources_.network, sources_.clock), batteryProvider_(sources_.power),
      bluetoothProvider_(sources_.accessories, sources_.runner, sources_.bluetooth),
      temperatureProvider_(sources_.smc), fanProvider_(sources_.smc, sources_.smcProbe),
      gpuProvider_(sources_.graphics, sources_.clock) {
    if (!sources_.settings) throw std::logic_error("MetricEngine made without a settings store");
    // A clock is required too, unlike sources such as the process lists, which may be null.
    state_->snapshot.timestamp = sources_.clock->now();
}

MetricEngine::~MetricEngine() {
    // Declared outside the block so that its destructor, which requests the stop and joins, runs
    // after control_ is released.
    std::jthread loop;
    {
        std::lock_guard g(control_);
        loop = std::move(loop_);
    }
    // Ends the loop (after its current tick) and waits for it; subscriptions stay open.
}

MetricEngine& MetricEngine::shared() {
    if (auto* engine = installedEngine().load()) return *engine;
    // Without the application's engine: one without sources that never runs, so every figure stays absent.
    static MetricEngine& unconfigured = []() -> MetricEngine& {
        // The clock and the settings are given because the constructor needs them. The shutdown
        // that follows makes later calls of start() on this engine do nothing.
        static MetricEngine engine{
            Sources{.clock = std::make_shared<FakeClock>(), .settings = std::make_shared<SettingsStore>()}};
        engine.shutdown();
        return engine;
    }();
    return unconfigured;
}

void MetricEngine::setShared(MetricEngine* engine) {
    installedEngine().store(engine);
}

std::shared_ptr<SettingsStore> MetricEngine::settings() const {
    return sources_.settings;
}

double MetricEngine::interval() const {
    const auto seconds = Settings::refreshIntervalSec.get(*settings());
    // Settings of 1, 0 or below all give one second; 5 gives five. The loop asks again before each
    // wait, so a changed setting applies from the next wait on.
    return seconds < 2 ? 1.0 : static_cast<double>(seconds);
}

void MetricEngine::start() {
    std::lock_guard g(control_);
    // A start after shutdown is not even counted, so refCount() stays at 0.
    if (shutDown_) return;
    ++refCount_;
    if (running_) {
        // A user who joins a running loop gets the current figures at once instead of waiting for
        // the next tick.
        broadcast();
        return;
    }
    running_ = true;
    // A stopped loop may still be finishing its tick: the new loop waits for it before its first tick.
    loop_ = std::jthread([this, previous = std::move(loop_)](std::stop_token stop) mutable {
        // Two loops must not use the providers at the same time. The earlier one has already been
        // asked to stop, and since each loop joins its predecessor, joining the newest waits for
        // all of them.
        if (previous.joinable()) previous.join();
        run(stop);
    });
}

void MetricEngine::stop() {
    std::lock_guard g(control_);
    // A stop without a start leaves the count at 0, so it cannot cancel out a later start. After
    // two starts, one stop keeps the loop going.
    refCount_ = std::max(0, refCount_ - 1);
    if (refCount_ == 0 && running_) {
        running_ = false;
        // Only asks and does not join, so the caller is not held up by a tick in progress. The
        // thread stays in loop_ for the next start, shutdown() or the destructor to wait for.
        loop_.request_stop();
    }
}

void MetricEngine::shutdown() {
    std::jthread loop;
    {
        std::lock_guard g(control_);
        // Nothing resets this, so a shutdown is final.
        shutDown_ = true;
        refCount_ = 0;
        running_ = false;
        // Taken out under the lock but joined after it, so that callers of start(), stop() or
        // isRunning() are not blocked while the last tick finishes.
        loop = std::move(loop_);
    }
    // The stop request ends the wait between ticks and a tick's wait for the main queue; the join waits
    // for the rest of the current tick.
    loop.request_stop();
    // There is no thread to join when the engine was not started or was shut down before. The
    // loop's own thread must not call this, as it cannot join itself.
    if (loop.joinable()) loop.join();
}

int MetricEngine::refCount() const {
    std::lock_guard g(control_);
    return refCount_;
}

bool MetricEngine::isRunning() const {
    std::lock_guard g(control_);
    return running_;
}

MetricEngine::Snapshot MetricEngine::snapshot() const {
    std::lock_guard g(state_->m);
    return state_->snapshot;
}

std::size_t MetricEngine::subscriberCount() const {
    return state_->subscribers.subscriberCount();
}

EventStream<MetricEngine::Snapshot> MetricEngine::subscribe(Needs needs) {
    std::lock_guard g(state_->m);
    // `needs` joins the interests that tick() reads, so a subscription also decides what is
    // sampled.
    return state_->subscribers.subscribe(&state_->snapshot, needs);
}

MetricEngine::Subscription MetricEngine::listen(std::function<void(const Snapshot&)> onSnapshot,
                                                Needs needs) {
    std::lock_guard g(state_->m);
    return state_->subscribers.listen(std::move(onSnapshot), &state_->snapshot, needs);
}

std::vector<ProcessRecord> MetricEngine::sampleProcesses() {
    if (!sources_.processes) return {};
    // tick() takes the same lock around this source, so the two passes never overlap. The result
    // goes to the caller alone and leaves the snapshot as it was.
    std::lock_guard pass(processPass_);
    return sources_.processes->sample();
}

void MetricEngine::broadcast() {
    // The mutex is not recursive: callers must have let go of it, as tick() does after each
    // update.
    std::lock_guard g(state_->m);
    state_->subscribers.publish(state_->snapshot);
}

void MetricEngine::run(std::stop_token stop) {
    // Counting begins at 0 for each new loop, so the first tick after a start is a heavy one and
    // fills the lists.
    for (int n = 0; !stop.stop_requested(); ++n) {
        tick(n, stop);
        // An interrupted wait is no error: the loop just ends.
        sources_.clock->sleepFor(interval(), stop);
    }
}

MetricEngine::Notify MetricEngine::readNotifySwitches() const {
    const auto store = settings();
    return {Settings::airpodsNotify.get(*store), Settings::batteryCare.get(*store)};
}

// Sources are sampled without the snapshot's lock and only the finished result is stored under it,
// so readers of snapshot() do not wait for a slow source. They may see figures of two ticks side
// by side until the timestamp is set at the end.
void MetricEngine::tick(int n, std::stop_token stop) {
    auto& st = *state_;
    const auto apply = [&](auto&& update) {
        std::lock_guard g(st.m);
        update(st.snapshot);
    };
    constexpr Needs lists = Need::accessories | Need::processes | Need::processMemory | Need::processNetwork;
    const bool heavy = n % heavyTickEvery == 0;
    // These three are sampled on each tick even without a subscriber, so their histories have no
    // gaps when a view opens.
    Needs needs = st.subscribers.interests() | Need::processor | Need::memory | Need::network;
    // The battery notifications read the battery and the accessories on heavy ticks, each only while its
    // switch is on; with both off they cost nothing.
    Notify notify;
    if (sources_.notify && heavy) {
        notify = readNotifySwitches();
        if (notify.batteryCare) needs |= Need::battery;
        if (notify.airpods) needs |= Need::accessories;
    }
    // Lists are sampled on heavy ticks, and at once when newly needed.
    freshLists_ &= needs;
    // On a light tick with accessories already marked fresh and processes newly wanted, only
    // processes are sampled; on the next light tick neither is, and a heavy tick takes both. A
    // list no longer needed has just lost its mark, so it is sampled at once when wanted again.
    const Needs listsNow = needs & lists & (heavy ? lists : ~freshLists_);
    freshLists_ |= listsNow;
    const auto wanted = [&](Needs need) { return (needs & need) != 0; };

    if (wanted(Need::processor))
        if (auto cpu = cpuProvider_.sample())
            apply([&](Snapshot& s) {
                // The history is fed before the sample is moved into the snapshot. A failed sample
                // skips the whole update, so the last figure stays and the history gets no false
                // zero.
                appendCapped(s.cpuHistory, cpu->aggregate);
                s.cpu = std::move(*cpu);
            });
    if (wanted(Need::memory))
        if (auto memory = memoryProvider_.sample())
            apply([&](Snapshot& s) {
                // 6 GB used of 16 GB is stored as 0.375; a total of 0 gives 0 instead of a
                // division by zero.
                const double fraction = memory->totalBytes == 0 ? 0.0
                                                                : static_cast<double>(memory->usedBytes) /
                                                                      static_cast<double>(memory->totalBytes);
                appendCapped(s.memoryHistory, fraction);
                s.memory = *memory;
            });
    if (wanted(Need::disk)) {
        auto disk = diskProvider_.sample();
        apply([&](Snapshot& s) { s.disk = std::move(disk); });
    }
    if (wanted(Need::network))
        if (auto network = networkProvider_.sample())
            apply([&](Snapshot& s) {
                appendCapped(s.networkDownHistory, network->downloadRate);
                appendCapped(s.networkUpHistory, network->uploadRate);
                s.network = std::move(*network);
            });
    if (wanted(Need::battery)) {
        auto battery = batteryProvider_.sample();
        apply([&](Snapshot& s) { s.battery = std::move(battery); });
    }
    if (wanted(Need::temperature)) {
        auto temperature = temperatureProvider_.sample();
        apply([&](Snapshot& s) { s.temperature = std::move(temperature); });
    }
    if (wanted(Need::thermal)) {
        // A source that knows no level (a machine without thermal zones) leaves the figure absent, so the
        // views show it as unavailable instead of a calm state nobody measured.
        const int raw = sources_.thermal ? sources_.thermal->thermalState() : -1;
        std::optional<ThermalStateReading> reading;
        if (thermalStateLevelFromRaw(raw)) reading = thermalStateReading(raw, sources_.clock->now());
        // Stored even when empty, so a level that is no longer known replaces the earlier reading.
        apply([&](Snapshot& s) { s.thermal = reading; });
    }
    if (wanted(Need::fan)) {
        auto fan = fanProvider_.sample();
        apply([&](Snapshot& s) { s.fan = std::move(fan); });
    }
    if (wanted(Need::graphics)) {
        auto gpu = gpuProvider_.sample();
        apply([&](Snapshot& s) { s.gpu = std::move(gpu); });
    }

    if (listsNow & Need::accessories) {
        auto bluetooth = bluetoothProvider_.sample();
        apply([&](Snapshot& s) { s.bluetooth = std::move(bluetooth); });
    }
    if (sources_.processes && (listsNow & Need::processes)) {
        // Keeps this pass apart from a sampleProcesses() call on another thread.
        std::lock_guard pass(processPass_);
        auto processes = sources_.processes->sample();
        apply([&](Snapshot& s) { s.processes = std::move(processes); });
    }
    if (sources_.processMemory && (listsNow & Need::processMemory)) {
        auto memory = sources_.processMemory->sample();
        apply([&](Snapshot& s) { s.processMemory = std::move(memory); });
    }
    if (sources_.processNetwork && (listsNow & Need::processNetwork)) {
        auto network = sources_.processNetwork->sample();
        apply([&](Snapshot& s) {
            // A failed sample empties the list instead of leaving old rates beside current
            // figures.
            if (network)
                s.processNetwork = std::move(*network);
            else
                s.processNetwork.clear();
        });
    }

    // Light ticks end here; notifications belong to heavy ticks.
    if (!heavy) {
        apply([&](Snapshot& s) { s.timestamp = sources_.clock->now(); });
        broadcast();
        return;
    }

    if (notify.airpods || notify.batteryCare) {
        std::vector<BluetoothDeviceBattery> bluetooth;
        std::optional<BatterySample> battery;
        // The handler gets copies taken under the lock, so it can run on the main thread without
        // touching the shared snapshot.
        apply([&](Snapshot& s) {
            bluetooth = s.bluetooth;
            battery = s.battery;
        });
        const auto store = settings();
        const bool airpodsNotify = notify.airpods;
        const int airpodsThreshold = threshold(Settings::airpodsThreshold.get(*store));
        const bool batteryCare = notify.batteryCare;
        const int batteryCareThreshold = threshold(Settings::batteryCareThreshold.get(*store));

        // Runs on the main queue; the tick waits for it, but not past a stop (the main thread may be the
        // one waiting for this loop to end).
        struct Done {
            std::mutex m;
            std::condition_variable_any cv;
            bool done = false;
        };
        // Shared with the posted task, because a stop can end this tick before the task has run,
        // and the task still needs the mutex and the flag then.
        auto done = std::make_shared<Done>();
        MainQueue::shared().post([done, handler = sources_.notify, bluetooth = std::move(bluetooth),
                                  battery = std::move(battery), airpodsNotify, airpodsThreshold, batteryCare,
                                  batteryCareThreshold] {
            handler(bluetooth, battery, airpodsNotify, airpodsThreshold, batteryCare, batteryCareThreshold);
            {
                // Setting the flag under the mutex keeps the wake-up from falling between the
                // waiting side's check and its sleep.
                std::lock_guard g(done->m);
                done->done = true;
            }
            done->cv.notify_all();
        });
        std::unique_lock lock(done->m);
        // Returns when the handler is done or a stop is requested. The result is ignored, since
        // the tick finishes the same way in both cases.
        done->cv.wait(lock, stop, [&] { return done->done; });
    }

    // Set last, after any wait for the handler, so the time matches the moment of publishing.
    apply([&](Snapshot& s) { s.timestamp = sources_.clock->now(); });
    broadcast();
}

} // namespace nerul
