#pragma once
// The one volume the tray's and the desktop widget's rule tests read: "Root" at "/", internal unless said.

#include "Monitor/MetricSamples.h"

#include <cstdint>
#include <optional>

namespace nerul::test {

inline DiskVolume volume(std::uint64_t total, std::uint64_t available,
                         std::optional<std::uint64_t> usedOverride = {}, bool external = false) {
    DiskVolume v;
    v.id = v.volumeURL = "/";
    v.name = "Root";
    v.isInternal = !external;
    v.isExternal = external;
    v.totalBytes = total;
    v.availableBytes = available;
    v.usedBytesOverride = usedOverride;
    return v;
}

} // namespace nerul::test
