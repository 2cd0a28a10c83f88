/*
 * Turns the kernel's meminfo text into one memory reading and adds a pressure level when the
 * pressure file can be read. Both files are held as members and read under one mutex, so
 * concurrent callers take turns. A meminfo without a single numeric field gives no reading,
 * whereas an unreadable pressure file merely leaves the level as it was initialised.
 */
#include "Platform/linux/LinuxMemoryStats.h"

namespace nerul {

LinuxMemoryStats::LinuxMemoryStats(const std::string& procRoot)
    : meminfo_(procRoot + "/meminfo"), pressure_(procRoot + "/pressure/memory") {}

// A line such as "some avg10=12.50 avg60=3.00" gives 2; exactly 10 is already 2 and exactly 30 is
// 4. The "full" line is passed over.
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

    // Values are in kibibytes. Only the lines used are looked at; nothing is allocated.
    enum Key {
        memTotal,
        memAvailable,
        memFree,
        cached,
        buffers,
        sReclaimable,
        zswap,
        swapTotal,
        swapFree,
        keyCount
    };
    static constexpr std::string_view names[keyCount] = {"MemTotal", "MemAvailable", "MemFree",
                                                         "Cached",   "Buffers",      "SReclaimable",
                                                         "Zswap",    "SwapTotal",    "SwapFree"};
    std::optional<std::uint64_t> kb[keyCount];
    bool any = false;
    forEachLine(*text, [&](std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        const auto value = trim(line.substr(colon + 1));
        // For "MemTotal: 16384 kB" the value is cut at the blank, leaving 16384, which is stored
        // as 16777216 bytes.
        const auto number = parseUnsigned(value.substr(0, value.find_first_of(kBlanks)));
        if (!number) return;
        any = true;
        const auto name = line.substr(0, colon);
        for (int k = 0; k < keyCount; ++k)
            if (name == names[k]) kb[k] = *number * 1024;
    });
    if (!any) return std::nullopt;
    const auto get = [&](Key key) { return kb[key]; };
    // Stops at zero, since an unsigned difference would wrap to a huge number.
    const auto sub = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; };

    MemoryReading r;
    r.totalBytes = get(memTotal);
    // MemFree stands in when MemAvailable is absent; reclaimable cache then counts as used.
    const auto available = get(memAvailable) ? get(memAvailable) : get(memFree);
    if (r.totalBytes && available) r.usedBytes = sub(*r.totalBytes, *available);
    r.cachedBytes = get(cached).value_or(0) + get(buffers).value_or(0) + get(sReclaimable).value_or(0);
    r.compressedBytes = get(zswap).value_or(0);
    if (const auto total = get(swapTotal), free = get(swapFree); total && free)
        r.swapUsedBytes = sub(*total, *free);
    if (const auto psi = pressure_.read()) r.pressureLevel = pressureLevel(*psi);
    return r;
}

} // namespace nerul
