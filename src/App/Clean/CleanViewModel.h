#pragma once
// The clean page's view model: one shared instance for the life of the process (`AppModel::sharedCleanVM()`),
// the only code that drives the cleaning engine for that page.
//
// A scan is consumed on a worker thread; each event is handed to the GUI thread with a queued call that
// carries the scan's generation, so events of a scan that was stopped or restarted are dropped. Fast events
// (finds, paths, log lines) land in private buffers that are copied to the published values at most every
// 0.1 s of uptime; rule changes and the end of a scan publish at once. An execution runs on its own worker
// thread and reports its progress and its result the same way. GUI thread only.

#include "App/Shell/AppServices.h"
#include "App/Clean/CleanPageRules.h"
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
    Q_PROPERTY(QString confirmSubtitle READ confirmSubtitleText NOTIFY selectionChanged)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
    // The execution and its result.
    Q_PROPERTY(double executeProgress READ executeProgress NOTIFY executeChanged)
    Q_PROPERTY(QString executePercentText READ executePercentText NOTIFY executeChanged)
    Q_PROPERTY(QString executeCounterText READ executeCounterText NOTIFY executeChanged)
    /// {hasResult, freedText, removed, skipped, failed, changed, groups: [{kind, titleKey, symbol, count,
    /// entries: [{label, reason}], more}]}.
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

    struct RecentFind {
        std::string name;
        std::int64_t size = 0;
        std::string rule; ///< the rule's title
        friend bool operator==(const RecentFind&, const RecentFind&) = default;
    };

    /// What the view model needs of the cleaning engine.
    class Engine {
    public:
        virtual ~Engine() = default;
        virtual int ruleCount() const = 0;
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

    const std::string& phaseText() const { return phaseText_; }
    QString phaseTextQ() const { return QString::fromStdString(phaseText_); }
    int itemsFound() const { return itemsFound_; }
    std::int64_t bytesFound() const { return bytesFound_; }
    QString bytesFoundText() const;
    int completedRules() const { return completedRules_; }
    int totalRules() const { return totalRules_; }
    double ruleFraction() const;
    QString rulePercentText() const;
    QString ruleProgressText() const;
    const std::string& currentScanPath() const { return currentScanPath_; }
    QString currentScanPathQ() const { return QString::fromStdString(currentScanPath_); }
    const std::vector<RecentFind>& recentFinds() const { return recentFinds_; }
    QVariantList recentFindRows() const;
    const std::vector<std::string>& logLines() const { return logLines_; }
    /// Events of the current scan handled so far (events of stopped or restarted scans are not counted).
    std::uint64_t eventsHandled() const { return eventsHandled_; }
    QStringList logLinesQ() const;
    bool isPaused() const { return isPaused_; }

    // Result and selection.
    const std::optional<CleanScanResult>& scanResult() const { return scanResult_; }
    /// The selected items' identifiers (built on each call: for inspection, not for per-row reads).
    std::unordered_set<Uuid> selection() const;
    bool isSelected(const Uuid& id) const;
    /// Selects exactly the given items of the current result; identifiers it does not hold are ignored.
    void setSelection(const std::unordered_set<Uuid>& selection);
    /// The selected items, in candidate order.
    std::vector<FileItem> selectedItems() const;
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void deselectAll() { setSelection({}); }
    void toggle(const FileItem& item);
    Q_INVOKABLE void toggleItem(const QString& itemID);
    /// The row checkbox of a candidate: every item of it selected (true) or cleared (false).
    Q_INVOKABLE void setCandidateSelected(int row, bool selected);
    QAbstractListModel* candidates() const;
    bool hasScanResult() const { return scanResult_.has_value(); }
    QString resultsStatusText() const;
    int selectedCount() const;
    /// How many items of the candidate at `row` are selected.
    int selectedInCandidate(int row) const;
    /// How many files the items of the candidate at `row` hold together.
    std::int64_t filesInCandidate(int row) const;
    QString selectedBytesText() const;
    QString selectionSummaryText() const;
    QString selectionRiskText() const;
    QString confirmSubtitleText() const;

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
    void scheduleBufferFlush();
    void flushUIBuffer();
    void applyExecuteProgress(int done, int total);
    void finishExecution(const std::vector<FileItem>& submitted, Expected<CleanResult, AppError> result);
    void setScanResult(std::optional<CleanScanResult> result);
    void emitTexts();

    /// What the page shows of the selection, worked out once per change of the selection or result.
    struct SelectionFigures {
        int count = 0;
        std::int64_t bytes = 0;
        int costlyCount = 0;                         ///< selected items of the expensive tier
        std::vector<int> perCandidate;               ///< selected items per candidate, in candidate order
        std::vector<std::int64_t> filesPerCandidate; ///< files of all items per candidate
    };
    const SelectionFigures& selectionFigures() const;
    /// The selection changed in place: figures are worked out again and views told once.
    void selectionEdited();

    Environment env_;
    CleanCandidateListModel* candidates_ = nullptr;
    ObserverRegistration languageObserver_;

    UIState state_;
    std::string phaseText_;
    int itemsFound_ = 0;
    std::int64_t bytesFound_ = 0;
    std::optional<CleanScanResult> scanResult_;
    // The selection as one flag per item, aligned with the result's candidates and items: checking a
    // candidate of 100,000 items writes flags instead of hashing identifiers.
    std::vector<std::vector<std::uint8_t>> selected_;
    struct ItemPlace {
        std::uint32_t candidate = 0;
        std::uint32_t item = 0;
    };
    /// Where each item sits in the result, built on the first look-up by identifier.
    mutable std::unordered_map<Uuid, ItemPlace> places_;
    const ItemPlace* placeOf(const Uuid& id) const;
    void clearSelectionFlags();
    mutable std::optional<SelectionFigures> selectionFigures_;
    std::optional<CleanResult> cleanResult_;
    std::optional<std::string> errorMessage_;
    std::optional<CleanCandidate> detailCandidate_;
    std::vector<std::string> logLines_;
    int totalRules_ = 0;
    int completedRules_ = 0;
    bool isPaused_ = false;
    std::string currentScanPath_;
    std::vector<RecentFind> recentFinds_;
    double executeProgress_ = 0;
    int executeDone_ = 0;
    int executeTotal_ = 0;

    std::unique_ptr<ScanRun> scan_;
    std::uint64_t generation_ = 0;
    std::uint64_t eventsHandled_ = 0;
    std::unique_ptr<TimerClock::Timer> progressDelay_;
    std::unique_ptr<TimerClock::Timer> pendingFlush_;
    RelativeTimeTicker lastScanTicker_;
    int bufferedItemsFound_ = 0;
    std::int64_t bufferedBytesFound_ = 0;
    std::string bufferedScanPath_;
    std::vector<RecentFind> bufferedRecentFinds_;
    std::vector<std::string> bufferedLogLines_;
    double lastUIFlushTime_ = 0;

    int openExecutions_ = 0;
    std::vector<std::unique_ptr<Worker>> workers_;
};

} // namespace nerul
