/*
 * Builds the application's shared objects in a fixed order and takes them down again at exit. The
 * constructor configures the engines and then touches each shared accessor. The destructor first
 * ends background work and delivers what that work posted, and only then deletes the objects
 * handed to adopt(), newest first. BackgroundWork objects enter themselves in a process-wide list,
 * which is how endWork() finds them.
 */
#include "App/AppServices.h"

#include "App/AppModel.h"
#include "App/AppState.h"
#include "App/AppearanceController.h"
#include "App/BlueZAccessoryBatteries.h"
#include "App/CleanHistoryModel.h"
#include "App/CleanViewModel.h"
#include "App/DesktopNotificationSink.h"
#include "App/FrameClock.h"
#include "App/L10nBridge.h"
#include "App/MenuCommands.h"
#include "App/RevealService.h"
#include "App/SoftwareViewModel.h"
#include "App/TaskActivityCenter.h"
#include "App/WindowManager.h"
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

// Holds live objects in order of construction, without owning them.
std::vector<BackgroundWork*>& liveWork() {
    static std::vector<BackgroundWork*> work;
    return work;
}

void configureEngines() {
    NotificationSink::setShared(std::make_shared<DesktopNotificationSink>());

    auto sources = linuxMetricSources();
    useSystemSamplers(sources);
    sources.accessories.push_back(std::make_shared<BlueZAccessoryBatteries>());
    // The engine calls this on the main queue.
    sources.notify = [](const std::vector<BluetoothDeviceBattery>& bluetooth, const std::optional<BatterySample>& battery,
                        bool airpodsNotify, int airpodsThreshold, bool batteryCare, int batteryCareThreshold) {
        NotificationsMonitor::shared().evaluate(bluetooth, battery, airpodsNotify, airpodsThreshold, batteryCare,
                                                batteryCareThreshold);
    };
    // The sources are moved away here, so every addition has to come before this line.
    MetricEngine::configureShared(std::move(sources));
}

} // namespace

AppServices::AppServices() {
    // Set first, so current() already answers while the objects below are being made.
    currentRoot() = this;
    configureEngines();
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
    // Work ends before anything is deleted, because delivered results may still reach the owned
    // objects.
    endWork();
    while (!owned_.empty()) {
        // Taken off the list before it is deleted, so the list stays consistent if a destructor
        // adopts something; the loop would then delete that too. Adopting A, B, C deletes C, B, A.
        Owned last = std::move(owned_.back());
        owned_.pop_back();
        last.forget();
        delete last.object;
    }
    if (currentRoot() == this) currentRoot() = nullptr;
}

AppServices* AppServices::current() {
    return currentRoot();
}

void AppServices::endWork() {
    // A copy, because ending work or delivering results can add or remove entries in the live list
    // while these loops run.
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
    // Liveness is checked again for each entry, before the cast, since an earlier delivery may
    // have destroyed it. Only queued calls are sent; other posted events stay queued.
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

// Takes ownership of the object. The destructor calls `forget` unconditionally just before the
// delete, so it must not be empty.
void AppServices::adopt(QObject* object, std::function<void()> forget) {
    owned_.push_back({object, std::move(forget)});
}

} // namespace nerul
