#pragma once
// Low-battery reminders for Bluetooth accessories and for this machine's battery, each announced once
// per condition.

#include "Monitor/MetricSamples.h"
#include "Platform/NotificationSink.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nerul {

class NotificationsMonitor {
public:
    explicit NotificationsMonitor(std::shared_ptr<NotificationSink> sink = NotificationSink::shared());

    static NotificationsMonitor& shared();

    /// Called on the main thread with the snapshot's accessories and battery and the four settings
    /// (thresholds in percent, already defaulted).
    void evaluate(const std::vector<BluetoothDeviceBattery>& bluetooth,
                  const std::optional<BatterySample>& battery, bool airpodsNotify, int airpodsThreshold,
                  bool batteryCare, int batteryCareThreshold);
    /// Asks once for permission to show notifications; the answer is not used.
    void requestAuthorizationIfNeeded();

    const std::set<std::string>& alertedDevices() const { return alertedDevices_; }
    int lastBatteryBucket() const { return lastBatteryBucket_; }

private:
    void post(const std::string& title, const std::string& body);

    std::shared_ptr<NotificationSink> sink_;
    std::set<std::string> alertedDevices_;
    int lastBatteryBucket_ = -1;
};

} // namespace nerul
