#pragma once
// System memory figures.

#include <cstdint>
#include <optional>

namespace nerul {

struct MemoryReading {
    std::uint64_t usedBytes = 0;                ///< memory in use by the system and applications
    std::uint64_t cachedBytes = 0;              ///< file cache and reclaimable kernel memory
    std::uint64_t compressedBytes = 0;          ///< memory held compressed
    std::optional<std::uint64_t> totalBytes;    ///< installed memory
    std::optional<std::uint64_t> swapUsedBytes; ///< swap in use
    std::optional<int> pressureLevel;           ///< 1 normal, 2 warning, 4 critical
};

class MemoryStats {
public:
    virtual ~MemoryStats() = default;
    /// Nothing when the memory statistics cannot be read; a figure that alone is unreadable is absent.
    virtual std::optional<MemoryReading> read() = 0;
};

} // namespace nerul
