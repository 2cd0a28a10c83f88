/*
 * Decides from each set of readings whether a low-battery reminder is due and hands its text to
 * the sink. Between calls it remembers the accessories already announced and the last five-percent
 * step announced for the machine's battery, which keeps repeated calls with the same readings
 * silent. The two halves are independent, and a half that is switched off leaves its memory as it
 * was.
 */
#include "Monitor/NotificationsMonitor.h"

#include "Core/CheckedConvert.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"

#include <cmath>

namespace nerul {

NotificationsMonitor::NotificationsMonitor(std::shared_ptr<NotificationSink> sink) : sink_(std::move(sink)) {}

NotificationsMonitor& NotificationsMonitor::shared() {
    static NotificationsMonitor monitor;
    return monitor;
}

void NotificationsMonitor::requestAuthorizationIfNeeded() {
    sink_->requestAuthorization([](bool) {});
}

void NotificationsMonitor::post(const std::string& title, const std::string& body) {
    sink_->post(title, body);
}

void NotificationsMonitor::evaluate(const std::vector<BluetoothDeviceBattery>& bluetooth,
                                    const std::optional<BatterySample>& battery, bool airpodsNotify,
                                    int airpodsThreshold, bool batteryCare, int batteryCareThreshold) {
    if (airpodsNotify) {
        for (const auto& device : bluetooth) {
            if (!device.batteryPercent || alertedDevices_.contains(device.id)) continue;
            if (*device.batteryPercent <= airpodsThreshold) {
                alertedDevices_.insert(device.id);
                post(L10n::tr("notify.airpods.title"),
                     formatText(L10n::tr("notify.airpods.body"), {device.name, *device.batteryPercent}));
            }
        }
        std::set<std::string> listed;
        for (const auto& device : bluetooth)
            listed.insert(device.id);
        // Forgetting ids that left the list lets a device that comes back low be announced again;
        // while it stays listed, it stays marked.
        std::erase_if(alertedDevices_, [&](const std::string& id) { return !listed.contains(id); });
    }

    // A level that is no finite number says nothing about the battery.
    if (batteryCare && battery && battery->isPresent && std::isfinite(battery->level)) {
        const int percent = checkedCast<int>(std::round(battery->level * 100));
        if (percent <= batteryCareThreshold) {
            // Integer division rounds down to a step of five. With a threshold of 20, a fall to 20
            // announces step 20, 19 announces step 15, 16 stays silent and 14 announces step 10.
            const int bucket = percent / 5 * 5;
            if (bucket != lastBatteryBucket_) {
                lastBatteryBucket_ = bucket;
                post(L10n::tr("notify.batteryCare.title"),
                     formatText(L10n::tr("notify.batteryCare.body"), {percent}));
            }
        } else if (percent > static_cast<long long>(batteryCareThreshold) + 5) {
            // Rearms only above threshold + 5, so with 20 a level wavering between 19 and 25 does
            // not repeat the reminder, while 26 clears the step. The sum is made in long long so
            // that a huge threshold cannot overflow.
            lastBatteryBucket_ = -1;
        }
    }
}

} // namespace nerul
