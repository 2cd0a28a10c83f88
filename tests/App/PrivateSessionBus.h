#pragma once
// A dbus-daemon of the test's own, for services on the session bus: it starts no service on demand, so
// nothing of the real desktop (portals, screen savers, notification daemons) is launched or reached.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryFile>

namespace nerul::test {

class PrivateSessionBus {
public:
    /// Starts the daemon; `address()` is empty when it could not start (or is not installed).
    PrivateSessionBus() {
        const auto daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !config_.open()) return;
        config_.write(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config_.close();
        process_.start(
            daemon, {"--config-file=" + config_.fileName(), "--nofork", "--nopidfile", "--print-address=1"});
        if (!process_.waitForStarted() || !process_.waitForReadyRead(10000)) return;
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        process_.terminate();
        process_.waitForFinished();
    }
    const QString& address() const { return address_; }

private:
    QTemporaryFile config_;
    QProcess process_;
    QString address_;
};

} // namespace nerul::test
