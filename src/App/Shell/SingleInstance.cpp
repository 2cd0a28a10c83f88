/*
 * Settles which process of a session is the primary one by trying to take a bus name. claim()
 * exports this object and then asks for the name: success makes it primary, while a name already
 * taken makes it call Activate on the owner and report secondary. In the owner that call checks
 * the caller's user and queues the activation handler.
 */
#include "App/Shell/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <unistd.h>

namespace nerul {

SingleInstance::SingleInstance(QDBusConnection bus, QString serviceName, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), name_(std::move(serviceName)) {}

SingleInstance::~SingleInstance() {
    // Set for the primary alone; in the other roles claim() has left nothing registered.
    if (!registered_) return;
    bus_.unregisterObject(QString::fromLatin1(objectPath));
    bus_.unregisterService(name_);
}

SingleInstance::Role SingleInstance::claim() {
    if (!bus_.isConnected() || !bus_.interface()) return Role::standalone;
    const QString path = QString::fromLatin1(objectPath);
    // The object goes up before the name is requested, so a process that finds the name taken also
    // finds an object to call.
    if (!bus_.registerObject(path, this, QDBusConnection::ExportScriptableSlots)) return Role::standalone;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus_.interface()->registerService(name_, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        registered_ = true;
        return Role::primary;
    }
    bus_.unregisterObject(path);
    if (!reply.isValid()) return Role::standalone;

    auto call = QDBusMessage::createMethodCall(name_, path, QStringLiteral("io.dovrek.Dovrek"),
                                               QStringLiteral("Activate"));
    // Waits up to five seconds while the event loop keeps running. The reply does not affect the
    // role.
    bus_.call(call, QDBus::BlockWithGui, 5000);
    return Role::secondary;
}

void SingleInstance::Activate() {
    // A direct call from within this process has no bus sender to check and goes straight to the
    // handler.
    if (calledFromDBus()) {
        // Only processes of this user may bring the window forward.
        const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
        if (!uid.isValid() || uid.value() != static_cast<uint>(::getuid())) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not the owner of this session"));
            return;
        }
    }
    // Queued, so the slot returns to the bus caller before the handler runs.
    if (handler_) QMetaObject::invokeMethod(this, handler_, Qt::QueuedConnection);
}

} // namespace nerul
