#include "App/Desktop/Workspace.h"

#include "Core/Shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QFileInfo>

namespace nerul::Workspace {

bool open(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    if (url.isLocalFile()) {
        if (!QFileInfo::exists(url.toLocalFile())) return false;
        return QDesktopServices::openUrl(url);
    }
    // The scheme goes to the tool as one argument; only letters, digits, "+", "-" and "." can appear in
    // it (QUrl enforces the scheme grammar).
    auto handler = Shell::run("/usr/bin/xdg-mime",
                              {"query", "default", "x-scheme-handler/" + url.scheme().toStdString()}, 2.0);
    if (!handler || QString::fromStdString(*handler).trimmed().isEmpty()) return false;
    return QDesktopServices::openUrl(url);
}

bool prefersReducedMotion() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // The value comes wrapped in a variant (sometimes twice).
    QVariant v = reply.arguments().first();
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    if (v.typeId() != QMetaType::Bool) return false;
    return !v.toBool();
}

} // namespace nerul::Workspace
