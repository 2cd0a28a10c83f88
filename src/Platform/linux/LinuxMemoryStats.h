#pragma once
// Memory figures from /proc/meminfo and pressure from /proc/pressure/memory.

#include "Platform/MemoryStats.h"
#include "Platform/linux/KeptOpenFile.h"

#include <mutex>
#include <string>

namespace nerul {

class LinuxMemoryStats final : public MemoryStats {
public:
    explicit LinuxMemoryStats(const std::string& procRoot = "/proc");
    /// used = MemTotal − MemAvailable; cached = Cached + Buffers + SReclaimable; compressed = Zswap;
    /// swap = SwapTotal − SwapFree; pressure from "some avg10": below 10 → 1, below 30 → 2, else 4.
    std::optional<MemoryReading> read() override;

    /// The pressure level of a /proc/pressure/memory text; nothing when it holds no "some avg10".
    static std::optional<int> pressureLevel(std::string_view psi);

private:
    std::mutex m_;
    KeptOpenFile meminfo_;
    KeptOpenFile pressure_;
};

} // namespace nerul
