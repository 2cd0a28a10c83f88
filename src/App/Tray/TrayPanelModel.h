#pragma once
// What the drop-down panel and the desktop widget show: the eight metric tiles, the header, the widget's
// capsule and cards, rebuilt from the latest snapshot while a view is attached, the alert toast up now, and
// the panel's actions.

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "Monitor/MetricSamples.h"

#include <memory>
#include <optional>

namespace nerul {

class LiveMetrics;
class MetricEngine;

class TrayPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QString chipName READ chipName NOTIFY changed)
    Q_PROPERTY(QString uptime READ uptime NOTIFY changed)
    Q_PROPERTY(QVariantMap capsule READ capsule NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool keepAwakeOn READ keepAwakeOn NOTIFY keepAwakeChanged)
    /// The alert toast up now, shown at the panel's top: title, message and the category's icon; empty
    /// while none is up.
    Q_PROPERTY(QVariantMap toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY widgetFormChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY widgetFormChanged)
public:
    explicit TrayPanelModel(QObject* parent = nullptr);
    ~TrayPanelModel() override;

    QVariantList tiles() const;
    QString chipName() const;
    QString uptime() const;
    QVariantMap capsule() const;
    QVariantList cards() const;
    /// The keep-awake controller holds an inhibition now.
    bool keepAwakeOn() const;
    QVariantMap toast() const;
    bool collapsed() const { return collapsed_; }
    bool locked() const { return locked_; }

    /// Follows the engine while the view is on screen (the application's engine unless one is given).
    Q_INVOKABLE void attach();
    void attach(MetricEngine& engine);
    Q_INVOKABLE void detach();
    /// Every model shows this snapshot instead of the engine's (screenshots and view tests); none: the
    /// engine's.
    static void setSnapshotForTesting(std::optional<MetricSnapshot> snapshot);

    // The panel's actions; each but the keep-awake switch closes the panel first.
    Q_INVOKABLE void openTile(const QString& id);
    Q_INVOKABLE void quickLaunch(const QString& page);
    Q_INVOKABLE void toggleKeepAwake();
    Q_INVOKABLE void startCleanScreen();
    Q_INVOKABLE void openMain();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void quitAll();

    // The widget's buttons: the setting is written before the notification is posted.
    Q_INVOKABLE void setCollapsed(bool collapsed);
    Q_INVOKABLE void toggleLocked();
    Q_INVOKABLE void closeWidget();

signals:
    void changed();
    void keepAwakeChanged();
    void toastChanged();
    void widgetFormChanged();
    /// The panel should close (emitted before an action's effect).
    void closeRequested();

private:
    const MetricSnapshot& snapshot() const;
    std::unique_ptr<LiveMetrics> live_;
    MetricEngine* started_ = nullptr;
    bool collapsed_ = false;
    bool locked_ = false;
};

} // namespace nerul
