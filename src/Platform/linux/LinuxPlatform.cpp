/*
 * Builds the Linux implementations behind the platform interfaces and bundles them into the
 * structures the engines take. Backends held in function-local statics are constructed on the
 * first call and then handed out again, while the remaining factories build a fresh object each
 * time. The bundling functions at the end draw on these factories, so samplers, process control
 * and maintenance see the same running applications and process table. The desktop's folders and
 * environment are read when a factory is called, not at program start.
 */
#include "Platform/linux/LinuxPlatform.h"
#include "Platform/linux/LinuxWalkFileSystem.h"

#include "Core/Clock.h"
#include "Core/DesktopEntry.h"
#include "Core/FSUtil.h"
#include "Monitor/SystemSamplers.h"
#include "Platform/XdgDirs.h"
#include "Platform/linux/CurlHttpClient.h"
#include "Platform/linux/FreedesktopTrash.h"
#include "Platform/linux/LinuxAccessoryBatteries.h"
#include "Platform/linux/LinuxGraphicsStats.h"
#include "Platform/linux/LinuxInstalledApplications.h"
#include "Platform/linux/LinuxMemoryPressure.h"
#include "Platform/linux/LinuxMemoryStats.h"
#include "Platform/linux/LinuxMetadataIndex.h"
#include "Platform/linux/LinuxNetworkStats.h"
#include "Platform/linux/LinuxPowerSources.h"
#include "Platform/linux/LinuxProcessControl.h"
#include "Platform/linux/LinuxProcessTable.h"
#include "Platform/linux/LinuxProcessorStats.h"
#include "Platform/linux/LinuxRunningApplications.h"
#include "Platform/linux/LinuxSMCDriver.h"
#include "Platform/linux/LinuxSMCProbe.h"
#include "Platform/linux/LinuxSocketCounters.h"
#include "Platform/linux/LinuxSystemFacts.h"
#include "Platform/linux/LinuxThermalState.h"
#include "Platform/linux/LinuxVolumeStats.h"
#include "Platform/linux/XdgAutostartLaunchctl.h"
#include "Safety/RemovalService.h"
#include "Safety/SafetyPlatform.h"

#include <cstdlib>

namespace nerul {

// Hands out the same table that processControl() reads start times from, so both look at one
// procfs root.
std::shared_ptr<ProcessTable> LinuxPlatform::processTable() {
    return LinuxProcessTable::shared();
}

// The two zeros make the table ask sysconf for the clock tick rate and page size. The budget is a
// quarter of the soft descriptor limit, capped at maxKeptDescriptors: a limit of 1024 allows 256
// unless the cap is lower. When the limit can't be read the budget is 0, and the table then opens
// and closes the files at every read.
std::shared_ptr<ProcessTable> LinuxPlatform::samplerProcessTable() {
    return std::make_shared<LinuxProcessTable>("/proc", 0, 0, LinuxProcessTable::keptDescriptorBudget());
}

// The control needs the concrete LinuxProcessTable, since it lists thread ids and compares start
// times through it before it signals.
std::shared_ptr<ProcessControl> LinuxPlatform::processControl() {
    static const auto control = std::make_shared<LinuxProcessControl>(LinuxProcessTable::shared());
    return control;
}

std::shared_ptr<RunningApplications> LinuxPlatform::runningApplications() {
    static const std::shared_ptr<RunningApplications> source = std::make_shared<LinuxRunningApplications>();
    return source;
}

std::shared_ptr<SocketCounters> LinuxPlatform::socketCounters() {
    static const auto counters = std::make_shared<LinuxSocketCounters>();
    return counters;
}

std::shared_ptr<SMCDriver> LinuxPlatform::smcDriver() {
    static const auto driver = std::make_shared<LinuxSMCDriver>();
    return driver;
}

std::shared_ptr<MemoryPressure> LinuxPlatform::memoryPressure() {
    static const auto pressure = std::make_shared<LinuxMemoryPressure>();
    return pressure;
}

// Resolves the data folder at every call; callers that already hold resolved paths use the other
// overload, so that both agree on one folder.
std::shared_ptr<TrashService> LinuxPlatform::trash(std::shared_ptr<Clock> clock) {
    return trash(std::move(clock), XdgDirs::dataHome());
}

std::shared_ptr<TrashService> LinuxPlatform::trash(std::shared_ptr<Clock> clock,
                                                   const std::string& dataHome) {
    return std::make_shared<FreedesktopTrash>(dataHome, std::move(clock));
}

std::shared_ptr<InstalledApplications>
LinuxPlatform::installedApplications(std::shared_ptr<CommandRunner> runner) {
    LinuxInstalledApplications::Services s;
    // The home has to be set before the paths, which are derived from it.
    s.home = FSUtil::homeDirectory();
    s.paths = PlatformPaths::fromEnvironment(s.home);
    s.runner = std::move(runner);
    // getenv gives null when the variable is unset, and building a string from null would be
    // undefined; the list of desktops then keeps its default.
    if (const char* desktop = std::getenv("XDG_CURRENT_DESKTOP"))
        s.currentDesktops = DesktopEntry::desktopNames(desktop);
    return std::make_shared<LinuxInstalledApplications>(s);
}

std::shared_ptr<MetadataIndex> LinuxPlatform::metadataIndex() {
    LinuxMetadataIndex::Options o;
    // Only the data folder is set: the mount table stays under /proc, and without a resolver
    // programs named without a folder are looked up on PATH.
    o.dataHome = PlatformPaths::fromEnvironment(FSUtil::homeDirectory()).xdgDataHome;
    return std::make_shared<LinuxMetadataIndex>(std::move(o));
}

std::shared_ptr<HttpClient> LinuxPlatform::httpClient(HttpClient::Limits limits) {
    return std::make_shared<CurlHttpClient>(limits);
}

std::shared_ptr<SystemFacts> LinuxPlatform::systemFacts() {
    return std::make_shared<LinuxSystemFacts>();
}

std::shared_ptr<VolumeStats> LinuxPlatform::volumeStats() {
    return std::make_shared<LinuxVolumeStats>();
}

std::shared_ptr<MemoryStats> LinuxPlatform::memoryStats() {
    return std::make_shared<LinuxMemoryStats>();
}

std::shared_ptr<Launchctl> LinuxPlatform::launchctl() {
    return std::make_shared<XdgAutostartLaunchctl>();
}

// Two tables go in on purpose: samplerTable is new at each call and holds descriptors open, while
// table is the shared one. A second call therefore makes a second set of kept files with its own
// budget.
void useLinuxSamplers(MetricEngine::Sources& sources) {
    useSystemSamplers(sources, SamplerBackends{.samplerTable = LinuxPlatform::samplerProcessTable(),
                                               .table = LinuxPlatform::processTable(),
                                               .applications = LinuxPlatform::runningApplications(),
                                               .sockets = LinuxPlatform::socketCounters(),
                                               .sensors = LinuxPlatform::smcDriver()});
}

MetricEngine::Sources linuxMetricSources() {
    MetricEngine::Sources s;
    s.processor = std::make_shared<LinuxProcessorStats>();
    s.memory = std::make_shared<LinuxMemoryStats>();
    s.volumes = std::make_shared<LinuxVolumeStats>();
    s.network = std::make_shared<LinuxNetworkStats>();
    s.power = std::make_shared<LinuxPowerSources>();
    s.thermal = std::make_shared<LinuxThermalState>();
    s.runner = CommandRunner::system();
    // Takes the runner assigned just above, so that line must stay first; otherwise the graphics
    // source would receive a null runner.
    s.graphics = std::make_shared<LinuxGraphicsStats>(LinuxGraphicsStats::Options{}, s.runner);
    s.accessories = {std::make_shared<LinuxAccessoryBatteries>()};
    s.smcProbe = std::make_shared<LinuxSMCProbe>();
    s.clock = Clock::system();
    return s;
}

SafetyServices linuxSafetyServices(const std::string& home, const PlatformPaths& paths,
                                   std::shared_ptr<const SettingsStore> settings,
                                   std::shared_ptr<OperationJournal> journal, std::shared_ptr<Clock> clock,
                                   std::shared_ptr<CommandRunner> runner) {
    // The home and paths are copied, so the result doesn't depend on the caller's references. The
    // clock goes to the Trash alone, and the Trash folder comes from the same `paths` that the
    // services carry.
    return SafetyServices{.homePath = home,
                          .settings = std::move(settings),
                          .journal = std::move(journal),
                          .trash = LinuxPlatform::trash(std::move(clock), paths.xdgDataHome),
                          .runner = std::move(runner),
                          .paths = paths};
}

std::shared_ptr<MaintenanceEnvironment> linuxMaintenanceEnvironment(const SafetyServices& gate) {
    auto env = std::make_shared<MaintenanceEnvironment>();
    env->home = gate.homePath;
    env->paths = gate.paths;
    // A gate without a runner still gets a working environment, through the system's runner.
    env->runner = gate.runner ? gate.runner : CommandRunner::system();
    env->applications = LinuxPlatform::runningApplications();
    env->memory = std::make_shared<LinuxMemoryStats>();
    // One clock serves both the environment and the removal services made later, so their times
    // agree.
    const std::shared_ptr<Clock> clock = Clock::system();
    env->clock = clock;
    // The gate is captured by value because the function may be called long after the reference
    // passed in has ended. Each call builds a new safety platform and a new service on it.
    env->makeRemovalService = [gate, clock] {
        const SafetyPlatform platform(SafetyScope::clean, gate);
        return std::make_shared<const RemovalService>(platform, clock);
    };
    return env;
}

// Shared by all callers for the life of the process; the first call makes it.
std::shared_ptr<WalkFileSystem> LinuxPlatform::walkFileSystem() {
    static const auto fs = makeLinuxWalkFileSystem();
    return fs;
}

} // namespace nerul
