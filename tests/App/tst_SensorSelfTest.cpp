// The sensor self-test report: its exact lines, and how it replaces the previous report.

#include "App/Monitor/SensorSelfTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <unistd.h>

using namespace nerul;

namespace {

// Checks the text of the sensor report and how a run puts it on disk. The report tests hand fixed
// readings, a GPU sample and a time straight to report() and compare the whole text, so a changed
// space or rounding fails. The file test goes through run(), which takes its data from a Sources
// object: a reader such as the one here, which returns the same stored readings at each call, and
// a clock function. Each run's file is read back from disk and checked by its timestamp.
class FixedSMC final : public SMCReader {
public:
    explicit FixedSMC(SMC::AllReadings r) : readings(std::move(r)) {}
    SMC::AllReadings readAll() override { return readings; }
    SMC::AllReadings readings;
};

// A file that can't be opened gives a null string, so a missing report fails the caller's check
// instead of stopping the test.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class SensorSelfTestTest : public QObject {
    Q_OBJECT
private slots:
    void theReportsExactText() {
        SMC::AllReadings readings;
        // Thirty readings exceed the twelve the report lists, so the count line must say 30 while
        // the lines end at T11C.
        for (int i = 0; i < 30; ++i)
            readings.temperatures.push_back(
                {"T" + std::to_string(i) + "C", i % 2 ? "GPU" : "CPU", 40.25 + i});
        // Fan numbers lose their fraction rather than being rounded: 1234.9 gives 1234 and 5999.99
        // gives 5999. NaN and -0.5 both print as 0.
        readings.fans = {{"fanA", 1234.9, 1000, 5999.99}, {"fanB", std::nan(""), -0.5, 0}};
        GPUSample gpu;
        gpu.availability = GPUAvailability::available;
        gpu.utilization = 0.37;
        gpu.rendererName = "Radeon 780M";
        gpu.memoryUsed = 536870912;
        gpu.memoryTotal = 4294967296;
        // An engine share of 0.125 is 12.5 percent and prints as 12%; an engine without a value
        // keeps its line and prints nil.
        gpu.engines = {{"gfx", 0.125}, {"video", std::nullopt}};

        const std::string text =
            SensorSelfTest::report(dateFromSeconds(1'767'225'600 + 3600 * 13 + 62), true, readings, gpu);
        std::string expected = "=== Nerul sensor self-test 2026-01-01 13:01:02 +0000 ===\n"
                               "SMC available: true\n"
                               "Temperatures: 30\n";
        for (int i = 0; i < 12; ++i) {
            char line[64];
            // The tenths digit is the constant 2 because each reading ends in .25, which one
            // decimal shows as .2: 40.25 becomes 40.2.
            std::snprintf(line, sizeof line, "  T%dC [%s] = %d.%d°C\n", i, i % 2 ? "GPU" : "CPU", 40 + i, 2);
            expected += line;
        }
        expected += "Fans: 2\n"
                    "  fanA rpm=1234 min=1000 max=5999\n"
                    "  fanB rpm=0 min=0 max=0\n"
                    "GPU: avail=available util=37% renderer=Radeon 780M\n"
                    "GPU mem: used=536870912 total=4294967296\n"
                    "  engine gfx: 12%\n"
                    "  engine video: nil";
        QCOMPARE(QString::fromStdString(text), QString::fromStdString(expected));
    }

    void nothingToReport() {
        const std::string text = SensorSelfTest::report(dateFromSeconds(0), false, {}, GPUSample{});
        QCOMPARE(QString::fromStdString(text),
                 QStringLiteral("=== Nerul sensor self-test 1970-01-01 00:00:00 +0000 ===\n"
                                "SMC available: false\n"
                                "Temperatures: 0\n"
                                "Fans: 0\n"
                                "GPU: avail=unsupported util=nil renderer=nil\n"
                                "GPU mem: used=0 total=0"));
    }

    void eachRunReplacesTheFileWithoutWritingThroughIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath("nerul_sensor_test.log");
        // Serves twice: first as the link's target, whose content must survive, and at the end as
        // a regular file under which no folder can be made.
        const QString victim = dir.filePath("victim");
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep me");
        v.close();
        QVERIFY(QFile::link(victim, path)); // a link planted at the report's name

        // Starts with every source absent; only the clock is set, so 60 seconds after the epoch
        // must appear as 00:01:00.
        auto sources = SensorSelfTest::Sources::unavailable();
        sources.now = [] { return dateFromSeconds(60); };
        QVERIFY(SensorSelfTest::run(sources, path.toStdString()));
        QCOMPARE(readAll(victim), QStringLiteral("keep me"));
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(readAll(path).startsWith(
            "=== Nerul sensor self-test 1970-01-01 00:01:00 +0000 ===\nSMC available: false\n"));

        // The second run meets a regular file instead of a link. Its own timestamp at the very
        // start shows that the text replaced the first report and was not appended.
        sources.smc = std::make_shared<FixedSMC>(SMC::AllReadings{{{"TC0P", "CPU", 50}}, {}});
        sources.now = [] { return dateFromSeconds(120); };
        QVERIFY(SensorSelfTest::run(sources, path.toStdString()));
        const QString second = readAll(path);
        QVERIFY(second.startsWith("=== Nerul sensor self-test 1970-01-01 00:02:00 +0000 ===\n"));
        QVERIFY(second.contains("Temperatures: 1\n  TC0P [CPU] = 50.0°C\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2); // no temporary left

        // A folder that cannot be written leaves no report and reports the failure.
        QVERIFY(!SensorSelfTest::run(sources, (dir.filePath("victim") + "/sub/report.log").toStdString()));
    }
};

QTEST_MAIN(SensorSelfTestTest)
#include "tst_SensorSelfTest.moc"
