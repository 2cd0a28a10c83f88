#pragma once
// The one sampling core of the application. While at least one client has started it, its loop samples
// processor, memory, disks, network, battery, temperatures, thermal state, fans and graphics on every
// tick, and on the first and every fifth tick (heavy ticks) also the accessory batteries, the process
// samplers and the battery notifications, each figure as far as someone needs it (below); it keeps four
// histories of at most 300 values and sends a copy of its snapshot to every subscriber at the end of each
// tick, from the loop's thread (subscribers hold no thread).
//
// A subscriber says what it reads (`Needs`); a tick samples only what some subscriber needs, besides the
// processor, memory and network figures whose histories run whenever the loop does, and on heavy ticks the
// battery while the battery-care notification is on and the accessory batteries while the accessory
// notification is on (with both off the notifications are not called). A figure nobody needs keeps its
// last value. A list newly needed is sampled on the next tick, not only on the next heavy one.
//
// All state is guarded by one mutex, never held while a provider runs. The loop runs on its own
// thread; a new loop starts only after the previous one has ended. Ticks are spaced by the setting
// "status.refreshIntervalSec" (below 2 means 1 second), waited for through the injected clock.

#include "Core/Broadcaster.h"
#include "Core/Clock.h"
#include "Core/EventStream.h"
#include "Core/SettingsStore.h"
#include "Core/Shell.h"
#include "Monitor/BluetoothProvider.h"
#include "Monitor/DiskProvider.h"
#include "Monitor/FanProvider.h"
#include "Monitor/GPUProvider.h"
#include "Monitor/MetricSamples.h"
#include "Monitor/ProcessRecords.h"
#include "Monitor/SystemMetrics.h"
#include "Monitor/TemperatureProvider.h"
#include "Platform/ThermalState.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace nerul {

class MetricEngine {
public:
    using Snapshot = MetricSnapshot;
    using Subscription = Broadcaster<MetricSnapshot>::Subscription;

    /// The battery notifications: accessory list, battery sample, accessory switch and threshold,
    /// battery-care switch and threshold. Called on the main queue on every heavy tick while either switch
    /// is on.
    using NotificationHandler = std::function<void(
        const std::vector<BluetoothDeviceBattery>& bluetooth, const std::optional<BatterySample>& battery,
        bool airpodsNotify, int airpodsThreshold, bool batteryCare, int batteryCareThreshold)>;

    /// Everything the engine reads. A missing source leaves its figure absent; a missing process sampler
    /// leaves its list empty.
    struct Sources {
        std::shared_ptr<ProcessorStats> processor;
        std::shared_ptr<MemoryStats> memory;
        std::shared_ptr<VolumeStats> volumes;
        std::shared_ptr<NetworkStats> network;
        std::shared_ptr<PowerSources> power;
        std::shared_ptr<ThermalState> thermal;
        std::shared_ptr<GraphicsStats> graphics;
        std::vector<std::shared_ptr<AccessoryBatteries>> accessories;
        std::shared_ptr<SMCReader> smc;
        std::shared_ptr<SMCProbe> smcProbe;
        std::shared_ptr<ProcessSampler> processes;
        std::shared_ptr<ProcessMemorySampler> processMemory;
        std::shared_ptr<ProcessNetworkSampler> processNetwork;
        /// Runs the system profiler for the accessory batteries.
        std::shared_ptr<CommandRunner> runner;
        std::shared_ptr<Clock> clock;
        /// Required: the engine reads its interval and alerts here.
        std::shared_ptr<SettingsStore> settings;
        NotificationHandler notify;
        DiskProvider::Paths diskPaths;
        BluetoothProvider::Options bluetooth;
    };

    /// What a subscriber reads of the snapshots, as bits.
    using Needs = std::uint64_t;
    struct Need {
        static constexpr Needs processor = 1 << 0, memory = 1 << 1, disk = 1 << 2, network = 1 << 3,
                               battery = 1 << 4, temperature = 1 << 5, thermal = 1 << 6, fan = 1 << 7,
                               graphics = 1 << 8, accessories = 1 << 9, processes = 1 << 10,
                               processMemory = 1 << 11, processNetwork = 1 << 12;
        static constexpr Needs all = ~Needs{0};
    };

    static constexpr std::size_t historyLimit = 300;
    static constexpr int heavyTickEvery = 5;

    explicit MetricEngine(Sources sources);
    ~MetricEngine();
    MetricEngine(const MetricEngine&) = delete;
    MetricEngine& operator=(const MetricEngine&) = delete;

    /// The application's engine: the one installed with `setShared` (the application makes and owns it at
    /// start-up); without one, an engine without sources that never runs (every figure absent), made on
    /// first use.
    static MetricEngine& shared();
    /// Installs the engine `shared()` answers with; nullptr uninstalls it. The caller keeps it alive.
    static void setShared(MetricEngine* engine);

    /// Adds a start. The first start runs the loop; a start while it runs sends the current snapshot to
    /// every subscriber at once.
    void start();
    /// Removes a start (never below 0); the last one asks the loop to end after its current tick and
    /// returns at once.
    void stop();
    /// Ends the loop for good and waits until it has: drops every start, interrupts the wait between ticks
    /// and returns once the current tick is over. Later starts do nothing. For quitting; never call it
    /// from a subscriber (the loop's own thread).
    void shutdown();
    /// A stream of snapshots whose first element is the current snapshot. It stays open across stops
    /// and restarts; ending it removes the subscription.
    EventStream<Snapshot> subscribe(Needs needs = Need::all);
    /// Calls `onSnapshot` with the current snapshot, then on the loop's thread with every snapshot sent,
    /// until the returned subscription ends. The call must return quickly and must not end subscriptions.
    Subscription listen(std::function<void(const Snapshot&)> onSnapshot, Needs needs = Need::all);

    Snapshot snapshot() const;
    /// One pass of the process sampler now, on the caller's thread (one pass at a time with the loop's),
    /// for a reader that needs the list only at a moment of its own (a menu about to open): its processor
    /// figures cover the time since the previous pass. The snapshot keeps its own list (sent to every
    /// subscriber on every tick, so a list nobody follows is not carried along). Empty without a process
    /// sampler.
    std::vector<ProcessRecord> sampleProcesses();
    int refCount() const;
    bool isRunning() const;
    std::size_t subscriberCount() const;

private:
    struct State;
    void run(std::stop_token stop);
    void tick(int n, std::stop_token stop);
    void broadcast();
    std::shared_ptr<SettingsStore> settings() const;
    /// The battery notifications' two switches.
    struct Notify {
        bool airpods = false;
        bool batteryCare = false;
    };
    Notify readNotifySwitches() const;
    double interval() const;

    Sources sources_;
    std::shared_ptr<State> state_;
    /// The lists sampled since they were last left out (the loop's own).
    Needs freshLists_ = 0;

    CPUProvider cpuProvider_;
    MemoryProvider memoryProvider_;
    DiskProvider diskProvider_;
    NetworkProvider networkProvider_;
    BatteryProvider batteryProvider_;
    BluetoothProvider bluetoothProvider_;
    TemperatureProvider temperatureProvider_;
    FanProvider fanProvider_;
    GPUProvider gpuProvider_;

    std::mutex processPass_; ///< one process pass at a time (the loop's or `sampleProcesses`)
    mutable std::mutex control_; ///< start count and loop thread
    int refCount_ = 0;
    bool running_ = false;
    bool shutDown_ = false;
    std::jthread loop_;
};

} // namespace nerul
