#pragma once
// The per-tick providers of processor, memory, network and battery figures, and the thermal-state
// reading. Providers that compute rates remember their previous counters and are sampled by one caller
// at a time (the metric engine's loop); the others hold no state.

#include "Core/AppError.h"
#include "Core/Clock.h"
#include "Core/Expected.h"
#include "Monitor/MetricSamples.h"
#include "Platform/MemoryStats.h"
#include "Platform/NetworkStats.h"
#include "Platform/PowerSources.h"
#include "Platform/ProcessorStats.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

/// Busy fractions of the processors since the previous call. The first call (and a call after the
/// number of processors changed) only sets the baseline and reports an idle machine.
class CPUProvider {
public:
    explicit CPUProvider(std::shared_ptr<ProcessorStats> stats);
    /// Fails with ioFailure("host_processor_info") when the counters cannot be read; the baseline
    /// then stays as it was.
    Expected<CPUSample, AppError> sample();

    const std::optional<std::vector<ProcessorTicks>>& previousTicks() const { return previousTicks_; }

private:
    std::shared_ptr<ProcessorStats> stats_;
    std::optional<std::vector<ProcessorTicks>> previousTicks_;
};

class MemoryProvider {
public:
    explicit MemoryProvider(std::shared_ptr<MemoryStats> stats);
    /// Fails with ioFailure("host_statistics64") when the memory statistics cannot be read. Installed
    /// memory and swap that alone are unreadable give 0; unreadable pressure stays unknown.
    Expected<MemorySample, AppError> sample() const;

private:
    std::shared_ptr<MemoryStats> stats_;
};

/// Machine-wide download and upload rates over all interfaces except loopback.
class NetworkProvider {
public:
    struct Counters {
        std::uint64_t in = 0;
        std::uint64_t out = 0;
        std::optional<std::string> mainInterface;
    };
    struct LastCounters {
        std::uint64_t in = 0;
        std::uint64_t out = 0;
        Date at;
    };

    NetworkProvider(std::shared_ptr<NetworkStats> stats, std::shared_ptr<Clock> clock);
    /// Totals over the counted interfaces and the busiest of them; nothing when the list is unreadable.
    std::optional<Counters> interfaceCounters() const;
    /// Fails with ioFailure("NET_RT_IFLIST2") when the interface list cannot be read.
    Expected<NetworkSample, AppError> sample();

    const std::optional<LastCounters>& lastCounters() const { return lastCounters_; }

private:
    std::shared_ptr<NetworkStats> stats_;
    std::shared_ptr<Clock> clock_;
    std::optional<LastCounters> lastCounters_;
};

/// The internal battery. Never fails: without a power source it reports the no-battery sample.
class BatteryProvider {
public:
    explicit BatteryProvider(std::shared_ptr<PowerSources> sources);
    BatterySample sample() const;

private:
    std::shared_ptr<PowerSources> sources_;
};

/// The reading for a raw thermal state; a raw value outside 0…3 reads as nominal.
ThermalStateReading thermalStateReading(int rawState, Date at);

} // namespace nerul
