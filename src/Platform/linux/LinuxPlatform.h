#pragma once
// This machine's Linux backends, made here and nowhere else. The composition root (the application, the
// benchmarks, the tests about the real machine) calls these and hands the results to the engines, which
// only know the interfaces.

#include "Monitor/MetricEngine.h"
#include "Optimization/OptimizationTask.h"
#include "Platform/HttpClient.h"
#include "Platform/PlatformPaths.h"
#include "Safety/SafetyPlatform.h"

#include <memory>
#include <string>

namespace nerul {

class InstalledApplications;
class Launchctl;
class MemoryPressure;
class MemoryStats;
class MetadataIndex;
class OperationJournal;
class ProcessControl;
class ProcessTable;
class RunningApplications;
class SMCDriver;
class SettingsStore;
class SocketCounters;
class SystemFacts;
class TrashService;
class VolumeStats;
class WalkFileSystem;

/// The backends of the platform interfaces on this machine. The process-wide ones (the process table, its
/// control, the running applications, the socket counters, the sensor driver, the memory pressure, the
/// file system) are one instance each; the others are made anew at every call.
struct LinuxPlatform {
    /// The process table at /proc.
    static std::shared_ptr<ProcessTable> processTable();
    /// A table of its own for the per-process samplers, which keeps each process's files open between
    /// passes.
    static std::shared_ptr<ProcessTable> samplerProcessTable();
    static std::shared_ptr<ProcessControl> processControl();
    static std::shared_ptr<RunningApplications> runningApplications();
    static std::shared_ptr<SocketCounters> socketCounters();
    static std::shared_ptr<SMCDriver> smcDriver();
    static std::shared_ptr<MemoryPressure> memoryPressure();
    static std::shared_ptr<WalkFileSystem> walkFileSystem();
    /// The user's freedesktop.org Trash under $XDG_DATA_HOME, dated by `clock`.
    static std::shared_ptr<TrashService> trash(std::shared_ptr<Clock> clock);
    /// The same with the home Trash below `dataHome` (the composition root's resolved $XDG_DATA_HOME).
    static std::shared_ptr<TrashService> trash(std::shared_ptr<Clock> clock, const std::string& dataHome);
    /// The desktop applications of the real home, their packages asked through `runner`.
    static std::shared_ptr<InstalledApplications>
    installedApplications(std::shared_ptr<CommandRunner> runner);
    /// The desktop's record of when applications were last used, under the real $XDG_DATA_HOME.
    static std::shared_ptr<MetadataIndex> metadataIndex();
    static std::shared_ptr<HttpClient> httpClient(HttpClient::Limits limits = {});
    /// The facts about this machine: DMI, /etc/os-release, uname, /proc/cpuinfo.
    static std::shared_ptr<SystemFacts> systemFacts();
    /// The mounted file systems and their sizes: /proc/self/mountinfo and statvfs.
    static std::shared_ptr<VolumeStats> volumeStats();
    /// The memory figures of /proc/meminfo.
    static std::shared_ptr<MemoryStats> memoryStats();
    /// Programs started at login: the XDG autostart entries of the real $XDG_CONFIG_HOME.
    static std::shared_ptr<Launchctl> launchctl();
};

/// This machine's metric sources at the real /proc, /sys and /dev, with the real clock and command runner;
/// no process samplers, sensor reader or notification handler (the application adds them).
MetricEngine::Sources linuxMetricSources();

/// The services of this session's one path-safety gate, from which the composition root makes the safety
/// platform of every removal path: `home` and its XDG folders as `paths` gives them (resolved once by the
/// composition root), the user's protected paths from `settings`, the journal, the freedesktop.org Trash
/// below paths.xdgDataHome dated by `clock`, and `runner`.
SafetyServices linuxSafetyServices(const std::string& home, const PlatformPaths& paths,
                                   std::shared_ptr<const SettingsStore> settings,
                                   std::shared_ptr<OperationJournal> journal, std::shared_ptr<Clock> clock,
                                   std::shared_ptr<CommandRunner> runner);
/// The maintenance tasks' view of this machine: the gate's home and XDG folders, tools on PATH, the Trash,
/// running applications, memory figures and clock; paths are judged by a gate of clean scope made from
/// `gate`.
std::shared_ptr<MaintenanceEnvironment> linuxMaintenanceEnvironment(const SafetyServices& gate);

/// Sets the process, per-process memory and per-process network samplers and the sensor reader of
/// `sources` on this machine's process table, running applications, socket counters and sensors.
void useLinuxSamplers(MetricEngine::Sources& sources);

} // namespace nerul
