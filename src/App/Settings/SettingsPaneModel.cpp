// First, before any Qt header defines the "emit" keyword: the alert engine's change signal has a member of
// that name.
#include "Monitor/AlertEngine.h"

#include "App/Settings/SettingsPaneModel.h"

#include "App/Shell/L10nBridge.h"
#include "App/Settings/BuildInfo.h"
#include "App/Settings/SettingsPaneRules.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/SettingsKeys.h"
#include "Core/SettingsStore.h"
#include "Core/TextFormat.h"
#include "Safety/OperationJournal.h"
#include "Safety/ProtectedPathRegistry.h"

#include <cmath>
#include <filesystem>
#include <optional>

namespace nerul {

namespace {
// Passes the length along because a `string_view` need not end in a null character.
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
// The one environment shared by the whole process, empty until `setEnvironment` fills it. Being a
// local static, it is built at first use and does not depend on the order in which other statics
// are initialized.
std::optional<SettingsPaneModel::Environment>& installed() {
    static std::optional<SettingsPaneModel::Environment> env;
    return env;
}

struct PrivacyCard {
    const char* icon;
    const char* key; ///< "<key>.title" and "<key>.body" in the language tables
};
constexpr PrivacyCard kPrivacyCards[] = {
    {"laptopcomputer.and.arrow.down", "set.privacy.local"},
    {"lock.shield", "set.privacy.access"},
    {"trash", "set.privacy.cleanup"},
    {"shield.lefthalf.filled", "set.privacy.process"},
    {"doc.text", "set.privacy.asIs"},
};
} // namespace

// Affects only models made afterwards, since each constructor takes its own copy. The copy shares
// ownership of the store, but `alerts` is a plain pointer: the engine has to outlive every model
// made with it, because the destructor still calls it.
void SettingsPaneModel::setEnvironment(Environment env) {
    installed() = std::move(env);
}

SettingsPaneModel::SettingsPaneModel(QObject* parent)
    : QObject(parent), env_(installed() ? *installed() : Environment{}) {
    // The application installs the environment before its first window; a model made without one reads
    // and writes no settings and shows no alerts.
    if (!installed()) qCritical("SettingsPaneModel made before an environment was installed; it stays empty");
    connect(L10nBridge::instance(), &L10nBridge::languageChanged, this, &SettingsPaneModel::languageChanged);
    // Alert rows contain localized titles and notes but notify through `alertsChanged`, so a
    // language change has to raise that signal too. Without this line the rows would keep the old
    // language until the next alert change.
    connect(L10nBridge::instance(), &L10nBridge::languageChanged, this, &SettingsPaneModel::alertsChanged);
    if (env_.alerts) {
        // The slot holds only a weak pointer to `alive_`, which dies with the model. If the slot
        // is still called after that, `lock()` gives null and `this` is not touched. Capturing the
        // shared pointer instead would keep the mark alive and defeat the test.
        std::weak_ptr<int> alive = alive_;
        alertToken_ = env_.alerts->changed().connect([this, alive] {
            if (alive.lock()) emit alertsChanged();
        });
    }
}

SettingsPaneModel::~SettingsPaneModel() {
    // Uses the token stored by the constructor; both sides test the same `env_.alerts`, so a model
    // without an engine neither connects nor disconnects.
    if (env_.alerts) env_.alerts->changed().disconnect(alertToken_);
}

QVariantList SettingsPaneModel::categories() const {
    QVariantList out;
    for (const auto& c : SettingsPaneRules::categories())
        out << QVariantMap{{"raw", qs(c.raw)}, {"title", localized(c.titleKey)}, {"icon", qs(c.icon)}};
    return out;
}

QString SettingsPaneModel::preselected() const {
    // Stays without a value when there is no store, and the rule then picks the pane as if nothing
    // had been saved.
    std::optional<std::string> stored;
    if (env_.store) stored = Settings::debugSettingsPane.get(*env_.store);
    return qs(SettingsPaneRules::preselectedPane(stored));
}

QString SettingsPaneModel::versionString() const {
    return qs(SettingsPaneRules::versionString(BuildInfo::version(), BuildInfo::commit()));
}

QVariantList SettingsPaneModel::languages() const {
    QVariantList out;
    // `text` is either a key for the language tables or a finished name shown as it stands,
    // depending on `localized`.
    for (const auto& l : SettingsPaneRules::languages())
        out << QVariantMap{{"text", l.localized ? localized(l.text) : qs(l.text)}, {"value", qs(l.value)}};
    return out;
}

QVariantList SettingsPaneModel::menuMetrics() const {
    QVariantList out;
    for (const auto& m : SettingsPaneRules::menuMetrics()) {
        // The title key for "disk" is the plural "menubar.disks", while its description key
        // follows the common pattern, "menubar.desc.disk". Other metrics use their id unchanged in
        // both keys.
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
    // Emits nothing itself: QML hears of the switch only through the engine's `changed` signal,
    // which the constructor forwards as `alertsChanged`.
    if (env_.alerts) env_.alerts->setGlobalEnabled(on);
}

QVariantList SettingsPaneModel::alertRows() const {
    QVariantList out;
    if (!env_.alerts) return out;
    // Goes through all categories rather than the stored configs, so a category that was never
    // configured still gets a row, filled with its defaults.
    for (AlertCategory c : AlertCategories::allCases()) {
        const auto it = env_.alerts->configs().find(c);
        const AlertItemConfig config = it != env_.alerts->configs().end() ? it->second : AlertItemConfig::defaults(c);
        // A threshold that is NaN or infinite goes out as the category's default number, since a
        // slider cannot stand on it. Only the row is adjusted; the engine's config stays as it is.
        out << QVariantMap{
            {"raw", qs(AlertCategories::rawValue(c))},
            {"title", qs(AlertCategories::title(c))},
            {"icon", qs(AlertCategories::icon(c))},
            {"unit", qs(AlertCategories::unitSymbol(c))},
            {"min", AlertCategories::minThreshold(c)},
            {"max", AlertCategories::maxThreshold(c)},
            {"note", c == AlertCategory::battery ? localized("alert.batteryNote") : QString()},
            {"enabled", config.enabled},
            {"threshold",
             std::isfinite(config.threshold) ? config.threshold : AlertCategories::defaultThreshold(c)},
            {"thresholdText",
             qs(SettingsPaneRules::thresholdText(config.threshold, AlertCategories::unitSymbol(c)))},
            {"channel", qs(NotificationChannels::rawValue(config.channel))},
            {"channelNote",
             NotificationChannels::toTray(config.channel) ? localized("alert.channel.trayNote") : QString()},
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
    // Without a home path there is nothing to build the locations from, so the list stays empty.
    if (env_.homePath.empty()) return {};
    return toQt(SettingsPaneRules::protectedLines(env_.homePath, env_.paths, FSUtil::itemExists));
}

QStringList SettingsPaneModel::userProtectedPaths() const {
    return env_.store ? toQt(ProtectedPathRegistry::userProtectedPaths(*env_.store)) : QStringList();
}

QVariantList SettingsPaneModel::privacyCards() const {
    QVariantList out;
    for (const auto& c : kPrivacyCards)
        out << QVariantMap{{"icon", QString::fromUtf8(c.icon)},
                           {"title", qs(L10n::tr(std::string(c.key) + ".title"))},
                           {"content", qs(L10n::tr(std::string(c.key) + ".body"))}};
    return out;
}

QString SettingsPaneModel::supportFolder() const {
    return qs(env_.supportFolder);
}

int SettingsPaneModel::indexOfValue(const QVariantList& choices, const QVariant& value) const {
    // `QVariant` compares numbers across integer types, so the `qint64` cooldown of an alert row
    // finds the `int` value offered by `cooldowns()`. With duplicate values the first position
    // wins.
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

// The unnamed second argument is not read. A QML binding that passes the current language there
// depends on it, and so calls this again when the language changes.
QString SettingsPaneModel::airpodsDescription(int threshold, const QString&) const {
    return qs(formatText(L10n::tr("set.airpodsNotify.body"), {threshold}));
}

QVariant SettingsPaneModel::toggledMetrics(const QStringList& list, const QString& metric, bool on) const {
    const auto next = SettingsPaneRules::toggleMetric(toStd(list), metric.toStdString(), on);
    // An invalid `QVariant` reaches QML as undefined, which the caller can tell apart from an
    // empty list.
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

// Copies the category's current config, or its defaults, changes one field and hands the whole
// back, so the other three keep their values. An unknown category, field, channel or cooldown
// returns before `setConfig`, and nothing is stored.
void SettingsPaneModel::setAlert(const QString& category, const QString& field, const QVariant& value) {
    if (!env_.alerts) return;
    const auto c = AlertCategories::fromRaw(category.toStdString());
    if (!c) return;
    const auto it = env_.alerts->configs().find(*c);
    AlertItemConfig config = it != env_.alerts->configs().end() ? it->second : AlertItemConfig::defaults(*c);
    if (field == QLatin1String("enabled")) {
        config.enabled = value.toBool();
    } else if (field == QLatin1String("threshold")) {
        // With a range of 50 to 100, 83.4 would become 83 and 120 would become 100. A value that
        // is not a number reads as 0 and is then brought into the range as well.
        config.threshold = SettingsPaneRules::snapToStep(value.toDouble(), AlertCategories::minThreshold(*c),
                                                         AlertCategories::maxThreshold(*c), 1);
    } else if (field == QLatin1String("channel")) {
        const auto channel = NotificationChannels::fromRaw(value.toString().toStdString());
        if (!channel) return;
        config.channel = *channel;
    } else if (field == QLatin1String("cooldown")) {
        const int minutes = value.toInt();
        // Only the offered choices are accepted. `toInt` gives 0 for text that is not a number,
        // and this test decides about that 0 as about any other value.
        if (std::find(SettingsPaneRules::cooldownMinutes.begin(), SettingsPaneRules::cooldownMinutes.end(), minutes) ==
            SettingsPaneRules::cooldownMinutes.end())
            return;
        config.cooldownMinutes = minutes;
    } else {
        return;
    }
    env_.alerts->setConfig(*c, config);
}

QString SettingsPaneModel::addProtectedPath(const QString& path) {
    if (!env_.store) return {};
    // Starts from the stored list, not from one kept in the model, so a change made elsewhere in
    // the meantime is not overwritten. The rule returns either an error key or the complete new
    // list.
    const auto edit = SettingsPaneRules::addProtectedPath(ProtectedPathRegistry::userProtectedPaths(*env_.store),
                                                          path.toStdString(), env_.homePath);
    // A refusal leaves before the write, so the stored list and the views stay unchanged.
    if (!edit.errorKey.empty()) return localized(edit.errorKey);
    Settings::userProtectedPaths.set(*env_.store, edit.paths);
    // Comes after the write, because QML answers the signal by reading `userProtectedPaths` from
    // the store again.
    emit userProtectedPathsChanged();
    return {};
}

void SettingsPaneModel::removeProtectedPath(const QString& path) {
    if (!env_.store) return;
    const auto next =
        SettingsPaneRules::removeProtectedPath(ProtectedPathRegistry::userProtectedPaths(*env_.store), path.toStdString());
    // Writes and signals even when the path was not in the list; the views then simply read the
    // list again.
    Settings::userProtectedPaths.set(*env_.store, next);
    emit userProtectedPathsChanged();
}

} // namespace nerul
