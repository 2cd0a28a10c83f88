#pragma once
// Mounted volumes with capacity, free and used space and their kind, and read and write rates of the
// start-up volume. Never fails: a volume that cannot be measured is left out.

#include "Core/Clock.h"
#include "Monitor/MetricSamples.h"
#include "Platform/VolumeStats.h"

#include <map>
#include <memory>
#include <string>

namespace nerul {

class DiskProvider {
public:
    /// Locations with a meaning of their own: the data volume that stands in for "/" when it exists,
    /// and the folder under which other volumes are mounted.
    struct Paths {
        std::string dataVolume = "/System/Volumes/Data";
        std::string volumesFolder = "/Volumes/";
    };
    struct Counters {
        std::uint64_t read = 0;
        std::uint64_t write = 0;
        Date at;
    };

    DiskProvider(std::shared_ptr<VolumeStats> stats, std::shared_ptr<Clock> clock);
    DiskProvider(std::shared_ptr<VolumeStats> stats, std::shared_ptr<Clock> clock, Paths paths);

    DiskSample sample();

    const std::map<std::string, Counters>& lastCounters() const { return lastCounters_; }

private:
    void applyRates(DiskVolume& v);

    std::shared_ptr<VolumeStats> stats_;
    std::shared_ptr<Clock> clock_;
    Paths paths_;
    std::map<std::string, Counters> lastCounters_;
};

} // namespace nerul
