#pragma once
// Fan speeds from the sensor controller. Never fails.

#include "Monitor/MetricSamples.h"
#include "Monitor/ProcessRecords.h"
#include "Platform/SMCProbe.h"

#include <memory>

namespace nerul {

class FanProvider {
public:
    FanProvider(std::shared_ptr<SMCReader> reader, std::shared_ptr<SMCProbe> probe);
    /// The controller's fans in its order with source smc; without fans an empty list whose source is
    /// smc when the controller answers (a fanless machine) and none when it does not.
    FanSample sample() const;

private:
    std::shared_ptr<SMCReader> reader_;
    std::shared_ptr<SMCProbe> probe_;
};

} // namespace nerul
