#pragma once
// The one way floating-point values become integers: NaN gives the fallback (0 by default),
// values beyond the target's range give its limit, everything else is truncated toward zero.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace nerul {

template <std::integral I>
constexpr I checkedCast(double v, I nanValue = 0) {
    if (std::isnan(v)) return nanValue;
    // The maximum of a 64-bit type is not representable as a double; compare against 2^N instead.
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    if (v >= hi) return std::numeric_limits<I>::max();
    if (v < lo) return std::numeric_limits<I>::min();
    return static_cast<I>(v);
}

/// a + b, or the largest value where the sum would wrap.
constexpr std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace nerul
