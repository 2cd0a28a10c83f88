/*
 * Passes settings between QML and the application model and keeps no copy of any value. Getters
 * ask the model afresh on every read and setters hand it the new value, converting where the Qt
 * and standard types differ. The setters emit nothing themselves: `changed` fires when the model
 * reports `settingChanged`, so a binding refreshes the same way whoever made the change. All
 * properties share that one signal, so a single change makes QML read every bound property again.
 */
#include "App/Shell/AppSettings.h"

#include "App/Shell/AppModel.h"
#include "App/Design/QtText.h"
#include "Core/SettingsKeys.h"

#include <algorithm>
#include <climits>

namespace nerul {

namespace {

// Encodes as UTF-8; a null and an empty QString both become the empty string, so the model cannot
// tell them apart.
std::string text(const QString& s) {
    return s.toStdString();
}
// The model's whole numbers are 64 bits wide and the properties are ints, so a value out of range
// stops at the nearest limit: 3000000000 reads as 2147483647, where a plain cast would turn it
// negative.
int whole(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

} // namespace

// The model is parent, signal source and target of every call, so it must not be null. As parent
// it deletes this object, which keeps the bare `model_` pointer from being left behind.
AppSettings::AppSettings(AppModel* model) : QObject(model), model_(model) {
    connect(model, &AppModel::settingChanged, this, &AppSettings::changed);
}

QString AppSettings::appLanguage() const {
    return qs(model_->value(Settings::appLanguage));
}
void AppSettings::setAppLanguage(const QString& v) {
    model_->set(Settings::appLanguage, text(v));
}
QString AppSettings::appAppearance() const {
    return qs(model_->value(Settings::appAppearance));
}
void AppSettings::setAppAppearance(const QString& v) {
    model_->set(Settings::appAppearance, text(v));
}
bool AppSettings::enableDesktopWidget() const {
    return model_->value(Settings::enableDesktopWidget);
}
void AppSettings::setEnableDesktopWidget(bool v) {
    model_->set(Settings::enableDesktopWidget, v);
}
double AppSettings::desktopWidgetOpacity() const {
    return model_->value(Settings::desktopWidgetOpacity);
}
void AppSettings::setDesktopWidgetOpacity(double v) {
    model_->set(Settings::desktopWidgetOpacity, v);
}
bool AppSettings::reduceMotion() const {
    return model_->value(Settings::reduceMotion);
}
void AppSettings::setReduceMotion(bool v) {
    model_->set(Settings::reduceMotion, v);
}
QString AppSettings::temperatureUnit() const {
    return qs(model_->value(Settings::temperatureUnit));
}
void AppSettings::setTemperatureUnit(const QString& v) {
    model_->set(Settings::temperatureUnit, text(v));
}
bool AppSettings::directDeleteEnabled() const {
    return model_->value(Settings::directDelete);
}
void AppSettings::setDirectDeleteEnabled(bool v) {
    model_->set(Settings::directDelete, v);
}
bool AppSettings::quitKeepsMenuBar() const {
    return model_->value(Settings::quitKeepsMenuBar);
}
void AppSettings::setQuitKeepsMenuBar(bool v) {
    model_->set(Settings::quitKeepsMenuBar, v);
}
QStringList AppSettings::menuBarMetricEnabled() const {
    QStringList out;
    for (const auto& m : model_->value(Settings::menuBarMetric))
        out << qs(m);
    return out;
}
// Replaces the whole list in one call, with order and duplicates as given; an empty list goes on
// as an empty vector.
void AppSettings::setMenuBarMetricEnabled(const QStringList& v) {
    std::vector<std::string> metrics;
    for (const auto& m : v)
        metrics.push_back(text(m));
    model_->set(Settings::menuBarMetric, metrics);
}
QString AppSettings::menuBarTheme() const {
    return qs(model_->value(Settings::menuBarTheme));
}
void AppSettings::setMenuBarTheme(const QString& v) {
    model_->set(Settings::menuBarTheme, text(v));
}
QString AppSettings::menuBarDensity() const {
    return qs(model_->value(Settings::menuBarDensity));
}
void AppSettings::setMenuBarDensity(const QString& v) {
    model_->set(Settings::menuBarDensity, text(v));
}
bool AppSettings::batteryCareEnabled() const {
    return model_->value(Settings::batteryCare);
}
void AppSettings::setBatteryCareEnabled(bool v) {
    model_->set(Settings::batteryCare, v);
}
int AppSettings::batteryCareThreshold() const {
    return whole(model_->value(Settings::batteryCareThreshold));
}
// Widening to 64 bits loses nothing; `whole` narrows again on the way back.
void AppSettings::setBatteryCareThreshold(int v) {
    model_->set(Settings::batteryCareThreshold, std::int64_t{v});
}
bool AppSettings::airpodsNotifyEnabled() const {
    return model_->value(Settings::airpodsNotify);
}
void AppSettings::setAirpodsNotifyEnabled(bool v) {
    model_->set(Settings::airpodsNotify, v);
}
int AppSettings::airpodsThreshold() const {
    return whole(model_->value(Settings::airpodsThreshold));
}
void AppSettings::setAirpodsThreshold(int v) {
    model_->set(Settings::airpodsThreshold, std::int64_t{v});
}
QString AppSettings::keepAwakeMode() const {
    return qs(model_->value(Settings::keepAwakeMode));
}
void AppSettings::setKeepAwakeMode(const QString& v) {
    model_->set(Settings::keepAwakeMode, text(v));
}
int AppSettings::refreshIntervalSec() const {
    return whole(model_->value(Settings::refreshIntervalSec));
}
void AppSettings::setRefreshIntervalSec(int v) {
    model_->set(Settings::refreshIntervalSec, std::int64_t{v});
}
bool AppSettings::launchAtLogin() const {
    return model_->launchAtLogin();
}
QString AppSettings::page() const {
    return model_->page();
}
// Uses the model's own page method, not `set` with a settings key as the other setters do.
void AppSettings::setPage(const QString& v) {
    model_->setPage(v);
}

} // namespace nerul
