#pragma once
// Threshold alerts: five watched metrics with a threshold, delivery channel and cool-down each, a global
// switch, both kept in the settings store; every snapshot is compared with them and an alert goes out as
// a toast, a desktop notification or both.

#include "Core/Clock.h"
#include "Core/Date.h"
#include "Core/SettingsStore.h"
#include "Core/Uuid.h"
#include "Monitor/ChangeSignal.h"
#include "Monitor/MetricSamples.h"
#include "Platform/NotificationSink.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nerul {

enum class AlertCategory { cpu, memory, battery, temperature, gpu };

namespace AlertCategories {
const std::array<AlertCategory, 5>& allCases();
const char* rawValue(AlertCategory c);
std::optional<AlertCategory> fromRaw(std::string_view raw);
/// The localized title ("High CPU Usage Alert", …).
std::string title(AlertCategory c);
const char* icon(AlertCategory c);
const char* unitSymbol(AlertCategory c);
double minThreshold(AlertCategory c);
double maxThreshold(AlertCategory c);
double defaultThreshold(AlertCategory c);
} // namespace AlertCategories

enum class NotificationChannel { system, menuBar, both, off };

namespace NotificationChannels {
const std::array<NotificationChannel, 4>& allCases();
const char* rawValue(NotificationChannel c);
std::optional<NotificationChannel> fromRaw(std::string_view raw);
/// The localized label ("System Notification", …).
std::string label(NotificationChannel c);
/// The channel shows the alert as a toast on the tray (menuBar, both).
bool toTray(NotificationChannel c);
/// The channel sends the alert as a desktop notification (system, both).
bool toSystem(NotificationChannel c);
} // namespace NotificationChannels

struct AlertItemConfig {
    bool enabled = true;
    double threshold = 0;
    NotificationChannel channel = NotificationChannel::both;
    std::int64_t cooldownMinutes = 5;

    static AlertItemConfig defaults(AlertCategory c);
    friend bool operator==(const AlertItemConfig&, const AlertItemConfig&) = default;
};

struct AlertNotificationToast {
    Uuid id;
    AlertCategory category = AlertCategory::cpu;
    std::string title;
    std::string message;
    Date timestamp;
    friend bool operator==(const AlertNotificationToast&, const AlertNotificationToast&) = default;
};

using AlertConfigs = std::map<AlertCategory, AlertItemConfig>;

class AlertEngine {
public:
    static constexpr double toastSeconds = 8;

    /// Reads the global switch and the settings from `store`; writes nothing.
    AlertEngine(std::shared_ptr<SettingsStore> store, std::shared_ptr<NotificationSink> sink,
                std::shared_ptr<Clock> clock);
    ~AlertEngine();
    AlertEngine(const AlertEngine&) = delete;
    AlertEngine& operator=(const AlertEngine&) = delete;

    /// The application's engine, as the application installed it; throws std::logic_error before that.
    static AlertEngine& shared();
    /// Installs the application's engine (kept alive to the end of the process).
    static void setShared(std::shared_ptr<AlertEngine> engine);

    /// `changed` fires after every change of the switch, the settings or the toast.
    ChangeSignal& changed() { return changed_; }
    /// Fires after the toast was set, replaced or cleared (before `changed`).
    ChangeSignal& toastChanged() { return toastChanged_; }

    /// Tells whether a tray shows the toast now. An alert whose channel is the tray alone goes out as a
    /// desktop notification as well when it says no or when none is installed, so no alert goes unseen.
    /// Nor is one lost to a newer toast: a toast replaced within its time goes out as a desktop
    /// notification then, unless it went out as one already.
    void setToastShown(std::function<bool()> shown) { toastShown_ = std::move(shown); }
    /// The tray that showed the toast went away before the toast's time was up: the toast goes out as a
    /// desktop notification now, unless it went out as one already. Nothing without a toast up.
    void toastNoLongerShown();

    bool isGlobalEnabled() const { return globalEnabled_; }
    /// Stores the switch, also when unchanged.
    void setGlobalEnabled(bool enabled);
    /// An entry for every category.
    const AlertConfigs& configs() const { return configs_; }
    /// Replaces the settings and stores all of them.
    void setConfigs(AlertConfigs configs);
    /// Replaces one category's settings and stores all of them.
    void setConfig(AlertCategory category, const AlertItemConfig& config);
    const std::optional<AlertNotificationToast>& activeToast() const { return activeToast_; }

    /// Compares one snapshot with the thresholds and sends what is due. Called on the main thread.
    void evaluate(const MetricSnapshot& snapshot);

    /// The stored form: one JSON array alternating a category's raw value and its settings object.
    static std::string encodeConfigs(const AlertConfigs& configs);
    /// None when anything in it is not as written by `encodeConfigs`.
    static std::optional<AlertConfigs> decodeConfigs(std::string_view json);

private:
    void saveConfigs();
    void dispatchAlert(AlertCategory category, double currentValue, const AlertItemConfig& config, Date now);
    void sendSystemNotification(const std::string& title, const std::string& message);

    std::shared_ptr<SettingsStore> store_;
    std::shared_ptr<NotificationSink> sink_;
    std::shared_ptr<Clock> clock_;
    bool globalEnabled_ = true;
    AlertConfigs configs_;
    std::optional<AlertNotificationToast> activeToast_;
    /// The toast up now went out as a desktop notification too.
    bool activeToastNotified_ = false;
    std::map<AlertCategory, Date> lastAlertDates_;
    std::function<bool()> toastShown_;
    ChangeSignal changed_;
    ChangeSignal toastChanged_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace nerul
