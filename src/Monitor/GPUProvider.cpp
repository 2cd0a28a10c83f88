/*
 * Chooses one accelerator by the rank of its class name and turns its load figures into fractions.
 * Accelerators without usable load figures are passed over before ranks are compared, so they
 * cannot displace one that has them. If none is accepted, the sample is marked unsupported but
 * still carries the device name and a timestamp.
 */
#include "Monitor/GPUProvider.h"

#include "Core/CheckedConvert.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace nerul {

namespace {

using Statistics = std::map<std::string, double>;

// The order of the keys is the order of preference: the first one present wins, whatever its
// value.
std::optional<double> firstOf(const Statistics& st, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        auto it = st.find(k);
        if (it != st.end()) return it->second;
    }
    return std::nullopt;
}

// Byte figures: truncated; negative or non-finite values count as missing.
std::optional<std::uint64_t> bytesOf(const Statistics& st, std::initializer_list<const char*> keys) {
    // A bad value under the first key found makes the result missing; later keys are not tried.
    auto v = firstOf(st, keys);
    if (!v || !std::isfinite(*v) || *v < 0) return std::nullopt;
    return checkedCast<std::uint64_t>(*v);
}

bool contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

} // namespace

GPUProvider::GPUProvider(std::shared_ptr<GraphicsStats> stats, std::shared_ptr<Clock> clock)
    : stats_(std::move(stats)), clock_(std::move(clock)) {}

GPUSample GPUProvider::sample() const {
    // Filled in first because both early returns hand it out, and the successful sample takes its
    // renderer name from it.
    GPUSample unsupported;
    unsupported.availability = GPUAvailability::unsupported;
    if (stats_) unsupported.rendererName = stats_->defaultDeviceName();
    auto accelerators = stats_ ? stats_->accelerators() : std::nullopt;
    if (!accelerators) {
        unsupported.timestamp = clock_->now();
        return unsupported;
    }

    bool noneAccepted = true;
    int bestRank = 0;
    std::optional<double> utilization, renderer, tiler;
    std::optional<std::uint64_t> memoryUsed, memoryTotal;

    for (const auto& a : *accelerators) {
        const bool agx = contains(a.className, "AGX");
        // AGX ranks above Intel, and Intel above the rest.
        const int rank = agx ? 3 : contains(a.className, "Intel") ? 2 : 1;
        if (!a.performanceStatistics) continue;
        const Statistics& st = *a.performanceStatistics;

        // Different drivers publish the same load under different names.
        const auto device = firstOf(st, {"Device Utilization %", "GPU Activity", "GPU Utilisation"});
        const auto rendererValue = firstOf(st, {"Renderer Utilization %"});
        const auto tilerValue = firstOf(st, {"Tiler Utilization %"});

        double candidate = 0;
        if (device) {
            // A value of at most 1 is a fraction already, unless the source is known to report percent.
            if (*device <= 1 && !agx && !a.utilizationInPercent)
                candidate = *device;
            else
                candidate = std::clamp(*device / 100.0, 0.0, 1.0);
        } else if (rendererValue && tilerValue) {
            // Without an overall figure the busier engine stands for the device: renderer 30 and
            // tiler 55 give 0.55.
            candidate = std::max(*rendererValue, *tilerValue) / 100.0;
        } else {
            continue;
        }

        // An equal rank does not replace the earlier choice, so among equals the first in the list
        // stays. A higher rank replaces it even when its load is lower.
        if (!noneAccepted && rank <= bestRank) continue;
        noneAccepted = false;
        bestRank = rank;
        utilization = candidate;
        renderer = rendererValue ? std::optional<double>(*rendererValue / 100.0) : std::nullopt;
        tiler = tilerValue ? std::optional<double>(*tilerValue / 100.0) : std::nullopt;

        const auto inUse = bytesOf(st, {"In use system memory"});
        const auto allocated = bytesOf(st, {"Alloc system memory"});
        const auto vram = bytesOf(st, {"Total VRAM", "vramSize"});
        // In-use memory brings the allocated figure as its total, even when that one is missing.
        // Video memory is looked at only without an in-use figure and supplies a total alone.
        if (inUse) {
            memoryUsed = inUse;
            memoryTotal = allocated;
        } else if (vram) {
            memoryTotal = vram;
        }
    }

    if (noneAccepted) {
        unsupported.timestamp = clock_->now();
        return unsupported;
    }
    GPUSample s;
    s.availability = GPUAvailability::available;
    s.utilization = utilization;
    s.memoryUsed = memoryUsed;
    s.memoryTotal = memoryTotal;
    s.rendererName = unsupported.rendererName;
    // An engine without a statistic is left out instead of being listed with no load.
    if (renderer) s.engines.push_back(GPUEngineReading{"Renderer", renderer, "renderer", std::nullopt});
    if (tiler) s.engines.push_back(GPUEngineReading{"Tiler", tiler, "tiler", std::nullopt});
    s.timestamp = clock_->now();
    return s;
}

} // namespace nerul
