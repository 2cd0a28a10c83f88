#pragma once
// Per-processor load counters and processor counts.

#include <cstdint>
#include <optional>
#include <vector>

namespace nerul {

/// The cumulative load counters of one logical processor, in clock ticks.
struct ProcessorTicks {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    std::uint64_t nice = 0;
    std::uint64_t idle = 0;
    friend bool operator==(const ProcessorTicks&, const ProcessorTicks&) = default;
};

class ProcessorStats {
public:
    virtual ~ProcessorStats() = default;
    /// One entry per logical processor in kernel order; nothing when the counters cannot be read.
    virtual std::optional<std::vector<ProcessorTicks>> processorTicks() = 0;
    /// How many processors the system has.
    virtual int processorCount() = 0;
    /// How many of them are online.
    virtual int activeProcessorCount() = 0;
};

} // namespace nerul
