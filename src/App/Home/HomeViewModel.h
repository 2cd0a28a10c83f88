#pragma once
// The Overview page's model: while the page is on screen it follows the metric engine through its own
// `LiveMetrics` bridge and the journal through `AppState`, and publishes every text, figure and row the
// page shows, made by `HomePageRules`. Made by the page itself. GUI thread only.

#include "App/Shell/AppState.h"
#include "App/Monitor/LiveMetrics.h"
#include "Core/Clock.h"
#include "Monitor/SystemInfoProvider.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace nerul {

class HomeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Whether the page is shown; the model follows the engine only while it is and its window is on screen
    /// (shown, exposed, not minimized), and reloads the journal each time it comes on screen.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    /// The page's item, whose window's presence the model follows.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY activeChanged)
    // Each property announces itself only when its value changed, so that a metric tick that changes one
    // figure redraws that figure alone.
    Q_PROPERTY(QString cleanDetail READ cleanDetail NOTIFY detailsChanged)
    Q_PROPERTY(QString diskDetail READ diskDetail NOTIFY detailsChanged)
    Q_PROPERTY(QString cpuDetail READ cpuDetail NOTIFY detailsChanged)
    /// The live cards present, in order: maps of kind ("cpu", "memory", "network", "disk"), title, main,
    /// secondary, third, bar (negative: none) and tint (a colour token).
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
    /// The battery card as such a map; empty without a battery.
    Q_PROPERTY(QVariantMap battery READ battery NOTIFY batteryChanged)
    /// Nine maps of icon, label and value.
    Q_PROPERTY(QVariantList systemInfo READ systemInfo NOTIFY systemInfoChanged)
    /// The five newest journal records: maps of icon, title, when, outcome and tint.
    Q_PROPERTY(QVariantList journal READ journal NOTIFY journalChanged)
    /// Maps of page, title, detail.
    Q_PROPERTY(QVariantList quickActions READ quickActions NOTIFY quickActionsChanged)
    /// The ring's five nodes: maps of page, x and y (offset from the ring's centre) and tooltip.
    Q_PROPERTY(QVariantList ringNodes READ ringNodes CONSTANT)

public:
    struct Environment {
        std::function<SystemInfoProvider::Info()> systemInfo;
        AppState* state = nullptr;
        std::shared_ptr<Clock> clock;
        /// Subscribes the bridge to the metric engine.
        std::function<void(LiveMetrics&)> attach;
    };
    /// The environment of every model made from now on: the application's (this machine's facts, the
    /// shared state and engine, the system clock), installed at start-up, or a test's. A model made while
    /// none is installed stays empty.
    static void setEnvironment(Environment env);

    explicit HomeViewModel(QObject* parent = nullptr);
    ~HomeViewModel() override;

    /// Shown by the page and on screen.
    bool active() const { return attached_; }
    void setActive(bool on);
    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view);
    QString cleanDetail() const { return cleanDetail_; }
    QString diskDetail() const { return diskDetail_; }
    QString cpuDetail() const { return cpuDetail_; }
    QVariantList cards() const { return cards_; }
    QVariantMap battery() const { return battery_; }
    QVariantList systemInfo() const { return systemInfo_; }
    QVariantList journal() const { return journal_; }
    QVariantList quickActions() const { return quickActions_; }
    QVariantList ringNodes() const;
    LiveMetrics& live() { return live_; }

    /// Rebuilds everything from `snapshot` (the bridge's latest, or one given by a test).
    void present(const MetricSnapshot& snapshot);
    /// The processor card's link: sorts the process table by processor use, descending, then opens it.
    Q_INVOKABLE void openDetail(const QString& kind);

signals:
    void activeChanged();
    void detailsChanged();
    void cardsChanged();
    void batteryChanged();
    void systemInfoChanged();
    void journalChanged();
    void quickActionsChanged();

private:
    void refresh();
    void follow();

    Environment env_;
    LiveMetrics live_;
    bool active_ = false;
    bool attached_ = false;
    QPointer<QQuickItem> view_;
    QMetaObject::Connection windowChange_, presence_;
    MetricSnapshot snapshot_;
    QString cleanDetail_, diskDetail_, cpuDetail_;
    QVariantList cards_, systemInfo_, journal_, quickActions_;
    /// The system card's facts while attached, and when they are read again.
    std::optional<SystemInfoProvider::Info> systemFacts_;
    Date systemFactsDue_{};
    /// The facts' rows are made again only when the facts are read again or the language changed, not at
    /// every snapshot.
    bool systemInfoStale_ = true;
    QVariantMap battery_;
    QMetaObject::Connection language_;
};

} // namespace nerul
