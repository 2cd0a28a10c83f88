/*
 * Turns the controller's readings into a fan list, and asks the probe only when there are no fans,
 * to tell a controller that answers from one that does not.
 */
#include "Monitor/FanProvider.h"

namespace nerul {

FanProvider::FanProvider(std::shared_ptr<SMCReader> reader, std::shared_ptr<SMCProbe> probe)
    : reader_(std::move(reader)), probe_(std::move(probe)) {}

FanSample FanProvider::sample() const {
    const SMC::AllReadings readings = reader_ ? reader_->readAll() : SMC::AllReadings{};
    if (!readings.fans.empty()) {
        FanSample s{{}, SensorSource::smc};
        for (const auto& f : readings.fans)
            s.fans.push_back(FanReading{f.id, f.rpm, f.minRPM, f.maxRPM, SensorAvailability::available});
        return s;
    }
    // A missing reader also ends up here; a missing probe counts as no answer.
    const bool answers = probe_ && probe_->probe();
    return FanSample{{}, answers ? SensorSource::smc : SensorSource::none};
}

} // namespace nerul
