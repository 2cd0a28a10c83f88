#include "Platform/linux/LinuxMemoryStats.h"

#include <map>

namespace nerul {

LinuxMemoryStats::LinuxMemoryStats(const std::string& procRoot)
    : meminfo_(procRoot + "/meminfo"), pressure_(procRoot + "/pressure/memory") {}

std::optional<int> LinuxMemoryStats::pressureLevel(std::string_view psi) {
    for (const auto line : splitLines(psi)) {
        const auto f = splitFields(line);
        if (f.empty() || f[0] != "some") continue;
        for (const auto field : f) {
            if (field.substr(0, 6) != "avg10=") continue;
            const auto v = parseDouble(field.substr(6));
            if (!v) return std::nullopt;
            return *v < 10 ? 1 : *v < 30 ? 2 : 4;
        }
    }
    return std::nullopt;
}

std::optional<MemoryReading> LinuxMemoryStats::read() {
    std::lock_guard g(m_);
    const auto text = meminfo_.read();
    if (!text) return std::nullopt;

    // Values are in kibibytes.
    std::map<std::string_view, std::uint64_t> kb;
    for (const auto line : splitLines(*text)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto f = splitFields(line.substr(colon + 1));
        if (f.empty()) continue;
        if (const auto v = parseUnsigned(f[0])) kb[line.substr(0, colon)] = *v * 1024;
    }
    if (kb.empty()) return std::nullopt;
    const auto get = [&](std::string_view key) -> std::optional<std::uint64_t> {
        const auto it = kb.find(key);
        return it == kb.end() ? std::nullopt : std::optional(it->second);
    };
    const auto sub = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; };

    MemoryReading r;
    r.totalBytes = get("MemTotal");
    const auto available = get("MemAvailable") ? get("MemAvailable") : get("MemFree");
    if (r.totalBytes && available) r.usedBytes = sub(*r.totalBytes, *available);
    r.cachedBytes = get("Cached").value_or(0) + get("Buffers").value_or(0) + get("SReclaimable").value_or(0);
    r.compressedBytes = get("Zswap").value_or(0);
    if (const auto total = get("SwapTotal"), free = get("SwapFree"); total && free)
        r.swapUsedBytes = sub(*total, *free);
    if (const auto psi = pressure_.read()) r.pressureLevel = pressureLevel(*psi);
    return r;
}

} // namespace nerul
