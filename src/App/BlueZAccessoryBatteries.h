#pragma once
// Accessory batteries the Bluetooth daemon knows: every connected device object under "org.bluez" that
// carries the "org.bluez.Battery1" interface, read over the system bus with a short time limit.
// Safe to call from any thread (the metric engine calls it from its own).

#include "Platform/AccessoryBatteries.h"

#include <QDBusConnection>
#include <QString>

namespace nerul {

class BlueZAccessoryBatteries final : public AccessoryBatteries {
public:
    /// The system bus.
    BlueZAccessoryBatteries();
    /// A given bus connection, found by its name (tests use a private bus).
    BlueZAccessoryBatteries(QString connectionName, int timeoutMs);

    /// "Product" from the device's Alias (or Name), "BatteryPercent" from the battery's Percentage.
    /// Nothing when the daemon does not answer in time.
    std::vector<AccessoryProperties> accessories() override;

private:
    QString connectionName_;
    int timeoutMs_ = 1000;
};

} // namespace nerul
