#pragma once
// The one application model: the user's settings (read once at creation by the settings table's rules,
// written on every assignment, reachable from QML as the typed properties of `settings`), the navigation of
// the main window, launch at login and the home folder access probe. It starts the metric engine at
// bootstrap and releases it at shutdown, and keeps the shared view models of the clean and software pages.
// GUI thread only.

#include "App/Shell/AppSettings.h"
#include "App/Shell/Page.h"
#include "Boot/LaunchAgent.h"
#include "Core/SettingsKeys.h"
#include "Core/SettingsStore.h"
#include "Core/SettingsTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace nerul {

class CleanViewModel;
class SoftwareViewModel;
class AnalyzeViewModel;
class OptimizeViewModel;

/// The application's reverse-DNS identifier: launch agent label, D-Bus name, desktop file.
inline constexpr const char* appIdentifier = "io.dovrek.Dovrek";

class AppModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("App/Clean/CleanViewModel.h")
    Q_MOC_INCLUDE("App/Analyze/AnalyzeViewModel.h")
    Q_MOC_INCLUDE("App/Optimize/OptimizeViewModel.h")
    Q_MOC_INCLUDE("App/Software/SoftwareViewModel.h")
    QML_ELEMENT
    QML_SINGLETON
    /// Every setting of the settings table that has a property, as a typed property of that name: QML binds
    /// to `AppModel.settings.<property>` and assigns to it; an assignment runs `set`.
    Q_PROPERTY(nerul::AppSettings* settings READ settings CONSTANT)
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    /// Motion is reduced when the stored setting or the desktop asks for it.
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool storedReduceMotion READ storedReduceMotion NOTIFY reduceMotionChanged)
    /// Read only: switching goes through setLaunchAtLogin(), which adds or removes the autostart entry.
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
    Q_PROPERTY(nerul::AnalyzeViewModel* analyzeVM READ analyzeViewModel CONSTANT)
    /// The optimize page's view model, owned by the model.
    Q_PROPERTY(nerul::OptimizeViewModel* optimizeVM READ optimizeViewModel CONSTANT)
    /// The software page's view model (the shared one).
    Q_PROPERTY(nerul::SoftwareViewModel* softwareVM READ softwareViewModel CONSTANT)

public:
    enum class SubPage { memory, network, processes };

    /// The metric engine, reached through its start and stop.
    struct MetricEngineHandle {
        std::function<void()> start;
        std::function<void()> stop;
    };

    /// What the model reads and drives; the application's own is made by its composition root.
    struct Environment {
        std::shared_ptr<SettingsStore> store; ///< required
        std::vector<std::string> arguments; ///< the process's arguments, program path first
        std::string homePath;
        std::shared_ptr<Launchctl> launchctl;
        std::optional<std::string> executablePath;
        /// Where launch at login keeps its agent's property list; empty: "<home>/Library/LaunchAgents".
        std::string launchAgentsFolder;
        MetricEngineHandle metricEngine;
        std::function<void(const QString&)> applyAppearance;
        /// Asks the desktop to open a location; true when it was opened.
        std::function<bool(const QUrl&)> openURL;
    };
    /// The environment `shared()` makes the process's model with when none was installed (the
    /// application's, installed at start-up).
    static void setEnvironment(Environment env);

    /// Reads every setting and the launch arguments; writes, posts and starts nothing.
    explicit AppModel(Environment env, QObject* parent = nullptr);
    ~AppModel() override;

    /// The process's model (made with the installed environment when nobody installed a model; without
    /// either, throws std::logic_error).
    static AppModel* shared();
    static void setShared(AppModel* model);
    static AppModel* create(QQmlEngine*, QJSEngine*);

    static CleanViewModel* sharedCleanVM();
    /// Installs the process's clean view model before its first use (tests); the caller keeps it alive.
    static void setSharedCleanVM(CleanViewModel* vm);
    CleanViewModel* cleanViewModel() const { return sharedCleanVM(); }
    static SoftwareViewModel* sharedSoftwareVM();
    /// Installs the process's software view model before its first use (tests); the caller keeps it alive.
    static void setSharedSoftwareVM(SoftwareViewModel* vm);
    SoftwareViewModel* softwareViewModel() const { return sharedSoftwareVM(); }
    /// The analyze page's model, made on first use with the installed environment and owned by this model.
    AnalyzeViewModel* analyzeViewModel() const;
    /// Installs the analyze page's model before its first use (tests); the caller keeps it alive.
    void setAnalyzeViewModel(AnalyzeViewModel* vm) { analyzeVM_ = vm; }
    OptimizeViewModel* optimizeViewModel();
    /// Installs the optimize view model before its first use (tests); the model takes it over.
    void setOptimizeViewModel(OptimizeViewModel* vm);

    // Settings.
    AppSettings* settings() const;
    /// The store the model reads and writes, for the views' controllers that keep settings of their own.
    SettingsStore& store() const { return *store_; }
    /// The model's value of a setting that has a property (see the settings table).
    template <class T> T value(const Setting<T>& key) const { return Setting<T>::fromValue(cached(key)); }
    /// The value of a text setting as a case of `E`, or `fallback`.
    template <class E> E valueAs(const Setting<std::string>& key, E fallback) const {
        return fromRawValue<E>(value(key)).value_or(fallback);
    }
    /// Assigns a setting that has a property: the value is stored (also when equal to the current value)
    /// and the setting's own step runs (a notification, applying the appearance, the autostart entry).
    /// False, with nothing changed, for a value the setting does not take (a text that names no case);
    /// pieces of a list that name no case are dropped.
    template <class T> bool set(const Setting<T>& key, const std::type_identity_t<T>& value) {
        return assign(key, SettingValue(value));
    }

    QString page() const;
    Page currentPage() const { return page_; }
    /// Ignores a text that names no page.
    void setPage(const QString& raw);
    void setPage(Page page);
    bool reduceMotion() const { return storedReduceMotion() || systemReduceMotion_; }
    bool storedReduceMotion() const;
    /// The desktop's reduce-motion flag (not stored).
    void setSystemReduceMotion(bool on);
    bool launchAtLogin() const { return launchAtLogin_; }

    // Typed reads for the C++ callers.
    QString appLanguage() const;
    QString appAppearance() const;
    bool enableDesktopWidget() const;
    double desktopWidgetOpacity() const;
    bool quitKeepsMenuBar() const;
    bool airpodsNotifyEnabled() const;
    bool batteryCareEnabled() const;
    KeepAwakeMode keepAwakeModeValue() const;
    std::vector<MenuBarMetric> menuBarMetrics() const;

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
    /// later turn of the event loop, and probes whether the home folder is readable.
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
    /// `launchAtLogin` becomes whether the agent starts at the next login, as the desktop sees it (the
    /// autostart entry), and is stored.
    void syncLaunchAtLoginFromDisk();
    /// `fullDiskAccessGranted` becomes whether the home folder opens for reading as this user.
    Q_INVOKABLE void checkFullDiskAccess();

signals:
    /// A setting took another value (assignments of an equal value are stored but not signalled).
    void settingChanged(const QString& property);
    void pageChanged();
    void appAppearanceChanged();
    void reduceMotionChanged();
    void launchAtLoginChanged();
    void subPageChanged();
    void processSortChanged();
    void launchAtLoginErrorChanged();
    void fullDiskAccessGrantedChanged();
    void navigationAnimationChanged();

private:
    const SettingValue& cached(const SettingKey& key) const;
    bool assign(const SettingKey& key, SettingValue value);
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
    std::map<const SettingKey*, SettingValue> values_; ///< the settings that have a property
    AppSettings* settings_ = nullptr;

    Page page_ = Page::home;
    bool systemReduceMotion_ = false;
    bool launchAtLogin_ = false;

    std::optional<SubPage> subPage_;
    QString processSortKey_ = QStringLiteral("cpu");
    bool processSortAscending_ = false;
    QString launchAtLoginError_;
    bool fullDiskAccessGranted_ = false;
    mutable AnalyzeViewModel* analyzeVM_ = nullptr;
    QString navigationCurve_ = QStringLiteral("easeInOut");
    double navigationSeconds_ = 0.15;
};

std::string_view rawValue(AppModel::SubPage sub);
std::optional<AppModel::SubPage> subPageFromRaw(std::string_view raw);

} // namespace nerul
