// The monitor pages' cards and the lists they hold; see MonitorCards.h.

#include "App/Monitor/MonitorCards.h"

#include "App/Monitor/StatusPageRules.h"
#include "App/Design/QtText.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace nerul {

namespace R = StatusPageRules;

namespace {

// The samples keep their order, and an empty history gives an empty list. A QVariantList is what
// QML reads as an array, which a std::vector<double> inside a QVariant would not be by itself.
QVariantList doubles(const std::vector<double>& values) {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(values.size()));
    for (double v : values)
        out.push_back(v);
    return out;
}

/// A snapshot with every figure present, so that the cards made from it hold every value a card can show.
MetricSnapshot fullSnapshot() {
    MetricSnapshot s;
    s.cpu = CPUSample{};
    s.thermal = ThermalStateReading{};
    s.memory = MemorySample{};
    s.gpu = GPUSample{GPUAvailability::available, 0.0, 0, 0, std::string(), {}, {}};
    // One volume has to be here: values() treats a disk sample without volumes as still loading
    // and would then leave out the column, count and heading keys.
    s.disk = DiskSample{{DiskVolume{.id = "/", .volumeURL = "/", .name = "/", .isInternal = true}}};
    s.temperature = TemperatureSample{};
    s.network = NetworkSample{0, 0, std::string()};
    // The battery must be present, since values() writes its figures only for a present one.
    s.battery = BatterySample{.isPresent = true, .cycleCount = 0};
    return s;
}

} // namespace

// The first publish() creates the map of each card and its keys from placeholder figures. The rows
// go into `unused` and are dropped, so the placeholder volume "/" reaches no list model.
MonitorCards::MonitorCards() {
    // Every figure a card can show exists from the start (a binding to a value made later would not follow
    // it).
    Lists unused;
    publish(values(fullSnapshot(), unused, {}, TemperatureUnit::celsius));
}

// Builds the cards from the snapshot alone and touches no member, which is why the constructor can
// run it on a made-up snapshot. A figure without its sample is left out of its card, and publish()
// later turns it undefined. `lists` must come in empty, because tiles, sensors and accessories are
// appended to it.
QVariantMap MonitorCards::values(const MetricSnapshot& s, Lists& lists, const std::set<std::string>& ejecting,
                                 TemperatureUnit unit) {
    QVariantMap cards;

    QVariantMap cpu{{"loaded", s.cpu.has_value()}};
    if (s.cpu) {
        cpu["percent"] = qs(R::percentText(s.cpu->aggregate));
        cpu["user"] = qs(R::percentText(s.cpu->user));
        cpu["system"] = qs(R::percentText(s.cpu->system));
        cpu["idle"] = qs(R::percentText(s.cpu->idle));
        cpu["logical"] = qs(formatText(L10n::tr("st.cpu.logicalCores"), {s.cpu->logicalCount}));
        cpu["history"] = doubles(R::trimmedHistory(s.cpuHistory));
        // Tiles are keyed by place, counted from one: index 0 gives "01", index 9 gives "10", and
        // index 99 gives "100", as %02d pads but does not cut. Sixteen characters hold any int
        // with its sign and terminator.
        for (std::size_t i = 0; i < s.cpu->perLogical.size(); ++i) {
            char label[16];
            std::snprintf(label, sizeof label, "%02d", static_cast<int>(i + 1));
            const double usage = s.cpu->perLogical[i];
            lists.tiles.push_back(QVariantMap{{"key", QString::fromLatin1(label)},
                                              {"label", QString::fromLatin1(label)},
                                              {"percent", qs(R::percentText(usage))},
                                              {"usage", usage},
                                              {"color", qs(R::coreLoadColor(usage))}});
        }
    }
    // The thermal reading does not depend on the CPU sample, so it can be in the card while
    // "loaded" is still false.
    cpu["hasThermal"] = s.thermal.has_value();
    if (s.thermal) {
        cpu["thermalText"] = qs(R::thermalText(s.thermal->level));
        cpu["thermalColor"] = qs(R::thermalColor(s.thermal->level));
    }
    cards["cpu"] = cpu;

    QVariantMap memory{{"loaded", s.memory.has_value()}};
    if (s.memory) {
        const auto& m = *s.memory;
        // A total of zero gives a share of 0 instead of a division by zero. The casts make it a
        // floating-point division: 4 GB used of 16 GB gives 0.25.
        const double used = m.totalBytes == 0 ? 0.0 : double(m.usedBytes) / double(m.totalBytes);
        memory["percent"] = qs(R::percentText(used));
        memory["total"] = qs(R::byteText(m.totalBytes, true));
        memory["used"] = qs(R::byteText(m.usedBytes, true));
        memory["cached"] = qs(R::byteText(m.cachedBytes, true));
        memory["compressed"] = qs(R::byteText(m.compressedBytes, true));
        memory["swap"] = qs(R::byteText(m.swapUsedBytes, true));
        // A system that reports no pressure shows none: no bar and no level, and the memory page's figure
        // says it is unavailable.
        memory["hasPressure"] = m.pressureLevel.has_value();
        if (const auto level = m.pressureLevel) {
            memory["pressureLevel"] = *level;
            // Each level is a quarter of the bar: level 2 gives 0.5 and level 4 fills it. The
            // clamp keeps a level above 4 from overfilling it, so 5 gives 1.0 and not 1.25.
            memory["pressureValue"] = std::clamp(*level * 0.25, 0.0, 1.0);
            memory["pressureColor"] = qs(R::pressureBarColor(*level));
            memory["pressureText"] = qs(R::pressureText(*level));
            memory["pressureTint"] = qs(R::pressureTint(*level));
            memory["pressureFigure"] = QString::number(*level) + QStringLiteral("/4");
        } else {
            memory["pressureTint"] = QStringLiteral("textSecondary");
            memory["pressureFigure"] = qs(L10n::tr("common.unavailable"));
        }
        memory["swapTint"] = qs(R::swapTint(m.swapUsedBytes));
    }
    cards["memory"] = memory;

    QVariantMap gpu{{"loaded", s.gpu.has_value()}};
    if (s.gpu) {
        gpu["available"] = s.gpu->availability == GPUAvailability::available;
        // A figure the GPU does not report becomes an empty string, not a missing key: the page
        // can tell "loaded without this figure" from "not loaded", where the key is undefined.
        gpu["utilization"] = s.gpu->utilization ? qs(R::percentText(*s.gpu->utilization)) : QString();
        const auto mem = R::gpuMemoryText(*s.gpu);
        gpu["memory"] = mem ? qs(*mem) : QString();
        gpu["renderer"] = s.gpu->rendererName ? qs(*s.gpu->rendererName) : QString();
    }
    cards["gpu"] = gpu;

    // A sample with an empty volume list counts as loading too. Both volume lists then stay empty,
    // and show() clears their models.
    const bool diskLoaded = s.disk && !s.disk->volumes.empty();
    QVariantMap disk{{"loaded", diskLoaded}};
    if (diskLoaded) {
        const auto physical = s.disk->physicalVolumes();
        const auto images = s.disk->imageVolumes();
        // Disk images do not count towards the layout: three physical volumes and two images stay
        // in one column, and a fourth physical volume switches to two.
        disk["twoColumns"] = physical.size() >= 4;
        disk["imageCount"] = static_cast<int>(images.size());
        disk["imageHeading"] =
            qs(formatText(L10n::tr("mon.disk.imageHeading"), {static_cast<std::int64_t>(images.size())}));
        lists.volumes = volumeRows(physical, ejecting);
        lists.imageVolumes = volumeRows(images, ejecting);
    }
    cards["disk"] = disk;

    QVariantMap temperature{{"loaded", s.temperature.has_value()}};
    if (s.temperature) {
        // The loop below dereferences `celsius` without a test and so relies on this call leaving
        // out sensors that have no reading. The count and the columns come from the same filtered
        // list, so they match the rows shown.
        const auto readable = R::readableSensors(*s.temperature);
        for (const auto& r : readable)
            lists.sensors.push_back(QVariantMap{
                {"key", qs(r.id)}, {"name", qs(r.name)}, {"value", qs(Format::temperature(*r.celsius, unit))}});
        temperature["sensorCount"] = static_cast<int>(readable.size());
        temperature["columns"] = R::temperatureColumns(readable.size());
    }
    cards["temperature"] = temperature;

    QVariantMap network{{"loaded", s.network.has_value()}};
    if (s.network) {
        network["interfaceName"] = s.network->interfaceName ? qs(*s.network->interfaceName) : QString();
        network["downRate"] = qs(Format::rate(s.network->downloadRate));
        network["upRate"] = qs(Format::rate(s.network->uploadRate));
        network["download"] = qs(L10n::tr("st.download") + " " + Format::rate(s.network->downloadRate));
        network["upload"] = qs(L10n::tr("st.upload") + " " + Format::rate(s.network->uploadRate));
    }
    // The charts draw on the snapshot's own histories and not on the network sample, so they are
    // written even while the card is loading.
    network["history"] = doubles(R::trimmedHistory(s.networkDownHistory));
    network["top"] = R::cardChartTop(s.networkDownHistory);
    network["downHistory"] = doubles(s.networkDownHistory);
    network["upHistory"] = doubles(s.networkUpHistory);
    // Download and upload each get a top from their own history, so a small upload curve is not
    // flattened by a large download.
    network["downTop"] = R::tileChartTop(s.networkDownHistory);
    network["upTop"] = R::tileChartTop(s.networkUpHistory);
    cards["network"] = network;

    // No sample and a sample that reports no battery look the same to the page: "available" is
    // false and the figures are left out.
    const bool hasBattery = s.battery && s.battery->isPresent;
    QVariantMap battery{{"available", hasBattery}};
    if (hasBattery) {
        battery["percent"] = qs(R::percentText(s.battery->level));
        battery["state"] = qs(L10n::tr(s.battery->isCharging ? "st.charging" : "st.onBattery"));
        battery["powerSource"] = qs(s.battery->powerSource);
        battery["cycles"] = s.battery->cycleCount
                                ? qs(L10n::tr("st.cycleCount") + " " + std::to_string(*s.battery->cycleCount))
                                : QString();
    }
    cards["battery"] = battery;

    // Accessories have no card of their own and go only into a list. A charge of 0 shows "0%",
    // while an unknown one shows an empty text.
    for (const auto& b : s.bluetooth)
        lists.accessories.push_back(
            QVariantMap{{"key", qs(b.id)},
                        {"name", qs(b.name)},
                        {"percent", b.batteryPercent ? QString::number(*b.batteryPercent) + QLatin1Char('%')
                                                     : QString()}});
    return cards;
}

// Brings the maps in line with `cards`, making a map the first time a name appears. Maps and keys
// are not removed afterwards, so bindings made to them stay attached.
void MonitorCards::publish(const QVariantMap& cards) {
    for (auto card = cards.begin(); card != cards.end(); ++card) {
        // For a new name, operator[] adds a null entry. `map` is a reference to it, so the
        // assignment below also stores the pointer in cardMaps_.
        auto*& map = cardMaps_[card.key()];
        if (!map) {
            // The parent map_ owns the card's map and deletes it; cardMaps_ holds plain pointers.
            // The ownership call keeps the QML garbage collector from deleting a map that C++
            // still uses.
            map = new QQmlPropertyMap(&map_);
            QQmlEngine::setObjectOwnership(map, QQmlEngine::CppOwnership);
            map_.insert(card.key(), QVariant::fromValue<QObject*>(map));
        }
        // Only a value that differs notifies; a value the card no longer has becomes undefined.
        const QVariantMap values = card.value().toMap();
        // keys() returns a copy, so inserting during the loop does not disturb it. When a battery
        // goes away, for example, its "percent" becomes undefined here while "available" is set to
        // false below.
        for (const auto& key : map->keys())
            if (!values.contains(key)) map->insert(key, QVariant());
        for (auto v = values.begin(); v != values.end(); ++v)
            map->insert(v.key(), v.value());
    }
}

// Returns a copy, so later ticks do not change it. Keys that publish() made undefined are still in
// it, with invalid values.
QVariantMap MonitorCards::card(const QString& name) const {
    const auto it = cardMaps_.find(name);
    if (it == cardMaps_.end()) return {};
    QVariantMap values;
    for (const auto& key : it->second->keys())
        values.insert(key, it->second->value(key));
    return values;
}

void MonitorCards::show(const MetricSnapshot& snapshot, bool perCore, const std::set<std::string>& ejecting,
                        TemperatureUnit unit) {
    Lists lists;
    // This has to come first: values() fills `lists`, which the calls below move into the models.
    publish(values(snapshot, lists, ejecting, unit));
    // The per-core tiles exist only while the per-core view is on: hidden, they would still follow every
    // tick.
    coreTiles_.setRows(perCore ? std::move(lists.tiles) : std::vector<QVariantMap>());
    // Rows are replaced even when their sample is missing: the list is then empty, so old volumes
    // or sensors do not stay on the page.
    volumes_.setRows(std::move(lists.volumes));
    imageVolumes_.setRows(std::move(lists.imageVolumes));
    sensors_.setRows(std::move(lists.sensors));
    accessories_.setRows(std::move(lists.accessories));
}

std::vector<QVariantMap> MonitorCards::volumeRows(const std::vector<DiskVolume>& volumes,
                                                  const std::set<std::string>& ejecting) {
    std::vector<QVariantMap> rows;
    for (const auto& v : volumes) {
        // The share is worked out once, so the bar's length, its text and its colour agree.
        const double share = R::usedShare(v);
        // The image test comes before the external one, so a volume that is both gets the "image"
        // badge, and one that is neither gets none. A missing read or write rate gives an empty
        // text, while a rate of zero is still shown.
        rows.push_back(QVariantMap{
            {"key", qs(v.id)},
            {"name", qs(v.name)},
            {"symbol", qs(R::volumeSymbol(v))},
            {"symbolColor", qs(R::volumeSymbolColor(v))},
            {"badge", v.isDiskImage  ? QStringLiteral("image")
                      : v.isExternal ? QStringLiteral("external")
                                     : QString()},
            {"ejectable", R::isEjectable(v)},
            {"ejecting", ejecting.contains(v.id)},
            {"share", share},
            {"shareText", qs(R::percentText(share))},
            {"barColor", qs(R::usageBarColor(share))},
            {"used", qs(R::byteText(v.usedBytes()))},
            {"total", qs(R::byteText(v.totalBytes))},
            {"read", v.readRate ? qs("↓ " + Format::rate(*v.readRate)) : QString()},
            {"write", v.writeRate ? qs("↑ " + Format::rate(*v.writeRate)) : QString()},
        });
    }
    return rows;
}

} // namespace nerul
