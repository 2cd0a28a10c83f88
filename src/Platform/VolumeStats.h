#pragma once
// Mounted volumes, file-system statistics and the start-up disk's transfer counters.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

/// Resource values of one mounted volume; a value the system does not report is absent.
struct VolumeResources {
    std::optional<std::string> name;
    std::optional<bool> isRemovable;
    std::optional<bool> isInternal;
    std::optional<bool> isLocal;
    std::optional<std::int64_t> totalCapacity;
    std::optional<std::int64_t> availableCapacityForImportantUsage;
    std::optional<bool> isReadOnly;
};

struct MountedVolume {
    std::string path; ///< the mount point
    /// Nothing when the volume's resource values cannot be read.
    std::optional<VolumeResources> resources;
};

struct FileSystemStats {
    std::uint64_t blocks = 0;
    std::uint64_t freeBlocks = 0;
    std::uint64_t availableBlocks = 0;
    std::uint64_t blockSize = 0;
};

struct BlockCounters {
    std::uint64_t readBytes = 0;
    std::uint64_t writtenBytes = 0;
};

class VolumeStats {
public:
    virtual ~VolumeStats() = default;
    /// The visible mounted volumes in the system's order (hidden and pseudo file systems left out).
    virtual std::vector<MountedVolume> mountedVolumes() = 0;
    /// Statistics of the file system holding `path`. `mayBlock` marks a file system that can hang (a
    /// network volume): it is measured with a bounded wait and gives nothing when the wait runs out.
    virtual std::optional<FileSystemStats> fileSystemStats(const std::string& path, bool mayBlock) = 0;
    virtual bool fileExists(const std::string& path) = 0;
    /// Cumulative bytes read and written by the start-up disk.
    virtual std::optional<BlockCounters> blockCounters() = 0;
};

} // namespace nerul
