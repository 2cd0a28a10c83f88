// The rules of the status page and its detail pages by table: history trimming, the column click, which rows
// each table lists and in which order (the cut before or after the sort, ties in both directions, the
// search), the thresholds behind every colour, and the texts with their zero cases.

#include "App/Monitor/StatusPageRules.h"
#include "Core/SettingsKeys.h"
#include "Core/SettingsStore.h"

#include <QtTest>

using namespace nerul;
using namespace nerul::StatusPageRules;

namespace {

// Builds a row from the fields the process tables sort or search by; every other field of the
// record keeps its default. Memory is in MiB. Leaving out the path means a search can match that
// row by its name alone.
ProcessRecord proc(std::int32_t id, std::string name, double cpu, double mem, std::string path = {}) {
    ProcessRecord r;
    r.id = id;
    r.name = std::move(name);
    r.cpu = cpu;
    r.memoryMB = mem;
    r.path = std::move(path);
    return r;
}

// Reduces rows to their ids in the order given, so one comparison checks both which rows a table
// lists and how it orders them.
template <class T> std::vector<std::int32_t> ids(const std::vector<T>& rows) {
    std::vector<std::int32_t> out;
    for (const auto& r : rows)
        out.push_back(r.id);
    return out;
}

const Sort asc(const char* key) {
    return {key, SortDirection::ascending};
}
const Sort desc(const char* key) {
    return {key, SortDirection::descending};
}

// Decodes as UTF-8, so texts with "·", "↓" or "—" compare correctly with the QString literals and
// stay readable in a failure message.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// Each slot hands small hand-made records to the rules and compares the result, mostly with values
// on or just beside a limit. The settings store is the only state the slots share, so they can run
// alone or in another order.
class StatusPageRulesTest : public QObject {
    Q_OBJECT
    std::shared_ptr<SettingsStore> store_ = std::make_shared<SettingsStore>();

private slots:
    // Qt Test runs this once before the other slots. The language is pinned to English because
    // texts() compares exact wording.
    void initTestCase() {
        Settings::appLanguage.set(*store_, "en");
        SettingsStore::setStandard(store_);
    }

    void historyKeepsTheLastValuesOfTheRange() {
        // 31 values, one more than the short range holds. Each value equals its index, so the
        // first and last of the result tell which end was cut.
        std::vector<double> h(31);
        for (std::size_t i = 0; i < h.size(); ++i)
            h[i] = double(i);
        QCOMPARE(trimmedHistory({}).size(), 0u);
        QCOMPARE(trimmedHistory(std::vector<double>(h.begin() + 1, h.end())).size(), 30u); // 30: whole
        const auto cut = trimmedHistory(h);
        QCOMPARE(cut.size(), 30u);
        // The oldest value, 0, is the one dropped: 1 to 30 remain, still in order.
        QCOMPARE(cut.front(), 1.0);
        QCOMPARE(cut.back(), 30.0);
        // The same 31 values fit the medium range, so nothing is cut.
        QCOMPARE(trimmedHistory(h, HistoryRange::medium).size(), 31u);
        QCOMPARE(sampleCount(HistoryRange::long_), 300u);
        QCOMPARE(rawValue(HistoryRange::short_), std::string_view("short"));
    }

    void columnClicks() {
        // Twice on the active column returns to its direction; a new column always starts descending.
        QCOMPARE(clickColumn(desc("mem"), "mem"), asc("mem"));
        QCOMPARE(clickColumn(asc("mem"), "mem"), desc("mem"));
        QCOMPARE(clickColumn(asc("mem"), "name"), desc("name"));
        // The old column was already descending. The direction starts anew with the column and is
        // not flipped from the previous one.
        QCOMPARE(clickColumn(desc("cpu"), "total"), desc("total"));
        QCOMPARE(arrow(desc("mem"), "mem"), std::string("▼"));
        QCOMPARE(arrow(asc("mem"), "mem"), std::string("▲"));
        QCOMPARE(arrow(asc("mem"), "cpu"), std::string());
    }

    void statusTableCutsBeforeSorting() {
        std::vector<ProcessRecord> all;
        // Row i has id i + 1, CPU 300 - i and memory i, so name and memory order both run against
        // the order of the input. The cut keeps ids 1 to 60, named "p299" down to "p240". Sorting
        // before the cut would put "p000" first by name and id 300 first by memory.
        for (int i = 0; i < 300; ++i) // busiest first, names from "p299" down to "p000"
            all.push_back(proc(i + 1, QString("p%1").arg(299 - i, 3, 10, QChar('0')).toStdString(), 300.0 - i, i));
        const auto byName = statusRows(all, asc("name"));
        QCOMPARE(byName.size(), 60u);
        QCOMPARE(byName.front().name, std::string("p240")); // the 60 busiest, in name order
        QCOMPARE(byName.back().name, std::string("p299"));
        const auto byMem = statusRows(all, desc("mem"));
        QCOMPARE(byMem.front().id, 60);
        QCOMPARE(byMem.back().id, 1);
    }

    void statusTableKeepsTiesInBothDirections() {
        // Ids 1 and 2 tie on CPU, ids 2 and 3 on name once case is ignored. Tied rows keep their
        // input order in both directions, so descending is not simply ascending read backwards. A
        // case-sensitive order would put "Beta" before "alpha".
        const std::vector<ProcessRecord> all{proc(1, "alpha", 5, 1), proc(2, "Beta", 5, 2), proc(3, "beta", 9, 3)};
        QCOMPARE(ids(statusRows(all, asc("cpu"))), (std::vector<std::int32_t>{1, 2, 3}));
        QCOMPARE(ids(statusRows(all, desc("cpu"))), (std::vector<std::int32_t>{3, 1, 2}));
        QCOMPARE(ids(statusRows(all, asc("name"))), (std::vector<std::int32_t>{1, 2, 3}));
        QCOMPARE(ids(statusRows(all, desc("name"))), (std::vector<std::int32_t>{2, 3, 1}));
    }

    void processesPageSearchesSortsThenCuts() {
        // Id 2 matches "finder" only through its path and id 1 only through its name, both in
        // another case than the search text. They tie on CPU, and here descending does reverse
        // ties, unlike the status table.
        std::vector<ProcessRecord> all{proc(1, "Finder", 5, 10), proc(2, "helper", 5, 20, "/opt/FINDER/bin/helper"),
                                       proc(3, "other", 1, 30, "/usr/bin/other")};
        QCOMPARE(ids(processRows(all, "finder", desc("cpu"))), (std::vector<std::int32_t>{2, 1})); // ties reversed
        QCOMPARE(ids(processRows(all, "finder", asc("cpu"))), (std::vector<std::int32_t>{1, 2}));
        QCOMPARE(ids(processRows(all, "nothing", asc("cpu"))).size(), 0u);
        QCOMPARE(ids(processRows(all, "", desc("mem"))), (std::vector<std::int32_t>{3, 2, 1}));
        // Brings the list to 350 rows, with memory rising from 1000 to 1346 and ids from 100 to
        // 446. Cutting to 200 before the sort would leave the 3 first rows and 197 of these, so
        // the front would be id 296.
        for (int i = 0; i < 347; ++i)
            all.push_back(proc(100 + i, "x", 0, 1000.0 + i));
        const auto rows = processRows(all, "", desc("mem"));
        QCOMPARE(rows.size(), 200u);
        QCOMPARE(rows.front().id, 446); // the largest of all 350, not of the first 200
    }

    void memoryPageOrders() {
        // The two sizes after the path are the resident size and the footprint. Ids 2 and 3 have a
        // footprint of 300, which counts before their resident 100, so they tie on memory. Their
        // growth differs: 0 is a known value, while id 1 has none.
        ProcessMemoryRecord a{1, "Alpha", "/opt/zeta/alpha", 500, 0, std::nullopt, false, 0};
        ProcessMemoryRecord b{2, "beta", "", 100, 300, 0.0, false, 0};
        ProcessMemoryRecord c{3, "gamma", "", 100, 300, 2048.0, true, 0};
        const std::vector<ProcessMemoryRecord> all{a, b, c};
        QCOMPARE(memoryOf(a), 500u); // footprint 0: the resident size
        QCOMPARE(ids(memoryRows(all, "", desc("memory"))), (std::vector<std::int32_t>{1, 3, 2})); // ties reversed
        QCOMPARE(ids(memoryRows(all, "", asc("memory"))), (std::vector<std::int32_t>{2, 3, 1}));
        // No growth value comes after every value, 0 included.
        QCOMPARE(ids(memoryRows(all, "", desc("growth"))), (std::vector<std::int32_t>{3, 2, 1}));
        QCOMPARE(ids(memoryRows(all, "ALPHA", desc("memory"))), (std::vector<std::int32_t>{1}));
        QCOMPARE(ids(memoryRows(all, "zeta", desc("memory"))).size(), 0u); // the path is not searched
        std::vector<ProcessMemoryRecord> many;
        // Memory equals the id, as the footprint is 0. Sorting all 250 and then keeping 200 ends
        // at 51 descending and at 200 ascending; cutting first would end the descending list at 1.
        for (int i = 0; i < 250; ++i)
            many.push_back({i + 1, "p", "", std::uint64_t(i + 1), 0, std::nullopt, false, 0});
        QCOMPARE(memoryRows(many, "", desc("memory")).back().id, 51);
        QCOMPARE(memoryRows(many, "", asc("memory")).back().id, 200);
    }

    void networkPageActivityAndOrder_data() {
        QTest::addColumn<double>("down");
        QTest::addColumn<double>("up");
        QTest::addColumn<bool>("known");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<bool>("listed");
        // 0.5 + 0.5 is exactly 1.0 in floating point, so this row sits on the limit without
        // rounding, and the limit itself does not count as active.
        QTest::newRow("exactly 1 B/s, no total") << 0.5 << 0.5 << true << quint64(0) << false;
        QTest::newRow("1.1 B/s") << 1.1 << 0.0 << true << quint64(0) << true;
        QTest::newRow("idle with a total") << 0.0 << 0.0 << true << quint64(10) << true;
        QTest::newRow("unknown rates count as 0") << 50.0 << 50.0 << false << quint64(0) << false;
    }
    void networkPageActivityAndOrder() {
        QFETCH(double, down);
        QFETCH(double, up);
        QFETCH(bool, known);
        QFETCH(quint64, total);
        QFETCH(bool, listed);
        ProcessNetworkRecord r{7, "p", down, up, total, 0, known, 0};
        // The page must list exactly the processes that count as active, so both are held to the
        // same expectation.
        QCOMPARE(isNetworkActive(r), listed);
        QCOMPARE(networkRows({r}, "", desc("total")).size(), listed ? 1u : 0u);
    }

    void networkPageSortsByTotalNotRate() {
        // The fastest process has a small total and the one with the largest total is slow, so a
        // mix-up of the two columns changes the order. Ids 2 and 3 tie on the download rate, and
        // descending reverses them.
        const ProcessNetworkRecord fast{1, "fast", 9000, 0, 10, 0, true, 0};
        const ProcessNetworkRecord big{2, "big", 5, 0, 1'000'000, 0, true, 0};
        const ProcessNetworkRecord same{3, "same", 5, 0, 5, 0, true, 0};
        const std::vector<ProcessNetworkRecord> all{fast, big, same};
        QCOMPARE(ids(networkRows(all, "", desc("total"))), (std::vector<std::int32_t>{2, 1, 3}));
        QCOMPARE(ids(networkRows(all, "", asc("down"))), (std::vector<std::int32_t>{2, 3, 1}));
        QCOMPARE(ids(networkRows(all, "", desc("down"))), (std::vector<std::int32_t>{1, 3, 2}));
        QCOMPARE(ids(networkRows(all, "FA", desc("down"))), (std::vector<std::int32_t>{1}));
    }

    void connectionsSearch() {
        const std::vector<ProcessSocketConnection> all{{"TCP", "127.0.0.1:631", "*", "LISTEN"},
                                                       {"TCP", "10.0.0.2:5000", "1.2.3.4:443", "ESTABLISHED"},
                                                       {"UDP", "*:5353", "*", "-"}};
        QCOMPARE(filterConnections(all, "").size(), 3u);
        // The three searches each hit a different field: the state, the remote address, then the
        // protocol. Case is ignored, and an empty search keeps all rows.
        QCOMPARE(filterConnections(all, "listen").size(), 1u);
        QCOMPARE(filterConnections(all, "443").size(), 1u);
        QCOMPARE(filterConnections(all, "udp").size(), 1u);
        QCOMPARE(filterConnections(all, "none at all").size(), 0u);
    }

    void colourThresholds() {
        // A value exactly on a limit keeps the calmer colour: 0.65 is still "accent" and 0.651 is
        // "warning". The CPU, swap, usage and rate limits below work the same way, so changing >
        // to >= in a rule fails here.
        QCOMPARE(coreLoadColor(0.65), std::string("accent"));
        QCOMPARE(coreLoadColor(0.651), std::string("warning"));
        QCOMPARE(coreLoadColor(0.85), std::string("warning"));
        QCOMPARE(coreLoadColor(0.851), std::string("danger"));
        QCOMPARE(processCpuColor(15), std::string("textPrimary"));
        QCOMPARE(processCpuColor(50), std::string("warning"));
        QCOMPARE(processCpuColor(50.1), std::string("danger"));
        QCOMPARE(pressureBarColor(2), std::string("accent"));
        QCOMPARE(pressureBarColor(3), std::string("danger"));
        // The tint changes at the same level as the bar but has its own calm colour, "success"
        // instead of "accent".
        QCOMPARE(pressureTint(2), std::string("success"));
        QCOMPARE(pressureTint(3), std::string("danger"));
        QCOMPARE(swapTint(1ULL << 30), std::string("infoBlue"));
        QCOMPARE(swapTint((1ULL << 30) + 1), std::string("warning"));
        QCOMPARE(usageBarColor(0.9), std::string("accent"));
        QCOMPARE(usageBarColor(0.901), std::string("warning"));
        QCOMPARE(rateColor(1, true, "infoBlue"), std::string("textTertiary"));
        QCOMPARE(rateColor(1.01, true, "infoBlue"), std::string("infoBlue"));
        // An unknown rate stays grey however large its number is, here 99.
        QCOMPARE(rateColor(99, false, "success"), std::string("textTertiary"));
        QCOMPARE(protocolColor("TCP6"), std::string("infoBlue"));
        // The protocol is compared with its case, unlike in the search: lower-case "tcp" gets the
        // other colour.
        QCOMPARE(protocolColor("tcp"), std::string("warning"));
        QCOMPARE(remoteSymbol("*"), std::string("arrow.up.right.square"));
        QCOMPARE(remoteSymbol("1.2.3.4:443"), std::string("globe"));
        QCOMPARE(temperatureColumns(4), 2);
        QCOMPARE(temperatureColumns(5), 3);
        QCOMPARE(thermalColor(ThermalStateLevel::critical), std::string("danger"));
    }

    void texts() {
        // A process's memory is a memory size: MiB from the table, written in binary units.
        QCOMPARE(q(processMemoryText(0)), QString("0 KiB"));
        QCOMPARE(q(processMemoryText(1.0 / (2 * 1024 * 1024))), QString("0 KiB")); // below one byte
        QCOMPARE(q(processMemoryText(512)), QString("512 MiB"));
        QCOMPARE(q(processMemoryText(1536)), QString("1.5 GiB"));
        QCOMPARE(q(summaryLine("Safari", 412, "1.2 GB", 3.456)),
                 QString("Safari (PID: 412) · Memory: 1.2 GB · CPU: 3.5%"));
        // An unknown CPU value drops its whole part, separator included, whereas a known 0.0 is
        // written out as "0.0%".
        QCOMPARE(q(summaryLine("Safari", 412, "1.2 GB", std::nullopt)),
                 QString("Safari (PID: 412) · Memory: 1.2 GB"));
        QCOMPARE(q(summaryLine("x", 1, "0 KB", 0.0)), QString("x (PID: 1) · Memory: 0 KB · CPU: 0.0%"));
        QCOMPARE(q(copyPidLabel(412)), QString("Copy PID (412)"));
        QCOMPARE(q(growthText(std::nullopt)), QString("—"));
        // Growth is stored in bytes per minute and shown per second: 122880 / 60 = 2048 bytes,
        // which is 2.0 KiB.
        QCOMPARE(q(growthText(120.0 * 1024)), QString("2.0 KiB/s")); // a memory rate
        // The flag picks the units: 3,400,000 bytes are 3.4 MB in steps of 1000 and 3.2 MiB in
        // steps of 1024.
        QCOMPARE(q(byteText(3'400'000)), QString("3.4 MB"));
        QCOMPARE(q(byteText(3'400'000, true)), QString("3.2 MiB"));
        QCOMPARE(q(byteText(0, true)), QString("0 KiB"));
        QCOMPARE(q(connectionsTrafficLine({1, "p", 0, 0, 0, 0, false, 0})),
                 QString("↓ 0 B/s  ↑ 0 B/s  (Total: 0 KiB)"));
        QCOMPARE(q(pressureText(2)), QString("Pressure 2/4"));
        // No processes and no memory sample give no status at all, not a text with a zero.
        QVERIFY(!processesStatus(0));
        QCOMPARE(q(*processesStatus(1)), QString("1 processes"));
        QVERIFY(!memoryStatus(std::nullopt));
        MemorySample m;
        QCOMPARE(q(*memoryStatus(m)), QString("0% · 0 KiB")); // no total: no division
        QCOMPARE(q(*networkStatus(NetworkSample{1.5 * 1048576, 35 * 1024, std::nullopt})),
                 QString("↓ 1.5 MiB/s ↑ 35.0 KiB/s"));
        GPUSample gpu;
        // Without a total there is no text. With a total alone only the total is written; a used
        // amount of 0 is a known value and adds "0 KiB / ".
        QVERIFY(!gpuMemoryText(gpu));
        gpu.memoryTotal = 2'000'000'000;
        QCOMPARE(q(*gpuMemoryText(gpu)), QString("1.86 GiB")); // graphics memory is memory too
        gpu.memoryUsed = 0;
        QCOMPARE(q(*gpuMemoryText(gpu)), QString("0 KiB / 1.86 GiB"));
    }

    void diskVolumes() {
        // One volume is changed step by step, so each check builds on the fields set before it.
        // The first share comes from (1000 - 400) / 1000 = 0.6.
        DiskVolume v;
        v.totalBytes = 1000;
        v.availableBytes = 400;
        v.usedBytesOverride = 0; // an override of 0 falls back
        QCOMPARE(usedShare(v), 0.6);
        // More available than the total gives a share of 0, not a negative one.
        v.availableBytes = 5000;
        QCOMPARE(usedShare(v), 0.0);
        v.totalBytes = 0;
        QCOMPARE(usedShare(v), 0.0);
        QCOMPARE(volumeSymbol(v), std::string("internaldrive"));
        QVERIFY(!isEjectable(v));
        v.isRemovable = true;
        QVERIFY(isEjectable(v));
        // Being removable makes a volume ejectable but does not change its symbol.
        QCOMPARE(volumeSymbol(v), std::string("internaldrive"));
        v.isExternal = true;
        QCOMPARE(volumeSymbol(v) + volumeSymbolColor(v), std::string("externaldriveorange"));
        // The volume is still marked external here, so a disk image takes precedence in both
        // symbol and colour. Joining the two strings checks both at once.
        v.isDiskImage = true;
        QCOMPARE(volumeSymbol(v) + volumeSymbolColor(v), std::string("discinfoBlue"));
    }

    void sensorsAndChartTops() {
        TemperatureSample s;
        s.sensors = {{40.0, "a", "A", SensorAvailability::available},
                     {std::nullopt, "b", "B", SensorAvailability::available},
                     {50.0, "c", "C", SensorAvailability::permissionDenied}};
        // A sensor needs both a value and availability: "b" has no value, and "c" has 50.0 but
        // permission is denied, which leaves "a".
        QCOMPARE(readableSensors(s).size(), 1u);
        QCOMPARE(cardChartTop({}), 1.0);
        // The card falls back to 1 only for an empty history, and all zeros give a top of 0. The
        // tile's top has a floor of 1 instead, so 0.2 gives 1 and 700 gives 700.
        QCOMPARE(cardChartTop({0.0, 0.0}), 0.0);
        QCOMPARE(tileChartTop({0.2}), 1.0);
        QCOMPARE(tileChartTop({0.2, 700.0}), 700.0);
    }
};

// Runs with a core application and no display, which is enough because the rules return colours
// and symbols as plain names. The moc output is included below because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(StatusPageRulesTest)
#include "tst_StatusPageRules.moc"
