// Hardware-monitoring and thermal-zone sensors of a fixture sysfs tree, as controller keys.

#include "Platform/linux/LinuxSMCDriver.h"
#include "Monitor/SMC.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace nerul {
namespace {

// Ends the value with a newline, as sysfs attributes do, so the driver has to cope with it when it
// reads names, labels and numbers.
void sensor(test::TempDir& sys, const std::string& dev, const std::string& file, const std::string& value) {
    sys.write("class/hwmon/" + dev + "/" + file, value + "\n");
}

TEST(LinuxSMCDriver, presentsSensorsAsGroupedKeys) {
    test::TempDir sys;
    sensor(sys, "hwmon0", "name", "coretemp");
    sensor(sys, "hwmon0", "temp1_label", "Package id 0");
    sensor(sys, "hwmon0", "temp1_input", "45000");
    sensor(sys, "hwmon0", "temp2_label", "Core 0");
    sensor(sys, "hwmon0", "temp2_input", "43000");
    // Sensors go by number, not by text: temp2 becomes Tp00 and temp10 becomes Tp01, although
    // "temp10" sorts before "temp2" as a string.
    sensor(sys, "hwmon0", "temp10_label", "Core 8");
    sensor(sys, "hwmon0", "temp10_input", "44500");
    sensor(sys, "hwmon2", "name", "nvme");
    sensor(sys, "hwmon2", "temp1_input", "38850");
    sensor(sys, "hwmon3", "name", "nct6775"); // a board chip: its temperature has no group, its fans count
    sensor(sys, "hwmon3", "temp1_input", "30000");
    sensor(sys, "hwmon3", "fan1_input", "1200");
    sensor(sys, "hwmon3", "fan1_min", "300");
    sensor(sys, "hwmon3", "fan2_input", "0");
    sensor(sys, "hwmon3", "fan2_max", "2400");
    // Written before hwmon4 but expected after hwmon5, since devices are ordered by number too;
    // the order of creation must not matter.
    sensor(sys, "hwmon10", "name", "iwlwifi_1");
    sensor(sys, "hwmon10", "temp1_input", "41000");
    sensor(sys, "hwmon4", "name", "amdgpu");
    sensor(sys, "hwmon4", "temp1_input", "50000");
    // The key Tg01 is still listed for this file, but the reader gives no temperature for it.
    sensor(sys, "hwmon4", "temp2_input", "not a number");
    sensor(sys, "hwmon5", "name", "acpitz");
    sensor(sys, "hwmon5", "temp1_input", "0"); // read but implausible
    sys.write("class/thermal/thermal_zone0/type", "acpitz\n");
    sys.write("class/thermal/thermal_zone0/temp", "27800\n");
    sys.dir("class/thermal/thermal_zone0/hwmon5"); // the same sensor as hwmon5
    sys.write("class/thermal/thermal_zone1/type", "pch_skylake\n");
    sys.write("class/thermal/thermal_zone1/temp", "51000\n");
    // This zone adds no key: the package temperature is expected once, as TC0P with the 45 degrees
    // of hwmon0, not 46.
    sys.write("class/thermal/thermal_zone2/type", "x86_pkg_temp\n");
    sys.write("class/thermal/thermal_zone2/temp", "46000\n");

    auto driver = std::make_shared<LinuxSMCDriver>(sys.path());
    std::vector<std::string> names;
    for (const auto& k : driver->keys())
        names.push_back(k.name);
    EXPECT_EQ(names, (std::vector<std::string>{"TC0P", "Tp00", "Tp01", "TD00", "F0Ac", "F0Mn", "F1Ac", "F1Mx",
                                               "Tg00", "Tg01", "Ts00", "TW0P", "Ts01"}));

    SMCSensorReader reader(driver);
    const auto all = reader.readAll();
    // Files hold thousandths of a degree, so 38850 reads as 38.85. Of the nine temperature keys
    // seven remain: Tg01 has no number and Ts00 is implausible.
    const std::vector<SMC::TemperatureReading> temps = {
        {"TC0P", "CPU", 45}, {"Tp00", "P-Core", 43},   {"Tp01", "P-Core", 44.5}, {"TD00", "Disk", 38.85},
        {"Tg00", "GPU", 50}, {"TW0P", "Wireless", 41}, {"Ts01", "SoC", 51},
    };
    // Must stop the test on a mismatch, because the loop indexes both lists by the size of the
    // expected one.
    ASSERT_EQ(all.temperatures.size(), temps.size());
    for (std::size_t i = 0; i < temps.size(); ++i) {
        EXPECT_EQ(all.temperatures[i].key, temps[i].key);
        EXPECT_EQ(all.temperatures[i].group, temps[i].group);
        EXPECT_NEAR(all.temperatures[i].celsius, temps[i].celsius, 1e-4);
    }
    // Fan files count from 1 and fan keys from 0, so fan1_input is fan0. A fan standing still is
    // kept, and a limit without a file reads as 0.
    EXPECT_EQ(all.fans, (std::vector<SMC::FanReading>{{"fan0", 1200, 300, 0}, {"fan1", 0, 0, 2400}}));
    EXPECT_TRUE(reader.isAvailable());
}

TEST(LinuxSMCDriver, availabilityCountsAnyReadableSensor) {
    test::TempDir sys;
    LinuxSMCDriver none(sys.path());
    EXPECT_FALSE(none.hasReadableSensor());
    EXPECT_FALSE(none.open());

    test::TempDir other;
    other.write("class/hwmon/hwmon0/name", "nct6775\n");
    other.write("class/hwmon/hwmon0/temp1_input", "30000\n");
    auto driver = std::make_shared<LinuxSMCDriver>(other.path());
    // A temperature without a group is enough to make the driver available, though the reader then
    // has none to report.
    EXPECT_TRUE(driver->hasReadableSensor());
    EXPECT_TRUE(SMCSensorReader(driver).readAll().temperatures.empty());

    test::TempDir broken;
    broken.write("class/thermal/thermal_zone0/type", "acpitz\n");
    // A file that exists but holds only a newline does not count as a readable sensor.
    broken.write("class/thermal/thermal_zone0/temp", "\n");
    EXPECT_FALSE(LinuxSMCDriver(broken.path()).hasReadableSensor());
}

} // namespace
} // namespace nerul
