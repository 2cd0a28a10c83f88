/*
 * Posts notifications as one-way D-Bus calls on the connection given at construction. Both methods
 * look at the connection afresh, so a bus lost later turns `post` into a no-op.
 */
#include "DesktopNotificationSink.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace nerul {

DesktopNotificationSink::DesktopNotificationSink(QDBusConnection connection, QString appName)
    : connection_(std::move(connection)), appName_(std::move(appName)) {}

void DesktopNotificationSink::requestAuthorization(std::function<void(bool)> completion) {
    // The completion runs before this method returns, and an empty one is allowed.
    if (completion) completion(connection_.isConnected());
}

void DesktopNotificationSink::post(const std::string& title, const std::string& body) {
    if (!connection_.isConnected()) return;
    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    // The order and types of these arguments form the call's D-Bus signature: `0u` must stay
    // unsigned and the -1 signed. 0 replaces no earlier notification, and -1 leaves the display
    // time to the server.
    message << appName_ << 0u << QString() << QString::fromStdString(title)
            << QString::fromStdString(escapeNotificationMarkup(body)) << QStringList() << hints << -1;
    // The answer (the notification's id, or an error when no daemon runs) is not needed.
    connection_.send(message);
}

} // namespace nerul
