#pragma once
// What the settings window's panes show beyond the plain settings of `AppModel`: the categories and the
// pane to open on, snapped slider values, the version badge, the language list, the threshold stepper,
// the menu-bar metric list and its preview, the alert engine's switch and per-category settings, the
// protected locations, the user's own protected paths (the list the safety gate reads) and the privacy
// cards. Made by the settings window. GUI thread only.

#include "Platform/PlatformPaths.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nerul {

class AlertEngine;
class SettingsStore;

class SettingsPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Maps of raw, title and icon, in sidebar order.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY languageChanged)
    /// The category to open on: the stored "debug.settingsPane" when it names one, else "general".
    Q_PROPERTY(QString preselected READ preselected CONSTANT)
    Q_PROPERTY(QString versionString READ versionString CONSTANT)
    /// Maps of text and value.
    Q_PROPERTY(QVariantList languages READ languages NOTIFY languageChanged)
    /// Maps of id, title and description, one per metric row.
    Q_PROPERTY(QVariantList menuMetrics READ menuMetrics NOTIFY languageChanged)
    Q_PROPERTY(QStringList recommendedMetrics READ recommendedMetrics CONSTANT)
    Q_PROPERTY(bool alertsEnabled READ alertsEnabled WRITE setAlertsEnabled NOTIFY alertsChanged)
    /// One map per alert category: raw, title, icon, unit, min, max, note, enabled, threshold, thresholdText,
    /// channel, channelNote (how tray alerts are shown, for a channel that reaches the tray; else empty),
    /// cooldown.
    Q_PROPERTY(QVariantList alertRows READ alertRows NOTIFY alertsChanged)
    /// Maps of text and value.
    Q_PROPERTY(QVariantList channels READ channels NOTIFY languageChanged)
    Q_PROPERTY(QVariantList cooldowns READ cooldowns NOTIFY languageChanged)
    /// The folders the safety gate refuses by itself on this computer, the home written "~".
    Q_PROPERTY(QStringList protectedLines READ protectedLines CONSTANT)
    Q_PROPERTY(QStringList userProtectedPaths READ userProtectedPaths NOTIFY userProtectedPathsChanged)
    /// Maps of icon, title and content: fixed texts.
    Q_PROPERTY(QVariantList privacyCards READ privacyCards CONSTANT)
    /// The folder that holds the operation journal.
    Q_PROPERTY(QString supportFolder READ supportFolder CONSTANT)

public:
    struct Environment {
        std::shared_ptr<SettingsStore> store;
        AlertEngine* alerts = nullptr;
        std::string homePath;
        std::string supportFolder;
        /// The XDG locations the safety gate judges (those it leaves empty at their defaults).
        PlatformPaths paths;
    };
    /// The environment of every model made from now on: the application's (the settings store, the alert
    /// engine, the home and support folders), installed at start-up, or a test's. A model made while none
    /// is installed stays empty.
    static void setEnvironment(Environment env);

    explicit SettingsPaneModel(QObject* parent = nullptr);
    ~SettingsPaneModel() override;

    QVariantList categories() const;
    QString preselected() const;
    QString versionString() const;
    QVariantList languages() const;
    QVariantList menuMetrics() const;
    QStringList recommendedMetrics() const;
    bool alertsEnabled() const;
    void setAlertsEnabled(bool on);
    QVariantList alertRows() const;
    QVariantList channels() const;
    QVariantList cooldowns() const;
    QStringList protectedLines() const;
    QStringList userProtectedPaths() const;
    QVariantList privacyCards() const;
    QString supportFolder() const;

    /// The position of the choice whose "value" is `value` in a list of choices; -1 when none has it.
    Q_INVOKABLE int indexOfValue(const QVariantList& choices, const QVariant& value) const;
    /// `value` on the slider's steps, within its range.
    Q_INVOKABLE double snap(double value, double min, double max, double step) const;
    Q_INVOKABLE QString wholePercent(double fraction) const;
    /// One click of the threshold stepper.
    Q_INVOKABLE int stepThreshold(int value, int direction) const;
    Q_INVOKABLE QString airpodsDescription(int threshold, const QString& languageDependency = {}) const;
    /// The list after switching `metric`; undefined (no write) when switching on a metric already listed.
    Q_INVOKABLE QVariant toggledMetrics(const QStringList& list, const QString& metric, bool on) const;
    /// Maps of value and label for the preview strip.
    Q_INVOKABLE QVariantList previewCells(const QStringList& list) const;
    Q_INVOKABLE QColor previewBackground(bool dark, const QString& theme) const;
    /// Changes one field ("enabled", "threshold", "channel", "cooldown") of a category's alert settings;
    /// a threshold is snapped to whole numbers within the category's range. Stores all of them.
    Q_INVOKABLE void setAlert(const QString& category, const QString& field, const QVariant& value);
    /// Adds a folder to the user's protected paths; the localized reason when refused, else empty.
    Q_INVOKABLE QString addProtectedPath(const QString& path);
    Q_INVOKABLE void removeProtectedPath(const QString& path);

signals:
    void languageChanged();
    void alertsChanged();
    void userProtectedPathsChanged();

private:
    Environment env_;
    std::uint64_t alertToken_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace nerul
