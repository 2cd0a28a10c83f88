#include "App/AppServices.h"

#include "App/BlueZAccessoryBatteries.h"
#include "App/DesktopNotificationSink.h"
#include "Monitor/MetricEngine.h"
#include "Monitor/NotificationsMonitor.h"
#include "Monitor/SystemSamplers.h"

namespace nerul {

void configureAppServices() {
    NotificationSink::setShared(std::make_shared<DesktopNotificationSink>());

    auto sources = MetricEngine::Sources::system();
    useSystemSamplers(sources);
    sources.accessories.push_back(std::make_shared<BlueZAccessoryBatteries>());
    // The engine calls this on the main queue.
    sources.notify = [](const std::vector<BluetoothDeviceBattery>& bluetooth, const std::optional<BatterySample>& battery,
                        bool airpodsNotify, int airpodsThreshold, bool batteryCare, int batteryCareThreshold) {
        NotificationsMonitor::shared().evaluate(bluetooth, battery, airpodsNotify, airpodsThreshold, batteryCare,
                                                batteryCareThreshold);
    };
    MetricEngine::configureShared(std::move(sources));
}

} // namespace nerul
