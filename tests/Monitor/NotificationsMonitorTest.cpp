// Low-battery reminders for accessories and for the machine.

#include "Monitor/NotificationsMonitor.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Platform/fake/FakeNotificationSink.h"

#include <cmath>
#include <gtest/gtest.h>

namespace nerul {
namespace {

struct Reminders {
    std::shared_ptr<FakeNotificationSink> sink = std::make_shared<FakeNotificationSink>();
    NotificationsMonitor monitor{sink};

    /// The percents announced for the machine's battery while it walks through `levels` (whole percents).
    std::vector<int> machine(const std::vector<int>& levels, int threshold = 20) {
        std::vector<int> announced;
        for (const int percent : levels) {
            const auto before = sink->posted.size();
            monitor.evaluate({}, BatterySample{percent / 100.0, false, true}, false, 20, true, threshold);
            if (sink->posted.size() > before) {
                EXPECT_EQ(sink->posted.back(),
                          std::make_pair(L10n::tr("notify.batteryCare.title"),
                                         formatText(L10n::tr("notify.batteryCare.body"), {percent})));
                announced.push_back(percent);
            }
        }
        return announced;
    }
};

TEST(MachineBatteryReminder, onceForEveryFivePercentStep) {
    {
        Reminders r;
        std::vector<int> falling;
        for (int p = 25; p >= 3; --p)
            falling.push_back(p);
        EXPECT_EQ(r.machine(falling), (std::vector<int>{20, 19, 14, 9, 4}));
    }
    {
        Reminders r; // a reading of 25 is not enough to announce 14 again
        EXPECT_EQ(r.machine({14, 25, 14}), std::vector<int>{14});
    }
    {
        Reminders r; // 26 is: the next time is announced again
        EXPECT_EQ(r.machine({14, 26, 14}), (std::vector<int>{14, 14}));
    }
    {
        Reminders r; // charging up from 12: each new step at or below the threshold
        EXPECT_EQ(r.machine({12, 13, 14, 15, 16, 17, 18, 19, 20}), (std::vector<int>{12, 15, 20}));
    }
    // Rounded to the nearest percent: 0.195 is 20 % (bucket 20), 0.194 is 19 % (bucket 15).
    for (const auto& [level, bucket] : {std::pair{0.195, 20}, std::pair{0.194, 15}}) {
        Reminders r;
        r.monitor.evaluate({}, BatterySample{level, false, true}, false, 20, true, 20);
        EXPECT_EQ(r.monitor.lastBatteryBucket(), bucket) << level;
        EXPECT_EQ(r.sink->posted.size(), 1u);
    }
}

TEST(MachineBatteryReminder, needsABatteryAndTheSetting) {
    Reminders r;
    r.monitor.evaluate({}, std::nullopt, false, 20, true, 20);
    r.monitor.evaluate({}, BatterySample{0.05, false, false}, false, 20, true, 20);
    r.monitor.evaluate({}, BatterySample{0.05, false, true}, false, 20, false, 20);
    r.monitor.evaluate({}, BatterySample{std::nan(""), false, true}, false, 20, true, 20);
    r.monitor.evaluate({}, BatterySample{INFINITY, false, true}, false, 20, true, 20);
    EXPECT_TRUE(r.sink->posted.empty());
    EXPECT_EQ(r.monitor.lastBatteryBucket(), -1);
    r.monitor.evaluate({}, BatterySample{0.5, true, true}, false, 20, true,
                       INT32_MAX); // charging is not consulted
    EXPECT_EQ(r.sink->posted.size(), 1u);
}

TEST(AccessoryBatteryReminder, oncePerDeviceWhileItStaysListed) {
    Reminders r;
    const BluetoothDeviceBattery buds{"aa:bb", "Ear Buds", 15};
    const BluetoothDeviceBattery mouse{"cc:dd", "Mouse", 20};
    const BluetoothDeviceBattery keyboard{"ee:ff", "Keyboard", std::nullopt};
    for (int i = 0; i < 3; ++i)
        r.monitor.evaluate({buds, mouse, keyboard}, std::nullopt, true, 20, false, 20);
    ASSERT_EQ(r.sink->posted.size(), 2u); // the mouse sits exactly at the threshold
    EXPECT_EQ(r.sink->posted[0],
              std::make_pair(L10n::tr("notify.airpods.title"),
                             formatText(L10n::tr("notify.airpods.body"), {"Ear Buds", 15})));
    EXPECT_EQ(r.monitor.alertedDevices(), (std::set<std::string>{"aa:bb", "cc:dd"}));

    // With the switch off, nothing is announced or forgotten.
    r.monitor.evaluate({mouse}, std::nullopt, false, 20, false, 20);
    EXPECT_EQ(r.monitor.alertedDevices().size(), 2u);

    // Gone for one evaluation, back at 14 %: announced again.
    r.monitor.evaluate({mouse}, std::nullopt, true, 20, false, 20);
    auto back = buds;
    back.batteryPercent = 14;
    r.monitor.evaluate({mouse, back}, std::nullopt, true, 20, false, 20);
    ASSERT_EQ(r.sink->posted.size(), 3u);
    EXPECT_EQ(r.sink->posted[2].second, formatText(L10n::tr("notify.airpods.body"), {"Ear Buds", 14}));
}

} // namespace
} // namespace nerul
