// A stand-in for a desktop panel's tray on the session bus: it owns org.kde.StatusNotifierWatcher, says a
// host is registered, and behaves as a host does with every item that registers: reads all its properties
// once, then the icon pixmap on each NewIcon, the tool tip on each NewToolTip, and the menu's layout at the
// start and on each LayoutUpdated. Every change it sees is printed as one line ("NewIcon", …) on standard
// output, flushed at once, so a script can count what an item sent over a span of time.
//
//   tray_host_standin            (uses DBUS_SESSION_BUS_ADDRESS; runs until terminated)

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <QStringList>

#include <cstdio>

namespace {

void say(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}

} // namespace

class Host : public QObject {
    Q_OBJECT
public:
    explicit Host(QDBusConnection bus) : bus_(std::move(bus)) {}

    void follow(const QString& service) {
        service_ = service;
        const QString item = QStringLiteral("/StatusNotifierItem");
        const QString iface = QStringLiteral("org.kde.StatusNotifierItem");
        bus_.connect(service, item, iface, QStringLiteral("NewIcon"), this, SLOT(newIcon()));
        bus_.connect(service, item, iface, QStringLiteral("NewToolTip"), this, SLOT(newToolTip()));
        bus_.connect(service, item, iface, QStringLiteral("XAyatanaNewLabel"), this, SLOT(newLabel()));
        bus_.connect(service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                     QStringLiteral("LayoutUpdated"), this, SLOT(layoutUpdated()));
        auto all = QDBusMessage::createMethodCall(service, item, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("GetAll"));
        all << iface;
        bus_.asyncCall(all);
        fetchLayout();
        say("Registered");
    }

public slots:
    void newIcon() {
        get(QStringLiteral("IconPixmap"));
        say("NewIcon");
    }
    void newToolTip() {
        get(QStringLiteral("ToolTip"));
        say("NewToolTip");
    }
    void newLabel() { say("XAyatanaNewLabel"); }
    void layoutUpdated() {
        fetchLayout();
        say("LayoutUpdated");
    }

private:
    void get(const QString& property) {
        auto m = QDBusMessage::createMethodCall(service_, QStringLiteral("/StatusNotifierItem"),
                                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                                QStringLiteral("Get"));
        m << QStringLiteral("org.kde.StatusNotifierItem") << property;
        bus_.asyncCall(m);
    }
    void fetchLayout() {
        auto m = QDBusMessage::createMethodCall(service_, QStringLiteral("/MenuBar"),
                                                QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
        m << 0 << -1 << QStringList();
        bus_.asyncCall(m);
    }

    QDBusConnection bus_;
    QString service_;
};

class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit Watcher(Host* host) : host_(host) {}
    bool hostRegistered() const { return true; }
    QStringList items() const { return items_; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        // An item names its bus name, or only its object path (then the sender is the service).
        const QString name = service.startsWith('/') ? message().service() : service;
        items_ << name;
        emit StatusNotifierItemRegistered(name);
        host_->follow(name);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    Host* host_;
    QStringList items_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "tray_host_standin: no session bus\n");
        return 1;
    }
    Host host(bus);
    Watcher watcher(&host);
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid())) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "tray_host_standin: cannot own org.kde.StatusNotifierWatcher\n");
        return 1;
    }
    say("Watching");
    return app.exec();
}

#include "tray_host_standin.moc"
