// The tray item on a private session bus, with a stand-in StatusNotifierWatcher and host: the item
// registers, its square pictures and label change with a changed snapshot and nothing is sent for an
// unchanged one, the menu is exported through dbusmenu and its actions run, alerts see every snapshot, and
// closing the main window hides it once a host shows the item. An alert on the tray channel makes the item
// ask for attention with the alert in its tool tip for the toast's 8 s, and without a host goes out as a
// desktop notification. Alerts that come together are each seen: a toast replaced before its time, or up
// when the host leaves, goes out as a desktop notification, and while the item asks for attention it
// carries an attention icon, its figure on the alert's plate. Keep awake reaches a stand-in ScreenSaver
// service. The cells' separators, their redrawing after a font change, the square picture's contrast and
// the pixmap's byte order are checked on images.

// First, before any Qt header defines the "emit" keyword: the alert engine's change signal has a member of
// that name.
#include "Monitor/AlertEngine.h"

#include "../Monitor/FakeSamplers.h"
#include "../Monitor/MetricTestSupport.h"
#include "App/Desktop/DesktopNotificationSink.h"
#include "App/Shell/WindowManager.h"
#include "App/Tray/DBusIdleInhibitor.h"
#include "App/Tray/DBusMenuExporter.h"
#include "App/Tray/MenuBarController.h"
#include "App/Tray/StatusCellPainter.h"
#include "App/Tray/StatusNotifierItem.h"
#include "Core/MainQueue.h"
#include "Core/SettingsKeys.h"
#include "Monitor/MetricEngine.h"
#include "Platform/fake/FakeIdleInhibitor.h"
#include "PrivateSessionBus.h"
#include "QtTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>

#include <QtTest>
#include <list>

using namespace nerul;
using namespace nerul::test;

class StandInWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    QStringList registered;
    bool host = true;
    bool hostRegistered() const { return host; }
    QStringList items() const { return registered; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) { registered << service; }
    void RegisterStatusNotifierHost(const QString&) {}
};

class StandInScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    /// The inhibitions held now, read from the test's thread.
    QStringList held() const {
        QMutexLocker lock(&m_);
        return held_.values();
    }

public slots:
    uint Inhibit(const QString& app, const QString& reason) {
        QMutexLocker lock(&m_);
        held_.insert(++next_, app + "|" + reason);
        return next_;
    }
    void UnInhibit(uint cookie) {
        QMutexLocker lock(&m_);
        held_.remove(cookie);
    }

private:
    mutable QMutex m_;
    QMap<uint, QString> held_;
    uint next_ = 100;
};

class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<QPair<QString, QString>> shown; ///< summary, body

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        shown.append({summary, body});
        return static_cast<uint>(shown.size());
    }
};

/// The main queue on a clock of the test's: posted work runs at once, delayed work when the test has moved
/// the clock past its time.
class SteppedMainQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override { work(); }
    void postAfter(double seconds, std::function<void()> work) override {
        later_.emplace_back(now_ + seconds, std::move(work));
    }
    void advance(double seconds) {
        now_ += seconds;
        for (auto it = later_.begin(); it != later_.end();) {
            if (it->first > now_) {
                ++it;
                continue;
            }
            auto work = std::move(it->second);
            it = later_.erase(it);
            work();
        }
    }

private:
    double now_ = 0;
    std::list<std::pair<double, std::function<void()>>> later_;
};

/// A host's view of the item: its signals counted and its properties read over the bus.
class StandInHost : public QObject {
    Q_OBJECT
public:
    StandInHost(QDBusConnection bus, QString service) : bus_(std::move(bus)), service_(std::move(service)) {
        for (const char* name : {"NewIcon", "XAyatanaNewLabel", "NewToolTip"})
            bus_.connect(service_, "/StatusNotifierItem", "org.kde.StatusNotifierItem", name, this,
                         SLOT(count()));
        bus_.connect(service_, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "NewAttentionIcon", this,
                     SLOT(countAttentionIcon()));
        bus_.connect(service_, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "NewIcon", this,
                     SLOT(countIcon()));
        bus_.connect(service_, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "NewToolTip", this,
                     SLOT(countToolTip()));
        bus_.connect(service_, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "NewStatus", this,
                     SLOT(status(QString)));
    }
    int signals_ = 0;
    int icons_ = 0;       ///< NewIcon alone
    int toolTips_ = 0;    ///< NewToolTip alone
    int attentionIcons_ = 0;
    QStringList statuses; ///< what NewStatus carried

    SniToolTip toolTip() {
        SniToolTip out;
        property("ToolTip").value<QDBusArgument>() >> out;
        return out;
    }

    QVariant property(const QString& name) {
        auto get = QDBusMessage::createMethodCall(service_, "/StatusNotifierItem",
                                                  "org.freedesktop.DBus.Properties", "Get");
        get << QStringLiteral("org.kde.StatusNotifierItem") << name;
        // The item lives in this thread: wait with the event loop running.
        const QDBusReply<QDBusVariant> reply = bus_.call(get, QDBus::BlockWithGui);
        if (!reply.isValid()) qWarning() << "property" << name << reply.error().message();
        return reply.isValid() ? reply.value().variant() : QVariant();
    }
    SniPixmapList pixmaps(const QString& name = QStringLiteral("IconPixmap")) {
        SniPixmapList out;
        property(name).value<QDBusArgument>() >> out;
        return out;
    }
    QDBusMessage call(const QString& path, const QString& iface, const QString& method,
                      const QList<QVariant>& args) {
        auto m = QDBusMessage::createMethodCall(service_, path, iface, method);
        m.setArguments(args);
        return bus_.call(m, QDBus::BlockWithGui);
    }

public slots:
    void count() { ++signals_; }
    void countIcon() { ++icons_; }
    void countToolTip() { ++toolTips_; }
    void countAttentionIcon() { ++attentionIcons_; }
    void status(const QString& s) { statuses << s; }

private:
    QDBusConnection bus_;
    QString service_;
};

namespace {

MetricSnapshot snapshot(double cpu) {
    MetricSnapshot s;
    s.cpu = CPUSample{};
    s.cpu->aggregate = cpu;
    s.memory = MemorySample{1000, 400, 0, 0, 0, 1};
    return s;
}

/// An engine of scripted processor figures and processes, stepped by the test.
struct EngineRig {
    std::shared_ptr<FakeProcessorStats> cpu = std::make_shared<FakeProcessorStats>();
    std::shared_ptr<FakeProcessSampler> processes = std::make_shared<FakeProcessSampler>();
    std::shared_ptr<test::GateClock> clock = std::make_shared<test::GateClock>();
    std::unique_ptr<MetricEngine> engine;

    EngineRig() {
        cpu->ticks.set(std::vector<ProcessorTicks>{{10, 10, 0, 80}});
        processes->records.set({ProcessRecord{7, "busy", 42.5, 10, "me", "/usr/bin/busy"}});
        MetricEngine::Sources s;
        s.processor = cpu;
        s.processes = processes;
        s.clock = clock;
        s.settings = std::make_shared<SettingsStore>();
        engine = std::make_unique<MetricEngine>(s);
    }
};

/// The menu's items by label, walking the layout a host received.
void collect(const DBusMenuLayoutItem& item, QMap<QString, int>& ids) {
    ids.insert(item.properties.value("label").toString(), item.id);
    for (const auto& child : item.children) {
        DBusMenuLayoutItem sub;
        child.variant().value<QDBusArgument>() >> sub;
        collect(sub, ids);
    }
}

} // namespace

class TrayItemTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        bus_ = std::make_unique<PrivateSessionBus>();
        address_ = bus_->address();
        if (address_.isEmpty()) QSKIP("no dbus-daemon to run a private session bus");
    }
    void cleanupTestCase() { bus_.reset(); }

    void itemRegistersUpdatesOnlyOnChangeAndHidesOnClose() {
        TestAppModel app;
        app.model->set(Settings::menuBarMetric, {"cpu", "memory"});
        app.model->set(Settings::quitKeepsMenuBar, true);

        auto watcherBus = QDBusConnection::connectToBus(address_, "watcher");
        StandInWatcher watcher;
        QVERIFY(watcherBus.registerObject("/StatusNotifierWatcher", &watcher,
                                          QDBusConnection::ExportAllSlots |
                                              QDBusConnection::ExportAllProperties));
        QVERIFY(watcherBus.registerService("org.kde.StatusNotifierWatcher"));

        // Alerts on the engine's scheduler at the test's time, sent through the desktop's notifications to a
        // stand-in server. Only the processor is watched, on the tray alone.
        SteppedMainQueue queue;
        MainQueue::setShared(&queue);
        auto restoreQueue = qScopeGuard([] { MainQueue::setShared(nullptr); });
        auto notifyBus = QDBusConnection::connectToBus(address_, "notifications");
        StandInNotifications notifications;
        QVERIFY(notifyBus.registerObject("/org/freedesktop/Notifications", &notifications,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(notifyBus.registerService("org.freedesktop.Notifications"));
        auto alertClock = std::make_shared<FakeClock>();
        AlertEngine alerts(std::make_shared<SettingsStore>(),
                           std::make_shared<DesktopNotificationSink>(
                               QDBusConnection::connectToBus(address_, "notify-client")),
                           alertClock);
        {
            AlertConfigs configs;
            for (const auto c : AlertCategories::allCases())
                configs[c] = {c == AlertCategory::cpu, 90, NotificationChannel::menuBar, 5};
            alerts.setConfigs(configs);
        }

        auto& tray = MenuBarController::shared();
        auto inhibitor = std::make_shared<FakeIdleInhibitor>();
        tray.keepAwake().setInhibitor(inhibitor);
        QList<double> alerted;
        EngineRig rig;
        MenuBarController::Environment env;
        env.bus = QDBusConnection::connectToBus(address_, "item");
        env.engine = [&]() -> MetricEngine& { return *rig.engine; };
        env.processes = [&] { return rig.engine->sampleProcesses(); };
        env.evaluateAlerts = [&](const MetricSnapshot& s) {
            if (s.cpu) alerted << s.cpu->aggregate;
            alerts.evaluate(s);
        };
        env.alerts = &alerts;
        env.fallbackIcon = false;
        WindowManager::shared().setModel(app.model.get());
        QVERIFY(!WindowManager::shared().hidesInsteadOfQuitting());
        tray.start(app.model.get(), env);

        // The item registers and, once the host is confirmed, counts as shown: closing now hides.
        QTRY_COMPARE(watcher.registered.size(), 1);
        const QString service = watcher.registered.first();
        QVERIFY(service.startsWith("org.kde.StatusNotifierItem-"));
        QTRY_VERIFY(tray.hasTrayHost());
        QVERIFY(WindowManager::shared().hidesInsteadOfQuitting());

        auto hostBus = QDBusConnection::connectToBus(address_, "host");
        StandInHost host(hostBus, service);
        // Before any cells: the product name and the application's icon, never an empty item.
        QCOMPARE(host.property("XAyatanaLabel").toString(), QStringLiteral("Dovrek"));
        QCOMPARE(host.property("IconName").toString(), QStringLiteral("io.dovrek.Dovrek"));
        QCOMPARE(host.property("Menu").value<QDBusObjectPath>().path(), QStringLiteral("/MenuBar"));
        // A host that reads the interfaces finds every member, named in bus types (nothing skipped).
        {
            QTest::failOnWarning(QRegularExpression("Skipped"));
            const auto xml = [&](const QString& path) {
                return host.call(path, "org.freedesktop.DBus.Introspectable", "Introspect", {})
                    .arguments().value(0).toString();
            };
            const QString menu = xml("/MenuBar");
            QVERIFY(menu.contains("<signal name=\"ItemsPropertiesUpdated\">"));
            QVERIFY(menu.contains("type=\"a(ia{sv})\""));
            QVERIFY(menu.contains("<method name=\"GetLayout\">"));
            const QString item = xml("/StatusNotifierItem");
            QVERIFY(item.contains("<property name=\"IconPixmap\" type=\"a(iiay)\""));
            QVERIFY(item.contains("<property name=\"ToolTip\" type=\"(sa(iiay)ss)\""));
        }

        tray.receive(snapshot(0.125));
        QTRY_COMPARE(host.signals_, 3); // icon, label, tool tip
        QCOMPARE(host.property("XAyatanaLabel").toString(), QStringLiteral("CPU 13% · MEM 40%"));
        QVERIFY(host.property("IconName").toString().isEmpty());
        // Hosts draw an item in a square of their icon size: every picture, plain and for attention, is a
        // square, in the sizes panels use; every figure is in the label and the tool tip.
        const auto first = host.pixmaps();
        for (const auto& list : {first, host.pixmaps("AttentionIconPixmap")}) {
            QList<int> sizes;
            for (const auto& pixmap : list) {
                QCOMPARE(pixmap.width, pixmap.height);
                QCOMPARE(pixmap.argb.size(), pixmap.width * pixmap.height * 4);
                QVERIFY(pixmap.argb.count('\0') < pixmap.argb.size()); // something is drawn
                sizes << pixmap.width;
            }
            QCOMPARE(sizes, (QList<int>{16, 22, 24, 32, 48}));
        }
        QCOMPARE(host.toolTip().body, QStringLiteral("CPU 13% · MEM 40%"));

        // The same figures again: nothing drawn, nothing sent.
        const int renders = tray.renders();
        const int sent = tray.statusNotifierItem()->updatesSent();
        tray.receive(snapshot(0.1251));
        QCOMPARE(tray.renders(), renders);
        QCOMPARE(tray.statusNotifierItem()->updatesSent(), sent);

        tray.receive(snapshot(0.5));
        QTRY_COMPARE(host.signals_, 6);
        QCOMPARE(host.property("XAyatanaLabel").toString(), QStringLiteral("CPU 50% · MEM 40%"));
        QVERIFY(host.pixmaps().first().argb != first.first().argb);
        QCOMPARE(alerted, (QList<double>{0.125, 0.1251, 0.5})); // every snapshot, changed or not

        // A theme change redraws at once without a new snapshot.
        app.model->set(Settings::menuBarTheme, "black");
        QTRY_COMPARE(host.signals_, 7);

        // The icon goes out only when its picture changes. The picture of the network cell shows the download
        // rate: a new upload rate changes the label and the tool tip but not the picture, so no NewIcon and
        // the same pixmap for a host that reads it again.
        app.model->set(Settings::menuBarMetric, {"network"});
        const auto rates = [](double down, double up) {
            MetricSnapshot s;
            s.network = NetworkSample{down, up, std::string("eth0")};
            return s;
        };
        tray.receive(rates(0, 0));
        QTRY_COMPARE(host.property("XAyatanaLabel").toString(), QStringLiteral("↓0B ↑0B"));
        QTRY_COMPARE(host.signals_, 10);
        const int icons = host.icons_;
        const auto picture = host.pixmaps();
        tray.receive(rates(0, 3072));
        QTRY_COMPARE(host.signals_, 12); // label and tool tip
        QCOMPARE(host.property("XAyatanaLabel").toString(), QStringLiteral("↓0B ↑3K"));
        QCOMPARE(host.icons_, icons);
        QCOMPARE(host.pixmaps().first().argb, picture.first().argb);
        tray.receive(rates(3072, 3072)); // the download rate is drawn: a new picture
        QTRY_COMPARE(host.icons_, icons + 1);
        QVERIFY(host.pixmaps().first().argb != picture.first().argb);
        app.model->set(Settings::menuBarMetric, {"cpu", "memory"});
        tray.receive(snapshot(0.5));

        // The menu over dbusmenu: the figures of the latest snapshot, and a click runs its action.
        QDBusMessage show = host.call("/MenuBar", "com.canonical.dbusmenu", "AboutToShow", {0});
        QCOMPARE(show.type(), QDBusMessage::ReplyMessage);
        const QDBusMessage layout =
            host.call("/MenuBar", "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
        QCOMPARE(layout.type(), QDBusMessage::ReplyMessage);
        DBusMenuLayoutItem root;
        layout.arguments().at(1).value<QDBusArgument>() >> root;
        QMap<QString, int> ids;
        collect(root, ids);
        QVERIFY(ids.contains("Aggregate 50%"));
        QVERIFY(ids.contains("Quit Dovrek"));
        QVERIFY(ids.contains("Always"));
        host.call("/MenuBar", "com.canonical.dbusmenu", "Event",
                  {ids.value("Always"), QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        QTRY_COMPARE(tray.keepAwake().mode(), KeepAwakeMode::always);
        QCOMPARE(app.store->stringValue(Settings::keepAwakeMode.key()), std::optional<std::string>("always"));
        QCOMPARE(inhibitor->held.size(), 1u);
        tray.keepAwake().setMode(KeepAwakeMode::off);

        // The item follows its engine without the process list: a heavy tick reads none. The list is read
        // once each time the menu is about to open (not when the menu is first exported), so the menu shows
        // the processes of that moment.
        QCOMPARE(rig.processes->records.calls(), 1); // the AboutToShow above
        QCOMPARE(tray.processReads(), 1);
        rig.engine->start();
        rig.clock->awaitWaits(1); // tick 0, heavy
        QTRY_COMPARE(tray.snapshot().cpuHistory.size(), std::size_t(1));
        QCOMPARE(rig.processes->records.calls(), 1);
        QVERIFY(tray.snapshot().cpu);
        rig.processes->records.set({ProcessRecord{8, "busier", 77.5, 10, "me", "/usr/bin/busier"}});
        show = host.call("/MenuBar", "com.canonical.dbusmenu", "AboutToShow", {0});
        QCOMPARE(show.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(rig.processes->records.calls(), 2);
        const QDBusMessage fresh =
            host.call("/MenuBar", "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
        DBusMenuLayoutItem freshRoot;
        fresh.arguments().at(1).value<QDBusArgument>() >> freshRoot;
        ids.clear();
        collect(freshRoot, ids);
        QVERIFY(ids.contains(QString::fromUtf8("busier — 77.5%")));
        QVERIFY(!ids.contains(QString::fromUtf8("busy — 42.5%")));
        rig.engine->stop();
        rig.clock->allow(1);

        // An alert on the tray channel: for the toast's 8 s the item asks for attention and its tool tip
        // carries the alert, no notification goes out; a snapshot meanwhile changes the label, not the tip.
        QCOMPARE(host.property("Status").toString(), QStringLiteral("Active"));
        const int tips = host.toolTips_;
        tray.receive(snapshot(0.954));
        QTRY_COMPARE(host.statuses, QStringList{"NeedsAttention"});
        QTRY_COMPARE(host.toolTips_, tips + 2); // the new label's, then the alert's
        QCOMPARE(host.property("Status").toString(), QStringLiteral("NeedsAttention"));
        SniToolTip tip = host.toolTip();
        QCOMPARE(tip.title, QStringLiteral("High CPU Usage Alert"));
        QCOMPARE(tip.body, QStringLiteral("CPU usage reached 95%"));
        QVERIFY(tray.toast());
        tray.receive(snapshot(0.97));
        QTRY_COMPARE(host.property("XAyatanaLabel").toString(), QStringLiteral("CPU 97% · MEM 40%"));
        QCOMPARE(host.toolTip().body, QStringLiteral("CPU usage reached 95%"));
        queue.advance(7.9);
        QCOMPARE(host.property("Status").toString(), QStringLiteral("NeedsAttention"));
        queue.advance(0.1);
        QTRY_COMPARE(host.statuses, (QStringList{"NeedsAttention", "Active"}));
        QTRY_COMPARE(host.toolTips_, tips + 3);
        QCOMPARE(host.property("Status").toString(), QStringLiteral("Active"));
        tip = host.toolTip();
        QCOMPARE(tip.title, QStringLiteral("Dovrek"));
        QCOMPARE(tip.body, QStringLiteral("CPU 97% · MEM 40%"));
        QVERIFY(!tray.toast());
        QVERIFY(notifications.shown.isEmpty()); // the toast was seen: no notification

        // Alerts that come together lose none. The processor and the memory in one evaluation: the memory
        // toast replaces the processor's at once, so the processor alert goes out as a desktop notification
        // while the item asks for attention with the memory alert. Its attention icon is the cells on the
        // alert's plate, and it follows the cells while the alert is up.
        for (const auto c : {AlertCategory::memory, AlertCategory::temperature})
            alerts.setConfig(
                c, {true, c == AlertCategory::memory ? 50.0 : 85.0, NotificationChannel::menuBar, 5});
        alertClock->advance(300); // the processor's cool-down is over
        QCOMPARE(host.pixmaps("AttentionIconPixmap").size(), host.pixmaps().size());
        MetricSnapshot together = snapshot(0.954);
        together.memory = MemorySample{1000, 800, 0, 0, 0, 1};
        tray.receive(together);
        QTRY_COMPARE(notifications.shown.size(), 1);
        QCOMPARE(notifications.shown.first(),
                 (QPair<QString, QString>{"High CPU Usage Alert", "CPU usage reached 95%"}));
        QTRY_COMPARE(host.statuses.size(), 3);
        QCOMPARE(host.statuses.last(), QStringLiteral("NeedsAttention"));
        QCOMPARE(host.toolTip().title, QStringLiteral("High Memory Usage Alert"));
        QTRY_VERIFY(host.attentionIcons_ > 0);
        {
            const auto icon = host.pixmaps();
            const auto attention = host.pixmaps("AttentionIconPixmap");
            QCOMPARE(attention.size(), icon.size());
            for (qsizetype i = 0; i < icon.size(); ++i) {
                QCOMPARE(attention[i].width, icon[i].width);
                QCOMPARE(attention[i].height, icon[i].height);
                QVERIFY(attention[i].argb != icon[i].argb); // marked, not the bare picture
            }
        }
        const int attentionSignals = host.attentionIcons_;
        const auto marked = host.pixmaps("AttentionIconPixmap");
        together.cpu->aggregate = 0.5;
        tray.receive(together);
        QTRY_COMPARE(host.attentionIcons_, attentionSignals + 1);
        QVERIFY(host.pixmaps("AttentionIconPixmap").first().argb != marked.first().argb);

        // A third alert within the memory toast's 8 s replaces it: the memory alert goes out then. The
        // temperature toast, seen for its whole time, is never sent.
        queue.advance(3);
        MetricSnapshot hot = together;
        hot.temperature = TemperatureSample{};
        hot.temperature->sensors = {{91.0, "k10temp", "Package"}};
        tray.receive(hot);
        QTRY_COMPARE(notifications.shown.size(), 2);
        QCOMPARE(notifications.shown.last(),
                 (QPair<QString, QString>{"High Memory Usage Alert", "Memory usage reached 80%"}));
        QCOMPARE(host.toolTip().title, QStringLiteral("High Temperature Alert"));
        queue.advance(5); // the memory toast's timer: not the one shown
        QCOMPARE(host.property("Status").toString(), QStringLiteral("NeedsAttention"));
        queue.advance(3);
        QTRY_COMPARE(host.property("Status").toString(), QStringLiteral("Active"));
        QCOMPARE(notifications.shown.size(), 2);
        alertClock->advance(300);

        // The watcher goes away (the panel restarts): the item is no longer shown, so closing quits.
        watcherBus.unregisterService("org.kde.StatusNotifierWatcher");
        QTRY_VERIFY(!tray.hasTrayHost());
        QVERIFY(!WindowManager::shared().hidesInsteadOfQuitting());
        // The temperature toast's time was up before the watcher left: it is not sent now. Nothing shows a
        // toast now: an alert on the tray channel goes out as a desktop notification, the next one sent.
        MetricSnapshot full = snapshot(0.1);
        full.memory = MemorySample{1000, 800, 0, 0, 0, 1};
        tray.receive(full);
        QTRY_COMPARE(notifications.shown.size(), 3);
        QCOMPARE(notifications.shown.last(),
                 (QPair<QString, QString>{"High Memory Usage Alert", "Memory usage reached 80%"}));
        queue.advance(8);
        // It comes back and the item registers again.
        QVERIFY(watcherBus.registerService("org.kde.StatusNotifierWatcher"));
        QTRY_COMPARE(watcher.registered.size(), 2);
        QTRY_VERIFY(tray.hasTrayHost());

        // The host leaves while a toast is up: the toast goes out as a desktop notification then, once, also
        // when a host comes and goes again before its time is up.
        alertClock->advance(300);
        tray.receive(snapshot(0.954));
        QTRY_COMPARE(host.property("Status").toString(), QStringLiteral("NeedsAttention"));
        watcherBus.unregisterService("org.kde.StatusNotifierWatcher");
        QTRY_COMPARE(notifications.shown.size(), 4);
        QCOMPARE(notifications.shown.last(),
                 (QPair<QString, QString>{"High CPU Usage Alert", "CPU usage reached 95%"}));
        QVERIFY(watcherBus.registerService("org.kde.StatusNotifierWatcher"));
        QTRY_VERIFY(tray.hasTrayHost());
        watcherBus.unregisterService("org.kde.StatusNotifierWatcher");
        QTRY_VERIFY(!tray.hasTrayHost());
        queue.advance(8);
        // The next alert is the next notification: nothing was sent in between.
        alertClock->advance(300);
        tray.receive(full);
        QTRY_COMPARE(notifications.shown.size(), 5);
        QCOMPARE(notifications.shown.at(4),
                 (QPair<QString, QString>{"High Memory Usage Alert", "Memory usage reached 80%"}));
        queue.advance(8);
        QVERIFY(watcherBus.registerService("org.kde.StatusNotifierWatcher"));
        QTRY_VERIFY(tray.hasTrayHost());
        WindowManager::shared().setModel(nullptr);
    }

    void keepAwakeReachesTheScreenSaver() {
        // The inhibitor waits for its answer without running events: the service answers from its own thread.
        QThread serviceThread;
        serviceThread.start();
        auto serviceBus = QDBusConnection::connectToBus(address_, "screensaver");
        StandInScreenSaver saver;
        saver.moveToThread(&serviceThread);
        auto stop = qScopeGuard([&] {
            serviceThread.quit();
            serviceThread.wait();
        });
        QVERIFY(serviceBus.registerObject("/org/freedesktop/ScreenSaver", &saver,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(serviceBus.registerService("org.freedesktop.ScreenSaver"));
        TestAppModel app; // English
        {
            auto inhibitor =
                std::make_shared<DBusIdleInhibitor>(QDBusConnection::connectToBus(address_, "inhibit"),
                                                    QDBusConnection(QStringLiteral("no system bus")));
            KeepAwakeController keep;
            keep.setInhibitor(inhibitor);
            keep.setMode(KeepAwakeMode::always);
            QVERIFY(keep.isHoldingAssertion());
            QCOMPARE(saver.held(), QStringList{"Dovrek|Dovrek: Always"});
            keep.setMode(KeepAwakeMode::off);
            QTRY_VERIFY(saver.held().isEmpty());
            keep.setMode(KeepAwakeMode::always);
            QCOMPARE(saver.held().size(), 1);
        } // the controller and the inhibitor give everything back when they go
        QTRY_VERIFY(saver.held().isEmpty());
        serviceBus.unregisterService("org.freedesktop.ScreenSaver");

        // With no service at all nothing is held and the controller says so.
        auto none = std::make_shared<DBusIdleInhibitor>(QDBusConnection::connectToBus(address_, "inhibit2"),
                                                        QDBusConnection(QStringLiteral("no system bus")));
        KeepAwakeController keep;
        keep.setInhibitor(none);
        keep.setMode(KeepAwakeMode::always);
        QVERIFY(keep.isActive());
        QVERIFY(!keep.isHoldingAssertion());
    }

    void iconSeparatorsCoverTheirShareOfEachPixel() {
        using TrayRules::Cell;
        const std::vector<Cell> cells = {{Cell::Kind::standard, "CPU", "13%", 26},
                                         {Cell::Kind::standard, "MEM", "40%", 26}};
        StatusCellStyle style;
        const QImage icon = paintStatusCells(cells, style, 22);
        QCOMPARE(icon.height(), 22);
        QCOMPARE(icon.width(), 3 + 26 + 7 + 26 + 3);
        // The separator is a 0.75-pixel line at x = round(3 + 26 + 3.5) − 0.25 = 32.75 with square caps:
        // [32.375, 33.125) covers five eighths of column 32 and an eighth of column 33.
        const double alpha =
            qAlpha(TrayRules::cellColours(style.theme, style.dark, style.accent.rgb()).separator);
        const QRgb left = icon.pixel(32, 11), right = icon.pixel(33, 11);
        QVERIFY2(std::abs(qAlpha(left) - alpha * 5 / 8) <= 1, qPrintable(QString::number(qAlpha(left))));
        QVERIFY2(std::abs(qAlpha(right) - alpha / 8) <= 1, qPrintable(QString::number(qAlpha(right))));
        QCOMPARE(qAlpha(icon.pixel(31, 11)), 0);
        QCOMPARE(qAlpha(icon.pixel(34, 11)), 0);
        // Drawn twice, the cells give the same picture; a new application font draws them anew.
        QCOMPARE(paintStatusCells(cells, style, 22), icon);
        const QFont before = QGuiApplication::font();
        auto restore = qScopeGuard([&] { QGuiApplication::setFont(before); });
        QFont wide(QStringLiteral("monospace"));
        wide.setStyleHint(QFont::Monospace);
        wide.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        QGuiApplication::setFont(wide);
        QVERIFY(paintStatusCells(cells, style, 22) != icon);
    }

    void squarePictureReadsOnAnyPanel() {
        // The first figure in digits on a plate: at every size a host draws, the digits stand out from the
        // plate (so from any panel), they fill most of the square's height, and the attention picture is the
        // same figure on the alert colour.
        using TrayRules::Cell;
        const std::vector<Cell> cells = {{Cell::Kind::standard, "CPU", "95%", 28},
                                         {Cell::Kind::standard, "MEM", "40%", 28}};
        const auto luminance = [](QRgb c) {
            const auto lin = [](int v) {
                const double s = v / 255.0;
                return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
        };
        const QColor accent(0x3d, 0xae, 0xe9);
        for (const int size : {16, 22, 24, 48}) {
            for (const auto& [theme, attention] : {std::pair{MenuBarTheme::automatic, false},
                                                   {MenuBarTheme::black, false},
                                                   {MenuBarTheme::accent, false},
                                                   {MenuBarTheme::automatic, true}}) {
                const QString what = QStringLiteral("%1 px, theme %2%3")
                                         .arg(size)
                                         .arg(int(theme))
                                         .arg(attention ? ", attention" : "");
                const QImage badge = paintStatusBadge(cells, theme, accent, size, attention)
                                         .convertToFormat(QImage::Format_ARGB32);
                QCOMPARE(badge.size(), QSize(size, size));
                // The plate: opaque wherever the corners' rounding leaves it, the alert colour for attention.
                const QRgb plate = badge.pixel(size / 2, std::max(2, size / 12));
                QVERIFY2(qAlpha(plate) == 255 && qAlpha(badge.pixel(size / 2, size / 2)) == 255,
                         qPrintable(what));
                if (attention) QCOMPARE(plate & 0xffffff, kAttentionPlate & 0xffffff);
                // The digits: the plate's pixels farthest from its lightness, a clear contrast from it,
                // spread over at least half the square's height.
                QRgb ink = plate;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        if (qAlpha(badge.pixel(x, y)) == 255 &&
                            std::abs(luminance(badge.pixel(x, y)) - luminance(plate)) >
                                std::abs(luminance(ink) - luminance(plate)))
                            ink = badge.pixel(x, y);
                const double hi = std::max(luminance(ink), luminance(plate)),
                             lo = std::min(luminance(ink), luminance(plate));
                if (!qEnvironmentVariableIsEmpty("DOVREK_SCREENSHOT_DIR"))
                    badge.save(
                        qEnvironmentVariable("DOVREK_SCREENSHOT_DIR") +
                        QStringLiteral("/badge-%1-%2-%3.png").arg(size).arg(int(theme)).arg(attention));
                QVERIFY2((hi + 0.05) / (lo + 0.05) >= 3,
                         qPrintable(what + QStringLiteral(": %1 on %2").arg(ink, 0, 16).arg(plate, 0, 16)));
                int top = size, bottom = -1;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        if (qAlpha(badge.pixel(x, y)) == 255 &&
                            std::abs(luminance(badge.pixel(x, y)) - luminance(ink)) <
                                std::abs(luminance(badge.pixel(x, y)) - luminance(plate))) {
                            top = std::min(top, y);
                            bottom = std::max(bottom, y);
                        }
                QVERIFY2(bottom - top + 1 >= size / 2,
                         qPrintable(what + QStringLiteral(": %1 rows").arg(bottom - top + 1)));
            }
        }
        // Another figure is another picture; none without cells.
        QVERIFY(paintStatusBadge(cells, MenuBarTheme::automatic, accent, 22, false) !=
                paintStatusBadge({{Cell::Kind::standard, "CPU", "13%", 28}}, MenuBarTheme::automatic, accent,
                                 22, false));
        const QImage none = paintStatusBadge({}, MenuBarTheme::automatic, accent, 22, false);
        QCOMPARE(none.size(), QSize(22, 22));
        QCOMPARE(none.pixel(11, 11), 0u);
    }

    void pixmapsCarryStraightArgbInNetworkOrder() {
        // Every alpha over a few colours: the bytes are what Qt's own conversion to straight ARGB gives
        // (within a step of rounding), from the painter's premultiplied format and from straight ARGB.
        QImage image(256, 4, QImage::Format_ARGB32);
        const QRgb colours[] = {qRgb(255, 255, 255), qRgb(200, 100, 0), qRgb(1, 2, 3), qRgb(0, 0, 0)};
        for (int y = 0; y < 4; ++y)
            for (int a = 0; a < 256; ++a)
                image.setPixel(a, y, (colours[y] & 0xffffff) | (uint(a) << 24));
        const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage straight = premultiplied.convertToFormat(QImage::Format_ARGB32);
        for (const QImage& input : {premultiplied, image}) {
            const SniPixmap p = toSniPixmap(input);
            QCOMPARE(p.width, 256);
            QCOMPARE(p.height, 4);
            QCOMPARE(p.argb.size(), 256 * 4 * 4);
            const QImage& expected = input.format() == QImage::Format_ARGB32 ? image : straight;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 256; ++x) {
                    const auto* b = reinterpret_cast<const uchar*>(p.argb.constData()) + (y * 256 + x) * 4;
                    const QRgb want = expected.pixel(x, y);
                    const QRgb got = qRgba(b[1], b[2], b[3], b[0]);
                    QCOMPARE(qAlpha(got), qAlpha(want));
                    if (qAlpha(want) == 0) continue;
                    QVERIFY2(std::abs(qRed(got) - qRed(want)) <= 1 &&
                                 std::abs(qGreen(got) - qGreen(want)) <= 1 &&
                                 std::abs(qBlue(got) - qBlue(want)) <= 1,
                             qPrintable(QStringLiteral("%1 %2").arg(got, 0, 16).arg(want, 0, 16)));
                }
        }
    }

private:
    std::unique_ptr<PrivateSessionBus> bus_;
    QString address_;
};

QTEST_MAIN(TrayItemTest)
#include "tst_TrayItem.moc"
