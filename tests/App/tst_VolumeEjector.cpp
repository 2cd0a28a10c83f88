// Ejecting through the disk service, against a stand-in of it on a private bus that the test starts: the
// device mounted at the path is unmounted and its drive powered off where the drive allows it; a refusal,
// an unknown mount point and an absent service come back as failures with a reason.

#include "App/Desktop/VolumeEjector.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace nerul;

using InterfaceMap = QMap<QString, QVariantMap>;
using ObjectMap = QMap<QDBusObjectPath, InterfaceMap>;
// ObjectMap and the maps nested in it travel inside a QVariant, which QVariant::fromValue needs a
// declared metatype for. Teaching D-Bus to marshal them is a separate step at run time, in
// initTestCase.
Q_DECLARE_METATYPE(InterfaceMap)
Q_DECLARE_METATYPE(ObjectMap)

namespace {

// The paths below are built from this one during static initialisation, so it has to stay first.
const QString root = QStringLiteral("/org/freedesktop/UDisks2");
const QString stickBlock = root + "/block_devices/sdb1";
const QString stickDrive = root + "/drives/Stick";
const QString loopBlock = root + "/block_devices/loop3";
const QString fixedBlock = root + "/block_devices/sdc1";
const QString fixedDrive = root + "/drives/Fixed";

/// The disk service as far as eject uses it: the object list, Filesystem.Unmount and Drive.PowerOff.
class StandInDisks : public QDBusVirtualObject {
public:
    // Each entry is "path member" in order of arrival, so a test can check both which object was
    // called and the sequence.
    QStringList calls;
    bool refuseUnmount = false;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString what = message.path() + " " + message.member();
        // Answered before the logging below, so looking up devices leaves no entry and the tests
        // compare actions only.
        if (message.member() == "GetManagedObjects") {
            connection.send(message.createReply(QVariant::fromValue(objects())));
            return true;
        }
        // Logged before the refusal is decided, so a refused Unmount still counts as an attempt.
        calls << what;
        if (message.member() == "Unmount" && refuseUnmount) {
            connection.send(message.createErrorReply("org.freedesktop.UDisks2.Error.DeviceBusy", "target is busy"));
            return true;
        }
        // Any other call succeeds with an empty reply, even PowerOff on a drive whose CanPowerOff
        // is false. The tests therefore have to look at calls, not just the result, to see that a
        // drive was left on.
        connection.send(message.createReply());
        return true;
    }

private:
    static QVariantMap filesystem(const char* mountPoint) {
        // UDisks2 sends mount points as byte strings ending in a zero byte: "/media/me/STICK" is
        // 15 characters and goes out as 16 bytes.
        return {{"MountPoints", QVariant::fromValue(QList<QByteArray>{QByteArray(mountPoint) + '\0'})}};
    }
    static ObjectMap objects() {
        ObjectMap all;
        all[QDBusObjectPath(stickBlock)] = {
            {"org.freedesktop.UDisks2.Block", {{"Drive", QVariant::fromValue(QDBusObjectPath(stickDrive))}}},
            {"org.freedesktop.UDisks2.Filesystem", filesystem("/media/me/STICK")}};
        all[QDBusObjectPath(stickDrive)] = {{"org.freedesktop.UDisks2.Drive", {{"CanPowerOff", true}}}};
        all[QDBusObjectPath(fixedBlock)] = {
            {"org.freedesktop.UDisks2.Block", {{"Drive", QVariant::fromValue(QDBusObjectPath(fixedDrive))}}},
            {"org.freedesktop.UDisks2.Filesystem", filesystem("/media/me/FIXED")}};
        all[QDBusObjectPath(fixedDrive)] = {{"org.freedesktop.UDisks2.Drive", {{"CanPowerOff", false}}}};
        // A D-Bus object path cannot be empty, so "/" stands for no drive. The map holds no object
        // under that path.
        all[QDBusObjectPath(loopBlock)] = {
            {"org.freedesktop.UDisks2.Block", {{"Drive", QVariant::fromValue(QDBusObjectPath("/"))}}},
            {"org.freedesktop.UDisks2.Filesystem", filesystem("/media/me/image")}};
        return all;
    }
};

} // namespace

class VolumeEjectorTest : public QObject {
    Q_OBJECT
    QProcess bus_;
    QString address_;
    StandInDisks disks_;

    /// Runs the blocking eject on a thread while this thread serves the stand-in.
    Expected<void, std::string> eject(const std::string& mountPoint, const QString& service = UDisks2Ejector::serviceName) {
        // connectToBus returns the existing connection when the name is already in use, so later
        // ejects share "client" until cleanupTestCase disconnects it.
        UDisks2Ejector ejector(QDBusConnection::connectToBus(address_, "client"), service);
        std::atomic<bool> done = false;
        Expected<void, std::string> result;
        std::thread worker([&] {
            result = ejector.eject(mountPoint);
            done = true;
        });
        QElapsedTimer waited;
        waited.start();
        while (!done && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        worker.join();
        return result;
    }

private slots:
    void initTestCase() {
        qDBusRegisterMetaType<QList<QByteArray>>();
        qDBusRegisterMetaType<InterfaceMap>();
        qDBusRegisterMetaType<ObjectMap>();
        // With --nofork the daemon stays the child that bus_ can kill, and --print-address=1
        // writes its address to standard output, where it is read below.
        bus_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        QVERIFY(bus_.waitForStarted());
        QVERIFY(bus_.waitForReadyRead(10000));
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        auto service = QDBusConnection::connectToBus(address_, "service");
        QVERIFY(service.isConnected());
        // SubPath lets the one object answer for every path below root, so block devices and
        // drives need no objects of their own.
        QVERIFY(service.registerVirtualObject(root, &disks_, QDBusConnection::SubPath));
        QVERIFY(service.registerService(UDisks2Ejector::serviceName));
    }
    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus("service");
        QDBusConnection::disconnectFromBus("client");
        bus_.kill();
        bus_.waitForFinished();
    }
    // Qt Test runs this before each test function, so neither recorded calls nor a refusal leak
    // into the next.
    void init() {
        disks_.calls.clear();
        disks_.refuseUnmount = false;
    }

    void unmountsThenPowersOff() {
        const auto r = eject("/media/me/STICK");
        QVERIFY2(r.hasValue(), r ? "" : r.error().c_str());
        QCOMPARE(disks_.calls, QStringList({stickBlock + " Unmount", stickDrive + " PowerOff"}));
    }

    void onlyUnmountsWhereTheDriveMayNotBePoweredOff() {
        QVERIFY(eject("/media/me/FIXED").hasValue());
        QCOMPARE(disks_.calls, QStringList({fixedBlock + " Unmount"}));
        QVERIFY(eject("/media/me/image").hasValue()); // a disk image has no drive
        // The list was not cleared after the first eject, so it holds both unmounts and still no
        // PowerOff.
        QCOMPARE(disks_.calls, QStringList({fixedBlock + " Unmount", loopBlock + " Unmount"}));
    }

    void refusalsAndMissingPiecesFail() {
        disks_.refuseUnmount = true;
        auto r = eject("/media/me/STICK");
        QVERIFY(!r.hasValue());
        // The reason is the D-Bus error's message text, not its name.
        QCOMPARE(QString::fromStdString(r.error()), QString("target is busy"));
        QCOMPARE(disks_.calls, QStringList({stickBlock + " Unmount"})); // never powered off
        disks_.calls.clear();
        QVERIFY(!eject("/media/me/NOTHING").hasValue());
        // An unknown mount point fails before any device is touched.
        QVERIFY(disks_.calls.isEmpty());
        QVERIFY(!eject("/media/me/STICK", "org.example.NoSuchService").hasValue());
    }
};

// D-Bus needs just a core event loop, so the test runs without a display.
QTEST_GUILESS_MAIN(VolumeEjectorTest)
#include "tst_VolumeEjector.moc"
