// Notifications reach a notification service on a private session bus, with the body escaped; without
// a service nothing fails.

#include "App/Desktop/DesktopNotificationSink.h"
#include "PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QtTest>

// Drives the notification sink over a real private bus and checks what arrives at the other end.
// NotificationServer stands in for the desktop's service and records each Notify call it receives;
// the test class starts the bus once, then opens separate named connections to it for the server
// and the sink. Both ends live in one process, so a posted call reaches the recorder only while
// the event loop runs. The second test needs the service name to be free again on the same bus.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app, summary, body;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;

public slots:
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int timeout) {
        calls.append({app, summary, body, hints, timeout});
        // The new count serves as the notification id: the first call gets 1, and 0 is never
        // returned.
        return static_cast<uint>(calls.size());
    }
};

class DesktopNotificationSinkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        bus_ = std::make_unique<nerul::test::PrivateSessionBus>();
        address_ = bus_->address();
        // A skip here skips the test functions too, so they can rely on a usable address.
        if (address_.isEmpty()) QSKIP("no dbus-daemon to run a private session bus");
    }
    void cleanupTestCase() { bus_.reset(); }

    void deliversWithTheBodyEscaped() {
        auto server = QDBusConnection::connectToBus(address_, QStringLiteral("server"));
        QVERIFY(server.isConnected());
        NotificationServer service;
        QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

        nerul::DesktopNotificationSink sink(
            QDBusConnection::connectToBus(address_, QStringLiteral("client")));
        bool granted = false;
        sink.requestAuthorization([&](bool g) { granted = g; });
        // No event loop runs between the request and this check, so the callback has to come
        // before requestAuthorization returns.
        QVERIFY(granted);
        sink.post("High CPU Usage <Alert>", "CPU <b>usage</b> & \"more\" reached 95%");
        // Spins the event loop until the call has crossed the bus and the slot has run.
        QTRY_COMPARE(service.calls.size(), 1);
        const auto& call = service.calls.first();
        QCOMPARE(call.app, QStringLiteral("Dovrek"));
        // The summary keeps its angle brackets; only the body is escaped.
        QCOMPARE(call.summary, QStringLiteral("High CPU Usage <Alert>"));
        // Each special character is escaped exactly once: "<b>" arrives as "&lt;b&gt;", not
        // "&amp;lt;b&amp;gt;".
        QCOMPARE(call.body,
                 QStringLiteral("CPU &lt;b&gt;usage&lt;/b&gt; &amp; &quot;more&quot; reached 95%"));
        QCOMPARE(call.hints.value(QStringLiteral("sound-name")).toString(),
                 QStringLiteral("message-new-instant"));
        // In the notification protocol -1 leaves the expiry time to the server.
        QCOMPARE(call.timeout, -1);

        // The name is given up explicitly because the local connection object keeps the connection
        // open past disconnectFromBus.
        server.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    void withoutADaemonNothingFails() {
        nerul::DesktopNotificationSink sink(
            QDBusConnection::connectToBus(address_, QStringLiteral("lonely")));
        sink.post("Title", "Body");
        // A round trip on the same connection: the refused call has been answered by now.
        auto reply = QDBusConnection(QStringLiteral("lonely"))
                         .interface()
                         ->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
        // A valid reply shows the connection outlived the refused call; the value then confirms
        // that nobody owns the name.
        QVERIFY(reply.isValid());
        QVERIFY(!reply.value());
        QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));

        nerul::DesktopNotificationSink offline(QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("offline")));
        // Starts true, so the check passes only if the callback ran and reported false.
        bool granted = true;
        offline.requestAuthorization([&](bool g) { granted = g; });
        QVERIFY(!granted);
        offline.post("Title", "Body");
        QDBusConnection::disconnectFromBus(QStringLiteral("offline"));
    }

private:
    std::unique_ptr<nerul::test::PrivateSessionBus> bus_;
    QString address_;
};

// Provides an event loop without needing a display.
QTEST_GUILESS_MAIN(DesktopNotificationSinkTest)
#include "tst_DesktopNotificationSink.moc"
