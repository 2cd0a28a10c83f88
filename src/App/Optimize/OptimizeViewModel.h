#pragma once
// The optimize page's view model: inspects every maintenance task, keeps the user's selection, runs the
// selected tasks one at a time in catalogue order on a worker thread, publishes their results, remembers
// when each task last completed ("optimizeTaskLastRun"), journals each run, and holds the memory card's
// figures and the memory-freeing phase. All published state changes on the GUI thread.

#include "App/Shell/BackgroundWork.h"
#include "App/Optimize/OptimizePageRules.h"
#include "App/Design/RelativeTimeTicker.h"
#include "App/Shell/TimerClock.h"
#include "Optimization/OptimizationTaskRegistry.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace nerul {

class OperationJournal;
class SettingsStore;

class OptimizeViewModel : public QObject, public BackgroundWork {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The optimize page binds to AppModel.optimizeVM.")

    Q_PROPERTY(QVariantList groups READ groups NOTIFY tasksChanged)
    /// The tasks that can never apply on this system, listed apart with their reasons: never a choice.
    Q_PROPERTY(QVariantList unavailableTasks READ unavailableTasks NOTIFY tasksChanged)
    Q_PROPERTY(int taskCount READ taskCount NOTIFY tasksChanged)
    Q_PROPERTY(bool inspecting READ inspecting NOTIFY inspectingChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY inspectingChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QVariantList results READ resultRows NOTIFY resultsChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionCountText READ selectionCountText NOTIFY selectionChanged)
    Q_PROPERTY(bool canRun READ canRun NOTIFY runStateChanged)

    Q_PROPERTY(QString percentText READ percentText NOTIFY memoryChanged)
    Q_PROPERTY(double usedFraction READ usedFraction NOTIFY memoryChanged)
    Q_PROPERTY(QString pressureLabel READ pressureLabel NOTIFY memoryChanged)
    Q_PROPERTY(QString pressureColor READ pressureColor NOTIFY memoryChanged)
    Q_PROPERTY(QString usedText READ usedText NOTIFY memoryChanged)
    Q_PROPERTY(QString availableText READ availableText NOTIFY memoryChanged)
    /// "idle", "running", "done" or "failed".
    Q_PROPERTY(QString memoryPhase READ memoryPhase NOTIFY memoryPhaseChanged)
    /// The phase's line: what runs, what was freed, or the failure's heading.
    Q_PROPERTY(QString memoryPhaseText READ memoryPhaseText NOTIFY memoryPhaseChanged)
    /// Under a failure's heading, its detail (the reason it gave); empty otherwise.
    Q_PROPERTY(QString memoryPhaseDetail READ memoryPhaseDetail NOTIFY memoryPhaseChanged)
    /// The free button: enabled where a release can run here and none is running. A new run may start
    /// at once after the last one, whatever it showed.
    Q_PROPERTY(bool canFreeMemory READ canFreeMemory NOTIFY memoryPhaseChanged)
    /// Why no release can run on this system, shown beside the disabled button; empty where one can.
    Q_PROPERTY(QString freeMemoryUnavailableText READ freeMemoryUnavailableText NOTIFY memoryPhaseChanged)
    /// When each task last completed, as relative texts by task identifier.
    Q_PROPERTY(QVariantMap lastRunTexts READ lastRunTexts NOTIFY lastRunChanged)
    /// Whether the page is on screen: only then do the last-run texts follow the clock.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    struct TaskState {
        std::string id;
        std::string title;
        RiskLevel risk = RiskLevel::low;
        bool needsAdmin = false;
        std::string principle;
        std::string expected;
        std::optional<OptimizationInspection> inspection;
    };
    struct MemoryFreePhase {
        enum class Kind { idle, running, done, failed };
        Kind kind = Kind::idle;
        std::int64_t freed = 0;
        std::string message;
    };
    /// The outcome of one memory-freeing attempt: the bytes it freed, or a text saying why it could not.
    struct ReleaseOutcome {
        std::optional<std::uint64_t> freedBytes;
        std::string failure;
    };
    using Measurement = std::function<std::uint64_t()>;
    /// Why no memory release can run on this system; empty where one can.
    using ReleaseUnavailable = std::function<std::string()>;
    /// Frees memory: measures before, works, measures after; the outcome arrives on the GUI thread.
    using MemoryRelease =
        std::function<void(Measurement before, Measurement after, std::function<void(ReleaseOutcome)> completion)>;

    static constexpr double phaseResetSeconds = 6;

    /// Runs and memory releases are journaled to `journal`; without one (or without settings) the model
    /// throws std::logic_error.
    OptimizeViewModel(std::shared_ptr<const MaintenanceEnvironment> environment,
                      std::shared_ptr<TimerClock> clock, MemoryRelease release,
                      std::shared_ptr<SettingsStore> settings, std::shared_ptr<OperationJournal> journal,
                      QObject* parent);
    /// Waits for the task in progress (a tool ends at its time limit at the latest); queued work is dropped.
    ~OptimizeViewModel() override;
    /// Quitting: queued work is dropped and the task in progress finishes; a run stopped this way is
    /// journaled with what it did.
    void endWork() override;

    /// The page came on screen: a new selection, no results (unless a run is still going), a fresh
    /// inspection and fresh memory figures.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void inspectAll();
    /// Runs the selected tasks in catalogue order, never one listed apart as not available; ignored while
    /// running.
    Q_INVOKABLE void runSelected();
    /// A task listed apart as not available is never selected.
    Q_INVOKABLE void select(const QString& id, bool on);
    Q_INVOKABLE bool isSelected(const QString& id) const;
    Q_INVOKABLE void selectAllApplicable();
    Q_INVOKABLE void deselectAll();
    Q_INVOKABLE void refreshMemory();
    Q_INVOKABLE void freeMemoryNow();

    const std::vector<TaskState>& tasks() const { return tasks_; }
    std::vector<TaskState> tasks(OptimizePageRules::Group group) const;
    const std::vector<OptimizationResult>& results() const { return results_; }
    const std::set<std::string>& selected() const { return selected_; }
    const std::map<std::string, Date>& lastRunByTask() const { return lastRunByTask_; }
    const MemoryFreePhase& memoryFreePhase() const { return phase_; }
    std::int64_t memoryUsed() const { return memoryUsed_; }
    std::int64_t memoryTotal() const { return memoryTotal_; }
    std::optional<int> memoryPressure() const { return memoryPressure_; }
    void seedMemory(std::int64_t total, std::int64_t used, std::optional<int> pressure);
    /// Where the model learns whether a release can run here; without it one can.
    void setReleaseUnavailable(ReleaseUnavailable unavailable);
    bool shown() const { return lastRunTicker_.shown(); }
    void setShown(bool shown);
    /// Whether a timer waits to refresh the last-run texts.
    bool lastRunTicking() const { return lastRunTicker_.waiting(); }

    std::map<std::string, Date> loadLastRunTimestamps() const;
    void saveLastRunTimestamp(const std::string& id, Date date) const;

    /// Blocks until the worker has nothing left to do; then the queued GUI-thread deliveries are pending.
    void waitForWorker();

    QVariantList groups() const;
    QVariantList unavailableTasks() const;
    int taskCount() const { return static_cast<int>(tasks_.size()); }
    bool inspecting() const { return inspecting_; }
    QString statusText() const;
    bool running() const { return running_; }
    QVariantList resultRows() const;
    int selectedCount() const { return static_cast<int>(selected_.size()); }
    QString selectionCountText() const;
    bool canRun() const { return !running_ && !selected_.empty(); }
    QString percentText() const;
    double usedFraction() const;
    QString pressureLabel() const;
    QString pressureColor() const;
    QString usedText() const;
    QString availableText() const;
    QString memoryPhase() const;
    QString memoryPhaseText() const;
    QString memoryPhaseDetail() const;
    bool canFreeMemory() const;
    QString freeMemoryUnavailableText() const;
    QVariantMap lastRunTexts() const;

signals:
    void tasksChanged();
    void inspectingChanged();
    void runningChanged();
    void resultsChanged();
    void selectionChanged();
    void runStateChanged();
    void memoryChanged();
    void memoryPhaseChanged();
    void lastRunChanged();
    void shownChanged();

private:
    void post(std::function<void(std::stop_token)> job);
    void workerLoop(std::stop_token stop);
    void setPhase(MemoryFreePhase phase);
    /// Whether the inspected task `id` is listed apart as not available here.
    bool notAvailable(const std::string& id) const;
    void finishRun(std::vector<OptimizationResult> results);

    std::shared_ptr<const MaintenanceEnvironment> environment_;
    std::shared_ptr<TimerClock> clock_;
    MemoryRelease release_;
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<OperationJournal> journal_;
    std::shared_ptr<const OptimizationTaskRegistry> registry_;

    std::vector<TaskState> tasks_;
    std::vector<OptimizationResult> results_;
    std::set<std::string> selected_;
    std::map<std::string, Date> lastRunByTask_;
    bool inspecting_ = false;
    bool running_ = false;
    std::uint64_t inspectionGeneration_ = 0;

    std::optional<int> memoryPressure_; ///< none: the system reports no pressure
    std::int64_t memoryUsed_ = 0;
    std::int64_t memoryTotal_ = 0;
    std::int64_t freeMemory_ = 0;
    MemoryFreePhase phase_;
    std::uint64_t phaseSerial_ = 0;
    std::unique_ptr<TimerClock::Timer> phaseReset_;
    ReleaseUnavailable unavailable_;
    RelativeTimeTicker lastRunTicker_;

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void(std::stop_token)>> jobs_;
    bool busy_ = false;
    std::jthread worker_;
};

} // namespace nerul

namespace nerul {

/// Installs the maintenance tasks' view of this machine (its tools, folders, Trash, applications and memory
/// figures), the clock, the settings and the journal the optimize page's models are made with: the
/// application's, at start-up.
void setOptimizeEnvironment(std::shared_ptr<const MaintenanceEnvironment> environment,
                            std::shared_ptr<TimerClock> clock, std::shared_ptr<SettingsStore> settings,
                            std::shared_ptr<OperationJournal> journal);

class MemoryReleaser;

/// Memory freeing through `releaser`, one purge per press without the memory page's cooldown: its outcome
/// as the view model takes it (the bytes freed, or why none were).
OptimizeViewModel::MemoryRelease releaseThrough(MemoryReleaser& releaser);
/// Why `releaser` cannot free memory on this system (no purge tool: administrator rights would be
/// needed); empty where it can.
OptimizeViewModel::ReleaseUnavailable unavailableThrough(const MemoryReleaser& releaser);

/// The optimize view model on the installed environment, releasing memory through the process's releaser.
/// Throws std::logic_error while none is installed.
OptimizeViewModel* makeOptimizeViewModel(QObject* parent);

} // namespace nerul
