#include "App/Shell/AppModel.h"

#include "App/Analyze/AnalyzeViewModel.h"
#include "App/Shell/AppServices.h"
#include "App/Shell/AppearanceController.h"
#include "App/Clean/CleanViewModel.h"
#include "App/Optimize/OptimizeViewModel.h"
#include "App/Software/SoftwareViewModel.h"
#include "App/Desktop/Workspace.h"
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
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

AppModel*& sharedSlot() {
    static AppModel* model = nullptr;
    return model;
}

// The value after the first occurrence of `flag`, when there is one.
std::optional<std::string> argumentAfter(const std::vector<std::string>& args, const std::string& flag) {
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
    return "memory";
}

std::optional<AppModel::SubPage> subPageFromRaw(std::string_view raw) {
    for (auto s : {AppModel::SubPage::memory, AppModel::SubPage::network, AppModel::SubPage::processes})
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

namespace {
std::optional<AppModel::Environment>& installedEnvironment() {
    static std::optional<AppModel::Environment> env;
    return env;
}
} // namespace

void AppModel::setEnvironment(Environment env) {
    installedEnvironment() = std::move(env);
}

/// The settings as QML sees them. An assignment from QML goes through the model, and the map keeps the
/// value the model ends up with (the old one when the setting did not take it).
class AppModel::SettingsMap final : public QQmlPropertyMap {
public:
    explicit SettingsMap(AppModel* model) : QQmlPropertyMap(this, model), model_(model) {}

protected:
    QVariant updateValue(const QString& property, const QVariant& input) override {
        if (const auto* key = Settings::byProperty(property.toStdString())) model_->assign(*key, input);
        return model_->setting(property);
    }

private:
    AppModel* model_;
};

namespace {

QVariant toVariant(const SettingValue& v) {
    return std::visit(
        [](const auto& x) -> QVariant {
            using V = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, double>)
                return x;
            else if constexpr (std::is_same_v<V, std::int64_t>)
                return qint64(x);
            else if constexpr (std::is_same_v<V, std::string>)
                return qs(x);
            else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
                QStringList out;
                for (const auto& t : x)
                    out << qs(t);
                return out;
            } else
                return qs(x.dump());
        },
        v);
}

// The value a setting takes from an assignment; none when the setting does not take it.
std::optional<SettingValue> fromVariant(const SettingKey& key, const QVariant& v) {
    bool ok = true;
    const auto isChoice = [&](const std::string& text) {
        return std::find(key.choices.begin(), key.choices.end(), text) != key.choices.end();
    };
    switch (key.type) {
    case SettingType::boolean:
        if (!v.canConvert<bool>()) return std::nullopt;
        return SettingValue(v.toBool());
    case SettingType::integer: {
        const qint64 n = v.toLongLong(&ok);
        if (!ok) return std::nullopt;
        return SettingValue(std::int64_t{n});
    }
    case SettingType::number: {
        const double d = v.toDouble(&ok);
        if (!ok) return std::nullopt;
        return SettingValue(d);
    }
    case SettingType::text: {
        if (!v.canConvert<QString>()) return std::nullopt;
        std::string text = v.toString().toStdString();
        if (key.read == SettingRead::oneOf && !isChoice(text)) return std::nullopt;
        return SettingValue(std::move(text));
    }
    case SettingType::textList: {
        // Unknown pieces are dropped.
        std::vector<std::string> kept;
        for (const auto& piece : v.toStringList())
            if (isChoice(piece.toStdString())) kept.push_back(piece.toStdString());
        return SettingValue(std::move(kept));
    }
    case SettingType::json: {
        auto j = nlohmann::json::parse(v.toString().toStdString(), nullptr, false);
        if (j.is_discarded()) return std::nullopt;
        return SettingValue(std::move(j));
    }
    }
    return std::nullopt;
}

} // namespace

AppModel::AppModel(Environment env, QObject* parent)
    : QObject(parent), store_(env.store ? env.store : SettingsStore::standardPtr()), homePath_(env.homePath),
      metricEngine_(std::move(env.metricEngine)), applyAppearance_(std::move(env.applyAppearance)),
      openURL_(std::move(env.openURL)),
      launchAgent_(appIdentifier, appIdentifier, env.homePath, std::move(env.launchctl), env.executablePath,
                   env.launchAgentsFolder),
      settings_(new SettingsMap(this)) {
    const SettingsStore& s = *store_;
    const auto& args = env.arguments;

    for (const auto* key : Settings::all()) {
        if (key->property.empty() || key == &Settings::lastPage) continue;
        settings_->insert(qs(key->property), toVariant(readSetting(s, *key)));
    }
    if (auto arg = argumentAfter(args, "-page"); arg && pageFromRaw(*arg))
        page_ = *pageFromRaw(*arg);
    else if (auto stored = pageFromRaw(readText(s, Settings::lastPage)))
        page_ = *stored;
    launchAtLogin_ = readBool(s, Settings::launchAtLogin);

    if (auto arg = argumentAfter(args, "-sub")) subPage_ = subPageFromRaw(*arg);
}

AppModel::~AppModel() {
    if (sharedSlot() == this) sharedSlot() = nullptr;
    // The last assignments reach the disk before the model goes.
    store_->flush();
}

AppModel* AppModel::shared() {
    auto& slot = sharedSlot();
    if (!slot) {
        if (!installedEnvironment())
            throw std::logic_error("AppModel::shared() before a model or an environment was installed");
        slot = new AppModel(*installedEnvironment(), QCoreApplication::instance());
    }
    return slot;
}

void AppModel::setShared(AppModel* model) {
    sharedSlot() = model;
}

AppModel* AppModel::create(QQmlEngine*, QJSEngine*) {
    auto* m = shared();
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
    if (!optimizeVM_) optimizeVM_ = makeOptimizeViewModel(this);
    return optimizeVM_;
}

void AppModel::setOptimizeViewModel(OptimizeViewModel* vm) {
    if (vm) vm->setParent(this);
    optimizeVM_ = vm;
}

AnalyzeViewModel* AppModel::analyzeViewModel() const {
    if (!analyzeVM_)
        analyzeVM_ = new AnalyzeViewModel(AnalyzeViewModel::Environment{}, const_cast<AppModel*>(this));
    return analyzeVM_;
}

// Settings: every assignment writes its key, also when the value is unchanged.

QQmlPropertyMap* AppModel::settings() const {
    return settings_;
}

QVariant AppModel::setting(const QString& property) const {
    if (property == QLatin1String("page")) return page();
    if (property == QLatin1String("launchAtLogin")) return launchAtLogin_;
    return settings_->contains(property) ? settings_->value(property) : QVariant();
}

QVariant AppModel::setting(const SettingKey& key) const {
    return setting(QString::fromUtf8(key.property.data(), static_cast<qsizetype>(key.property.size())));
}

bool AppModel::setSetting(const QString& property, const QVariant& value) {
    const auto* key = Settings::byProperty(property.toStdString());
    return key && assign(*key, value);
}

bool AppModel::assign(const SettingKey& key, const QVariant& value) {
    if (&key == &Settings::lastPage) {
        const auto page = pageFromRaw(value.toString().toStdString());
        if (page) setPage(*page);
        return page.has_value();
    }
    if (&key == &Settings::launchAtLogin) {
        setLaunchAtLogin(value.toBool());
        return launchAtLogin_ == value.toBool();
    }
    auto next = fromVariant(key, value);
    if (!next) return false;
    const QString property = qs(key.property);
    const QVariant shown = toVariant(*next);
    const bool changed = settings_->value(property) != shown;
    const bool motionBefore = reduceMotion();
    settings_->insert(property, shown);
    writeSetting(*store_, key, *next);

    if (&key == &Settings::appLanguage) {
        NotificationCenter::shared().post(Notifications::languageChanged);
    } else if (&key == &Settings::appAppearance) {
        if (applyAppearance_) applyAppearance_(shown.toString());
        if (changed) emit appAppearanceChanged();
    } else if (&key == &Settings::enableDesktopWidget) {
        NotificationCenter::shared().post(Notifications::desktopWidgetToggled);
    } else if (&key == &Settings::desktopWidgetOpacity) {
        NotificationCenter::shared().post(Notifications::desktopWidgetOpacityChanged, shown.toDouble());
    } else if (&key == &Settings::reduceMotion) {
        if (changed || motionBefore != (shown.toBool() || systemReduceMotion_)) emit reduceMotionChanged();
    }
    if (changed) emit settingChanged(property);
    return true;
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
    writeSetting(*store_, Settings::lastPage, std::string(rawValue(page)));
    if (changed) {
        emit pageChanged();
        emit settingChanged(QStringLiteral("page"));
    }
}

bool AppModel::storedReduceMotion() const {
    return setting(Settings::reduceMotion).toBool();
}

void AppModel::setSystemReduceMotion(bool on) {
    if (on == systemReduceMotion_) return;
    systemReduceMotion_ = on;
    emit reduceMotionChanged();
}

QString AppModel::appLanguage() const {
    return setting(Settings::appLanguage).toString();
}
QString AppModel::appAppearance() const {
    return setting(Settings::appAppearance).toString();
}
bool AppModel::enableDesktopWidget() const {
    return setting(Settings::enableDesktopWidget).toBool();
}
double AppModel::desktopWidgetOpacity() const {
    return setting(Settings::desktopWidgetOpacity).toDouble();
}
bool AppModel::quitKeepsMenuBar() const {
    return setting(Settings::quitKeepsMenuBar).toBool();
}
bool AppModel::airpodsNotifyEnabled() const {
    return setting(Settings::airpodsNotify).toBool();
}
bool AppModel::batteryCareEnabled() const {
    return setting(Settings::batteryCare).toBool();
}
KeepAwakeMode AppModel::keepAwakeModeValue() const {
    return fromRawValue<KeepAwakeMode>(setting(Settings::keepAwakeMode).toString().toStdString())
        .value_or(KeepAwakeMode::off);
}
std::vector<MenuBarMetric> AppModel::menuBarMetrics() const {
    std::vector<MenuBarMetric> out;
    for (const auto& raw : setting(Settings::menuBarMetric).toStringList())
        if (auto m = fromRawValue<MenuBarMetric>(raw.toStdString())) out.push_back(*m);
    return out;
}

void AppModel::assignLaunchAtLogin(bool on) {
    const bool changed = on != launchAtLogin_;
    launchAtLogin_ = on;
    settings_->insert(QStringLiteral("launchAtLogin"), on);
    writeSetting(*store_, Settings::launchAtLogin, on);
    if (changed) {
        emit launchAtLoginChanged();
        emit settingChanged(QStringLiteral("launchAtLogin"));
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

QString AppModel::preferredColorScheme() const {
    const QString appearance = appAppearance();
    if (appearance == QLatin1String("dark") || appearance == QLatin1String("light")) return appearance;
    return {};
}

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

QString AppModel::pageLabel(const QString& raw, const QString&) const {
    const auto p = pageFromRaw(raw.toStdString());
    return p ? qs(label(*p)) : raw;
}

// Start-up and shutdown.

void AppModel::bootstrap() {
    if (applyAppearance_) applyAppearance_(appAppearance());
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
    auto result = on ? launchAgent_.install() : launchAgent_.uninstall();
    if (!result) {
        setLaunchAtLoginError(QString::fromStdString(result.error().errorDescription()));
        return;
    }
    assignLaunchAtLogin(on);
    setLaunchAtLoginError({});
}

void AppModel::syncLaunchAtLoginFromDisk() {
    assignLaunchAtLogin(launchAgent_.isEnabled());
}

void AppModel::checkFullDiskAccess() {
    // Dovrek reads what its user can read: access stands when the home folder opens for reading.
    DIR* dir = ::opendir(homePath_.c_str());
    const bool granted = dir != nullptr;
    if (dir) ::closedir(dir);
    if (granted == fullDiskAccessGranted_) return;
    fullDiskAccessGranted_ = granted;
    emit fullDiskAccessGrantedChanged();
}

} // namespace nerul
