#pragma once
// The user's settings as QML sees them: one typed property for every setting of the settings table that
// the interface shows, named as the table names it. Reading gives the application model's value, an
// assignment goes through the model (stored, and the setting's own step runs); a value the setting does
// not take leaves the old one. GUI thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace nerul {

class AppModel;

class AppSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings are reached as AppModel.settings.")
    Q_PROPERTY(QString appLanguage READ appLanguage WRITE setAppLanguage NOTIFY changed)
    Q_PROPERTY(QString appAppearance READ appAppearance WRITE setAppAppearance NOTIFY changed)
    Q_PROPERTY(bool enableDesktopWidget READ enableDesktopWidget WRITE setEnableDesktopWidget NOTIFY changed)
    Q_PROPERTY(double desktopWidgetOpacity READ desktopWidgetOpacity WRITE setDesktopWidgetOpacity NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(QString temperatureUnit READ temperatureUnit WRITE setTemperatureUnit NOTIFY changed)
    Q_PROPERTY(bool directDeleteEnabled READ directDeleteEnabled WRITE setDirectDeleteEnabled NOTIFY changed)
    Q_PROPERTY(bool quitKeepsMenuBar READ quitKeepsMenuBar WRITE setQuitKeepsMenuBar NOTIFY changed)
    Q_PROPERTY(QStringList menuBarMetricEnabled READ menuBarMetricEnabled WRITE setMenuBarMetricEnabled NOTIFY
                   changed)
    Q_PROPERTY(QString menuBarTheme READ menuBarTheme WRITE setMenuBarTheme NOTIFY changed)
    Q_PROPERTY(QString menuBarDensity READ menuBarDensity WRITE setMenuBarDensity NOTIFY changed)
    Q_PROPERTY(bool batteryCareEnabled READ batteryCareEnabled WRITE setBatteryCareEnabled NOTIFY changed)
    Q_PROPERTY(int batteryCareThreshold READ batteryCareThreshold WRITE setBatteryCareThreshold NOTIFY changed)
    Q_PROPERTY(bool airpodsNotifyEnabled READ airpodsNotifyEnabled WRITE setAirpodsNotifyEnabled NOTIFY changed)
    Q_PROPERTY(int airpodsThreshold READ airpodsThreshold WRITE setAirpodsThreshold NOTIFY changed)
    Q_PROPERTY(QString keepAwakeMode READ keepAwakeMode WRITE setKeepAwakeMode NOTIFY changed)
    Q_PROPERTY(int refreshIntervalSec READ refreshIntervalSec WRITE setRefreshIntervalSec NOTIFY changed)
    /// Switching goes through AppModel.setLaunchAtLogin(), which adds or removes the autostart entry.
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY changed)
    /// The page shown, as the setting `lastPage` keeps it.
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY changed)

public:
    explicit AppSettings(AppModel* model);

    QString appLanguage() const;
    void setAppLanguage(const QString& v);
    QString appAppearance() const;
    void setAppAppearance(const QString& v);
    bool enableDesktopWidget() const;
    void setEnableDesktopWidget(bool v);
    double desktopWidgetOpacity() const;
    void setDesktopWidgetOpacity(double v);
    bool reduceMotion() const;
    void setReduceMotion(bool v);
    QString temperatureUnit() const;
    void setTemperatureUnit(const QString& v);
    bool directDeleteEnabled() const;
    void setDirectDeleteEnabled(bool v);
    bool quitKeepsMenuBar() const;
    void setQuitKeepsMenuBar(bool v);
    QStringList menuBarMetricEnabled() const;
    void setMenuBarMetricEnabled(const QStringList& v);
    QString menuBarTheme() const;
    void setMenuBarTheme(const QString& v);
    QString menuBarDensity() const;
    void setMenuBarDensity(const QString& v);
    bool batteryCareEnabled() const;
    void setBatteryCareEnabled(bool v);
    int batteryCareThreshold() const;
    void setBatteryCareThreshold(int v);
    bool airpodsNotifyEnabled() const;
    void setAirpodsNotifyEnabled(bool v);
    int airpodsThreshold() const;
    void setAirpodsThreshold(int v);
    QString keepAwakeMode() const;
    void setKeepAwakeMode(const QString& v);
    int refreshIntervalSec() const;
    void setRefreshIntervalSec(int v);
    bool launchAtLogin() const;
    QString page() const;
    void setPage(const QString& v);

signals:
    /// A setting took another value.
    void changed();

private:
    AppModel* model_;
};

} // namespace nerul
