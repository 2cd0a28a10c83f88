/*
 * Derives figures from the plain sample values and turns their enums into fixed texts and back. A
 * volume's share in use builds on its used bytes, so an override reaches both figures. The readers
 * compare against the texts the writers return, so a text is spelled in one place only. Nothing
 * here keeps state, and the volume selections return copies in list order.
 */
#include "Monitor/MetricSamples.h"

#include <algorithm>

namespace nerul {

std::uint64_t DiskVolume::usedBytes() const {
    if (usedBytesOverride && *usedBytesOverride != 0) return *usedBytesOverride;
    // Compared before subtracting because the figures are unsigned: 100 total with 120 available
    // would wrap to a huge number instead of giving 0.
    return availableBytes >= totalBytes ? 0 : totalBytes - availableBytes;
}

double DiskVolume::usedFraction() const {
    const double used = static_cast<double>(usedBytes());
    // The whole is not totalBytes: with 100 total, 30 available and an override of 50, the share
    // is 50 / 80 = 0.625, not 0.5.
    const double whole = used + static_cast<double>(availableBytes);
    if (whole <= 0) return 0;
    return std::min(used / whole, 1.0);
}

std::optional<DiskVolume> DiskSample::primary() const {
    for (const auto& v : volumes)
        if (v.id == "/") return v;
    for (const auto& v : volumes)
        if (v.isInternal && !v.isDiskImage) return v;
    if (!volumes.empty()) return volumes.front();
    return std::nullopt;
}

std::vector<DiskVolume> DiskSample::physicalVolumes() const {
    std::vector<DiskVolume> out;
    for (const auto& v : volumes)
        if (!v.isDiskImage) out.push_back(v);
    return out;
}

std::vector<DiskVolume> DiskSample::imageVolumes() const {
    std::vector<DiskVolume> out;
    for (const auto& v : volumes)
        if (v.isDiskImage) out.push_back(v);
    return out;
}

const char* rawValue(SensorSource s) {
    switch (s) {
    case SensorSource::smc:
        return "smc";
    case SensorSource::systemProfiler:
        return "systemProfiler";
    case SensorSource::none:
        return "none";
    }
    return "none";
}

std::optional<SensorSource> sensorSourceFromRaw(const std::string& raw) {
    // A new enumerator must be added to this list too, or its text could be written but not read
    // back.
    for (auto s : {SensorSource::smc, SensorSource::systemProfiler, SensorSource::none})
        if (raw == rawValue(s)) return s;
    return std::nullopt;
}

const char* rawValue(SensorAvailability a) {
    switch (a) {
    case SensorAvailability::available:
        return "available";
    case SensorAvailability::unavailable:
        return "unavailable";
    case SensorAvailability::permissionDenied:
        return "permissionDenied";
    case SensorAvailability::unsupported:
        return "unsupported";
    }
    return "unsupported";
}

std::optional<SensorAvailability> sensorAvailabilityFromRaw(const std::string& raw) {
    for (auto a : {SensorAvailability::available, SensorAvailability::unavailable,
                   SensorAvailability::permissionDenied, SensorAvailability::unsupported})
        if (raw == rawValue(a)) return a;
    return std::nullopt;
}

std::optional<ThermalStateLevel> thermalStateLevelFromRaw(int raw) {
    // The cast itself checks nothing, so 4 or -1 has to be turned away first.
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<ThermalStateLevel>(raw);
}

const char* rawValue(GPUAvailability a) {
    switch (a) {
    case GPUAvailability::available:
        return "available";
    case GPUAvailability::unsupported:
        return "unsupported";
    case GPUAvailability::permissionDenied:
        return "permissionDenied";
    }
    return "unsupported";
}

} // namespace nerul
