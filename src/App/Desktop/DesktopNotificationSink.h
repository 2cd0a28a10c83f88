#pragma once
// Desktop notifications through the freedesktop notification service on the session bus. Without a
// bus or a notification daemon nothing is shown and nothing fails.

#include "Platform/NotificationSink.h"

#include <QDBusConnection>
#include <QString>

namespace nerul {

class DesktopNotificationSink final : public NotificationSink {
public:
    explicit DesktopNotificationSink(QDBusConnection connection = QDBusConnection::sessionBus(),
                                     QString appName = QStringLiteral("Dovrek"));

    /// Granted while the session bus is reachable; the desktop itself decides what it shows.
    void requestAuthorization(std::function<void(bool granted)> completion) override;
    /// Sends the notification without waiting for an answer. The body is escaped, since notification
    /// servers read it as markup.
    void post(const std::string& title, const std::string& body) override;

private:
    QDBusConnection connection_;
    QString appName_;
};

} // namespace nerul
