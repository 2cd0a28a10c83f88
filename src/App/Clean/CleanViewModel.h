#pragma once
// The clean page's view model: one shared instance for the life of the process (`AppModel::sharedCleanVM()`),
// the only code that drives the cleaning engine for that page.
//
// A scan is consumed on a worker thread; each event is handed to the GUI thread with a queued call that
// carries the scan's generation, so events of a scan that was stopped or restarted are dropped, and fed
// to the scan feed, which publishes what the page shows of it. The selection over the result is its own
// object. An execution runs on its own worker thread and reports its progress and its result the same way.
// GUI thread only.

#include "App/Shell/BackgroundWork.h"
#include "App/Clean/CleanPageRules.h"
#include "App/Clean/CleanScanFeed.h"
#include "App/Clean/CleanSelection.h"
#include "App/Design/RelativeTimeTicker.h"
#include "App/Shell/TimerClock.h"
#include "Cleaning/CleanEngine.h"
#include "Cleaning/CleanModels.h"
#include "Core/AppError.h"
#include "Core/EventStream.h"
#include "Core/Expected.h"
#include "Core/NotificationCenter.h"

#include <QAbstractListModel>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nerul {

class CleanCandidateListModel;
class SettingsStore;
class TaskActivityCenter;

class CleanViewModel : public QObject, public BackgroundWork {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The clean page binds to AppModel.sharedCleanVM.")
    /// "idle", "scanning", "results", "executing", "done", "cancelled" or "error".
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool showProgress READ showProgress NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY stateChanged)
    // The running scan, as of the last flush.
    Q_PROPERTY(QString phaseText READ phaseTextQ NOTIFY scanChanged)
    Q_PROPERTY(int itemsFound READ itemsFound NOTIFY scanChanged)
    Q_PROPERTY(QString bytesFoundText READ bytesFoundText NOTIFY scanChanged)
    Q_PROPERTY(int completedRules READ completedRules NOTIFY scanChanged)
    Q_PROPERTY(int totalRules READ totalRules NOTIFY scanChanged)
    Q_PROPERTY(double ruleFraction READ ruleFraction NOTIFY scanChanged)
    Q_PROPERTY(QString rulePercentText READ rulePercentText NOTIFY scanChanged)
    Q_PROPERTY(QString ruleProgressText READ ruleProgressText NOTIFY scanChanged)
    Q_PROPERTY(QString currentScanPath READ currentScanPathQ NOTIFY scanChanged)
    /// The last three finds, oldest first: {name, sizeText, opacity}.
    Q_PROPERTY(QVariantList recentFindRows READ recentFindRows NOTIFY scanChanged)
    Q_PROPERTY(QStringList logLines READ logLinesQ NOTIFY logLinesChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY pausedChanged)
    // The scan result and the selection.
    Q_PROPERTY(QAbstractListModel* candidates READ candidates CONSTANT)
    Q_PROPERTY(bool hasScanResult READ hasScanResult NOTIFY resultChanged)
    Q_PROPERTY(QString resultsStatus READ resultsStatusText NOTIFY resultChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedBytesText READ selectedBytesText NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionSummary READ selectionSummaryText NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionRiskText READ selectionRiskText NOTIFY selectionChanged)
    /// The confirmation's subtitle for a move to the Trash, and for a permanent deletion.
    Q_PROPERTY(QString confirmSubtitle READ confirmSubtitleText NOTIFY selectionChanged)
    Q_PROPERTY(QString confirmSubtitlePermanent READ confirmSubtitlePermanentText NOTIFY selectionChanged)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
    // The execution and its result.
    Q_PROPERTY(double executeProgress READ executeProgress NOTIFY executeChanged)
    Q_PROPERTY(QString executePercentText READ executePercentText NOTIFY executeChanged)
    Q_PROPERTY(QString executeCounterText READ executeCounterText NOTIFY executeChanged)
    /// {hasResult, freedText, sizeCaption, removed, skipped, failed, changed, groups: [{kind, titleKey,
    /// symbol, count, entries: [{label, reason}], more}], notices: [text]}.
    Q_PROPERTY(QVariantMap outcome READ outcome NOTIFY cleanResultChanged)
    // The last scan, for the idle view.
    Q_PROPERTY(QString heroStatus READ heroStatusText NOTIFY lastScanChanged)
    Q_PROPERTY(QString idleLine READ idleLineText NOTIFY lastScanChanged)
    /// Whether the last scan's age is on screen: while it is, the texts follow the clock.
    Q_PROPERTY(bool lastScanShown READ lastScanShown WRITE setLastScanShown NOTIFY lastScanShownChanged)

public:
    struct UIState {
        enum class Kind { idle, scanning, results, executing, done, cancelled, error };
        Kind kind = Kind::idle;
        bool showProgress = false; ///< scanning only
        std::string message;       ///< error only
        friend bool operator==(const UIState&, const UIState&) = default;

        static UIState idle() { return {}; }
        static UIState scanning(bool showProgress) { return {Kind::scanning, showProgress, {}}; }
        static UIState results() { return {Kind::results, false, {}}; }
        static UIState executing() { return {Kind::executing, false, {}}; }
        static UIState done() { return {Kind::done, false, {}}; }
        static UIState cancelled() { return {Kind::cancelled, false, {}}; }
        static UIState error(std::string message) { return {Kind::error, false, std::move(message)}; }
    };

    using RecentFind = CleanScanFeed::RecentFind;

    /// What the view model needs of the cleaning engine.
    class Engine {
    public:
        virtual ~Engine() = default;
        virtual int ruleCount() const = 0;
        /// What the rule `id` does, as its description reads on the engine's home; the table's text unless
        /// the engine says otherwise.
        virtual std::string ruleDescription(const std::string& id) const;
        virtual void setPaused(bool paused) = 0;
        virtual EventStream<ScanEvent> scan() = 0;
        /// Called on a worker thread; `progress` is called on that thread too.
        virtual Expected<CleanResult, AppError> execute(const std::vector<FileItem>& selection,
                                                        DeletionMode mode, CleanEngine::Progress progress,
                                                        std::stop_token stop) = 0;

        /// The cleaning engine itself.
        static std::shared_ptr<Engine> of(std::shared_ptr<CleanEngine> engine);
    };

    struct Environment {
        std::shared_ptr<Engine> engine;
        std::shared_ptr<TimerClock> clock;
        /// Where "lastScanAt" and "lastScanBytes" live.
        std::shared_ptr<SettingsStore> settings;
        TaskActivityCenter* activity = nullptr;
        /// Takes each finished execution's result (the application state's `recordClean`).
        std::function<void(const CleanResult&)> recordClean;
    };

    /// The environment models take what theirs lacks from: the application's (a cleaning engine with the
    /// catalogue's rules around the user's home, the system clock, the standard settings store, the shared
    /// task activity and application state), installed at start-up.
    static void setEnvironment(Environment env);

    /// Built with the installed environment.
    explicit CleanViewModel(QObject* parent = nullptr);
    /// Empty members of `env` are filled from the installed environment; without one, the settings store,
    /// task activity and application state are the process's own, and a model lacking its engine or clock
    /// throws std::logic_error.
    explicit CleanViewModel(Environment env, QObject* parent = nullptr);
    ~CleanViewModel() override;

    // State.
    const UIState& state() const { return state_; }
    /// The page's own transitions: "Done" in the done view and a completed restore.
    Q_INVOKABLE void showResultsOrIdle();
    QString stateName() const;
    bool showProgress() const { return state_.showProgress; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    QString errorText() const { return QString::fromStdString(errorMessage_.value_or(std::string())); }

    // Scan.
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void pauseScan();
    Q_INVOKABLE void resumeScan();
    Q_INVOKABLE void cancelScan();

    const std::string& phaseText() const { return feed_->phaseText(); }
    QString phaseTextQ() const { return QString::fromStdString(phaseText()); }
    int itemsFound() const { return feed_->itemsFound(); }
    std::int64_t bytesFound() const { return feed_->bytesFound(); }
    QString bytesFoundText() const;
    int completedRules() const { return feed_->completedRules(); }
    int totalRules() const { return feed_->totalRules(); }
    double ruleFraction() const;
    QString rulePercentText() const;
    QString ruleProgressText() const;
    const std::string& currentScanPath() const { return feed_->currentScanPath(); }
    QString currentScanPathQ() const { return QString::fromStdString(currentScanPath()); }
    const std::vector<RecentFind>& recentFinds() const { return feed_->recentFinds(); }
    QVariantList recentFindRows() const;
    const std::vector<std::string>& logLines() const { return feed_->logLines(); }
    /// Events of the current scan handled so far (events of stopped or restarted scans are not counted).
    std::uint64_t eventsHandled() const { return eventsHandled_; }
    QStringList logLinesQ() const;
    bool isPaused() const { return isPaused_; }

    // Result and selection.
    const std::optional<CleanScanResult>& scanResult() const { return scanResult_; }
    /// A candidate's description: what its rule does on this home, in the interface language of now.
    std::string ruleDescription(const std::string& ruleID) const {
        return env_.engine->ruleDescription(ruleID);
    }
    /// The same for QML; the language argument only makes a binding read it again when it changes.
    Q_INVOKABLE QString ruleDescriptionText(const QString& ruleID,
                                            const QString& languageDependency = {}) const;
    /// The selected items' identifiers (built on each call: for inspection, not for per-row reads).
    std::unordered_set<Uuid> selection() const { return selection_.ids(); }
    bool isSelected(const Uuid& id) const { return selection_.isSelected(id); }
    /// Selects exactly the given items of the current result; identifiers it does not hold are ignored.
    void setSelection(const std::unordered_set<Uuid>& selection);
    /// The selected items, in candidate order.
    std::vector<FileItem> selectedItems() const { return selection_.items(); }
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void deselectAll() { setSelection({}); }
    void toggle(const FileItem& item);
    Q_INVOKABLE void toggleItem(const QString& itemID);
    /// The row checkbox of a candidate: every item of it selected (true) or cleared (false).
    Q_INVOKABLE void setCandidateSelected(int row, bool selected);
    QAbstractListModel* candidates() const;
    bool hasScanResult() const { return scanResult_.has_value(); }
    QString resultsStatusText() const;
    int selectedCount() const { return selection_.figures().count; }
    /// How many items of the candidate at `row` are selected.
    int selectedInCandidate(int row) const { return selection_.selectedInCandidate(row); }
    /// How many files the items of the candidate at `row` hold together.
    std::int64_t filesInCandidate(int row) const { return selection_.filesInCandidate(row); }
    QString selectedBytesText() const;
    QString selectionSummaryText() const;
    QString selectionRiskText() const;
    QString confirmSubtitleText() const;
    QString confirmSubtitlePermanentText() const;

    // Detail sheet.
    const std::optional<CleanCandidate>& detailCandidate() const { return detailCandidate_; }
    bool hasDetail() const { return detailCandidate_.has_value(); }
    Q_INVOKABLE void openDetail(int row);
    Q_INVOKABLE void closeDetail();

    // Execution.
    void confirmAndExecute(DeletionMode mode);
    /// "trash" or "permanent"; any other text does nothing.
    Q_INVOKABLE void confirmAndExecute(const QString& mode);
    const std::optional<CleanResult>& cleanResult() const { return cleanResult_; }
    double executeProgress() const { return executeProgress_; }
    int executeDone() const { return executeDone_; }
    int executeTotal() const { return executeTotal_; }
    QString executePercentText() const;
    QString executeCounterText() const;
    QVariantMap outcome() const;

    // Last scan.
    std::optional<CleanPageRules::LastScan> lastScanDisplay() const;
    QString heroStatusText() const;
    QString idleLineText() const;
    bool lastScanShown() const { return lastScanTicker_.shown(); }
    void setLastScanShown(bool shown);
    /// Whether a timer waits to refresh the last scan's age.
    bool lastScanTicking() const { return lastScanTicker_.waiting(); }

    /// Cancels a running scan and execution and waits for both threads to end. The engine journals the
    /// cancelled execution before this returns; its result and history record arrive as queued calls on
    /// the GUI thread.
    void endWork() override;

signals:
    void stateChanged();
    void scanChanged();
    void logLinesChanged();
    void pausedChanged();
    void resultChanged();
    void selectionChanged();
    void detailChanged();
    void executeChanged();
    void cleanResultChanged();
    void lastScanChanged();
    void lastScanShownChanged();

private:
    struct ScanRun;
    struct Worker;

    void setState(UIState state);
    void cancelTasks();
    void retireScan();
    void reapWorkers(bool all);
    void handle(std::uint64_t generation, const ScanEvent& event);
    void scanEnded(std::uint64_t generation);
    void applyExecuteProgress(int done, int total);
    void finishExecution(const std::vector<FileItem>& submitted, Expected<CleanResult, AppError> result);
    void setScanResult(std::optional<CleanScanResult> result);
    void emitTexts();
    /// The selection changed in place: views are told once.
    void selectionEdited();

    Environment env_;
    CleanCandidateListModel* candidates_ = nullptr;
    ObserverRegistration languageObserver_;

    UIState state_;
    std::unique_ptr<CleanScanFeed> feed_;
    std::optional<CleanScanResult> scanResult_;
    CleanSelection selection_;
    std::optional<CleanResult> cleanResult_;
    /// The mode of the last execution started.
    DeletionMode executeMode_ = DeletionMode::trash;
    std::optional<std::string> errorMessage_;
    std::optional<CleanCandidate> detailCandidate_;
    bool isPaused_ = false;
    double executeProgress_ = 0;
    int executeDone_ = 0;
    int executeTotal_ = 0;

    std::unique_ptr<ScanRun> scan_;
    std::uint64_t generation_ = 0;
    std::uint64_t eventsHandled_ = 0;
    std::unique_ptr<TimerClock::Timer> progressDelay_;
    RelativeTimeTicker lastScanTicker_;

    int openExecutions_ = 0;
    std::vector<std::unique_ptr<Worker>> workers_;
};

} // namespace nerul
