#pragma once
// The sensor self-test: at every launch a short plain-text report of what the temperature and fan
// sensors and the graphics sampler deliver, written to one fixed file in the temporary folder,
// replacing the previous report. Nothing reads it back; it is for the user or a support person.

#include "Core/Date.h"
#include "Monitor/MetricSamples.h"
#include "Monitor/ProcessRecords.h"

#include <functional>
#include <memory>
#include <string>

namespace nerul::SensorSelfTest {

inline constexpr const char* reportPath = "/tmp/nerul_sensor_test.log";

/// Where the report's figures come from.
struct Sources {
    std::shared_ptr<SMCReader> smc;
    /// Whether the sensor controller can be opened at all.
    std::function<bool()> smcAvailable;
    /// One graphics sample.
    std::function<GPUSample()> gpu;
    std::function<Date()> now;

    /// Until the sensor and graphics readers are wired: no sensors, graphics unsupported.
    static Sources unavailable();
};

/// The report's text: lines joined by line feeds, no line feed after the last.
std::string report(Date now, bool smcAvailable, const SMC::AllReadings& readings, const GPUSample& gpu);

/// Reads the sources once and writes the report to `path` through a temporary file in the same folder
/// and a rename, so an existing file or link at `path` is replaced and never written through. A failed
/// write is ignored (false) and leaves the previous report or none.
bool run(const Sources& sources, const std::string& path = reportPath);

} // namespace nerul::SensorSelfTest
