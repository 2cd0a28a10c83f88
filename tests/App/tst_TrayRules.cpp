// The tray's display rules by table: status cells per metric and their fallbacks, cell widths and
// separators, the context menu's figures and fallbacks, the drop-down tiles and their thresholds.

#include "Core/SettingsStore.h"
#include "Core/SettingsKeys.h"
#include "App/Tray/TrayRules.h"
#include "Monitor/TemperatureProvider.h"
#include "DiskVolumeFixture.h"
#include "EnglishStore.h"

#include <QLineF>
#include <QScopeGuard>
#include <QtTest>

#include <limits>

using namespace nerul;
using namespace nerul::test;
using namespace nerul::TrayRules;

namespace {

// The state before the first reading: every group is absent, which is not the same as a group that
// is present with zeros.
MetricSnapshot empty() {
    MetricSnapshot s;
    return s;
}

MetricSnapshot withDisk(DiskVolume v) {
    MetricSnapshot s;
    s.disk = DiskSample{{std::move(v)}};
    return s;
}

// Joins cells as "label:value", with "|" between them, so a table row can hold the whole result as
// one string. A rate cell has its upload in the label and its download in the value, hence
// "↑0B:↓0B". No cells give an empty string.
std::string cellsText(const std::vector<Cell>& cells) {
    std::string out;
    for (const auto& c : cells)
        out += (out.empty() ? "" : "|") + c.label + ":" + c.value;
    return out;
}

// Searches the top level only and returns the first match. The pointer refers into `menu`, so the
// vector must outlive it and stay unchanged.
const MenuEntry* find(const std::vector<MenuEntry>& menu, const std::string& text) {
    for (const auto& e : menu)
        if (e.text == text) return &e;
    return nullptr;
}

// A null entry and an entry without children both give an empty list.
QStringList texts(const MenuEntry* e) {
    QStringList out;
    if (e)
        for (const auto& c : e->children)
            out << QString::fromStdString(c.text);
    return out;
}

} // namespace

// The rules are plain functions of a snapshot and a little state, so each test builds its input,
// calls one rule and compares the result. The language store is all that the tests share, and the
// one test that changes it restores English.
class TrayRulesTest : public QObject {
    Q_OBJECT
    test::EnglishStore language_;

private slots:
    // The case number selects values in statusCells(), and its meaning depends on the metric: 0 is
    // the usual reading, 1 and 2 are variations, and 99 leaves the CPU out. An empty expectation
    // means that the metric gives no cell at all.
    void statusCells_data() {
        QTest::addColumn<int>("metric");
        QTest::addColumn<int>("snapshotCase");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("badge"); ///< the figure of the item's square picture
        using M = MenuBarMetric;
        // 0.125 is exact in binary, so this really is 12.5 and tests the half itself.
        QTest::newRow("cpu rounds half up") << int(M::cpu) << 0 << "CPU:13%"
                                            << "13";
        QTest::newRow("cpu rounds down") << int(M::cpu) << 1 << "CPU:12%"
                                         << "12";
        QTest::newRow("cpu absent") << int(M::cpu) << 99 << ""
                                    << "";
        QTest::newRow("memory") << int(M::memory) << 0 << "MEM:25%"
                                << "25";
        // Without a total there is no percentage to divide out, so the cell is left away instead
        // of reading 0%.
        QTest::newRow("memory total 0") << int(M::memory) << 1 << ""
                                        << "";
        // 0.999 would round to 100, which would call the battery full too early, so the figure is
        // cut to 99.
        QTest::newRow("battery truncates") << int(M::battery) << 0 << "BAT:99%"
                                           << "99";
        // The charging sign takes the place of the label and leaves the value as it is.
        QTest::newRow("battery charging") << int(M::battery) << 1 << "⚡:50%"
                                          << "50";
        QTest::newRow("no battery") << int(M::battery) << 2 << ""
                                    << "";
        // The first sensor has no value and is passed over. The second reads 45.5, which rounds up
        // to 46.
        QTest::newRow("temperature first valued sensor") << int(M::temperature) << 0 << "TMP:46°"
                                                         << "46";
        QTest::newRow("temperature no value") << int(M::temperature) << 1 << ""
                                              << "";
        // Unlike temperature, the fan cell does not look further: the second fan reports 1000, yet
        // the silent first one means no cell.
        QTest::newRow("fan first without rpm") << int(M::fan) << 1 << ""
                                               << "";
        QTest::newRow("fan") << int(M::fan) << 0 << "RPM:2346"
                             << "2346";
        QTest::newRow("network zero") << int(M::network) << 0 << "↑0B:↓0B"
                                      << "0B";
        // 3072.9 bytes are just over 3 x 1024 and read "3K", while 512 stays in bytes. The square
        // picture has room for one figure, and that is the download.
        QTest::newRow("network 3K down") << int(M::network) << 1 << "↑512B:↓3K"
                                         << "3K";
        QTest::newRow("gpu available") << int(M::gpu) << 0 << "GPU:42%"
                                       << "42";
        // The sample holds a utilization of 0.42 here as well, so it is the availability that
        // suppresses the cell.
        QTest::newRow("gpu unsupported") << int(M::gpu) << 1 << ""
                                         << "";
        QTest::newRow("off") << int(M::off) << 0 << ""
                             << "";
    }

    void statusCells() {
        QFETCH(int, metric);
        QFETCH(int, snapshotCase);
        QFETCH(QString, expected);
        QFETCH(QString, badge);
        MetricSnapshot s;
        // All other groups are filled in for every row. Only the requested metric is passed to
        // makeItems, so they cannot show up in the result.
        if (snapshotCase != 99) {
            s.cpu = CPUSample{};
            s.cpu->aggregate = snapshotCase == 0 ? 0.125 : 0.124;
        }
        s.memory = MemorySample{};
        s.memory->totalBytes = snapshotCase == 1 ? 0 : 400;
        s.memory->usedBytes = 100;
        s.battery = BatterySample{};
        s.battery->isPresent = snapshotCase != 2;
        s.battery->level = snapshotCase == 0 ? 0.999 : 0.5;
        s.battery->isCharging = snapshotCase == 1;
        s.temperature = TemperatureSample{};
        // The leading sensor without a value is there in every case, to show that it does not hide
        // the next one.
        s.temperature->sensors = {{std::nullopt, "a", "A"},
                                  {snapshotCase == 0 ? std::optional(45.5) : std::nullopt, "b", "B"}};
        s.fan = FanSample{};
        s.fan->fans = {{"f0", snapshotCase == 0 ? std::optional(2345.6) : std::nullopt}, {"f1", 1000.0}};
        s.network = NetworkSample{snapshotCase == 0 ? 0.0 : 3072.9, snapshotCase == 0 ? 0.0 : 512.0, {}};
        s.gpu = GPUSample{};
        s.gpu->availability = snapshotCase == 0 ? GPUAvailability::available : GPUAvailability::unsupported;
        s.gpu->utilization = 0.42;
        const auto cells = makeItems({MenuBarMetric(metric)}, s);
        QCOMPARE(QString::fromStdString(cellsText(cells)), expected);
        QCOMPARE(QString::fromStdString(badgeText(cells)), badge);
    }

    // A progress of -1 stands for none, because a table column cannot hold an optional here. The
    // test turns any negative number back into an empty one.
    void diskCell_data() {
        QTest::addColumn<int>("volumeCase");
        QTest::addColumn<qint64>("running");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("expected");
        // The third argument of volume() is a used size that overrides the computed one. At 0 it
        // is ignored, so 500 - 120 = 380 of 500 gives 76%.
        QTest::newRow("override 0 ignored") << 0 << 0LL << -1.0 << "DISK:76%";
        // Used space would be 500 - 600 = -100, which is held at zero.
        QTest::newRow("available above total") << 1 << 0LL << -1.0 << "DISK:0%";
        // A disk without a size keeps its cell and reads 0%, whereas memory with a total of 0
        // loses its cell.
        QTest::newRow("total 0") << 2 << 0LL << -1.0 << "DISK:0%";
        // Used / (used + available), as df counts it, never above 100 %.
        QTest::newRow("override above total") << 3 << 0LL << -1.0 << "DISK:90%";
        // The scan takes over the cell only when it is running and has a progress. The two rows
        // below each lack one of these and fall back to the usage. 42.5 rounds up to 43.
        QTest::newRow("analyzing") << 0 << 1LL << 0.425 << "SCAN:43%";
        QTest::newRow("analyzing without progress") << 0 << 1LL << -1.0 << "DISK:76%";
        QTest::newRow("progress but not running") << 0 << 0LL << 0.425 << "DISK:76%";
    }

    void diskCell() {
        QFETCH(int, volumeCase);
        QFETCH(qint64, running);
        QFETCH(double, progress);
        QFETCH(QString, expected);
        const DiskVolume v = volumeCase == 0   ? volume(500, 120, 0)
                             : volumeCase == 1 ? volume(500, 600)
                             : volumeCase == 2 ? volume(0, 0)
                                               : volume(500, 100, 900);
        AnalyzeActivity a{running, progress < 0 ? std::nullopt : std::optional(progress)};
        QCOMPARE(QString::fromStdString(cellsText(makeItems({MenuBarMetric::disk}, withDisk(v), a))),
                 expected);
    }

    void diskCellNamesAnyDiskInTheLanguage() {
        // Any start-up disk, rotating or not, is a disk: the word comes from the language's table.
        const auto v = withDisk(volume(500, 120, 0));
        // The store is shared by the whole class, so English is put back even if a comparison
        // fails halfway through.
        const auto english = qScopeGuard([this] { Settings::appLanguage.set(*language_, "en"); });
        for (auto [language, label] : {std::pair{"en", "DISK"}, {"zh-Hans", "磁盘"}, {"de", "DISK"}}) {
            // Set before makeItems, which puts the finished word into the cell. Cells made earlier
            // would keep the old language.
            Settings::appLanguage.set(*language_, language);
            const auto cells = makeItems({MenuBarMetric::disk}, v);
            QCOMPARE(QString::fromStdString(cells.at(0).label), QString::fromUtf8(label));
            // labelText joins the label and the value with a space, as in "DISK 76%".
            QCOMPARE(QString::fromStdString(labelText(cells)), QString::fromUtf8(label) + " 76%");
        }
    }

    void cellsKeepOrderAndRepeatAndSurviveNonFinite() {
        MetricSnapshot s;
        s.cpu = CPUSample{};
        // Converting a NaN to an integer is undefined in C++, so the rule has to catch it before
        // it formats a percentage.
        s.cpu->aggregate = std::numeric_limits<double>::quiet_NaN();
        // Download comes first, so the infinite rate is the download and -5 the upload. The
        // negative one must read "0B".
        s.network = NetworkSample{std::numeric_limits<double>::infinity(), -5, {}};
        const auto cells = makeItems(
            {MenuBarMetric::network, MenuBarMetric::cpu, MenuBarMetric::battery, MenuBarMetric::cpu}, s);
        // Four metrics are asked for and three cells come back: the battery has no reading and
        // drops out without leaving a gap, while the repeated CPU is kept twice.
        QCOMPARE(cells.size(), 3u);
        QCOMPARE(cells[0].kind, Cell::Kind::dualRate);
        QCOMPARE(cells[1].value, std::string("0%"));
        QCOMPARE(cells[0].label, std::string("↑0B"));
        QVERIFY(makeItems({}, s).empty());
        QVERIFY(makeItems({MenuBarMetric::battery}, empty()).empty());
    }

    void widthsAndSeparators() {
        const std::vector<Cell> one{{Cell::Kind::standard, "CPU", "1%", 28}};
        // The cell's 28 plus a margin of 3 on either side makes 34. No cells need no margins
        // either, so the empty list gives 0 and not 6.
        QCOMPARE(requiredWidth(one), 34.0);
        QVERIFY(requiredWidth({}) == 0);
        // Fixed heights instead of measured fonts keep the results the same on every machine. The
        // first two, with a gap of 0.5, make up the block of 21.5 used below.
        const LineHeights lines{12, 9, 10};
        // Separators stand between cells, so a single cell has none.
        QVERIFY(layoutCells(one, 22, false, lines).separators.empty());

        const std::vector<Cell> three{{Cell::Kind::standard, "CPU", "1%", 28},
                                      {Cell::Kind::standard, "", "2%", 28},
                                      {Cell::Kind::dualRate, "↑0B", "↓0B", 44}};
        // 3 + 28 + 7 + 28 + 7 + 44 + 3 = 120: the cells, a gap of 7 between neighbours and the two
        // margins.
        QCOMPARE(requiredWidth(three), 120.0);
        const auto regular = layoutCells(three, 22, false, lines);
        QCOMPARE(regular.separators.size(), 2u);
        // x = 3: round(3 + 28 + 3.5) − 0.25; x = 38: round(38 + 28 + 3.5) − 0.25.
        QCOMPARE(regular.separators[0].x1(), 34.75);
        // Halves round up before the quarter is taken off: 34.5 becomes 35 and gives 34.75, 69.5
        // becomes 70 and gives 69.75.
        QCOMPARE(regular.separators[1].x1(), 69.75);
        // Block 12 + 0.5 + 9 = 21.5: the separator is 19.5 high and centred.
        QCOMPARE(regular.separators[0].length(), 19.5);
        // Centred in the view of 22: (22 - 19.5) / 2 = 1.25.
        QCOMPARE(regular.separators[0].y1(), 1.25);
        // The cell without label draws its value at its neighbour's height and no label.
        QCOMPARE(regular.texts[0].rect.y(), regular.texts[2].rect.y());
        QCOMPARE(regular.texts.size(), 5u); // value+label, value, two rate lines
        // The third cell begins at 73, and its rate lines start 3 further in, at 76. They are
        // aligned to the left instead of being centred like a figure.
        QCOMPARE(regular.texts[3].rect.x(), 3 + 28 + 7 + 28 + 7 + 3.0);
        QVERIFY(!regular.texts[3].centred);

        const auto compact = layoutCells(three, 22, true, lines);
        QCOMPARE(compact.texts.size(), 3u); // values only; the network cell shows its download line
        // A rate cell keeps its download in the value, so showing values only drops the upload.
        QCOMPARE(compact.texts[2].text, std::string("↓0B"));
        QCOMPARE(compact.separators[0].length(), 11.0); // never below 11
        // Centring 19.5 in a view of 8 would give a negative top, so the position is held at 0.
        const auto tall = layoutCells(three, 8, false, lines);
        QCOMPARE(tall.separators[0].y1(), 0.0); // a block taller than the view starts at the top

        // The scale is the first height over the second, 11 / 22 = 0.5, and never enlarges: 40
        // over 22 stays at 1. A first height of 0 gives 1 as well, since a scale of 0 would make
        // the text vanish.
        QCOMPARE(fontScale(11, 22), 0.5);
        QCOMPARE(fontScale(40, 22), 1.0);
        QCOMPARE(fontScale(0, 22), 1.0);
    }

    // Colours are ARGB with the alpha in the top byte, so 0x99 is white at 60% and 0x85 black at
    // about 52%. The automatic theme chooses between them by the second argument.
    void colours() {
        QCOMPARE(cellColours(MenuBarTheme::automatic, true, 0).secondary, 0x99FFFFFFu);
        QCOMPARE(cellColours(MenuBarTheme::automatic, false, 0).secondary, 0x85000000u);
        // The accent is passed as plain RGB, so the rule has to add the opaque 0xFF on top.
        QCOMPARE(cellColours(MenuBarTheme::accent, false, 0x3366CC).primary, 0xFF3366CCu);
        // The white theme does not turn the separator white: with false as the second argument it
        // is still a translucent black.
        QCOMPARE(cellColours(MenuBarTheme::white, false, 0).separator, 0x29000000u);
    }

    void menuBeforeFirstSnapshot() {
        const auto menu = contextMenu(empty(), {});
        // No entry is left out for lack of readings. Missing data shows up inside the submenus, so
        // positions in the menu stay put.
        QCOMPARE(menu.size(), 18u);
        QCOMPARE(menu[0].kind, MenuEntry::Kind::heading);
        for (const char* title : {"CPU", "Memory", "Disks", "Temp", "Top Processes"})
            QCOMPARE(texts(find(menu, title)), QStringList{"Unavailable"});
        // Battery and fan have wordings of their own, as a machine may simply not have them.
        QCOMPARE(texts(find(menu, "Battery")), QStringList{"Battery not present"});
        QCOMPARE(texts(find(menu, "Fan")), QStringList{"No fan sensors exposed"});
        QCOMPARE(texts(find(menu, "Privacy")).size(), 1);
        QCOMPARE(menu.back().action, std::string("quit"));
        QCOMPARE(menu.back().shortcut, std::string("Ctrl+Q"));
        QVERIFY(!find(menu, "Battery Care")->checked);
        // While Ctrl+Q only hides the window, the quit item shows the key that quits.
        TrayRules::MenuState hiding;
        // The entry has to name a key that really quits, so the shortcut depends on the state
        // passed in and not on the snapshot.
        hiding.quitKeyHides = true;
        QCOMPARE(contextMenu(empty(), hiding).back().shortcut, std::string("Ctrl+Alt+Q"));
    }

    void menuFigures() {
        MetricSnapshot s;
        s.cpu = CPUSample{};
        s.cpu->aggregate = 0.374;
        s.cpu->logicalCount = 8;
        s.cpu->activeCount = 6;
        // The id and the name both come from the current size, giving p0 to p6. There are two more
        // than the menu lists, and the first two are tied to show that a tie keeps its order.
        for (double c : {50.0, 50.0, 40.0, 30.0, 20.0, 10.0, 5.0})
            s.processes.push_back(
                {static_cast<int>(s.processes.size()), "p" + std::to_string(s.processes.size()), c});
        // The second disk has no size, which must give 0% without a division by zero. Its last
        // argument makes it the one shown with the plug.
        s.disk = DiskSample{{volume(1'000'000'000, 500'000'000), volume(0, 0, {}, true)}};
        s.battery = BatterySample{0.5, true, true, "AC", {}, {}};
        s.temperature = TemperatureSample{};
        // The second sensor has a value but is marked unavailable, so it must not be listed. The
        // first rounds from 44.5 to 45.
        s.temperature->sensors = {{44.5, "a", "Core"}, {50.0, "b", "Off", SensorAvailability::unavailable}};
        s.fan = FanSample{};
        // A fan without a speed is not the same as no fan: the submenu stays empty instead of
        // saying that no sensors are exposed.
        s.fan->fans = {{"Fan 0", std::nullopt}};
        // Every memory figure in binary units, as the pages show them; nothing there reads in KB or GB.
        s.memory = MemorySample{25'275'000'000, 780'140'544, 9'730'000'000, 0, 0, 1};
        const auto menu = contextMenu(s, {true, KeepAwakeMode::whileActive, false, false});
        // Divided by 1024 at each step, 780'140'544 is exactly 744 MiB and 25'275'000'000 is 23.54
        // GiB. Their quotient is 3.09%, shown as 3%. In decimal units the total would read 25.28
        // instead.
        QCOMPARE(texts(find(menu, "Memory")),
                 (QStringList{"Used 3%", "Physical 23.54 GiB", "Used 744 MiB", "Cached 9.06 GiB",
                              "Compressed 0 KiB", "Swap 0 KiB"}));
        // User, system and idle were never set in the sample and read 0%. They are not derived
        // from the aggregate.
        QCOMPARE(texts(find(menu, "CPU")), (QStringList{"Aggregate 37%", "User 0%", "System 0%", "Idle 0%",
                                                        "8 logical processors", "6 active"}));
        QCOMPARE(texts(find(menu, "Top Processes")),
                 (QStringList{"p0 — 50.0%", "p1 — 50.0%", "p2 — 40.0%", "p3 — 30.0%", "p4 — 20.0%"}));
        const auto disks = texts(find(menu, "Disks"));
        // Only the start and the end are compared, which leaves the wording of the sizes between
        // them open.
        QVERIFY(disks[0].startsWith("💾 Root  ") && disks[0].endsWith("(50%)"));
        QCOMPARE(disks[1], QStringLiteral("🔌 Root  0 KB/0 KB  (0%)"));
        QCOMPARE(texts(find(menu, "Battery")), (QStringList{"50%", "Charging"}));
        QCOMPARE(texts(find(menu, "Temp")), QStringList{"Core: 45°C"});
        QVERIFY(texts(find(menu, "Fan")).isEmpty()); // fans exist but none reports
        QVERIFY(find(menu, "Battery Care")->checked);
        const auto* keep = find(menu, "Keep Screen On");
        QCOMPARE(keep->children.size(), 4u);
        // The modes exclude each other, so exactly the entry whose action names the current mode
        // may be checked.
        for (const auto& item : keep->children)
            QCOMPARE(item.checked, item.action == "keepAwake:whileActive");
    }

    // The tile number is the position in the list that tiles() returns: 0 CPU, 1 GPU, 2 memory, 3
    // disk, 5 battery, 6 fans, 7 thermal. Number 4, the network tile, is tested in tileDetails().
    // A "-" in the badge field stands for no badge.
    void tiles_data() {
        QTest::addColumn<int>("tile");
        QTest::addColumn<int>("snapshotCase");
        QTest::addColumn<QString>("expected"); // badge|value|side|bar|left|right|tint
        // Nothing read, nothing shown: no default core count, level, name or temperature.
        QTest::newRow("cpu empty") << 0 << 0 << "-|—||0|||cyan";
        QTest::newRow("cpu sample") << 0 << 1 << "52°C|37%|10 cores|0.374|U: 20%|S: 17%|cyan";
        QTest::newRow("gpu empty") << 1 << 0 << "-|—||0|GPU engine|Unavailable|electricPurple";
        // The sample's renderer name has the maker in front, and the badge drops it to save room.
        QTest::newRow("gpu named") << 1 << 1 << "M3 Max|42%||0.42|GPU engine|Ready|electricPurple";
        QTest::newRow("memory empty") << 2 << 0 << "-|0%||0|0 KiB|0 KiB cached|electricPurple";
        QTest::newRow("memory level 4")
            << 2 << 1 << "Pressure 4/4|50%|2 KiB|0.5|1 KiB|0 KiB cached|electricPurple";
        QTest::newRow("disk empty") << 3 << 0 << "-|—||0|||amberGold";
        QTest::newRow("disk 500 GB") << 3 << 1 << "120 GB free|76%|Root|0.76|380 GB|500 GB|amberGold";
        QTest::newRow("battery empty") << 5 << 0 << "No battery|—||0|||cyan";
        // Three rows settle the tint: 19% is red on its own, the same 19% turns green while
        // charging, and 51% on battery has the normal colour. Charging therefore outranks a low
        // level.
        QTest::newRow("battery low") << 5 << 1 << "AC Power|19%||0.19|Battery healthy|19% left|danger";
        QTest::newRow("battery charging") << 5 << 2 << "Charging|19%||0.19|Fast charging|19% left|emerald";
        QTest::newRow("battery on battery") << 5 << 3 << "On Battery|51%||0.51|Battery healthy|51% left|cyan";
        QTest::newRow("fans empty") << 6 << 0 << "-|—||0|No fan sensors exposed||cyan";
        // The bar is the speed over the maximum, 2345.9 / 5800 = 0.404466, and does not start at
        // the minimum. The value is cut and not rounded.
        QTest::newRow("fan 2345.9") << 6 << 1 << "1 fan|2345||0.404466|Smart cooling|1200-5800|cyan";
        // A maximum of 800 is raised to 1000 and a missing minimum counts as 0. The speed lies
        // above that range, so the bar stops at 1.
        QTest::newRow("fan small max") << 6 << 2 << "1 fan|2345||1|Smart cooling|0-1000|cyan";
        QTest::newRow("thermal empty") << 7 << 0 << "-|—||0|No sensors exposed||textTertiary";
        // The bar is the peak over 100. Exactly 80 is still warm and 80.1 is hot, though both read
        // "80°C": the level is decided on the unrounded value.
        QTest::newRow("thermal 80 warm") << 7 << 1 << "Warm|80°C||0.8|Peak core temp|2 sensors|amberGold";
        QTest::newRow("thermal 80.1 hot") << 7 << 2 << "High load|80°C||0.801|Peak core temp|2 sensors|danger";
        QTest::newRow("thermal 65 cool") << 7 << 3 << "Cool|65°C||0.65|Peak core temp|2 sensors|emerald";
        // 120 would fill the bar to 1.2, so it is capped at 1.
        QTest::newRow("thermal 120 full") << 7 << 4 << "High load|120°C||1|Peak core temp|2 sensors|danger";
    }

    void tiles() {
        QFETCH(int, tile);
        QFETCH(int, snapshotCase);
        QFETCH(QString, expected);
        MetricSnapshot s;
        // Case 0 leaves the snapshot untouched, which is what all the "empty" rows rely on.
        if (snapshotCase > 0) {
            s.cpu = CPUSample{};
            s.cpu->aggregate = 0.374;
            s.cpu->user = 0.2;
            s.cpu->system = 0.174;
            s.cpu->logicalCount = 10;
            s.gpu = GPUSample{};
            s.gpu->availability = GPUAvailability::available;
            s.gpu->rendererName = "Apple M3 Max";
            s.gpu->utilization = 0.42;
            s.memory = MemorySample{2048, 1024, 0, 0, 0, 4};
            s.disk = DiskSample{{volume(500'000'000'000, 120'000'000'000, 0)}};
            // The case numbers are reused by every tile: 2 means charging for the battery and a
            // small maximum for the fan, 3 means running on battery for one and 65 degrees for
            // thermal.
            const double level = snapshotCase == 3 ? 0.51 : 0.19;
            s.battery =
                BatterySample{level, snapshotCase == 2, true, snapshotCase == 3 ? "Battery" : "AC", {}, {}};
            FanReading fan{"f", 2345.9, 1200.0,
                           snapshotCase == 2 ? std::optional(800.0) : std::optional(5800.0)};
            if (snapshotCase == 2) fan.minRPM.reset();
            s.fan = FanSample{{fan}};
            // Indexed by the case. The limit of 4 keeps the lookup inside the array, and entry 0
            // is a filler that this branch never reads.
            const double peak = std::array{0.0, 80.0, 80.1, 65.0, 120.0}[std::min(snapshotCase, 4)];
            s.temperature = TemperatureSample{};
            // The peak comes second and is higher than 52.4 in every case, so a tile that took the
            // first sensor would fail.
            s.temperature->sensors = {{52.4, "a", "A"}, {peak, "b", "B"}};
            // The CPU tile takes the first sensor that has a value, so one without a value is put
            // in front of it.
            if (tile == 0) s.temperature->sensors = {{std::nullopt, "x", "X"}, {52.4, "a", "A"}};
        }
        const auto t = TrayRules::tiles(s, {}).at(static_cast<std::size_t>(tile));
        // Flattens the tile in the order given at the "expected" column. QString::number keeps six
        // significant digits, which is why the fan's bar is written as 0.404466.
        const QString got = QStringList{QString::fromStdString(t.badge.value_or("-")),
                                        QString::fromStdString(t.value),
                                        QString::fromStdString(t.side),
                                        QString::number(t.bar),
                                        QString::fromStdString(t.detailLeft),
                                        QString::fromStdString(t.detailRight),
                                        toneName(t.tint)}
                                .join('|');
        QCOMPARE(got, expected);
    }

    void placeholderSensorsAreNoSensors() {
        // Where the machine reports no temperature, the sample carries placeholders; they are not sensors.
        MetricSnapshot s;
        // The list of sensors is not empty here, so the rules cannot go by its length alone.
        s.temperature = TemperatureSample{TemperatureProvider::placeholders(), SensorSource::none};
        QCOMPARE(sensorCount(s), 0u);
        const auto thermal = TrayRules::tiles(s, {}).at(7);
        QCOMPARE(thermal.value, std::string("\u2014"));
        QCOMPARE(thermal.detailLeft, std::string("No sensors exposed"));
        QCOMPARE(thermal.detailRight, std::string()); // no count of none beside it
        QVERIFY(!thermal.badge);
    }

    void tileDetails() {
        MetricSnapshot s;
        s.memory = MemorySample{};
        // Only the level changes between the rounds, so each tone can be traced to it. The last
        // round leaves level 3 in place for the check that follows the loop.
        for (auto [level, tone] : {std::pair{0, Tone::emerald}, {2, Tone::warning}, {3, Tone::danger}}) {
            s.memory->pressureLevel = level;
            QCOMPARE(TrayRules::tiles(s, {})[2].badgeTone, tone);
        }
        QCOMPARE(TrayRules::tiles(s, {})[2].badge, std::optional<std::string>("Pressure 3/4"));
        // A system that reports no memory pressure: no badge on the tile.
        s.memory->pressureLevel.reset();
        QVERIFY(!TrayRules::tiles(s, {})[2].badge);
        s.temperature = TemperatureSample{};
        s.temperature->sensors = {{52.4, "a", "A"}};
        // 52.4 x 9 / 5 + 32 = 126.32, shown as 126. The unit comes from the state passed in, not
        // from the sample.
        QCOMPARE(TrayRules::tiles(s, {TemperatureUnit::fahrenheit, {}})[0].badge,
                 std::optional<std::string>("126°F"));
        // The analyzer replaces the disk figures; without progress it shows 0%.
        s.disk = DiskSample{{volume(100, 10)}};
        // The disk is 90% used, so reading "42%" proves that the scan's progress has replaced the
        // usage.
        const auto scanning = TrayRules::tiles(s, {{}, {1, 0.42}})[3];
        QCOMPARE(scanning.value, std::string("42%"));
        QCOMPARE(scanning.badge, std::optional<std::string>("Analyzing"));
        QCOMPARE(scanning.barTone, Tone::accent);
        QCOMPARE(TrayRules::tiles(s, {{}, {1, {}}})[3].value, std::string("0%"));
        // The sparkline shows the last 20 values, scaled to the largest of all of them.
        for (int i = 0; i < 300; ++i)
            s.networkDownHistory.push_back(i == 5 ? 9000 : i);
        // The history runs from 0 to 299 with a spike of 9000 at index 5. The last 20 values are
        // 280 to 299, yet the scale must be 9000, from a value outside the part that is drawn.
        const auto net = TrayRules::tiles(s, {})[4];
        QCOMPARE(net.spark.size(), 20u);
        QCOMPARE(net.spark.front(), 280.0);
        QCOMPARE(net.sparkScale, 9000.0);
        QVERIFY(!net.badge); // no interface carried traffic: none is named
        // With nothing above 0.5 the scale stays at 1, so tiny traffic does not fill the whole
        // height and an idle line is never divided by zero.
        s.networkDownHistory = {0.5};
        QCOMPARE(TrayRules::tiles(s, {})[4].sparkScale, 1.0);

        // The fill lies between 4 and the full width: 0.01 of 100 would be 1 and is raised to 4,
        // so a sliver remains to be seen even at zero, and 1.3 stops at 100.
        for (auto [value, width] : {std::pair{0.5, 50.0}, {0.0, 4.0}, {0.01, 4.0}, {-1.0, 4.0}, {1.3, 100.0}})
            QCOMPARE(barFillWidth(100, value), width);
        // Units are cut and never rounded, so 86399 seconds stay at "23h 59m". From one day on the
        // minutes are dropped: 90061 is a day, an hour and 61 seconds, shown as "1d 1h". A
        // negative time counts as 0.
        for (auto [seconds, text] : {std::pair{59.0, "0m"},
                                     {3600.0, "1h 0m"},
                                     {86399.0, "23h 59m"},
                                     {90061.0, "1d 1h"},
                                     {10 * 86400.0 + 5 * 3600, "10d 5h"},
                                     {-30.0, "0m"}})
            QCOMPARE(uptimeText(seconds), std::string(text));
        s.gpu = GPUSample{};
        s.gpu->rendererName = "";
        QCOMPARE(chipName(s), std::string());
    }
};

// Runs without a GUI application, so the rules tested here must not need fonts or windows. The
// layout rule takes its line heights as arguments, which makes that possible.
QTEST_GUILESS_MAIN(TrayRulesTest)
#include "tst_TrayRules.moc"
