// The Overview page's and the settings panes' rules by table: the quick actions' texts, the live cards
// (with memory that exceeds its total and volumes without a size), uptime, the facts card, journal rows and
// the ring's geometry; the settings categories and preselection, snapping, percentages, the version badge,
// the threshold stepper, the menu-bar list and preview, alert thresholds, the protected list and the user's
// own protected paths.

#include "App/Home/HomePageRules.h"
#include "Core/SettingsKeys.h"
#include "App/Settings/SettingsPaneRules.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Safety/ProtectedPathRegistry.h"
#include "Core/SettingsStore.h"
#include "EnglishStore.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <set>

using namespace nerul;

namespace {
// A fixed instant stands in for the clock, so relative dates and boot times come out the same on
// every run.
const Date now = dateFromSeconds(1'800'000'000.0);
// QCOMPARE needs both sides of one type and prints QStrings readably when they differ, so the
// rules' std::string results go through here before a comparison.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
QStringList ql(const std::vector<std::string>& v) {
    QStringList out;
    for (const auto& s : v)
        out << q(s);
    return out;
}
std::vector<std::string> sv(const QStringList& l) {
    std::vector<std::string> out;
    for (const auto& s : l)
        out.push_back(s.toStdString());
    return out;
}
// Builds a snapshot with a single volume mounted at "/". Used bytes are not an input: the rules
// have to work them out from total and available, unless an override is passed. Totals below
// available are accepted, which lets a test build an inconsistent reading.
MetricSnapshot withVolume(std::uint64_t total, std::uint64_t available, std::optional<std::uint64_t> override = {}) {
    MetricSnapshot s;
    DiskVolume v;
    v.id = "/";
    v.totalBytes = total;
    v.availableBytes = available;
    v.usedBytesOverride = override;
    s.disk = DiskSample{{v}};
    return s;
}
} // namespace

// QtTest runs each private slot as a test of its own and feeds a slot from the slot of the same
// name ending in _data, one call per row. language_ is a member, so it is constructed before the
// first slot runs and lives through the last; the English texts expected below depend on it.
class HomeSettingsRulesTest : public QObject {
    Q_OBJECT
    test::EnglishStore language_;

private slots:
    void quickActionDetails() {
        using namespace HomePageRules;
        QCOMPARE(q(cleanDetail(std::nullopt, now)), QStringLiteral("Scan now to see what can be freed"));
        // The expected text comes from the same formatter with the same two dates, so this pins
        // which text is chosen, not its wording. The 5,000,000 bytes freed do not appear in it.
        QCOMPARE(q(cleanDetail(AppState::LastClean{now - std::chrono::hours(3), 5'000'000}, now)),
                 q(Format::relativeDate(now - std::chrono::hours(3), now)));

        // A snapshot without samples must give a placeholder, as must a volume whose total is 0,
        // for which no share can be formed.
        const MetricSnapshot empty;
        QCOMPARE(q(diskDetail(empty)), QStringLiteral("N/A"));
        QCOMPARE(q(cpuDetail(empty)), QStringLiteral("N/A"));
        QCOMPARE(q(diskDetail(withVolume(0, 0))), QStringLiteral("N/A"));
        // Used bytes of 0 read "0 KB"; an override of 0 counts as absent; a real override wins.
        QCOMPARE(q(diskDetail(withVolume(500'000'000'000, 600'000'000'000))), QStringLiteral("0 KB / 500 GB"));
        // Without a usable override, used is total minus available: 500 GB - 100 GB = 400 GB. In
        // the next check the same volume would also give 400 GB, but the override of 7 GB replaces
        // it.
        QCOMPARE(q(diskDetail(withVolume(500'000'000'000, 100'000'000'000, 0))), QStringLiteral("400 GB / 500 GB"));
        QCOMPARE(q(diskDetail(withVolume(500'000'000'000, 100'000'000'000, 7'000'000'000))),
                 QStringLiteral("7 GB / 500 GB"));

        MetricSnapshot cpu;
        // A half percent is not simply rounded up: 42.5 reads 42% here, while the battery card
        // further down reads 67.5 as 68%. Both fit rounding a half to the even neighbour, unlike
        // wholePercent, which takes 0.5 to 1.
        cpu.cpu = CPUSample{.aggregate = 0.425};
        QCOMPARE(q(cpuDetail(cpu)), QStringLiteral("42%"));
    }

    // Column names and types must match the QFETCH lines in liveCards exactly, and each row must
    // supply its values in this order. QtTest checks the types only at run time.
    void liveCards_data() {
        QTest::addColumn<double>("aggregate");
        QTest::addColumn<QString>("cpuTint");
        QTest::addColumn<quint64>("memUsed");
        QTest::addColumn<quint64>("memTotal");
        QTest::addColumn<QString>("memMain");
        QTest::addColumn<QString>("memSecondary");
        QTest::addColumn<double>("memBar");
        QTest::addColumn<QString>("memTint");
        // Typed as quint64 so that products such as 16 * gib stay in 64 bits and carry the type
        // the memory columns demand.
        const quint64 gib = 1ULL << 30;
        QTest::newRow("quiet") << 0.10 << "infoBlue" << 4 * gib << 16 * gib << "4 GiB"
                               << "25% · Available 12 GiB" << 0.25 << "success";
        // Both limits are exclusive: a CPU share of exactly 0.85 and a memory share of exactly 0.9
        // keep their normal tint.
        QTest::newRow("at the bounds") << 0.85 << "infoBlue" << 9 * gib << 10 * gib << "9 GiB"
                                       << "90% · Available 1 GiB" << 0.9 << "success";
        // Multiplying before dividing keeps the half: 95 * gib / 10 is 9.5 GiB, where 95 / 10
        // alone would give 9. Against 10 GiB that leaves 0.5 GiB, shown in the smaller unit as 512
        // MiB.
        QTest::newRow("above them") << 0.851 << "warning" << 95 * gib / 10 << 10 * gib << "9.5 GiB"
                                    << "95% · Available 512 MiB" << 0.95 << "warning";
        // A racing read may report more used than total: no wrap-around, the bar stops at 1.
        QTest::newRow("used above total") << 1.0 << "warning" << 17 * gib << 16 * gib << "17 GiB"
                                          << "100% · Available 0 KiB" << 1.0 << "warning";
        // A total of 0 must not be divided by; share and bar are 0 and the tint stays normal. The
        // casts are needed because a plain 0 is an int and would not match the column type.
        QTest::newRow("no total") << 0.0 << "infoBlue" << quint64(0) << quint64(0) << "0 KiB"
                                  << "0% · Available 0 KiB" << 0.0 << "success";
    }
    void liveCards() {
        QFETCH(double, aggregate);
        QFETCH(QString, cpuTint);
        QFETCH(quint64, memUsed);
        QFETCH(quint64, memTotal);
        QFETCH(QString, memMain);
        QFETCH(QString, memSecondary);
        QFETCH(double, memBar);
        QFETCH(QString, memTint);
        MetricSnapshot s;
        // User and system are the same in every row and do not add up to the aggregate. The
        // secondary text must therefore come from these two fields, while the tint follows the
        // aggregate alone.
        s.cpu = CPUSample{.aggregate = aggregate, .user = 0.3, .system = 0.12};
        s.memory = MemorySample{.totalBytes = memTotal, .usedBytes = memUsed};
        const auto cpu = HomePageRules::cpuCard(s);
        // A failed QVERIFY returns from the slot, so the empty optional is not dereferenced below.
        QVERIFY(cpu);
        QCOMPARE(q(cpu->secondary), QStringLiteral("User 30% · System 12%"));
        QCOMPARE(q(cpu->tint), cpuTint);
        const auto mem = HomePageRules::memoryCard(s);
        QVERIFY(mem);
        QCOMPARE(q(mem->main), memMain);
        QCOMPARE(q(mem->secondary), memSecondary);
        // QCOMPARE on doubles allows a tiny relative difference, so rounding noise in a quotient
        // such as 9.5 / 10 passes. Against 0 there is no such slack.
        QCOMPARE(mem->bar, memBar);
        QCOMPARE(q(mem->tint), memTint);
    }

    void otherCards() {
        using namespace HomePageRules;
        const MetricSnapshot empty;
        // Each card is optional and depends on its own sample; without one there is no card rather
        // than a card showing zeros.
        QVERIFY(!cpuCard(empty) && !memoryCard(empty) && !networkCard(empty) && !diskCard(empty) &&
                !batteryCard(empty));

        // Used is 1000 GB - 50 GB = 950 GB, or 95%, which is above the disk limit of 0.9 and so
        // turns the tint to warning.
        MetricSnapshot s = withVolume(1'000'000'000'000, 50'000'000'000);
        // No interface name is set yet, and that alone decides the third line: it reads "Idle"
        // despite a download rate of 1536, and changes once a name is filled in.
        s.network = NetworkSample{.downloadRate = 1536, .uploadRate = 0};
        auto net = networkCard(s);
        QCOMPARE(q(net->main), q(Format::rate(1536)));
        QCOMPARE(q(net->third), QStringLiteral("Idle"));
        s.network->interfaceName = "wlp2s0";
        QCOMPARE(q(networkCard(s)->third), QStringLiteral("wlp2s0"));

        auto disk = diskCard(s);
        QCOMPARE(q(disk->main), QStringLiteral("950 GB"));
        QCOMPARE(q(disk->secondary), QStringLiteral("95% · Available 50 GB"));
        QCOMPARE(q(disk->tint), QStringLiteral("warning"));
        // Used is 100 - 10 = 90, a share of exactly 0.9. As with memory, the warning starts only
        // above it.
        QCOMPARE(q(diskCard(withVolume(100, 10))->tint), QStringLiteral("infoBlue")); // exactly 0.9
        // A volume without a size still gets a card, but with no main text and a negative bar. The
        // negative value keeps "share unknown" apart from a real share of 0, which the memory card
        // reports for a zero total.
        auto unsized = diskCard(withVolume(0, 0));
        QCOMPARE(q(unsized->secondary), QStringLiteral("Working…"));
        QVERIFY(unsized->main.empty() && unsized->bar < 0);

        struct Battery {
            bool present, charging;
            const char* source;
            // Null means that no card may appear.
            const char* expected;
        };
        // The first row shows the precedence: the charging flag wins even when the source says
        // "Battery Power". Only when not charging does the source choose the text. The last row
        // has a level and a source, yet a battery that is not present gives no card.
        for (const auto& b : {Battery{true, true, "Battery Power", "Charging"},
                              Battery{true, false, "AC Power", "Power Adapter"},
                              Battery{true, false, "Battery Power", "On Battery"},
                              Battery{false, false, "AC Power", nullptr}}) {
            MetricSnapshot bs;
            bs.battery = BatterySample{.level = 0.675, .isCharging = b.charging, .isPresent = b.present,
                                       .powerSource = b.source};
            const auto card = batteryCard(bs);
            QCOMPARE(card.has_value(), b.expected != nullptr);
            if (!card) continue;
            QCOMPARE(q(card->main), QStringLiteral("68%"));
            QCOMPARE(q(card->secondary), QString::fromUtf8(b.expected));
        }
    }

    void uptime_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0m";
        QTest::newRow("59 s") << 59.0 << "0m";
        // Seconds are cut, not rounded: 3599.9 is still 59 minutes, where rounding would already
        // show a full hour.
        QTest::newRow("fraction dropped") << 3599.9 << "59m";
        QTest::newRow("an hour") << 3600.0 << "1h 0m";
        QTest::newRow("a second before a day") << 86399.0 << "23h 59m";
        QTest::newRow("a day") << 86400.0 << "1d 0h";
        // 90060 is 86400 + 3600 + 60, but from one day on only days and hours are shown, so the
        // last minute is dropped.
        QTest::newRow("a day, an hour, a minute") << 90060.0 << "1d 1h";
        QTest::newRow("negative") << -5.0 << "0m";
        // Converting NaN to an integer is undefined in C++, so it has to be caught before the
        // split into units.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0m";
    }
    void uptime() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(q(HomePageRules::formatUptime(seconds)), text);
    }

    void systemInfo() {
        SystemInfoProvider::Info info;
        info.model = "ThinkPad X1";
        info.modelIdentifier = "20XW";
        info.osName = "Debian GNU/Linux";
        info.osVersion = "12";
        info.osBuild = "bookworm";
        info.cpuBrand = "Intel Core i7";
        info.coreCount = 8;
        // The fractional size is rounded to a whole number for display, 15.6 to 16.
        info.physicalMemoryGB = 15.6;
        info.uptimeSeconds = 90060;
        info.bootTime = now;
        // The rows are read by position below, so their order and their number are part of what is
        // tested. A row inserted in the middle shifts the later indexes.
        const auto rows = HomePageRules::systemInfoRows(info);
        QCOMPARE(int(rows.size()), 9);
        QCOMPARE(q(rows[0].value), QStringLiteral("ThinkPad X1 · 20XW"));
        QCOMPARE(q(rows[1].value), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
        QCOMPARE(q(rows[2].value), QStringLiteral("Intel Core i7 · 8 Cores"));
        QCOMPARE(q(rows[3].value), QStringLiteral("16 GiB")); // physical memory, counted in GiB
        // Only the ending is compared: the uptime of 90060 seconds in the same format as
        // formatUptime, appended to the boot time.
        QVERIFY(q(rows[8].value).endsWith(QStringLiteral(" · 1d 1h")));
        QCOMPARE(q(rows[8].labelKey), QStringLiteral("sys.bootTime"));
        // A serial number this user may not read is unavailable.
        QCOMPARE(q(rows[7].labelKey), QStringLiteral("sys.serial"));
        QCOMPARE(q(rows[7].value), QStringLiteral("Unavailable"));
        // The rows hold finished texts, so a serial number set afterwards shows only in a newly
        // built list. It is displayed exactly as the provider delivers it.
        info.serialNumber = "PF3A***";
        QCOMPARE(q(HomePageRules::systemInfoRows(info)[7].value), QStringLiteral("PF3A***"));
    }

    void journalRows() {
        using namespace HomePageRules;
        // The operation type decides icon and title, the outcome decides the outcome text and the
        // colour. Two types with different outcomes keep these sources apart.
        const auto u = journalRow(OperationType::uninstall, OperationOutcome::completed);
        const auto t = journalRow(OperationType::trash, OperationOutcome::partial);
        QCOMPARE(u.icon, t.icon); // same symbol, different titles
        QCOMPARE(q(L10n::tr(u.titleKey)), QStringLiteral("Uninstall"));
        QCOMPARE(q(L10n::tr(t.titleKey)), QStringLiteral("Move to Trash"));
        QCOMPARE(q(L10n::tr(t.outcomeKey)), QStringLiteral("items skipped"));
        QCOMPARE(q(t.colorToken), QStringLiteral("warning"));
        QCOMPARE(q(journalRow(OperationType::optimize, OperationOutcome::failed).colorToken), QStringLiteral("danger"));
        QCOMPARE(q(journalRow(OperationType::clean, OperationOutcome::cancelled).colorToken), QStringLiteral("neutral"));
        QCOMPARE(q(journalRow(OperationType::clean, OperationOutcome::completed).icon), QStringLiteral("sparkles"));

        // Every kind of record shows under a title of its own: a scan or a login-item switch never reads
        // as maintenance.
        std::set<std::string> titles;
        // The types are listed by hand, so a new kind of record is covered only once it is added
        // here and the count below is raised with it.
        for (auto type : {OperationType::clean, OperationType::uninstall, OperationType::optimize, OperationType::trash,
                          OperationType::scan, OperationType::leftovers, OperationType::loginItem}) {
            const auto look = journalRow(type, OperationOutcome::completed);
            QVERIFY2(!look.icon.empty(), rawValue(type).data());
            // A text equal to its own key is taken as a missing translation.
            QVERIFY2(L10n::tr(look.titleKey) != look.titleKey, rawValue(type).data());
            titles.insert(look.titleKey);
        }
        // The set folds equal keys together, so two types sharing one title would leave fewer than
        // seven entries.
        QCOMPARE(titles.size(), std::size_t(7));
    }

    void ring() {
        using namespace HomePageRules;
        // The clean node straight above the centre; the others clockwise at 72°.
        const QPointF top = nodeOffset(ringNodes[0]);
        // Screen coordinates grow downwards, so a node above the centre has a negative y: (0, -62)
        // on a ring of radius 62. The tolerance absorbs the rounding of sine and cosine.
        QVERIFY(std::abs(top.x()) < 1e-9 && std::abs(top.y() + 62) < 1e-9);
        for (int i = 0; i < 5; ++i) {
            const QPointF a = nodeOffset(ringNodes[i]), b = nodeOffset(ringNodes[(i + 1) % 5]);
            QVERIFY(std::abs(std::hypot(a.x(), a.y()) - 62) < 1e-9);
            // Neighbours 72° apart on a circle are joined by a chord of 2 · 62 · sin(36°), about
            // 72.9. The modulo also pairs the last node with the first, so a wrong gap anywhere on
            // the ring is noticed.
            QVERIFY(std::abs(std::hypot(a.x() - b.x(), a.y() - b.y()) - 2 * 62 * std::sin(M_PI / 5)) < 1e-9);
        }
        QVERIFY(nodeOffset(ringNodes[1]).x() > 0); // software to the right: clockwise
        // 7 seconds make a quarter turn, so a full one takes 28.
        QCOMPARE(ringAngle(7, false), 90.0);
        // After 1000 full turns and another 14 seconds the angle is 180° again: it is reduced to
        // one turn and does not keep growing with the running time.
        QCOMPARE(ringAngle(28 * 1000 + 14, false), 180.0);
        // The inner spin is slower, with 8 seconds for a quarter turn and thus 32 for a full one.
        QCOMPARE(taijiSpin(8, false), 90.0);
        QCOMPARE(taijiBreathing(4.2 / 4, false), 1.04);
        // With the flag set, time has no influence: both angles stay at 0 and the scale at 1.
        for (double t : {0.0, 7.0, 1234.5}) {
            QCOMPARE(ringAngle(t, true), 0.0);
            QCOMPARE(taijiSpin(t, true), 0.0);
            QCOMPARE(taijiBreathing(t, true), 1.0);
        }
        // The tooltip is expected in Chinese although the test runs in English, so it does not
        // follow the app language. The shortcut digit belongs to the page.
        QCOMPARE(q(nodeTooltip(Page::optimize)), QStringLiteral("火 · 炎上炼化（Ctrl+6）"));
        QVERIFY(q(nodeTooltip(Page::clean)).endsWith(QStringLiteral("（Ctrl+3）")));
    }

    void categories() {
        using namespace SettingsPaneRules;
        QStringList raws;
        for (const auto& c : SettingsPaneRules::categories())
            raws << q(std::string(c.raw));
        // The order is compared too, not just the set of names.
        QCOMPARE(raws, QStringList({"general", "clean", "status", "menuBar", "alerts", "privacy"}));
        // The stored name is spelled "menuBar" but its title key ends in "menubar", so neither can
        // be built from the other.
        QCOMPARE(q(std::string(categoryFromRaw("menuBar")->titleKey)), QStringLiteral("set.cat.menubar"));
        struct Case {
            std::optional<std::string> stored;
            const char* pane;
        };
        // Stored names must match exactly, including case: "menubar", "General" and the empty
        // string are unknown and fall back to general, just like a setting that was never stored.
        for (const auto& c : {Case{std::nullopt, "general"}, Case{"alerts", "alerts"}, Case{"menuBar", "menuBar"},
                              Case{"menubar", "general"}, Case{"General", "general"}, Case{"", "general"}})
            QCOMPARE(q(std::string(preselectedPane(c.stored))), QString::fromUtf8(c.pane));
    }

    void snapping_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("snapped");
        QTest::newRow("a step left of 0.8") << 0.8 - 0.05 << 0.2 << 1.0 << 0.05 << 0.75;
        // Steps are counted from the minimum: (0.7731 - 0.2) / 0.05 is about 11.46, which rounds
        // to 11 steps and gives 0.75.
        QTest::newRow("drag between steps") << 0.7731 << 0.2 << 1.0 << 0.05 << 0.75;
        // Minimum plus three steps, added in binary, need not be the double nearest to 0.35. The
        // snapped result must be that very double.
        QTest::newRow("0.35") << 0.2 + 3 * 0.05 << 0.2 << 1.0 << 0.05 << 0.35;
        QTest::newRow("below") << 0.01 << 0.2 << 1.0 << 0.05 << 0.2;
        QTest::newRow("above") << 1.7 << 0.2 << 1.0 << 0.05 << 1.0;
        // NaN passes through ordinary range comparisons, so it needs handling of its own and lands
        // on the minimum.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.2 << 1.0 << 0.05 << 0.2;
        QTest::newRow("whole steps") << 72.6 << 50.0 << 98.0 << 1.0 << 73.0;
    }
    void snapping() {
        QFETCH(double, value);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, step);
        QFETCH(double, snapped);
        const double got = SettingsPaneRules::snapToStep(value, min, max, step);
        // QCOMPARE would accept a value that is off in the last digits, so plain equality is used.
        // On failure the 17 digits printed are enough to tell any two doubles apart.
        QVERIFY2(got == snapped, qPrintable(QString::number(got, 'g', 17))); // exactly, not nearly
    }

    void paneTexts() {
        using namespace SettingsPaneRules;
        QCOMPARE(q(wholePercent(0.8)), QStringLiteral("80%"));
        QCOMPARE(q(wholePercent(0.35)), QStringLiteral("35%"));
        QCOMPARE(q(wholePercent(0.2)), QStringLiteral("20%"));
        QCOMPARE(q(wholePercent(0.005)), QStringLiteral("1%")); // halves away from zero
        QCOMPARE(q(wholePercent(std::numeric_limits<double>::infinity())), QStringLiteral("—"));
        QCOMPARE(q(versionString("2.1", "57")), QStringLiteral("v2.1 (Build 57)"));
        // The two parts fall back separately: a missing build becomes "-", a missing version
        // becomes the built-in 1.3.0.
        QCOMPARE(q(versionString("2.0", std::nullopt)), QStringLiteral("v2.0 (Build -)"));
        QCOMPARE(q(versionString(std::nullopt, std::nullopt)), QStringLiteral("v1.3.0 (Build -)"));
        QCOMPARE(int(languages().size()), 10);
        // Looking up a fixed index pins the order of the languages as well as their number.
        QCOMPARE(q(languages()[4].value), QStringLiteral("fr"));

        // The stepper: six clicks up from 20 stop at 50; down from 5 stays.
        int v = 20;
        for (int i = 0; i < 6; ++i)
            v = stepThreshold(v, +1);
        QCOMPARE(v, 50);
        // 5 is the lowest threshold, so a click down there changes nothing.
        QCOMPARE(stepThreshold(5, -1), 5);
        // One click up from 23 goes to 25, the next multiple of 5, not to 28.
        QCOMPARE(stepThreshold(23, +1), 25); // a stored value off the steps comes back onto them

        QCOMPARE(q(thresholdText(90, "%")), QStringLiteral("90%"));
        // Thresholds are cut to whole numbers, 85.9 to 85, whereas wholePercent rounds.
        QCOMPARE(q(thresholdText(85.9, "°C")), QStringLiteral("85°C"));
        QCOMPARE(q(thresholdText(std::numeric_limits<double>::quiet_NaN(), "%")), QStringLiteral("—"));
        // 1e300 does not fit into 64 bits and converting it directly would be undefined, so the
        // value is held at the largest std::int64_t.
        QCOMPARE(q(thresholdText(1e300, "%")), q(std::to_string(std::numeric_limits<std::int64_t>::max()) + "%"));
    }

    void menuBarList() {
        using namespace SettingsPaneRules;
        const std::vector<std::string> rec = recommendedMetrics();
        QVERIFY(!toggleMetric(rec, "cpu", true)); // already listed: no write
        // A newly enabled metric goes to the end and the existing order stays as it was.
        QCOMPARE(ql(*toggleMetric(rec, "battery", true)),
                 QStringList({"cpu", "gpu", "memory", "disk", "temperature", "fan", "network", "battery"}));
        // Disabling removes every occurrence, so a list that holds a duplicate cannot keep the
        // metric visible.
        QCOMPARE(ql(*toggleMetric({"cpu", "gpu", "cpu"}, "cpu", false)), QStringList({"gpu"}));
        QCOMPARE(ql(*toggleMetric({"gpu"}, "fan", false)), QStringList({"gpu"})); // written back unchanged

        // Of the 12 entries the two "off" are dropped, which leaves 10, and the preview stops at
        // nine cells. Repeats are kept: there are only eight different metrics here, so the ninth
        // cell is the second "cpu".
        const auto cells = previewCells(sv({"off", "cpu", "gpu", "memory", "disk", "temperature", "fan", "network",
                                            "battery", "off", "cpu", "gpu"}));
        QCOMPARE(int(cells.size()), 9);
        QCOMPARE(q(cells.front()), QStringLiteral("cpu"));
        QVERIFY(std::find(cells.begin(), cells.end(), "off") == cells.end());
        // The network cell has no caption: its label carries a second rate instead.
        QCOMPARE(q(sampleValue("network")) + " " + q(sampleLabel("network")), QStringLiteral("7.2K 1.1K"));
        QCOMPARE(q(sampleLabel("memory")), QStringLiteral("RAM"));
        QVERIFY(sampleValue("off").empty());

        // A named colour takes effect only with the matching flag: black with true, white with
        // false. Otherwise the result is an opaque grey, 0.16 for true and 0.92 for false, even
        // when black was asked for.
        QCOMPARE(previewBackground(true, "black"), QColor::fromRgbF(0, 0, 0, 0.85f));
        QCOMPARE(previewBackground(false, "white"), QColor::fromRgbF(1, 1, 1, 0.9f));
        QCOMPARE(previewBackground(true, "auto"), QColor::fromRgbF(0.16f, 0.16f, 0.16f, 1));
        QCOMPARE(previewBackground(false, "black"), QColor::fromRgbF(0.92f, 0.92f, 0.92f, 1));
    }

    void protectedPaths() {
        using namespace SettingsPaneRules;
        // The list names what the gate refuses on the computer it runs on: this system's sensitive folders
        // always, the other system's places only where they exist.
        const std::string home = "/home/ann";
        // Whether a path exists is answered by a passed-in function, so the test does not depend
        // on the folders of the computer it runs on. These two are the extremes: nothing exists,
        // everything exists.
        const auto none = [](const std::string&) { return false; };
        const auto every = [](const std::string&) { return true; };
        const auto has = [](const std::vector<std::string>& lines, const char* line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        const char* const always[] = {
            "• /",                    "• ~/.ssh",                  "• ~/.gnupg",
            "• ~/.pki",               "• ~/.password-store",       "• ~/.local/share/keyrings",
            "• ~/.mozilla",           "• ~/.thunderbird",          "• ~/.config/google-chrome",
            "• ~/.config/BraveSoftware", "• ~/.config/autostart",  "• ~/.config/systemd",
            "• ~/.local/share/Trash", "• ~/.config/Nerul",         "• ~/.local/share/Nerul",
            "• ~/.cache/Nerul",       "• ~/.local/share/flatpak",  "• ~/.var/app/*/data",
            "• ~/.var/app/*/config",  "• ~/.ollama/models",        "• ~/.cache/huggingface",
            "• ~/.codex/sessions"};
        const char* const whereTheyExist[] = {
            "• /System",        "• /private/var",   "• /Library/Caches/com.apple",
            "• ~/Library/Keychains", "• ~/Library/Application Support/LM Studio",
            "• ~/Mail",         "• ~/Library/Mail", "• ~/Time Machine"};
        const auto bare = protectedLines(home, PlatformPaths{}, none);
        const auto full = protectedLines(home, PlatformPaths{}, every);
        for (const char* line : always) {
            QVERIFY2(has(bare, line), line);
            QVERIFY2(has(full, line), line);
        }
        for (const char* line : whereTheyExist) {
            QVERIFY2(!has(bare, line), line);
            QVERIFY2(has(full, line), line);
        }
        // Goes beyond the samples above: when nothing exists, no line may mention a Library folder
        // at all.
        for (const auto& line : bare)
            QVERIFY2(line.find("Library") == std::string::npos, line.c_str());
        QVERIFY(has(bare, "• ~/.config/mozilla")); // Firefox's profile where it has no ~/.mozilla
        QCOMPARE(q(bare.front()), QString("• /"));
        // Each line once; a location the XDG variables move out of the home is written in full.
        QCOMPARE(std::set<std::string>(full.begin(), full.end()).size(), full.size());
        // A place of an XDG location is listed where the variables put it and at its default; the model
        // stores also where $HF_HOME points.
        PlatformPaths moved;
        // The configuration folder moves outside the home, while cache and data move to other
        // folders inside it. This covers both spellings, the full path and the one shortened with
        // "~".
        moved.xdgConfigHome = "/srv/ann/config";
        moved.xdgCacheHome = "/home/ann/alt-cache";
        moved.xdgDataHome = "/home/ann/alt-data";
        moved.huggingFaceHome = "/data/hf";
        // Nothing exists according to this check, so the moved places and their defaults are
        // listed without regard to existence.
        const auto elsewhere = protectedLines(home, moved, none);
        for (const char* line :
             {"• /srv/ann/config/autostart", "• ~/.config/autostart", "• /srv/ann/config/mozilla",
              "• ~/.config/mozilla", "• ~/alt-data/Trash", "• ~/.local/share/Trash", "• ~/alt-cache/Nerul",
              "• ~/alt-cache/huggingface", "• ~/.cache/huggingface", "• ~/alt-cache/lm-studio",
              "• ~/.cache/lm-studio", "• /data/hf"})
            QVERIFY2(has(elsewhere, line), line);
        QCOMPARE(std::set<std::string>(elsewhere.begin(), elsewhere.end()).size(), elsewhere.size());
        // The counterpart: without the moved cache folder the line is absent, so above it does
        // come from the variable.
        QVERIFY(!has(bare, "• ~/alt-cache/huggingface"));
        QCOMPARE(q(homeRelative("/home/ann", home)), QString("~"));
        // "/home/anne" begins with the characters of "/home/ann" but is another user's folder. The
        // prefix counts only when it ends at a path separator.
        QCOMPARE(q(homeRelative("/home/anne/x", home)), QString("/home/anne/x"));

        struct Case {
            const char* input;
            const char* added; // nullptr: refused
            const char* error;
        };
        const std::vector<std::string> start{"/home/ann/keep"};
        // Input is cleaned before it is judged: outer spaces and the trailing slash go, "~"
        // becomes the home, and "//" and ".." are resolved, so "~/Projects//x/../y" becomes
        // /home/ann/Projects/y. The duplicate test therefore recognises "/home/ann/keep/" as the
        // entry already listed.
        for (const auto& c : {Case{"/srv/data/", "/srv/data", ""}, Case{"  ~/Projects//x/../y ", "/home/ann/Projects/y", ""},
                              Case{"~", "/home/ann", ""}, Case{"relative/path", nullptr, "set.userProtected.notAbsolute"},
                              Case{"", nullptr, "set.userProtected.notAbsolute"},
                              Case{"/home/ann/keep/", nullptr, "set.userProtected.duplicate"}}) {
            // A refusal returns the old list together with an error key, so the paths in the
            // result are a complete list in either case. An accepted path is appended at the end.
            const auto edit = addProtectedPath(start, c.input, "/home/ann");
            QCOMPARE(q(edit.errorKey), QString::fromUtf8(c.error));
            if (c.added)
                QCOMPARE(ql(edit.paths), QStringList({"/home/ann/keep", QString::fromUtf8(c.added)}));
            else
                QCOMPARE(ql(edit.paths), ql(start));
        }
        // Removal takes out every equal entry, not just the first.
        QCOMPARE(ql(removeProtectedPath({"/a", "/b", "/a"}, "/a")), QStringList({"/b"}));
    }
};

// A core application without a display is enough here: the QPointF and QColor values used are
// plain data and need no window system.
QTEST_GUILESS_MAIN(HomeSettingsRulesTest)
#include "tst_HomeSettingsRules.moc"
