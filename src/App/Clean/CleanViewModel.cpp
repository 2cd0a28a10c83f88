/*
 * Takes the clean page from scan through selection to deletion and turns each step into signals
 * and texts. A scan's events travel from its stream over a consumer thread to handle on the GUI
 * thread, which fills the throttled feed and, at completion, stores the result and lays the
 * selection over it. A deletion runs on a worker thread, posts its progress and outcome back to
 * the GUI thread, and the result is then pruned. A generation number separates the current scan's
 * events from late ones of a retired scan, and the destructor joins the threads before the object
 * goes.
 */
#include "App/Clean/CleanViewModel.h"

#include "App/Shell/StreamForwarding.h"

#include "App/Shell/AppState.h"
#include "App/Clean/CleanCandidateListModel.h"
#include "App/Shell/Page.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Design/ViewRules.h"
#include "App/Design/QtText.h"
#include "Core/FSUtil.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/SettingsKeys.h"
#include "Core/TextFormat.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <optional>
#include <stdexcept>

namespace nerul {

namespace {

constexpr double progressDelay = 0.3;
constexpr std::size_t shownRecentFinds = 3;
constexpr std::size_t outcomeLines = 4;

// Passes the page's calls on to the real engine. It shares ownership, so the engine lives as long
// as any thread that still holds the adapter.
class EngineAdapter final : public CleanViewModel::Engine {
public:
    explicit EngineAdapter(std::shared_ptr<CleanEngine> engine) : engine_(std::move(engine)) {}
    int ruleCount() const override { return static_cast<int>(engine_->registry().rules().size()); }
    std::string ruleDescription(const std::string& id) const override { return engine_->ruleDescription(id); }
    void setPaused(bool paused) override { engine_->setPaused(paused); }
    EventStream<ScanEvent> scan() override { return engine_->scan(); }
    Expected<CleanResult, AppError> execute(const std::vector<FileItem>& selection, DeletionMode mode,
                                            CleanEngine::Progress progress, std::stop_token stop) override {
        return engine_->execute(selection, mode, std::move(progress), std::move(stop));
    }

private:
    std::shared_ptr<CleanEngine> engine_;
};

} // namespace

// One scan: its stream, the thread that hands its events to the GUI thread, and whether its task is still
// counted for the clean page.
struct CleanViewModel::ScanRun {
    // Compared with the number each event carries, to drop events of a scan that is no longer
    // current.
    std::uint64_t generation = 0;
    std::shared_ptr<EventStream<ScanEvent>> stream;
    std::jthread consumer;
    bool activityOpen = true;
};

// A thread the view model must join before it goes: an execution, or the closing of a retired scan.
struct CleanViewModel::Worker {
    // Set by the thread as its last step and read by reapWorkers. It is shared so that the thread
    // holds its own reference and never touches the Worker itself.
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread;
};

std::string CleanViewModel::Engine::ruleDescription(const std::string& id) const {
    return L10n::tr("rule." + id + ".desc");
}

std::shared_ptr<CleanViewModel::Engine> CleanViewModel::Engine::of(std::shared_ptr<CleanEngine> engine) {
    return std::make_shared<EngineAdapter>(std::move(engine));
}

namespace {
// A static inside the function is made on first use, so it is ready however early another static
// asks for it. It stays empty until setEnvironment is called.
std::optional<CleanViewModel::Environment>& installedEnvironment() {
    static std::optional<CleanViewModel::Environment> env;
    return env;
}

// Fields given by the caller win and the installed environment fills only the gaps. Engine, clock
// and settings have no other source, so a gap there throws; a missing activity center or
// recordClean gets its default in the constructor.
CleanViewModel::Environment completed(CleanViewModel::Environment env) {
    if (const auto& s = installedEnvironment()) {
        if (!env.engine) env.engine = s->engine;
        if (!env.clock) env.clock = s->clock;
        if (!env.settings) env.settings = s->settings;
        if (!env.activity) env.activity = s->activity;
        if (!env.recordClean) env.recordClean = s->recordClean;
    }
    if (!env.engine || !env.clock || !env.settings)
        throw std::logic_error(
            "CleanViewModel made without its engine, clock or settings store and no environment installed");
    return env;
}
} // namespace

// Counts for view models made afterwards, since the constructor is what reads it.
void CleanViewModel::setEnvironment(Environment env) {
    installedEnvironment() = std::move(env);
}

CleanViewModel::CleanViewModel(QObject* parent) : CleanViewModel(Environment{}, parent) {}

CleanViewModel::CleanViewModel(Environment env, QObject* parent)
    : QObject(parent), env_(completed(std::move(env))),
      lastScanTicker_(
          env_.clock,
          [this] {
              const auto last = lastScanDisplay();
              return last ? std::vector<Date>{last->date} : std::vector<Date>{};
          },
          [this] { emit lastScanChanged(); }) {
    // The ticker's own callback emits this signal too, so a tick and a newly stored scan both lead
    // to a schedule based on the current date.
    connect(this, &CleanViewModel::lastScanChanged, this, [this] { lastScanTicker_.reschedule(); });
    // The shared objects are the last resort, used only when neither the caller nor the installed
    // environment named one.
    if (!env_.activity) env_.activity = &TaskActivityCenter::shared();
    if (!env_.recordClean)
        env_.recordClean = [](const CleanResult& result) { AppState::shared().recordClean(result); };
    // Runs on each publication of the feed, so the page hears of fast events at the feed's pace
    // and not once per event.
    feed_ = std::make_unique<CleanScanFeed>(env_.clock, [this] {
        emit scanChanged();
        emit logLinesChanged();
    });
    candidates_ = new CleanCandidateListModel(*this, this);
    auto& center = NotificationCenter::shared();
    languageObserver_ = ObserverRegistration(
        center, center.addObserver(Notifications::languageChanged,
                                   [self = QPointer<CleanViewModel>(this)](const Notification&) {
                                       if (self) self->emitTexts();
                                   }));
}

// The language observer goes first, so no notification can ask for texts while the rest is being
// taken down.
CleanViewModel::~CleanViewModel() {
    languageObserver_ = {};
    endWork();
    // An execution ends its activity in finishExecution, a queued call that is no longer delivered
    // once this object is gone. The activities still open are therefore ended here, one per
    // execution begun.
    for (int i = 0; i < openExecutions_; ++i)
        env_.activity->end(Page::clean);
    openExecutions_ = 0;
}

// The order matters: retireScan adds a worker that closes the scan, and reapWorkers has to come
// after it to join that one as well.
void CleanViewModel::endWork() {
    progressDelay_.reset();
    feed_->stopFlushing();
    retireScan();
    reapWorkers(true);
}

// State.

void CleanViewModel::setState(UIState state) {
    // Setting the state it already has emits nothing, so callers need not check first.
    if (state == state_) return;
    state_ = std::move(state);
    emit stateChanged();
}

QString CleanViewModel::stateName() const {
    switch (state_.kind) {
    case UIState::Kind::idle:
        return QStringLiteral("idle");
    case UIState::Kind::scanning:
        return QStringLiteral("scanning");
    case UIState::Kind::results:
        return QStringLiteral("results");
    case UIState::Kind::executing:
        return QStringLiteral("executing");
    case UIState::Kind::done:
        return QStringLiteral("done");
    case UIState::Kind::cancelled:
        return QStringLiteral("cancelled");
    case UIState::Kind::error:
        return QStringLiteral("error");
    }
    // The switch has no default, which lets the compiler warn about a kind that is added without a
    // name.
    return {};
}

QString CleanViewModel::ruleDescriptionText(const QString& ruleID, const QString&) const {
    return QString::fromStdString(ruleDescription(ruleID.toStdString()));
}

void CleanViewModel::showResultsOrIdle() {
    setState(scanResult_ ? UIState::results() : UIState::idle());
}

// Scan.

void CleanViewModel::cancelTasks() {
    // The state is left as it is; startScan, which calls this, sets the next one.
    retireScan();
    progressDelay_.reset();
    feed_->stopFlushing();
}

// Takes the scan out of scan_ right away, so handle and scanEnded ignore whatever it still has
// queued. With no scan it does nothing, which makes repeated calls harmless and ends the activity
// once per scan.
void CleanViewModel::retireScan() {
    if (!scan_) return;
    if (scan_->activityOpen) env_.activity->end(Page::clean);
    // Ending the stream waits for the engine's rule in progress to notice; that wait happens off the GUI
    // thread.
    std::shared_ptr<ScanRun> run(std::move(scan_));
    auto worker = std::make_unique<Worker>();
    worker->thread = std::jthread([run, finished = worker->finished] {
        // Cancelling has to come before the join, because the consumer runs until its stream ends
        // and the join would otherwise wait for the whole scan.
        run->stream->cancel();
        // Joining a thread that isn't joinable throws.
        if (run->consumer.joinable()) run->consumer.join();
        finished->store(true);
    });
    workers_.push_back(std::move(worker));
}

// Without `all`, only threads that have finished are removed, so the GUI thread hardly waits. With
// `all`, it blocks until each worker is done.
void CleanViewModel::reapWorkers(bool all) {
    if (all) {
        // Every worker is asked to stop before the first join, so they wind down side by side and
        // not one after another. Only executions look at the request; a closing worker takes no
        // stop token and simply runs to its end.
        for (auto& w : workers_)
            w->thread.request_stop();
        workers_.clear(); // joins
        return;
    }
    std::erase_if(workers_, [](const std::unique_ptr<Worker>& w) { return w->finished->load(); });
}

// Retires the scan before, returns every field to its start and then sets the new scan going. The
// old scan's activity is ended in cancelTasks before the new one begins, so the page's count stays
// balanced.
void CleanViewModel::startScan() {
    cancelTasks();
    reapWorkers(false);

    setScanResult(std::nullopt);
    cleanResult_.reset();
    feed_->start(env_.engine->ruleCount());
    isPaused_ = false;
    executeProgress_ = 0;
    executeDone_ = 0;
    executeTotal_ = 0;
    eventsHandled_ = 0;

    // Sent once all the fields above are reset, so a slot that reads several of them sees no mix
    // of old and new values.
    emit scanChanged();
    emit logLinesChanged();
    emit pausedChanged();
    emit selectionChanged();
    candidates_->selectionChanged();
    emit executeChanged();
    emit cleanResultChanged();

    setState(UIState::scanning(false));
    env_.activity->begin(Page::clean);

    // The state becomes scanning(true) only after 0.3 s, so a scan that ends in 0.2 s never gets
    // there. Completion doesn't drop this timer, and the check on the kind keeps it from putting a
    // finished page back into scanning.
    progressDelay_ = env_.clock->after(progressDelay, [this] {
        if (state_.kind == UIState::Kind::scanning) setState(UIState::scanning(true));
    });

    // cancelScan doesn't lift a pause, so one left from the previous scan is lifted here before
    // the stream is opened.
    env_.engine->setPaused(false);
    auto run = std::make_unique<ScanRun>();
    // The number goes up with every scan, so events still queued under 3 no longer match once scan
    // 4 is current.
    run->generation = ++generation_;
    run->stream = std::make_shared<EventStream<ScanEvent>>(env_.engine->scan());
    // The consumer is joined before this object goes (by the closing worker, which the destructor joins),
    // so posting to `this` is safe; the QPointer drops events that arrive while it is being destroyed.
    run->consumer = forwardStream(this, run->stream, run->generation, &CleanViewModel::handle,
                                  &CleanViewModel::scanEnded);
    // The consumer may already be running, but its events are handled on the GUI thread, which is
    // still in this method. They therefore find scan_ set.
    scan_ = std::move(run);
}

// The stream has run dry. The final event has already set the state in handle, so what remains is
// to publish the buffers and let retireScan end the activity and close the thread.
void CleanViewModel::scanEnded(std::uint64_t generation) {
    if (!scan_ || scan_->generation != generation) return;
    feed_->flush();
    retireScan();
}

void CleanViewModel::handle(std::uint64_t generation, const ScanEvent& event) {
    if (!scan_ || scan_->generation != generation) return;
    ++eventsHandled_;
    // The branch is chosen at compile time because each event type has only its own fields; with a
    // plain if, the other branches would not compile.
    std::visit(
        [this](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, ScanEvents::Phase>) {
                feed_->nextRule(e.ruleID);
                const int completed = feed_->completedRules();
                const int total = feed_->totalRules();
                // Without rules there is no fraction to report and the division is skipped. The
                // count rises with the Phase event itself, so the third one of 8 rules reports 3/8
                // = 0.375.
                if (total > 0)
                    env_.activity->updateProgress(static_cast<double>(completed) / static_cast<double>(total),
                                                  Page::clean);
                // The feed's own signal went out inside nextRule, before the title and the count
                // changed, so it is repeated here.
                emit scanChanged();
            } else if constexpr (std::is_same_v<T, ScanEvents::Progress>) {
                feed_->progress(e.itemsFound, e.bytesFound);
            } else if constexpr (std::is_same_v<T, ScanEvents::Found>) {
                feed_->found(e.path, e.size, e.ruleID);
            } else if constexpr (std::is_same_v<T, ScanEvents::Scanning>) {
                feed_->scanning(e.path);
            } else if constexpr (std::is_same_v<T, ScanEvents::Log>) {
                feed_->log(e.message);
            } else if constexpr (std::is_same_v<T, ScanEvents::ScanCompleted>) {
                // Publishes the last buffered counts and finds now, so the page doesn't go to its
                // results with figures up to 0.1 s old.
                feed_->flush();
                setScanResult(e.result);
                setSelection({});
                // setScanResult has already emitted lastScanChanged, but before these two values
                // were written. The signal is sent again after them so that readers of the
                // settings see the new scan.
                Settings::lastScanAt.set(*env_.settings, secondsSince1970(env_.clock->now()));
                Settings::lastScanBytes.set(*env_.settings, static_cast<double>(e.result.totalReclaimable()));
                emit lastScanChanged();
                setState(UIState::results());
            } else if constexpr (std::is_same_v<T, ScanEvents::Failed>) {
                feed_->flush();
                // Set before the state, so a slot on stateChanged already reads the new message.
                errorMessage_ = e.message;
                setState(UIState::error(e.message));
            } else if constexpr (std::is_same_v<T, ScanEvents::Cancelled>) {
                feed_->flush();
                setState(UIState::cancelled());
            }
        },
        event);
}

// Works only on a running scan that isn't paused yet, so a second call adds no second log line.
void CleanViewModel::pauseScan() {
    if (state_.kind != UIState::Kind::scanning || isPaused_) return;
    isPaused_ = true;
    feed_->note(L10n::tr("clean.paused"));
    emit pausedChanged();
    emit logLinesChanged();
    env_.engine->setPaused(true);
}

void CleanViewModel::resumeScan() {
    if (!isPaused_) return;
    isPaused_ = false;
    feed_->note(L10n::tr("clean.resumed"));
    emit pausedChanged();
    emit logLinesChanged();
    env_.engine->setPaused(false);
}

// After retireScan, events of this scan no longer pass the check in handle, so the cancelled state
// is set here and not left to the stream. The flush then shows what was found up to this point.
void CleanViewModel::cancelScan() {
    retireScan();
    progressDelay_.reset();
    feed_->flush();
    setState(UIState::cancelled());
}

QString CleanViewModel::bytesFoundText() const {
    return qs(CleanPageRules::byteText(bytesFound()));
}

double CleanViewModel::ruleFraction() const {
    return CleanPageRules::ruleFraction(completedRules(), totalRules());
}

QString CleanViewModel::rulePercentText() const {
    return qs(CleanPageRules::rulePercentText(ruleFraction()));
}

QString CleanViewModel::ruleProgressText() const {
    return qs(formatText(L10n::tr("clean.ruleProgress"), {completedRules(), totalRules()}));
}

QVariantList CleanViewModel::recentFindRows() const {
    QVariantList rows;
    const auto& finds = recentFinds();
    // The feed keeps up to 6 finds and the page shows the last 3: with 6, rows 3 to 5 are taken,
    // and their opacity steps run from 0 to 2. The sizes are unsigned, so with fewer than 3 finds
    // a plain subtraction would wrap around.
    const std::size_t first =
        finds.size() > shownRecentFinds ? finds.size() - shownRecentFinds : 0;
    for (std::size_t i = first; i < finds.size(); ++i) {
        const auto& f = finds[i];
        rows.push_back(QVariantMap{
            {QStringLiteral("name"), qs(f.name)},
            {QStringLiteral("sizeText"), qs(CleanPageRules::byteText(f.size))},
            {QStringLiteral("opacity"), CleanPageRules::recentFindOpacity(static_cast<int>(i - first))},
        });
    }
    return rows;
}

QStringList CleanViewModel::logLinesQ() const {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(logLines().size()));
    for (const auto& l : logLines())
        lines.push_back(qs(l));
    return lines;
}

// Result and selection.

void CleanViewModel::setScanResult(std::optional<CleanScanResult> result) {
    // The reload brackets the whole exchange, since the list reads both the result and the
    // selection. The selection keeps a pointer into scanResult_, so it has to be reset right after
    // each replacement and before anything asks it for figures or items.
    candidates_->beginReload();
    scanResult_ = std::move(result);
    selection_.reset(scanResult_ ? &*scanResult_ : nullptr);
    candidates_->endReload();
    emit resultChanged();
    emit selectionChanged();
    emit lastScanChanged();
}

QAbstractListModel* CleanViewModel::candidates() const {
    return candidates_;
}

void CleanViewModel::setSelection(const std::unordered_set<Uuid>& selection) {
    selection_.set(selection);
    selectionEdited();
}

// Both calls are needed: the signal refreshes the page's summary texts, the model its own rows.
void CleanViewModel::selectionEdited() {
    emit selectionChanged();
    candidates_->selectionChanged();
}

void CleanViewModel::selectAll() {
    if (selection_.selectAll()) selectionEdited();
}

// Only the identifier counts, which is why toggleItem can pass an item with nothing else filled
// in.
void CleanViewModel::toggle(const FileItem& item) {
    if (selection_.toggle(item.id)) selectionEdited();
}

void CleanViewModel::toggleItem(const QString& itemID) {
    const auto id = Uuid::parse(itemID.toStdString());
    // Text that isn't an identifier changes nothing and emits nothing.
    if (!id) return;
    FileItem item;
    item.id = *id;
    toggle(item);
}

void CleanViewModel::setCandidateSelected(int row, bool selected) {
    if (selection_.setCandidate(row, selected)) selectionEdited();
}

QString CleanViewModel::resultsStatusText() const {
    return qs(CleanPageRules::resultsStatus(scanResult_ ? &*scanResult_ : nullptr));
}

QString CleanViewModel::selectedBytesText() const {
    return qs(CleanPageRules::byteText(selection_.figures().bytes));
}

QString CleanViewModel::selectionSummaryText() const {
    const auto& f = selection_.figures();
    return qs(CleanPageRules::selectionSummary(f.bytes, f.count));
}

QString CleanViewModel::selectionRiskText() const {
    // One selected item of the expensive tier is enough to change the risk text.
    return qs(L10n::tr(CleanPageRules::confirmRiskKey(selection_.figures().costlyCount > 0)));
}

QString CleanViewModel::confirmSubtitleText() const {
    const auto& f = selection_.figures();
    return qs(CleanPageRules::confirmSubtitle(f.count, f.bytes, DeletionMode::trash));
}

QString CleanViewModel::confirmSubtitlePermanentText() const {
    const auto& f = selection_.figures();
    return qs(CleanPageRules::confirmSubtitle(f.count, f.bytes, DeletionMode::permanent));
}

// Detail.

void CleanViewModel::openDetail(int row) {
    // Rows outside the result leave an open detail as it was.
    if (!scanResult_ || row < 0 || row >= static_cast<int>(scanResult_->candidates.size())) return;
    detailCandidate_ = scanResult_->candidates[static_cast<std::size_t>(row)];
    emit detailChanged();
}

void CleanViewModel::closeDetail() {
    if (!detailCandidate_) return;
    detailCandidate_.reset();
    emit detailChanged();
}

// Execution.

void CleanViewModel::confirmAndExecute(const QString& mode) {
    // A mode text that isn't recognised starts nothing, so no deletion ever runs under an assumed
    // mode.
    if (const auto m = deletionModeFromRaw(mode.toStdString())) confirmAndExecute(*m);
}

// Takes the selected items into a list of its own, so later clicks don't alter what the worker
// deletes. The mode is kept because outcome needs it for its caption after the run.
void CleanViewModel::confirmAndExecute(DeletionMode mode) {
    executeMode_ = mode;
    setState(UIState::executing());
    auto list = selectedItems();
    executeTotal_ = static_cast<int>(list.size());
    executeDone_ = 0;
    executeProgress_ = 0;
    emit executeChanged();
    env_.activity->begin(Page::clean);
    // Counted so that the destructor can end the activities of executions whose finish is never
    // delivered.
    ++openExecutions_;

    reapWorkers(false);
    auto worker = std::make_unique<Worker>();
    // The thread holds its own reference to the engine and its own list. The raw target stays
    // valid because the destructor joins this thread first, while the QPointer is for the queued
    // calls. The stop token lets reapWorkers(true) ask the engine to end early.
    worker->thread = std::jthread([engine = env_.engine, list = std::move(list), mode, target = this,
                                   self = QPointer<CleanViewModel>(this),
                                   finished = worker->finished](std::stop_token stop) {
        auto result = engine->execute(
            list, mode,
            [target, self](int done, int total) {
                // Queued, so the fields are changed on the GUI thread only and the engine doesn't
                // wait for the page.
                QMetaObject::invokeMethod(
                    target,
                    [self, done, total] {
                        if (self) self->applyExecuteProgress(done, total);
                    },
                    Qt::QueuedConnection);
            },
            stop);
        // Posted for a failed or stopped run as well, since finishExecution is also what ends the
        // activity.
        QMetaObject::invokeMethod(
            target,
            [self, list, result = std::move(result)] {
                if (self) self->finishExecution(list, result);
            },
            Qt::QueuedConnection);
        finished->store(true);
    });
    workers_.push_back(std::move(worker));
}

void CleanViewModel::applyExecuteProgress(int done, int total) {
    executeDone_ = done;
    executeTotal_ = total;
    // 3 of 12 gives 0.25. A total of 0 counts as complete, which also avoids dividing by zero.
    executeProgress_ = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    env_.activity->updateProgress(executeProgress_, Page::clean);
    emit executeChanged();
}

// On success the outcome is stored and recorded, the selection emptied and the result pruned
// before the state changes to done, so slots on that signal find it all in place. On failure the
// result and the selection stay as they were.
void CleanViewModel::finishExecution(const std::vector<FileItem>& submitted,
                                     Expected<CleanResult, AppError> result) {
    if (result) {
        executeProgress_ = 1;
        emit executeChanged();
        cleanResult_ = *result;
        emit cleanResultChanged();
        env_.recordClean(*result);
        setSelection({});
        // Items the engine failed to remove are still where they were and stay on offer.
        if (scanResult_) {
            // The pruned result is complete before setScanResult replaces the old one, so reading
            // *scanResult_ for it is fine. The exchange also gives the selection fresh flags that
            // match the shorter lists.
            setScanResult(CleanPageRules::pruned(*scanResult_, submitted, result->failedItemIDs));
            // What is left to reclaim is what the page offers from now on, here and after a restart.
            Settings::lastScanBytes.set(*env_.settings, static_cast<double>(scanResult_->totalReclaimable()));
            // The signal inside setScanResult came before the setting was written, so it is sent
            // once more.
            emit lastScanChanged();
        }
        setState(UIState::done());
    } else {
        const std::string message = result.error().errorDescription();
        errorMessage_ = message;
        setState(UIState::error(message));
    }
    // Ends the one activity that confirmAndExecute began for this run, on success and failure
    // alike.
    if (openExecutions_ > 0) {
        --openExecutions_;
        env_.activity->end(Page::clean);
    }
}

QString CleanViewModel::executePercentText() const {
    return ViewRules::percentText(executeProgress_);
}

QString CleanViewModel::executeCounterText() const {
    return qs(CleanPageRules::executeCounter(executeDone_, executeTotal_));
}

// Fills the same keys whether or not there is a result, with zeros, empty lists and the completed
// verdict standing in. hasResult tells that case from a run that removed nothing.
QVariantMap CleanViewModel::outcome() const {
    QVariantMap map;
    map[QStringLiteral("hasResult")] = cleanResult_.has_value();
    map[QStringLiteral("freedText")] =
        qs(CleanPageRules::byteText(cleanResult_ ? cleanResult_->freedBytes : 0));
    map[QStringLiteral("sizeCaption")] = qs(CleanPageRules::resultSizeCaption(executeMode_));
    QStringList notices;
    if (cleanResult_)
        for (const auto& notice : cleanResult_->notices)
            notices.push_back(qs(notice));
    map[QStringLiteral("notices")] = notices;
    map[QStringLiteral("removed")] = cleanResult_ ? cleanResult_->removedCount : 0;
    map[QStringLiteral("skipped")] = cleanResult_ ? static_cast<int>(cleanResult_->skipped.size()) : 0;
    map[QStringLiteral("failed")] = cleanResult_ ? static_cast<int>(cleanResult_->failed.size()) : 0;
    map[QStringLiteral("changed")] =
        cleanResult_ ? static_cast<int>(cleanResult_->changedBeforeExecution.size()) : 0;
    // A run that left items behind is no success, even when nothing in it failed.
    map[QStringLiteral("verdict")] =
        qs(std::string(rawValue(cleanResult_ ? cleanResult_->verdict() : RemovalVerdict::completed)));
    QVariantList groups;
    if (cleanResult_) {
        struct Group {
            const char* kind;
            const char* titleKey;
            const char* symbol;
            const char* dotToken;
            // Points into cleanResult_, which doesn't change during this call, so the entries
            // aren't copied.
            const std::vector<CleanResult::SkipEntry>* entries;
        };
        const Group all[] = {
            {"skipped", "clean.result.whySkipped", "shield.checkered", "warning", &cleanResult_->skipped},
            {"failed", "clean.result.whyFailed", "exclamationmark.triangle", "danger", &cleanResult_->failed},
            {"changed", "clean.result.whyChanged", "exclamationmark.triangle", "warning",
             &cleanResult_->changedBeforeExecution},
        };
        for (const auto& g : all) {
            // A group without entries is left out altogether, so the page gets no empty headings.
            if (g.entries->empty()) continue;
            QVariantList entries;
            // Of 7 entries the first 4 are listed. The count text still gets the full 7, and
            // moreLine receives 7 and 4 to word the remainder.
            for (std::size_t i = 0; i < g.entries->size() && i < outcomeLines; ++i)
                entries.push_back(QVariantMap{{QStringLiteral("label"), qs((*g.entries)[i].label)},
                                              {QStringLiteral("reason"), qs((*g.entries)[i].reason)},
                                              {QStringLiteral("dotToken"), QString::fromLatin1(g.dotToken)}});
            groups.push_back(QVariantMap{
                {QStringLiteral("kind"), QString::fromLatin1(g.kind)},
                {QStringLiteral("title"), qs(L10n::tr(g.titleKey))},
                {QStringLiteral("symbol"), QString::fromLatin1(g.symbol)},
                {QStringLiteral("dotToken"), QString::fromLatin1(g.dotToken)},
                {QStringLiteral("countText"), qs(Format::itemCount(static_cast<std::int64_t>(g.entries->size())))},
                {QStringLiteral("entries"), entries},
                {QStringLiteral("more"), qs(CleanPageRules::moreLine(g.entries->size(), outcomeLines))},
            });
        }
    }
    map[QStringLiteral("groups")] = groups;
    return map;
}

// Last scan.

std::optional<CleanPageRules::LastScan> CleanViewModel::lastScanDisplay() const {
    // The settings carry the date and size that handle and finishExecution stored, which are there
    // even when no result is.
    return CleanPageRules::lastScanDisplay(scanResult_ ? &*scanResult_ : nullptr, *env_.settings);
}

QString CleanViewModel::heroStatusText() const {
    // Without a last scan to speak of, the text is empty.
    return qs(CleanPageRules::heroStatus(lastScanDisplay(), env_.clock->now()).value_or(std::string()));
}

void CleanViewModel::setLastScanShown(bool shown) {
    // The ticker itself holds whether the line is shown, so there is no second flag to keep in
    // step with it.
    if (shown == lastScanTicker_.shown()) return;
    lastScanTicker_.setShown(shown);
    emit lastScanShownChanged();
}

QString CleanViewModel::idleLineText() const {
    return qs(CleanPageRules::idleCenterLine(lastScanDisplay(), env_.clock->now()));
}

// A change of language alters no data, only the texts made from it. Sending these signals makes
// the page read them again, and the list model is told separately because its rows have texts of
// their own.
void CleanViewModel::emitTexts() {
    emit stateChanged();
    emit scanChanged();
    emit resultChanged();
    emit selectionChanged();
    emit executeChanged();
    emit cleanResultChanged();
    emit lastScanChanged();
    candidates_->textsChanged();
}

} // namespace nerul
