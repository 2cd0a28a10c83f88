// One instance per session: on a private session bus, the first process owns the name and a later one
// only asks it to show its window.

#include "App/Shell/SingleInstance.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace nerul;

// Runs a private bus daemon and lets several SingleInstance objects claim the name on it. The
// daemon's address, read once at the start, is what both connections of the main test use, so a
// running desktop session is not touched. The last test needs no bus and checks the standalone
// role.
class SingleInstanceTest : public QObject {
    Q_OBJECT

    QProcess bus_;
    QString address_;

private slots:
    void initTestCase() {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed");
        // With --nofork the daemon stays the direct child of bus_, so terminate() reaches it; its
        // address arrives on standard output.
        bus_.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        QVERIFY(bus_.waitForStarted());
        QTRY_VERIFY(bus_.canReadLine());
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        QVERIFY(!address_.isEmpty());
    }

    void cleanupTestCase() {
        if (bus_.state() == QProcess::NotRunning) return;
        bus_.terminate();
        bus_.waitForFinished();
    }

    void aSecondStartShowsTheFirst() {
        // Two separately named connections are distinct clients to the bus, so one process can
        // play both starts.
        auto first = QDBusConnection::connectToBus(address_, "first");
        auto second = QDBusConnection::connectToBus(address_, "second");
        QVERIFY(first.isConnected() && second.isConnected());

        int activations = 0;
        {
            SingleInstance owner(first);
            owner.setActivationHandler([&] { ++activations; });
            QCOMPARE(owner.claim(), SingleInstance::Role::primary);

            SingleInstance later(second);
            later.setActivationHandler([] { QFAIL("the later process was activated"); });
            QCOMPARE(later.claim(), SingleInstance::Role::secondary);
            // The request travels over the bus and is handled in the event loop, hence the waiting
            // compare.
            QTRY_COMPARE(activations, 1);
        }
        // Once the owner is gone, the next start owns the name.
        SingleInstance next(second);
        QCOMPARE(next.claim(), SingleInstance::Role::primary);

        QDBusConnection::disconnectFromBus("first");
        QDBusConnection::disconnectFromBus("second");
    }

    void withoutABusEveryProcessRunsAlone() {
        // A connection name that was never registered gives a disconnected connection.
        SingleInstance alone(QDBusConnection(QStringLiteral("not-connected")));
        QCOMPARE(alone.claim(), SingleInstance::Role::standalone);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "tst_SingleInstance.moc"
