/*
 * Keeps the settings in a cache beside the store: the constructor fills it without signalling,
 * reads come from memory, and an accepted assignment updates cache and store before anyone is
 * told. The current page and launch at login also live in fields of their own, so assign() hands
 * these two to their setters, which keep field, cache and store in step. Navigation sets the
 * animation before it changes the page or detail page, so handlers of those signals already find
 * the right curve. Work queued by bootstrap() and shutdown() needs a running event loop and a live
 * model.
 */
#include "App/Shell/AppModel.h"

#include "App/Analyze/AnalyzeViewModel.h"
#include "App/Shell/SharedObject.h"
#include "App/Shell/AppearanceController.h"
#include "App/Clean/CleanViewModel.h"
#include "App/Optimize/OptimizeViewModel.h"
#include "App/Software/SoftwareViewModel.h"
#include "App/Desktop/Workspace.h"
#include "App/Design/QtText.h"
#include "Core/FSUtil.h"
#include "Core/NotificationCenter.h"
#include "Monitor/MetricEngine.h"
#include "Platform/XdgDirs.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QQmlEngine>

#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <variant>

namespace nerul {

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
// Returns a reference to the pointer, so callers assign through it. The slot does not own the
// model.
AppModel*& sharedSlot() {
    static AppModel* model = nullptr;
    return model;
}

// The value after the first occurrence of `flag`, when there is one.
std::optional<std::string> argumentAfter(const std::vector<std::string>& args, const std::string& flag) {
    // The first occurrence decides, and its value is not checked here: in {"app", "-page", "-sub",
    // "memory"} the value of "-page" is "-sub". A flag that comes last has none.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != flag) continue;
        if (i + 1 < args.size()) return args[i + 1];
        return std::nullopt;
    }
    return std::nullopt;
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
    // Reached only by a value outside the enum, since every case returns.
    return "memory";
}

// Inverts rawValue() by exact comparison, so a new detail page must be added to this list as well
// as to the switch, or its name is never recognised.
std::optional<AppModel::SubPage> subPageFromRaw(std::string_view raw) {
    for (auto s : {AppModel::SubPage::memory, AppModel::SubPage::network, AppModel::SubPage::processes})
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

namespace {
// The optional tells "nothing installed" apart from an environment whose members are empty.
std::optional<AppModel::Environment>& installedEnvironment() {
    static std::optional<AppModel::Environment> env;
    return env;
}
} // namespace

void AppModel::setEnvironment(Environment env) {
    installedEnvironment() = std::move(env);
}

namespace {

// The value a setting takes from an assignment: a text must name one of the choices, and pieces of a list
// that name none are dropped. None when the setting does not take it.
std::optional<SettingValue> admitted(const SettingKey& key, SettingValue value) {
    // The default value fixes the type a setting takes. The std::get calls below count on this
    // check, and on oneOf keys having a text default and listOf keys a list.
    if (value.index() != key.defaultValue.index()) return std::nullopt;
    const auto isChoice = [&](const std::string& text) {
        return std::find(key.choices.begin(), key.choices.end(), text) != key.choices.end();
    };
    if (key.read == SettingRead::oneOf && !isChoice(std::get<std::string>(value))) return std::nullopt;
    // With the choices "a" and "b", the list {"a", "x"} is stored as {"a"}. A list with no known
    // piece becomes empty and is still accepted.
    if (key.read == SettingRead::listOf) std::erase_if(std::get<std::vector<std::string>>(value), [&](const auto& t) {
        return !isChoice(t);
    });
    return value;
}

} // namespace

// The home path is copied, not moved, because launchAgent_ is initialised later from the same
// env.homePath.
AppModel::AppModel(Environment env, QObject* parent)
    : QObject(parent), store_(env.store), homePath_(env.homePath),
      metricEngine_(std::move(env.metricEngine)), applyAppearance_(std::move(env.applyAppearance)),
      openURL_(std::move(env.openURL)),
      launchAgent_(appIdentifier, appIdentifier, env.homePath, std::move(env.launchctl), env.executablePath,
                   env.launchAgentsFolder),
      settings_(new AppSettings(this)) {
    // Later code dereferences store_ without asking, the destructor included; the destructor does
    // not run when the constructor throws.
    if (!store_) throw std::logic_error("AppModel made without a settings store");
    const SettingsStore& s = *store_;
    const auto& args = env.arguments;

    // Keys without a property stay out of the cache: cached() answers their default and assign()
    // refuses them.
    for (const auto* key : Settings::all())
        if (!key->property.empty()) values_[key] = readSetting(s, *key);
    // A valid "-page" wins over the stored page, and the stored page over the member's default. An
    // unknown name after "-page" counts as absent and falls through to the stored one.
    if (auto arg = argumentAfter(args, "-page"); arg && pageFromRaw(*arg))
        page_ = *pageFromRaw(*arg);
    else if (auto stored = pageFromRaw(Settings::lastPage.get(s)))
        page_ = *stored;
    // The cache follows the page really shown. When "-page" chose it, the store keeps the earlier
    // page until setPage() runs.
    values_[&Settings::lastPage] = std::string(rawValue(page_));
    launchAtLogin_ = Settings::launchAtLogin.get(s);

    if (auto arg = argumentAfter(args, "-sub")) subPage_ = subPageFromRaw(*arg);
}

AppModel::~AppModel() {
    // Only the model in the slot clears it, so destroying a second model leaves the shared one
    // reachable.
    if (sharedSlot() == this) sharedSlot() = nullptr;
    // The last assignments reach the disk before the model goes.
    store_->flush();
}

AppModel* AppModel::shared() {
    auto& slot = sharedSlot();
    if (!slot) {
        if (!installedEnvironment())
            throw std::logic_error("AppModel::shared() before a model or an environment was installed");
        // The environment is copied and stays installed, so another model can be made after this
        // one is gone. As a child of the application object the model is deleted with it, and its
        // destructor then empties the slot.
        slot = new AppModel(*installedEnvironment(), QCoreApplication::instance());
    }
    return slot;
}

void AppModel::setShared(AppModel* model) {
    // Ownership stays with the caller. Null makes the next shared() build a model from the
    // installed environment.
    sharedSlot() = model;
}

AppModel* AppModel::create(QQmlEngine*, QJSEngine*) {
    auto* m = shared();
    // Without this the QML engine would treat the singleton as its own and delete it, while C++
    // callers still hold the pointer.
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

void AppModel::setSharedSoftwareVM(SoftwareViewModel* vm) {
    SharedObject<SoftwareViewModel>::install(vm);
}

OptimizeViewModel* AppModel::optimizeViewModel() {
    // Made on first use, so a view model installed earlier is kept and none is built beside it.
    if (!optimizeVM_) optimizeVM_ = makeOptimizeViewModel(this);
    return optimizeVM_;
}

void AppModel::setOptimizeViewModel(OptimizeViewModel* vm) {
    // Becoming a child ties its lifetime to the model, which deletes it on destruction.
    if (vm) vm->setParent(this);
    optimizeVM_ = vm;
}

AnalyzeViewModel* AppModel::analyzeViewModel() const {
    // A const getter can create the object because the member is mutable; the cast is needed only
    // to pass this model as the parent.
    if (!analyzeVM_)
        analyzeVM_ = new AnalyzeViewModel(AnalyzeViewModel::Environment{}, const_cast<AppModel*>(this));
    return analyzeVM_;
}

// Settings: every assignment writes its key, also when the value is unchanged.

AppSettings* AppModel::settings() const {
    return settings_;
}

// The reference points into the map, so a later assignment to the same key changes what it shows.
// Copy the value if the old one is still needed.
const SettingValue& AppModel::cached(const SettingKey& key) const {
    const auto it = values_.find(&key);
    return it != values_.end() ? it->second : key.defaultValue;
}

bool AppModel::assign(const SettingKey& key, SettingValue value) {
    // Writing the cache alone would leave page_ behind, so the text goes through setPage(). True
    // means that the text names a page, even the current one.
    if (&key == &Settings::lastPage) {
        const auto* raw = std::get_if<std::string>(&value);
        const auto page = raw ? pageFromRaw(*raw) : std::nullopt;
        if (page) setPage(*page);
        return page.has_value();
    }
    // The setter returns nothing, so the outcome is read from the field: when switching on from
    // off fails, launchAtLogin_ stays false and the answer is false.
    if (&key == &Settings::launchAtLogin) {
        const auto* on = std::get_if<bool>(&value);
        if (!on) return false;
        setLaunchAtLogin(*on);
        return launchAtLogin_ == *on;
    }
    auto next = admitted(key, std::move(value));
    // Checked before the first values_[&key], which would otherwise insert an entry for a setting
    // that has no property.
    if (!next || !values_.contains(&key)) return false;
    // Both comparisons need the old value, so they are taken before the cache is overwritten;
    // reduceMotion() reads that same cache.
    const bool changed = values_[&key] != *next;
    const bool motionBefore = reduceMotion();
    values_[&key] = *next;
    writeSetting(*store_, key, *next);

    // Cache and store are already up to date here, so handlers read the new value. The
    // notifications and the appearance hook run for an equal value too, while the signals wait for
    // a real change.
    if (&key == &Settings::appLanguage) {
        NotificationCenter::shared().post(Notifications::languageChanged);
    } else if (&key == &Settings::appAppearance) {
        if (applyAppearance_) applyAppearance_(qs(std::get<std::string>(*next)));
        if (changed) emit appAppearanceChanged();
    } else if (&key == &Settings::enableDesktopWidget) {
        NotificationCenter::shared().post(Notifications::desktopWidgetToggled);
    } else if (&key == &Settings::desktopWidgetOpacity) {
        NotificationCenter::shared().post(Notifications::desktopWidgetOpacityChanged, std::get<double>(*next));
    } else if (&key == &Settings::reduceMotion) {
        // The stored flag shares this signal with the effective one. With the desktop's flag on,
        // storing true over false leaves reduceMotion() true but must still signal for
        // storedReduceMotion.
        if (changed || motionBefore != (std::get<bool>(*next) || systemReduceMotion_)) emit reduceMotionChanged();
    }
    if (changed) emit settingChanged(qs(key.property));
    return true;
}

QString AppModel::page() const {
    return qs(rawValue(page_));
}

void AppModel::setPage(const QString& raw) {
    if (auto p = pageFromRaw(raw.toStdString())) setPage(*p);
}

// Field, cache and store are all set before the signals, so a handler sees one consistent page.
// Choosing the current page again writes the store but signals nothing.
void AppModel::setPage(Page page) {
    const bool changed = page != page_;
    page_ = page;
    values_[&Settings::lastPage] = std::string(rawValue(page));
    Settings::lastPage.set(*store_, std::string(rawValue(page)));
    if (changed) {
        emit pageChanged();
        emit settingChanged(qs(Settings::lastPage.property));
    }
}

bool AppModel::storedReduceMotion() const {
    return value(Settings::reduceMotion);
}

void AppModel::setSystemReduceMotion(bool on) {
    // Compares the desktop's flag alone, so the signal may come while reduceMotion() stays true
    // because of the stored setting.
    if (on == systemReduceMotion_) return;
    systemReduceMotion_ = on;
    emit reduceMotionChanged();
}

QString AppModel::appLanguage() const {
    return qs(value(Settings::appLanguage));
}
QString AppModel::appAppearance() const {
    return qs(value(Settings::appAppearance));
}
bool AppModel::enableDesktopWidget() const {
    return value(Settings::enableDesktopWidget);
}
double AppModel::desktopWidgetOpacity() const {
    return value(Settings::desktopWidgetOpacity);
}
bool AppModel::quitKeepsMenuBar() const {
    return value(Settings::quitKeepsMenuBar);
}
bool AppModel::airpodsNotifyEnabled() const {
    return value(Settings::airpodsNotify);
}
bool AppModel::batteryCareEnabled() const {
    return value(Settings::batteryCare);
}
KeepAwakeMode AppModel::keepAwakeModeValue() const {
    return valueAs(Settings::keepAwakeMode, KeepAwakeMode::off);
}
std::vector<MenuBarMetric> AppModel::menuBarMetrics() const {
    std::vector<MenuBarMetric> out;
    // Keeps the stored order and skips names that match no metric.
    for (const auto& raw : value(Settings::menuBarMetric))
        if (auto m = fromRawValue<MenuBarMetric>(raw)) out.push_back(*m);
    return out;
}

// Records a state without touching the launch agent, so it serves both a finished switch and a
// state read back from disk.
void AppModel::assignLaunchAtLogin(bool on) {
    const bool changed = on != launchAtLogin_;
    launchAtLogin_ = on;
    values_[&Settings::launchAtLogin] = on;
    Settings::launchAtLogin.set(*store_, on);
    if (changed) {
        emit launchAtLoginChanged();
        emit settingChanged(qs(Settings::launchAtLogin.property));
    }
}

// Other state.

QString AppModel::subPage() const {
    return subPage_ ? qs(rawValue(*subPage_)) : QString();
}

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

// Shares its signal with the sort key; changing both signals twice.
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

// Any appearance other than these two gives an empty text.
QString AppModel::preferredColorScheme() const {
    const QString appearance = appAppearance();
    if (appearance == QLatin1String("dark") || appearance == QLatin1String("light")) return appearance;
    return {};
}

void AppModel::setNavigationAnimation(const QString& curve, double seconds) {
    // Both parts must match for the call to be skipped: going from easeInOut at 0.15 to linear at
    // 0.001 signals once, and repeating it does not.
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

// The second argument is not read; a QML binding that passes a property there is evaluated again
// when that property changes. An unknown page name comes back as it is.
QString AppModel::pageLabel(const QString& raw, const QString&) const {
    const auto p = pageFromRaw(raw.toStdString());
    return p ? qs(label(*p)) : raw;
}

// Start-up and shutdown.

void AppModel::bootstrap() {
    if (applyAppearance_) applyAppearance_(appAppearance());
    // Queued calls to one receiver run in order, so the engine starts before the software load.
    // Both are dropped if the model is destroyed first.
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

void AppModel::shutdown() {
    // Queued like the start, so a shutdown right after bootstrap() still stops the engine after
    // starting it. The loop must turn once more while the model lives.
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
    // Set before the page changes, so that handlers of pageChanged find this move's animation and
    // not the previous one.
    if (reduceMotion())
        setNavigationAnimation(QStringLiteral("linear"), 0.001);
    else
        setNavigationAnimation(QStringLiteral("easeInOut"), 0.15);
    setPage(page);
    setSubPage(std::nullopt);
}

void AppModel::openSub(const QString& raw) {
    if (auto s = subPageFromRaw(raw.toStdString())) openSub(*s);
}

void AppModel::openSub(SubPage sub) {
    if (reduceMotion())
        setNavigationAnimation(QStringLiteral("linear"), 0.001);
    else
        setNavigationAnimation(QStringLiteral("easeOut"), 0.22);
    // The page itself stays untouched, so closeSub() leads back to it.
    setSubPage(sub);
}

void AppModel::closeSub() {
    if (reduceMotion())
        setNavigationAnimation(QStringLiteral("linear"), 0.001);
    else
        setNavigationAnimation(QStringLiteral("easeOut"), 0.22);
    setSubPage(std::nullopt);
}

// Launch at login and home folder access.

void AppModel::setLaunchAtLogin(bool on) {
    // The agent is changed first and the setting recorded only after success, so a failure leaves
    // field, cache and store with the old state.
    auto result = on ? launchAgent_.install() : launchAgent_.uninstall();
    if (!result) {
        setLaunchAtLoginError(QString::fromStdString(result.error().errorDescription()));
        return;
    }
    assignLaunchAtLogin(on);
    // Clears the message of an earlier failed attempt.
    setLaunchAtLoginError({});
}

void AppModel::syncLaunchAtLoginFromDisk() {
    assignLaunchAtLogin(launchAgent_.isEnabled());
}

void AppModel::checkFullDiskAccess() {
    // Dovrek reads what its user can read: access stands when the home folder opens for reading.
    DIR* dir = ::opendir(homePath_.c_str());
    // Any failure to open counts as no access, a missing folder included. The flag starts false,
    // so a first probe that fails signals nothing.
    const bool granted = dir != nullptr;
    if (dir) ::closedir(dir);
    if (granted == fullDiskAccessGranted_) return;
    fullDiskAccessGranted_ = granted;
    emit fullDiskAccessGrantedChanged();
}

} // namespace nerul
