/*
 * Builds a disk sample from the mounted volumes, measuring each through its file system or,
 * failing that, through the capacity the volume itself reports. A system volume and its data twin
 * collapse into one entry measured on the data side, and the start-up volume sorts first. The last
 * block counters are the only figures kept between calls; read and write rates come from the
 * difference to them, so the first sample sets none.
 */
#include "Monitor/DiskProvider.h"

#include "Core/Collation.h"

#include <algorithm>

namespace nerul {

namespace {

// Trailing slashes go first, so "/Volumes/Backup/" gives "Backup" and not an empty name; "/" stays
// as it is.
std::string lastComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p == "/") return p;
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

const std::string dataSuffix = " - Data";

} // namespace

DiskProvider::DiskProvider(std::shared_ptr<VolumeStats> stats, std::shared_ptr<Clock> clock)
    : DiskProvider(std::move(stats), std::move(clock), Paths{}) {}

DiskProvider::DiskProvider(std::shared_ptr<VolumeStats> stats, std::shared_ptr<Clock> clock, Paths paths)
    : stats_(std::move(stats)), clock_(std::move(clock)), paths_(std::move(paths)) {}

DiskSample DiskProvider::sample() {
    DiskSample sample;
    if (!stats_) return sample;
    const auto mounted = stats_->mountedVolumes();
    if (mounted.empty()) return sample;

    // An answer with zero blocks counts as no data volume, and "/" is then measured itself.
    const auto data = stats_->fileSystemStats(paths_.dataVolume, false);
    const std::string dataPath = data && data->blocks != 0 ? paths_.dataVolume : "/";

    for (const auto& m : mounted) {
        if (!m.resources) continue;
        const VolumeResources& res = *m.resources;
        const std::string& path = m.path;

        std::string measure = path == "/" ? dataPath : path;
        const bool underVolumes = path.starts_with(paths_.volumesFolder);
        // With "/Volumes/Work" and "/Volumes/Work - Data" both present, the entry keeps the first
        // path as its id but takes its figures from the second, which is skipped on its own turn.
        if (underVolumes && stats_->fileExists(path + dataSuffix)) measure = path + dataSuffix;
        if (underVolumes && path.ends_with(dataSuffix) &&
            stats_->fileExists(path.substr(0, path.size() - dataSuffix.size())))
            continue; // its system twin stands for it

        const bool isLocal = res.isLocal.value_or(true);
        std::uint64_t total = 0;
        std::optional<std::uint64_t> fsUsed, fsAvailable;
        const auto st = stats_->fileSystemStats(measure, !isLocal);
        if (st && st->blocks != 0) {
            total = st->blocks * st->blockSize;
            // More free blocks than blocks would wrap the unsigned subtraction, so 100 blocks with
            // 120 free count as nothing used.
            fsUsed = (st->freeBlocks > st->blocks ? 0 : st->blocks - st->freeBlocks) * st->blockSize;
            fsAvailable = st->availableBlocks * st->blockSize;
        } else {
            if (!res.totalCapacity) continue;
            // A negative capacity becomes 0 here and is dropped by the check below.
            total = static_cast<std::uint64_t>(std::max<std::int64_t>(0, *res.totalCapacity));
        }
        if (total == 0) continue;

        const auto& important = res.availableCapacityForImportantUsage;
        const bool importantUsable = important && *important > 0;

        DiskVolume v;
        v.id = path;
        v.volumeURL = path;
        v.name = res.name.value_or(lastComponent(path));
        v.isInternal = res.isInternal.value_or(path == "/");
        v.isRemovable = res.isRemovable.value_or(false);
        // A network volume that is not removable is neither internal by default nor external.
        v.isExternal = v.isRemovable || (!v.isInternal && isLocal);
        v.isDiskImage = res.isReadOnly.value_or(false) && !v.isInternal && underVolumes;
        v.totalBytes = total;
        v.availableBytes = importantUsable ? static_cast<std::uint64_t>(*important) : fsAvailable.value_or(0);
        // Used space is derived from the same figure as available space so that both add up to the
        // total: 500 with 200 available gives 300 used.
        if (importantUsable && static_cast<std::uint64_t>(*important) < total)
            v.usedBytesOverride = total - static_cast<std::uint64_t>(*important);
        else
            v.usedBytesOverride = fsUsed;
        if (path == "/") applyRates(v);
        sample.volumes.push_back(std::move(v));
    }

    std::stable_sort(sample.volumes.begin(), sample.volumes.end(),
                     [](const DiskVolume& a, const DiskVolume& b) {
                         // Two "/" entries must compare as equal, or the ordering would not be
                         // strict as the sort requires.
                         if (a.id == "/" || b.id == "/") return a.id == "/" && b.id != "/";
                         return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
                     });
    return sample;
}

void DiskProvider::applyRates(DiskVolume& v) {
    const auto counters = stats_->blockCounters();
    if (!counters) return;
    const Date now = clock_->now();
    if (auto it = lastCounters_.find("/"); it != lastCounters_.end()) {
        const double elapsed = secondsBetween(now, it->second.at);
        // Too short an interval, or a clock set back, sets no rates; the counters stored below
        // still become the new baseline.
        if (elapsed > 0.2) {
            const auto rate = [&](std::uint64_t current, std::uint64_t stored) {
                // A counter that restarted gives 0 instead of a huge wrapped difference. From 1000
                // to 5000 bytes in 2 seconds is 2000 per second.
                return current < stored ? 0.0 : static_cast<double>(current - stored) / elapsed;
            };
            v.readRate = rate(counters->readBytes, it->second.read);
            v.writeRate = rate(counters->writtenBytes, it->second.write);
        }
    }
    lastCounters_["/"] = Counters{counters->readBytes, counters->writtenBytes, now};
}

} // namespace nerul
