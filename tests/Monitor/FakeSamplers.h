#pragma once
// Scripted stand-ins for the per-process samplers and the sensor controller (interfaces of the metric
// engine).

#include "Monitor/ProcessRecords.h"
#include "Platform/fake/FakeMetricSources.h"

namespace nerul {

class FakeProcessSampler final : public ProcessSampler {
public:
    Scripted<std::vector<ProcessRecord>> records;
    std::vector<ProcessRecord> sample() override { return records.next(); }
};

class FakeProcessMemorySampler final : public ProcessMemorySampler {
public:
    Scripted<std::vector<ProcessMemoryRecord>> records;
    std::vector<ProcessMemoryRecord> sample() override { return records.next(); }
};

class FakeProcessNetworkSampler final : public ProcessNetworkSampler {
public:
    using Result = Expected<std::vector<ProcessNetworkRecord>, AppError>;
    Scripted<std::optional<std::vector<ProcessNetworkRecord>>> records{std::vector<ProcessNetworkRecord>{}};
    /// A result of nothing makes the sample fail.
    Result sample() override {
        auto r = records.next();
        if (!r) return unexpected(AppError::ioFailure("network statistics"));
        return *r;
    }
};

class FakeSMCReader final : public SMCReader {
public:
    Scripted<SMC::AllReadings> readings;
    SMC::AllReadings readAll() override { return readings.next(); }
};

} // namespace nerul
