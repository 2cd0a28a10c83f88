#pragma once
// Mounted volumes from /proc/self/mountinfo (pseudo and hidden file systems left out), their kind from
// the block devices in sysfs, labels from /dev/disk/by-label, capacities from statvfs and the start-up
// disk's transfer counters from /proc/diskstats. Network file systems are measured with a bounded wait.
// The volume list is worked out again only when the mount table changed since the last call (a volume's
// kind and label are those of the time it was mounted).

#include "Platform/VolumeStats.h"
#include "Platform/linux/KeptOpenFile.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace nerul {

class LinuxVolumeStats final : public VolumeStats {
public:
    struct Options {
        std::string procRoot = "/proc";
        std::string sysRoot = "/sys";
        std::string devRoot = "/dev";
        /// How long a network file system may take to answer statvfs before it is skipped for a sample.
        double networkWaitSeconds = 0.5;
        /// The file-system statistics call (statvfs); replaceable to simulate a server that hangs.
        std::function<std::optional<FileSystemStats>(const std::string&)> statFileSystem;
    };

    struct MountEntry {
        unsigned major = 0;
        unsigned minor = 0;
        std::string root;
        std::string mountPoint;
        std::string fsType;
        std::string source;
        bool readOnly = false;
        bool noAtime = false; ///< mounted "noatime": reading a file leaves its access time alone
    };

    LinuxVolumeStats();
    explicit LinuxVolumeStats(Options options);

    std::vector<MountedVolume> mountedVolumes() override;
    std::optional<FileSystemStats> fileSystemStats(const std::string& path, bool mayBlock) override;
    bool fileExists(const std::string& path) override;
    std::optional<BlockCounters> blockCounters() override;

    static std::vector<MountEntry> parseMountInfo(std::string_view text);
    /// Decodes the octal escapes of a mountinfo field ("\040" is a space).
    static std::string unescape(std::string_view field);
    static bool isPseudoFileSystem(const std::string& type);
    static bool isNetworkFileSystem(const std::string& type);
    /// Left out of the volume list: pseudo file systems (except "/"), mount points with a hidden
    /// component, and the package images mounted under /snap.
    static bool isHidden(const MountEntry& entry);

private:
    struct Pending;
    struct Device {
        std::string sysDir; ///< the block device's folder in sysfs; empty when unknown
        std::string name;   ///< kernel name ("sda1")
    };
    Device deviceOf(const MountEntry& entry) const;
    std::map<std::string, std::string> labelsByDevice() const;

    Options options_;
    std::mutex m_;
    KeptOpenFile mountinfo_;
    KeptOpenFile diskstats_;
    std::optional<MountEntry> startupEntry_;
    std::string lastTable_; ///< the mount table the last volume list was worked out from
    std::optional<std::vector<MountedVolume>> lastVolumes_;
    std::map<std::string, std::shared_ptr<Pending>> pending_;
};

} // namespace nerul
