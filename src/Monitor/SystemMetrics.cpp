/*
 * Turns raw counters of the processors, memory, network interfaces and power sources into samples
 * for display. The processor and network providers compute rates from the difference between two
 * calls, so each successful call stores its counters as the baseline of the next one, while a
 * failed read returns early and leaves the baseline alone. The memory and battery providers
 * translate a single reading. A provider built without a source acts as if its source could not be
 * read.
 */
#include "Monitor/SystemMetrics.h"

#include <algorithm>

namespace nerul {

// MARK: processor

CPUProvider::CPUProvider(std::shared_ptr<ProcessorStats> stats) : stats_(std::move(stats)) {}

Expected<CPUSample, AppError> CPUProvider::sample() {
    auto ticks = stats_ ? stats_->processorTicks() : std::nullopt;
    if (!ticks) return unexpected(AppError::ioFailure("host_processor_info"));

    CPUSample s;
    s.logicalCount = stats_->processorCount();
    s.activeCount = stats_->activeProcessorCount();
    // One zero per processor, which is what a call that only sets the baseline reports.
    s.perLogical.assign(ticks->size(), 0.0);

    // Entries are compared by index, so lists of different length can't be matched, and the second
    // one becomes a new baseline.
    if (previousTicks_ && previousTicks_->size() == ticks->size()) {
        // The counters are unsigned: without the test, one that went backwards would wrap to a
        // huge difference. It counts as no progress.
        const auto delta = [](std::uint64_t now, std::uint64_t before) {
            return now >= before ? now - before : 0;
        };
        std::uint64_t user = 0, system = 0, nice = 0, idle = 0;
        for (std::size_t i = 0; i < ticks->size(); ++i) {
            const auto& n = (*ticks)[i];
            const auto& o = (*previousTicks_)[i];
            const std::uint64_t du = delta(n.user, o.user), ds = delta(n.system, o.system),
                                dn = delta(n.nice, o.nice), di = delta(n.idle, o.idle);
            const std::uint64_t total = du + ds + dn + di;
            // With 30 user, 10 system, 0 nice and 60 idle ticks the total is 100 and the busy
            // share (100 - 60) / 100 = 0.4. A processor whose counters did not move reads 0.
            s.perLogical[i] = total == 0 ? 0.0 : static_cast<double>(total - di) / static_cast<double>(total);
            user += du;
            system += ds;
            nice += dn;
            idle += di;
        }
        const std::uint64_t grand = user + system + nice + idle;
        // No counter moved, as when two calls follow each other closely; the machine is reported
        // idle and the division by zero avoided.
        if (grand == 0) {
            s.idle = 1;
        } else {
            const double g = static_cast<double>(grand);
            // Niced work is work the user started: it counts as user time, so user + system + idle is
            // the whole processor wherever the parts are shown. The nice share stays readable on its own.
            s.user = static_cast<double>(user + nice) / g;
            s.system = static_cast<double>(system) / g;
            s.nice = static_cast<double>(nice) / g;
            s.idle = static_cast<double>(idle) / g;
            s.aggregate = 1.0 - s.idle;
        }
    } else {
        s.idle = 1;
    }
    // Must come after the loop, which still reads both lists; the move leaves ticks unusable.
    previousTicks_ = std::move(ticks);
    return s;
}

// MARK: memory

MemoryProvider::MemoryProvider(std::shared_ptr<MemoryStats> stats) : stats_(std::move(stats)) {}

Expected<MemorySample, AppError> MemoryProvider::sample() const {
    auto r = stats_ ? stats_->read() : std::nullopt;
    if (!r) return unexpected(AppError::ioFailure("host_statistics64"));
    MemorySample s;
    s.totalBytes = r->totalBytes.value_or(0);
    s.usedBytes = r->usedBytes;
    s.cachedBytes = r->cachedBytes;
    s.compressedBytes = r->compressedBytes;
    s.swapUsedBytes = r->swapUsedBytes.value_or(0);
    s.pressureLevel = r->pressureLevel;
    return s;
}

// MARK: network

NetworkProvider::NetworkProvider(std::shared_ptr<NetworkStats> stats, std::shared_ptr<Clock> clock)
    : stats_(std::move(stats)), clock_(std::move(clock)) {}

std::optional<NetworkProvider::Counters> NetworkProvider::interfaceCounters() const {
    auto list = stats_ ? stats_->interfaces() : std::nullopt;
    if (!list) return std::nullopt;
    Counters c;
    // Only a sum above 0 can win, so without any traffic there is no main interface. On a tie the
    // interface listed first stays.
    std::uint64_t best = 0;
    for (const auto& i : *list) {
        if (i.isLoopback || i.name == "lo0" || i.name == "anpi0") continue;
        c.in += i.receivedBytes;
        c.out += i.sentBytes;
        const std::uint64_t sum = i.receivedBytes + i.sentBytes;
        if (sum > best) {
            best = sum;
            c.mainInterface = i.name;
        }
    }
    return c;
}

Expected<NetworkSample, AppError> NetworkProvider::sample() {
    auto c = interfaceCounters();
    if (!c) return unexpected(AppError::ioFailure("NET_RT_IFLIST2"));
    const Date now = clock_->now();
    NetworkSample s;
    s.interfaceName = c->mainInterface;
    if (lastCounters_) {
        const double elapsed = secondsBetween(now, lastCounters_->at);
        // Very short intervals would blow up the rates, and a clock that stood still or was set
        // back would give a zero or negative divisor. Above the limit, 3,000,000 more bytes in 2 s
        // give 1,500,000 per second.
        if (elapsed > 0.2) {
            // A total can fall, for example when an interface disappears. That direction then gets
            // no new rate, and the other one is still computed.
            if (c->in >= lastCounters_->in)
                s.downloadRate = static_cast<double>(c->in - lastCounters_->in) / elapsed;
            if (c->out >= lastCounters_->out)
                s.uploadRate = static_cast<double>(c->out - lastCounters_->out) / elapsed;
        }
    }
    s.downloadRate = std::max(0.0, s.downloadRate);
    s.uploadRate = std::max(0.0, s.uploadRate);
    lastCounters_ = LastCounters{c->in, c->out, now};
    return s;
}

// MARK: battery

BatteryProvider::BatteryProvider(std::shared_ptr<PowerSources> sources) : sources_(std::move(sources)) {}

BatterySample BatteryProvider::sample() const {
    BatterySample none; // level 0, not charging, "AC", not present
    if (!sources_) return none;
    for (const auto& d : sources_->sources()) {
        // Empty entries are passed over, and the first source with a description is the one
        // reported; later ones are not looked at.
        if (!d) continue;
        const std::int64_t current = d->currentCapacity.value_or(0);
        const std::int64_t maximum = d->maxCapacity.value_or(100);
        BatterySample s;
        // A missing maximum counts as 100, so a current capacity of 57 alone gives 0.57. A maximum
        // below 1 gives 0 instead of a division by zero.
        s.level = maximum < 1 ? 0.0 : static_cast<double>(current) / static_cast<double>(maximum);
        s.isCharging = d->isCharging.value_or(false);
        s.powerSource = d->state.value_or("AC Power");
        s.isPresent = true;
        return s;
    }
    return none;
}

// MARK: thermal state

ThermalStateReading thermalStateReading(int rawState, Date at) {
    return ThermalStateReading{thermalStateLevelFromRaw(rawState).value_or(ThermalStateLevel::nominal), at};
}

} // namespace nerul
