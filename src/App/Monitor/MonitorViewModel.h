#pragma once
// The state of one monitor page: the status page, or its memory, network or processes page. While the page
// is shown the model follows the metric engine through its own bridge (the status page also holds one start
// of the engine), and turns every snapshot into the page's cards and rows; a hidden page costs nothing.
// It also carries the page's process actions, its two-step quit and the eject of a volume. The cards, the
// connections sheet of the network page and the memory release of the memory page are objects of their
// own that the page binds to through this one. GUI thread only.

#include "App/Shell/BackgroundWork.h"
#include "App/Monitor/LiveMetrics.h"
#include "App/Monitor/MonitorCards.h"
#include "App/Monitor/MonitorConnections.h"
#include "App/Monitor/MonitorMemoryRelease.h"
#include "App/Design/RowListModel.h"
#include "App/Monitor/StatusPageRules.h"
#include "Core/NotificationCenter.h"
#include "Monitor/ProcessConnections.h"

#include <QObject>
#include <QPointer>
#include <QQmlPropertyMap>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace nerul {

class MemoryReleaser;
class MemoryStats;
class MetricEngine;
class ProcessActionCenter;
struct ProcessActionToken;
class ProcessTable;
class VolumeEjector;
class WindowActivator;

class MonitorViewModel : public QObject, public BackgroundWork {
    Q_OBJECT
    QML_ELEMENT
    /// "status", "memory", "network" or "processes"; set once by the page.
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    /// True while the page is on screen: the model then follows the engine, as long as the page's window
    /// (when it has one) is shown, not minimized and not hidden to the tray.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    /// Whether the model follows the engine now.
    Q_PROPERTY(bool following READ following NOTIFY followingChanged)
    Q_PROPERTY(int revision READ revision NOTIFY snapshotApplied)
    /// The cards' figures, by card ("cpu", "memory", "gpu", "disk", "temperature", "network", "battery"),
    /// each a map whose values notify one by one, only when they change; a card without its sample holds
    /// "loaded" false.
    Q_PROPERTY(QObject* cards READ cards CONSTANT)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(int leakCount READ leakCount NOTIFY statusChanged)
    Q_PROPERTY(nerul::RowListModel* rows READ rows CONSTANT)
    Q_PROPERTY(nerul::RowListModel* volumes READ volumes CONSTANT)
    Q_PROPERTY(nerul::RowListModel* imageVolumes READ imageVolumes CONSTANT)
    /// The per-core tiles, the readable temperature sensors and the accessory batteries.
    Q_PROPERTY(nerul::RowListModel* coreTiles READ coreTiles CONSTANT)
    Q_PROPERTY(nerul::RowListModel* sensors READ sensors CONSTANT)
    Q_PROPERTY(nerul::RowListModel* accessories READ accessories CONSTANT)
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY sortChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(int selectedPid READ selectedPid WRITE setSelectedPid NOTIFY selectedPidChanged)
    Q_PROPERTY(bool perCore READ perCore WRITE setPerCore NOTIFY perCoreChanged)

    /// Why the last pause, resume, lowering or restore did not go through, shown as a note over the page
    /// until dismissed, replaced or a few seconds have passed; empty when it did.
    Q_PROPERTY(QString actionError READ actionError NOTIFY actionErrorChanged)

    /// "idle", "confirm" (the quit alert) or "force" (the force-quit dialog).
    Q_PROPERTY(QString quitPhase READ quitPhase NOTIFY quitChanged)
    Q_PROPERTY(QString quitName READ quitName NOTIFY quitChanged)
    /// How long a quit waits after SIGTERM before it looks at the process again.
    Q_PROPERTY(int quitWaitMs READ quitWaitMs WRITE setQuitWaitMs NOTIFY quitChanged)

    Q_PROPERTY(bool connectionsOpen READ connectionsOpen NOTIFY connectionsChanged)
    Q_PROPERTY(bool connectionsLoading READ connectionsLoading NOTIFY connectionsChanged)
    Q_PROPERTY(QVariantMap connectionsHeader READ connectionsHeader NOTIFY connectionsChanged)
    Q_PROPERTY(QString connectionsQuery READ connectionsQuery WRITE setConnectionsQuery NOTIFY connectionsChanged)
    Q_PROPERTY(nerul::RowListModel* connections READ connections CONSTANT)

    /// "idle", "running", "done" or "failed"; `releaseText` is the result or the failure.
    Q_PROPERTY(QString releasePhase READ releasePhase NOTIFY releaseChanged)
    Q_PROPERTY(QString releaseText READ releaseText NOTIFY releaseChanged)
    /// "Available in 42s" during the cooldown, else empty.
    Q_PROPERTY(QString cooldownText READ cooldownText NOTIFY releaseChanged)
    Q_PROPERTY(bool canRelease READ canRelease NOTIFY releaseChanged)
    /// What a release does on this system, or why it frees nothing here.
    Q_PROPERTY(QString releaseHint READ releaseHint NOTIFY releaseChanged)

public:
    /// What the model acts through. Without an engine, the process's; every other member is required.
    struct Services {
        MetricEngine* engine = nullptr;
        ProcessActionCenter* actions = nullptr;
        MemoryReleaser* releaser = nullptr;
        /// Measures the memory in use after a release.
        std::shared_ptr<MemoryStats> memory;
        std::shared_ptr<ProcessTable> table;
        std::shared_ptr<CommandRunner> runner;
        std::shared_ptr<VolumeEjector> ejector;
        std::shared_ptr<WindowActivator> activator;
    };
    /// Installs what models made afterwards use: the application's, at start-up, or a test's. A model made
    /// while the installed services lack a required member throws std::logic_error.
    static void setServices(Services services);

    explicit MonitorViewModel(QObject* parent = nullptr);
    ~MonitorViewModel() override;
    void endWork() override;

    QString page() const { return page_; }
    void setPage(const QString& page);
    bool shown() const { return shown_; }
    void setShown(bool shown);
    QWindow* window() const { return window_; }
    void setWindow(QWindow* window);
    bool following() const { return following_; }
    int revision() const { return revision_; }
    QQmlPropertyMap* cards() { return cards_.map(); }
    /// The values of card `name` (empty for no such card).
    QVariantMap card(const QString& name) const { return cards_.card(name); }
    QString status() const { return status_; }
    bool hasStatus() const { return hasStatus_; }
    int leakCount() const { return leakCount_; }
    RowListModel* rows() { return &rows_; }
    RowListModel* volumes() { return cards_.volumes(); }
    RowListModel* imageVolumes() { return cards_.imageVolumes(); }
    RowListModel* coreTiles() { return cards_.coreTiles(); }
    RowListModel* sensors() { return cards_.sensors(); }
    RowListModel* accessories() { return cards_.accessories(); }
    QString sortKey() const { return QString::fromStdString(sort_.key); }
    bool sortAscending() const { return sort_.direction == StatusPageRules::SortDirection::ascending; }
    QString searchQuery() const { return searchQuery_; }
    void setSearchQuery(const QString& query);
    int selectedPid() const { return selectedPid_; }
    void setSelectedPid(int pid);
    bool perCore() const { return perCore_; }
    void setPerCore(bool on);

    /// The snapshot shown (what the bridge last delivered, or what a test applied).
    const MetricSnapshot& snapshot() const { return snapshot_; }
    /// Shows `snapshot` as if the engine had sent it.
    void applySnapshot(const MetricSnapshot& snapshot);

    /// A click on a column header.
    Q_INVOKABLE void sortBy(const QString& key);
    /// "▲", "▼" or empty for the column `key`.
    Q_INVOKABLE QString arrow(const QString& key) const;
    Q_INVOKABLE void togglePin(int pid);

    // The actions of a row name the process the row showed: its pid and its start time (the row's
    // "startTime"). The list may have moved since, or the process exited and its pid went to another one:
    // the action then reaches the process the row showed wherever it is now, or says that it has exited.
    Q_INVOKABLE void suspend(int pid, qint64 startTime);
    Q_INVOKABLE void resume(int pid, qint64 startTime);
    Q_INVOKABLE void setBackground(int pid, qint64 startTime);
    Q_INVOKABLE void restorePriority(int pid, qint64 startTime);
    QString actionError() const { return actionError_; }
    Q_INVOKABLE void dismissActionError();

    // The quit flow: a request opens the alert (or, forced, the dialog); confirming the alert sends SIGTERM
    // and, when the process is still there after the wait, opens the force dialog for it; confirming the
    // dialog sends SIGKILL. Every signal goes through the action centre's identity check.
    QString quitPhase() const;
    QString quitName() const;
    int quitWaitMs() const { return quitWaitMs_; }
    void setQuitWaitMs(int ms);
    Q_INVOKABLE void requestQuit(int pid, bool force, qint64 startTime);
    Q_INVOKABLE void confirmQuit();
    Q_INVOKABLE void confirmForce();
    Q_INVOKABLE void cancelQuit();
    /// The end of the wait after the SIGTERM sent to `record` (the timer calls it; tests may too).
    void quitWaitElapsed(const ProcessRecord& record);
    /// The records whose wait is running.
    std::vector<ProcessRecord> pendingQuits() const;

    // The context menu.
    Q_INVOKABLE void copyText(const QString& text);
    Q_INVOKABLE void reveal(const QString& path);
    Q_INVOKABLE bool canBringToFront(int pid) const;
    Q_INVOKABLE void bringToFront(int pid);

    // The disk card.
    Q_INVOKABLE void eject(const QString& volumeId);

    // The connections sheet of the network page.
    bool connectionsOpen() const { return connections_->isOpen(); }
    bool connectionsLoading() const { return connections_->loading(); }
    QVariantMap connectionsHeader() const;
    QString connectionsQuery() const { return connections_->query(); }
    void setConnectionsQuery(const QString& query) { connections_->setQuery(query); }
    RowListModel* connections() { return connections_->rows(); }
    Q_INVOKABLE void openConnections(int pid);
    Q_INVOKABLE void refreshConnections() { connections_->refresh(); }
    Q_INVOKABLE void closeConnections() { connections_->close(); }
    /// Blocks until no listing runs; their results are then queued to this thread (tests, shutdown).
    void waitForListings();

    // The memory page's release card.
    QString releasePhase() const { return release_->phase(); }
    QString releaseText() const { return release_->text(); }
    QString cooldownText() const { return release_->cooldownText(); }
    bool canRelease() const { return release_->canRelease(); }
    QString releaseHint() const { return release_->hint(); }
    Q_INVOKABLE void release() { release_->release(services_.engine); }

    /// Escape on a detail page: closes the open question or sheet, else goes back to the status page.
    Q_INVOKABLE void escape();

signals:
    void pageChanged();
    void shownChanged();
    void windowChanged();
    void followingChanged();
    void snapshotApplied();
    void statusChanged();
    void sortChanged();
    void searchQueryChanged();
    void selectedPidChanged();
    void perCoreChanged();
    void quitChanged();
    void connectionsChanged();
    void releaseChanged();
    void actionErrorChanged();

public:
    enum class Kind { status, memory, network, processes };

private:
    struct QuitTarget {
        ProcessRecord record;
        bool force = false;
    };

    /// Follows the engine exactly while the page is shown in a shown window.
    void updateFollowing();
    /// What this page reads of the engine.
    std::uint64_t needs() const;
    /// The cards, the status line and (unless `rows` is false) the rows.
    void rebuild(bool rows = true);
    void rebuildRows();
    void rebuildCards();
    /// The record to act on for a row of this page: the owner and path from the process table of the same
    /// snapshot when the row's own list lacks them.
    std::optional<ProcessRecord> recordFor(std::int32_t pid) const;
    /// The process a row showed, `pid` started at `startTime`: this page's record of it, or, once it left
    /// the page's list, what the system reads of it now; none when it has exited (or the pid belongs to a
    /// later process).
    std::optional<ProcessRecord> shownProcess(std::int32_t pid, std::uint64_t startTime) const;
    /// The process a row showed, or a note that it has exited (nothing is done then).
    std::optional<ProcessRecord> actionTarget(int pid, qint64 startTime);
    bool isProtected(const ProcessRecord& record) const;
    std::string ownerOf(std::int32_t pid) const;
    QString iconSource(std::int32_t pid, const std::string& path) const;
    /// Shows `text` as the action note (empty clears it), then the rows as the action centre holds them now.
    void finishAction(const std::string& text);

    Services services_;
    Kind kind_ = Kind::status;
    QString page_ = QStringLiteral("status");
    bool shown_ = false;
    QPointer<QWindow> window_;
    QMetaObject::Connection presence_;
    bool following_ = false;
    bool startedEngine_ = false;
    bool inherited_ = false;
    LiveMetrics live_;
    MetricSnapshot snapshot_;
    int revision_ = 0;
    MonitorCards cards_;
    QString status_;
    bool hasStatus_ = false;
    int leakCount_ = 0;
    RowListModel rows_;
    StatusPageRules::Sort sort_{"mem", StatusPageRules::SortDirection::descending};
    QString searchQuery_;
    int selectedPid_ = 0;
    bool perCore_ = false;
    std::set<std::int32_t> pinned_;
    std::set<std::string> ejecting_;
    std::map<std::int32_t, ProcessRecord> processByPid_;
    /// The action centre's tokens when the rows were last made.
    std::vector<ProcessActionToken> tokensShown_;

    QString actionError_;
    QTimer actionErrorTimer_;

    std::optional<QuitTarget> quit_;
    int quitWaitMs_ = 2000;
    std::vector<std::pair<ProcessRecord, QPointer<QTimer>>> waits_;

    MonitorConnections* connections_ = nullptr;
    MonitorMemoryRelease* release_ = nullptr;
    /// The ejects still running.
    std::vector<std::jthread> listings_;

    ObserverRegistration escapeObserver_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

} // namespace nerul
