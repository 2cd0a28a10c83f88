/*
 * Holds the application's settings and navigation state, and exposes them to QML as one shared
 * object. The constructor loads fields straight from the store and the launch arguments; later
 * changes go through setters that update the field, write the key and then emit a signal if the
 * value differs. Navigation calls choose an animation first and change the page afterwards.
 * Outside effects such as the metric engine, appearance, opening of URLs and the launch agent come
 * in through Environment, so they can be replaced. bootstrap() has to follow construction, because
 * the constructor starts nothing.
 */
#include "App/AppModel.h"

#include "App/AppServices.h"
#include "App/AppearanceController.h"
#include "App/CleanViewModel.h"
#include "App/OptimizeViewModel.h"
#include "App/SoftwareViewModel.h"
#include "App/Workspace.h"
#include "Core/FSUtil.h"
#include "Core/NotificationCenter.h"
#include "Monitor/MetricEngine.h"
#include "Platform/linux/XdgAutostartLaunchctl.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QQmlEngine>

#include <mutex>
#include <sys/stat.h>

namespace nerul {

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Returns a reference to the pointer itself, so shared(), setShared() and the destructor read and
// change the same slot.
AppModel*& sharedSlot() {
    static AppModel* model = nullptr;
    return model;
}

// The value after the first occurrence of `flag`, when there is one.
std::optional<std::string> argumentAfter(const std::vector<std::string>& args, const std::string& flag) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != flag) continue;
        // A flag that comes last has no value: "-page" as the final argument gives nothing. The
        // search ends at the first occurrence, even if a later one has a value.
        if (i + 1 < args.size()) return args[i + 1];
        return std::nullopt;
    }
    return std::nullopt;
}

// Writes the comma-separated form that parseMenuBarMetrics reads, keeping the order of the
// metrics.
std::string joinMetrics(const std::vector<MenuBarMetric>& metrics) {
    std::string out;
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        if (i > 0) out += ',';
        out += rawValue(metrics[i]);
    }
    return out;
}

} // namespace

std::string_view rawValue(AppModel::SubPage sub) {
    switch (sub) {
    case AppModel::SubPage::memory:
        return "memory";
    case AppModel::SubPage::network:
        return "network";
    case AppModel::SubPage::processes:
        return "processes";
    }
    // Reached just by a value outside the enumeration, for example from a cast.
    return "memory";
}

std::optional<AppModel::SubPage> subPageFromRaw(std::string_view raw) {
    for (auto s : {AppModel::SubPage::memory, AppModel::SubPage::network, AppModel::SubPage::processes})
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

// Splits the text at commas and keeps the known names in their stored order, duplicates included.
// An absent text reads as the seven names given here, while a text without a known name gives the
// recommended set.
std::vector<MenuBarMetric> parseMenuBarMetrics(const std::optional<std::string>& stored) {
    const std::string text = stored.value_or("cpu,gpu,memory,disk,temperature,fan,network");
    std::vector<MenuBarMetric> matched;
    std::size_t start = 0;
    // The bound includes size() so that a trailing comma ends cleanly: "cpu," leaves start at 4,
    // equal to the length, which yields an empty piece that is skipped before the loop breaks.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string piece =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty())
            if (auto m = fromRawValue<MenuBarMetric>(piece)) matched.push_back(*m);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (matched.empty()) return recommendedMenuBarMetrics();
    // Comes after the test for emptiness on purpose: a text holding just the off metric has
    // matched something, so it ends as an empty list and not as the recommended set.
    std::erase(matched, MenuBarMetric::off);
    return matched;
}

// Binds the model to the real process: the standard settings store, the home directory, XDG
// autostart in the role of launchctl, and the shared metric engine behind two lambdas.
AppModel::Environment AppModel::Environment::standard(std::vector<std::string> arguments) {
    Environment env;
    env.store = SettingsStore::standardPtr();
    env.arguments = std::move(arguments);
    env.homePath = FSUtil::homeDirectory();
    env.launchctl = std::make_shared<XdgAutostartLaunchctl>();
    env.executablePath = LaunchAgent::runningExecutablePath();
    env.applyAppearance = &AppearanceController::apply;
    env.openURL = &Workspace::open;
    env.metricEngine = {[] { MetricEngine::shared().start(); }, [] { MetricEngine::shared().stop(); }};
    return env;
}

// homePath is copied into its field and not moved, because the launch agent's initializer reads it
// again afterwards. A missing store falls back to the standard one. The body assigns fields
// directly; going through the setters would write the values back and post notifications during
// loading.
AppModel::AppModel(Environment env, QObject* parent)
    : QObject(parent), store_(env.store ? env.store : SettingsStore::standardPtr()), homePath_(env.homePath),
      metricEngine_(std::move(env.metricEngine)), applyAppearance_(std::move(env.applyAppearance)),
      openURL_(std::move(env.openURL)),
      launchAgent_(appIdentifier, appIdentifier, env.homePath, std::move(env.launchctl), env.executablePath) {
    const SettingsStore& s = *store_;
    const auto& args = env.arguments;

    appLanguage_ = qs(s.stringValue("appLanguage").value_or("system"));
    // A valid launch argument wins over the stored page. An unknown name in the argument falls
    // through to the stored page, and if that is unknown as well, page_ keeps its initial home.
    if (auto arg = argumentAfter(args, "-page"); arg && pageFromRaw(*arg))
        page_ = *pageFromRaw(*arg);
    else if (auto stored = s.stringValue("lastPage"); stored && pageFromRaw(*stored))
        page_ = *pageFromRaw(*stored);
    appAppearance_ = qs(s.stringValue("appAppearance").value_or("system"));
    enableDesktopWidget_ = s.boolValue("enableDesktopWidget");
    const double opacity = s.doubleValue("desktopWidgetOpacity");
    // Zero is taken as no setting: 0 becomes 0.8, while 0.5 stays 0.5.
    desktopWidgetOpacity_ = opacity == 0 ? 0.8 : opacity;
    storedReduceMotion_ = s.boolValue("reduceMotion");
    temperatureUnit_ = s.stringValue("temperatureUnit") == "fahrenheit" ? TemperatureUnit::fahrenheit
                                                                        : TemperatureUnit::celsius;
    directDeleteEnabled_ = s.boolValue("directDelete");
    // The default here is true, so the key's presence has to be asked first; a plain false could
    // not be told from a missing key.
    quitKeepsMenuBar_ = s.contains("quitKeepsMenuBar") ? s.boolValue("quitKeepsMenuBar") : true;
    menuBarMetricEnabled_ = parseMenuBarMetrics(s.stringValue("menuBarMetric"));
    menuBarTheme_ = fromRawValue<MenuBarTheme>(s.stringValue("menuBarTheme").value_or(""))
                        .value_or(MenuBarTheme::automatic);
    menuBarDensity_ =
        s.stringValue("menuBarDensity") == "compact" ? MenuBarDensity::compact : MenuBarDensity::regular;
    batteryCareEnabled_ = s.boolValue("batteryCare");
    // The two thresholds and the refresh interval follow the same zero rule as the opacity: 0
    // becomes 20 percent or 1 second, and other values are taken unchanged, without a range check.
    const auto careThreshold = s.integerValue("batteryCareThreshold");
    batteryCareThreshold_ = careThreshold == 0 ? 20 : careThreshold;
    airpodsNotifyEnabled_ = s.boolValue("airpodsNotify");
    const auto airpods = s.integerValue("airpodsThreshold");
    airpodsThreshold_ = airpods == 0 ? 20 : airpods;
    keepAwakeMode_ =
        fromRawValue<KeepAwakeMode>(s.stringValue("keepAwakeMode").value_or("")).value_or(KeepAwakeMode::off);
    const auto interval = s.integerValue("status.refreshIntervalSec");
    refreshIntervalSec_ = interval == 0 ? 1 : interval;
    launchAtLogin_ = s.boolValue("launchAtLogin");

    // Opens a detail page at launch without touching the stored page. An unknown name leaves none
    // open.
    if (auto arg = argumentAfter(args, "-sub")) subPage_ = subPageFromRaw(*arg);
}

AppModel::~AppModel() {
    // Clears the slot just when it holds this model, so destroying a second instance leaves the
    // installed one in place.
    if (sharedSlot() == this) sharedSlot() = nullptr;
}

// Creates the model on first use and parents it to the application object, which then deletes it.
// Without an application object the arguments are empty and the model has no parent.
AppModel* AppModel::shared() {
    auto& slot = sharedSlot();
    if (!slot) {
        std::vector<std::string> args;
        if (QCoreApplication::instance())
            for (const auto& a : QCoreApplication::arguments())
                args.push_back(a.toStdString());
        slot = new AppModel(Environment::standard(std::move(args)), QCoreApplication::instance());
    }
    return slot;
}

void AppModel::setShared(AppModel* model) {
    sharedSlot() = model;
}

AppModel* AppModel::create(QQmlEngine*, QJSEngine*) {
    auto* m = shared();
    // The QML engine would otherwise take ownership of the singleton and delete it at teardown,
    // while C++ callers still use the same pointer.
    QQmlEngine::setObjectOwnership(m, QQmlEngine::CppOwnership);
    return m;
}

CleanViewModel* AppModel::sharedCleanVM() {
    return &SharedObject<CleanViewModel>::get([] { return new CleanViewModel(); });
}

void AppModel::setSharedCleanVM(CleanViewModel* vm) {
    SharedObject<CleanViewModel>::install(vm);
}

SoftwareViewModel* AppModel::sharedSoftwareVM() {
    return &SharedObject<SoftwareViewModel>::get([] { return new SoftwareViewModel(); });
}

// Made on the first request, then the same object is returned for as long as it stays installed.
OptimizeViewModel* AppModel::optimizeViewModel() {
    if (!optimizeVM_) optimizeVM_ = makeOptimizeViewModel(this);
    return optimizeVM_;
}

// Reparenting ties the view model's lifetime to this model. The QML property is CONSTANT, so
// bindings that have already read it do not notice a replacement. Null brings back creation on
// demand.
void AppModel::setOptimizeViewModel(OptimizeViewModel* vm) {
    if (vm) vm->setParent(this);
    optimizeVM_ = vm;
}

void AppModel::write(const std::string& key, nlohmann::json value) {
    store_->set(key, std::move(value));
}

// Settings: every assignment writes its key, also when the value is unchanged.

void AppModel::setAppLanguage(const QString& value) {
    // Compared before the assignment, which would make the two equal. The field and the store are
    // updated before the notification goes out, so a listener that reads the language back gets
    // the new one. The notification is posted for an unchanged value too, the Qt signal is not.
    const bool changed = value != appLanguage_;
    appLanguage_ = value;
    write("appLanguage", value.toStdString());
    NotificationCenter::shared().post(Notifications::languageChanged);
    if (changed) emit appLanguageChanged();
}

QString AppModel::page() const {
    return qs(rawValue(page_));
}

void AppModel::setPage(const QString& raw) {
    if (auto p = pageFromRaw(raw.toStdString())) setPage(*p);
}

void AppModel::setPage(Page page) {
    const bool changed = page != page_;
    page_ = page;
    write("lastPage", std::string(rawValue(page)));
    if (changed) emit pageChanged();
}

void AppModel::setAppAppearance(const QString& value) {
    const bool changed = value != appAppearance_;
    appAppearance_ = value;
    write("appAppearance", value.toStdString());
    // Applied on each assignment, before QML hears of a change. The value loaded at creation is
    // applied by bootstrap().
    if (applyAppearance_) applyAppearance_(value);
    if (changed) emit appAppearanceChanged();
}

void AppModel::setEnableDesktopWidget(bool on) {
    const bool changed = on != enableDesktopWidget_;
    enableDesktopWidget_ = on;
    write("enableDesktopWidget", on);
    NotificationCenter::shared().post(Notifications::desktopWidgetToggled);
    if (changed) emit enableDesktopWidgetChanged();
}

void AppModel::setDesktopWidgetOpacity(double value) {
    const bool changed = value != desktopWidgetOpacity_;
    desktopWidgetOpacity_ = value;
    write("desktopWidgetOpacity", value);
    // The new opacity travels with the notification, so a listener need not ask the model for it.
    NotificationCenter::shared().post(Notifications::desktopWidgetOpacityChanged, value);
    if (changed) emit desktopWidgetOpacityChanged();
}

void AppModel::setReduceMotion(bool on) {
    // The effective flag is the stored one or the desktop's, and both properties share one signal.
    // With the desktop flag on, switching the stored one from true to false leaves reduceMotion()
    // true, yet storedReduceMotion has changed, so the stored value is compared as well.
    const bool before = reduceMotion();
    const bool storedChanged = on != storedReduceMotion_;
    storedReduceMotion_ = on;
    write("reduceMotion", on);
    if (storedChanged || before != reduceMotion()) emit reduceMotionChanged();
}

// Not written to the store, so an unchanged value can return at once. The signal is sent even if
// the stored flag already keeps motion reduced.
void AppModel::setSystemReduceMotion(bool on) {
    if (on == systemReduceMotion_) return;
    systemReduceMotion_ = on;
    emit reduceMotionChanged();
}

QString AppModel::temperatureUnit() const {
    return qs(rawValue(temperatureUnit_));
}

void AppModel::setTemperatureUnit(const QString& raw) {
    auto unit = fromRawValue<TemperatureUnit>(raw.toStdString());
    // An unknown name returns before the write, so both field and store keep the last valid value.
    // The theme, density and keep-awake setters follow the same rule.
    if (!unit) return;
    const bool changed = *unit != temperatureUnit_;
    temperatureUnit_ = *unit;
    write("temperatureUnit", std::string(rawValue(*unit)));
    if (changed) emit temperatureUnitChanged();
}

void AppModel::setDirectDeleteEnabled(bool on) {
    const bool changed = on != directDeleteEnabled_;
    directDeleteEnabled_ = on;
    write("directDelete", on);
    if (changed) emit directDeleteEnabledChanged();
}

void AppModel::setQuitKeepsMenuBar(bool on) {
    const bool changed = on != quitKeepsMenuBar_;
    quitKeepsMenuBar_ = on;
    write("quitKeepsMenuBar", on);
    if (changed) emit quitKeepsMenuBarChanged();
}

QStringList AppModel::menuBarMetricEnabled() const {
    QStringList out;
    for (auto m : menuBarMetricEnabled_)
        out << qs(rawValue(m));
    return out;
}

// Keeps the order given by QML, which is also the order that gets stored; duplicates are not
// removed.
void AppModel::setMenuBarMetricEnabled(const QStringList& raws) {
    std::vector<MenuBarMetric> metrics;
    for (const auto& r : raws)
        if (auto m = fromRawValue<MenuBarMetric>(r.toStdString())) metrics.push_back(*m);
    setMenuBarMetrics(std::move(metrics));
}

void AppModel::setMenuBarMetrics(std::vector<MenuBarMetric> metrics) {
    const bool changed = metrics != menuBarMetricEnabled_;
    menuBarMetricEnabled_ = std::move(metrics);
    // Joins from the field because the parameter has been moved from by now.
    write("menuBarMetric", joinMetrics(menuBarMetricEnabled_));
    if (changed) emit menuBarMetricEnabledChanged();
}

QString AppModel::menuBarTheme() const {
    return qs(rawValue(menuBarTheme_));
}

void AppModel::setMenuBarTheme(const QString& raw) {
    auto theme = fromRawValue<MenuBarTheme>(raw.toStdString());
    if (!theme) return;
    const bool changed = *theme != menuBarTheme_;
    menuBarTheme_ = *theme;
    write("menuBarTheme", std::string(rawValue(*theme)));
    if (changed) emit menuBarThemeChanged();
}

QString AppModel::menuBarDensity() const {
    return qs(rawValue(menuBarDensity_));
}

void AppModel::setMenuBarDensity(const QString& raw) {
    auto density = fromRawValue<MenuBarDensity>(raw.toStdString());
    if (!density) return;
    const bool changed = *density != menuBarDensity_;
    menuBarDensity_ = *density;
    write("menuBarDensity", std::string(rawValue(*density)));
    if (changed) emit menuBarDensityChanged();
}

void AppModel::setBatteryCareEnabled(bool on) {
    const bool changed = on != batteryCareEnabled_;
    batteryCareEnabled_ = on;
    write("batteryCare", on);
    if (changed) emit batteryCareEnabledChanged();
}

void AppModel::setBatteryCareThreshold(qint64 percent) {
    const bool changed = percent != batteryCareThreshold_;
    batteryCareThreshold_ = percent;
    write("batteryCareThreshold", static_cast<std::int64_t>(percent));
    if (changed) emit batteryCareThresholdChanged();
}

void AppModel::setAirpodsNotifyEnabled(bool on) {
    const bool changed = on != airpodsNotifyEnabled_;
    airpodsNotifyEnabled_ = on;
    write("airpodsNotify", on);
    if (changed) emit airpodsNotifyEnabledChanged();
}

void AppModel::setAirpodsThreshold(qint64 percent) {
    const bool changed = percent != airpodsThreshold_;
    airpodsThreshold_ = percent;
    write("airpodsThreshold", static_cast<std::int64_t>(percent));
    if (changed) emit airpodsThresholdChanged();
}

QString AppModel::keepAwakeMode() const {
    return qs(rawValue(keepAwakeMode_));
}

void AppModel::setKeepAwakeMode(const QString& raw) {
    auto mode = fromRawValue<KeepAwakeMode>(raw.toStdString());
    if (!mode) return;
    const bool changed = *mode != keepAwakeMode_;
    keepAwakeMode_ = *mode;
    write("keepAwakeMode", std::string(rawValue(*mode)));
    if (changed) emit keepAwakeModeChanged();
}

void AppModel::setRefreshIntervalSec(qint64 seconds) {
    const bool changed = seconds != refreshIntervalSec_;
    refreshIntervalSec_ = seconds;
    write("status.refreshIntervalSec", static_cast<std::int64_t>(seconds));
    if (changed) emit refreshIntervalSecChanged();
}

// Records the state without touching the launch agent. Its callers first make sure of the real
// state: setLaunchAtLogin() after a successful change, syncLaunchAtLoginFromDisk() by looking for
// the file.
void AppModel::assignLaunchAtLogin(bool on) {
    const bool changed = on != launchAtLogin_;
    launchAtLogin_ = on;
    write("launchAtLogin", on);
    if (changed) emit launchAtLoginChanged();
}

// Other state.

QString AppModel::subPage() const {
    return subPage_ ? qs(rawValue(*subPage_)) : QString();
}

// Detail pages are not stored, so a restart opens without one unless "-sub" asks for it.
void AppModel::setSubPage(std::optional<SubPage> sub) {
    if (sub == subPage_) return;
    subPage_ = sub;
    emit subPageChanged();
}

void AppModel::setProcessSortKey(const QString& key) {
    if (key == processSortKey_) return;
    processSortKey_ = key;
    emit processSortChanged();
}

// Key and direction share one signal, so a change of either makes bindings on both read again.
void AppModel::setProcessSortAscending(bool on) {
    if (on == processSortAscending_) return;
    processSortAscending_ = on;
    emit processSortChanged();
}

void AppModel::setLaunchAtLoginError(const QString& text) {
    if (text == launchAtLoginError_) return;
    launchAtLoginError_ = text;
    emit launchAtLoginErrorChanged();
}

// Values other than "dark" and "light", such as the default "system", give an empty text.
QString AppModel::preferredColorScheme() const {
    if (appAppearance_ == QLatin1String("dark") || appAppearance_ == QLatin1String("light"))
        return appAppearance_;
    return {};
}

// Curve and length change under one signal, after both fields are set, so a listener does not see
// a new curve with an old length.
void AppModel::setNavigationAnimation(const QString& curve, double seconds) {
    if (curve == navigationCurve_ && seconds == navigationSeconds_) return;
    navigationCurve_ = curve;
    navigationSeconds_ = seconds;
    emit navigationAnimationChanged();
}

QStringList AppModel::pages() const {
    QStringList out;
    for (Page p : allPages)
        out << qs(rawValue(p));
    return out;
}

// The second argument is not used here; a QML binding that passes the language in it is evaluated
// again when the language changes. A name that matches no page is returned as it came.
QString AppModel::pageLabel(const QString& raw, const QString&) const {
    const auto p = pageFromRaw(raw.toStdString());
    return p ? qs(label(*p)) : raw;
}

// Start-up and shutdown.

void AppModel::bootstrap() {
    // Done at once, whereas the engine start and the inventory load are queued and let this call
    // return first. They run in the order queued, engine before inventory. Using this as the
    // context drops a queued call if the model is destroyed before its turn.
    if (applyAppearance_) applyAppearance_(appAppearance_);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (metricEngine_.start) metricEngine_.start();
        },
        Qt::QueuedConnection);
    checkFullDiskAccess();
    QMetaObject::invokeMethod(
        this, [] { sharedSoftwareVM()->load(); }, Qt::QueuedConnection);
}

// The stop is queued like the start, so a shutdown called soon after bootstrap() still stops after
// starting. It needs an event loop that keeps turning after this call.
void AppModel::shutdown() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (metricEngine_.stop) metricEngine_.stop();
        },
        Qt::QueuedConnection);
}

// Navigation.

void AppModel::open(const QString& raw) {
    if (auto p = pageFromRaw(raw.toStdString())) open(*p);
}

void AppModel::open(Page page) {
    // The animation is set before the page, so it is already in place when pageChanged reaches
    // QML. Reduced motion uses a linear 0.001 seconds, in practice an immediate switch, in place
    // of 0.15.
    if (reduceMotion())
        setNavigationAnimation(QStringLiteral("linear"), 0.001);
    else
        setNavigationAnimation(QStringLiteral("easeInOut"), 0.15);
    setPage(page);
    // Leaves the detail page too, even when the requested page is the current one.
    setSubPage(std::nullopt);
}

void AppModel::openSub(const QString& raw) {
    if (auto s = subPageFromRaw(raw.toStdString())) openSub(*s);
}

// Leaves page_ alone, so closeSub() uncovers the same page again.
void AppModel::openSub(SubPage sub) {
    if (reduceMotion())
        setNavigationAnimation(QStringLiteral("linear"), 0.001);
    else
        setNavigationAnimation(QStringLiteral("easeOut"), 0.22);
    setSubPage(sub);
}

void AppModel::closeSub() {
    // Uses the curve and length of openSub(), so going back takes as long as going in.
    if (reduceMotion())
        setNavigationAnimation(QStringLiteral("linear"), 0.001);
    else
        setNavigationAnimation(QStringLiteral("easeOut"), 0.22);
    setSubPage(std::nullopt);
}

// Launch at login and Full Disk Access.

void AppModel::setLaunchAtLogin(bool on) {
    // The agent is changed first and the setting follows just on success. A failure returns early
    // with the error text, leaving field and store as they were; a success also clears the text of
    // an earlier failure.
    auto result = on ? launchAgent_.install() : launchAgent_.uninstall();
    if (!result) {
        setLaunchAtLoginError(QString::fromStdString(result.error().errorDescription()));
        return;
    }
    assignLaunchAtLogin(on);
    setLaunchAtLoginError({});
}

// Brings the setting in line with a launch agent file that was added or removed outside the
// application.
void AppModel::syncLaunchAtLoginFromDisk() {
    assignLaunchAtLogin(FSUtil::fileExists(launchAgent_.plistURL()));
}

void AppModel::checkFullDiskAccess() {
    // Access is judged by whether stat succeeds on this one folder below the home path; its
    // contents are not read. A failure for whatever reason, a missing folder included, counts as
    // not granted.
    const std::string probe = homePath_ + "/Library/Mail/V10/MailData";
    struct stat st {};
    const bool granted = ::stat(probe.c_str(), &st) == 0;
    if (granted == fullDiskAccessGranted_) return;
    fullDiskAccessGranted_ = granted;
    emit fullDiskAccessGrantedChanged();
}

void AppModel::openFullDiskAccessSettings() {
    if (!openURL_) return;
    // Tried in order, from the specific privacy pane to the general one and finally the settings
    // application itself. The first location the opener reports as opened ends the search; if none
    // opens, nothing is reported.
    const QList<QUrl> candidates = {
        QUrl(QStringLiteral(
            "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_AllFiles")),
        QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles")),
        QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy")),
        QUrl::fromLocalFile(QStringLiteral("/System/Applications/System Settings.app")),
    };
    for (const auto& url : candidates)
        if (openURL_(url)) return;
}

} // namespace nerul
