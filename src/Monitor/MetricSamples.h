#pragma once
// The samples the metric engine publishes, and the snapshot that carries them to every consumer.

#include "Core/Date.h"
#include "Monitor/ProcessRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

struct CPUSample {
    double aggregate = 0; ///< fraction of total processor time in use, 0…1
};

struct MemorySample {
    std::uint64_t totalBytes = 0;
    std::uint64_t usedBytes = 0;
};

struct DiskSample {};
struct NetworkSample {};

struct BatterySample {
    double level = 0; ///< 0…1
    bool isCharging = false;
    bool isPresent = false;
};

struct BluetoothDeviceBattery {
    std::string id;
    std::string name;
    std::optional<int> batteryPercent;
};

struct TemperatureReading {
    std::optional<double> celsius;
};

struct TemperatureSample {
    std::vector<TemperatureReading> sensors;
};

struct FanSample {};
struct ThermalStateReading {};

enum class GPUAvailability { available, unsupported, permissionDenied };

struct GPUEngineReading {
    std::string name;
    std::optional<double> utilization;
};

struct GPUSample {
    GPUAvailability availability = GPUAvailability::unsupported;
    std::optional<double> utilization;
    std::optional<std::uint64_t> memoryUsed;
    std::optional<std::uint64_t> memoryTotal;
    std::optional<std::string> rendererName;
    std::vector<GPUEngineReading> engines;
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
