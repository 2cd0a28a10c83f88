/*
 * Turns metric snapshots into alerts and delivers them. The constructor loads the switch and the
 * settings, and setters store a change before they signal it. evaluate drops a category that is
 * disabled, switched off, cooling down or without a reading, and hands one past its threshold to
 * dispatchAlert, which chooses between toast and desktop notification. The toast and its notified
 * flag are shared by dispatchAlert, the delayed task that clears the toast and toastNoLongerShown;
 * the flag keeps one toast from being notified twice.
 */
#include "Monitor/AlertEngine.h"

#include "Core/L10n.h"
#include "Core/MainQueue.h"
#include "Core/SharedInstance.h"
#include "Core/SettingsKeys.h"
#include "Core/TextFormat.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace nerul {

namespace {

// min, max and def are on the scale that currentValue returns, percent or °C, so they compare with
// a reading directly. raw is what gets stored, so changing one makes settings saved under the old
// text undecodable.
struct CategoryInfo {
    AlertCategory category;
    const char* raw;
    const char* titleKey;
    const char* messageKey;
    const char* icon;
    const char* unit;
    double min, max, def;
};

// The enum's integer value picks the row, so rows must keep the declaration order of
// AlertCategory: gpu is 4 and reads the fifth row. A new category needs a row here and an entry in
// allCases.
const CategoryInfo& info(AlertCategory c) {
    static const CategoryInfo table[] = {
        {AlertCategory::cpu, "cpu", "alert.cpuTitle", "alert.trigger.cpu", "cpu", "%", 50, 98, 90},
        {AlertCategory::memory, "memory", "alert.memTitle", "alert.trigger.mem", "memorychip", "%", 50, 98,
         85},
        {AlertCategory::battery, "battery", "alert.batteryTitle", "alert.trigger.battery", "battery.25", "%",
         5, 40, 15},
        {AlertCategory::temperature, "temperature", "alert.tempTitle", "alert.trigger.temp",
         "thermometer.medium", "°C", 60, 100, 85},
        {AlertCategory::gpu, "gpu", "alert.gpuTitle", "alert.trigger.gpu", "display", "%", 50, 98, 90},
    };
    return table[static_cast<int>(c)];
}

struct ChannelInfo {
    const char* raw;
    const char* labelKey;
};

// The rows carry no enum value, so their order is the only link to NotificationChannel: menuBar is
// 1 and reads the second row.
const ChannelInfo& info(NotificationChannel c) {
    static const ChannelInfo table[] = {
        {"system", "alert.channel.system"},
        {"menuBar", "alert.channel.menuBar"},
        {"both", "alert.channel.both"},
        {"off", "alert.channel.off"},
    };
    return table[static_cast<int>(c)];
}

/// The current value of a category in a snapshot, when the snapshot has what it needs.
std::optional<double> currentValue(AlertCategory c, const MetricSnapshot& s) {
    switch (c) {
    case AlertCategory::cpu:
        if (!s.cpu) return std::nullopt;
        // The load is a fraction, scaled to match the thresholds: 0.93 becomes 93.
        return s.cpu->aggregate * 100;
    case AlertCategory::memory: {
        if (!s.memory) return std::nullopt;
        // A total of zero is replaced by 1 so that the division below stays defined.
        const double total = s.memory->totalBytes == 0 ? 1.0 : static_cast<double>(s.memory->totalBytes);
        return static_cast<double>(s.memory->usedBytes) / total * 100;
    }
    case AlertCategory::battery:
        // A charging battery counts as having no value, so a low level raises no alert while it
        // charges.
        if (!s.battery || !s.battery->isPresent || s.battery->isCharging) return std::nullopt;
        return s.battery->level * 100;
    case AlertCategory::temperature: {
        if (!s.temperature) return std::nullopt;
        // Stays empty when no sensor has a reading, which evaluate treats as nothing to compare.
        std::optional<double> hottest;
        for (const auto& sensor : s.temperature->sensors)
            if (sensor.celsius && (!hottest || *sensor.celsius > *hottest)) hottest = sensor.celsius;
        return hottest;
    }
    case AlertCategory::gpu:
        if (!s.gpu || s.gpu->availability != GPUAvailability::available || !s.gpu->utilization)
            return std::nullopt;
        return *s.gpu->utilization * 100;
    }
    return std::nullopt;
}

} // namespace

namespace AlertCategories {

const std::array<AlertCategory, 5>& allCases() {
    static const std::array<AlertCategory, 5> all = {AlertCategory::cpu, AlertCategory::memory,
                                                     AlertCategory::battery, AlertCategory::temperature,
                                                     AlertCategory::gpu};
    return all;
}
const char* rawValue(AlertCategory c) {
    return info(c).raw;
}
// The match is exact and case-sensitive: "cpu" is found, "CPU" gives none.
std::optional<AlertCategory> fromRaw(std::string_view raw) {
    for (const auto c : allCases())
        if (raw == info(c).raw) return c;
    return std::nullopt;
}
std::string title(AlertCategory c) {
    return L10n::tr(info(c).titleKey);
}
const char* icon(AlertCategory c) {
    return info(c).icon;
}
const char* unitSymbol(AlertCategory c) {
    return info(c).unit;
}
double minThreshold(AlertCategory c) {
    return info(c).min;
}
double maxThreshold(AlertCategory c) {
    return info(c).max;
}
double defaultThreshold(AlertCategory c) {
    return info(c).def;
}

} // namespace AlertCategories

namespace NotificationChannels {

const std::array<NotificationChannel, 4>& allCases() {
    static const std::array<NotificationChannel, 4> all = {
        NotificationChannel::system, NotificationChannel::menuBar, NotificationChannel::both,
        NotificationChannel::off};
    return all;
}
const char* rawValue(NotificationChannel c) {
    return info(c).raw;
}
std::optional<NotificationChannel> fromRaw(std::string_view raw) {
    for (const auto c : allCases())
        if (raw == info(c).raw) return c;
    return std::nullopt;
}
std::string label(NotificationChannel c) {
    return L10n::tr(info(c).labelKey);
}
bool toTray(NotificationChannel c) {
    return c == NotificationChannel::menuBar || c == NotificationChannel::both;
}
bool toSystem(NotificationChannel c) {
    return c == NotificationChannel::system || c == NotificationChannel::both;
}

} // namespace NotificationChannels

// For cpu this gives enabled, threshold 90, both channels and a cool-down of 5 minutes.
AlertItemConfig AlertItemConfig::defaults(AlertCategory c) {
    return {true, AlertCategories::defaultThreshold(c), NotificationChannel::both, 5};
}

// The array is flat, for example ["cpu",{…},"memory",{…}]. The map iterates in enum order, so
// equal settings give equal text.
std::string AlertEngine::encodeConfigs(const AlertConfigs& configs) {
    auto array = nlohmann::json::array();
    for (const auto& [category, config] : configs) {
        array.push_back(AlertCategories::rawValue(category));
        // A braced list whose entries are all pairs starting with a string becomes a JSON object,
        // not a nested array.
        array.push_back({{"enabled", config.enabled},
                         {"threshold", config.threshold},
                         {"channel", NotificationChannels::rawValue(config.channel)},
                         {"cooldownMinutes", config.cooldownMinutes}});
    }
    return array.dump();
}

// All or nothing: one bad entry rejects the whole text. An empty array is valid and gives an empty
// map, categories may be absent, and for a repeated category the last entry wins.
std::optional<AlertConfigs> AlertEngine::decodeConfigs(std::string_view text) {
    // With exceptions turned off, a syntax error gives a discarded value, which the next line
    // tests.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_array() || json.size() % 2 != 0) return std::nullopt;
    AlertConfigs configs;
    for (std::size_t i = 0; i < json.size(); i += 2) {
        const auto& key = json[i];
        const auto& value = json[i + 1];
        if (!key.is_string() || !value.is_object()) return std::nullopt;
        const auto category = AlertCategories::fromRaw(key.get_ref<const std::string&>());
        if (!category) return std::nullopt;
        const auto enabled = value.find("enabled");
        const auto threshold = value.find("threshold");
        const auto channel = value.find("channel");
        const auto cooldown = value.find("cooldownMinutes");
        // Types are checked before any get, which would throw on a mismatch. The cool-down must be
        // written as an integer: 5 passes, 5.0 does not.
        if (enabled == value.end() || !enabled->is_boolean() || threshold == value.end() ||
            !threshold->is_number() || channel == value.end() || !channel->is_string() ||
            cooldown == value.end() || !cooldown->is_number_integer())
            return std::nullopt;
        const auto ch = NotificationChannels::fromRaw(channel->get_ref<const std::string&>());
        if (!ch) return std::nullopt;
        // The parser holds non-negative integers as unsigned. One above INT64_MAX, such as
        // 9223372036854775808, would not fit the signed field, so it is refused before the
        // conversion.
        if (cooldown->is_number_unsigned() &&
            cooldown->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        configs[*category] = {enabled->get<bool>(), threshold->get<double>(), *ch,
                              cooldown->get<std::int64_t>()};
    }
    return configs;
}

AlertEngine::AlertEngine(std::shared_ptr<SettingsStore> store, std::shared_ptr<NotificationSink> sink,
                         std::shared_ptr<Clock> clock)
    : store_(std::move(store)), sink_(std::move(sink)), clock_(std::move(clock)) {
    globalEnabled_ = Settings::alertGlobalEnabled.get(*store_);
    if (const auto data = Settings::alertConfigs.get(*store_)) {
        if (auto decoded =
                decodeConfigs(std::string_view(reinterpret_cast<const char*>(data->data()), data->size())))
            configs_ = std::move(*decoded);
    }
    // Fills what the stored text lacked, which is every category when nothing was stored or
    // decoding failed. The defaults stay in memory until a setter saves the map.
    for (const auto c : AlertCategories::allCases())
        if (!configs_.contains(c)) configs_[c] = AlertItemConfig::defaults(c);
}

AlertEngine::~AlertEngine() = default;

namespace {
// A function-local static is built on first use, so it does not depend on the initialization order
// of other globals.
SharedInstance<AlertEngine>& sharedEngine() {
    static SharedInstance<AlertEngine> instance(SharedInstance<AlertEngine>::Replaced::keptAlive);
    return instance;
}
} // namespace

AlertEngine& AlertEngine::shared() {
    return *sharedEngine().installed("AlertEngine::shared()");
}

void AlertEngine::setShared(std::shared_ptr<AlertEngine> engine) {
    sharedEngine().set(std::move(engine));
}

// The member and the store are updated before the signal, because handlers run inside emit and may
// read either.
void AlertEngine::setGlobalEnabled(bool enabled) {
    globalEnabled_ = enabled;
    Settings::alertGlobalEnabled.set(*store_, enabled);
    changed_.emit();
}

// The map is taken as given, with no defaults filled in; evaluate skips a category that has no
// entry.
void AlertEngine::setConfigs(AlertConfigs configs) {
    configs_ = std::move(configs);
    saveConfigs();
    changed_.emit();
}

void AlertEngine::setConfig(AlertCategory category, const AlertItemConfig& config) {
    configs_[category] = config;
    saveConfigs();
    changed_.emit();
}

// One settings key holds the text for all categories, so even a change to a single one rewrites
// everything.
void AlertEngine::saveConfigs() {
    const auto text = encodeConfigs(configs_);
    Settings::alertConfigs.set(*store_, SettingBytes(text.begin(), text.end()));
}

void AlertEngine::evaluate(const MetricSnapshot& snapshot) {
    if (!globalEnabled_) return;
    // Read once, so all alerts from one snapshot carry the same time.
    const Date now = clock_->now();
    for (const auto category : AlertCategories::allCases()) {
        const auto it = configs_.find(category);
        if (it == configs_.end() || !it->second.enabled) continue;
        // A copy, because dispatchAlert emits signals whose handlers may call setConfig or
        // setConfigs and change the map during the loop.
        const auto config = it->second;
        if (config.channel == NotificationChannel::off) continue;
        // Each category cools down on its own. With 5 minutes, an alert is held back at 299
        // seconds after the last one and may go out at 300.
        if (const auto last = lastAlertDates_.find(category); last != lastAlertDates_.end()) {
            // In floating point, so no stored cool-down can overflow.
            if (secondsBetween(now, last->second) < static_cast<double>(config.cooldownMinutes) * 60.0)
                continue;
        }
        const auto value = currentValue(category, snapshot);
        if (!value) continue;
        // Battery alerts on low values, the others on high ones, and the threshold itself counts:
        // battery fires at 15 with a threshold of 15, cpu at 90 with 90.
        const bool fires =
            category == AlertCategory::battery ? *value <= config.threshold : *value >= config.threshold;
        if (!fires) continue;
        // Set only when an alert fires, so a value that stays past its threshold alerts again
        // after each cool-down. It is set before the dispatch, so the cool-down already applies if
        // a handler evaluates again.
        lastAlertDates_[category] = now;
        dispatchAlert(category, *value, config, now);
    }
}

void AlertEngine::dispatchAlert(AlertCategory category, double currentValue, const AlertItemConfig& config,
                                Date now) {
    const std::string title = AlertCategories::title(category);
    const std::string message = formatText(L10n::tr(info(category).messageKey), {currentValue});
    const AlertNotificationToast toast{Uuid::make(), category, title, message, now};
    const bool toTray = NotificationChannels::toTray(config.channel);
    const bool toSystem = NotificationChannels::toSystem(config.channel);
    // A toast that no tray shows would be lost: it goes out as a desktop notification instead.
    const bool toastSeen = toTray && toastShown_ && toastShown_();
    // True for system and both whatever the tray does; for menuBar only when the toast is not
    // seen. toastShown_ is asked only for tray channels.
    const bool notify = toSystem || (toTray && !toastSeen);

    if (toTray) {
        // The toast this one replaces before its time was up would never be seen: it goes out first, as a
        // desktop notification, unless it went out as one already.
        if (activeToast_ && !activeToastNotified_)
            sendSystemNotification(activeToast_->title, activeToast_->message);
        activeToast_ = toast;
        // Must be set before the signals below: a handler that calls toastNoLongerShown reads it
        // to decide whether to notify.
        activeToastNotified_ = notify;
        toastChanged_.emit();
        changed_.emit();
        // The task captures a bare this and may run after the engine is gone. alive_ is owned by
        // the engine alone, so the weak pointer expires with it and the task returns early.
        std::weak_ptr<int> alive = alive_;
        MainQueue::shared().postAfter(toastSeconds, [this, alive, id = toast.id] {
            if (alive.expired()) return;
            // Only this toast's own timer clears it, never a newer one.
            if (activeToast_ && activeToast_->id == id) {
                // A toast whose time ran out counts as seen, so no notification follows. If A
                // appears at 0 s and B at 5 s, A's timer at 8 s finds B's id and does nothing; B
                // goes at 13 s.
                activeToast_.reset();
                toastChanged_.emit();
                changed_.emit();
            }
        });
    }
    if (notify) sendSystemNotification(title, message);
}

void AlertEngine::toastNoLongerShown() {
    if (!activeToast_ || activeToastNotified_) return;
    // Set before sending, so a second call for the same toast does nothing. The toast itself stays
    // active until its timer clears it.
    activeToastNotified_ = true;
    sendSystemNotification(activeToast_->title, activeToast_->message);
}

// The callback holds its own reference to the sink and copies of the texts, never this, so it can
// run after the engine is destroyed. Without permission the message is dropped.
void AlertEngine::sendSystemNotification(const std::string& title, const std::string& message) {
    sink_->requestAuthorization([sink = sink_, title, message](bool granted) {
        if (granted) sink->post(title, message);
    });
}

} // namespace nerul
