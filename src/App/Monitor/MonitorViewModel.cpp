// Before any Qt header: the change signal of the action centre and the releaser has a member that Qt's
// keywords would rename.
#include "Monitor/MemoryReleaser.h"
#include "Monitor/ProcessController.h"

#include "App/Monitor/MonitorViewModel.h"

#include "App/Shell/AppModel.h"
#include "App/Monitor/ProcessIconImage.h"
#include "App/Desktop/RevealService.h"
#include "App/Desktop/VolumeEjector.h"
#include "App/Desktop/WindowActivator.h"
#include "App/Shell/WindowPresence.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/Log.h"
#include "Core/SettingsTypes.h"
#include "Core/TextFormat.h"
#include "Monitor/MetricEngine.h"
#include "Monitor/ProcessMonitor.h"
#include "Monitor/SystemMetrics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nerul {

namespace R = StatusPageRules;

namespace {

MonitorViewModel::Services& installedServices() {
    static MonitorViewModel::Services services;
    return services;
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QVariantList doubles(const std::vector<double>& values) {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(values.size()));
    for (double v : values)
        out.push_back(v);
    return out;
}

/// Process icons for the tables: "image://processicon/<pid>/<percent-encoded path>". A process without an
/// icon gets a clear square, so a view never meets a failed image.
class ProcessIconProvider : public QQuickImageProvider {
public:
    static constexpr const char* providerName = "processicon";
    ProcessIconProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requested) override {
        const int side = requested.width() > 0 ? std::max(requested.width(), 18) : 36;
        const auto slash = id.indexOf(QLatin1Char('/'));
        const int pid = id.left(slash).toInt();
        const QString path = slash >= 0 ? QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8()) : QString();
        QPixmap pixmap = processIcon(pid, path).pixmap(side, side);
        if (pixmap.isNull()) {
            pixmap = QPixmap(side, side);
            pixmap.fill(Qt::transparent);
        }
        if (size) *size = pixmap.size();
        return pixmap;
    }
};

/// A snapshot with every figure present, so that the cards made from it hold every value a card can show.
MetricSnapshot fullSnapshot() {
    MetricSnapshot s;
    s.cpu = CPUSample{};
    s.thermal = ThermalStateReading{};
    s.memory = MemorySample{};
    s.gpu = GPUSample{GPUAvailability::available, 0.0, 0, 0, std::string(), {}, {}};
    s.disk = DiskSample{{DiskVolume{.id = "/", .volumeURL = "/", .name = "/", .isInternal = true}}};
    s.temperature = TemperatureSample{};
    s.network = NetworkSample{0, 0, std::string()};
    s.battery = BatterySample{.isPresent = true, .cycleCount = 0};
    return s;
}

MonitorViewModel::Kind kindOf(const QString& page) {
    if (page == QLatin1String("memory")) return MonitorViewModel::Kind::memory;
    if (page == QLatin1String("network")) return MonitorViewModel::Kind::network;
    if (page == QLatin1String("processes")) return MonitorViewModel::Kind::processes;
    return MonitorViewModel::Kind::status;
}

R::Sort initialSort(MonitorViewModel::Kind kind) {
    switch (kind) {
    case MonitorViewModel::Kind::status:
        return {"mem", R::SortDirection::descending};
    case MonitorViewModel::Kind::memory:
        return {"memory", R::SortDirection::descending};
    case MonitorViewModel::Kind::network:
        return {"total", R::SortDirection::descending};
    case MonitorViewModel::Kind::processes:
        return {"cpu", R::SortDirection::descending};
    }
    return {};
}

} // namespace

void MonitorViewModel::setServices(Services services) {
    installedServices() = std::move(services);
}

MonitorViewModel::MonitorViewModel(QObject* parent) : QObject(parent), services_(installedServices()) {
    if (!services_.engine) services_.engine = &MetricEngine::shared();
    if (!services_.actions || !services_.releaser || !services_.memory || !services_.table ||
        !services_.runner || !services_.ejector || !services_.activator)
        throw std::logic_error("MonitorViewModel made before its services were installed");
    connect(&live_, &LiveMetrics::snapshotChanged, this, [this] { applySnapshot(live_.snapshot()); });
    actionErrorTimer_.setSingleShot(true);
    actionErrorTimer_.setInterval(6000);
    connect(&actionErrorTimer_, &QTimer::timeout, this, &MonitorViewModel::dismissActionError);
    cooldownTick_.setInterval(1000);
    connect(&cooldownTick_, &QTimer::timeout, this, [this] {
        if (services_.releaser->cooldownRemaining() <= 0) cooldownTick_.stop();
        emit releaseChanged();
    });
    // Every figure a card can show exists from the start (a binding to a value made later would not follow
    // it); then every card starts in its loading state.
    CardLists unused;
    publishCards(cardValues(fullSnapshot(), unused));
    rebuild();
}

MonitorViewModel::~MonitorViewModel() {
    disconnect(presence_);
    setShown(false);
    *alive_ = false;
    endWork();
}

void MonitorViewModel::endWork() {
    listings_.clear(); // joins
}

void MonitorViewModel::waitForListings() {
    listings_.clear();
}

void MonitorViewModel::setPage(const QString& page) {
    if (page == page_) return;
    page_ = page;
    kind_ = kindOf(page);
    sort_ = initialSort(kind_);
    emit pageChanged();
    emit sortChanged();
    rebuild();
}

// --- lifecycle ----------------------------------------------------------------------------------------

void MonitorViewModel::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (shown) {
        if (auto* engine = qmlEngine(this); engine && !engine->imageProvider(ProcessIconProvider::providerName))
            engine->addImageProvider(ProcessIconProvider::providerName, new ProcessIconProvider());
        // The processes page starts from the status page's last sort, once.
        if (kind_ == Kind::processes && !inherited_) {
            inherited_ = true;
            if (auto* model = AppModel::shared()) {
                sort_ = {model->processSortKey().toStdString(), model->processSortAscending()
                                                                    ? R::SortDirection::ascending
                                                                    : R::SortDirection::descending};
                emit sortChanged();
            }
        }
        if (kind_ != Kind::status) {
            QPointer<MonitorViewModel> self(this);
            auto& center = NotificationCenter::shared();
            escapeObserver_ = ObserverRegistration(center, center.addObserver(Notifications::cancelCurrent, [self](const Notification&) {
                if (self) self->escape();
            }));
        }
    } else {
        escapeObserver_.reset();
    }
    updateFollowing();
    emit shownChanged();
}

void MonitorViewModel::setWindow(QWindow* window) {
    if (window == window_) return;
    disconnect(presence_);
    window_ = window;
    if (window) presence_ = connect(WindowPresence::of(window), &WindowPresence::changed, this, &MonitorViewModel::updateFollowing);
    updateFollowing();
    emit windowChanged();
}

void MonitorViewModel::updateFollowing() {
    const bool follow = shown_ && (!window_ || WindowPresence::isShown(window_));
    if (follow == following_) return;
    following_ = follow;
    if (follow) {
        live_.attach(*services_.engine, needs());
        // Only the status page holds a start of the engine; the detail pages rely on the application's.
        if (kind_ == Kind::status) {
            services_.engine->start();
            startedEngine_ = true;
        }
    } else {
        live_.detach();
        if (startedEngine_) {
            startedEngine_ = false;
            services_.engine->stop();
        }
    }
    emit followingChanged();
}

std::uint64_t MonitorViewModel::needs() const {
    using Need = MetricEngine::Need;
    // Each page reads its own per-process list and no other; every page reads the process table (the
    // detail pages take owners and paths from it).
    switch (kind_) {
    case Kind::status:
    case Kind::processes:
        return Need::all & ~(Need::processMemory | Need::processNetwork);
    case Kind::memory:
        return Need::all & ~Need::processNetwork;
    case Kind::network:
        return Need::all & ~Need::processMemory;
    }
    return Need::all;
}

void MonitorViewModel::applySnapshot(const MetricSnapshot& snapshot) {
    // The process lists are read every few ticks, the cards' figures on every one: between two process
    // passes the rows stay as they are.
    // (Badges follow the action centre, which another view may have changed meanwhile.)
    const bool listsChanged = snapshot.processes != snapshot_.processes ||
                              snapshot.processMemory != snapshot_.processMemory ||
                              snapshot.processNetwork != snapshot_.processNetwork ||
                              services_.actions->activeTokens() != tokensShown_;
    snapshot_ = snapshot;
    ++revision_;
    if (listsChanged) {
        processByPid_.clear();
        for (const auto& p : snapshot_.processes)
            processByPid_.emplace(p.id, p);
    }
    rebuild(listsChanged);
}

void MonitorViewModel::rebuild(bool rows) {
    rebuildCards();
    if (rows) rebuildRows();
    std::optional<std::string> status;
    switch (kind_) {
    case Kind::status:
        break;
    case Kind::memory:
        status = R::memoryStatus(snapshot_.memory);
        break;
    case Kind::network:
        status = R::networkStatus(snapshot_.network);
        break;
    case Kind::processes:
        status = R::processesStatus(snapshot_.processes.size());
        break;
    }
    const QString statusText = status ? q(*status) : QString();
    const int leaks = static_cast<int>(std::count_if(snapshot_.processMemory.begin(), snapshot_.processMemory.end(),
                                                     [](const ProcessMemoryRecord& r) { return r.isLeakSuspected; }));
    // What the page binds to is announced only when it changed.
    if (status.has_value() != hasStatus_ || statusText != status_ || leaks != leakCount_) {
        hasStatus_ = status.has_value();
        status_ = statusText;
        leakCount_ = leaks;
        emit statusChanged();
    }
    emit snapshotApplied();
}

// --- cards --------------------------------------------------------------------------------------------

QVariantMap MonitorViewModel::cardValues(const MetricSnapshot& s, CardLists& lists) const {
    QVariantMap cards;

    QVariantMap cpu{{"loaded", s.cpu.has_value()}};
    if (s.cpu) {
        cpu["percent"] = q(R::percentText(s.cpu->aggregate));
        cpu["user"] = q(R::percentText(s.cpu->user));
        cpu["system"] = q(R::percentText(s.cpu->system));
        cpu["idle"] = q(R::percentText(s.cpu->idle));
        cpu["logical"] = q(formatText(L10n::tr("st.cpu.logicalCores"), {s.cpu->logicalCount}));
        cpu["history"] = doubles(R::trimmedHistory(s.cpuHistory));
        for (std::size_t i = 0; i < s.cpu->perLogical.size(); ++i) {
            char label[16];
            std::snprintf(label, sizeof label, "%02d", static_cast<int>(i + 1));
            const double usage = s.cpu->perLogical[i];
            lists.tiles.push_back(QVariantMap{{"key", QString::fromLatin1(label)},
                                              {"label", QString::fromLatin1(label)},
                                              {"percent", q(R::percentText(usage))},
                                              {"usage", usage},
                                              {"color", q(R::coreLoadColor(usage))}});
        }
    }
    cpu["hasThermal"] = s.thermal.has_value();
    if (s.thermal) {
        cpu["thermalText"] = q(R::thermalText(s.thermal->level));
        cpu["thermalColor"] = q(R::thermalColor(s.thermal->level));
    }
    cards["cpu"] = cpu;

    QVariantMap memory{{"loaded", s.memory.has_value()}};
    if (s.memory) {
        const auto& m = *s.memory;
        const double used = m.totalBytes == 0 ? 0.0 : double(m.usedBytes) / double(m.totalBytes);
        memory["percent"] = q(R::percentText(used));
        memory["total"] = q(R::byteText(m.totalBytes, true));
        memory["used"] = q(R::byteText(m.usedBytes, true));
        memory["cached"] = q(R::byteText(m.cachedBytes, true));
        memory["compressed"] = q(R::byteText(m.compressedBytes, true));
        memory["swap"] = q(R::byteText(m.swapUsedBytes, true));
        memory["pressureLevel"] = m.pressureLevel;
        memory["pressureValue"] = std::clamp(m.pressureLevel * 0.25, 0.0, 1.0);
        memory["pressureColor"] = q(R::pressureBarColor(m.pressureLevel));
        memory["pressureText"] = q(R::pressureText(m.pressureLevel));
        memory["pressureTint"] = q(R::pressureTint(m.pressureLevel));
        memory["pressureFigure"] = QString::number(m.pressureLevel) + QStringLiteral("/4");
        memory["swapTint"] = q(R::swapTint(m.swapUsedBytes));
    }
    cards["memory"] = memory;

    QVariantMap gpu{{"loaded", s.gpu.has_value()}};
    if (s.gpu) {
        gpu["available"] = s.gpu->availability == GPUAvailability::available;
        gpu["utilization"] = s.gpu->utilization ? q(R::percentText(*s.gpu->utilization)) : QString();
        const auto mem = R::gpuMemoryText(*s.gpu);
        gpu["memory"] = mem ? q(*mem) : QString();
        gpu["renderer"] = s.gpu->rendererName ? q(*s.gpu->rendererName) : QString();
    }
    cards["gpu"] = gpu;

    const bool diskLoaded = s.disk && !s.disk->volumes.empty();
    QVariantMap disk{{"loaded", diskLoaded}};
    if (diskLoaded) {
        const auto physical = s.disk->physicalVolumes();
        const auto images = s.disk->imageVolumes();
        disk["twoColumns"] = physical.size() >= 4;
        disk["imageCount"] = static_cast<int>(images.size());
        disk["imageHeading"] =
            q(formatText(L10n::tr("mon.disk.imageHeading"), {static_cast<std::int64_t>(images.size())}));
        lists.volumes = volumeRows(physical);
        lists.imageVolumes = volumeRows(images);
    }
    cards["disk"] = disk;

    QVariantMap temperature{{"loaded", s.temperature.has_value()}};
    if (s.temperature) {
        const auto readable = R::readableSensors(*s.temperature);
        TemperatureUnit unit = TemperatureUnit::celsius;
        if (auto* model = AppModel::shared())
            unit = fromRawValue<TemperatureUnit>(model->setting(QStringLiteral("temperatureUnit")).toString().toStdString())
                       .value_or(TemperatureUnit::celsius);
        for (const auto& r : readable)
            lists.sensors.push_back(QVariantMap{{"key", q(r.id)},
                                                {"name", q(r.name)},
                                                {"value", q(Format::temperature(*r.celsius, unit))}});
        temperature["sensorCount"] = static_cast<int>(readable.size());
        temperature["columns"] = R::temperatureColumns(readable.size());
    }
    cards["temperature"] = temperature;

    QVariantMap network{{"loaded", s.network.has_value()}};
    if (s.network) {
        network["interfaceName"] = s.network->interfaceName ? q(*s.network->interfaceName) : QString();
        network["downRate"] = q(Format::rate(s.network->downloadRate));
        network["upRate"] = q(Format::rate(s.network->uploadRate));
        network["download"] = q(L10n::tr("st.download") + " " + Format::rate(s.network->downloadRate));
        network["upload"] = q(L10n::tr("st.upload") + " " + Format::rate(s.network->uploadRate));
    }
    network["history"] = doubles(R::trimmedHistory(s.networkDownHistory));
    network["top"] = R::cardChartTop(s.networkDownHistory);
    network["downHistory"] = doubles(s.networkDownHistory);
    network["upHistory"] = doubles(s.networkUpHistory);
    network["downTop"] = R::tileChartTop(s.networkDownHistory);
    network["upTop"] = R::tileChartTop(s.networkUpHistory);
    cards["network"] = network;

    const bool hasBattery = s.battery && s.battery->isPresent;
    QVariantMap battery{{"available", hasBattery}};
    if (hasBattery) {
        battery["percent"] = q(R::percentText(s.battery->level));
        battery["state"] = q(L10n::tr(s.battery->isCharging ? "st.charging" : "st.onBattery"));
        battery["powerSource"] = q(s.battery->powerSource);
        battery["cycles"] = s.battery->cycleCount
                                ? q(L10n::tr("st.cycleCount") + " " + std::to_string(*s.battery->cycleCount))
                                : QString();
    }
    cards["battery"] = battery;

    for (const auto& b : s.bluetooth)
        lists.accessories.push_back(QVariantMap{
            {"key", q(b.id)},
            {"name", q(b.name)},
            {"percent", b.batteryPercent ? QString::number(*b.batteryPercent) + QLatin1Char('%') : QString()}});
    return cards;
}

void MonitorViewModel::publishCards(const QVariantMap& cards) {
    for (auto card = cards.begin(); card != cards.end(); ++card) {
        auto*& map = cardMaps_[card.key()];
        if (!map) {
            map = new QQmlPropertyMap(&cards_);
            QQmlEngine::setObjectOwnership(map, QQmlEngine::CppOwnership);
            cards_.insert(card.key(), QVariant::fromValue<QObject*>(map));
        }
        // Only a value that differs notifies; a value the card no longer has becomes undefined.
        const QVariantMap values = card.value().toMap();
        for (const auto& key : map->keys())
            if (!values.contains(key)) map->insert(key, QVariant());
        for (auto v = values.begin(); v != values.end(); ++v)
            map->insert(v.key(), v.value());
    }
}

QVariantMap MonitorViewModel::card(const QString& name) const {
    const auto it = cardMaps_.find(name);
    if (it == cardMaps_.end()) return {};
    QVariantMap values;
    for (const auto& key : it->second->keys())
        values.insert(key, it->second->value(key));
    return values;
}

void MonitorViewModel::rebuildCards() {
    CardLists lists;
    publishCards(cardValues(snapshot_, lists));
    // The per-core tiles exist only while the per-core view is on: hidden, they would still follow every tick.
    coreTiles_.setRows(perCore_ ? std::move(lists.tiles) : std::vector<QVariantMap>());
    volumes_.setRows(std::move(lists.volumes));
    imageVolumes_.setRows(std::move(lists.imageVolumes));
    sensors_.setRows(std::move(lists.sensors));
    accessories_.setRows(std::move(lists.accessories));
}

std::vector<QVariantMap> MonitorViewModel::volumeRows(const std::vector<DiskVolume>& volumes) const {
    std::vector<QVariantMap> rows;
    for (const auto& v : volumes) {
        const double share = R::usedShare(v);
        rows.push_back(QVariantMap{
            {"key", q(v.id)},
            {"name", q(v.name)},
            {"symbol", q(R::volumeSymbol(v))},
            {"symbolColor", q(R::volumeSymbolColor(v))},
            {"badge", v.isDiskImage ? QStringLiteral("image") : v.isExternal ? QStringLiteral("external") : QString()},
            {"ejectable", R::isEjectable(v)},
            {"ejecting", ejecting_.contains(v.id)},
            {"share", share},
            {"shareText", q(R::percentText(share))},
            {"barColor", q(R::usageBarColor(share))},
            {"used", q(R::byteText(v.usedBytes()))},
            {"total", q(R::byteText(v.totalBytes))},
            {"read", v.readRate ? q("↓ " + Format::rate(*v.readRate)) : QString()},
            {"write", v.writeRate ? q("↑ " + Format::rate(*v.writeRate)) : QString()},
        });
    }
    return rows;
}

// --- rows ---------------------------------------------------------------------------------------------

QString MonitorViewModel::iconSource(std::int32_t pid, const std::string& path) const {
    return QStringLiteral("image://%1/%2/%3")
        .arg(QLatin1String(ProcessIconProvider::providerName))
        .arg(pid)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(q(path))));
}

bool MonitorViewModel::isProtected(const ProcessRecord& record) const {
    return ProcessMonitor::isSystemProcess(record.name, record.user, record.id, record.path);
}

std::string MonitorViewModel::ownerOf(std::int32_t pid) const {
    const auto uid = services_.table->ownerUid(pid);
    if (!uid) return "unknown";
    if (*uid == 0) return "root";
    return services_.table->userName(*uid).value_or("unknown");
}

std::optional<ProcessRecord> MonitorViewModel::recordFor(std::int32_t pid) const {
    const auto known = processByPid_.find(pid);
    switch (kind_) {
    case Kind::status:
    case Kind::processes:
        if (known != processByPid_.end()) return known->second;
        return std::nullopt;
    case Kind::memory:
        for (const auto& m : snapshot_.processMemory) {
            if (m.id != pid) continue;
            ProcessRecord r;
            r.id = m.id;
            r.name = m.name;
            r.path = m.path;
            r.startTime = m.startTime;
            // The memory list knows no owner: the process table's, else the system's now. An empty owner
            // would let a system user's process pass the protection rule.
            r.user = known != processByPid_.end() && known->second.startTime == m.startTime ? known->second.user
                                                                                             : ownerOf(pid);
            return r;
        }
        return std::nullopt;
    case Kind::network:
        for (const auto& n : snapshot_.processNetwork) {
            if (n.id != pid) continue;
            ProcessRecord r;
            r.id = n.id;
            r.name = n.name;
            r.startTime = n.startTime;
            if (known != processByPid_.end() && known->second.startTime == n.startTime) {
                r.user = known->second.user;
                r.path = known->second.path;
            } else {
                r.user = ownerOf(pid);
                if (auto exe = services_.table->executablePath(pid)) r.path = *exe;
            }
            return r;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void MonitorViewModel::rebuildRows() {
    std::vector<QVariantMap> rows;
    const auto& actions = *services_.actions;
    tokensShown_ = actions.activeTokens();
    const auto processRow = [&](const ProcessRecord& p) {
        const QString memText = q(R::processMemoryText(p.memoryMB));
        const bool prot = isProtected(p);
        return QVariantMap{
            {"key", p.id},
            {"pid", p.id},
            {"name", q(p.name)},
            {"path", q(p.path)},
            {"icon", iconSource(p.id, p.path)},
            {"cpu", q(R::cpuText(p.cpu))},
            {"cpuColor", q(R::processCpuColor(p.cpu))},
            {"memory", memText},
            {"protected", prot},
            {"paused", actions.isSuspended(p.id)},
            {"backgrounded", actions.isBackgrounded(p.id)},
            {"pinned", pinned_.contains(p.id)},
            {"menuTitle", q(R::menuTitle(p.name, p.id))},
            {"copyPid", q(R::copyPidLabel(p.id))},
            {"summary", q(R::summaryLine(p.name, p.id, memText.toStdString(), p.cpu))},
        };
    };
    const std::string query = searchQuery_.toStdString();
    switch (kind_) {
    case Kind::status:
        // The status table's rows are known by their place: the busiest processes change with every process
        // pass, and a row that shows another process then only takes its values (the page keeps its rows
        // instead of making new ones).
        for (const auto& p : R::statusRows(snapshot_.processes, sort_)) {
            rows.push_back(processRow(p));
            rows.back().insert(QStringLiteral("key"), static_cast<int>(rows.size() - 1));
        }
        break;
    case Kind::processes:
        for (const auto& p : R::processRows(snapshot_.processes, query, sort_))
            rows.push_back(processRow(p));
        break;
    case Kind::memory:
        for (const auto& m : R::memoryRows(snapshot_.processMemory, query, sort_)) {
            const auto record = recordFor(m.id);
            const std::uint64_t mem = R::memoryOf(m);
            const QString fileText = q(R::byteText(mem));
            rows.push_back(QVariantMap{
                {"key", m.id},
                {"pid", m.id},
                {"name", q(m.name)},
                {"path", q(m.path)},
                {"icon", iconSource(m.id, m.path)},
                {"memory", q(R::byteText(mem, true))},
                {"growth", q(R::growthText(m.growthBytesPerMin))},
                {"growthColor", m.isLeakSuspected ? QStringLiteral("danger") : QStringLiteral("textSecondary")},
                {"leak", m.isLeakSuspected},
                {"protected", record ? isProtected(*record) : true},
                {"menuTitle", q(R::menuTitle(m.name, m.id))},
                {"copyPid", q(R::copyPidLabel(m.id))},
                {"summary", q(R::summaryLine(m.name, m.id, fileText.toStdString(), std::nullopt))},
            });
        }
        break;
    case Kind::network:
        for (const auto& n : R::networkRows(snapshot_.processNetwork, query, sort_)) {
            const auto record = recordFor(n.id);
            const QString total = q(R::byteText(R::trafficTotal(n), true));
            const double down = R::downloadRate(n);
            const double up = R::uploadRate(n);
            const std::string path = record ? record->path : std::string();
            rows.push_back(QVariantMap{
                {"key", n.id},
                {"pid", n.id},
                {"name", q(n.name)},
                {"path", q(path)},
                {"icon", iconSource(n.id, {})},
                {"hasIcon", !processIcon(n.id).isNull()},
                {"down", q(Format::rate(down))},
                {"downColor", q(R::rateColor(down, n.hasRates, "infoBlue"))},
                {"up", q(Format::rate(up))},
                {"upColor", q(R::rateColor(up, n.hasRates, "success"))},
                {"total", total},
                {"protected", record ? isProtected(*record) : true},
                {"menuTitle", q(R::menuTitle(n.name, n.id))},
                {"copyPid", q(R::copyPidLabel(n.id))},
                {"summary", q(R::summaryLine(n.name, n.id, total.toStdString(), std::nullopt))},
            });
        }
        break;
    }
    rows_.setRows(std::move(rows));
}

// --- table state --------------------------------------------------------------------------------------

void MonitorViewModel::sortBy(const QString& key) {
    sort_ = R::clickColumn(sort_, key.toStdString());
    // The status page's choice is what the processes page starts from.
    if (kind_ == Kind::status)
        if (auto* model = AppModel::shared()) {
            model->setProcessSortKey(q(sort_.key));
            model->setProcessSortAscending(sortAscending());
        }
    emit sortChanged();
    rebuildRows();
}

QString MonitorViewModel::arrow(const QString& key) const {
    return q(R::arrow(sort_, key.toStdString()));
}

void MonitorViewModel::setSearchQuery(const QString& query) {
    if (query == searchQuery_) return;
    searchQuery_ = query;
    emit searchQueryChanged();
    rebuildRows();
}

void MonitorViewModel::setSelectedPid(int pid) {
    if (pid == selectedPid_) return;
    selectedPid_ = pid;
    emit selectedPidChanged();
}

void MonitorViewModel::setPerCore(bool on) {
    if (on == perCore_) return;
    perCore_ = on;
    rebuildCards();
    emit perCoreChanged();
}

void MonitorViewModel::togglePin(int pid) {
    if (!pinned_.erase(pid)) pinned_.insert(pid);
    rebuildRows();
}

// --- actions ------------------------------------------------------------------------------------------

// Each action reports what became of it; the badges follow the action centre, which reads the process back
// from the system after every action.

void MonitorViewModel::suspend(int pid) {
    const auto r = recordFor(pid);
    if (!r) return;
    const auto token = services_.actions->suspend(*r);
    finishAction(token ? std::string() : token.error().errorDescription());
}

void MonitorViewModel::setBackground(int pid) {
    const auto r = recordFor(pid);
    if (!r) return;
    const auto token = services_.actions->setBackground(*r);
    finishAction(token ? std::string() : token.error().errorDescription());
}

void MonitorViewModel::resume(int pid) {
    const auto failures = services_.actions->undoAll(pid);
    finishAction(failures.empty() ? std::string() : failures.front().description());
}

void MonitorViewModel::restorePriority(int pid) {
    const auto failures = services_.actions->undoAll(pid);
    finishAction(failures.empty() ? std::string() : failures.front().description());
}

void MonitorViewModel::finishAction(const std::string& text) {
    if (!text.empty()) Log::info("process action refused: " + text);
    const QString note = q(text);
    if (note.isEmpty())
        actionErrorTimer_.stop();
    else
        actionErrorTimer_.start();
    if (note != actionError_) {
        actionError_ = note;
        emit actionErrorChanged();
    }
    rebuildRows();
}

void MonitorViewModel::dismissActionError() {
    actionErrorTimer_.stop();
    if (actionError_.isEmpty()) return;
    actionError_.clear();
    emit actionErrorChanged();
}

// --- quit ---------------------------------------------------------------------------------------------

QString MonitorViewModel::quitPhase() const {
    if (!quit_) return QStringLiteral("idle");
    return quit_->force ? QStringLiteral("force") : QStringLiteral("confirm");
}

QString MonitorViewModel::quitName() const {
    return quit_ ? q(quit_->record.name) : QString();
}

void MonitorViewModel::setQuitWaitMs(int ms) {
    if (ms == quitWaitMs_) return;
    quitWaitMs_ = std::max(0, ms);
    emit quitChanged();
}

void MonitorViewModel::requestQuit(int pid, bool force) {
    const auto record = recordFor(pid);
    // A protected process offers no quit items; a request for one asks nothing.
    if (!record || isProtected(*record)) return;
    quit_ = QuitTarget{*record, force};
    emit quitChanged();
}

void MonitorViewModel::cancelQuit() {
    if (!quit_) return;
    quit_.reset();
    emit quitChanged();
}

void MonitorViewModel::confirmQuit() {
    if (!quit_ || quit_->force) return;
    const ProcessRecord record = quit_->record;
    quit_.reset();
    emit quitChanged();
    if (auto sent = services_.actions->terminate(record, false); !sent) {
        Log::info("quit of " + std::to_string(record.id) + " refused: " + sent.error().errorDescription());
        return;
    }
    // After the wait, a process that is still there is offered a force quit.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(quitWaitMs_);
    waits_.emplace_back(record, timer);
    connect(timer, &QTimer::timeout, this, [this, record, timer] {
        timer->deleteLater();
        quitWaitElapsed(record);
    });
    timer->start();
}

void MonitorViewModel::quitWaitElapsed(const ProcessRecord& record) {
    std::erase_if(waits_, [&](const auto& w) {
        if (w.first.id != record.id || w.first.startTime != record.startTime) return false;
        if (w.second) w.second->deleteLater();
        return true;
    });
    const auto stat = services_.table->stat(record.id);
    const bool stillRunning = stat && stat->state != 'Z' && stat->startTime == record.startTime;
    if (!stillRunning || quit_) return; // gone, or another question is open
    quit_ = QuitTarget{record, true};
    emit quitChanged();
}

std::vector<ProcessRecord> MonitorViewModel::pendingQuits() const {
    std::vector<ProcessRecord> out;
    for (const auto& w : waits_)
        out.push_back(w.first);
    return out;
}

void MonitorViewModel::confirmForce() {
    if (!quit_ || !quit_->force) return;
    const ProcessRecord record = quit_->record;
    quit_.reset();
    emit quitChanged();
    if (auto sent = services_.actions->terminate(record, true); !sent)
        Log::info("force quit of " + std::to_string(record.id) +
                                 " refused: " + sent.error().errorDescription());
}

// --- context menu -------------------------------------------------------------------------------------

void MonitorViewModel::copyText(const QString& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

void MonitorViewModel::reveal(const QString& path) {
    RevealService::shared().reveal(path);
}

bool MonitorViewModel::canBringToFront(int pid) const {
    return services_.activator->canActivate(pid);
}

void MonitorViewModel::bringToFront(int pid) {
    services_.activator->activate(pid);
}

// --- eject --------------------------------------------------------------------------------------------

void MonitorViewModel::eject(const QString& volumeId) {
    const std::string id = volumeId.toStdString();
    if (ejecting_.contains(id) || !snapshot_.disk) return;
    const auto& volumes = snapshot_.disk->volumes;
    const auto it = std::find_if(volumes.begin(), volumes.end(), [&](const DiskVolume& v) { return v.id == id; });
    if (it == volumes.end() || !R::isEjectable(*it)) return;
    ejecting_.insert(id);
    rebuildCards();
    const std::string mountPoint = it->volumeURL;
    QPointer<MonitorViewModel> self(this);
    listings_.emplace_back([self, ejector = services_.ejector, mountPoint, id] {
        const auto result = ejector->eject(mountPoint);
        if (!result) Log::info("eject of " + mountPoint + " failed: " + result.error());
        QMetaObject::invokeMethod(
            qApp,
            [self, id] {
                if (!self) return;
                self->ejecting_.erase(id);
                self->rebuildCards();
            },
            Qt::QueuedConnection);
    });
}

// --- connections sheet ----------------------------------------------------------------------------------

void MonitorViewModel::openConnections(int pid) {
    const auto it = std::find_if(snapshot_.processNetwork.begin(), snapshot_.processNetwork.end(),
                                 [&](const ProcessNetworkRecord& r) { return r.id == pid; });
    if (it == snapshot_.processNetwork.end()) return;
    connectionsRecord_ = *it;
    connectionList_.clear();
    connectionsQuery_.clear();
    ++sheetGeneration_;
    connectionsLoads_ = 0;
    firstLoadPending_ = true;
    rebuildConnections();
    loadConnections();
}

void MonitorViewModel::refreshConnections() {
    if (!connectionsRecord_) return;
    loadConnections();
}

void MonitorViewModel::closeConnections() {
    if (!connectionsRecord_) return;
    connectionsRecord_.reset();
    ++sheetGeneration_;
    connectionsLoads_ = 0;
    firstLoadPending_ = false;
    connectionList_.clear();
    rebuildConnections();
}

void MonitorViewModel::loadConnections() {
    ++connectionsLoads_;
    emit connectionsChanged();
    const std::int32_t pid = connectionsRecord_->id;
    const std::uint64_t generation = sheetGeneration_;
    QPointer<MonitorViewModel> self(this);
    listings_.emplace_back([self, runner = services_.runner, pid, generation] {
        auto list = ProcessConnections::fetch(pid, *runner);
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, list = std::move(list)]() mutable {
                if (!self || generation != self->sheetGeneration_) return; // the sheet closed meanwhile
                self->connectionList_ = std::move(list);
                // The indicator ends with the first load that finishes.
                self->connectionsLoads_ = 0;
                self->firstLoadPending_ = false;
                self->rebuildConnections();
            },
            Qt::QueuedConnection);
    });
}

void MonitorViewModel::setConnectionsQuery(const QString& query) {
    if (query == connectionsQuery_) return;
    connectionsQuery_ = query;
    rebuildConnections();
}

void MonitorViewModel::rebuildConnections() {
    std::vector<QVariantMap> rows;
    for (const auto& c : R::filterConnections(connectionList_, connectionsQuery_.toStdString()))
        rows.push_back(QVariantMap{
            {"key", q(c.id())},
            {"protocol", q(c.protocolName)},
            {"protocolColor", q(R::protocolColor(c.protocolName))},
            {"local", q(c.localAddress)},
            {"remote", q(c.remoteAddress)},
            {"remoteSymbol", q(R::remoteSymbol(c.remoteAddress))},
            {"state", q(c.state)},
            {"established", c.state == "ESTABLISHED"},
        });
    connections_.setRows(std::move(rows));
    emit connectionsChanged();
}

QVariantMap MonitorViewModel::connectionsHeader() const {
    if (!connectionsRecord_) return {};
    const auto& r = *connectionsRecord_;
    return {{"pid", r.id},
            {"name", q(r.name)},
            {"pidText", QStringLiteral("PID: %1").arg(r.id)},
            {"icon", iconSource(r.id, {})},
            {"hasIcon", !processIcon(r.id).isNull()},
            {"traffic", q(R::connectionsTrafficLine(r))},
            {"count", q(formatText(L10n::tr(Format::pluralKey("net.connCount", static_cast<std::int64_t>(connections_.count()))),
                                {static_cast<std::int64_t>(connections_.count())}))}};
}

void MonitorViewModel::escape() {
    if (quit_) {
        cancelQuit();
        return;
    }
    if (connectionsRecord_) {
        closeConnections();
        return;
    }
    if (kind_ != Kind::status)
        if (auto* model = AppModel::shared()) model->closeSub();
}

// --- memory release -----------------------------------------------------------------------------------

QString MonitorViewModel::cooldownText() const {
    const double left = services_.releaser->cooldownRemaining();
    if (left <= 0) return {};
    return q(formatText(L10n::tr("mem.cooldownRemaining"), {static_cast<std::int64_t>(left)}));
}

bool MonitorViewModel::canRelease() const {
    return releasePhase_ != QLatin1String("running") && services_.releaser->cooldownRemaining() <= 0;
}

void MonitorViewModel::release() {
    if (releasePhase_ == QLatin1String("running")) return;
    releasePhase_ = QStringLiteral("running");
    releaseText_.clear();
    emit releaseChanged();
    MetricEngine* engine = services_.engine;
    auto before = [engine] {
        const auto s = engine->snapshot();
        return s.memory ? s.memory->usedBytes : 0;
    };
    auto after = [memory = services_.memory] {
        const auto sample = MemoryProvider(memory).sample();
        return sample ? sample->usedBytes : 0;
    };
    QPointer<MonitorViewModel> self(this);
    services_.releaser->release(before, after, [self](MemoryReleaser::ReleaseOutcome outcome) {
        if (!self) return;
        if (outcome.kind == MemoryReleaser::ReleaseOutcome::Kind::freed) {
            self->releasePhase_ = QStringLiteral("done");
            self->releaseText_ =
                q(formatText(L10n::tr("mem.releasedBytes"), {R::byteText(outcome.bytes, true)}));
        } else {
            self->releasePhase_ = QStringLiteral("failed");
            self->releaseText_ = q(outcome.message);
        }
        emit self->releaseChanged();
    });
    cooldownTick_.start();
}

} // namespace nerul
