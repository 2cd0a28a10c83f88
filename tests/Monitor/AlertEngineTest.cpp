// Alert settings in the store, evaluation of snapshots, cool-downs and delivery.

#include "Monitor/AlertEngine.h"
#include "Core/SettingsKeys.h"
#include "Core/L10n.h"
#include "Core/MainQueue.h"
#include "Core/TextFormat.h"
#include "Platform/fake/FakeNotificationSink.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nerul {
namespace {

/// Runs posted work at once and keeps delayed work for the test to run.
class DelayQueue final : public MainQueue {
public:
    // Delay in seconds and the work, in the order queued. Nothing here runs by itself, and
    // advancing the fake clock does not run it either: a test moves the clock and calls the timers
    // separately.
    std::vector<std::pair<double, std::function<void()>>> later;
    void post(std::function<void()> work) override { work(); }
    void postAfter(double seconds, std::function<void()> work) override {
        later.emplace_back(seconds, std::move(work));
    }
};

struct Alerts {
    // The shared queue pointer refers to this member, so the destructor has to clear that pointer
    // before the member goes away.
    DelayQueue queue;
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();
    std::shared_ptr<FakeNotificationSink> sink = std::make_shared<FakeNotificationSink>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<AlertEngine> engine;
    bool trayShown = true; ///< whether a tray shows the toast

    Alerts() {
        // The queue is installed before the engine is built, so the engine never meets a missing
        // or foreign queue.
        MainQueue::setShared(&queue);
        reopen();
    }
    ~Alerts() {
        // The engine is destroyed while its queue is still the shared one; only then is the
        // pointer cleared, so that the next test starts without it.
        engine.reset();
        MainQueue::setShared(nullptr);
    }
    // Acts as a restart: a new engine over the same store, sink and clock, which knows only what
    // the store holds. The toast callback belongs to the engine and must be set again each time.
    // It captures `this`, so a later change of `trayShown` takes effect at once.
    void reopen() {
        engine = std::make_unique<AlertEngine>(store, sink, clock);
        engine->setToastShown([this] { return trayShown; });
    }
    void storeConfigs(const std::string& json) {
        // Writes the raw bytes past the engine, which lets a test store text the engine would
        // never write. Tests call `reopen()` afterwards so that an engine reads it.
        store->setData(Settings::alertConfigs.key(), {json.begin(), json.end()});
    }
    // Gives an empty string when the key is absent, so absent and empty data look the same here.
    std::string storedConfigs() {
        const auto d = store->dataValue(Settings::alertConfigs.key());
        return d ? std::string(d->begin(), d->end()) : std::string();
    }
    // Leaves `c` as the one enabled category, so whatever is posted or shown comes from it. The
    // cool-down stays at the default of 5 minutes.
    void only(AlertCategory c, NotificationChannel channel, double threshold) {
        AlertConfigs configs;
        for (const auto other : AlertCategories::allCases()) {
            configs[other] = AlertItemConfig::defaults(other);
            configs[other].enabled = other == c;
        }
        configs[c].channel = channel;
        configs[c].threshold = threshold;
        engine->setConfigs(configs);
    }
};

// `aggregate` is a fraction while thresholds are percentages: 0.954 is compared as 95.4. The other
// samples stay unset, so no other category can fire.
MetricSnapshot cpuAt(double aggregate) {
    MetricSnapshot s;
    s.cpu = CPUSample{aggregate};
    return s;
}

TEST(AlertSettings, firstLaunchDefaultsAreNotWritten) {
    Alerts a;
    EXPECT_TRUE(a.engine->isGlobalEnabled());
    // Indexed by the integer value of the category, so reordering the enum means reordering this
    // list. Battery, at index 2, has the low value because it fires downwards.
    const double thresholds[] = {90, 85, 15, 85, 90};
    ASSERT_EQ(a.engine->configs().size(), 5u);
    for (const auto c : AlertCategories::allCases()) {
        const auto& config = a.engine->configs().at(c);
        EXPECT_TRUE(config.enabled);
        EXPECT_EQ(config.channel, NotificationChannel::both);
        EXPECT_EQ(config.cooldownMinutes, 5);
        EXPECT_EQ(config.threshold, thresholds[static_cast<int>(c)]);
    }
    // The defaults live in the engine alone. Reading them must not create either key, or a first
    // launch would look like a saved choice.
    EXPECT_FALSE(a.store->contains(Settings::alertGlobalEnabled.key()));
    EXPECT_FALSE(a.store->contains(Settings::alertConfigs.key()));
    EXPECT_FALSE(a.engine->activeToast());
}

TEST(AlertSettings, storedSettingsAreReadWholeOrNotAtAll) {
    // The stored form is one flat array in which a category name is followed by its settings
    // object. A category that is not listed keeps its defaults, so this text changes memory and
    // leaves the other four alone.
    const std::string memoryOnly =
        R"(["memory",{"enabled":true,"threshold":70,"channel":"off","cooldownMinutes":30}])";
    {
        Alerts a;
        a.storeConfigs(memoryOnly);
        a.reopen();
        EXPECT_EQ(a.engine->configs().at(AlertCategory::memory),
                  (AlertItemConfig{true, 70, NotificationChannel::off, 30}));
        EXPECT_EQ(a.engine->configs().at(AlertCategory::cpu), AlertItemConfig::defaults(AlertCategory::cpu));
        EXPECT_EQ(a.engine->configs().size(), 5u);
    }
    // Each text has one fault: unknown category, a name without settings, a missing field, a wrong
    // type for the switch or the threshold, an unknown channel, a fractional cool-down, an object
    // in place of the array, no JSON at all. One fault discards everything: in the second text the
    // valid memory entry is dropped because of the lone "cpu".
    const char* broken[] = {
        R"(["disk",{"enabled":true,"threshold":70,"channel":"off","cooldownMinutes":30}])",
        R"(["memory",{"enabled":true,"threshold":70,"channel":"off","cooldownMinutes":30},"cpu"])",
        R"(["memory",{"enabled":true,"threshold":70,"channel":"off"}])",
        R"(["memory",{"enabled":"yes","threshold":70,"channel":"off","cooldownMinutes":30}])",
        R"(["memory",{"enabled":true,"threshold":"70","channel":"off","cooldownMinutes":30}])",
        R"(["memory",{"enabled":true,"threshold":70,"channel":"loud","cooldownMinutes":30}])",
        R"(["memory",{"enabled":true,"threshold":70,"channel":"off","cooldownMinutes":1.5}])",
        R"({"memory":{"enabled":true,"threshold":70,"channel":"off","cooldownMinutes":30}})",
        "not json",
    };
    for (const char* text : broken) {
        Alerts a;
        a.storeConfigs(text);
        a.reopen();
        for (const auto c : AlertCategories::allCases())
            EXPECT_EQ(a.engine->configs().at(c), AlertItemConfig::defaults(c)) << text;
        EXPECT_EQ(a.storedConfigs(), text); // left in the store until the next save
    }
}

TEST(AlertSettings, switchAndSettingsAreStored) {
    Alerts a;
    a.store->set(Settings::alertGlobalEnabled.key(), "false");
    a.reopen();
    // The stored string "false" is ignored and the default, on, applies. Had it been converted,
    // the switch would be off here.
    EXPECT_TRUE(a.engine->isGlobalEnabled()); // text is not a Boolean

    a.engine->setGlobalEnabled(false);
    EXPECT_EQ(a.store->objectValue(Settings::alertGlobalEnabled.key()), nlohmann::json(false));
    a.reopen();
    EXPECT_FALSE(a.engine->isGlobalEnabled());

    // This is a copy; the engine and the store see the edits only through `setConfig`.
    auto battery = a.engine->configs().at(AlertCategory::battery);
    battery.enabled = false;
    battery.channel = NotificationChannel::off;
    battery.cooldownMinutes = 30;
    a.engine->setConfig(AlertCategory::battery, battery);
    const auto stored = nlohmann::json::parse(a.storedConfigs());
    ASSERT_TRUE(stored.is_array());
    // Saving one category writes all five, each as a name and an object, which makes 10 elements.
    // Battery is the third category, so its name is at 2 × 2 = 4 and its settings at 5.
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(stored[4], "battery");
    EXPECT_EQ(stored[5],
              (nlohmann::json{
                  {"enabled", false}, {"threshold", 15.0}, {"channel", "off"}, {"cooldownMinutes", 30}}));
    a.reopen();
    EXPECT_EQ(a.engine->configs().at(AlertCategory::battery), battery);
    EXPECT_EQ(AlertEngine::decodeConfigs(AlertEngine::encodeConfigs(a.engine->configs())),
              a.engine->configs());
}

TEST(AlertEvaluation, processorAlertWithCooldown) {
    Alerts a;
    // With the default settings 95.4 passes the threshold of 90, and the channel `both` gives a
    // toast as well as a notification.
    a.engine->evaluate(cpuAt(0.954));
    ASSERT_TRUE(a.engine->activeToast());
    const auto title = L10n::tr("alert.cpuTitle");
    const auto message = formatText(L10n::tr("alert.trigger.cpu"), {95.4});
    EXPECT_EQ(a.engine->activeToast()->title, title);
    EXPECT_EQ(a.engine->activeToast()->message, message);
    EXPECT_EQ(a.engine->activeToast()->category, AlertCategory::cpu);
    EXPECT_EQ(a.engine->activeToast()->timestamp, a.clock->now());
    EXPECT_EQ(a.sink->posted, (std::vector<std::pair<std::string, std::string>>{{title, message}}));
    EXPECT_EQ(formatText("%.0f%%", {95.4}), "95%");

    // The default cool-down of 5 minutes is 300 s. At 299 s the alert is still held back, and one
    // second later it fires. The suppressed evaluation in between must not restart the count, or
    // the second alert would not come at 300 s.
    a.clock->advance(299);
    a.engine->evaluate(cpuAt(0.99));
    EXPECT_EQ(a.sink->posted.size(), 1u);
    a.clock->advance(1);
    a.engine->evaluate(cpuAt(0.99));
    EXPECT_EQ(a.sink->posted.size(), 2u);
}

TEST(AlertEvaluation, whatEachCategoryNeeds) {
    struct Case {
        const char* what;
        AlertCategory category;
        double threshold;
        // Sets only the sample under test. The rest of the snapshot stays empty, as it is when a
        // reading is missing.
        std::function<void(MetricSnapshot&)> fill;
        bool fires;
    };
    auto battery = [](double level, bool charging, bool present) {
        // Captures by value, because the returned function runs long after the arguments of this
        // call are gone.
        return [=](MetricSnapshot& s) { s.battery = BatterySample{level, charging, present}; };
    };
    auto temps = [](std::vector<std::optional<double>> values) {
        return [=](MetricSnapshot& s) {
            TemperatureSample t;
            for (auto v : values)
                t.sensors.push_back({v});
            s.temperature = t;
        };
    };
    auto gpu = [](GPUAvailability availability, std::optional<double> utilization) {
        return [=](MetricSnapshot& s) {
            GPUSample g;
            g.availability = availability;
            g.utilization = utilization;
            s.gpu = g;
        };
    };
    // Thresholds are inclusive. The processor at 0.5 gives 50 and fires at 50, while 0.4999 gives
    // 49.99 and does not. Battery works the other way, firing at or below its threshold and only
    // when present and not charging. Missing readings never count as zero: with no sensors, even a
    // temperature threshold of 0 stays quiet.
    const Case cases[] = {
        {"processor exactly at the threshold", AlertCategory::cpu, 50,
         [](MetricSnapshot& s) { s.cpu = {0.5}; }, true},
        {"processor just below", AlertCategory::cpu, 50, [](MetricSnapshot& s) { s.cpu = {0.4999}; }, false},
        {"no processor sample", AlertCategory::cpu, 50, [](MetricSnapshot&) {}, false},
        {"memory 3 of 4", AlertCategory::memory, 75,
         [](MetricSnapshot& s) {
             s.memory = MemorySample{4, 3};
         },
         true},
        {"memory of nothing", AlertCategory::memory, 50,
         [](MetricSnapshot& s) {
             // A total of zero gives no meaningful percentage, so the alert must stay quiet
             // instead of dividing by it.
             s.memory = MemorySample{0, 0};
         },
         false},
        {"battery at the threshold", AlertCategory::battery, 25, battery(0.25, false, true), true},
        {"battery low while charging", AlertCategory::battery, 25, battery(0.05, true, true), false},
        {"no battery", AlertCategory::battery, 25, battery(0.05, false, false), false},
        {"hottest sensor counts", AlertCategory::temperature, 85, temps({40.0, std::nullopt, 91.0, 60.0}),
         true},
        {"no sensor has a value", AlertCategory::temperature, 85, temps({std::nullopt}), false},
        {"no sensors", AlertCategory::temperature, 0, temps({}), false},
        {"graphics busy", AlertCategory::gpu, 90, gpu(GPUAvailability::available, 0.9), true},
        {"graphics unsupported", AlertCategory::gpu, 50, gpu(GPUAvailability::unsupported, 0.99), false},
        {"graphics not permitted", AlertCategory::gpu, 50, gpu(GPUAvailability::permissionDenied, 0.99),
         false},
        {"graphics without a figure", AlertCategory::gpu, 50, gpu(GPUAvailability::available, std::nullopt),
         false},
    };
    for (const auto& c : cases) {
        // A fresh engine for each case, since a cool-down started by one case would silence the
        // next one of the same category.
        Alerts a;
        // On the system channel each alert that fires is exactly one entry in the sink, so the
        // count tells whether it fired.
        a.only(c.category, NotificationChannel::system, c.threshold);
        MetricSnapshot s;
        c.fill(s);
        a.engine->evaluate(s);
        EXPECT_EQ(a.sink->posted.size(), c.fires ? 1u : 0u) << c.what;
    }
}

TEST(AlertEvaluation, toastsReplaceEachOtherAndEachClearsOnlyItself) {
    Alerts a;
    a.only(AlertCategory::cpu, NotificationChannel::menuBar, 90);
    auto configs = a.engine->configs();
    configs[AlertCategory::memory] = {true, 50, NotificationChannel::menuBar, 5};
    a.engine->setConfigs(configs);

    // Both samples pass their thresholds in a single `evaluate`. The processor is handled first
    // and its toast is replaced by the memory toast at the same clock time, well within its 8
    // seconds.
    auto s = cpuAt(0.95);
    s.memory = MemorySample{100, 80};
    a.engine->evaluate(s);
    ASSERT_TRUE(a.engine->activeToast());
    EXPECT_EQ(a.engine->activeToast()->category, AlertCategory::memory);
    // The processor toast, replaced before anyone saw it, goes out as a desktop notification.
    EXPECT_EQ(a.sink->posted,
              (std::vector<std::pair<std::string, std::string>>{
                  {L10n::tr("alert.cpuTitle"), formatText(L10n::tr("alert.trigger.cpu"), {95.0})}}));
    // Each toast queues its own timer, and replacing a toast does not remove the old timer. A
    // timer therefore has to check that its own toast is still up before clearing; otherwise the
    // first one would cut the memory toast short.
    ASSERT_EQ(a.queue.later.size(), 2u);
    EXPECT_EQ(a.queue.later[0].first, 8);
    a.queue.later[0].second(); // the processor toast's timer: not the shown toast
    EXPECT_TRUE(a.engine->activeToast());
    a.queue.later[1].second();
    EXPECT_FALSE(a.engine->activeToast());
}

TEST(AlertEvaluation, aReplacedToastGoesOutOnceAsANotification) {
    // The processor alert fires, then the memory alert after `later` seconds; the processor toast's own
    // timer runs at 8 s.
    struct Case {
        const char* what;
        NotificationChannel cpuChannel;
        bool trayShown;
        double later;
        std::vector<std::string> notified; ///< titles, in order
    };
    const auto cpu = L10n::tr("alert.cpuTitle"), mem = L10n::tr("alert.memTitle");
    // With `both`, or without a tray, the processor alert is sent when it fires, so being replaced
    // must not send it again. Without a tray the memory alert is also sent when it fires, hence
    // two titles in the last case.
    const Case cases[] = {
        {"replaced within its time", NotificationChannel::menuBar, true, 7.9, {cpu}},
        {"its time was up", NotificationChannel::menuBar, true, 8, {}},
        {"sent already: both channels", NotificationChannel::both, true, 1, {cpu}},
        {"sent already: no tray", NotificationChannel::menuBar, false, 1, {cpu, mem}},
    };
    for (const auto& c : cases) {
        Alerts a;
        a.trayShown = c.trayShown;
        a.only(AlertCategory::cpu, c.cpuChannel, 90);
        a.engine->setConfig(AlertCategory::memory, {true, 50, NotificationChannel::menuBar, 5});
        a.engine->evaluate(cpuAt(0.95));
        // Queued work does not follow the clock, so the timer is run by hand when it would be due.
        // At 8 s the processor toast is already gone and nothing is left to replace.
        if (c.later >= AlertEngine::toastSeconds) a.queue.later.at(0).second();
        a.clock->advance(c.later);
        // This snapshot has no processor sample, so only memory can fire. It does so seconds after
        // the processor alert, which shows that cool-downs are kept for each category.
        MetricSnapshot s;
        s.memory = MemorySample{100, 80};
        a.engine->evaluate(s);
        std::vector<std::string> titles;
        for (const auto& [title, body] : a.sink->posted)
            titles.push_back(title);
        EXPECT_EQ(titles, c.notified) << c.what;
        ASSERT_TRUE(a.engine->activeToast()) << c.what;
        EXPECT_EQ(a.engine->activeToast()->category, AlertCategory::memory) << c.what;
        // The memory toast, cleared by its own timer, is never sent again.
        const auto posted = a.sink->posted.size();
        // The last timer queued is that of the memory toast; the processor's own may still be in
        // front of it.
        a.queue.later.back().second();
        EXPECT_FALSE(a.engine->activeToast()) << c.what;
        EXPECT_EQ(a.sink->posted.size(), posted) << c.what;
    }
}

TEST(AlertEvaluation, aToastNoTrayShowsGoesOutAsANotification) {
    struct Case {
        const char* what;
        NotificationChannel channel;
        std::optional<bool> trayShown; ///< none: nothing tells
        std::size_t notifications;
        bool toast;
    };
    const Case cases[] = {
        {"tray shown: the toast alone", NotificationChannel::menuBar, true, 0, true},
        {"no tray: the toast and a notification", NotificationChannel::menuBar, false, 1, true},
        {"nothing tells: taken as no tray", NotificationChannel::menuBar, std::nullopt, 1, true},
        {"both, no tray: one notification, not two", NotificationChannel::both, false, 1, true},
        {"both, tray shown", NotificationChannel::both, true, 1, true},
        {"system, tray shown", NotificationChannel::system, true, 1, false},
    };
    for (const auto& c : cases) {
        Alerts a;
        a.trayShown = c.trayShown.value_or(false);
        // Removes the callback that `reopen()` installed. The value of `trayShown` then plays no
        // part.
        if (!c.trayShown) a.engine->setToastShown(nullptr);
        a.only(AlertCategory::cpu, c.channel, 90);
        a.engine->evaluate(cpuAt(0.954));
        ASSERT_EQ(a.sink->posted.size(), c.notifications) << c.what;
        EXPECT_EQ(a.engine->activeToast().has_value(), c.toast) << c.what;
        if (c.notifications) {
            EXPECT_EQ(a.sink->posted[0], std::make_pair(L10n::tr("alert.cpuTitle"),
                                                        formatText(L10n::tr("alert.trigger.cpu"), {95.4})))
                << c.what;
        }
    }
}

TEST(AlertEvaluation, toastObserversSeeItSetAndCleared) {
    Alerts a;
    a.only(AlertCategory::cpu, NotificationChannel::menuBar, 90);
    std::vector<bool> seen; // whether a toast was up at each call
    // The observer reads the engine during the call, so the engine must have updated
    // `activeToast()` before it signals.
    a.engine->toastChanged().connect([&] { seen.push_back(a.engine->activeToast().has_value()); });
    a.engine->setConfig(AlertCategory::cpu,
                        a.engine->configs().at(AlertCategory::cpu)); // settings: not the toast
    a.engine->evaluate(cpuAt(0.5));
    EXPECT_TRUE(seen.empty());
    a.engine->evaluate(cpuAt(0.95));
    EXPECT_EQ(seen, std::vector<bool>{true});
    ASSERT_EQ(a.queue.later.size(), 1u);
    EXPECT_EQ(a.queue.later[0].first, AlertEngine::toastSeconds);
    // Running the timer clears the toast and signals a second time, now with no toast up.
    a.queue.later[0].second();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(AlertEvaluation, channelsAndSwitch) {
    {
        Alerts a; // refused notifications still start the cool-down
        a.sink->granted = false;
        a.only(AlertCategory::cpu, NotificationChannel::system, 90);
        a.engine->evaluate(cpuAt(1));
        // The same reading at the same time falls within the cool-down. Without one, this call
        // would ask for authorization again and the count would be 2.
        a.engine->evaluate(cpuAt(1));
        EXPECT_EQ(a.sink->authorizationRequests, 1);
        EXPECT_TRUE(a.sink->posted.empty());
        EXPECT_FALSE(a.engine->activeToast());
    }
    {
        Alerts a; // channel off: nothing, and no cool-down either
        a.only(AlertCategory::cpu, NotificationChannel::off, 90);
        a.engine->evaluate(cpuAt(1));
        EXPECT_EQ(a.sink->authorizationRequests, 0);
        auto cpu = a.engine->configs().at(AlertCategory::cpu);
        cpu.channel = NotificationChannel::both;
        a.engine->setConfig(AlertCategory::cpu, cpu);
        // The clock has not moved since the evaluation with the channel off, so this alert can
        // fire only if that one started no cool-down.
        a.engine->evaluate(cpuAt(1));
        EXPECT_EQ(a.sink->posted.size(), 1u);
        EXPECT_TRUE(a.engine->activeToast());
    }
    {
        Alerts a; // global switch off
        a.engine->setGlobalEnabled(false);
        a.engine->evaluate(cpuAt(1));
        EXPECT_FALSE(a.engine->activeToast());
        EXPECT_EQ(a.sink->authorizationRequests, 0);
        // As with the channel off, evaluations made while the switch is off leave no cool-down
        // behind, so the next one fires at once.
        a.engine->setGlobalEnabled(true);
        a.engine->evaluate(cpuAt(1));
        EXPECT_EQ(a.sink->posted.size(), 1u);
    }
    {
        Alerts a; // a cool-down too long for any integer
        a.only(AlertCategory::cpu, NotificationChannel::system, 90);
        auto cpu = a.engine->configs().at(AlertCategory::cpu);
        // Turning this many minutes into seconds in a 64-bit integer would overflow, and a
        // negative result would let the alert repeat at once.
        cpu.cooldownMinutes = INT64_MAX;
        a.engine->setConfig(AlertCategory::cpu, cpu);
        a.engine->evaluate(cpuAt(1));
        // About 31 years later the alert is still held back.
        a.clock->advance(1e9);
        a.engine->evaluate(cpuAt(1));
        EXPECT_EQ(a.sink->posted.size(), 1u);
    }
}

TEST(AlertSettings, vocabulary) {
    EXPECT_EQ(AlertCategories::fromRaw("temperature"), AlertCategory::temperature);
    // Raw names match by exact case, and an unknown name gives an empty result, not a default
    // category.
    EXPECT_FALSE(AlertCategories::fromRaw("Temperature"));
    EXPECT_STREQ(AlertCategories::unitSymbol(AlertCategory::temperature), "°C");
    EXPECT_STREQ(AlertCategories::icon(AlertCategory::battery), "battery.25");
    EXPECT_EQ(AlertCategories::minThreshold(AlertCategory::battery), 5);
    EXPECT_EQ(AlertCategories::maxThreshold(AlertCategory::temperature), 100);
    EXPECT_EQ(AlertCategories::title(AlertCategory::gpu), L10n::tr("alert.gpuTitle"));
    EXPECT_EQ(NotificationChannels::fromRaw("menuBar"), NotificationChannel::menuBar);
    EXPECT_EQ(NotificationChannels::label(NotificationChannel::both), L10n::tr("alert.channel.both"));
}

} // namespace
} // namespace nerul
