// The Linux metric sources on fixture trees of /proc, /sys, /dev and /etc.

#include "Monitor/SystemMetrics.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "Platform/linux/KeptOpenFile.h"
#include "Platform/linux/LinuxAccessoryBatteries.h"
#include "Platform/linux/LinuxGraphicsStats.h"
#include "Platform/linux/LinuxMemoryStats.h"
#include "Platform/linux/LinuxNetworkStats.h"
#include "Platform/linux/LinuxPowerSources.h"
#include "Platform/linux/LinuxProcessorStats.h"
#include "Platform/linux/LinuxSMCProbe.h"
#include "Platform/linux/LinuxSystemFacts.h"
#include "Platform/linux/LinuxThermalState.h"
#include "Platform/linux/LinuxVolumeStats.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sys/utsname.h>
#include <thread>

using namespace nerul;

// MARK: processor

TEST(LinuxProcessorStats, CountersAndCounts) {
    test::TempDir t;
    // The aggregate `cpu` line yields no entry, so two processors come back. cpu1 carries only
    // five figures, as shorter kernel lines do; the missing irq, softirq and steal values count as
    // zero, which leaves its system time at 50.
    t.write("proc/stat", "cpu  10 20 30 40 50 60 70 80 0 0\n"
                         "cpu0 1 2 3 4 5 6 7 8 9 10\n"
                         "cpu1 100 0 50 1000 0\n"
                         "intr 123 4 5\nctxt 99\n");
    // Both lists mix ranges and single numbers: `0-3,6` is four processors plus one, so 5 present,
    // and `0-1` is 2 online. Neither count matches by accident the two lines in the stat fixture
    // and the other list at once.
    t.write("sys/devices/system/cpu/present", "0-3,6\n");
    t.write("sys/devices/system/cpu/online", "0-1\n");
    LinuxProcessorStats stats(t / "proc", t / "sys");
    const auto ticks = stats.processorTicks();
    ASSERT_TRUE(ticks);
    ASSERT_EQ(ticks->size(), 2u);
    // system = system + irq + softirq + steal; idle = idle + iowait; guest time is already in user.
    EXPECT_EQ((*ticks)[0], (ProcessorTicks{1, 3 + 6 + 7 + 8, 2, 4 + 5}));
    EXPECT_EQ((*ticks)[1], (ProcessorTicks{100, 50, 0, 1000}));
    EXPECT_EQ(stats.processorCount(), 5);
    EXPECT_EQ(stats.activeProcessorCount(), 2);

    // The file stays open and is read again from its start.
    t.write("proc/stat", "cpu0 7 0 0 0\n");
    // The new content is much shorter than the old, so this also shows that nothing left from the
    // earlier read is parsed along with it.
    EXPECT_EQ(stats.processorTicks()->at(0).user, 7u);

    // Without the sysfs lists the counts come from /proc/stat.
    LinuxProcessorStats bare(t / "proc", t / "nosys");
    // The stat file was rewritten above and now holds cpu0 alone, hence 1 and not the 5 of the
    // sysfs list.
    EXPECT_EQ(bare.processorCount(), 1);
    // A missing stat file gives no result at all, so a caller can tell it from a machine with an
    // empty processor list.
    EXPECT_FALSE(LinuxProcessorStats(t / "missing", t / "sys").processorTicks());
}

// Guards the way nice time is reported: it is contained in `user` and also shown on its own, so
// adding `nice` to the other three parts would count it twice.
TEST(LinuxProcessorStats, NicedLoadIsUserTime) {
    // Four niced busy loops on a machine of eight: a quarter of the processor is nice time, and the
    // parts shown (user, system, idle) still make up the whole.
    test::TempDir t;
    t.write("proc/stat", "cpu  1000 2000 500 10000 100 20 30 0 0 0\n"
                         "cpu0 1000 2000 500 10000 100 20 30 0 0 0\n");
    // One provider has to take both samples, because the shares come from the difference between
    // two readings of counters that only grow.
    CPUProvider cpu(std::make_shared<LinuxProcessorStats>(t / "proc", t / "sys"));
    ASSERT_TRUE(cpu.sample());
    // Against the first reading, user grows by 10, nice by 270, system by 240 and idle by 480,
    // 1000 ticks together. The iowait, irq and softirq figures stay as they were, so they add
    // nothing to system or idle.
    t.write("proc/stat", "cpu  1010 2270 740 10480 100 20 30 0 0 0\n"
                         "cpu0 1010 2270 740 10480 100 20 30 0 0 0\n");
    const auto s = cpu.sample();
    ASSERT_TRUE(s);
    // user 10 + nice 270 of 1000 ticks; system 240; idle 480.
    EXPECT_DOUBLE_EQ(s->user, 0.28);
    EXPECT_DOUBLE_EQ(s->nice, 0.27);
    EXPECT_DOUBLE_EQ(s->system, 0.24);
    EXPECT_DOUBLE_EQ(s->idle, 0.48);
    EXPECT_DOUBLE_EQ(s->user + s->system + s->idle, 1);
    // The aggregate is everything but idle: 0.28 user, nice included, plus 0.24 system.
    EXPECT_DOUBLE_EQ(s->aggregate, 0.52);
}

TEST(LinuxProcessorStats, CpuLists) {
    EXPECT_EQ(countCpuList("0"), 1);
    EXPECT_EQ(countCpuList("0-7\n"), 8);
    // Four from `0-3`, one for `8` and two from `10-11`. Ranges include both ends.
    EXPECT_EQ(countCpuList("0-3,8,10-11"), 7);
    EXPECT_FALSE(countCpuList(""));
    // A reversed range makes the whole list unreadable; it must not turn into a negative or zero
    // count that a caller would take for a fact.
    EXPECT_FALSE(countCpuList("3-1"));
    EXPECT_FALSE(countCpuList("a"));
}

// MARK: memory

TEST(LinuxMemoryStats, FiguresFromMeminfoAndPressure) {
    test::TempDir t;
    // Used memory is total minus available, 16000 - 6000 kB, and not total minus free, which would
    // give 15000. Cached adds up Buffers, Cached and SReclaimable: 100 + 2000 + 300. Swap in use
    // is 4000 - 3000.
    t.write("proc/meminfo", "MemTotal:       16000 kB\nMemFree:  1000 kB\nMemAvailable:   6000 kB\n"
                            "Buffers:  100 kB\nCached:  2000 kB\nSwapCached: 0 kB\nSwapTotal: 4000 kB\n"
                            "SwapFree: 3000 kB\nSReclaimable: 300 kB\nZswap: 50 kB\n");
    // Only the `avg10` figure of the `some` line decides the level: 12.50 lies in the middle band
    // and gives 2, though the longer averages are low.
    t.write("proc/pressure/memory", "some avg10=12.50 avg60=3.00 avg300=1.00 total=4\n"
                                    "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
    LinuxMemoryStats stats(t / "proc");
    const auto r = stats.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->totalBytes, 16000u * 1024);
    EXPECT_EQ(r->usedBytes, 10000u * 1024);
    EXPECT_EQ(r->cachedBytes, 2400u * 1024);
    EXPECT_EQ(r->compressedBytes, 50u * 1024);
    EXPECT_EQ(r->swapUsedBytes, 1000u * 1024);
    EXPECT_EQ(r->pressureLevel, 2);

    // An older kernel: no MemAvailable, no swap lines, no pressure file.
    test::TempDir old;
    // With no MemAvailable line, used memory falls back to total minus free, 1000 - 400 kB. The
    // absent swap and pressure figures stay empty instead of becoming zero.
    old.write("proc/meminfo", "MemTotal: 1000 kB\nMemFree: 400 kB\n");
    const auto o = LinuxMemoryStats(old / "proc").read();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->usedBytes, 600u * 1024);
    EXPECT_FALSE(o->swapUsedBytes);
    EXPECT_FALSE(o->pressureLevel);
    // The monitor's sample keeps it unknown: no pressure is no "normal".
    const auto sample = MemoryProvider(std::make_shared<LinuxMemoryStats>(old / "proc")).sample();
    ASSERT_TRUE(sample);
    EXPECT_FALSE(sample->pressureLevel);

    EXPECT_FALSE(LinuxMemoryStats(t / "nothing").read());
}

TEST(LinuxMemoryStats, PressureLevels) {
    // The bands include their lower bound: under 10 gives 1, from 10 to under 30 gives 2, and from
    // 30 on gives 4; there is no level 3. Text without a readable `some` figure has no level,
    // however high the `full` line is.
    for (const auto& [text, level] :
         std::vector<std::pair<std::string, std::optional<int>>>{{"some avg10=0.00 avg60=0.00", 1},
                                                                 {"some avg10=9.99 avg60=0.00", 1},
                                                                 {"some avg10=10.00 avg60=0.00", 2},
                                                                 {"some avg10=29.9 avg60=0.00", 2},
                                                                 {"some avg10=30.00 avg60=0.00", 4},
                                                                 {"full avg10=90.00", std::nullopt},
                                                                 {"some avg10=x", std::nullopt}}) {
        EXPECT_EQ(LinuxMemoryStats::pressureLevel(text), level) << text;
    }
}

// MARK: network

TEST(LinuxNetworkStats, InterfacesWithLoopbackMarked) {
    test::TempDir t;
    // The layout has traps on purpose: two heading lines to skip, padded names, and `lo2:5` with
    // no space after the colon, so names must be split at the colon and not at white space. Sent
    // bytes are the ninth figure after it, 7 for lo2.
    t.write("proc/net/dev", "Inter-|   Receive                                                |  Transmit\n"
                            " face |bytes    packets errs drop fifo frame compressed multicast|bytes    "
                            "packets errs drop fifo colls carrier compressed\n"
                            "    lo:    3267      29    0    0    0     0          0         0     3267      "
                            "29    0    0    0     0       0          0\n"
                            "  eth0: 87224523    3467    0    0    0     0          0         0   229188    "
                            "3098    0    0    0     0       0          0\n"
                            "lo2:5 0 0 0 0 0 0 0 7 0 0 0 0 0 0 0\n");
    // The `lo` interface gets no type file and must still count as loopback, while `lo2` has one
    // with 772 and `eth0` one with 1, so the test covers interfaces with and without that file.
    t.write("sys/class/net/lo2/type", "772\n");
    t.write("sys/class/net/eth0/type", "1\n");
    LinuxNetworkStats stats(t / "proc", t / "sys");
    const auto list = stats.interfaces();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].name, "lo");
    EXPECT_TRUE((*list)[0].isLoopback);
    EXPECT_EQ((*list)[1].name, "eth0");
    EXPECT_FALSE((*list)[1].isLoopback);
    EXPECT_EQ((*list)[1].receivedBytes, 87224523u);
    EXPECT_EQ((*list)[1].sentBytes, 229188u);
    EXPECT_TRUE((*list)[2].isLoopback);
    EXPECT_EQ((*list)[2].sentBytes, 7u);

    // Text that holds no interface lines is a failed reading, not an empty list, even for a reader
    // that worked a moment ago.
    t.write("proc/net/dev", "garbage\n");
    EXPECT_FALSE(stats.interfaces());
    EXPECT_FALSE(LinuxNetworkStats(t / "none", t / "sys").interfaces());
}

// MARK: power supplies

namespace {

// Writes each attribute to its own file, as sysfs does. Files not named in a call are left alone,
// so a second call for the same supply changes only some of its attributes; the unplugging step
// below relies on that.
void supply(const test::TempDir& t, const std::string& name, std::map<std::string, std::string> files) {
    for (const auto& [file, value] : files)
        t.write("sys/class/power_supply/" + name + "/" + file, value + "\n");
}

} // namespace

// Of the four supplies only BAT0 may be listed: AC is not a battery, BAT1 reports that it is not
// present, and the last one has device scope, which makes it an accessory's battery and not the
// machine's.
TEST(LinuxPowerSources, BatteriesWithTheirState) {
    test::TempDir t;
    supply(t, "AC", {{"type", "Mains"}, {"online", "1"}});
    supply(t, "BAT0", {{"type", "Battery"}, {"capacity", "57"}, {"status", "Charging"}, {"present", "1"}});
    supply(t, "BAT1", {{"type", "Battery"}, {"present", "0"}, {"capacity", "90"}});
    supply(t, "hidpp_battery_0",
           {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "70"}, {"model_name", "MX Anywhere 3"}});
    LinuxPowerSources sources(t / "sys");
    auto list = sources.sources();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(list[0]);
    EXPECT_EQ(list[0]->currentCapacity, 57);
    // The `capacity` file is already a percentage, so the maximum is 100. The power state comes
    // from the mains supply being online, not from a battery attribute.
    EXPECT_EQ(list[0]->maxCapacity, 100);
    EXPECT_EQ(list[0]->state, "AC Power");
    EXPECT_EQ(list[0]->isCharging, true);

    // Unplugged and discharging, measured in energy.
    supply(t, "AC", {{"online", "0"}});
    // BAT0 keeps its `type` and `present` files from the first call. Its `capacity` file is
    // removed next, so the charge has to come from the energy pair: 25000000 of 50000000, handed
    // on unscaled, which is half full.
    supply(t, "BAT0", {{"status", "Discharging"}, {"energy_now", "25000000"}, {"energy_full", "50000000"}});
    ::unlink((t / "sys/class/power_supply/BAT0/capacity").c_str());
    list = sources.sources();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->currentCapacity, 25000000);
    EXPECT_EQ(list[0]->maxCapacity, 50000000);
    EXPECT_EQ(list[0]->state, "Battery Power");
    EXPECT_EQ(list[0]->isCharging, false);

    // A desktop: mains only.
    test::TempDir desktop;
    supply(desktop, "AC", {{"type", "Mains"}, {"online", "1"}});
    EXPECT_TRUE(LinuxPowerSources(desktop / "sys").sources().empty());
}

TEST(LinuxAccessoryBatteries, DeviceScopedSupplies) {
    test::TempDir t;
    // This battery has no `scope` file and so belongs to the machine. It must not show up among
    // the accessories.
    supply(t, "BAT0", {{"type", "Battery"}, {"capacity", "57"}});
    supply(t, "hidpp_battery_0",
           {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "70"}, {"model_name", "MX Anywhere 3"}});
    supply(t, "ps-controller-battery",
           {{"type", "Battery"}, {"scope", "Device"}, {"capacity_level", "Normal"}});
    const auto list = LinuxAccessoryBatteries(t / "sys").accessories();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(std::get<std::string>(list[0].at("Product")), "MX Anywhere 3");
    EXPECT_EQ(std::get<std::int64_t>(list[0].at("BatteryPercent")), 70);
    // The controller reports only a coarse level, with neither a percentage nor a model name. It
    // keeps its place in the list as an empty entry and no figure is made up for it.
    EXPECT_TRUE(list[1].empty());
}

// MARK: thermal state and sensor probe

TEST(LinuxThermalState, HighestTripPointReached) {
    test::TempDir t;
    // Writes a zone's temperature and trip points, in thousandths of a degree. Trip files from an
    // earlier call are not removed, so a later call with an empty trip list changes the
    // temperature alone and the old trip points still apply.
    const auto zone = [&](int n, const std::string& temp,
                          std::vector<std::pair<std::string, std::string>> trips) {
        const std::string dir = "sys/class/thermal/thermal_zone" + std::to_string(n) + "/";
        t.write(dir + "temp", temp + "\n");
        for (std::size_t i = 0; i < trips.size(); ++i) {
            t.write(dir + "trip_point_" + std::to_string(i) + "_type", trips[i].first + "\n");
            t.write(dir + "trip_point_" + std::to_string(i) + "_temp", trips[i].second + "\n");
        }
    };
    // Built before any zone exists and used for all the checks below, so zones that appear later
    // and new temperatures must be picked up on each call.
    LinuxThermalState state(t / "sys");
    EXPECT_EQ(state.thermalState(), -1); // no zones: unknown, never a calm state nobody measured

    // At 50000 only the `active` point at 45000 is reached, which gives 1. The order of the points
    // is mixed so that neither the first nor the last one can decide by position.
    zone(0, "50000", {{"critical", "105000"}, {"passive", "95000"}, {"active", "45000"}});
    // If the zero were taken as a real threshold, 30000 would be past a `hot` point and the state
    // would be 3 instead of 1.
    zone(1, "30000", {{"hot", "0"}}); // a disabled trip point
    t.dir("sys/class/thermal/cooling_device0");
    EXPECT_EQ(state.thermalState(), 1);

    // Zone 0 still has its three trip points: 96000 is past `passive` at 95000 but short of
    // `critical` at 105000, which gives 2.
    zone(0, "96000", {});
    EXPECT_EQ(state.thermalState(), 2);
    // Zone 1 now passes a real `hot` point while zone 0 stays at 2, so the worst zone decides for
    // the whole machine.
    zone(1, "120000", {{"hot", "110000"}});
    EXPECT_EQ(state.thermalState(), 3);
    zone(0, "20000", {});
    zone(1, "20000", {});
    EXPECT_EQ(state.thermalState(), 0);
}

TEST(LinuxSMCProbe, AnswersWhenSensorsExist) {
    test::TempDir t;
    EXPECT_FALSE(LinuxSMCProbe(t / "sys").probe());
    // A cooling device measures nothing. Its directory lies beside the thermal zones, so the probe
    // must look at the entry names and not just at whether the directory exists.
    t.dir("sys/class/thermal/cooling_device0");
    EXPECT_FALSE(LinuxSMCProbe(t / "sys").probe());
    t.dir("sys/class/thermal/thermal_zone0");
    EXPECT_TRUE(LinuxSMCProbe(t / "sys").probe());
    // A tree of its own, so that the thermal zone made above cannot be what makes the probe
    // answer.
    test::TempDir h;
    h.dir("sys/class/hwmon/hwmon0");
    EXPECT_TRUE(LinuxSMCProbe(h / "sys").probe());
}

// MARK: graphics

TEST(LinuxGraphicsStats, CardsFromDrmAndNamesFromPciIds) {
    test::TempDir t;
    // Builds one card the way sysfs lays it out. The driver is known only through a symlink whose
    // target directory bears its name, which is where the `i915` in a class name comes from.
    const auto card = [&](const std::string& name, const std::string& driver, const std::string& vendor,
                          const std::string& device, std::map<std::string, std::string> files) {
        const std::string dir = "sys/class/drm/" + name + "/device/";
        t.dir("sys/bus/pci/drivers/" + driver);
        t.symlink(dir + "driver", t / ("sys/bus/pci/drivers/" + driver));
        t.write(dir + "vendor", vendor + "\n");
        t.write(dir + "device", device + "\n");
        for (const auto& [f, v] : files)
            t.write(dir + f, v + "\n");
    };
    card("card0", "i915", "0x8086", "0x46a6", {});
    // `boot_vga` makes this card the default device although card0 sorts first. It is also the
    // only one of the two with usage files, so only it gets statistics.
    card("card1", "amdgpu", "0x1002", "0x15bf",
         {{"gpu_busy_percent", "37"},
          {"mem_info_vram_used", "1073741824"},
          {"mem_info_vram_total", "4294967296"},
          {"boot_vga", "1"}});
    // Connectors and render nodes sit in the same directory as the cards and must not be counted
    // as further devices.
    t.dir("sys/class/drm/card1-DP-1");
    t.dir("sys/class/drm/renderD128");
    // Indentation carries the meaning in this format: vendors start at the margin, devices have
    // one tab and belong to the vendor above, subsystems have two. The subsystem line repeats the
    // device's number, so a reader that ignores the depth could return the wrong name.
    t.write("pci.ids", "# comment\n8086  Intel Corporation\n\t46a6  Alder Lake-P GT2 [Iris Xe Graphics]\n"
                       "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n\t15bf  Phoenix1\n"
                       "\t\t1002 15bf  Phoenix1 subsystem\n10de  NVIDIA Corporation\n");
    LinuxGraphicsStats::Options options;
    options.sysRoot = t / "sys";
    options.procRoot = t / "proc";
    // The first path does not exist, so the lookup has to go on to the next file instead of giving
    // up.
    options.pciIdFiles = {t / "missing.ids", t / "pci.ids"};
    auto runner = std::make_shared<ScriptedToolRunner>();
    LinuxGraphicsStats stats(options, runner);

    EXPECT_EQ(stats.defaultDeviceName(), "Advanced Micro Devices, Inc. [AMD/ATI] Phoenix1");
    const auto list = stats.accelerators();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].className, "Intel i915");
    // The statistics are left out altogether when the driver offers no usage files; zeros would
    // look like an idle card.
    EXPECT_FALSE((*list)[0].performanceStatistics);
    EXPECT_EQ((*list)[1].className, "AMD amdgpu");
    EXPECT_TRUE((*list)[1].utilizationInPercent);
    const auto& st = *(*list)[1].performanceStatistics;
    EXPECT_EQ(st.at("Device Utilization %"), 37);
    EXPECT_EQ(st.at("In use system memory"), 1073741824.0);
    EXPECT_EQ(st.at("Alloc system memory"), 4294967296.0);
    EXPECT_TRUE(runner->calls().empty()); // no NVIDIA driver: nvidia-smi is not run

    // The proprietary NVIDIA driver is measured through nvidia-smi, with a time limit.
    card("card2", "nvidia", "0x10de", "0x2684", {});
    // The fields after the name are utilization in percent, memory used and memory total. The
    // memory figures are in MiB, so 2048 becomes 2048 × 1048576 bytes.
    runner->answerOthers(ScriptedToolRunner::exited(0, "NVIDIA GeForce RTX 4090, 12, 2048, 24564\n"));
    const auto withNvidia = stats.accelerators();
    ASSERT_EQ(withNvidia->size(), 3u);
    EXPECT_EQ((*withNvidia)[2].className, "NVIDIA nvidia");
    EXPECT_EQ((*withNvidia)[2].performanceStatistics->at("Device Utilization %"), 12);
    EXPECT_EQ((*withNvidia)[2].performanceStatistics->at("In use system memory"), 2048.0 * 1048576);
    // A single run of the tool for this call of `accelerators()`. The timeout must be above zero
    // so that a stuck tool cannot block the sampling.
    ASSERT_EQ(runner->calls().size(), 1u);
    EXPECT_EQ(runner->calls()[0].path, "nvidia-smi");
    EXPECT_GT(runner->calls()[0].timeout, 0);

    // A machine without DRM devices has no default device and no accelerators.
    LinuxGraphicsStats::Options none;
    none.sysRoot = t / "nothing";
    none.procRoot = t / "nothing";
    LinuxGraphicsStats empty(none, runner);
    EXPECT_FALSE(empty.defaultDeviceName());
    // The list is present but empty: no cards is a valid answer here and not a failed reading.
    EXPECT_TRUE(empty.accelerators()->empty());
}

TEST(LinuxGraphicsStats, NvidiaSmiLines) {
    // A line without the expected fields is dropped, while `[N/A]` only leaves out its own key. B
    // therefore has no utilization entry but keeps its memory use, 1 MiB.
    const auto list = LinuxGraphicsStats::parseNvidiaSmi("A, 5, 10, 100\nbad line\nB, [N/A], 1, [N/A]\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].performanceStatistics->at("Total VRAM"), 100.0 * 1048576);
    EXPECT_FALSE(list[1].performanceStatistics->count("Device Utilization %"));
    EXPECT_EQ(list[1].performanceStatistics->at("In use system memory"), 1048576.0);
}

// MARK: system facts

TEST(LinuxSystemFacts, FactsFromTheirFiles) {
    test::TempDir t;
    t.write("sys/class/dmi/id/product_name", "20XW004KUS\n");
    t.write("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                              "VERSION_ID=\"12\"\nID=debian\n");
    t.write("proc/sys/kernel/ostype", "Linux\n");
    t.write("proc/sys/kernel/osrelease", "6.1.0-21-amd64\n");
    t.write("proc/sys/kernel/version", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.90-1 (2024-05-03)\n");
    t.write("proc/sys/kernel/hostname", "studio\n");
    t.write("proc/cpuinfo", "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7 7840U\n\n"
                            "processor\t: 1\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7 7840U\n");
    t.write("proc/meminfo", "MemTotal: 16777216 kB\n");
    t.write("proc/uptime", "3600.25 7000.00\n");
    t.write("sys/devices/system/cpu/present", "0-15\n");
    // The same object answers before and after the fixture files change, so the version, serial
    // number and device tree facts must not be kept from the first question.
    LinuxSystemFacts facts({t / "proc", t / "sys", t / "etc"});
    EXPECT_EQ(facts.modelIdentifier(), "20XW004KUS");
    EXPECT_EQ(facts.osName(), "Debian GNU/Linux");
    auto v = facts.osVersion();
    // `VERSION_ID` is just "12" here; the parts it does not give become zero.
    EXPECT_EQ(std::tie(v.major, v.minor, v.patch), std::make_tuple(12, 0, 0));
    EXPECT_EQ(facts.osVersionText(), "12");
    // The system line names the kernel release, never the kernel's build string.
    EXPECT_EQ(facts.osBuild(), "Linux 6.1.0-21-amd64");
    // Debian keeps its point release beside os-release.
    t.write("etc/debian_version", "12.11\n");
    EXPECT_EQ(facts.osVersionText(), "12.11");
    v = facts.osVersion();
    EXPECT_EQ(std::tie(v.major, v.minor, v.patch), std::make_tuple(12, 11, 0));
    // A codename instead of a number cannot serve as a version, so the text falls back to
    // `VERSION_ID`.
    t.write("etc/debian_version", "trixie/sid\n");
    EXPECT_EQ(facts.osVersionText(), "12");
    EXPECT_EQ(facts.kernelVersion(), "Linux 6.1.0-21-amd64");
    EXPECT_EQ(facts.hostName(), "studio");
    EXPECT_EQ(facts.cpuBrand(), "AMD Ryzen 7 7840U");
    EXPECT_EQ(facts.physicalMemory(), 16ull * 1024 * 1024 * 1024);
    // The count comes from `present`, `0-15`, and not from the two entries in the cpuinfo fixture.
    EXPECT_EQ(facts.processorCount(), 16);
    // The machine name comes from the running kernel and not from the fixture, so the expected
    // text is built from `uname` to let the test pass on any architecture. The suffix follows from
    // the fixture's `vendor_id`.
    utsname u{};
    ::uname(&u);
    EXPECT_EQ(facts.cpuArchitecture(), std::string(u.machine) + " (AMD)");
    EXPECT_FALSE(facts.isAppleSilicon());
    EXPECT_FALSE(facts.platformSerialNumber()); // root-only on real machines, absent here
    EXPECT_DOUBLE_EQ(facts.uptime(), 3600.25);

    // "22.04" is split into numbers, so the minor part is 4, while the version text keeps its
    // leading zero.
    t.write("etc/os-release", "NAME=Ubuntu\nVERSION_ID=\"22.04\"\nBUILD_ID=rolling\n");
    t.write("sys/class/dmi/id/product_serial", "PF3ABCDE\n");
    // The device tree file is a list of NUL-terminated strings. The explicit length is needed
    // because a string built from the literal alone would end at the first NUL: 11 characters and
    // a NUL, twice, plus the literal's own terminator make 25.
    t.write("sys/firmware/devicetree/base/compatible", std::string("apple,j314s\0apple,t6000\0", 25));
    EXPECT_EQ(facts.osVersion().minor, 4);
    EXPECT_EQ(facts.osVersionText(), "22.04");
    EXPECT_EQ(facts.platformSerialNumber(), "PF3ABCDE");
    EXPECT_TRUE(facts.isAppleSilicon());

    LinuxSystemFacts bare({t / "none", t / "none", t / "none"});
    EXPECT_FALSE(bare.modelIdentifier());
    // Of these facts only the name has a fallback; the others stay unknown when their files are
    // missing.
    EXPECT_EQ(bare.osName(), "Linux");
    EXPECT_FALSE(bare.cpuBrand());
    EXPECT_FALSE(bare.kernelVersion());
}

TEST(LinuxSystemFacts, OsReleaseValues) {
    // Covers both kinds of quotes, an escaped quote inside a value, leading blanks and a line with
    // no equals sign. The key must match as a whole: `VERSION_ID` comes first and ends in `ID`,
    // yet asking for `ID` has to give `arch`.
    const std::string text = "NAME='Arch Linux'\nVERSION_ID=\"1\\\"2\"\n  ID=arch\nBAD\n";
    EXPECT_EQ(LinuxSystemFacts::osReleaseValue(text, "NAME"), "Arch Linux");
    EXPECT_EQ(LinuxSystemFacts::osReleaseValue(text, "VERSION_ID"), "1\"2");
    EXPECT_EQ(LinuxSystemFacts::osReleaseValue(text, "ID"), "arch");
    EXPECT_FALSE(LinuxSystemFacts::osReleaseValue(text, "BUILD_ID"));
}

// MARK: volumes

TEST(LinuxVolumeStats, MountInfoFields) {
    // The number of optional fields before the lone dash varies, none in the first line and two in
    // the second, so type and source must be found from the dash and not by a fixed position.
    const auto entries = LinuxVolumeStats::parseMountInfo(
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
        "36 27 8:17 / /media/My\\040Disk ro,nosuid shared:5 master:1 - vfat /dev/sdb1 ro\n"
        "broken line\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mountPoint, "/");
    EXPECT_EQ(entries[0].major, 254u);
    EXPECT_FALSE(entries[0].readOnly);
    EXPECT_EQ(entries[1].mountPoint, "/media/My Disk");
    EXPECT_EQ(entries[1].fsType, "vfat");
    EXPECT_EQ(entries[1].source, "/dev/sdb1");
    EXPECT_EQ(entries[1].minor, 17u);
    EXPECT_TRUE(entries[1].readOnly);
    // Three octal digits after a backslash are one character: 011 is a tab, 134 a backslash. `\9`
    // is not such a sequence and stays as written.
    EXPECT_EQ(LinuxVolumeStats::unescape("a\\011b\\134c\\9"), "a\tb\\c\\9");
}

// Five of the nine mounts besides the root may be hidden or shown by rule, not by position: the
// tmpfs on `run`, the mount below a dot directory, the snap image and both mounts on `shadowed`
// must be missing, the later tmpfs covering the earlier ext4.
TEST(LinuxVolumeStats, VisibleVolumesWithTheirKind) {
    test::TempDir t;
    const std::string m = t.path();
    for (const char* d :
         {"media/Stick", "media/img", "mnt/data", "net/share", ".cache/fuse", "run", "shadowed"})
        t.dir(d);
    t.write("proc/self/mountinfo", "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                                   "30 27 0:25 / " +
                                       m +
                                       "/run rw - tmpfs tmpfs rw\n"
                                       "31 27 8:17 / " +
                                       m +
                                       "/media/Stick rw - vfat /dev/sdb1 rw\n"
                                       "32 27 7:0 / " +
                                       m +
                                       "/media/img ro - ext4 /dev/loop0 ro\n"
                                       "33 27 0:45 /@data " +
                                       m +
                                       "/mnt/data rw - btrfs /dev/nvme0n1p2 rw\n"
                                       "34 27 0:50 / " +
                                       m +
                                       "/net/share rw - nfs4 server:/export rw\n"
                                       "35 27 0:51 / " +
                                       m +
                                       "/.cache/fuse rw - ext4 /dev/vdb rw\n"
                                       "36 27 0:60 / /snap/core/17 ro - squashfs /dev/loop3 ro\n"
                                       "37 27 0:61 / " +
                                       m +
                                       "/shadowed rw - ext4 /dev/vdc rw\n"
                                       "38 37 0:62 / " +
                                       m + "/shadowed rw - tmpfs tmpfs rw\n");
    // sysfs: the stick is a partition of a removable USB disk; the image is a loop device.
    t.dir("sys/devices/pci0000:00/usb1/1-1/host0/block/sdb/sdb1");
    // The removable flag belongs to the whole disk, while the mount is of the partition sdb1. The
    // reader has to follow the device number link and then look at the parent directory.
    t.write("sys/devices/pci0000:00/usb1/1-1/host0/block/sdb/removable", "1\n");
    t.symlink("sys/dev/block/8:17", t / "sys/devices/pci0000:00/usb1/1-1/host0/block/sdb/sdb1");
    t.write("sys/devices/virtual/block/loop0/removable", "0\n");
    t.symlink("sys/dev/block/7:0", t / "sys/devices/virtual/block/loop0");
    t.write("sys/devices/pci0000:00/nvme/nvme0/nvme0n1/removable", "0\n");
    t.dir("sys/devices/pci0000:00/nvme/nvme0/nvme0n1/nvme0n1p2");
    // The btrfs mount has the number 0:45, which leads to no block device, so this one is reached
    // by the name in its source, nvme0n1p2.
    t.symlink("sys/class/block/nvme0n1p2", t / "sys/devices/pci0000:00/nvme/nvme0/nvme0n1/nvme0n1p2");
    t.dir("dev/disk/by-label");
    // Label links encode a space as `\x20`, which must be decoded for the name. Their targets do
    // not exist in this tree, so they can be matched only by the device name at the end of the
    // link.
    t.symlink("dev/disk/by-label/MY\\x20STICK", "../../sdb1");
    t.symlink("dev/disk/by-label/Data", "../../nvme0n1p2");

    LinuxVolumeStats::Options options;
    options.procRoot = t / "proc";
    options.sysRoot = t / "sys";
    options.devRoot = t / "dev";
    LinuxVolumeStats stats(options);
    const auto volumes = stats.mountedVolumes();
    std::map<std::string, VolumeResources> byPath;
    std::vector<std::string> order;
    for (const auto& v : volumes) {
        ASSERT_TRUE(v.resources);
        byPath[v.path] = *v.resources;
        order.push_back(v.path);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"/", m + "/media/Stick", m + "/media/img", m + "/mnt/data",
                                               m + "/net/share"}));

    const auto& stick = byPath[m + "/media/Stick"];
    EXPECT_EQ(stick.name, "MY STICK");
    EXPECT_EQ(stick.isRemovable, true);
    EXPECT_EQ(stick.isInternal, false);
    EXPECT_EQ(stick.isLocal, true);
    EXPECT_EQ(stick.isReadOnly, false);
    const auto& image = byPath[m + "/media/img"];
    EXPECT_EQ(image.isInternal, false);
    EXPECT_EQ(image.isRemovable, false);
    EXPECT_EQ(image.isReadOnly, true);
    const auto& data = byPath[m + "/mnt/data"];
    EXPECT_EQ(data.name, "Data");
    EXPECT_EQ(data.isInternal, true);
    const auto& share = byPath[m + "/net/share"];
    EXPECT_EQ(share.isLocal, false);
    EXPECT_FALSE(share.isInternal); // not reported
    EXPECT_FALSE(share.name);
    EXPECT_FALSE(byPath["/"].totalCapacity); // capacities come from statvfs

    const auto st = stats.fileSystemStats(m + "/media", false);
    ASSERT_TRUE(st);
    EXPECT_GT(st->blocks, 0u);
    EXPECT_GT(st->blockSize, 0u);
    EXPECT_TRUE(stats.fileSystemStats(m + "/media", true)); // bounded, answers in time
    EXPECT_FALSE(stats.fileSystemStats(m + "/missing", false));
    EXPECT_TRUE(stats.fileExists(m + "/media/Stick"));
    EXPECT_FALSE(stats.fileExists(m + "/media/Stick - Data"));

    // The list is worked out again only when the mount table changes: a relabel alone shows with the
    // next mount or unmount.
    std::filesystem::remove(t / "dev/disk/by-label/Data");
    t.symlink("dev/disk/by-label/Archive", "../../nvme0n1p2");
    // Asks for the volumes anew on each call, which is what makes the two checks below see whether
    // the kept list or a fresh one is returned.
    const auto names = [&] {
        std::map<std::string, std::string> out;
        for (const auto& v : stats.mountedVolumes())
            out[v.path] = v.resources->name.value_or("");
        return out;
    };
    EXPECT_EQ(names()[m + "/mnt/data"], "Data");
    t.write("proc/self/mountinfo", "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                                   "33 27 0:45 /@data " +
                                       m + "/mnt/data rw - btrfs /dev/nvme0n1p2 rw\n");
    const auto after = names();
    EXPECT_EQ(after.size(), 2u);
    EXPECT_EQ(after.at(m + "/mnt/data"), "Archive");
}

TEST(LinuxVolumeStats, StartupDiskCounters) {
    test::TempDir t;
    const std::string stats254 =
        "254       0 vda 47725 15691 3845698 14951 26321 11084 3727152 16648 1 11408\n";
    // Reads are the third figure after the name and writes the seventh, both in sectors of 512
    // bytes. The loop device comes first so that simply taking the first line would be noticed.
    t.write("proc/diskstats", "   7       0 loop0 0 0 100 0 0 0 100 0 0 0\n" + stats254 +
                                  " 259       2 nvme0n1p2 1 0 20 0 1 0 40 0 0 0\n"
                                  "   8       0 sda 1 0 8 0 1 0 16 0 0 0\n");
    // Only sda is listed as a whole disk. This is what lets the overlay case pass over the loop
    // device and the partition and arrive at 16 sectors written.
    t.dir("sys/block/sda");
    // Makes a new reader for each mount table, so no case can get its answer from a root device
    // found in an earlier one.
    const auto counters = [&](const std::string& mountinfo) {
        t.write("proc/self/mountinfo", mountinfo);
        LinuxVolumeStats::Options o;
        o.procRoot = t / "proc";
        o.sysRoot = t / "sys";
        return LinuxVolumeStats(o).blockCounters();
    };
    auto c = counters("27 1 254:0 / / rw - ext4 /dev/vda rw\n");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->readBytes, 3845698ull * 512);
    EXPECT_EQ(c->writtenBytes, 3727152ull * 512);
    // btrfs has no device number of its own: its source names the device.
    c = counters("27 1 0:30 / / rw - btrfs /dev/nvme0n1p2 rw\n");
    EXPECT_EQ(c->readBytes, 20u * 512);
    // An overlay root: the first whole disk.
    c = counters("27 1 0:30 / / rw - overlay overlay rw\n");
    EXPECT_EQ(c->writtenBytes, 16u * 512);

    LinuxVolumeStats::Options none;
    none.procRoot = t / "none";
    EXPECT_FALSE(LinuxVolumeStats(none).blockCounters());
}

TEST(LinuxVolumeStats, AHangingNetworkVolumeIsSkippedNotWaitedFor) {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    std::atomic<int> calls{0};
    // The wait is cut to 20 ms to keep the test quick. The replaced call blocks until `released`
    // is set, as a statistics call does on a server that no longer answers.
    LinuxVolumeStats::Options o;
    o.networkWaitSeconds = 0.02;
    o.statFileSystem = [&](const std::string&) -> std::optional<FileSystemStats> {
        ++calls;
        std::unique_lock l(m);
        cv.wait(l, [&] { return released; });
        return FileSystemStats{10, 5, 5, 4096};
    };
    // Declared after the mutex, the condition variable and the flag, which the blocked call uses
    // by reference, so it is destroyed before them.
    LinuxVolumeStats stats(o);
    EXPECT_FALSE(stats.fileSystemStats("/net/share", true));
    // Still hanging: skipped at once, without a second call.
    EXPECT_FALSE(stats.fileSystemStats("/net/share", true));
    EXPECT_EQ(calls.load(), 1);
    {
        // The flag is set under the mutex that the waiting call holds while it checks it;
        // otherwise the wake-up could fall between check and wait and be lost.
        std::lock_guard g(m);
        released = true;
    }
    cv.notify_all();
    // Once the server answered, the volume is measured again.
    std::optional<FileSystemStats> answer;
    // The blocked call needs a moment to finish after the release, and until then the volume may
    // still be skipped. The loop asks again, giving up the processor in between, and its bound
    // turns a volume that never recovers into a failure instead of a hang.
    for (int i = 0; i < 100000 && !answer; ++i) {
        answer = stats.fileSystemStats("/net/share", true);
        if (!answer) std::this_thread::yield();
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->blocks, 10u);
}

TEST(KeptOpenFile, ReadsAgainFromTheStart) {
    test::TempDir t;
    const auto path = t.write("f", "one");
    KeptOpenFile f(path);
    EXPECT_EQ(f.read(), "one");
    // First longer, then shorter: a buffer sized for the first read must not cut the text off, and
    // the tail of the longer text must not survive behind "3".
    t.write("f", "two, longer than before");
    EXPECT_EQ(f.read(), "two, longer than before");
    t.write("f", "3");
    EXPECT_EQ(f.read(), "3");
    EXPECT_FALSE(KeptOpenFile(t / "missing").read());
    // Runs of blanks and tabs count as one separator, and those at the ends make no empty fields.
    EXPECT_EQ(splitFields("  a \t b  "), (std::vector<std::string_view>{"a", "b"}));
    // Trailing text makes the whole number invalid; the leading 12 is not returned.
    EXPECT_FALSE(parseUnsigned("12x"));
    EXPECT_EQ(parseDouble("12.5"), 12.5);
}
