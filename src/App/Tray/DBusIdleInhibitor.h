#pragma once
// Idle inhibition over the session and system buses: the desktop portal's Inhibit, then the
// org.freedesktop.ScreenSaver service, then logind's idle inhibitor lock; the first that grants one holds it.

#include "Platform/IdleInhibitor.h"

#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <map>

namespace nerul {

class DBusIdleInhibitor final : public IdleInhibitor {
public:
    explicit DBusIdleInhibitor(QDBusConnection session = QDBusConnection::sessionBus(),
                               QDBusConnection system = QDBusConnection::systemBus());
    ~DBusIdleInhibitor() override;

    std::uint32_t inhibit(const std::string& reason) override;
    void release(std::uint32_t id) override;

    /// How long each service may take to answer.
    static constexpr int kTimeoutMs = 2000;

private:
    enum class Via { portal, screenSaver, logind };
    struct Held {
        Via via;
        QVariant handle; ///< request path, cookie or descriptor
    };
    QDBusConnection session_;
    QDBusConnection system_;
    std::map<std::uint32_t, Held> held_;
    std::uint32_t next_ = 0;
};

} // namespace nerul
