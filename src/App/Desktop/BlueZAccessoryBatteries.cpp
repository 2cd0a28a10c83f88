/*
 * Keeps a copy of the Bluetooth daemon's battery list that other threads can read without touching
 * the bus. A read through `accessories` sets a flag, the next `poll` sees it and calls `refresh`,
 * and the answer goes through `parse` into `store`, which replaces the copy and emits `refreshed`.
 * A reader therefore gets the previous answer, and its read is what brings a newer one. The mutex
 * guards the list alone; `asking_` has no lock and belongs to the GUI thread.
 */
#include "App/Desktop/BlueZAccessoryBatteries.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace nerul {

namespace {

const QString bluezService = QStringLiteral("org.bluez");
const QString deviceInterface = QStringLiteral("org.bluez.Device1");
const QString batteryInterface = QStringLiteral("org.bluez.Battery1");

} // namespace

BlueZAccessoryBatteries::BlueZAccessoryBatteries(QObject* parent)
    : BlueZAccessoryBatteries(QString(), 1000, parent) {}

BlueZAccessoryBatteries::BlueZAccessoryBatteries(QString connectionName, int timeoutMs, QObject* parent)
    : QObject(parent), connectionName_(std::move(connectionName)), timeoutMs_(timeoutMs) {
    connect(&poll_, &QTimer::timeout, this, &BlueZAccessoryBatteries::poll);
}

std::vector<AccessoryProperties> BlueZAccessoryBatteries::accessories() {
    wanted_ = true;
    std::lock_guard g(m_);
    return last_;
}

void BlueZAccessoryBatteries::store(std::vector<AccessoryProperties> list) {
    {
        // The lock ends before the signal goes out: a directly connected slot that calls
        // `accessories()` would otherwise wait for a mutex its own thread holds.
        std::lock_guard g(m_);
        last_ = std::move(list);
    }
    emit refreshed();
}

void BlueZAccessoryBatteries::poll() {
    // Reads and clears the flag in one step, so a read arriving just afterwards counts for the
    // next poll.
    if (wanted_.exchange(false)) refresh();
}

void BlueZAccessoryBatteries::startPolling(int intervalMs) {
    poll_.start(intervalMs);
}

void BlueZAccessoryBatteries::refresh() {
    if (asking_) return;
    QDBusConnection bus =
        connectionName_.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(connectionName_);
    if (!bus.isConnected()) {
        // Without a bus the old list is dropped too, and `refreshed` is emitted before `refresh()`
        // returns.
        store({});
        return;
    }
    const auto call = QDBusMessage::createMethodCall(bluezService, QStringLiteral("/"),
                                                     QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                     QStringLiteral("GetManagedObjects"));
    asking_ = true;
    // The watcher is a child of this object, so the callback cannot run after the object is gone.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // Cleared before `store`, whose signal may lead a slot to call `refresh()` again; with the
        // flag still set that call would do nothing.
        asking_ = false;
        store(parse(w->reply()));
    });
}

std::vector<AccessoryProperties> BlueZAccessoryBatteries::parse(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // The reading below takes the nested maps apart by position, so any other shape is turned away
    // first.
    if (reply.signature() != QLatin1String("a{oa{sa{sv}}}")) return {};

    std::vector<AccessoryProperties> out;
    const auto arg = reply.arguments().constFirst().value<QDBusArgument>();
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        arg.beginMapEntry();
        arg >> path;
        arg.beginMap();
        while (!arg.atEnd()) {
            QString name;
            QVariantMap properties;
            arg.beginMapEntry();
            arg >> name >> properties;
            arg.endMapEntry();
            interfaces.insert(name, properties);
        }
        arg.endMap();
        arg.endMapEntry();

        // Skipping is possible only here, after `endMapEntry`: the whole entry has been read and
        // the cursor stands at the next object.
        if (!interfaces.contains(batteryInterface) || !interfaces.contains(deviceInterface)) continue;
        const QVariantMap device = interfaces.value(deviceInterface);
        if (!device.value(QStringLiteral("Connected")).toBool()) continue;
        AccessoryProperties p;
        QString name = device.value(QStringLiteral("Alias")).toString();
        if (name.isEmpty()) name = device.value(QStringLiteral("Name")).toString();
        if (!name.isEmpty()) p["Product"] = name.toStdString();
        const QVariant percentage = interfaces.value(batteryInterface).value(QStringLiteral("Percentage"));
        bool ok = false;
        const auto value = percentage.toLongLong(&ok);
        // A missing or non-numeric percentage leaves the key out, so the accessory is still listed
        // and an unknown charge does not read as 0.
        if (percentage.isValid() && ok) p["BatteryPercent"] = static_cast<std::int64_t>(value);
        out.push_back(std::move(p));
    }
    arg.endMap();
    return out;
}

} // namespace nerul
