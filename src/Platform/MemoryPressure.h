#pragma once
// The memory system as the memory releaser sees it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace nerul {

class MemoryPressure {
public:
    virtual ~MemoryPressure() = default;
    /// Memory available for new allocations without swapping; none when unknown.
    virtual std::optional<std::uint64_t> availableBytes() = 0;
    /// Maps `bytes` of fresh private memory, writes to every page once and unmaps it again, so the
    /// system reclaims inactive pages. False when the mapping failed.
    virtual bool touchAnonymous(std::size_t bytes) = 0;
};

} // namespace nerul
