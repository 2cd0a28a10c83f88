#pragma once
// The samples the metric engine publishes, and the snapshot that carries them to every consumer.
//
// Fields that other components already construct come first in each type; the later fields complete the
// sample. Every type is a plain value: copying a snapshot copies everything it holds.

#include "Core/Date.h"
#include "Monitor/ProcessRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

struct CPUSample {
    double aggregate = 0;             ///< fraction of total processor time in use, 0…1 (1 − idle)
    double user = 0;                  ///< share of user ticks since the previous sample, nice ticks included
    double system = 0;                ///< share of system ticks
    double nice = 0;                  ///< share of nice ticks (already part of user)
    double idle = 0;                  ///< share of idle ticks
    std::vector<double> perLogical;   ///< busy fraction of each logical processor, in kernel order
    int logicalCount = 0;             ///< processors the system has
    int activeCount = 0;              ///< processors currently online
    std::optional<int> physicalCount; ///< never filled
};

struct MemorySample {
    std::uint64_t totalBytes = 0;
    std::uint64_t usedBytes = 0;
    std::uint64_t cachedBytes = 0;
    std::uint64_t compressedBytes = 0;
    std::uint64_t swapUsedBytes = 0;
    /// 1 normal, 2 warning, 4 critical; none when the system does not report memory pressure (a kernel
    /// without /proc/pressure/memory).
    std::optional<int> pressureLevel;
};

/// One mounted volume. Equal when all twelve fields are equal.
struct DiskVolume {
    std::string id;        ///< the mount path ("/" for the start-up volume)
    std::string volumeURL; ///< the mount point (our file URLs are absolute paths)
    std::string name;
    bool isInternal = false;
    bool isRemovable = false;
    bool isExternal = false;
    bool isDiskImage = false;
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;
    std::optional<std::uint64_t> usedBytesOverride;
    std::optional<double> readRate;  ///< bytes per second, start-up volume only, from its second sample
    std::optional<double> writeRate; ///< bytes per second, same rule
    friend bool operator==(const DiskVolume&, const DiskVolume&) = default;

    /// `usedBytesOverride` when present and non-zero, else total − available (0 when available ≥ total).
    std::uint64_t usedBytes() const;
    /// The share in use as df shows it: used / (used + available), so space reserved for the
    /// administrator counts neither as used nor as free. 0 for an empty volume.
    double usedFraction() const;
};

struct DiskSample {
    std::vector<DiskVolume> volumes;

    /// The volume "/"; else the first internal volume that is not a disk image; else the first volume.
    std::optional<DiskVolume> primary() const;
    std::vector<DiskVolume> physicalVolumes() const;
    std::vector<DiskVolume> imageVolumes() const;
};

struct NetworkSample {
    double downloadRate = 0; ///< bytes per second, never negative
    double uploadRate = 0;
    std::optional<std::string> interfaceName; ///< busiest counted interface; absent when none has traffic
};

struct BatterySample {
    double level = 0; ///< 0…1
    bool isCharging = false;
    bool isPresent = false;
    std::string powerSource = "AC";       ///< the power source's state text, "AC" without a power source
    std::optional<int> cycleCount;        ///< never filled
    std::optional<std::string> condition; ///< never filled
};

struct BluetoothDeviceBattery {
    std::string id;
    std::string name;
    std::optional<int> batteryPercent;
    std::optional<bool> charging; ///< never filled by the provider
    bool connected = true;
    friend bool operator==(const BluetoothDeviceBattery&, const BluetoothDeviceBattery&) = default;
};

/// Where sensor figures came from.
enum class SensorSource { smc, systemProfiler, none };
const char* rawValue(SensorSource s);
/// Exactly "smc", "systemProfiler" or "none"; anything else gives nothing.
std::optional<SensorSource> sensorSourceFromRaw(const std::string& raw);

enum class SensorAvailability { available, unavailable, permissionDenied, unsupported };
const char* rawValue(SensorAvailability a);
std::optional<SensorAvailability> sensorAvailabilityFromRaw(const std::string& raw);

struct TemperatureReading {
    std::optional<double> celsius;
    std::string id;
    std::string name;
    SensorAvailability availability = SensorAvailability::available;
    friend bool operator==(const TemperatureReading&, const TemperatureReading&) = default;
};

struct TemperatureSample {
    std::vector<TemperatureReading> sensors;
    SensorSource source = SensorSource::none;
};

struct FanReading {
    std::string id;
    std::optional<double> rpm;
    std::optional<double> minRPM;
    std::optional<double> maxRPM;
    SensorAvailability availability = SensorAvailability::available;
    friend bool operator==(const FanReading&, const FanReading&) = default;
};

struct FanSample {
    std::vector<FanReading> fans;
    SensorSource source = SensorSource::none;
};

enum class ThermalStateLevel { nominal = 0, fair = 1, serious = 2, critical = 3 };
/// The level of a raw value 0…3; nothing for any other value.
std::optional<ThermalStateLevel> thermalStateLevelFromRaw(int raw);

struct ThermalStateReading {
    ThermalStateLevel level = ThermalStateLevel::nominal;
    Date timestamp{};
};

enum class GPUAvailability { available, unsupported, permissionDenied };
const char* rawValue(GPUAvailability a);

struct GPUEngineReading {
    std::string name;
    std::optional<double> utilization;
    std::string id;                           ///< "renderer" or "tiler"
    std::optional<std::uint64_t> memoryBytes; ///< never filled
    friend bool operator==(const GPUEngineReading&, const GPUEngineReading&) = default;
};

struct GPUSample {
    GPUAvailability availability = GPUAvailability::unsupported;
    std::optional<double> utilization;
    std::optional<std::uint64_t> memoryUsed;
    std::optional<std::uint64_t> memoryTotal;
    std::optional<std::string> rendererName;
    std::vector<GPUEngineReading> engines;
    Date timestamp{};
};

/// Everything one tick of the metric engine measured. Published as `MetricEngine::Snapshot`.
struct MetricSnapshot {
    std::optional<CPUSample> cpu;
    std::optional<MemorySample> memory;
    std::optional<DiskSample> disk;
    std::optional<NetworkSample> network;
    std::optional<BatterySample> battery;
    std::vector<BluetoothDeviceBattery> bluetooth;
    std::optional<TemperatureSample> temperature;
    std::optional<FanSample> fan;
    std::optional<GPUSample> gpu;
    std::optional<ThermalStateReading> thermal;
    std::vector<ProcessRecord> processes;
    std::vector<ProcessMemoryRecord> processMemory;
    std::vector<ProcessNetworkRecord> processNetwork;
    std::vector<double> cpuHistory;
    std::vector<double> memoryHistory;
    std::vector<double> networkDownHistory;
    std::vector<double> networkUpHistory;
    Date timestamp = std::chrono::system_clock::now();
};

} // namespace nerul
