/*
 * Inspects and runs the maintenance tasks on one worker thread and carries their results back to
 * the page's state on the GUI thread. Calls from the page post jobs to a queue that the worker
 * empties in order, so an inspection and a run never overlap. Jobs work on copies and deliver
 * through queued calls; the mutex guards only the queue and the busy flag, so lists, selection and
 * memory figures must stay on the GUI thread. Freeing memory does not use the queue: it goes
 * through the release function, whose completion sets the phase.
 */
#include "App/Optimize/OptimizeViewModel.h"
#include "App/Design/QtText.h"

#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/SettingsKeys.h"
#include "Core/TextFormat.h"
#include "Core/Uuid.h"
#include "Platform/MemoryStats.h"
#include "Safety/OperationJournal.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nerul {

namespace {

const char* riskName(RiskLevel r) {
    switch (r) {
    case RiskLevel::low: return "low";
    case RiskLevel::medium: return "medium";
    case RiskLevel::high: return "high";
    case RiskLevel::extreme: return "extreme";
    }
    return "low";
}

const char* outcomeSymbol(OptimizationResult::Outcome o) {
    switch (o) {
    case OptimizationResult::Outcome::completed: return "checkmark.circle.fill";
    case OptimizationResult::Outcome::skipped: return "minus.circle";
    case OptimizationResult::Outcome::failed: return "xmark.circle";
    case OptimizationResult::Outcome::partial: return "exclamationmark.triangle";
    }
    return "";
}

// Used in the constructor's initialiser list, so a missing service throws before the worker thread
// has started.
template <class T> std::shared_ptr<T> required(std::shared_ptr<T> service, const char* what) {
    if (!service) throw std::logic_error(std::string("OptimizeViewModel made without ") + what);
    return service;
}

} // namespace

// Members are initialised in the header's order, not this list's. The registry needs environment_
// and the ticker needs clock_, because the parameters are already moved from by then. worker_ is
// declared last, so the mutex, condition variable and queue exist before its thread enters
// workerLoop.
OptimizeViewModel::OptimizeViewModel(std::shared_ptr<const MaintenanceEnvironment> environment,
                                     std::shared_ptr<TimerClock> clock, MemoryRelease release,
                                     std::shared_ptr<SettingsStore> settings,
                                     std::shared_ptr<OperationJournal> journal, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), clock_(std::move(clock)),
      release_(std::move(release)), settings_(required(std::move(settings), "settings")),
      journal_(required(std::move(journal), "journal")),
      registry_(std::make_shared<const OptimizationTaskRegistry>(environment_)),
      lastRunTicker_(
          clock_,
          [this] {
              std::vector<Date> dates;
              for (const auto& [id, date] : lastRunByTask_)
                  dates.push_back(date);
              return dates;
          },
          [this] { emit lastRunChanged(); }),
      worker_([this](std::stop_token stop) { workerLoop(stop); }) {
    // The ticker's own callback emits this signal too, so a tick reschedules the ticker just as a
    // changed date does.
    connect(this, &OptimizeViewModel::lastRunChanged, this, [this] { lastRunTicker_.reschedule(); });
}

OptimizeViewModel::~OptimizeViewModel() {
    // The worker uses this object's members, so it has to be joined before they are destroyed.
    endWork();
}

void OptimizeViewModel::endWork() {
    {
        std::lock_guard g(m_);
        jobs_.clear();
    }
    worker_.request_stop();
    cv_.notify_all();
    // After a first call the thread is no longer joinable, so the destructor may call this again
    // after an explicit endWork.
    if (worker_.joinable()) worker_.join();
}

// MARK: worker

void OptimizeViewModel::post(std::function<void(std::stop_token)> job) {
    {
        std::lock_guard g(m_);
        jobs_.push_back(std::move(job));
    }
    // The worker and waitForWorker wait on the same condition variable, so waking only one waiter
    // could pick the wrong one and leave the job lying.
    cv_.notify_all();
}

void OptimizeViewModel::workerLoop(std::stop_token stop) {
    while (true) {
        std::function<void(std::stop_token)> job;
        {
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return stop.stop_requested() || !jobs_.empty(); });
            // Checked before the queue is read: a stop wins over jobs that are still waiting.
            if (stop.stop_requested()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Set under the same lock as the removal from the queue. Otherwise waitForWorker could
            // see an empty queue and an idle worker while a job was about to start.
            busy_ = true;
        }
        // Runs without the lock, so the GUI thread can post further jobs during a long task.
        job(stop);
        {
            std::lock_guard g(m_);
            busy_ = false;
        }
        cv_.notify_all();
    }
}

// Must not be called from within a job: busy_ stays true until that job returns, so the wait would
// never end.
void OptimizeViewModel::waitForWorker() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return jobs_.empty() && !busy_; });
}

// MARK: inspection

void OptimizeViewModel::appear() {
    // A run in progress keeps its selection and results, since its deliveries are still adding to
    // that result list.
    if (!running_) {
        if (!selected_.empty()) {
            selected_.clear();
            emit selectionChanged();
            emit runStateChanged();
        }
        if (!results_.empty()) {
            results_.clear();
            emit resultsChanged();
        }
    }
    inspectAll();
    refreshMemory();
}

void OptimizeViewModel::inspectAll() {
    // Each call makes earlier inspections stale. After two quick calls the first job still runs,
    // but its deliveries carry generation 1 while the counter is 2, so they are dropped and cannot
    // overwrite the newer list.
    const std::uint64_t generation = ++inspectionGeneration_;
    inspecting_ = true;
    tasks_.clear();
    emit inspectingChanged();
    emit tasksChanged();
    const auto registry = registry_;
    QPointer<OptimizeViewModel> self(this);
    post([this, self, registry, generation](std::stop_token stop) {
        std::vector<TaskState> list;
        for (const auto& task : registry->tasks()) {
            if (stop.stop_requested()) return;
            TaskState state{task->id(), task->title(), task->risk(), task->needsAdmin(), task->detail(),
                            task->expected(), task->inspect()};
            list.push_back(std::move(state));
            // The whole list is sorted again after each task, so every partial list the page
            // receives is already in title order and rows do not need a final reshuffle. The sort
            // is stable, which keeps tasks with equal titles in catalogue order.
            std::stable_sort(list.begin(), list.end(), [](const TaskState& a, const TaskState& b) {
                return OptimizePageRules::titleLess(a.title, b.title);
            });
            QMetaObject::invokeMethod(
                this,
                [self, list, generation] {
                    // Runs later on the GUI thread, so both the model's existence and the
                    // generation are checked at delivery, not when the call was queued.
                    if (!self || self->inspectionGeneration_ != generation) return;
                    self->tasks_ = list;
                    emit self->tasksChanged();
                },
                Qt::QueuedConnection);
        }
        // Queued after the last list from the same thread to the same object, so it arrives after
        // it: inspecting_ turns false only once the full list is in place.
        QMetaObject::invokeMethod(
            this,
            [self, generation] {
                if (!self || self->inspectionGeneration_ != generation) return;
                // Until a first inspection ends, lastRunByTask_ holds only what runs have added;
                // here the stored map replaces it.
                self->lastRunByTask_ = self->loadLastRunTimestamps();
                self->inspecting_ = false;
                emit self->inspectingChanged();
                emit self->tasksChanged();
                emit self->lastRunChanged();
            },
            Qt::QueuedConnection);
    });
}

// Filtering keeps the order of tasks_, so each group is in title order too.
std::vector<OptimizeViewModel::TaskState> OptimizeViewModel::tasks(OptimizePageRules::Group group) const {
    std::vector<TaskState> out;
    for (const auto& t : tasks_)
        if (OptimizePageRules::groupFor(t.id) == group && !OptimizePageRules::listedApart(t.inspection))
            out.push_back(t);
    return out;
}

// False for an identifier that is not in tasks_, as during an inspection that has not reached it
// yet.
bool OptimizeViewModel::notAvailable(const std::string& id) const {
    const auto task =
        std::find_if(tasks_.begin(), tasks_.end(), [&](const TaskState& t) { return t.id == id; });
    return task != tasks_.end() && OptimizePageRules::listedApart(task->inspection);
}

// MARK: selection and runs

void OptimizeViewModel::select(const QString& id, bool on) {
    const std::string key = id.toStdString();
    // Only selecting is refused; a task found to be unavailable after it was selected can still be
    // deselected.
    if (on && notAvailable(key)) return;
    // insert and erase report whether the set changed, so repeating a choice emits nothing.
    const bool changed = on ? selected_.insert(key).second : selected_.erase(key) > 0;
    if (!changed) return;
    emit selectionChanged();
    // canRun depends on the selection but is notified by this signal, so each change of the
    // selection emits both.
    emit runStateChanged();
}

bool OptimizeViewModel::isSelected(const QString& id) const {
    return selected_.count(id.toStdString()) > 0;
}

// Replaces the selection instead of adding to it: a task needing admin rights that was ticked by
// hand is dropped. Tasks without an inspection result are left out as well.
void OptimizeViewModel::selectAllApplicable() {
    std::set<std::string> next;
    for (const auto& t : tasks_)
        if (t.inspection && t.inspection->applicable && !t.needsAdmin &&
            !OptimizePageRules::listedApart(t.inspection))
            next.insert(t.id);
    if (next == selected_) return;
    selected_ = std::move(next);
    emit selectionChanged();
    emit runStateChanged();
}

void OptimizeViewModel::deselectAll() {
    if (selected_.empty()) return;
    selected_.clear();
    emit selectionChanged();
    emit runStateChanged();
}

void OptimizeViewModel::runSelected() {
    if (running_) return;
    // Set here and not in the job, so a second press is ignored even while the first run still
    // waits behind an inspection. The task list below is likewise fixed now; later changes to the
    // selection do not affect this run.
    running_ = true;
    emit runningChanged();
    emit runStateChanged();
    // Catalogue order: a selection has none of its own. Unknown identifiers are dropped (they stay selected).
    std::vector<std::shared_ptr<const OptimizationTask>> list;
    for (const auto& task : registry_->tasks())
        if (selected_.count(task->id()) && !notAvailable(task->id())) list.push_back(task);
    results_.clear();
    emit resultsChanged();
    QPointer<OptimizeViewModel> self(this);
    post([this, self, list](std::stop_token stop) {
        // Taken when the job starts, so time spent waiting in the queue is not part of the
        // journaled run.
        const Date start = clock_->now();
        std::vector<OptimizationResult> done;
        for (const auto& task : list) {
            // Leaves the loop instead of the job, so the record below is still written. A stop is
            // noticed between tasks only; a task that has begun runs to its end.
            if (stop.stop_requested()) break;
            OptimizationResult result = task->execute();
            done.push_back(result);
            QMetaObject::invokeMethod(
                this,
                [self, result] {
                    if (!self) return;
                    self->results_.push_back(result);
                    // Partial, failed and skipped tasks keep their earlier date, because the date
                    // stands for a full completion.
                    if (result.outcome == OptimizationResult::Outcome::completed) {
                        const Date now = self->clock_->now();
                        self->lastRunByTask_[result.taskID] = now;
                        // Saved as each task's result is delivered, not at the end of the run, so
                        // a later task's failure does not lose it.
                        self->saveLastRunTimestamp(result.taskID, now);
                        emit self->lastRunChanged();
                    }
                    emit self->resultsChanged();
                    emit self->tasksChanged();
                },
                Qt::QueuedConnection);
        }
        // Even a run stopped at quit journals what it did.
        OperationRecord record;
        record.id = Uuid::make();
        record.startTime = start;
        record.endTime = clock_->now();
        record.type = OperationType::optimize;
        record.targetCount = static_cast<std::int64_t>(done.size());
        // What the folder tasks moved to the Trash; the tools' work has no size.
        record.totalBytes = 0;
        for (const auto& r : done)
            record.totalBytes += r.bytesFreed;
        // A stop requested during the last task also counts, and the run is journaled as cancelled
        // though every task ran. If no selected task could be run, the list is empty and the
        // outcome is failed with a count of 0.
        record.result = OptimizePageRules::runOutcome(done, stop.stop_requested());
        record.summary = "optimize: " + std::to_string(done.size()) + " tasks executed";
        journal_->append(record);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self) return;
                // Posted before running_ is cleared, so a run started right afterwards queues
                // behind this inspection.
                self->inspectAll();
                self->running_ = false;
                emit self->runningChanged();
                emit self->runStateChanged();
            },
            Qt::QueuedConnection);
    });
}

std::map<std::string, Date> OptimizeViewModel::loadLastRunTimestamps() const {
    return OptimizePageRules::decodeLastRun(Settings::optimizeTaskLastRun.get(*settings_));
}

// Reads the stored map, changes one entry and writes everything back, which keeps the other tasks'
// dates. It starts from the store and not from lastRunByTask_, which may not have been loaded yet.
// If the stored bytes cannot be decoded, the new map holds this entry alone.
void OptimizeViewModel::saveLastRunTimestamp(const std::string& id, Date date) const {
    auto map = loadLastRunTimestamps();
    map[id] = date;
    Settings::optimizeTaskLastRun.set(*settings_, OptimizePageRules::encodeLastRun(map));
}

// MARK: memory

void OptimizeViewModel::seedMemory(std::int64_t total, std::int64_t used, std::optional<int> pressure) {
    memoryTotal_ = total;
    memoryUsed_ = used;
    memoryPressure_ = pressure;
    freeMemory_ = std::max<std::int64_t>(0, total - used);
    emit memoryChanged();
}

// Without a reading the pressure becomes unknown and the total 0, which makes the used fraction 0.
// The used figure keeps its last value, and freeMemoryNow takes that as its starting point.
void OptimizeViewModel::refreshMemory() {
    std::optional<MemoryReading> reading;
    if (environment_->memory) reading = environment_->memory->read();
    std::optional<int> pressure;
    std::int64_t total = 0;
    if (reading) {
        pressure = reading->pressureLevel;
        total = reading->totalBytes ? static_cast<std::int64_t>(*reading->totalBytes) : 0;
    }
    memoryPressure_ = pressure;
    memoryTotal_ = total;
    if (reading) {
        memoryUsed_ = std::max<std::int64_t>(0, static_cast<std::int64_t>(reading->usedBytes));
        freeMemory_ = std::max<std::int64_t>(0, total - memoryUsed_);
    }
    emit memoryChanged();
}

void OptimizeViewModel::setPhase(MemoryFreePhase phase) {
    phase_ = std::move(phase);
    // Each phase gets its own number. Say running is 1 and done is 2: a new run within the six
    // seconds becomes 3, so a callback still carrying 2 finds a mismatch and leaves the new phase
    // alone.
    const std::uint64_t serial = ++phaseSerial_;
    phaseReset_.reset();
    // Idle and running get no timer: a running phase lasts until the release reports its outcome.
    if (phase_.kind == MemoryFreePhase::Kind::done || phase_.kind == MemoryFreePhase::Kind::failed) {
        // Only this phase is cleared: a newer run's phase keeps its own six seconds.
        phaseReset_ = clock_->after(phaseResetSeconds, [this, serial] {
            if (phaseSerial_ != serial) return;
            phase_ = {};
            ++phaseSerial_;
            emit memoryPhaseChanged();
        });
    }
    emit memoryPhaseChanged();
}

void OptimizeViewModel::setReleaseUnavailable(ReleaseUnavailable unavailable) {
    unavailable_ = std::move(unavailable);
    // canFreeMemory and its explanation are notified by the phase signal, so it is emitted
    // although the phase itself is unchanged.
    emit memoryPhaseChanged();
}

void OptimizeViewModel::setShown(bool shown) {
    if (shown == lastRunTicker_.shown()) return;
    lastRunTicker_.setShown(shown);
    if (shown) emit memoryPhaseChanged(); // whether a release can run is read again
    emit shownChanged();
}

bool OptimizeViewModel::canFreeMemory() const {
    return phase_.kind != MemoryFreePhase::Kind::running && freeMemoryUnavailableText().isEmpty();
}

QString OptimizeViewModel::freeMemoryUnavailableText() const {
    return unavailable_ ? qs(unavailable_()) : QString();
}

QVariantMap OptimizeViewModel::lastRunTexts() const {
    QVariantMap out;
    // One reading of the clock serves all rows, so the relative texts agree with each other.
    const Date now = clock_->now();
    for (const auto& [id, date] : lastRunByTask_)
        out.insert(qs(id), qs(Format::relativeDate(date, now)));
    return out;
}

// The phase goes to running, the release function does the work, and its completion ends in done
// or failed. The completion holds only a guarded pointer and the measurements hold copies, so
// neither needs the model to be alive.
void OptimizeViewModel::freeMemoryNow() {
    if (!canFreeMemory()) return;
    const std::int64_t before = memoryUsed_;
    // Set before the release starts, so a second press is refused and a completion that came at
    // once would not be overwritten by running.
    setPhase({MemoryFreePhase::Kind::running, 0, {}});
    auto memory = environment_->memory;
    QPointer<OptimizeViewModel> self(this);
    // Answers with the figure the card already shows instead of measuring again. A negative figure
    // is raised to 0 first, since -1 would turn into 18446744073709551615 as an unsigned number.
    release_([before] { return static_cast<std::uint64_t>(std::max<std::int64_t>(0, before)); },
             [memory, before]() -> std::uint64_t {
                 const auto reading = memory ? memory->read() : std::nullopt;
                 // If memory cannot be read afterwards, the earlier figure is returned, so the two
                 // measurements are equal and the failed reading does not look like a gain.
                 return reading ? reading->usedBytes : static_cast<std::uint64_t>(std::max<std::int64_t>(0, before));
             },
             [self](ReleaseOutcome outcome) {
                 if (!self) return;
                 // A failure is shown but not journaled, and the memory figures stay as they were.
                 if (!outcome.freedBytes) {
                     self->setPhase({MemoryFreePhase::Kind::failed, 0, outcome.failure});
                     return;
                 }
                 // Comes before the done phase, so the card's figures are already up to date when
                 // the freed amount appears.
                 self->refreshMemory();
                 // Capped before the conversion, because a larger unsigned value would not fit the
                 // signed field. A result of 0 is journaled as completed as well.
                 const auto freed = static_cast<std::int64_t>(std::min<std::uint64_t>(*outcome.freedBytes, INT64_MAX));
                 OperationRecord record;
                 record.id = Uuid::make();
                 record.startTime = record.endTime = self->clock_->now();
                 record.type = OperationType::optimize;
                 record.targetCount = 1;
                 record.totalBytes = freed;
                 record.result = OperationOutcome::completed;
                 record.summary = OptimizePageRules::purgeSummary(freed);
                 self->journal_->append(record);
                 self->setPhase({MemoryFreePhase::Kind::done, freed, {}});
             });
}

// MARK: what the page reads

QVariantList OptimizeViewModel::groups() const {
    QVariantList out;
    for (const auto group : OptimizePageRules::allGroups) {
        const auto list = tasks(group);
        // A group with no tasks to show is left out entirely, so the page has no empty headings.
        if (list.empty()) continue;
        int applicable = 0;
        QVariantList rows;
        for (size_t i = 0; i < list.size(); ++i) {
            const auto& t = list[i];
            const bool inspected = t.inspection.has_value();
            const bool ok = inspected && t.inspection->applicable;
            // Gives the first number of the group's count: five listed tasks of which two are
            // applicable read "2/5". Tasks not inspected yet count only towards the total.
            if (ok) ++applicable;
            QString subline;
            // An applicable task shows its inspection's detail, another one the reason it does not
            // apply; before the inspection the line is empty.
            if (inspected) subline = qs(ok ? t.inspection->detail : t.inspection->reasonLabel);
            rows.append(QVariantMap{
                {"id", qs(t.id)},
                {"title", qs(t.title)},
                {"risk", riskName(t.risk)},
                {"needsAdmin", t.needsAdmin},
                {"principle", qs(t.principle)},
                {"expected", qs(t.expected)},
                {"impact", qs(OptimizePageRules::impactText(t.needsAdmin, t.risk))},
                {"applicable", ok},
                {"inspected", inspected},
                {"subline", subline},
                {"last", i + 1 == list.size()},
            });
        }
        out.append(QVariantMap{
            {"id", qs(std::string(OptimizePageRules::rawValue(group)))},
            {"label", qs(OptimizePageRules::groupLabel(group))},
            {"symbol", qs(OptimizePageRules::groupSymbol(group))},
            {"count", QString::number(applicable) + "/" + QString::number(list.size())},
            {"tasks", rows},
        });
    }
    return out;
}

// Reading notAvailable without a further check is allowed here because listedApart is true only
// when both the inspection and that text exist.
QVariantList OptimizeViewModel::unavailableTasks() const {
    QVariantList out;
    for (const auto& t : tasks_)
        if (OptimizePageRules::listedApart(t.inspection))
            out.append(QVariantMap{
                {"id", qs(t.id)}, {"title", qs(t.title)}, {"reason", qs(*t.inspection->notAvailable)}});
    return out;
}

QString OptimizeViewModel::statusText() const {
    return qs(L10n::tr(inspecting_ ? "opt.inspecting" : "opt.title"));
}

QVariantList OptimizeViewModel::resultRows() const {
    QVariantList out;
    for (const auto& r : results_) {
        // The report names each task as its row does; an unknown id reads as itself.
        const auto task =
            std::find_if(tasks_.begin(), tasks_.end(), [&](const TaskState& t) { return t.id == r.taskID; });
        out.append(QVariantMap{{"taskID", qs(r.taskID)},
                               {"title", qs(task == tasks_.end() ? r.taskID : task->title)},
                               {"outcome", qs(std::string(rawValue(r.outcome)))},
                               {"symbol", outcomeSymbol(r.outcome)},
                               {"message", qs(r.message)}});
    }
    return out;
}

QString OptimizeViewModel::selectionCountText() const {
    return qs(Format::itemCount(static_cast<std::int64_t>(selected_.size())));
}

QString OptimizeViewModel::percentText() const {
    // The fraction is scaled before formatting: 8 GiB of 16 GiB is 0.5 and goes to the formatter
    // as 50.
    return qs(Format::percent(usedFraction() * 100, 0));
}
double OptimizeViewModel::usedFraction() const {
    return OptimizePageRules::usedFraction(memoryUsed_, memoryTotal_);
}
QString OptimizeViewModel::pressureLabel() const {
    return qs(OptimizePageRules::pressureLabel(memoryPressure_));
}
QString OptimizeViewModel::pressureColor() const {
    return qs(OptimizePageRules::pressureColor(memoryPressure_));
}
QString OptimizeViewModel::usedText() const {
    return qs(OptimizePageRules::usedText(memoryUsed_));
}
QString OptimizeViewModel::availableText() const {
    return qs(OptimizePageRules::availableText(memoryTotal_, memoryUsed_));
}

QString OptimizeViewModel::memoryPhase() const {
    switch (phase_.kind) {
    case MemoryFreePhase::Kind::idle: return "idle";
    case MemoryFreePhase::Kind::running: return "running";
    case MemoryFreePhase::Kind::done: return "done";
    case MemoryFreePhase::Kind::failed: return "failed";
    }
    return "idle";
}

QString OptimizeViewModel::memoryPhaseText() const {
    switch (phase_.kind) {
    case MemoryFreePhase::Kind::idle: return {};
    case MemoryFreePhase::Kind::running: return qs(L10n::tr("opt.freeMemory.running"));
    // A release that freed 0 bytes is still done, and freedText then gives the nothing-to-free
    // text.
    case MemoryFreePhase::Kind::done: return qs(OptimizePageRules::freedText(phase_.freed));
    case MemoryFreePhase::Kind::failed:
        return qs(L10n::tr("opt.freeMemory.failed"));
    }
    return {};
}

QString OptimizeViewModel::memoryPhaseDetail() const {
    return phase_.kind == MemoryFreePhase::Kind::failed ? qs(phase_.message) : QString();
}

} // namespace nerul
