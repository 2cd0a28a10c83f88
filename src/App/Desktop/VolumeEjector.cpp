/*
 * Unmounts a volume through UDisks2 and then powers off its drive if the drive permits it. eject()
 * fetches the service's whole object tree in one call, finds the block device whose filesystem
 * lists the mount point, and follows that device's Drive property to the drive object. The steps
 * are blocking calls in a fixed order, and the first failure ends the run with the service's own
 * message.
 */
#include "App/Desktop/VolumeEjector.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <map>

namespace nerul {

namespace {

constexpr int callTimeoutMs = 60'000; // unmounting waits for the data to be written

const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");

using Interfaces = std::map<QString, QVariantMap>;

/// The mount points of a Filesystem interface ("aay", each ending in a NUL).
std::vector<std::string> mountPoints(const QVariant& value) {
    std::vector<std::string> out;
    // The value may arrive already converted to a list of byte arrays; otherwise it is still a raw
    // D-Bus argument and is read element by element below.
    if (value.metaType() == QMetaType::fromType<QByteArrayList>()) {
        for (auto bytes : value.value<QByteArrayList>()) {
            if (bytes.endsWith('\0')) bytes.chop(1);
            out.push_back(bytes.toStdString());
        }
        return out;
    }
    if (!value.canConvert<QDBusArgument>()) return out;
    const auto arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QByteArray bytes;
        arg >> bytes;
        // Without this the comparison with the caller's path would fail: "/mnt/a" arrives as 7
        // bytes, the last a NUL.
        if (bytes.endsWith('\0')) bytes.chop(1);
        out.push_back(bytes.toStdString());
    }
    arg.endArray();
    return out;
}

std::string reason(const QDBusMessage& reply) {
    // The readable message comes first, then the error's name, then a fixed text, so a failure
    // never has an empty reason.
    const auto text = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return text.isEmpty() ? std::string("no answer") : text.toStdString();
}

} // namespace

std::shared_ptr<VolumeEjector> VolumeEjector::system() {
    return std::make_shared<UDisks2Ejector>(QDBusConnection::systemBus());
}

UDisks2Ejector::UDisks2Ejector(QDBusConnection bus, QString service)
    : bus_(std::move(bus)), service_(std::move(service)) {}

Expected<void, std::string> UDisks2Ejector::eject(const std::string& mountPoint) {
    if (!bus_.isConnected()) return unexpected(std::string("the system bus is not available"));
    auto list = QDBusMessage::createMethodCall(service_, QStringLiteral("/org/freedesktop/UDisks2"),
                                               QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                               QStringLiteral("GetManagedObjects"));
    const auto objects = bus_.call(list, QDBus::Block, callTimeoutMs);
    if (objects.type() != QDBusMessage::ReplyMessage || objects.arguments().isEmpty()) return unexpected(reason(objects));

    std::map<QString, Interfaces> all;
    // The reply is a map of object path to interfaces, each interface being a map of name to
    // properties. Every begin call needs its matching end call in this nesting, or the reads that
    // follow go out of step.
    const auto arg = objects.arguments().at(0).value<QDBusArgument>();
    arg.beginMap();
    while (!arg.atEnd()) {
        arg.beginMapEntry();
        QDBusObjectPath path;
        arg >> path;
        Interfaces interfaces;
        arg.beginMap();
        while (!arg.atEnd()) {
            arg.beginMapEntry();
            QString name;
            QVariantMap properties;
            arg >> name >> properties;
            interfaces[name] = properties;
            arg.endMapEntry();
        }
        arg.endMap();
        all[path.path()] = std::move(interfaces);
        arg.endMapEntry();
    }
    arg.endMap();

    QString block;
    for (const auto& [path, interfaces] : all) {
        // Only objects with a Filesystem interface can be mounted; drives and bare partitions are
        // passed over.
        const auto fs = interfaces.find(filesystemInterface);
        if (fs == interfaces.end()) continue;
        // A filesystem can be mounted in several places, so each of its points is compared. The
        // match is exact: "/mnt/a/" doesn't find "/mnt/a".
        for (const auto& point : mountPoints(fs->second.value(QStringLiteral("MountPoints"))))
            if (point == mountPoint) block = path;
        if (!block.isEmpty()) break;
    }
    if (block.isEmpty()) return unexpected("no device is mounted at " + mountPoint);

    auto unmount = QDBusMessage::createMethodCall(service_, block, filesystemInterface, QStringLiteral("Unmount"));
    // The method's options argument is required even when there are none.
    unmount << QVariantMap{};
    const auto unmounted = bus_.call(unmount, QDBus::Block, callTimeoutMs);
    // Stopping here keeps the drive powered while its volume is still mounted, for instance
    // because a file is in use.
    if (unmounted.type() != QDBusMessage::ReplyMessage) return unexpected(reason(unmounted));

    // The drive of that device, when it has one that may be powered off.
    const auto& blockProps = all[block][blockInterface];
    const QString drive = blockProps.value(QStringLiteral("Drive")).value<QDBusObjectPath>().path();
    const auto driveIt = all.find(drive);
    // A path of "/" is how the service says that a device has no drive, as with a loop device. The
    // unmount has already succeeded, so this is success.
    if (drive.isEmpty() || drive == QLatin1String("/") || driveIt == all.end()) return {};
    const auto& driveProps = driveIt->second[driveInterface];
    // A drive that can't be powered off still counts as ejected once unmounted.
    if (!driveProps.value(QStringLiteral("CanPowerOff")).toBool()) return {};
    auto powerOff = QDBusMessage::createMethodCall(service_, drive, driveInterface, QStringLiteral("PowerOff"));
    powerOff << QVariantMap{};
    const auto off = bus_.call(powerOff, QDBus::Block, callTimeoutMs);
    // The volume is already unmounted here, so an error from eject() doesn't imply that it is
    // still mounted.
    if (off.type() != QDBusMessage::ReplyMessage) return unexpected(reason(off));
    return {};
}

} // namespace nerul
