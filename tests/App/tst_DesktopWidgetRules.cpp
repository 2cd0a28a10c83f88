// The desktop widget's rules: its capsule and cards on a machine that reports little or much, and its
// stored frame and placement on the screens.

#include "App/DesktopWidget/DesktopWidgetRules.h"
#include "Core/SettingsKeys.h"
#include "Core/SettingsStore.h"
#include "Monitor/TemperatureProvider.h"
#include "DiskVolumeFixture.h"
#include "EnglishStore.h"

#include <QtTest>

#include <tuple>

using namespace nerul;
using namespace nerul::test;
using namespace nerul::DesktopWidgetRules;

namespace {

MetricSnapshot empty() {
    MetricSnapshot s;
    return s;
}

} // namespace

class DesktopWidgetRulesTest : public QObject {
    Q_OBJECT
    test::EnglishStore language_;

private slots:
    void widget() {
        auto capsule = widgetCapsule(empty());
        QCOMPARE(capsule.cpu + capsule.memory + capsule.download, std::string("———"));
        QVERIFY(!capsule.temperature);
        auto cards = widgetCards(empty());
        QCOMPARE(cards.size(), 8u);
        QCOMPARE(cards[0].mainValue, std::string("—"));
        QVERIFY(!cards[0].badge && cards[0].footerLeft.empty());
        QCOMPARE(cards[1].badge, std::optional<std::string>("GPU"));
        // A machine without network figures, battery, fan or temperature sensors: no bar is filled and
        // no state is claimed.
        for (std::size_t i : {4u, 5u, 6u, 7u}) {
            QCOMPARE(cards[i].mainValue, std::string("—"));
            QCOMPARE(cards[i].progress, 0.0);
        }
        QCOMPARE(cards[5].subValue, std::string("No battery"));
        QVERIFY(!cards[5].badge && !cards[6].badge && !cards[7].badge);
        QCOMPARE(cards[7].subValue, std::string("No sensors exposed"));

        MetricSnapshot s;
        s.temperature = TemperatureSample{};
        s.temperature->sensors = {{41.4, "a", "A"}, {57.5, "b", "B"}, {std::nullopt, "c", "C"}};
        s.gpu = GPUSample{};
        s.disk = DiskSample{{volume(500, 600, 0)}};
        s.memory = MemorySample{};
        for (auto [u, text, bar] :
             {std::tuple{0.42, "42%", 0.42}, {42.0, "42%", 0.42}, {150.0, "150%", 1.0}}) {
            s.gpu->utilization = u;
            cards = widgetCards(s);
            QCOMPARE(cards[1].mainValue, std::string(text));
            QCOMPARE(cards[1].progress, bar);
        }
        QCOMPARE(widgetCapsule(s).temperature, std::optional<std::string>("58°C"));
        QCOMPARE(cards[0].badge, std::optional<std::string>("58°C"));
        QCOMPARE(cards[7].subValue, std::string("3 sensors"));
        QCOMPARE(cards[2].mainValue + cards[2].subValue, std::string("0%0 KiB"));
        QCOMPARE(cards[3].mainValue + cards[3].footerLeft, std::string("0%0 KB"));
        // The memory card carries the pressure only where the system reports one.
        s.memory->pressureLevel = 3;
        QCOMPARE(widgetCards(s)[2].badge, std::optional<std::string>("Pressure 3/4"));
        s.memory->pressureLevel.reset();
        QVERIFY(!widgetCards(s)[2].badge);
        // Every memory figure of the card, graphics memory too, in binary units: used and cached add up
        // under the total's unit.
        constexpr std::uint64_t gib = 1ULL << 30;
        s.memory->totalBytes = 16 * gib;
        s.memory->usedBytes = 21 * gib / 2;
        s.memory->cachedBytes = 3 * gib / 2;
        s.gpu->memoryUsed = 3 * gib;
        cards = widgetCards(s);
        QCOMPARE(cards[2].subValue + "|" + cards[2].footerLeft + "|" + cards[2].footerRight,
                 std::string("16 GiB|10.5 GiB|1.5 GiB cached"));
        QCOMPARE(cards[1].subValue, std::string("3 GiB"));
    }

    void frameTextRoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<bool>("parses");
        QTest::newRow("standard") << "{{200, 300}, {380, 44}}" << QRectF(200, 300, 380, 44) << true;
        QTest::newRow("fractions and signs")
            << "{{-12.5, 3}, {580, 232.25}}" << QRectF(-12.5, 3, 580, 232.25) << true;
        QTest::newRow("missing numbers are 0") << "{{7, 8}}" << QRectF(7, 8, 0, 0) << true;
        QTest::newRow("garbage") << "hello" << QRectF() << false;
    }

    void frameTextRoundTrip() {
        QFETCH(QString, text);
        QFETCH(QRectF, expected);
        QFETCH(bool, parses);
        const auto parsed = parseFrameText(text.toStdString());
        QCOMPARE(parsed.has_value(), parses);
        if (!parses) return;
        QCOMPARE(*parsed, expected);
        QCOMPARE(*parseFrameText(frameText(expected)), expected);
    }

    void placement() {
        const QRect primary(0, 0, 1920, 1080);
        const QRect available(0, 32, 1920, 1048); // a top panel of 32
        const std::vector<QRect> screens{available};
        // First launch: right edge 20 inside, top 30 below the available top.
        QCOMPARE(widgetPlacement(std::nullopt, false, screens, available, primary),
                 QRect(1240, 62, 660, 232));
        // A narrow screen: the left margin wins.
        const QRect narrow(0, 0, 600, 800);
        QCOMPARE(widgetPlacement(std::nullopt, false, {narrow}, narrow, narrow).x(), 20);
        // The stored origin is the bottom-left corner against the primary screen; the size follows the form.
        const QRect restored = widgetPlacement("{{200, 300}, {380, 44}}", false, screens, available, primary);
        QCOMPARE(restored, QRect(200, 1080 - 300 - 232, 660, 232));
        QCOMPARE(toStoredFrame(restored, primary), QRectF(200, 300, 660, 232));
        QCOMPARE(fromStoredFrame(toStoredFrame(QRect(5, 6, 380, 44), primary), primary),
                 QRect(5, 6, 380, 44));
        // Too small a stored frame: (100, 100).
        QCOMPARE(widgetPlacement("{{200, 300}, {50, 44}}", false, screens, available, primary).topLeft(),
                 QPoint(100, 100));
        // A frame on no current screen (a monitor that was unplugged) goes back to the default place.
        QCOMPARE(widgetPlacement("{{5000, 300}, {660, 232}}", false, screens, available, primary),
                 QRect(1240, 62, 660, 232));
        // Collapsing keeps the left and top edges.
        QCOMPARE(resizedWidgetFrame(QRect(200, 548, 660, 232), true), QRect(200, 548, 380, 44));
        QCOMPARE(toStoredFrame(QRect(200, 548, 380, 44), primary), QRectF(200, 488, 380, 44));
        // A stored place partly off the screen (its top 110 above the screen's) comes back wholly on it,
        // below the top panel.
        QCOMPARE(widgetPlacement("{{300, 958}, {660, 232}}", false, screens, available, primary),
                 QRect(300, 32, 660, 232));
    }

    void keptOnScreen_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("expected");
        // Two screens side by side, each with a panel: the left one at its top, the right one at its bottom.
        QTest::newRow("inside stays") << QRect(200, 300, 580, 232) << QRect(200, 300, 580, 232);
        QTest::newRow("above the top") << QRect(200, -110, 580, 232) << QRect(200, 32, 580, 232);
        QTest::newRow("left of the left edge") << QRect(-50, 300, 580, 232) << QRect(0, 300, 580, 232);
        QTest::newRow("below the bottom panel") << QRect(2000, 900, 580, 232) << QRect(2000, 808, 580, 232);
        QTest::newRow("past the far right") << QRect(3500, 100, 580, 232) << QRect(3260, 100, 580, 232);
        QTest::newRow("astride, mostly right") << QRect(1700, 100, 580, 232) << QRect(1920, 100, 580, 232);
        QTest::newRow("astride, mostly left") << QRect(1500, 100, 580, 232) << QRect(1340, 100, 580, 232);
        QTest::newRow("on no screen: the nearest") << QRect(200, 5000, 580, 232) << QRect(200, 848, 580, 232);
        QTest::newRow("larger than the area") << QRect(-10, -10, 2000, 1200) << QRect(0, 32, 2000, 1200);
    }
    void keptOnScreen() {
        QFETCH(QRect, frame);
        QFETCH(QRect, expected);
        const std::vector<QRect> screens{QRect(0, 32, 1920, 1048), QRect(1920, 0, 1920, 1040)};
        QCOMPARE(DesktopWidgetRules::keptOnScreen(frame, screens), expected);
        QCOMPARE(DesktopWidgetRules::keptOnScreen(frame, {}), frame);
    }
};

QTEST_GUILESS_MAIN(DesktopWidgetRulesTest)
#include "tst_DesktopWidgetRules.moc"
