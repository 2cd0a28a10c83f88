/*
 * Most overrides here forward to the next() of a public Scripted member, which locks, counts the
 * call and picks the value. A test therefore scripts a source through set or queue on that member
 * and checks calls() on it afterwards. FakeVolumeStats adds a mutex of its own for answers that
 * depend on a path. FakeSystemFacts works differently: its plain fields have neither lock nor
 * count, so they have to be set before another thread starts reading.
 */
#pragma once
// Scripted stand-ins for the metric sources. Each fake returns what the test set last (or, when a queue
// of results was given, the next queued result) and counts its calls. Safe to set from the test thread
// while an engine reads from its own.

#include "Platform/AccessoryBatteries.h"
#include "Platform/GraphicsStats.h"
#include "Platform/MemoryStats.h"
#include "Platform/NetworkStats.h"
#include "Platform/PowerSources.h"
#include "Platform/ProcessorStats.h"
#include "Platform/SMCProbe.h"
#include "Platform/SystemFacts.h"
#include "Platform/ThermalState.h"
#include "Platform/VolumeStats.h"

#include <map>
#include <mutex>
#include <set>

namespace nerul {

/// A value handed out on each call: queued values first, then the standing value.
template <class T> class Scripted {
public:
    // Without an argument the standing value is a value-initialized T: nullopt for an optional, an
    // empty list for a vector.
    explicit Scripted(T standing = {}) : standing_(std::move(standing)) {}
    // Leaves the queue alone, so results still queued are handed out before the new standing
    // value.
    void set(T v) {
        std::lock_guard g(m_);
        standing_ = std::move(v);
    }
    void queue(T v) {
        std::lock_guard g(m_);
        queued_.push_back(std::move(v));
    }
    // With 4 standing and 7 and 9 queued, successive calls give 7, 9, 4, 4. The value is returned
    // by copy, so the caller can keep it after the lock is released.
    T next() {
        std::lock_guard g(m_);
        ++calls_;
        // Used results stay in the vector and only head_ moves on. Once the queue has run dry
        // head_ equals its size, so a result queued later lands exactly at head_ and comes out on
        // the next call.
        if (head_ < queued_.size()) return queued_[head_++];
        return standing_;
    }
    int calls() const {
        std::lock_guard g(m_);
        return calls_;
    }

private:
    // Mutable so that the const calls() can lock it. A mutex can be neither copied nor moved,
    // which makes Scripted, and each fake holding one, fixed in place: share them by reference or
    // pointer.
    mutable std::mutex m_;
    T standing_;
    std::vector<T> queued_;
    std::size_t head_ = 0;
    int calls_ = 0;
};

class FakeProcessorStats final : public ProcessorStats {
public:
    Scripted<std::optional<std::vector<ProcessorTicks>>> ticks;
    // Total and active processors are scripted apart, so a test can make them differ; both stand
    // at 4 until set.
    Scripted<int> count{4};
    Scripted<int> active{4};
    std::optional<std::vector<ProcessorTicks>> processorTicks() override { return ticks.next(); }
    int processorCount() override { return count.next(); }
    int activeProcessorCount() override { return active.next(); }
};

class FakeMemoryStats final : public MemoryStats {
public:
    Scripted<std::optional<MemoryReading>> reading;
    std::optional<MemoryReading> read() override { return reading.next(); }
};

class FakeNetworkStats final : public NetworkStats {
public:
    Scripted<std::optional<std::vector<InterfaceCounters>>> list;
    std::optional<std::vector<InterfaceCounters>> interfaces() override { return list.next(); }
};

class FakePowerSources final : public PowerSources {
public:
    // The list itself cannot be absent here, but a single entry can, so a test may mix described
    // sources with nullopt ones.
    Scripted<std::vector<std::optional<PowerSourceDescription>>> list;
    std::vector<std::optional<PowerSourceDescription>> sources() override { return list.next(); }
};

class FakeThermalState final : public ThermalState {
public:
    Scripted<int> state{0};
    int thermalState() override { return state.next(); }
};

class FakeGraphicsStats final : public GraphicsStats {
public:
    // The name and the accelerator list have separate queues, and each advances only on its own
    // calls.
    Scripted<std::optional<std::string>> name;
    Scripted<std::optional<std::vector<Accelerator>>> list;
    std::optional<std::string> defaultDeviceName() override { return name.next(); }
    std::optional<std::vector<Accelerator>> accelerators() override { return list.next(); }
};

class FakeVolumeStats final : public VolumeStats {
public:
    Scripted<std::vector<MountedVolume>> volumes;
    Scripted<std::optional<BlockCounters>> counters;

    /// Statistics by path; a path without an entry cannot be measured.
    void setStats(const std::string& path, std::optional<FileSystemStats> stats);
    // Makes fileExists true for exactly this path; neither parent folders nor paths given to
    // setStats are implied.
    void addFile(const std::string& path);
    /// The paths measured, with whether each was marked as possibly blocking.
    std::vector<std::pair<std::string, bool>> measured() const;

    std::vector<MountedVolume> mountedVolumes() override { return volumes.next(); }
    std::optional<FileSystemStats> fileSystemStats(const std::string& path, bool mayBlock) override;
    bool fileExists(const std::string& path) override;
    std::optional<BlockCounters> blockCounters() override { return counters.next(); }

private:
    // Guards the three containers below. The volumes and counters members lock themselves, so no
    // call holds both kinds of lock.
    mutable std::mutex m_;
    std::map<std::string, std::optional<FileSystemStats>> stats_;
    std::set<std::string> files_;
    std::vector<std::pair<std::string, bool>> measured_;
};

class FakeAccessoryBatteries final : public AccessoryBatteries {
public:
    Scripted<std::vector<AccessoryProperties>> list;
    std::vector<AccessoryProperties> accessories() override { return list.next(); }
};

class FakeSMCProbe final : public SMCProbe {
public:
    // The probe answers false until a test sets or queues something else.
    Scripted<bool> answers{false};
    bool probe() override { return answers.next(); }
};

// Optional facts start absent and the others have fixed defaults. Memory starts at 0, so set it
// before testing code that divides by it.
class FakeSystemFacts final : public SystemFacts {
public:
    std::optional<std::string> model;
    std::string name = "Linux";
    OSVersion version;
    std::optional<std::string> build;
    std::optional<std::string> kernel;
    std::string host = "host";
    std::optional<std::string> brand;
    std::uint64_t memory = 0;
    int processors = 1;
    std::string architecture = "x86_64";
    bool appleSilicon = false;
    std::optional<std::string> serial;
    double uptimeSeconds = 0;

    std::optional<std::string> modelIdentifier() override { return model; }
    std::string osName() override { return name; }
    OSVersion osVersion() override { return version; }
    std::optional<std::string> osBuild() override { return build; }
    std::optional<std::string> kernelVersion() override { return kernel; }
    std::string hostName() override { return host; }
    std::optional<std::string> cpuBrand() override { return brand; }
    std::uint64_t physicalMemory() override { return memory; }
    int processorCount() override { return processors; }
    std::string cpuArchitecture() override { return architecture; }
    bool isAppleSilicon() override { return appleSilicon; }
    std::optional<std::string> platformSerialNumber() override { return serial; }
    double uptime() override { return uptimeSeconds; }
};

} // namespace nerul
