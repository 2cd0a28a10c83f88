// Before any Qt header: the releaser's change signal has a member that Qt's keywords would rename.
#include "Monitor/MemoryReleaser.h"

#include "App/Shell/AppServices.h"

#include "App/Shell/AppModel.h"
#include "App/Shell/AppState.h"
#include "App/Shell/AppearanceController.h"
#include "App/Desktop/BlueZAccessoryBatteries.h"
#include "App/Clean/CleanHistoryModel.h"
#include "App/Clean/CleanViewModel.h"
#include "App/Desktop/DesktopNotificationSink.h"
#include "App/Design/FrameClock.h"
#include "App/Shell/L10nBridge.h"
#include "App/Shell/MenuCommands.h"
#include "App/Desktop/RevealService.h"
#include "App/Software/SoftwareViewModel.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Shell/WindowManager.h"
#include "Core/MainQueue.h"
#include "DesktopWidget/DesktopWidgetController.h"
#include "MenuBar/CleanScreenController.h"
#include "MenuBar/MenuBarController.h"
#include "Monitor/MetricEngine.h"
#include "Monitor/NotificationsMonitor.h"
#include "Monitor/SystemSamplers.h"
#include "Platform/linux/LinuxPlatform.h"

#include <QCoreApplication>

#include <algorithm>

namespace nerul {

namespace {

AppServices*& currentRoot() {
    static AppServices* root = nullptr;
    return root;
}

std::vector<BackgroundWork*>& liveWork() {
    static std::vector<BackgroundWork*> work;
    return work;
}

/// How often the accessory batteries are read from the Bluetooth daemon while the engine reads them.
constexpr int accessoryPollMs = 2000;

std::unique_ptr<MetricEngine> makeMetricEngine(std::shared_ptr<BlueZAccessoryBatteries> accessories) {
    NotificationSink::setShared(std::make_shared<DesktopNotificationSink>());

    auto sources = linuxMetricSources();
    useSystemSamplers(sources);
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

} // namespace

AppServices::AppServices()
    : accessories_(std::make_shared<BlueZAccessoryBatteries>()),
      metricEngine_(makeMetricEngine(accessories_)) {
    currentRoot() = this;
    MetricEngine::setShared(metricEngine_.get());
    accessories_->startPolling(accessoryPollMs);
    // The order of making is the reverse of the order of destroying: what others use comes first.
    FrameClock::shared();
    L10nBridge::instance();
    AppearanceController::instance();
    TaskActivityCenter::shared();
    AppState::shared();
    CleanHistoryModel::shared();
    RevealService::shared();
    MenuCommands::shared();
    WindowManager::shared();
    CleanScreenController::shared();
    MenuBarController::shared();
    DesktopWidgetController::shared();
    AppModel::sharedCleanVM();
    AppModel::sharedSoftwareVM();
}

AppServices::~AppServices() {
    endWork();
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
    if (currentRoot() == this) currentRoot() = nullptr;
}

AppServices* AppServices::current() {
    return currentRoot();
}

void AppServices::endWork() {
    const auto work = liveWork();
    if (work.empty()) return;
    // Delivered results may destroy objects; only live ones are touched.
    const auto alive = [](BackgroundWork* w) { return std::ranges::find(liveWork(), w) != liveWork().end(); };
    for (auto it = work.rbegin(); it != work.rend(); ++it)
        if (alive(*it)) (*it)->endWork();
    // What the ended work posted lands now, while everything it reaches still exists: first the main
    // queue (the engine's history record), then each object's own results.
    if (auto* queue = dynamic_cast<QObject*>(&MainQueue::shared()))
        QCoreApplication::sendPostedEvents(queue, QEvent::MetaCall);
    for (auto* w : work)
        if (auto* object = alive(w) ? dynamic_cast<QObject*>(w) : nullptr)
            QCoreApplication::sendPostedEvents(object, QEvent::MetaCall);
}

BackgroundWork::BackgroundWork() {
    liveWork().push_back(this);
}

BackgroundWork::~BackgroundWork() {
    std::erase(liveWork(), this);
}

void AppServices::adopt(QObject* object, std::function<void()> forget) {
    owned_.push_back({object, std::move(forget)});
}

} // namespace nerul
