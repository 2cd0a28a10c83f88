#pragma once
// Per-process records and the samplers the metric engine calls on its heavy ticks, and the readings of the
// sensor controller. The metric engine holds the samplers through these interfaces.

#include "Core/AppError.h"
#include "Core/Expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

/// One process of the process table.
struct ProcessRecord {
    std::int32_t id = 0;
    std::string name;
    double cpu = 0; ///< percent of one processor since the previous sample, 0 to 100 × online processors
    double memoryMB = 0; ///< resident size in MiB
    std::string user;    ///< login name or "unknown"
    std::string path;    ///< executable path or empty
    /// When the process started, in clock ticks since boot; with `id` it names one process for its whole
    /// life, so an action never reaches a later process that was given the same id. 0 when unknown.
    std::uint64_t startTime = 0;
    friend bool operator==(const ProcessRecord&, const ProcessRecord&) = default;
};

struct ProcessMemoryRecord {
    std::int32_t id = 0;
    std::string name;
    std::string path;
    std::uint64_t rssBytes = 0;
    std::uint64_t footprintBytes = 0;
    std::optional<double> growthBytesPerMin;
    bool isLeakSuspected = false;
    std::uint64_t startTime = 0; ///< see ProcessRecord::startTime
    friend bool operator==(const ProcessMemoryRecord&, const ProcessMemoryRecord&) = default;
};

struct ProcessNetworkRecord {
    std::int32_t id = 0;
    std::string name;
    double downloadRate = 0; ///< bytes per second; 0 when `hasRates` is false
    double uploadRate = 0;
    std::uint64_t cumulativeInBytes = 0;
    std::uint64_t cumulativeOutBytes = 0;
    /// False while there is no usable previous reading: both rates are then unknown (and sort as 0).
    bool hasRates = false;
    std::uint64_t startTime = 0; ///< see ProcessRecord::startTime
    friend bool operator==(const ProcessNetworkRecord&, const ProcessNetworkRecord&) = default;
};

/// The process sampler: every process with an id of at least 1, in a stable order by `cpu`. Never fails.
class ProcessSampler {
public:
    virtual ~ProcessSampler() = default;
    virtual std::vector<ProcessRecord> sample() = 0;
};

class ProcessMemorySampler {
public:
    virtual ~ProcessMemorySampler() = default;
    virtual std::vector<ProcessMemoryRecord> sample() = 0;
};

/// Fails when its data source fails.
class ProcessNetworkSampler {
public:
    virtual ~ProcessNetworkSampler() = default;
    virtual Expected<std::vector<ProcessNetworkRecord>, AppError> sample() = 0;
};

/// Readings of the machine's sensor controller, grouped.
namespace SMC {
struct TemperatureReading {
    std::string key;   ///< four-character controller key
    std::string group; ///< "CPU", "P-Core", "E-Core", "GPU", "Memory", "SoC", "Disk", "Wireless"
    double celsius = 0;
    friend bool operator==(const TemperatureReading&, const TemperatureReading&) = default;
};
struct FanReading {
    std::string id; ///< "fan" + the fan's character
    double rpm = 0;
    double minRPM = 0;
    double maxRPM = 0;
    friend bool operator==(const FanReading&, const FanReading&) = default;
};
struct AllReadings {
    std::vector<TemperatureReading> temperatures;
    std::vector<FanReading> fans;
};
} // namespace SMC

/// The source of SMC readings. Never fails: an unavailable controller gives two empty lists.
class SMCReader {
public:
    virtual ~SMCReader() = default;
    virtual SMC::AllReadings readAll() = 0;
    /// True when the machine has at least one readable sensor (grouped or not). By default: whether
    /// `readAll()` gives anything.
    virtual bool isAvailable() {
        const auto r = readAll();
        return !r.temperatures.empty() || !r.fans.empty();
    }
};

} // namespace nerul
