// Before any Qt header: the releaser's change signal has a member that Qt's keywords would rename.
#include "Monitor/MemoryReleaser.h"

#include "App/Shell/AppServices.h"

#include "Monitor/AlertEngine.h"
#include "Monitor/ProcessController.h"

#include "App/Analyze/AnalyzeViewModel.h"
#include "App/Clean/CleanHistoryModel.h"
#include "App/Clean/CleanViewModel.h"
#include "App/Design/FrameClock.h"
#include "App/Desktop/BlueZAccessoryBatteries.h"
#include "App/Desktop/DesktopNotificationSink.h"
#include "App/Desktop/RevealService.h"
#include "App/Desktop/VolumeEjector.h"
#include "App/Desktop/WindowActivator.h"
#include "App/Desktop/Workspace.h"
#include "App/Home/HomeViewModel.h"
#include "App/Monitor/LiveMetrics.h"
#include "App/Monitor/MonitorViewModel.h"
#include "App/Optimize/OptimizeViewModel.h"
#include "App/Settings/SettingsPaneModel.h"
#include "App/Shell/AppDelegate.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/AppState.h"
#include "App/Shell/AppearanceController.h"
#include "App/Shell/BackgroundWork.h"
#include "App/Shell/L10nBridge.h"
#include "App/Shell/MenuCommands.h"
#include "App/Shell/QtMainQueue.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Shell/TimerClock.h"
#include "App/Shell/WindowManager.h"
#include "App/Software/SoftwareEngine.h"
#include "App/Software/SoftwareViewModel.h"
#include "Boot/LaunchAgent.h"
#include "Cleaning/CleanEngine.h"
#include "Cleaning/CleanHistoryStore.h"
#include "Cleaning/CleanRunLog.h"
#include "Core/Clock.h"
#include "Core/FSUtil.h"
#include "Core/MainQueue.h"
#include "Core/SettingsStore.h"
#include "Core/Shell.h"
#include "App/DesktopWidget/DesktopWidgetController.h"
#include "DiskAnalyzer/DiskScanner.h"
#include "DiskAnalyzer/DuplicateFinder.h"
#include "App/Tray/CleanScreenController.h"
#include "App/Tray/MenuBarController.h"
#include "Monitor/GPUProvider.h"
#include "Monitor/MetricEngine.h"
#include "Monitor/NotificationsMonitor.h"
#include "Monitor/ProcessIconCache.h"
#include "Monitor/SMC.h"
#include "Monitor/SystemInfoProvider.h"
#include "Platform/XdgDirs.h"
#include "Platform/linux/LinuxPlatform.h"
#include "Safety/OperationJournal.h"
#include "Safety/SafetyPlatform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace nerul {

namespace {

/// How often the accessory batteries are read from the Bluetooth daemon while the engine reads them.
constexpr int accessoryPollMs = 2000;

/// The user's settings, with the launch arguments laid over them; also the store the interface language is
/// read from.
std::shared_ptr<SettingsStore> openSettings(const std::vector<std::string>& arguments) {
    auto store = std::make_shared<SettingsStore>(SettingsStore::defaultPath());
    store->setArguments(arguments);
    SettingsStore::setStandard(store);
    return store;
}

std::unique_ptr<QtMainQueue> installMainQueue() {
    auto queue = std::make_unique<QtMainQueue>();
    MainQueue::setShared(queue.get());
    return queue;
}

std::unique_ptr<MetricEngine> makeMetricEngine(std::shared_ptr<SettingsStore> settings,
                                               std::shared_ptr<BlueZAccessoryBatteries> accessories) {
    NotificationSink::setShared(std::make_shared<DesktopNotificationSink>());

    auto sources = linuxMetricSources();
    sources.settings = std::move(settings);
    useLinuxSamplers(sources);
    // Read on this thread; the engine's thread only takes the values.
    sources.accessories.push_back(std::move(accessories));
    // The engine calls this on the main queue.
    sources.notify = [](const std::vector<BluetoothDeviceBattery>& bluetooth, const std::optional<BatterySample>& battery,
                        bool airpodsNotify, int airpodsThreshold, bool batteryCare, int batteryCareThreshold) {
        NotificationsMonitor::shared().evaluate(bluetooth, battery, airpodsNotify, airpodsThreshold, batteryCare,
                                                batteryCareThreshold);
    };
    return std::make_unique<MetricEngine>(std::move(sources));
}

/// The application model's environment: the settings, the user's autostart folder, this program's path,
/// the appearance, the desktop's opener and the process's metric engine.
AppModel::Environment appModelEnvironment(std::shared_ptr<SettingsStore> settings,
                                          std::vector<std::string> arguments) {
    AppModel::Environment env;
    env.store = std::move(settings);
    env.arguments = std::move(arguments);
    env.homePath = FSUtil::homeDirectory();
    env.launchctl = LinuxPlatform::launchctl();
    env.executablePath = LaunchAgent::runningExecutablePath();
    // A Linux home has no Library folder: the agent's description then stays with the application's data
    // rather than creating one.
    if (!FSUtil::isRealDirectory(env.homePath + "/Library"))
        env.launchAgentsFolder = XdgDirs::supportDirectory() + "/LaunchAgents";
    env.applyAppearance = &AppearanceController::apply;
    env.openURL = &Workspace::open;
    env.metricEngine = {[] { MetricEngine::shared().start(); }, [] { MetricEngine::shared().stop(); }};
    return env;
}

} // namespace

AppServices::AppServices(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), settings_(openSettings(arguments_)), mainQueue_(installMainQueue()),
      clock_(Clock::system()), runner_(CommandRunner::system()), timerClock_(TimerClock::system()),
      journal_(std::make_shared<OperationJournal>(OperationJournal::defaultPath())),
      history_(std::make_shared<CleanHistoryStore>(CleanHistoryStore::defaultPath(),
                                                   LinuxPlatform::trash(clock_), clock_)),
      accessories_(std::make_shared<BlueZAccessoryBatteries>()),
      metricEngine_(makeMetricEngine(settings_, accessories_)) {
    MetricEngine::setShared(metricEngine_.get());
    accessories_->startPolling(accessoryPollMs);
    // The engines' process-wide instances, on this machine's backends. The alert engine posts through the
    // desktop's notifications, installed with the metric engine above.
    const auto processTable = LinuxPlatform::processTable();
    ProcessActionCenter::setShared(std::make_shared<ProcessActionCenter>(
        ProcessController(processTable, LinuxPlatform::processControl(), clock_)));
    MemoryReleaser::setShared(
        std::make_shared<MemoryReleaser>(runner_, LinuxPlatform::memoryPressure(), clock_));
    AlertEngine::setShared(
        std::make_shared<AlertEngine>(settings_, NotificationSink::shared(), clock_));
    ProcessIconCache::setShared(
        std::make_shared<ProcessIconCache>(LinuxPlatform::runningApplications(), processTable));
    // Cleanups the program did not live to finish are journaled and kept for a restore.
    CleanRunLog::recover(*history_, *journal_);
    CleanHistoryModel::setStore(history_);
    AppModel::setEnvironment(appModelEnvironment(settings_, arguments_));
    // The order of making is the reverse of the order of destroying: what others use comes first.
    FrameClock::shared();
    L10nBridge::instance();
    AppearanceController::instance();
    TaskActivityCenter::shared();
    SharedObject<AppState>::get([this] {
        return new AppState([journal = journal_] { return journal->loadAll(); }, settings_, clock_);
    });
    CleanHistoryModel::shared();
    RevealService::shared();
    MenuCommands::shared();
    WindowManager::shared();
    CleanScreenController::shared();
    MenuBarController::shared();
    DesktopWidgetController::shared();
    installViewModelEnvironments();
    AppModel::sharedCleanVM();
    AppModel::sharedSoftwareVM();
    // The home page's journal list takes every appended record; the journal hands it over on the main
    // queue.
    journal_->setDidAppendObserver(
        [](const OperationRecord& record) { AppState::shared().journalDidAppend(record); });
}

void AppServices::installViewModelEnvironments() {
    // This home's folders, read from the environment here and nowhere else, and the one gate every removal
    // path asks: the clean engine, the analyzer's move to the Trash and duplicate clean-up, uninstall and
    // leftovers, login items and the maintenance folder tasks all make their safety platform from `gate`.
    const std::string home = FSUtil::homeDirectory();
    const PlatformPaths paths = PlatformPaths::fromEnvironment(home);
    const SafetyServices gate = linuxSafetyServices(home, paths, settings_, journal_, clock_, runner_);
    const auto trash = gate.trash;

    HomeViewModel::Environment homeEnv;
    auto facts = std::make_shared<SystemInfoProvider>(LinuxPlatform::systemFacts(), clock_);
    homeEnv.systemInfo = [facts] { return facts->sample(); };
    homeEnv.state = &AppState::shared();
    homeEnv.clock = clock_;
    homeEnv.attach = [](LiveMetrics& live) {
        // The cards read processor, memory, network, disk and battery; no process lists.
        using Need = MetricEngine::Need;
        live.attach(MetricEngine::shared(),
                    Need::processor | Need::memory | Need::network | Need::disk | Need::battery);
    };
    HomeViewModel::setEnvironment(std::move(homeEnv));

    SettingsPaneModel::setEnvironment(SettingsPaneModel::Environment{
        .store = settings_,
        .alerts = &AlertEngine::shared(),
        .homePath = home,
        .supportFolder = std::filesystem::path(OperationJournal::defaultPath()).parent_path().string(),
        .paths = paths});

    CleanEngine::Services cleanServices;
    cleanServices.home = home;
    cleanServices.paths = paths;
    cleanServices.applications = LinuxPlatform::runningApplications();
    cleanServices.clock = clock_;
    cleanServices.runner = runner_;
    cleanServices.history = history_;
    auto cleanPlatform = std::make_shared<SafetyPlatform>(SafetyScope::clean, gate);
    CleanViewModel::setEnvironment(CleanViewModel::Environment{
        .engine = CleanViewModel::Engine::of(std::make_shared<CleanEngine>(
            CleanRuleRegistry(paths), std::nullopt, std::move(cleanPlatform), std::move(cleanServices))),
        .clock = timerClock_,
        .settings = settings_,
        .activity = &TaskActivityCenter::shared(),
        .recordClean = [](const CleanResult& result) { AppState::shared().recordClean(result); }});

    AnalyzeViewModel::Environment analyze;
    analyze.scanner = AnalyzeViewModel::Scanner::of(std::make_shared<DiskScanner>(
        DiskScanner::Environment{LinuxPlatform::walkFileSystem(), home, clock_, 0}));
    // The home Trash is never searched for duplicates (each volume's Trash the finder knows by its name).
    analyze.finder = AnalyzeViewModel::Finder::of(std::make_shared<DuplicateFinder>(DuplicateFinder::Options{
        .skippedFolders = {FSUtil::appendingPathComponent(XdgDirs::dataHome(), "Trash")}}));
    analyze.volumes = LinuxPlatform::volumeStats();
    analyze.clock = timerClock_;
    analyze.activity = &TaskActivityCenter::shared();
    analyze.journal = journal_;
    analyze.safety = std::make_shared<SafetyPlatform>(SafetyScope::clean, gate);
    analyze.settings = settings_;
    analyze.homePath = home;
    analyze.arguments = arguments_;
    AnalyzeViewModel::setEnvironment(std::move(analyze));

    SoftwareEngineServices software;
    software.home = home;
    software.paths = paths;
    software.desktopApplications = LinuxPlatform::installedApplications(runner_);
    software.metadata = LinuxPlatform::metadataIndex();
    software.running = LinuxPlatform::runningApplications();
    software.processTable = LinuxPlatform::processTable();
    software.processControl = LinuxPlatform::processControl();
    software.trash = trash;
    software.runner = runner_;
    software.journal = journal_;
    software.settings = settings_;
    software.clock = clock_;
    software.http = LinuxPlatform::httpClient();
    software.reveal = [](const std::string& path) {
        RevealService::shared().reveal(QString::fromStdString(path));
    };
    SoftwareViewModel::setEnvironment(
        SoftwareViewModel::Environment{makeSoftwareEngine(std::move(software)), timerClock_, arguments_});

    MonitorViewModel::setServices(MonitorViewModel::Services{.engine = nullptr,
                                                             .actions = &ProcessActionCenter::shared(),
                                                             .releaser = &MemoryReleaser::shared(),
                                                             .memory = LinuxPlatform::memoryStats(),
                                                             .table = LinuxPlatform::processTable(),
                                                             .runner = runner_,
                                                             .ejector = VolumeEjector::system(),
                                                             .activator = WindowActivator::system()});

    setOptimizeEnvironment(linuxMaintenanceEnvironment(gate), timerClock_, settings_, journal_);

    MenuBarController::Environment tray;
    tray.bus = QDBusConnection::sessionBus();
    tray.engine = []() -> MetricEngine& { return MetricEngine::shared(); };
    tray.evaluateAlerts = [](const MetricSnapshot& s) { AlertEngine::shared().evaluate(s); };
    tray.alerts = &AlertEngine::shared();
    tray.analyzeActivity = &MenuBarController::currentAnalyzeActivity;
    tray.processes = [] { return MetricEngine::shared().sampleProcesses(); };
    MenuBarController::shared().setEnvironment(std::move(tray));
}

std::unique_ptr<AppDelegate> AppServices::makeDelegate() const {
    AppDelegate::Environment env;
    env.model = appModelEnvironment(settings_, arguments_);
    env.systemReduceMotion = &Workspace::prefersReducedMotion;
    env.requestNotificationAuthorization = [] {};
    env.sensorSelfTest = [] {
        auto sources = SensorSelfTest::Sources::unavailable();
        auto smc = std::make_shared<SMCSensorReader>(LinuxPlatform::smcDriver());
        sources.smc = smc;
        sources.smcAvailable = [smc] { return smc->isAvailable(); };
        const auto system = linuxMetricSources();
        sources.gpu = [graphics = system.graphics, clock = system.clock] {
            return GPUProvider(graphics, clock).sample();
        };
        SensorSelfTest::run(sources);
    };
    env.bundlePath = LaunchAgent::runningExecutablePath().value_or(std::string());
    env.openApplication = [](const std::string& path) -> std::string {
        QProcess process;
        process.setProgram(QString::fromStdString(path));
        if (process.startDetached()) return {};
        return process.errorString().toStdString();
    };
    env.showAlert = [](const QString& message, const QString& informative) {
        QMessageBox box;
        box.setIcon(QMessageBox::Warning);
        box.setText(message);
        box.setInformativeText(informative);
        box.exec();
    };
    env.endEventLoop = [](int status) { QCoreApplication::exit(status); };
    env.exitProcess = [](int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    };
    return std::make_unique<AppDelegate>(std::move(env));
}

AppServices::~AppServices() {
    journal_->setDidAppendObserver({});
    BackgroundWork::endAll();
    // No thread of an engine outlives this: the metric loop ends after its current tick and is waited for,
    // and a memory release still running is waited for, while the main queue and everything a tick or a
    // release reaches still exist. The objects below may still end their subscriptions and starts.
    metricEngine_->shutdown();
    MemoryReleaser::shared().waitUntilIdle();
    while (!owned_.empty()) {
        Owned last = std::move(owned_.back());
        owned_.pop_back();
        last.forget();
        delete last.object;
    }
    MetricEngine::setShared(nullptr);
    metricEngine_.reset();
    accessories_.reset();
    MainQueue::setShared(nullptr);
    // Whatever was assigned last reaches the disk before the process ends.
    settings_->flush();
}

void AppServices::adopt(QObject* object, std::function<void()> forget) {
    owned_.push_back({object, std::move(forget)});
}

} // namespace nerul
