#pragma once
// Applies the appearance choice ("system", "dark", "light") to the whole application and tells the views
// whether they draw dark. "system" follows the desktop's colour scheme, read from the desktop portal
// (org.freedesktop.appearance color-scheme) and, where no portal answers, from the palette's lightness.

#include <QColor>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace nerul {

class AppearanceController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString selection READ selection NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool systemDark READ systemDark NOTIFY changed)
public:
    static AppearanceController* instance();
    static AppearanceController* create(QQmlEngine*, QJSEngine*);

    /// "dark" selects the dark appearance, "light" the light one; any other text (letter case counts)
    /// follows the system. The standard controls get the matching palette and every open window is
    /// redrawn. Main thread only.
    static void apply(const QString& mode);

    /// The fixed appearance selected: "dark", "light" or empty (follow the system).
    QString selection() const { return selection_; }
    /// The effective appearance: the selection, or the system's when none is selected.
    bool dark() const { return selection_.isEmpty() ? systemDark_ : selection_ == QLatin1String("dark"); }
    bool systemDark() const { return systemDark_; }
    /// Sets what the system's colour scheme is (the portal watcher's answer; tests).
    void setSystemDark(bool on);

    /// The fixed appearance a mode text selects ("dark", "light", or empty for the system's).
    static QString selectionFor(const QString& mode);
    /// The desktop's scheme from the portal's color-scheme value (1 prefers dark, 2 prefers light; no
    /// value or no preference falls back to the palette: a dark window colour means dark).
    static bool systemSchemeIsDark(std::optional<uint> portalColorScheme, const QColor& paletteWindow);

signals:
    void changed();

private slots:
    void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    explicit AppearanceController(QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watchPortal();
    void refreshFromSystem();
    void refreshPalette();

    QString selection_;
    bool systemDark_ = false;
    std::optional<uint> portalScheme_;
    bool settingPalette_ = false;
};

} // namespace nerul
