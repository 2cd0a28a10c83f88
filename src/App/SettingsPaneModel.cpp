// First, before any Qt header defines the "emit" keyword: the alert engine's change signal has a member of
// that name.
#include "Monitor/AlertEngine.h"

#include "App/SettingsPaneModel.h"

#include "App/L10nBridge.h"
#include "App/SettingsPaneRules.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/SettingsKeys.h"
#include "Core/SettingsStore.h"
#include "Core/TextFormat.h"
#include "Safety/OperationJournal.h"
#include "Safety/ProtectedPathRegistry.h"

#include <QCoreApplication>

#include <cmath>
#include <filesystem>
#include <optional>

namespace nerul {

namespace {
// Passes the length explicitly because a string_view need not end in a null character. The bytes
// are read as UTF-8.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
QString localized(std::string_view key) {
    return qs(L10n::tr(key));
}
std::vector<std::string> toStd(const QStringList& list) {
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(s.toStdString());
    return out;
}
QStringList toQt(const std::vector<std::string>& list) {
    QStringList out;
    for (const auto& s : list)
        out << qs(s);
    return out;
}
// Holds the environment given to setEnvironment, empty until then. As a function-local static it
// is created on first use, so it does not depend on the order in which other statics are
// initialised.
std::optional<SettingsPaneModel::Environment>& installed() {
    static std::optional<SettingsPaneModel::Environment> env;
    return env;
}

// One card of the privacy pane. The members point at UTF-8 literals, which lets the table be
// constexpr; privacyCards() decodes them and, unlike most texts here, does not pass them through
// localized().
struct PrivacyCard {
    const char* icon;
    const char* title;
    const char* content;
};
// Shown as written in every interface language.
constexpr PrivacyCard kPrivacyCards[] = {
    {"laptopcomputer.and.arrow.down", "100% 纯本地运行与零遥测承诺",
     "Dovrek 坚守纯本地运行理念。软件绝不包含任何云端上传代码、无远程服务器通信、无用户行为遥测（Telemetry）或数据统计。"
     "所有指标采集、磁盘分析与文件扫描均在您的电脑本地隔离完成。"},
    {"lock.shield", "完全磁盘访问权限 (FDA) 最小权限原则",
     "完全磁盘访问权限仅用于读取磁盘中各大目录的空间占用、定位各应用产生的过期缓存与废弃残留。Dovrek "
     "绝不会触碰、解析或读取您的通讯录、私人照片、钥匙串凭证、个人文稿或任何私密资产。"},
    {"trash", "清理与文件操作风险免责声明",
     "为防误删，深度清理默认将选中的项目移入系统「废纸篓」，清空前您可随时恢复。若用户选择永久彻底删除，操作将不可逆转；"
     "用户需对勾选的项目承担甄别责任，请确认不包含您正在编辑的工程缓存。"},
    {"shield.lefthalf.filled", "进程管控与系统安全守护",
     "软件内置系统核心守护服务与本软件自身进程保护名单，严禁终止系统关键组件。对第三方软件执行结束或强制退出时，"
     "可能导致该软件未保存的草稿丢失，请审慎执行。"},
    {"doc.text", "开源免责声明 (AS-IS)",
     "本软件按“现状”（AS-IS）提供，不提供任何形式的明示或暗示保证。在适用法律法规允许的最大范围内，"
     "开发者不对因使用本工具可能导致的直接或间接数据损失承担法律赔偿责任。"},
};
} // namespace

// Builds the environment a model uses when none was installed. The alert engine is held by address
// and not owned, and the support folder is derived as the directory that contains the operation
// journal.
SettingsPaneModel::Environment SettingsPaneModel::Environment::standard() {
    Environment env;
    env.store = SettingsStore::standardPtr();
    env.alerts = &AlertEngine::shared();
    env.homePath = FSUtil::homeDirectory();
    env.supportFolder = std::filesystem::path(OperationJournal::defaultPath()).parent_path().string();
    return env;
}

// Affects only models constructed afterwards, because the constructor takes its own copy. Call it
// before the first model is created.
void SettingsPaneModel::setEnvironment(Environment env) {
    installed() = std::move(env);
}

SettingsPaneModel::SettingsPaneModel(QObject* parent)
    : QObject(parent), env_(installed() ? *installed() : Environment::standard()) {
    connect(L10nBridge::instance(), &L10nBridge::languageChanged, this, &SettingsPaneModel::languageChanged);
    // A language change also announces the alert rows, because alertRows() puts translated text
    // into them and would otherwise keep showing the old language.
    connect(L10nBridge::instance(), &L10nBridge::languageChanged, this, &SettingsPaneModel::alertsChanged);
    if (env_.alerts) {
        // The callback captures a raw `this`, so it also carries a weak reference to alive_. Once
        // the model has released alive_, lock() returns null and a late call emits nothing instead
        // of touching a destroyed object.
        std::weak_ptr<int> alive = alive_;
        alertToken_ = env_.alerts->changed().connect([this, alive] {
            if (alive.lock()) emit alertsChanged();
        });
    }
}

// Uses the same test as the constructor, so the token is used only if a connection was made. The
// engine is dereferenced here and must therefore outlive the model.
SettingsPaneModel::~SettingsPaneModel() {
    if (env_.alerts) env_.alerts->changed().disconnect(alertToken_);
}

// Titles are translated at the moment of the call, so a list fetched earlier keeps its old
// language until the caller asks again after languageChanged.
QVariantList SettingsPaneModel::categories() const {
    QVariantList out;
    for (const auto& c : SettingsPaneRules::categories())
        out << QVariantMap{{"raw", qs(c.raw)}, {"title", localized(c.titleKey)}, {"icon", qs(c.icon)}};
    return out;
}

QString SettingsPaneModel::preselected() const {
    std::optional<std::string> stored;
    if (env_.store) {
        const auto value = readSetting(*env_.store, Settings::debugSettingsPane);
        // A stored value of another type than string is treated as absent, which leads to the
        // default pane.
        if (const auto* text = std::get_if<std::string>(&value)) stored = *text;
    }
    return qs(SettingsPaneRules::preselectedPane(stored));
}

QString SettingsPaneModel::versionString() const {
    const QString version = QCoreApplication::applicationVersion();
    // An empty application version is passed as nullopt so that the rule's fallback applies; an
    // empty string would count as present and give a bare "v". No build is passed, so that part
    // reads "(Build -)".
    return qs(SettingsPaneRules::versionString(version.isEmpty() ? std::nullopt
                                                                 : std::optional<std::string>(version.toStdString()),
                                               std::nullopt));
}

QVariantList SettingsPaneModel::languages() const {
    QVariantList out;
    for (const auto& l : SettingsPaneRules::languages())
        out << QVariantMap{{"text", l.localized ? localized(l.text) : qs(l.text)}, {"value", qs(l.value)}};
    return out;
}

QVariantList SettingsPaneModel::menuMetrics() const {
    QVariantList out;
    for (const auto& m : SettingsPaneRules::menuMetrics()) {
        // The title key for "disk" is the plural "menubar.disks", while its description key
        // follows the plain pattern, "menubar.desc.disk". A new metric id needs both keys.
        const std::string title = m == "disk" ? "menubar.disks" : "menubar." + m;
        out << QVariantMap{{"id", qs(m)}, {"title", localized(title)}, {"description", localized("menubar.desc." + m)}};
    }
    return out;
}

QStringList SettingsPaneModel::recommendedMetrics() const {
    return toQt(SettingsPaneRules::recommendedMetrics());
}

bool SettingsPaneModel::alertsEnabled() const {
    return env_.alerts && env_.alerts->isGlobalEnabled();
}

void SettingsPaneModel::setAlertsEnabled(bool on) {
    if (env_.alerts) env_.alerts->setGlobalEnabled(on);
}

// Builds one row per alert category, in the order of allCases(). A category without a stored
// configuration is shown with its defaults, and nothing is written back. Without an engine the
// list is empty.
QVariantList SettingsPaneModel::alertRows() const {
    QVariantList out;
    if (!env_.alerts) return out;
    for (AlertCategory c : AlertCategories::allCases()) {
        const auto it = env_.alerts->configs().find(c);
        const AlertItemConfig config = it != env_.alerts->configs().end() ? it->second : AlertItemConfig::defaults(c);
        // The control needs a usable number, so a threshold that is not finite is replaced by the
        // category's default. thresholdText is made from the stored value and shows a dash in that
        // case.
        out << QVariantMap{{"raw", qs(AlertCategories::rawValue(c))},
                           {"title", qs(AlertCategories::title(c))},
                           {"icon", qs(AlertCategories::icon(c))},
                           {"unit", qs(AlertCategories::unitSymbol(c))},
                           {"min", AlertCategories::minThreshold(c)},
                           {"max", AlertCategories::maxThreshold(c)},
                           {"note", c == AlertCategory::battery ? localized("alert.batteryNote") : QString()},
                           {"enabled", config.enabled},
                           {"threshold", std::isfinite(config.threshold) ? config.threshold : AlertCategories::defaultThreshold(c)},
                           {"thresholdText", qs(SettingsPaneRules::thresholdText(config.threshold, AlertCategories::unitSymbol(c)))},
                           {"channel", qs(NotificationChannels::rawValue(config.channel))},
                           {"cooldown", qint64(config.cooldownMinutes)}};
    }
    return out;
}

QVariantList SettingsPaneModel::channels() const {
    QVariantList out;
    for (NotificationChannel c : NotificationChannels::allCases())
        out << QVariantMap{{"text", qs(NotificationChannels::label(c))}, {"value", qs(NotificationChannels::rawValue(c))}};
    return out;
}

QVariantList SettingsPaneModel::cooldowns() const {
    QVariantList out;
    for (int m : SettingsPaneRules::cooldownMinutes)
        out << QVariantMap{{"text", localized("alert.cooldown." + std::to_string(m))}, {"value", m}};
    return out;
}

QStringList SettingsPaneModel::protectedLines() const {
    return toQt(SettingsPaneRules::protectedLines());
}

QStringList SettingsPaneModel::userProtectedPaths() const {
    return env_.store ? toQt(ProtectedPathRegistry::userProtectedPaths(*env_.store)) : QStringList();
}

QVariantList SettingsPaneModel::privacyCards() const {
    QVariantList out;
    for (const auto& c : kPrivacyCards)
        out << QVariantMap{{"icon", QString::fromUtf8(c.icon)}, {"title", QString::fromUtf8(c.title)},
                           {"content", QString::fromUtf8(c.content)}};
    return out;
}

QString SettingsPaneModel::supportFolder() const {
    return qs(env_.supportFolder);
}

// Finds the row to select in a list made by languages(), channels() or cooldowns(), whose entries
// are maps with a "value". The first match wins, and -1 means that no entry has the value.
int SettingsPaneModel::indexOfValue(const QVariantList& choices, const QVariant& value) const {
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].toMap().value(QStringLiteral("value")) == value) return i;
    return -1;
}

double SettingsPaneModel::snap(double value, double min, double max, double step) const {
    return SettingsPaneRules::snapToStep(value, min, max, step);
}

QString SettingsPaneModel::wholePercent(double fraction) const {
    return qs(SettingsPaneRules::wholePercent(fraction));
}

int SettingsPaneModel::stepThreshold(int value, int direction) const {
    return SettingsPaneRules::stepThreshold(value, direction);
}

QString SettingsPaneModel::airpodsDescription(int threshold, const QString&) const {
    return qs(formatText(L10n::tr("set.airpodsNotify.body"), {threshold}));
}

// Computes the new list without storing it. An invalid QVariant means there is nothing to write,
// which the caller must tell apart from a valid but empty list, the result of switching off the
// last metric.
QVariant SettingsPaneModel::toggledMetrics(const QStringList& list, const QString& metric, bool on) const {
    const auto next = SettingsPaneRules::toggleMetric(toStd(list), metric.toStdString(), on);
    return next ? QVariant(toQt(*next)) : QVariant();
}

QVariantList SettingsPaneModel::previewCells(const QStringList& list) const {
    QVariantList out;
    for (const auto& m : SettingsPaneRules::previewCells(toStd(list)))
        out << QVariantMap{{"id", qs(m)}, {"value", qs(SettingsPaneRules::sampleValue(m))},
                           {"label", qs(SettingsPaneRules::sampleLabel(m))}};
    return out;
}

QColor SettingsPaneModel::previewBackground(bool dark, const QString& theme) const {
    return SettingsPaneRules::previewBackground(dark, theme.toStdString());
}

// Changes one field of one category. The whole configuration is copied first, from the engine or
// the defaults, because setConfig replaces it as a unit and the other fields must survive. An
// unknown category, field, channel or cooldown returns before anything is set. The method emits
// nothing itself; alertsChanged follows from the engine's own signal, connected in the
// constructor.
void SettingsPaneModel::setAlert(const QString& category, const QString& field, const QVariant& value) {
    if (!env_.alerts) return;
    const auto c = AlertCategories::fromRaw(category.toStdString());
    if (!c) return;
    const auto it = env_.alerts->configs().find(*c);
    AlertItemConfig config = it != env_.alerts->configs().end() ? it->second : AlertItemConfig::defaults(*c);
    if (field == QLatin1String("enabled")) {
        config.enabled = value.toBool();
    } else if (field == QLatin1String("threshold")) {
        // A step of 1 keeps thresholds whole: with a whole minimum, 84.6 within the range becomes
        // 85. Input that is not a number converts to 0 and is then brought into the category's
        // range.
        config.threshold = SettingsPaneRules::snapToStep(value.toDouble(), AlertCategories::minThreshold(*c),
                                                         AlertCategories::maxThreshold(*c), 1);
    } else if (field == QLatin1String("channel")) {
        const auto channel = NotificationChannels::fromRaw(value.toString().toStdString());
        if (!channel) return;
        config.channel = *channel;
    } else if (field == QLatin1String("cooldown")) {
        const int minutes = value.toInt();
        // Only the offered choices are accepted. toInt() gives 0 for text that is not a number,
        // and 0 is not among them, so such input is dropped here as well.
        if (std::find(SettingsPaneRules::cooldownMinutes.begin(), SettingsPaneRules::cooldownMinutes.end(), minutes) ==
            SettingsPaneRules::cooldownMinutes.end())
            return;
        config.cooldownMinutes = minutes;
    } else {
        return;
    }
    env_.alerts->setConfig(*c, config);
}

// Returns the translated reason for a refusal, or an empty string. The empty string also comes
// back when there is no store, in which case nothing was saved.
QString SettingsPaneModel::addProtectedPath(const QString& path) {
    if (!env_.store) return {};
    const auto edit = SettingsPaneRules::addProtectedPath(ProtectedPathRegistry::userProtectedPaths(*env_.store),
                                                          path.toStdString(), env_.homePath);
    if (!edit.errorKey.empty()) return localized(edit.errorKey);
    // Written before the signal, because userProtectedPaths() reads the store afresh and a
    // listener would otherwise fetch the old list.
    writeSetting(*env_.store, Settings::userProtectedPaths, nlohmann::json(edit.paths));
    emit userProtectedPathsChanged();
    return {};
}

// Writes and signals even when the path was not listed, so listeners may be told of a list that
// has not changed.
void SettingsPaneModel::removeProtectedPath(const QString& path) {
    if (!env_.store) return;
    const auto next =
        SettingsPaneRules::removeProtectedPath(ProtectedPathRegistry::userProtectedPaths(*env_.store), path.toStdString());
    writeSetting(*env_.store, Settings::userProtectedPaths, nlohmann::json(next));
    emit userProtectedPathsChanged();
}

} // namespace nerul
