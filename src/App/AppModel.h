#pragma once
// The one application model: the user's settings (read once at creation, written on every
// assignment), the navigation of the main window, launch at login and the Full Disk Access probe. It
// starts the metric engine at bootstrap and releases it at shutdown, and keeps the shared view models of
// the clean and software pages. GUI thread only.

#include "App/Page.h"
#include "Boot/LaunchAgent.h"
#include "Core/SettingsStore.h"
#include "Core/SettingsTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace nerul {

class CleanViewModel;
class SoftwareViewModel;
class OptimizeViewModel;

/// The application's reverse-DNS identifier: launch agent label, D-Bus name, desktop file.
inline constexpr const char* appIdentifier = "io.dovrek.Dovrek";

class AppModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("App/CleanViewModel.h")
    Q_MOC_INCLUDE("App/OptimizeViewModel.h")
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString appLanguage READ appLanguage WRITE setAppLanguage NOTIFY appLanguageChanged)
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString appAppearance READ appAppearance WRITE setAppAppearance NOTIFY appAppearanceChanged)
    Q_PROPERTY(bool enableDesktopWidget READ enableDesktopWidget WRITE setEnableDesktopWidget NOTIFY
                   enableDesktopWidgetChanged)
    Q_PROPERTY(double desktopWidgetOpacity READ desktopWidgetOpacity WRITE setDesktopWidgetOpacity NOTIFY
                   desktopWidgetOpacityChanged)
    /// Motion is reduced when the stored setting or the desktop asks for it; writing stores the setting.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool storedReduceMotion READ storedReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(
        QString temperatureUnit READ temperatureUnit WRITE setTemperatureUnit NOTIFY temperatureUnitChanged)
    Q_PROPERTY(bool directDeleteEnabled READ directDeleteEnabled WRITE setDirectDeleteEnabled NOTIFY
                   directDeleteEnabledChanged)
    Q_PROPERTY(
        bool quitKeepsMenuBar READ quitKeepsMenuBar WRITE setQuitKeepsMenuBar NOTIFY quitKeepsMenuBarChanged)
    Q_PROPERTY(QStringList menuBarMetricEnabled READ menuBarMetricEnabled WRITE setMenuBarMetricEnabled NOTIFY
                   menuBarMetricEnabledChanged)
    Q_PROPERTY(QString menuBarTheme READ menuBarTheme WRITE setMenuBarTheme NOTIFY menuBarThemeChanged)
    Q_PROPERTY(
        QString menuBarDensity READ menuBarDensity WRITE setMenuBarDensity NOTIFY menuBarDensityChanged)
    Q_PROPERTY(bool batteryCareEnabled READ batteryCareEnabled WRITE setBatteryCareEnabled NOTIFY
                   batteryCareEnabledChanged)
    Q_PROPERTY(qint64 batteryCareThreshold READ batteryCareThreshold WRITE setBatteryCareThreshold NOTIFY
                   batteryCareThresholdChanged)
    Q_PROPERTY(bool airpodsNotifyEnabled READ airpodsNotifyEnabled WRITE setAirpodsNotifyEnabled NOTIFY
                   airpodsNotifyEnabledChanged)
    Q_PROPERTY(qint64 airpodsThreshold READ airpodsThreshold WRITE setAirpodsThreshold NOTIFY
                   airpodsThresholdChanged)
    Q_PROPERTY(QString keepAwakeMode READ keepAwakeMode WRITE setKeepAwakeMode NOTIFY keepAwakeModeChanged)
    Q_PROPERTY(qint64 refreshIntervalSec READ refreshIntervalSec WRITE setRefreshIntervalSec NOTIFY
                   refreshIntervalSecChanged)
    /// Read only: switching goes through setLaunchAtLogin(), which installs or removes the agent.
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)

    /// "memory", "network", "processes", or empty when no detail page is shown.
    Q_PROPERTY(QString subPage READ subPage NOTIFY subPageChanged)
    Q_PROPERTY(QString processSortKey READ processSortKey WRITE setProcessSortKey NOTIFY processSortChanged)
    Q_PROPERTY(bool processSortAscending READ processSortAscending WRITE setProcessSortAscending NOTIFY
                   processSortChanged)
    /// Empty after a success.
    Q_PROPERTY(QString launchAtLoginError READ launchAtLoginError NOTIFY launchAtLoginErrorChanged)
    Q_PROPERTY(bool fullDiskAccessGranted READ fullDiskAccessGranted NOTIFY fullDiskAccessGrantedChanged)
    /// "dark", "light", or empty to follow the desktop.
    Q_PROPERTY(QString preferredColorScheme READ preferredColorScheme NOTIFY appAppearanceChanged)
    /// The animation of the last navigation: "linear", "easeInOut" or "easeOut", and its length.
    Q_PROPERTY(QString navigationCurve READ navigationCurve NOTIFY navigationAnimationChanged)
    Q_PROPERTY(double navigationSeconds READ navigationSeconds NOTIFY navigationAnimationChanged)
    Q_PROPERTY(QStringList pages READ pages CONSTANT)
    /// The clean page's view model.
    Q_PROPERTY(nerul::CleanViewModel* sharedCleanVM READ cleanViewModel CONSTANT)
    /// The optimize page's view model, owned by the model.
    Q_PROPERTY(nerul::OptimizeViewModel* optimizeVM READ optimizeViewModel CONSTANT)

public:
    enum class SubPage { memory, network, processes };

    /// The metric engine, reached through its start and stop.
    struct MetricEngineHandle {
        std::function<void()> start;
        std::function<void()> stop;
    };

    /// What the model reads and drives; `standard()` gives the process's own.
    struct Environment {
        std::shared_ptr<SettingsStore> store;
        std::vector<std::string> arguments; ///< the process's arguments, program path first
        std::string homePath;
        std::shared_ptr<Launchctl> launchctl;
        std::optional<std::string> executablePath;
        MetricEngineHandle metricEngine;
        std::function<void(const QString&)> applyAppearance;
        /// Asks the desktop to open a location; true when it was opened.
        std::function<bool(const QUrl&)> openURL;

        static Environment standard(std::vector<std::string> arguments);
    };

    /// Reads every setting and the launch arguments; writes, posts and starts nothing.
    explicit AppModel(Environment env, QObject* parent = nullptr);
    ~AppModel() override;

    /// The process's model (made with the standard environment when nobody installed one).
    static AppModel* shared();
    static void setShared(AppModel* model);
    static AppModel* create(QQmlEngine*, QJSEngine*);

    static CleanViewModel* sharedCleanVM();
    /// Installs the process's clean view model before its first use (tests); the caller keeps it alive.
    static void setSharedCleanVM(CleanViewModel* vm);
    CleanViewModel* cleanViewModel() const { return sharedCleanVM(); }
    static SoftwareViewModel* sharedSoftwareVM();
    OptimizeViewModel* optimizeViewModel();
    /// Installs the optimize view model before its first use (tests); the model takes it over.
    void setOptimizeViewModel(OptimizeViewModel* vm);

    // Settings.
    QString appLanguage() const { return appLanguage_; }
    void setAppLanguage(const QString& value);
    QString page() const;
    Page currentPage() const { return page_; }
    /// Ignores a text that names no page.
    void setPage(const QString& raw);
    void setPage(Page page);
    QString appAppearance() const { return appAppearance_; }
    void setAppAppearance(const QString& value);
    bool enableDesktopWidget() const { return enableDesktopWidget_; }
    void setEnableDesktopWidget(bool on);
    double desktopWidgetOpacity() const { return desktopWidgetOpacity_; }
    void setDesktopWidgetOpacity(double value);
    bool reduceMotion() const { return storedReduceMotion_ || systemReduceMotion_; }
    bool storedReduceMotion() const { return storedReduceMotion_; }
    void setReduceMotion(bool on);
    /// The desktop's reduce-motion flag (not stored).
    void setSystemReduceMotion(bool on);
    QString temperatureUnit() const;
    void setTemperatureUnit(const QString& raw);
    bool directDeleteEnabled() const { return directDeleteEnabled_; }
    void setDirectDeleteEnabled(bool on);
    bool quitKeepsMenuBar() const { return quitKeepsMenuBar_; }
    void setQuitKeepsMenuBar(bool on);
    QStringList menuBarMetricEnabled() const;
    const std::vector<MenuBarMetric>& menuBarMetrics() const { return menuBarMetricEnabled_; }
    /// Unknown raw values are dropped.
    void setMenuBarMetricEnabled(const QStringList& raws);
    void setMenuBarMetrics(std::vector<MenuBarMetric> metrics);
    QString menuBarTheme() const;
    void setMenuBarTheme(const QString& raw);
    QString menuBarDensity() const;
    void setMenuBarDensity(const QString& raw);
    bool batteryCareEnabled() const { return batteryCareEnabled_; }
    void setBatteryCareEnabled(bool on);
    qint64 batteryCareThreshold() const { return batteryCareThreshold_; }
    void setBatteryCareThreshold(qint64 percent);
    bool airpodsNotifyEnabled() const { return airpodsNotifyEnabled_; }
    void setAirpodsNotifyEnabled(bool on);
    qint64 airpodsThreshold() const { return airpodsThreshold_; }
    void setAirpodsThreshold(qint64 percent);
    QString keepAwakeMode() const;
    KeepAwakeMode keepAwakeModeValue() const { return keepAwakeMode_; }
    void setKeepAwakeMode(const QString& raw);
    qint64 refreshIntervalSec() const { return refreshIntervalSec_; }
    void setRefreshIntervalSec(qint64 seconds);
    bool launchAtLogin() const { return launchAtLogin_; }

    // Other state.
    QString subPage() const;
    std::optional<SubPage> currentSubPage() const { return subPage_; }
    QString processSortKey() const { return processSortKey_; }
    void setProcessSortKey(const QString& key);
    bool processSortAscending() const { return processSortAscending_; }
    void setProcessSortAscending(bool on);
    QString launchAtLoginError() const { return launchAtLoginError_; }
    bool fullDiskAccessGranted() const { return fullDiskAccessGranted_; }
    QString preferredColorScheme() const;
    QString navigationCurve() const { return navigationCurve_; }
    double navigationSeconds() const { return navigationSeconds_; }
    QStringList pages() const;
    const LaunchAgent& launchAgent() const { return launchAgent_; }

    /// Start-up: applies the appearance, starts the metric engine and the software inventory load on a
    /// later turn of the event loop, and probes Full Disk Access.
    void bootstrap();
    /// Releases the model's start of the metric engine on a later turn of the event loop.
    void shutdown();

    /// Shows a page (and leaves any detail page). Ignores a text that names no page.
    Q_INVOKABLE void open(const QString& page);
    void open(Page page);
    /// Shows a detail page over the current page. Ignores a text that names no detail page.
    Q_INVOKABLE void openSub(const QString& sub);
    void openSub(SubPage sub);
    Q_INVOKABLE void closeSub();
    Q_INVOKABLE QString pageLabel(const QString& raw, const QString& languageDependency = {}) const;

    /// Installs (on) or removes (off) the launch agent; a failure leaves `launchAtLogin` as it was and
    /// shows in `launchAtLoginError`.
    Q_INVOKABLE void setLaunchAtLogin(bool on);
    /// `launchAtLogin` becomes whether the launch agent's file exists (and is stored).
    void syncLaunchAtLoginFromDisk();
    Q_INVOKABLE void checkFullDiskAccess();
    Q_INVOKABLE void openFullDiskAccessSettings();

signals:
    void appLanguageChanged();
    void pageChanged();
    void appAppearanceChanged();
    void enableDesktopWidgetChanged();
    void desktopWidgetOpacityChanged();
    void reduceMotionChanged();
    void temperatureUnitChanged();
    void directDeleteEnabledChanged();
    void quitKeepsMenuBarChanged();
    void menuBarMetricEnabledChanged();
    void menuBarThemeChanged();
    void menuBarDensityChanged();
    void batteryCareEnabledChanged();
    void batteryCareThresholdChanged();
    void airpodsNotifyEnabledChanged();
    void airpodsThresholdChanged();
    void keepAwakeModeChanged();
    void refreshIntervalSecChanged();
    void launchAtLoginChanged();
    void subPageChanged();
    void processSortChanged();
    void launchAtLoginErrorChanged();
    void fullDiskAccessGrantedChanged();
    void navigationAnimationChanged();

private:
    void write(const std::string& key, nlohmann::json value);
    void assignLaunchAtLogin(bool on);
    void setSubPage(std::optional<SubPage> sub);
    void setNavigationAnimation(const QString& curve, double seconds);
    void setLaunchAtLoginError(const QString& text);

    std::shared_ptr<SettingsStore> store_;
    std::string homePath_;
    MetricEngineHandle metricEngine_;
    std::function<void(const QString&)> applyAppearance_;
    std::function<bool(const QUrl&)> openURL_;
    LaunchAgent launchAgent_;
    OptimizeViewModel* optimizeVM_ = nullptr;

    QString appLanguage_;
    Page page_ = Page::home;
    QString appAppearance_;
    bool enableDesktopWidget_ = false;
    double desktopWidgetOpacity_ = 0.8;
    bool storedReduceMotion_ = false;
    bool systemReduceMotion_ = false;
    TemperatureUnit temperatureUnit_ = TemperatureUnit::celsius;
    bool directDeleteEnabled_ = false;
    bool quitKeepsMenuBar_ = true;
    std::vector<MenuBarMetric> menuBarMetricEnabled_;
    MenuBarTheme menuBarTheme_ = MenuBarTheme::automatic;
    MenuBarDensity menuBarDensity_ = MenuBarDensity::regular;
    bool batteryCareEnabled_ = false;
    qint64 batteryCareThreshold_ = 20;
    bool airpodsNotifyEnabled_ = false;
    qint64 airpodsThreshold_ = 20;
    KeepAwakeMode keepAwakeMode_ = KeepAwakeMode::off;
    qint64 refreshIntervalSec_ = 1;
    bool launchAtLogin_ = false;

    std::optional<SubPage> subPage_;
    QString processSortKey_ = QStringLiteral("cpu");
    bool processSortAscending_ = false;
    QString launchAtLoginError_;
    bool fullDiskAccessGranted_ = false;
    QString navigationCurve_ = QStringLiteral("easeInOut");
    double navigationSeconds_ = 0.15;
};

std::string_view rawValue(AppModel::SubPage sub);
std::optional<AppModel::SubPage> subPageFromRaw(std::string_view raw);

/// The menu-bar metrics a stored "menuBarMetric" text reads as (none: the text is absent).
std::vector<MenuBarMetric> parseMenuBarMetrics(const std::optional<std::string>& stored);

} // namespace nerul
