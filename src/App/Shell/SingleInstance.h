#pragma once
// One Dovrek per desktop session. The first process owns the session-bus name io.dovrek.Dovrek; a
// process started later asks the owner to show its main window and ends. Without a session bus every
// process runs on its own.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

#include <functional>

namespace nerul {

class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.dovrek.Dovrek")
public:
    enum class Role {
        primary,    ///< this process owns the name
        secondary,  ///< another process owns it and was asked to show its window
        standalone, ///< no session bus
    };

    explicit SingleInstance(QDBusConnection bus, QString serviceName = QStringLiteral("io.dovrek.Dovrek"),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    Role claim();
    /// What a request of a later process runs (on the GUI thread).
    void setActivationHandler(std::function<void()> handler) { handler_ = std::move(handler); }

    static constexpr const char* objectPath = "/io/dovrek/Dovrek";

public slots:
    /// Called over the bus by a later process of the same user.
    Q_SCRIPTABLE void Activate();

private:
    QDBusConnection bus_;
    QString name_;
    std::function<void()> handler_;
    bool registered_ = false;
};

} // namespace nerul
