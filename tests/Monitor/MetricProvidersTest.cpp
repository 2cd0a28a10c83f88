// Processor, memory, network, battery, thermal-state, graphics and sensor providers on scripted sources.

#include "Monitor/FakeSamplers.h"
#include "Monitor/FanProvider.h"
#include "Monitor/GPUProvider.h"
#include "Monitor/SystemMetrics.h"
#include "Monitor/TemperatureProvider.h"

#include <gtest/gtest.h>

using namespace nerul;

namespace {

// Names the vector type, so nested braces can go straight to set() and queue(), and its
// parentheses keep the commas inside from splitting the arguments of an EXPECT macro. The four
// numbers of one processor are its user, system, nice and idle counters, in that order, as the
// expected shares further down show.
std::vector<ProcessorTicks> ticks(std::initializer_list<ProcessorTicks> t) {
    return std::vector<ProcessorTicks>(t);
}

} // namespace

// MARK: processor

TEST(CPUProvider, FirstSampleOnlySetsTheBaseline) {
    auto stats = std::make_shared<FakeProcessorStats>();
    // The counters start well above zero, so a provider that took them for a delta from zero would
    // report a load here. The third processor has all zeros, which must not lead to a division by
    // zero.
    stats->ticks.set(ticks({{100, 50, 10, 900}, {10, 5, 0, 990}, {0, 0, 0, 0}}));
    stats->count.set(3);
    stats->active.set(2);
    CPUProvider p(stats);
    auto s = p.sample();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->aggregate, 0);
    // With nothing to compare against, the sample reads as fully idle, so user, system and idle
    // still add up to 1.
    EXPECT_EQ(s->idle, 1);
    EXPECT_EQ(s->user + s->system + s->nice, 0);
    EXPECT_EQ(s->perLogical, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(s->logicalCount, 3);
    EXPECT_EQ(s->activeCount, 2);
    // The script sets no physical count, and the sample leaves the field empty instead of filling
    // in the logical count.
    EXPECT_FALSE(s->physicalCount);
    // The reading itself is kept although no load came out of it; the next sample subtracts it.
    ASSERT_TRUE(p.previousTicks());
    EXPECT_EQ(p.previousTicks()->size(), 3u);
}

// Each share is the growth of one counter summed over the processors, divided by the growth of all
// their counters. In the second case the processors grow by 100 idle and by 60 user plus 40
// system, 200 ticks in total: user is 60/200 = 0.3, system 40/200 = 0.2 and idle 100/200 = 0.5.
// The load per processor uses that processor's own ticks, hence 0 and 1.
TEST(CPUProvider, SharesAndPerProcessorLoadFromDeltas) {
    struct Case {
        const char* name;
        std::vector<ProcessorTicks> before, after;
        // The user figure already contains nice: growth of 20 user, 10 system, 20 nice and 50 idle
        // gives user 40/100 = 0.4, with nice reported once more by itself as 0.2. The aggregate is
        // user plus system.
        double user, system, nice, idle, aggregate;
        std::vector<double> perLogical;
    };
    const std::uint64_t big = 1ull << 40; // counters beyond 32 bits are plain large numbers
    // Two edge cases need care. Identical counters leave a total growth of 0, which reads as idle
    // 1 and not as 0/0. A counter that went back adds nothing: user falls from 50 to 10 and counts
    // as 0, idle grows by 100, so the total is 100 and idle is 1.
    const std::vector<Case> cases = {
        {"identical counters",
         ticks({{5, 5, 5, 5}, {1, 1, 1, 1}}),
         ticks({{5, 5, 5, 5}, {1, 1, 1, 1}}),
         0,
         0,
         0,
         1,
         0,
         {0, 0}},
        {"only idle grew on one, no idle on the other",
         ticks({{0, 0, 0, 0}, {0, 0, 0, 0}}),
         ticks({{0, 0, 0, 100}, {60, 40, 0, 0}}),
         0.3,
         0.2,
         0,
         0.5,
         0.5,
         {0, 1}},
        {"nice counts as busy, and as user",
         ticks({{0, 0, 0, 0}}),
         ticks({{20, 10, 20, 50}}),
         0.4,
         0.1,
         0.2,
         0.5,
         0.5,
         {0.5}},
        {"a counter that went back gives 0 for it",
         ticks({{50, 0, 0, 100}}),
         ticks({{10, 0, 0, 200}}),
         0,
         0,
         0,
         1,
         0,
         {0}},
        {"counters past 2^32",
         ticks({{big, big, 0, big}}),
         ticks({{big + 75, big, 0, big + 25}}),
         0.75,
         0,
         0,
         0.25,
         0.75,
         {0.75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stats = std::make_shared<FakeProcessorStats>();
        // Queued readings are handed out one per sample, so the order matters: the first becomes
        // the baseline and the second is measured against it.
        stats->ticks.queue(c.before);
        stats->ticks.queue(c.after);
        CPUProvider p(stats);
        ASSERT_TRUE(p.sample());
        auto s = p.sample();
        ASSERT_TRUE(s);
        EXPECT_DOUBLE_EQ(s->user, c.user);
        EXPECT_DOUBLE_EQ(s->system, c.system);
        EXPECT_DOUBLE_EQ(s->nice, c.nice);
        EXPECT_DOUBLE_EQ(s->idle, c.idle);
        EXPECT_DOUBLE_EQ(s->aggregate, c.aggregate);
        // Nice stays out of this sum because user includes it; in the nice case 0.4 + 0.1 + 0.5 is
        // 1, and adding 0.2 would count those ticks twice.
        EXPECT_DOUBLE_EQ(s->user + s->system + s->idle, 1);
        // Stops the case when the sizes differ, since the loop below indexes both vectors with the
        // same i.
        ASSERT_EQ(s->perLogical.size(), c.perLogical.size());
        for (std::size_t i = 0; i < c.perLogical.size(); ++i)
            EXPECT_DOUBLE_EQ(s->perLogical[i], c.perLogical[i]);
    }
}

// Ticks are compared processor by processor, so a reading with another number of processors has no
// usable counterpart. It is treated like a first sample: no load, and it becomes the new baseline.
TEST(CPUProvider, ChangedProcessorCountRestartsTheBaseline) {
    auto stats = std::make_shared<FakeProcessorStats>();
    stats->ticks.queue(ticks({{0, 0, 0, 0}, {0, 0, 0, 0}}));
    stats->ticks.queue(ticks({{50, 0, 0, 50}}));
    stats->ticks.queue(ticks({{100, 0, 0, 100}}));
    CPUProvider p(stats);
    ASSERT_TRUE(p.sample());
    // Two processors became one. The sample succeeds with zero load, and its per-processor list
    // already has the new length.
    auto changed = p.sample();
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->aggregate, 0);
    EXPECT_EQ(changed->perLogical, std::vector<double>{0});
    // Measured from the one-processor reading: user grows from 50 to 100 and idle from 50 to 100,
    // so the load is 50/100 = 0.5.
    auto next = p.sample();
    EXPECT_DOUBLE_EQ(next->aggregate, 0.5);
}

TEST(CPUProvider, FailureKeepsTheBaselineForTheNextSuccess) {
    auto stats = std::make_shared<FakeProcessorStats>();
    stats->ticks.queue(ticks({{0, 0, 0, 0}}));
    // An empty optional in the script stands for a read that failed.
    stats->ticks.queue(std::nullopt);
    stats->ticks.queue(ticks({{30, 0, 0, 70}}));
    CPUProvider p(stats);
    ASSERT_TRUE(p.sample());
    auto failed = p.sample();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), AppError::ioFailure("host_processor_info"));
    // The baseline is still the reading from before the failure; clearing it would make the next
    // success a first sample with zero load.
    EXPECT_EQ(*p.previousTicks(), ticks({{0, 0, 0, 0}}));
    // The load covers the whole stretch since the first reading: 30 busy ticks out of 30 + 70 give
    // 0.3.
    EXPECT_DOUBLE_EQ(p.sample()->aggregate, 0.3);
}

// MARK: memory

TEST(MemoryProvider, MapsFiguresAndFallsBackPerFigure) {
    auto stats = std::make_shared<FakeMemoryStats>();
    MemoryProvider p(stats);

    // The values are positional: used, cached, compressed, total, swap used and pressure level.
    // All six differ, so two fields mixed up in the mapping would show in the checks below.
    stats->reading.set(MemoryReading{6, 3, 1, 16, 2, 4});
    auto full = p.sample();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->totalBytes, 16u);
    EXPECT_EQ(full->usedBytes, 6u);
    EXPECT_EQ(full->cachedBytes, 3u);
    EXPECT_EQ(full->compressedBytes, 1u);
    EXPECT_EQ(full->swapUsedBytes, 2u);
    EXPECT_EQ(full->pressureLevel, 4);

    // The last three figures can be missing one by one without failing the sample. Total and swap
    // then read 0, while the pressure level stays empty.
    stats->reading.set(MemoryReading{6, 3, 1, std::nullopt, std::nullopt, std::nullopt});
    auto partial = p.sample();
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->totalBytes, 0u);
    EXPECT_EQ(partial->swapUsedBytes, 0u);
    EXPECT_FALSE(partial->pressureLevel); // unknown, not normal

    // When the whole reading is missing, the sample is an error and not a set of zeros, which a
    // caller could mistake for real figures.
    stats->reading.set(std::nullopt);
    auto failed = p.sample();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), AppError::ioFailure("host_statistics64"));
}

// MARK: network

namespace {

// Puts the rarely needed loopback flag last with a default, whereas the struct takes it second,
// before the two counters.
InterfaceCounters nic(std::string name, std::uint64_t in, std::uint64_t out, bool loopback = false) {
    return InterfaceCounters{std::move(name), loopback, in, out};
}

} // namespace

// The steps share one provider and build on each other: the expected rates depend on the totals
// and the time left by the step before, so changing one step's counters means recomputing those
// after it.
TEST(NetworkProvider, RatesOverTheTimeSinceTheLastSuccess) {
    auto stats = std::make_shared<FakeNetworkStats>();
    auto clock = std::make_shared<FakeClock>();
    NetworkProvider p(stats, clock);

    // Without loopback the totals are 6000 in and 510 out. The main interface is the one with the
    // most traffic in both directions together: wlan0 has 5500, eth0 1010.
    stats->list.set(
        std::vector{nic("lo", 9'000'000, 9'000'000, true), nic("eth0", 1000, 10), nic("wlan0", 5000, 500)});
    auto first = p.sample();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->downloadRate, 0);
    EXPECT_EQ(first->uploadRate, 0);
    EXPECT_EQ(first->interfaceName, "wlan0");

    clock->advance(2);
    // In grows from 6000 to 1,006,000, which over 2 seconds is 500,000 per second; out grows from
    // 510 to 4510, which is 2000 per second. The loopback counters fall to 0 here without any
    // effect, as they are in neither total. The main interface is now eth0, with 1,001,010 against
    // 9500.
    stats->list.set(std::vector{nic("lo", 0, 0, true), nic("eth0", 1'001'000, 10), nic("wlan0", 5000, 4500)});
    auto second = p.sample();
    EXPECT_DOUBLE_EQ(second->downloadRate, 500'000);
    EXPECT_DOUBLE_EQ(second->uploadRate, 2000);
    EXPECT_EQ(second->interfaceName, "eth0");

    // Too soon: no rates, but the baseline moves.
    clock->advance(0.1);
    // A gap of 0.1 seconds is too short for a rate: the million bytes received since the last
    // sample would otherwise show up as a huge spike.
    stats->list.set(std::vector{nic("eth0", 2'001'000, 10), nic("wlan0", 5000, 4500)});
    auto early = p.sample();
    EXPECT_EQ(early->downloadRate, 0);
    // The new baseline is 2,001,000 + 5000 bytes in, so the bytes of the short gap are left out of
    // the next rate as well.
    EXPECT_EQ(p.lastCounters()->in, 2'006'000u);

    // The busiest interface vanished: the received total dropped, so that direction reads 0.
    clock->advance(1);
    // In falls from 2,006,000 to 5000 and reads 0 where an unsigned subtraction would wrap to an
    // enormous rate. Out is judged separately: 5500 - 4510 = 990 over 1 second.
    stats->list.set(std::vector{nic("wlan0", 5000, 5500)});
    auto dropped = p.sample();
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->downloadRate, 0);
    EXPECT_DOUBLE_EQ(dropped->uploadRate, 990);

    // A failure keeps the baseline; the next success averages over the whole gap.
    clock->advance(1);
    stats->list.set(std::nullopt);
    auto failed = p.sample();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), AppError::ioFailure("NET_RT_IFLIST2"));
    clock->advance(1);
    // The baseline is the sample before the failure, 2 seconds ago: 9000 - 5000 = 4000 bytes give
    // 2000 per second. Dividing by the last second alone would double the rate.
    stats->list.set(std::vector{nic("wlan0", 9000, 5500)});
    EXPECT_DOUBLE_EQ(p.sample()->downloadRate, 2000);
}

TEST(NetworkProvider, LoopbackAndExcludedNamesAreNotCounted) {
    auto stats = std::make_shared<FakeNetworkStats>();
    NetworkProvider p(stats, std::make_shared<FakeClock>());
    // The first entry is left out because of its loopback flag. The other two do not carry the
    // flag, so it is their names that exclude them.
    stats->list.set(std::vector{nic("lo", 500, 500, true), nic("lo0", 100, 100), nic("anpi0", 900, 900)});
    auto c = p.interfaceCounters();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->in, 0u);
    EXPECT_EQ(c->out, 0u);
    // With no interface left to count, the totals are a valid 0 and the name is empty; this is not
    // an error.
    EXPECT_FALSE(c->mainInterface);

    // Ties keep the interface met first.
    stats->list.set(std::vector{nic("eth0", 10, 0), nic("eth1", 0, 10), nic("anpi0", 900, 900)});
    // Both count 10 bytes in total, eth0 received and eth1 sent. The 1800 bytes of anpi0 would win
    // if excluded names took part in the choice.
    EXPECT_EQ(p.interfaceCounters()->mainInterface, "eth0");
}

// MARK: battery and thermal state

TEST(BatteryProvider, DescriptionsAndDefaults) {
    // The level is the current charge divided by the maximum, so 30 of 60 gives 0.5. A maximum
    // below 1 gives level 0 instead of a division by zero, and a missing one counts as 100. A list
    // without a readable description means no battery and the source text "AC", while a readable
    // description with missing keys is a present battery with "AC Power".
    struct Case {
        const char* name;
        std::vector<std::optional<PowerSourceDescription>> sources;
        double level;
        bool charging;
        std::string powerSource;
        bool present;
    };
    const std::vector<Case> cases = {
        {"no power source", {}, 0, false, "AC", false},
        {"only unreadable descriptions", {std::nullopt}, 0, false, "AC", false},
        {"half full on battery",
         {PowerSourceDescription{50, 100, "Battery Power", false}},
         0.5,
         false,
         "Battery Power",
         true},
        {"maximum below 1", {PowerSourceDescription{50, 0, "AC Power", true}}, 0, true, "AC Power", true},
        {"missing keys take defaults", {PowerSourceDescription{}}, 0, false, "AC Power", true},
        {"missing maximum reads as 100",
         {PowerSourceDescription{80, std::nullopt, std::nullopt, std::nullopt}},
         0.8,
         false,
         "AC Power",
         true},
        {"first readable wins",
         {std::nullopt, PowerSourceDescription{30, 60, "AC Power", true},
          PowerSourceDescription{1, 100, "Battery Power", false}},
         0.5,
         true,
         "AC Power",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sources = std::make_shared<FakePowerSources>();
        sources->list.set(c.sources);
        // This provider returns a plain sample and has no error path: even an empty list yields a
        // complete set of defaults.
        const auto s = BatteryProvider(sources).sample();
        EXPECT_DOUBLE_EQ(s.level, c.level);
        EXPECT_EQ(s.isCharging, c.charging);
        EXPECT_EQ(s.powerSource, c.powerSource);
        EXPECT_EQ(s.isPresent, c.present);
        // None of the scripted descriptions carries a cycle count or condition, so both must stay
        // empty instead of reading as 0 or an empty text.
        EXPECT_FALSE(s.cycleCount);
        EXPECT_FALSE(s.condition);
    }
}

TEST(ThermalStateReading, RawValuesOutsideTheLevelsReadAsNominal) {
    const Date at = dateFromSeconds(100);
    EXPECT_EQ(thermalStateReading(0, at).level, ThermalStateLevel::nominal);
    EXPECT_EQ(thermalStateReading(2, at).level, ThermalStateLevel::serious);
    EXPECT_EQ(thermalStateReading(3, at).level, ThermalStateLevel::critical);
    // 3 is the highest known level, so 4 and -1 are the nearest values outside the range on either
    // side. Both fall back to nominal.
    EXPECT_EQ(thermalStateReading(4, at).level, ThermalStateLevel::nominal);
    EXPECT_EQ(thermalStateReading(-1, at).level, ThermalStateLevel::nominal);
    EXPECT_EQ(thermalStateReading(1, at).timestamp, at);
    // The conversion itself reports an unknown value as empty; the fallback to nominal belongs to
    // the reading built on top of it.
    EXPECT_FALSE(thermalStateLevelFromRaw(4));
}

// MARK: graphics

namespace {

// An empty optional for the statistics means the accelerator has none at all, which differs from
// an empty map. The flag marks a source whose utilization is known to be in percent.
Accelerator accel(std::string cls, std::optional<std::map<std::string, double>> st, bool percent = false) {
    return Accelerator{std::move(cls), std::move(st), percent};
}

} // namespace

TEST(GPUProvider, ChoosesAnAcceleratorAndReadsItsFigures) {
    struct Case {
        const char* name;
        // Empty when the search itself failed, as opposed to a search that found nothing; both
        // must end as unsupported.
        std::optional<std::vector<Accelerator>> accelerators;
        GPUAvailability availability;
        std::optional<double> utilization;
        std::vector<std::pair<std::string, double>> engines;
        std::optional<std::uint64_t> used, total;
    };
    using St = std::map<std::string, double>;
    const auto u = GPUAvailability::unsupported;
    const auto a = GPUAvailability::available;
    // Utilization ends up between 0 and 1, but its unit depends on the source. For AGX classes and
    // flagged accelerators the value is always percent, so 0.5 becomes 0.005 and 1 becomes 0.01;
    // for others a value below 1 is already a fraction and 0.5 stays 0.5. 250 is cut to 1. In the
    // ranking case both Intel classes outrank A and B, and the first of the two gives 0.3.
    const std::vector<Case> cases = {
        {"search failed", std::nullopt, u, std::nullopt, {}, std::nullopt, std::nullopt},
        {"no accelerators", std::vector<Accelerator>{}, u, std::nullopt, {}, std::nullopt, std::nullopt},
        {"no statistics",
         std::vector{accel("AMD amdgpu", std::nullopt)},
         u,
         std::nullopt,
         {},
         std::nullopt,
         std::nullopt},
        {"AGX reports percent even below 1",
         std::vector{accel("AGXAcceleratorG13X", St{{"Device Utilization %", 0.5}})},
         a,
         0.005,
         {},
         std::nullopt,
         std::nullopt},
        {"others below 1 are fractions",
         std::vector{accel("AMDRadeonX6000", St{{"Device Utilization %", 0.5}})},
         a,
         0.5,
         {},
         std::nullopt,
         std::nullopt},
        {"known percent source at 1 is 1 percent",
         std::vector{accel("AMD amdgpu", St{{"Device Utilization %", 1}}, true)},
         a,
         0.01,
         {},
         std::nullopt,
         std::nullopt},
        {"above 100 is limited",
         std::vector{accel("X", St{{"GPU Activity", 250}})},
         a,
         1.0,
         {},
         std::nullopt,
         std::nullopt},
        {"renderer and tiler without device value",
         std::vector{accel("X", St{{"Renderer Utilization %", 30}, {"Tiler Utilization %", 45}})},
         a,
         0.45,
         {{"renderer", 0.3}, {"tiler", 0.45}},
         std::nullopt,
         std::nullopt},
        {"renderer alone is skipped",
         std::vector{accel("X", St{{"Renderer Utilization %", 30}})},
         u,
         std::nullopt,
         {},
         std::nullopt,
         std::nullopt},
        {"higher rank wins, first of equal rank wins",
         std::vector{accel("A", St{{"Device Utilization %", 10}}),
                     accel("B", St{{"Device Utilization %", 20}}),
                     accel("IntelAccelerator", St{{"Device Utilization %", 30}}),
                     accel("Intel other", St{{"Device Utilization %", 40}})},
         a,
         0.3,
         {},
         std::nullopt,
         std::nullopt},
        {"memory in use with allocation",
         std::vector{accel(
             "X",
             St{{"Device Utilization %", 20}, {"In use system memory", 100}, {"Alloc system memory", 400}})},
         a,
         0.2,
         {},
         100,
         400},
        {"video memory size when nothing in use",
         std::vector{accel("X", St{{"Device Utilization %", 20}, {"vramSize", 8e9}})},
         a,
         0.2,
         {},
         std::nullopt,
         8'000'000'000},
        {"negative byte values are missing",
         std::vector{
             accel("X", St{{"Device Utilization %", 20}, {"In use system memory", -5}, {"Total VRAM", 64}})},
         a,
         0.2,
         {},
         std::nullopt,
         64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stats = std::make_shared<FakeGraphicsStats>();
        stats->name.set("Radeon 780M");
        stats->list.set(c.accelerators);
        // The fixed clock lets the timestamp be compared exactly at the end of the loop.
        const auto s = GPUProvider(stats, std::make_shared<FakeClock>(dateFromSeconds(42))).sample();
        EXPECT_EQ(s.availability, c.availability);
        // Presence is compared first and ends the test on a mismatch, so the dereference below
        // cannot touch an empty optional.
        ASSERT_EQ(s.utilization.has_value(), c.utilization.has_value());
        if (c.utilization) {
            EXPECT_DOUBLE_EQ(*s.utilization, *c.utilization);
        }
        ASSERT_EQ(s.engines.size(), c.engines.size());
        for (std::size_t i = 0; i < c.engines.size(); ++i) {
            EXPECT_EQ(s.engines[i].id, c.engines[i].first);
            EXPECT_DOUBLE_EQ(*s.engines[i].utilization, c.engines[i].second);
            // The statistics hold memory figures for the whole accelerator, so the engines carry
            // none of their own.
            EXPECT_FALSE(s.engines[i].memoryBytes);
        }
        EXPECT_EQ(s.memoryUsed, c.used);
        EXPECT_EQ(s.memoryTotal, c.total);
        // The name comes from a separate source and is reported even in the unsupported cases,
        // where no accelerator could be read.
        EXPECT_EQ(s.rendererName, "Radeon 780M");
        EXPECT_EQ(s.timestamp, dateFromSeconds(42));
    }
}

TEST(GPUProvider, EngineNames) {
    auto stats = std::make_shared<FakeGraphicsStats>();
    stats->list.set(std::vector{accel(
        "X", std::map<std::string, double>{{"Renderer Utilization %", 10}, {"Tiler Utilization %", 5}})});
    const auto s = GPUProvider(stats, std::make_shared<FakeClock>()).sample();
    ASSERT_EQ(s.engines.size(), 2u);
    EXPECT_EQ(s.engines[0].name, "Renderer");
    EXPECT_EQ(s.engines[1].name, "Tiler");
    // No name was scripted here, and the sample passes that on as an empty optional.
    EXPECT_FALSE(s.rendererName);
}

// MARK: temperatures and fans

TEST(TemperatureProvider, AveragesPerGroupLargestGroupFirst) {
    auto smc = std::make_shared<FakeSMCReader>();
    // The second entry of each reading is the group it is averaged into. The groups are
    // interleaved on purpose: P-Core is met third but has three readings and must come first, with
    // (70 + 72 + 74) / 3 = 72. CPU follows with (50 + 60) / 2 = 55.
    smc->readings.set(SMC::AllReadings{{{"TG0P", "GPU", 40},
                                        {"TC0P", "CPU", 50},
                                        {"Tp01", "P-Core", 70},
                                        {"TC1P", "CPU", 60},
                                        {"TD01", "Disk", 30},
                                        {"Tp02", "P-Core", 72},
                                        {"Tp03", "P-Core", 74}},
                                       {}});
    const auto s = TemperatureProvider(smc).sample();
    EXPECT_EQ(s.source, SensorSource::smc);
    ASSERT_EQ(s.sensors.size(), 4u);
    EXPECT_EQ(s.sensors[0], (TemperatureReading{72, "P-Core", "P-Core", SensorAvailability::available}));
    EXPECT_EQ(s.sensors[1], (TemperatureReading{55, "CPU", "CPU", SensorAvailability::available}));
    EXPECT_EQ(s.sensors[2].id, "GPU"); // equal sizes keep their first appearance
    EXPECT_EQ(s.sensors[3].id, "Disk");
}

TEST(TemperatureProvider, PlaceholdersWithoutReadings) {
    auto smc = std::make_shared<FakeSMCReader>();
    // A fan reading without any temperature does not count as a sensor source here, so the result
    // is the fixed placeholder list.
    smc->readings.set(SMC::AllReadings{{}, {{"fan0", 1200, 800, 5000}}});
    const auto s = TemperatureProvider(smc).sample();
    EXPECT_EQ(s.source, SensorSource::none);
    ASSERT_EQ(s.sensors.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"cpu", "CPU"}, {"gpu", "GPU"}, {"ssd", "SSD"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.sensors[i].id, expected[i].first);
        EXPECT_EQ(s.sensors[i].name, expected[i].second);
        // The temperature is empty and not 0, which would look like a real measurement. The
        // placeholder ids are in lower case, unlike the id "CPU" of a measured group.
        EXPECT_FALSE(s.sensors[i].celsius);
        EXPECT_EQ(s.sensors[i].availability, SensorAvailability::unsupported);
    }
}

TEST(FanProvider, FansInControllerOrderElseTheProbeDecidesTheSource) {
    auto smc = std::make_shared<FakeSMCReader>();
    auto probe = std::make_shared<FakeSMCProbe>();
    FanProvider p(smc, probe);

    // The fans arrive with fan1 first, and that order is kept; sorting by id would swap them.
    smc->readings.set(SMC::AllReadings{{}, {{"fan1", 2000, 1000, 6000}, {"fan0", 1500, 900, 5500}}});
    auto s = p.sample();
    EXPECT_EQ(s.source, SensorSource::smc);
    ASSERT_EQ(s.fans.size(), 2u);
    EXPECT_EQ(s.fans[0], (FanReading{"fan1", 2000, 1000, 6000, SensorAvailability::available}));
    EXPECT_EQ(s.fans[1].id, "fan0");
    // Fans in the reading already prove that the controller answers, so the probe is not asked.
    EXPECT_EQ(probe->answers.calls(), 0);

    smc->readings.set(SMC::AllReadings{});
    // An empty reading is ambiguous: the machine may have no fans, or no controller may answer. A
    // positive probe keeps smc as the source with an empty fan list, a negative one turns the
    // source into none.
    probe->answers.set(true);
    s = p.sample();
    EXPECT_TRUE(s.fans.empty());
    EXPECT_EQ(s.source, SensorSource::smc);

    probe->answers.set(false);
    EXPECT_EQ(p.sample().source, SensorSource::none);
}

// The lookup is case-sensitive, and unknown text gives an empty optional instead of a default
// value.
TEST(SensorSource, RawValuesAreExact) {
    EXPECT_EQ(sensorSourceFromRaw("systemProfiler"), SensorSource::systemProfiler);
    EXPECT_EQ(sensorSourceFromRaw("smc"), SensorSource::smc);
    EXPECT_FALSE(sensorSourceFromRaw("SMC"));
    EXPECT_EQ(sensorAvailabilityFromRaw("permissionDenied"), SensorAvailability::permissionDenied);
    EXPECT_FALSE(sensorAvailabilityFromRaw("Available"));
}
