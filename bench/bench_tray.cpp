// The tray item at a 1-second refresh: processor time to draw and send one update of changing metrics, and
// the updates sent when nothing changed. The item publishes on a private session bus (a dbus-daemon of its
// own) to a stand-in watcher and host that read the new pixmap on every NewIcon, as a panel does.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_tray
//
// "Minute" runs 60 snapshots, one per simulated second (no waiting): the processor's load and the network
// rates change every second while memory, disk and temperature stay put; its counters give the updates sent
// and the processor time per update. "Unchanged" sends the same figures again and must send nothing.

#include "App/Shell/AppModel.h"
#include "Core/SettingsKeys.h"
#include "Core/SettingsStore.h"
#include "App/Tray/MenuBarController.h"
#include "App/Tray/StatusNotifierItem.h"
#include "Platform/fake/FakeLaunchctl.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace nerul;

class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ host)
public:
    QString item;
    bool host() const { return true; }
public slots:
    void RegisterStatusNotifierItem(const QString& service) { item = service; }
};

/// Reads the pixmap back on every NewIcon, as a host would.
class Host : public QObject {
    Q_OBJECT
public:
    Host(QDBusConnection bus, QString service) : bus_(std::move(bus)), service_(std::move(service)) {
        bus_.connect(service_, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "NewIcon", this,
                     SLOT(fetch()));
    }
    int fetched = 0;
public slots:
    void fetch() {
        auto get = QDBusMessage::createMethodCall(service_, "/StatusNotifierItem",
                                                  "org.freedesktop.DBus.Properties", "Get");
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
        bus_.asyncCall(get); // served by the item in this thread while the events run
        ++fetched;
    }

private:
    QDBusConnection bus_;
    QString service_;
};

namespace {

struct Setup {
    QProcess daemon;
    QString address;
    QTemporaryDir home;
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();
    std::unique_ptr<AppModel> model;
    Watcher watcher;
    std::unique_ptr<Host> host;
    bool ok = false;

    QTemporaryFile config;

    Setup() {
        // A bus of our own that starts no service on demand.
        if (!config.open()) return;
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        daemon.start(QStandardPaths::findExecutable("dbus-daemon"),
                     {"--config-file=" + config.fileName(), "--nofork", "--nopidfile", "--print-address=1"});
        if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000)) return;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        Settings::appLanguage.set(*store, "en");
        SettingsStore::setStandard(store);
        AppModel::Environment env;
        env.store = store;
        env.arguments = {"/usr/bin/dovrek"};
        env.homePath = home.path().toStdString();
        env.launchctl = std::make_shared<FakeLaunchctl>();
        model = std::make_unique<AppModel>(std::move(env));
        model->set(Settings::menuBarMetric, {"cpu", "memory", "network", "temperature"});

        auto watcherBus = QDBusConnection::connectToBus(address, "watcher");
        watcherBus.registerObject("/StatusNotifierWatcher", &watcher,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
        watcherBus.registerService("org.kde.StatusNotifierWatcher");
        MenuBarController::Environment tray;
        tray.bus = QDBusConnection::connectToBus(address, "item");
        tray.evaluateAlerts = [](const MetricSnapshot&) {};
        tray.fallbackIcon = false;
        MenuBarController::shared().start(model.get(), tray);
        for (int i = 0; i < 200 && watcher.item.isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (watcher.item.isEmpty()) return;
        host = std::make_unique<Host>(QDBusConnection::connectToBus(address, "host"), watcher.item);
        ok = true;
    }
    ~Setup() {
        daemon.terminate();
        daemon.waitForFinished();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

MetricSnapshot second(int n) {
    MetricSnapshot s;
    s.cpu = CPUSample{};
    s.cpu->aggregate = 0.05 + 0.9 * ((n * 37) % 100) / 100.0;
    s.memory = MemorySample{16ULL << 30, 6ULL << 30, 0, 0, 0, 1};
    s.network = NetworkSample{1000.0 * ((n * 13) % 50) * 1024, 2048.0 * (n % 7), "eth0"};
    s.temperature = TemperatureSample{};
    s.temperature->sensors = {{48.0, "cpu", "Package"}};
    return s;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void drain() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_TrayMinuteOfChangingMetrics(benchmark::State& state) {
    auto& s = setup();
    if (!s.ok) {
        state.SkipWithError("no private session bus");
        return;
    }
    auto& tray = MenuBarController::shared();
    double cpu = 0;
    int updates = 0;
    for (auto _ : state) {
        const int before = tray.renders();
        const double start = cpuSeconds();
        for (int n = 0; n < 60; ++n) {
            tray.receive(second(n));
            drain(); // the host fetches the new pixmap
        }
        cpu += cpuSeconds() - start;
        updates += tray.renders() - before;
    }
    state.counters["updates_per_minute"] =
        static_cast<double>(updates) / static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_update"] = updates ? cpu * 1000 / updates : 0;
}
BENCHMARK(BM_TrayMinuteOfChangingMetrics)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TrayUnchanged(benchmark::State& state) {
    auto& s = setup();
    if (!s.ok) {
        state.SkipWithError("no private session bus");
        return;
    }
    auto& tray = MenuBarController::shared();
    tray.receive(second(1));
    drain();
    const int sent = tray.statusNotifierItem()->updatesSent();
    const int fetched = s.host->fetched;
    for (auto _ : state) {
        tray.receive(second(1));
        drain();
    }
    state.counters["updates_sent"] = tray.statusNotifierItem()->updatesSent() - sent;
    state.counters["host_fetches"] = s.host->fetched - fetched;
}
BENCHMARK(BM_TrayUnchanged)->Unit(benchmark::kMicrosecond)->Iterations(60);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "bench_tray.moc"
