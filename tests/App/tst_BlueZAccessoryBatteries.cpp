// Accessory batteries from the Bluetooth daemon, served by a stand-in "org.bluez" on a private bus.

#include "App/Desktop/BlueZAccessoryBatteries.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <thread>

using namespace nerul;

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;

namespace {

/// Answers GetManagedObjects with a fixed set of objects, or not at all.
class FakeBlueZ final : public QDBusVirtualObject {
public:
    // Maps object path to interface name to properties, the nesting GetManagedObjects returns. The
    // reply carries what the map holds when the call arrives, so a test fills it before asking.
    ManagedObjects objects;
    bool answer = true;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("GetManagedObjects")) return false;
        if (!answer) return true; // swallowed: the caller waits until its limit
        QDBusMessage reply = message.createReply(QVariantList{QVariant::fromValue(objects)});
        return connection.send(reply);
    }
};

QVariantMap device(const QString& alias, const QString& name, bool connected) {
    return {{"Alias", alias}, {"Name", name}, {"Connected", connected}};
}

// The percentage is sent as a D-Bus byte, hence the uchar inside the variant; a plain int would go
// out as a 32-bit integer, which is a different D-Bus type.
QVariantMap battery(int percent) {
    return {{"Percentage", QVariant::fromValue(static_cast<uchar>(percent))}};
}

} // namespace

// The tests share one private bus: the "server" connection owns org.bluez and the reader is given
// the name of the "client" connection. They depend on their order, because the devices set by
// connectedDevicesWithABattery stay in fake_ and later tests count its two batteries again.
class BlueZTest : public QObject {
    Q_OBJECT
    QProcess daemon_;
    QString address_;
    FakeBlueZ fake_;

    // Like the application: the bus is asked on this thread, and the engine's thread takes the values.
    std::vector<AccessoryProperties> read(const QString& client, int timeoutMs) {
        BlueZAccessoryBatteries reader(client, timeoutMs);
        QSignalSpy refreshed(&reader, &BlueZAccessoryBatteries::refreshed);
        reader.refresh();
        // The signal may already have come during refresh(), and wait() sees only signals emitted
        // after it starts, so the spy is checked first. If nothing arrives, a one-entry marker
        // list is returned; an empty list would let the tests that expect no batteries pass.
        if (refreshed.isEmpty() && !refreshed.wait(timeoutMs + 5000))
            return {{{"timedOut", std::int64_t{1}}}};
        std::vector<AccessoryProperties> result;
        // Joined at once, so the captured reference stays valid and reader is not used from two
        // threads at the same time.
        std::thread engine([&] { result = reader.accessories(); });
        engine.join();
        return result;
    }

private slots:
    void initTestCase() {
        qDBusRegisterMetaType<InterfaceMap>();
        qDBusRegisterMetaType<ManagedObjects>();
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (exe.isEmpty()) QSKIP("dbus-daemon is not installed");
        // With --nofork the daemon stays the direct child of daemon_, so kill() reaches it;
        // --print-address writes the address it chose to the output read below.
        daemon_.start(exe, {"--session", "--nofork", "--print-address"});
        QVERIFY(daemon_.waitForReadyRead(10000));
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        QVERIFY(!address_.isEmpty());
        auto server = QDBusConnection::connectToBus(address_, QStringLiteral("server"));
        QVERIFY(server.isConnected());
        QVERIFY(server.registerService(QStringLiteral("org.bluez")));
        QVERIFY(server.registerVirtualObject(QStringLiteral("/"), &fake_));
        QVERIFY(QDBusConnection::connectToBus(address_, QStringLiteral("client")).isConnected());
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        daemon_.kill();
        daemon_.waitForFinished();
    }

    void connectedDevicesWithABattery() {
        fake_.answer = true;
        // One object for each case: the adapter is no device, dev_AA and dev_BB count, dev_CC is
        // not connected and dev_DD has no battery. That leaves 2 of 5, in path order.
        fake_.objects = {
            {QDBusObjectPath("/org/bluez/hci0"), {{"org.bluez.Adapter1", {{"Powered", true}}}}},
            {QDBusObjectPath("/org/bluez/hci0/dev_AA"),
             {{"org.bluez.Device1", device("MX Master 3", "MX Master 3S", true)},
              {"org.bluez.Battery1", battery(80)}}},
            {QDBusObjectPath("/org/bluez/hci0/dev_BB"),
             {{"org.bluez.Device1", device("", "Headset", true)}, {"org.bluez.Battery1", battery(35)}}},
            {QDBusObjectPath("/org/bluez/hci0/dev_CC"),
             {{"org.bluez.Device1", device("Away", "Away", false)}, {"org.bluez.Battery1", battery(5)}}},
            {QDBusObjectPath("/org/bluez/hci0/dev_DD"),
             {{"org.bluez.Device1", device("Speaker", "Speaker", true)}}},
        };
        const auto list = read(QStringLiteral("client"), 5000);
        QCOMPARE(list.size(), std::size_t(2));
        QCOMPARE(std::get<std::string>(list[0].at("Product")), std::string("MX Master 3"));
        QCOMPARE(std::get<std::int64_t>(list[0].at("BatteryPercent")), std::int64_t(80));
        // dev_BB has an empty alias, so its name is used; dev_AA has both, and the alias wins over
        // "MX Master 3S".
        QCOMPARE(std::get<std::string>(list[1].at("Product")), std::string("Headset"));
        QCOMPARE(std::get<std::int64_t>(list[1].at("BatteryPercent")), std::int64_t(35));
    }

    void aDaemonThatDoesNotAnswerGivesNothing() {
        fake_.answer = false;
        // The reader has to give up by its own 100 ms limit and still emit refreshed; otherwise
        // read() would return its marker and the list would not be empty.
        QVERIFY(read(QStringLiteral("client"), 100).empty());
        fake_.answer = true;
    }

    void noDaemonOrNoBusGivesNothing() {
        QVERIFY(read(QStringLiteral("nobody"), 100).empty());
        auto server = QDBusConnection(QStringLiteral("server"));
        // Here the bus connection works but nobody owns the service name, unlike "nobody" above,
        // which names no connection opened by this test.
        QVERIFY(server.unregisterService(QStringLiteral("org.bluez")));
        QVERIFY(read(QStringLiteral("client"), 5000).empty());
        QVERIFY(server.registerService(QStringLiteral("org.bluez")));
        QCOMPARE(read(QStringLiteral("client"), 5000).size(), std::size_t(2));
    }

    // The poll asks the daemon only when the values were read since its last question.
    void thePollAsksOnlyWhileTheValuesAreRead() {
        fake_.answer = true;
        BlueZAccessoryBatteries reader(QStringLiteral("client"), 5000);
        QSignalSpy refreshed(&reader, &BlueZAccessoryBatteries::refreshed);
        reader.poll();
        QVERIFY(!reader.isAsking());           // nobody read: nothing asked
        QVERIFY(reader.accessories().empty()); // no answer yet, and now they are wanted
        reader.poll();
        QVERIFY(reader.isAsking());
        (void)reader.accessories();
        reader.poll(); // a question still out is not asked twice
        QVERIFY(refreshed.wait(5000));
        QCOMPARE(refreshed.count(), 1);
        // The read made while the question was still out does not earn another one: after the
        // answer, poll() stays quiet until accessories() is called again.
        reader.poll();
        QVERIFY(!reader.isAsking()); // not read since
        QCOMPARE(reader.accessories().size(), std::size_t(2));
        reader.poll();
        QVERIFY(reader.isAsking());
        QVERIFY(refreshed.wait(5000));
    }
};

QTEST_MAIN(BlueZTest)
#include "tst_BlueZAccessoryBatteries.moc"
