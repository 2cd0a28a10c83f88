/*
 * Condenses single sensor readings into one average per group. sample() reads the controller once,
 * sums and counts by group name, sorts, then divides. Without a reader or without temperatures it
 * returns the placeholders instead.
 */
#include "Monitor/TemperatureProvider.h"

#include <algorithm>

namespace nerul {

TemperatureProvider::TemperatureProvider(std::shared_ptr<SMCReader> reader) : reader_(std::move(reader)) {}

std::vector<TemperatureReading> TemperatureProvider::placeholders() {
    std::vector<TemperatureReading> out;
    for (const auto& [id, name] : {std::pair{"cpu", "CPU"}, {"gpu", "GPU"}, {"ssd", "SSD"}})
        out.push_back(TemperatureReading{std::nullopt, id, name, SensorAvailability::unsupported});
    return out;
}

TemperatureSample TemperatureProvider::sample() const {
    const SMC::AllReadings readings = reader_ ? reader_->readAll() : SMC::AllReadings{};
    if (readings.temperatures.empty()) return TemperatureSample{placeholders(), SensorSource::none};

    // Groups in the order they first appear, then the larger groups first.
    struct Group {
        std::string name;
        double sum = 0;
        int count = 0;
    };
    std::vector<Group> groups;
    for (const auto& r : readings.temperatures) {
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.name == r.group; });
        // A group is created only together with a reading, so its count is at least 1 when the
        // average is taken.
        if (it == groups.end()) it = groups.insert(groups.end(), Group{r.group});
        it->sum += r.celsius;
        ++it->count;
    }
    // Stable, so groups of equal size keep their order of appearance. Readings gpu 40, cpu 50, cpu
    // 60 give cpu 55 first, then gpu 40.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.count > b.count; });

    TemperatureSample s{{}, SensorSource::smc};
    for (const auto& g : groups)
        s.sensors.push_back(
            TemperatureReading{g.sum / g.count, g.name, g.name, SensorAvailability::available});
    return s;
}

} // namespace nerul
