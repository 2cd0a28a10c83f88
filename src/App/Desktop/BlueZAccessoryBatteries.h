#pragma once
// Accessory batteries the Bluetooth daemon knows: every connected device object under "org.bluez" that
// carries the "org.bluez.Battery1" interface, read over the system bus with a short time limit.
// The bus is only ever used on the GUI thread, and without blocking it: `refresh()` sends the question and
// keeps the answer when it comes. `accessories()` may be called from any thread (the metric engine calls it
// from its own): it hands out the last answer as plain values and notes that someone reads them, so the
// poll asks the daemon again only while they are read.

#include "Platform/AccessoryBatteries.h"

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <vector>

namespace nerul {

class BlueZAccessoryBatteries final : public QObject, public AccessoryBatteries {
    Q_OBJECT
public:
    /// The system bus.
    explicit BlueZAccessoryBatteries(QObject* parent = nullptr);
    /// A given bus connection, found by its name (tests use a private bus).
    BlueZAccessoryBatteries(QString connectionName, int timeoutMs, QObject* parent = nullptr);

    /// "Product" from the device's Alias (or Name), "BatteryPercent" from the battery's Percentage, as the
    /// daemon last answered; nothing before the first answer or when it did not answer in time. Any thread.
    std::vector<AccessoryProperties> accessories() override;

    /// Asks the daemon now (GUI thread); `refreshed` follows once the answer, a failure or the time limit
    /// is in. A question still out is not asked twice.
    void refresh();
    /// Runs `poll()` every `intervalMs`.
    void startPolling(int intervalMs);
    /// Refreshes when `accessories()` was called since the previous poll: nobody reading costs no question.
    void poll();
    /// Whether a question is out.
    bool isAsking() const { return asking_; }

    /// The accessories in a reply to GetManagedObjects; nothing for an error or another reply.
    static std::vector<AccessoryProperties> parse(const QDBusMessage& reply);

signals:
    void refreshed();

private:
    void store(std::vector<AccessoryProperties> list);

    QString connectionName_;
    int timeoutMs_ = 1000;
    bool asking_ = false;
    QTimer poll_;
    std::atomic<bool> wanted_{false};
    mutable std::mutex m_;
    std::vector<AccessoryProperties> last_;
};

} // namespace nerul
