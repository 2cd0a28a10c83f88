#pragma once
// Temperatures per sensor group, averaged from the sensor controller's readings. Never fails.

#include "Monitor/MetricSamples.h"
#include "Monitor/ProcessRecords.h"

#include <memory>

namespace nerul {

class TemperatureProvider {
public:
    explicit TemperatureProvider(std::shared_ptr<SMCReader> reader);
    /// One reading per group, groups with more sensors first; without readings the placeholders
    /// "CPU", "GPU" and "SSD" (unsupported, no value) with source none.
    TemperatureSample sample() const;

    /// The readings shown when the controller reports no temperatures.
    static std::vector<TemperatureReading> placeholders();

private:
    std::shared_ptr<SMCReader> reader_;
};

} // namespace nerul
