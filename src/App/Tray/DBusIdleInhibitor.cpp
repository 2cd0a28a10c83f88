/*
 * Asks the desktop to stay awake by trying up to three D-Bus services in turn, and remembers how
 * the one that agreed must be told to let go. inhibit() makes blocking calls, stores the granting
 * service with its handle in held_ under a new id and returns that id; release() looks the id up
 * and undoes the request in that service's own way. The id is the only link between the two calls,
 * and 0 means that nothing was granted. The destructor gives back whatever is still held.
 */
#include "App/Tray/DBusIdleInhibitor.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include <unistd.h>

namespace nerul {

namespace {

// Blocks the calling thread until a reply, an error or the 2000 ms limit, so an inhibit() that
// none of the three services answers can take about six seconds.
QDBusMessage call(QDBusConnection& bus, const QString& service, const QString& path, const QString& iface,
                  const QString& method, const QList<QVariant>& args) {
    auto message = QDBusMessage::createMethodCall(service, path, iface, method);
    message.setArguments(args);
    return bus.call(message, QDBus::Block, DBusIdleInhibitor::kTimeoutMs);
}

// A timeout or an error has another message type, and a reply without arguments holds no handle to
// release later; both make inhibit() go on to the next service.
bool answered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

} // namespace

DBusIdleInhibitor::DBusIdleInhibitor(QDBusConnection session, QDBusConnection system)
    : session_(std::move(session)), system_(std::move(system)) {}

DBusIdleInhibitor::~DBusIdleInhibitor() {
    // release() erases the entry it is given, so taking the first one each time ends the loop
    // without keeping an iterator across the erase.
    while (!held_.empty())
        release(held_.begin()->first);
}

std::uint32_t DBusIdleInhibitor::inhibit(const std::string& text) {
    const QString reason = QString::fromStdString(text);
    auto keep = [this](Via via, QVariant handle) {
        // Incrementing first makes the first id 1, which leaves 0 free for failure.
        held_[++next_] = {via, std::move(handle)};
        return next_;
    };
    if (session_.isConnected()) {
        // Flag 8: idle. The inhibition lasts until its request object is closed.
        const auto portal = call(session_, QStringLiteral("org.freedesktop.portal.Desktop"),
                                 QStringLiteral("/org/freedesktop/portal/desktop"),
                                 QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"),
                                 {QString(), 8u, QVariantMap{{QStringLiteral("reason"), reason}}});
        if (answered(portal))
            return keep(Via::portal,
                        QVariant::fromValue(portal.arguments().first().value<QDBusObjectPath>().path()));
        const auto saver = call(session_, QStringLiteral("org.freedesktop.ScreenSaver"),
                                QStringLiteral("/org/freedesktop/ScreenSaver"),
                                QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"),
                                {QStringLiteral("Dovrek"), reason});
        if (answered(saver)) return keep(Via::screenSaver, saver.arguments().first());
    }
    if (system_.isConnected()) {
        const auto logind =
            call(system_, QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                 QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"),
                 {QStringLiteral("idle"), QStringLiteral("Dovrek"), reason, QStringLiteral("block")});
        if (answered(logind)) {
            const auto fd = logind.arguments().first().value<QDBusUnixFileDescriptor>();
            // The lock holds while a descriptor stays open; keep a duplicate of our own.
            if (fd.isValid()) return keep(Via::logind, QVariant(::dup(fd.fileDescriptor())));
        }
    }
    return 0;
}

void DBusIdleInhibitor::release(std::uint32_t id) {
    const auto it = held_.find(id);
    if (it == held_.end()) return;
    // Copied out because the erase destroys the entry; a second release of the same id then finds
    // nothing and returns.
    const Held held = it->second;
    held_.erase(it);
    switch (held.via) {
    case Via::portal:
        session_.send(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), held.handle.toString(),
            QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close")));
        break;
    case Via::screenSaver: {
        auto message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
        message << held.handle.toUInt();
        session_.send(message);
        break;
    }
    case Via::logind:
        // Closing the duplicate is what gives the lock back; logind gets no message.
        if (const int fd = held.handle.toInt(); fd >= 0) ::close(fd);
        break;
    }
}

} // namespace nerul
