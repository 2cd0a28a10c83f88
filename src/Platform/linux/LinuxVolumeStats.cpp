/*
 * Turns the kernel's mount and disk tables into a volume list, capacities and transfer counters.
 * mountedVolumes parses the mount table, drops covered and hidden mounts, then consults sysfs for
 * each remaining device and keeps the result with the table text it came from. The root mount it
 * meets is remembered for blockCounters, which looks it up itself if none is known yet. Capacity
 * queries that may block go through a per-path slot shared with a detached thread. One mutex
 * guards the kept files, caches and slots; it is released during device lookups and while a
 * capacity answer is awaited.
 */
#include "Platform/linux/LinuxVolumeStats.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace nerul {

namespace {

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string linkTarget(const std::string& path) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    // readlink adds no terminating zero, so the length comes from n. A path that is missing or not
    // a link gives an empty string, which callers test for.
    if (n <= 0) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<FileSystemStats> statFileSystem(const std::string& path) {
    struct statvfs s {};
    if (::statvfs(path.c_str(), &s) != 0) return std::nullopt;
    // The block counts are in units of f_frsize; f_bsize stands in when a file system reports that
    // as zero.
    return FileSystemStats{s.f_blocks, s.f_bfree, s.f_bavail, s.f_frsize ? s.f_frsize : s.f_bsize};
}

} // namespace

// State shared by one waiting caller and its statistics thread. The mutex guards both done and
// result; done with an empty result means that the call finished but failed. Shared ownership
// keeps it alive when the caller gives up first.
struct LinuxVolumeStats::Pending {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::optional<FileSystemStats> result;
};

LinuxVolumeStats::LinuxVolumeStats() : LinuxVolumeStats(Options{}) {}

// The two files take their paths from options_, not from the moved-from parameter. This works
// because options_ is declared before them in the class and is therefore initialised first.
LinuxVolumeStats::LinuxVolumeStats(Options options)
    : options_(std::move(options)), mountinfo_(options_.procRoot + "/self/mountinfo"),
      diskstats_(options_.procRoot + "/diskstats") {
    if (!options_.statFileSystem) options_.statFileSystem = statFileSystem;
}

std::string LinuxVolumeStats::unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    const auto oct = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        // All three digits must be present; an incomplete escape is copied as it stands. For
        // "\040" the sum is 0*64 + 4*8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && oct(field[i + 1]) && oct(field[i + 2]) &&
            oct(field[i + 3])) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<LinuxVolumeStats::MountEntry> LinuxVolumeStats::parseMountInfo(std::string_view text) {
    // id parent major:minor root mount-point options [optional fields…] - type source super-options
    std::vector<MountEntry> out;
    for (const auto line : splitLines(text)) {
        const auto f = splitFields(line);
        // Six fixed fields, the "-" and three fields after it make ten, the shortest complete
        // line.
        if (f.size() < 10) continue;
        // The number of optional fields varies, so everything after them is located from the
        // separator. In "29 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw" it is at index 7, which
        // makes sep[1] "ext4" and sep[2] "/dev/sda2". The search starts at index 6 so that a fixed
        // field cannot be taken for it.
        const auto sep = std::find(f.begin() + 6, f.end(), std::string_view("-"));
        if (sep == f.end() || f.end() - sep < 3) continue;
        MountEntry e;
        const auto colon = f[2].find(':');
        if (colon == std::string_view::npos) continue;
        e.major = static_cast<unsigned>(parseUnsigned(f[2].substr(0, colon)).value_or(0));
        e.minor = static_cast<unsigned>(parseUnsigned(f[2].substr(colon + 1)).value_or(0));
        e.root = unescape(f[3]);
        e.mountPoint = unescape(f[4]);
        e.fsType = std::string(sep[1]);
        e.source = unescape(sep[2]);
        std::string_view options = f[5];
        while (!options.empty()) {
            const auto comma = options.find(',');
            // Whole options are compared, so "relatime" does not count as "ro" or "noatime". For
            // the last option comma is npos, and substr then yields the entire remainder.
            if (options.substr(0, comma) == "ro") e.readOnly = true;
            if (options.substr(0, comma) == "noatime") e.noAtime = true;
            if (comma == std::string_view::npos) break;
            options.remove_prefix(comma + 1);
        }
        out.push_back(std::move(e));
    }
    return out;
}

// The type is matched as a whole, including any "fuse." prefix: "fuse.portal" is pseudo, whereas
// "fuse.sshfs" is not.
bool LinuxVolumeStats::isPseudoFileSystem(const std::string& type) {
    static const std::set<std::string> pseudo = {
        "autofs",        "binfmt_misc", "bpf",      "cgroup",  "cgroup2",     "configfs",   "debugfs",
        "devpts",        "devtmpfs",    "efivarfs", "fusectl", "hugetlbfs",   "mqueue",     "nsfs",
        "overlay",       "proc",        "pstore",   "ramfs",   "rpc_pipefs",  "securityfs", "selinuxfs",
        "sysfs",         "tmpfs",       "tracefs",  "nfsd",    "fuse.portal", "fuse.lxcfs", "fuse.gvfsd-fuse",
        "fuse.snapfuse", "devfs"};
    return pseudo.count(type) > 0;
}

bool LinuxVolumeStats::isNetworkFileSystem(const std::string& type) {
    static const std::set<std::string> network = {
        "nfs",         "nfs4",      "cifs",           "smb3",       "smbfs",  "ncpfs",
        "afs",         "ceph",      "glusterfs",      "9p",         "lustre", "gpfs",
        "beegfs",      "orangefs",  "davfs",          "fuse.sshfs", "sshfs",  "fuse.davfs2",
        "fuse.rclone", "fuse.s3fs", "fuse.glusterfs", "fuse.cephfs"};
    return network.count(type) > 0;
}

bool LinuxVolumeStats::isHidden(const MountEntry& e) {
    // The root comes first because its type may itself be in the pseudo list, for example
    // "overlay" in a container.
    if (e.mountPoint == "/") return false;
    if (isPseudoFileSystem(e.fsType)) return true;
    if (e.fsType == "squashfs" && e.mountPoint.rfind("/snap/", 0) == 0) return true;
    return e.mountPoint.find("/.") != std::string::npos;
}

// Finds the sysfs folder by device number first and by source name second. When neither exists,
// both fields stay empty and mountedVolumes leaves the volume's label, removable and internal
// values unset by this lookup.
LinuxVolumeStats::Device LinuxVolumeStats::deviceOf(const MountEntry& e) const {
    Device d;
    if (e.major != 0) {
        const std::string dir =
            options_.sysRoot + "/dev/block/" + std::to_string(e.major) + ":" + std::to_string(e.minor);
        if (exists(dir)) {
            d.sysDir = dir;
            // The entry under dev/block is a link named by numbers such as "8:1"; the last part of
            // its target is the kernel name, such as "sda1".
            d.name = baseName(linkTarget(dir));
            return d;
        }
    }
    // File systems without a device number of their own (btrfs) name their device as the source.
    if (e.source.rfind("/dev/", 0) == 0) {
        std::string name = baseName(e.source);
        // Dropping the four characters of "/dev" keeps the slash, so "/dev/sda1" becomes devRoot +
        // "/sda1".
        const std::string devPath = options_.devRoot + e.source.substr(4);
        // Sysfs knows a mapped device by its kernel name: a link from "/dev/mapper/data" to
        // "../dm-0" gives "dm-0". A source that is no link keeps its own last component.
        if (const auto target = linkTarget(devPath); !target.empty())
            name = baseName(target); // /dev/mapper/…
        const std::string dir = options_.sysRoot + "/class/block/" + name;
        if (exists(dir)) {
            d.sysDir = dir;
            d.name = name;
        }
    }
    return d;
}

// The keys are kernel names taken from the link targets, the same form that deviceOf puts in
// Device::name, so the two can be matched directly.
std::map<std::string, std::string> LinuxVolumeStats::labelsByDevice() const {
    std::map<std::string, std::string> labels;
    const std::string folder = options_.devRoot + "/disk/by-label";
    for (const auto& entry : listFolder(folder)) {
        const std::string target = linkTarget(folder + "/" + entry);
        if (target.empty()) continue;
        // udev writes unsafe characters as \xNN.
        std::string label;
        for (std::size_t i = 0; i < entry.size(); ++i) {
            // A sequence without two valid hex digits falls through and is copied literally.
            // "\x20" decodes to 2*16 + 0 = 32, a space.
            if (entry[i] == '\\' && i + 3 < entry.size() && entry[i + 1] == 'x') {
                const auto hex = [](char c) -> int {
                    if (c >= '0' && c <= '9') return c - '0';
                    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                    return -1;
                };
                const int hi = hex(entry[i + 2]), lo = hex(entry[i + 3]);
                if (hi >= 0 && lo >= 0) {
                    label.push_back(static_cast<char>(hi * 16 + lo));
                    i += 3;
                    continue;
                }
            }
            label.push_back(entry[i]);
        }
        labels[baseName(target)] = label;
    }
    return labels;
}

std::vector<MountedVolume> LinuxVolumeStats::mountedVolumes() {
    std::vector<MountEntry> entries;
    std::string table;
    {
        std::lock_guard g(m_);
        const auto text = mountinfo_.read();
        // An unreadable table gives an empty list and leaves the cached one in place.
        if (!text) return {};
        // An unchanged mount table gives the volumes worked out last time, without the device lookups.
        if (lastVolumes_ && *text == lastTable_) return *lastVolumes_;
        table = *text;
        entries = parseMountInfo(table);
    }
    // A later mount on the same point hides the earlier one.
    std::vector<MountEntry> visible;
    // Walking backwards meets the topmost mount of each point first, so any further entry for that
    // point is a covered one. The reversal afterwards restores the table's order.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (std::none_of(visible.begin(), visible.end(),
                         [&](const MountEntry& v) { return v.mountPoint == it->mountPoint; }))
            visible.push_back(*it);
    std::reverse(visible.begin(), visible.end());

    const auto labels = labelsByDevice();
    std::vector<MountedVolume> out;
    for (const auto& e : visible) {
        if (e.mountPoint == "/") {
            std::lock_guard g(m_);
            // Stored from the visible entries, so this is the root mount in effect. It is
            // refreshed whenever the table changed, while blockCounters only fills it when empty.
            startupEntry_ = e;
        }
        if (isHidden(e)) continue;
        VolumeResources r;
        r.isLocal = !isNetworkFileSystem(e.fsType);
        r.isReadOnly = e.readOnly;
        const Device dev = deviceOf(e);
        // Without a sysfs folder only the local and read-only values are set, as for network
        // mounts that have no block device.
        if (!dev.sysDir.empty()) {
            if (const auto l = labels.find(dev.name); l != labels.end()) r.name = l->second;
            const std::string target = linkTarget(dev.sysDir);
            auto removable = readTrimmedLine(dev.sysDir + "/removable");
            // The folder is a link, and the kernel follows it before applying "..", so this
            // reaches the parent of the real device folder: for "sda1" that is "sda".
            if (!removable) removable = readTrimmedLine(dev.sysDir + "/../removable"); // a partition's disk
            r.isRemovable = removable.value_or("0") == "1";
            const bool loop = dev.name.rfind("loop", 0) == 0;
            // The link target spells out the device's position in the hardware tree, so a USB disk
            // shows a "/usb" component there even when it does not report itself as removable.
            const bool usb = target.find("/usb") != std::string::npos;
            r.isInternal = !loop && !usb && !*r.isRemovable;
        }
        out.push_back(MountedVolume{e.mountPoint, r});
    }
    std::lock_guard g(m_);
    // Table and list are replaced under one lock, so a cached list is compared with the very text
    // it was built from.
    lastTable_ = std::move(table);
    lastVolumes_ = out;
    return out;
}

std::optional<FileSystemStats> LinuxVolumeStats::fileSystemStats(const std::string& path, bool mayBlock) {
    // Calls the statistics function on the caller's thread, with no time limit.
    if (!mayBlock) return options_.statFileSystem(path);

    std::shared_ptr<Pending> p;
    {
        std::lock_guard g(m_);
        auto& slot = pending_[path];
        if (slot) {
            // This inner guard must end before the slot is replaced below, since the replacement
            // can destroy the Pending that holds the mutex.
            std::lock_guard pg(slot->m);
            if (!slot->done) return std::nullopt; // still waiting for the last answer: skip this sample
        }
        // A finished slot is not reused as an answer: a reply that came after its caller gave up
        // is dropped and the file system is asked again. At most one request per path is therefore
        // outstanding.
        slot = std::make_shared<Pending>();
        p = slot;
    }
    // The call runs on its own thread; a server that does not answer holds only that thread.
    std::thread([p, path, stat = options_.statFileSystem] {
        // The thread works on copies of the path and the function and does not touch this object,
        // so it may outlast it.
        auto r = stat(path);
        {
            std::lock_guard g(p->m);
            p->result = r;
            p->done = true;
        }
        p->cv.notify_all();
    }).detach();

    std::unique_lock lock(p->m);
    // The predicate covers an answer that arrives before the wait begins as well as spurious
    // wake-ups. With the default of 0.5 seconds, a silent server costs the first caller half a
    // second; later calls return at once until it answers.
    const bool answered = p->cv.wait_for(lock, std::chrono::duration<double>(options_.networkWaitSeconds),
                                         [&] { return p->done; });
    if (!answered) return std::nullopt;
    return p->result;
}

bool LinuxVolumeStats::fileExists(const std::string& path) {
    return exists(path);
}

std::optional<BlockCounters> LinuxVolumeStats::blockCounters() {
    std::lock_guard g(m_);
    if (!startupEntry_) {
        if (const auto text = mountinfo_.read())
            for (auto& e : parseMountInfo(*text))
                if (e.mountPoint == "/") startupEntry_ = e;
    }
    const auto text = diskstats_.read();
    if (!text) return std::nullopt;

    const std::string sourceName = startupEntry_ && startupEntry_->source.rfind("/dev/", 0) == 0
                                       ? baseName(startupEntry_->source)
                                       : std::string();
    const auto isVirtual = [](std::string_view n) {
        // These are name prefixes, so "md" also covers "md0" and "md127". They only bar a device
        // from the first-disk fallback; a match by number or source name still counts.
        for (const char* p : {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd"})
            if (n.rfind(p, 0) == 0) return true;
        return false;
    };
    std::optional<BlockCounters> bySource, firstDisk;
    // major minor name reads merged sectors-read ms writes merged sectors-written …
    for (const auto line : splitLines(*text)) {
        const auto f = splitFields(line);
        if (f.size() < 10) continue;
        const auto major = parseUnsigned(f[0]), minor = parseUnsigned(f[1]);
        // Sectors here are 512 bytes whatever the disk's own sector size: 2048 sectors read are
        // 1048576 bytes.
        const BlockCounters c{parseUnsigned(f[5]).value_or(0) * 512, parseUnsigned(f[9]).value_or(0) * 512};
        // A device number match is exact and ends the search. Major 0 is excluded because it marks
        // file systems without a block device number, which have to be matched by source name.
        if (startupEntry_ && startupEntry_->major != 0 && major == startupEntry_->major &&
            minor == startupEntry_->minor)
            return c;
        if (!sourceName.empty() && f[2] == sourceName) bySource = c;
        // Whole disks have a device folder of their own in /sys/block.
        if (!firstDisk && !isVirtual(f[2]) && exists(options_.sysRoot + "/block/" + std::string(f[2])))
            firstDisk = c;
    }
    // The source name outranks the first physical disk, which is only a guess at the start-up disk
    // when nothing else matched.
    if (bySource) return bySource;
    return firstDisk;
}

} // namespace nerul
