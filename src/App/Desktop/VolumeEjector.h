#pragma once
// Unmounting and ejecting a mounted volume. On Linux the disk service (UDisks2 on the system bus) does
// both for an ordinary user: Filesystem.Unmount on the block device mounted there, then Drive.PowerOff on
// its drive where the drive allows it.

#include "Core/Expected.h"

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <string>

namespace nerul {

class VolumeEjector {
public:
    virtual ~VolumeEjector() = default;
    /// Unmounts the volume mounted at `mountPoint` and powers its drive off; the service's reason on failure.
    /// Blocks while the service works: call it off the GUI thread.
    virtual Expected<void, std::string> eject(const std::string& mountPoint) = 0;

    /// UDisks2 on the system bus (made by the composition root).
    static std::shared_ptr<VolumeEjector> system();
};

class UDisks2Ejector final : public VolumeEjector {
public:
    static constexpr const char* serviceName = "org.freedesktop.UDisks2";
    explicit UDisks2Ejector(QDBusConnection bus, QString service = QString::fromLatin1(serviceName));
    Expected<void, std::string> eject(const std::string& mountPoint) override;

private:
    QDBusConnection bus_;
    QString service_;
};

} // namespace nerul
