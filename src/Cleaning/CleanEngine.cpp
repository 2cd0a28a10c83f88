/*
 * Runs the clean rules to find candidates and later removes the ones selected. A scan works on its
 * event stream's thread: rules run in registry order, each result is filtered by the safety gate
 * and by what was offered before, and the kept items leave as events and in the final result.
 * Removal settles each item through RemovalService, then writes the journal, the history and the
 * run's own log under one id. Scans share the engine's state through a shared pointer; in it the
 * pause flag changes during a scan and has its own lock.
 */
#include "Cleaning/CleanEngine.h"

#include "Cleaning/CleanRunLog.h"
#include "Cleaning/OfferedPaths.h"
#include "Core/FSUtil.h"
#include "Core/FolderDescent.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/Log.h"
#include "Core/MainQueue.h"
#include "Core/Shell.h"
#include "Core/TextFormat.h"
#include "Safety/RemovalService.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace nerul {

namespace {

// A paused scan looks at the flag again after this long, so resuming takes effect with at most
// about this delay.
constexpr double pauseStepSeconds = 0.12;
// Counted in items: the first 8 use the list read at the start, and the 9th and 17th read it anew.
constexpr int runningRefreshInterval = 8;

// A variable set to an empty value is returned as an empty string, which differs from one that is
// not set.
std::optional<std::string> processEnvironment(const std::string& name) {
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
}

// A size of zero or below gets a fixed text and is not given to the byte formatter.
std::string sizeText(std::int64_t size) {
    return size <= 0 ? std::string("0 KB") : Format::byteCounter().string(size);
}

// The path found at scan time is preferred; it is worked out anew only when the item carries none.
std::string canonicalOf(const FileItem& item) {
    return item.identity.canonicalPath.empty() ? PathSafetyValidator::canonicalPath(item.url)
                                               : item.identity.canonicalPath;
}

} // namespace

// What the engine and its scans hold in common. It outlives the engine object while a scan still
// holds it, so nothing in it may point back to the engine.
struct CleanEngine::Shared {
    CleanRuleRegistry registry;
    std::shared_ptr<const SafetyPlatform> platform;
    PathSafetyValidator safety;
    Services services;
    // Built in the constructor from the services member, so it must stay declared after services:
    // members are initialized in the order of declaration, whatever the initializer list says.
    std::shared_ptr<const ProcessSnapshot> processes;

    // Guards paused, which is set by a caller and read on the scan's thread. It is mutable because
    // isPaused() is const.
    mutable std::mutex m;
    bool paused = false;

    Shared(CleanRuleRegistry r, std::shared_ptr<const SafetyPlatform> p, PathSafetyValidator v, Services s)
        : registry(std::move(r)), platform(std::move(p)), safety(std::move(v)), services(std::move(s)),
          processes(std::make_shared<ProcessSnapshot>(services.applications, services.paths.procRoot)) {}

    bool isPaused() const {
        std::lock_guard g(m);
        return paused;
    }

    // Applications without a bundle identifier are left out, so they cannot be matched by name in
    // execute().
    std::unordered_set<std::string> runningBundleIDs() const {
        std::unordered_set<std::string> ids;
        for (const auto& app : services.applications->list())
            if (app.bundleIdentifier) ids.insert(*app.bundleIdentifier);
        return ids;
    }

    // Takes a fresh picture of the machine at each call, so every rule judges what is running at
    // the start of its own turn. The optional arguments stay null when a context is made outside a
    // scan.
    ScanContext makeContext(const std::string& title, ScanContext::ProgressReporter reporter,
                            std::stop_token stop, std::shared_ptr<WorkPool> workers = nullptr,
                            std::shared_ptr<OpenFolderBudget> openFolders = nullptr,
                            std::shared_ptr<RulePreparation> preparation = nullptr,
                            std::shared_ptr<const OfferedPaths> offered = nullptr) const {
        // The running applications are read once: they give the identifiers and, with the process table,
        // the running names.
        const auto apps = services.applications->list();
        std::unordered_set<std::string> ids;
        for (const auto& app : apps)
            if (app.bundleIdentifier) ids.insert(*app.bundleIdentifier);
        // One identified application or one visible process is enough. When neither is seen, a
        // rule must be able to tell an unreadable table from an idle machine.
        const bool readable = !ids.empty() || processes->hasAnyProcess();
        // The environment variable counts with whatever value it has, whereas the one for a
        // pending update below must be exactly "1".
        const bool installer = services.environment("__NERUL_INSTALLER__").has_value() ||
                               ids.contains("com.apple.installer") ||
                               ids.contains("com.apple.MacOSInstaller");
        const bool pendingUpdate =
            !FSUtil::fileExists(services.paths.systemVersionPlist) ||
            services.environment("__NERUL_PENDING_UPDATE__") == std::optional<std::string>("1");

        // Stays null when the names cannot be read, which keeps "unknown" apart from an empty set
        // meaning that nothing runs.
        std::shared_ptr<const std::unordered_set<std::string>> names;
        if (auto read = processes->runningNames(apps))
            names = std::make_shared<const std::unordered_set<std::string>>(std::move(*read));

        ScanContext::ProgressReporter progress;
        if (reporter) {
            // The reporter's answer is passed back to the rule, so it must be returned on both
            // branches.
            progress = [title, reporter = std::move(reporter)](std::string_view text) {
                if (title.empty()) return reporter(text);
                std::string full;
                // The 5 extra bytes are the separator: two blanks and a dash that takes three
                // bytes in UTF-8.
                full.reserve(title.size() + 5 + text.size());
                full.append(title).append(" \u2014 ").append(text);
                return reporter(full);
            };
        } else {
            // Without a reporter nobody can ask to stop through progress, so the answer is a
            // constant true; the stop token still applies.
            progress = [](std::string_view) { return true; };
        }
        // Designated initializers must follow the order in which ScanContext declares its fields,
        // so a new field has to be put in its place here.
        return ScanContext{.home = services.home,
                           .tempDir = services.tempDir,
                           .runningBundleIDs = std::move(ids),
                           .processTableReadable = readable,
                           .installerRunning = installer,
                           .pendingMacUpdate = pendingUpdate,
                           .safety = safety,
                           .progressReporter = std::move(progress),
                           .stopToken = std::move(stop),
                           .paths = services.paths,
                           .clock = services.clock,
                           .runner = services.runner,
                           .processes = processes,
                           .runningNames = std::move(names),
                           .workers = std::move(workers),
                           .openFolders = std::move(openFolders),
                           .preparation = std::move(preparation),
                           .offered = std::move(offered)};
    }
};

// The state of one scan, kept by its thread.
struct CleanEngine::ScanRun {
    // Both references must outlive the run; scan() ensures it by holding the shared part in the
    // stream's own function.
    const Shared& s;
    EventStream<ScanEvent>::Continuation& out;
    double startUptime = 0;
    std::vector<CleanCandidate> candidates;
    int protectedCount = 0;
    int itemsFound = 0;
    std::int64_t bytesFound = 0;
    // What the rules run so far have offered; each later rule passes over items inside them unmeasured.
    std::shared_ptr<OfferedPaths> offered = std::make_shared<OfferedPaths>();
    // The scan's measuring threads and the open folders its measurements share.
    std::shared_ptr<WorkPool> workers =
        std::make_shared<WorkPool>(s.services.scanWorkers.value_or(WorkPool::defaultWorkers()));
    std::shared_ptr<OpenFolderBudget> openFolders =
        std::make_shared<OpenFolderBudget>(s.services.openFolderBound.value_or(FolderDescent::defaultMaxOpen));
    // What each rule started when the scan began, by the rule's place in the registry.
    std::vector<std::shared_ptr<RulePreparation>> preparations;
    bool prepared = false;

    // Lets every rule start what it can do ahead of its turn (only reading), once, before the first rule.
    void prepareRules() {
        // run() calls this before each rule; the flag lets only the first call do the work.
        if (prepared) return;
        prepared = true;
        // The context has no title and no reporter, so preparation reports no progress, but it
        // shares the workers and the folder budget with the scan proper.
        const ScanContext context = s.makeContext("", {}, out.stopToken(), workers, openFolders);
        // One entry is added per rule, whatever prepare() returns, because run() reads the list by
        // the rule's index.
        for (const auto& rule : s.registry.rules())
            preparations.push_back(rule->prepare(context));
    }

    void progress() { out.yield(ScanEvents::Progress{itemsFound, bytesFound}); }
    void log(std::string message) { out.yield(ScanEvents::Log{std::move(message)}); }

    // False when the scan was cancelled while waiting.
    bool waitWhilePaused() {
        // Waits in short steps rather than on a condition, so that a cancel is noticed through the
        // stop token as well as at each check.
        while (s.isPaused()) {
            if (out.isCancelled()) return false;
            if (!s.services.clock->sleepFor(pauseStepSeconds, out.stopToken())) return false;
        }
        return !out.isCancelled();
    }

    // Filters a rule's items in stages and publishes the rest. Of 10 items with 1 irreplaceable, 2
    // refused by the gate and 1 marked protected, 6 reach the overlap test and the protected count
    // rises by 3.
    void keep(const CleanRule& rule, std::vector<FileItem> list) {
        std::erase_if(list, [](const FileItem& i) { return i.tier == RiskTier::irreplaceable; });
        // Taken after the irreplaceable items are gone, so they do not enter the protected count.
        const std::size_t before = list.size();
        std::erase_if(list, [&](const FileItem& i) { return !s.safety.evaluate(i.url).allow; });
        // An item its rule marked protected (one it could not read whole) is left alone too, and the log says
        // why.
        std::erase_if(list, [&](const FileItem& i) {
            if (!i.whyProtected) return false;
            log(formatText(L10n::tr("clean.log.leftAlone"),
                           {FSUtil::lastPathComponent(i.url), label(*i.whyProtected)}));
            return true;
        });
        protectedCount += static_cast<int>(before - list.size());
        // An item inside one already offered (by an earlier rule, or earlier in this list) is part of it.
        std::vector<FileItem> kept;
        kept.reserve(list.size());
        for (auto& item : list) {
            // Overlap is judged on canonical paths, so a location reached through a link is
            // recognized as the same place. Covered items are dropped without a log line and are
            // not counted as protected, since their size already belongs to the item that contains
            // them.
            std::string canonical = canonicalOf(item);
            if (offered->covers(canonical)) continue;
            offered->add(std::move(canonical), item.url);
            kept.push_back(std::move(item));
        }
        // A rule left with nothing adds no candidate and no log line here; run() still reports its
        // completion.
        if (kept.empty()) return;

        for (const auto& item : kept) {
            bytesFound += item.size;
            out.yield(ScanEvents::Found{FSUtil::lastPathComponent(item.url), item.size, rule.id()});
        }
        // The largest item, the first among equal sizes.
        const FileItem* largest = &kept.front();
        for (const auto& item : kept)
            if (item.size > largest->size) largest = &item;
        log(formatText(L10n::tr("clean.log.foundEntry"),
                       {FSUtil::lastPathComponent(largest->url), sizeText(largest->size),
                        FSUtil::deletingLastPathComponent(largest->url)}));
        itemsFound += static_cast<int>(kept.size());
        // The items are moved away last: the log line above reads through a pointer into this
        // vector, and the count needs its size.
        candidates.push_back(CleanCandidate{rule.id(), rule.order(), rule.tier(), std::move(kept)});
        progress();
    }

    // A rule that skips or fails is logged and the scan goes on with the next; a rule that reports
    // cancellation ends the scan without a result.
    void run() {
        startUptime = s.services.clock->uptime();
        out.yield(ScanEvents::ScanStarted{});
        log(L10n::tr("clean.log.started"));
        for (std::size_t index = 0; index < s.registry.rules().size(); ++index) {
            const auto& rule = s.registry.rules()[index];
            if (out.isCancelled()) return;
            if (!waitWhilePaused()) return;
            // Placed after the wait, so a scan that begins while paused starts no reading until it
            // is resumed.
            prepareRules();

            const std::string title = rule->title();
            auto& stream = out;
            ScanContext context = s.makeContext(
                title,
                [&stream](std::string_view text) {
                    stream.yield(ScanEvents::Scanning{std::string(text)});
                    // A false answer asks the rule to stop, which carries a cancel of the stream
                    // into a rule that is in the middle of its work.
                    return !stream.isCancelled();
                },
                out.stopToken(), workers, openFolders, preparations[index], offered);
            // A new counter for each rule. The context shares ownership of it, and being atomic it
            // can be raised from several threads.
            auto keptInUse = std::make_shared<std::atomic<int>>(0);
            context.keptInUse = keptInUse;
            out.yield(ScanEvents::Phase{rule->id()});
            log(formatText(L10n::tr("clean.log.scanningDir"), {title}));

            auto result = rule->scan(context);
            // Items kept back because their application runs are kept like the protected ones.
            protectedCount += keptInUse->load();
            // The kept items were added before this test, so a rule that ends in a skip or an
            // error still contributes to the protected count.
            if (!result) {
                const CleanRuleError& error = result.error();
                if (const auto* skip = error.skipError()) {
                    log(formatText(L10n::tr("clean.log.skippedRule"), {title, skip->reason}));
                    progress();
                    continue;
                }
                if (error.isCancelled()) {
                    log(L10n::tr("clean.cancelled"));
                    out.yield(ScanEvents::Cancelled{});
                    return;
                }
                // Skip and cancellation are ruled out above, which leaves the application error; a
                // new kind of rule error needs its own branch before this dereference.
                const AppError& failure = *error.appError();
                Log::warn("clean rule " + rule->id() + " failed: " + failure.describe());
                log(title + " \u2014 " + failure.errorDescription());
                progress();
                continue;
            }
            keep(*rule, std::move(*result));
            // Measured from the start of the scan, not of this rule, so the times in the log grow
            // from rule to rule.
            const double elapsed = s.services.clock->uptime() - startUptime;
            log(formatText(L10n::tr("clean.log.completedRule"), {title, formatText("%.1fs", {elapsed})}));
            progress();
        }
        out.yield(ScanEvents::ScanCompleted{
            CleanScanResult{std::move(candidates), protectedCount, s.services.clock->now()}});
    }
};

// Empty services get their defaults first, and a missing platform or history throws before
// anything is shared.
CleanEngine::CleanEngine(CleanRuleRegistry registry, std::optional<PathSafetyValidator> safety,
                         std::shared_ptr<const SafetyPlatform> platform, Services services) {
    if (services.home.empty()) services.home = FSUtil::homeDirectory();
    if (services.tempDir.empty()) services.tempDir = FSUtil::userTempDir();
    if (!services.environment) services.environment = processEnvironment;
    if (!platform) throw std::logic_error("CleanEngine made without a safety platform");
    if (!services.history) throw std::logic_error("CleanEngine made without a clean history");
    // Must come after the null check, which it relies on, and before the next statement, which
    // moves the platform away.
    PathSafetyValidator validator = safety ? std::move(*safety) : platform->validator;
    shared_ = std::make_shared<Shared>(std::move(registry), std::move(platform), std::move(validator),
                                       std::move(services));
}

CleanEngine::~CleanEngine() = default;

const CleanRuleRegistry& CleanEngine::registry() const {
    return shared_->registry;
}
// The gate scans and removals are judged by: the one given to the constructor, else the
// platform's.
const PathSafetyValidator& CleanEngine::safety() const {
    return shared_->safety;
}
const SafetyPlatform& CleanEngine::platform() const {
    return *shared_->platform;
}
const ProcessSnapshot& CleanEngine::processes() const {
    return *shared_->processes;
}

// Takes effect between rules: a rule already scanning runs to its end. The flag belongs to the
// engine, so it holds for all its scans, and execute() does not read it.
void CleanEngine::setPaused(bool paused) {
    std::lock_guard g(shared_->m);
    shared_->paused = paused;
}

bool CleanEngine::isPaused() const {
    return shared_->isPaused();
}

EventStream<ScanEvent> CleanEngine::scan() {
    // The scan keeps the engine's shared part alive, so it may outlive the engine object itself.
    return EventStream<ScanEvent>([s = shared_](EventStream<ScanEvent>::Continuation& out) {
        // The run lives on the stream's thread and ends with this function, so its state is not
        // shared between two scans.
        ScanRun run{*s, out};
        run.run();
    });
}

// Gives a context for use outside a scan, without workers, folder budget, preparation or offered
// paths.
ScanContext CleanEngine::makeContext(const std::string& ruleTitle, ScanContext::ProgressReporter reporter,
                                     std::stop_token stop) const {
    return shared_->makeContext(ruleTitle, std::move(reporter), std::move(stop));
}

// An id that no registered rule has falls back to the translation for "rule.<id>.desc".
std::string CleanEngine::ruleDescription(const std::string& id) const {
    const Shared& s = *shared_;
    for (const auto& rule : s.registry.rules())
        if (rule->id() == id) return rule->describe(s.services.home, s.services.paths);
    return L10n::tr("rule." + id + ".desc");
}

std::unordered_set<std::string> CleanEngine::runningBundleIDs() const {
    return shared_->runningBundleIDs();
}

// Three removed, one skipped and none failed give "clean: 3 removed, 1 skipped, 0 failed". The
// words are not translated.
std::string CleanEngine::summary(int removed, std::size_t skipped, std::size_t failed) {
    return "clean: " + std::to_string(removed) + " removed, " + std::to_string(skipped) + " skipped, " +
           std::to_string(failed) + " failed";
}

// Removes the selection and records the run. Items are settled one at a time inside the preCheck
// function; afterwards the outcomes become the result, then the journal record, then the history
// record. Failing to save a record adds a notice to the result but does not undo or fail the
// removal. A cancelled run is recorded first and reported as cancelled at the very end.
Expected<CleanResult, AppError> CleanEngine::execute(const std::vector<FileItem>& selection,
                                                     DeletionMode mode, Progress progress,
                                                     std::stop_token stop) {
    // An empty selection leaves no trace: no run log, journal record or history record is made.
    if (selection.empty()) return CleanResult::empty();
    const Shared& s = *shared_;
    CleanHistoryStore& history = *s.services.history;
    OperationJournal& journal = *s.platform->journal.actor;
    std::unordered_set<std::string> running = s.runningBundleIDs();
    int sinceRefresh = 0;

    // The run keeps its own record as it goes: a run the program does not live to finish is journaled
    // and restorable at the next start all the same.
    const Uuid runID = Uuid::make();
    CleanRunLog log(CleanRunLog::folderFor(history.fileURL()), runID, s.services.clock->now(), mode,
                    selection.size());

    const RemovalService service(*s.platform, s.services.clock);
    RemovalService::Request request;
    // Items keep the order of the selection, because the outcomes are matched to it by index
    // further down.
    request.items.reserve(selection.size());
    for (const auto& item : selection)
        request.items.push_back({item.url, item.identity, item.size});
    request.mode = mode;
    request.progress = std::move(progress);
    request.stop = std::move(stop);
    // Each item is settled here, so that its line is written the moment it is settled. Items of running
    // applications stay; the list of what runs is read again every few items.
    request.preCheck = [&](std::size_t, const RemovalItem& item) -> std::optional<RemovalOutcome> {
        if (sinceRefresh == runningRefreshInterval) {
            running = s.runningBundleIDs();
            sinceRefresh = 0;
        }
        ++sinceRefresh;
        const std::string name = FSUtil::lastPathComponent(item.path);
        // Only a name shaped like a bundle identifier is compared: an item named "com.example.App"
        // stays while an application with that identifier runs.
        if (isBundleIdentifierLike(name) && running.contains(name)) {
            log.leftAlone("skipped");
            return RemovalOutcome::skipped(L10n::tr("clean.protectReason.inUse"));
        }
        RemovalOutcome outcome = service.removeOne(item, mode);
        // Only failures are put to the gate again; a refusal turns the failure into a skip that
        // keeps the original text and adds the gate's reason.
        if (outcome.status == RemovalStatus::failed) {
            // A move the gate refused is an item left alone for safety, not a removal that failed.
            const auto verdict = s.safety.evaluate(item.path);
            if (!verdict.allow) {
                RemovalOutcome refused = RemovalOutcome::skipped(std::move(outcome.reason));
                refused.gateReason = verdict.reason;
                outcome = std::move(refused);
            }
        }
        switch (outcome.status) {
        case RemovalStatus::removed:
            // The path the removal reports is preferred, with the requested one as a fallback; the
            // history entries below choose the same way.
            log.removed(outcome.originalPath.value_or(item.path), outcome.trashPath, item.size);
            break;
        case RemovalStatus::skipped:
            log.leftAlone("skipped");
            break;
        case RemovalStatus::changed:
            log.leftAlone("changed");
            break;
        case RemovalStatus::failed:
            log.leftAlone("failed");
            break;
        }
        return outcome;
    };
    const RemovalReport report = service.run(request);

    CleanResult result;
    std::vector<CleanHistoryStore::TrashedItem> trashed;
    // Runs over the outcomes, not the selection, so it stays in range if there are fewer outcomes
    // than selected items.
    for (std::size_t i = 0; i < report.outcomes.size(); ++i) {
        const RemovalOutcome& outcome = report.outcomes[i];
        const FileItem& item = selection[i];
        addToResult(result, FSUtil::lastPathComponent(item.url), outcome);
        // Only items with a known place in the Trash can be restored, so a permanent run gets a
        // history record with an empty item list.
        if (outcome.status == RemovalStatus::removed && outcome.trashPath && mode == DeletionMode::trash)
            trashed.push_back(
                {Uuid::make(), outcome.originalPath.value_or(item.url), *outcome.trashPath, item.size});
        if (outcome.status == RemovalStatus::failed) result.failedItemIDs.push_back(item.id);
    }
    result.removedCount = report.removed;
    result.freedBytes = report.bytes;

    OperationRecord record;
    // The run log, the journal record and the history record share this id, which is what ties
    // them together.
    record.id = runID;
    record.startTime = report.startTime;
    record.endTime = s.services.clock->now();
    record.type = OperationType::clean;
    // Counts the items removed, not the items selected.
    record.targetCount = report.removed;
    record.totalBytes = report.bytes;
    record.result = report.outcome();
    // The line has no word for items that changed since the scan, so they are added to the skipped
    // ones: 2 skipped and 1 changed read as 3 skipped.
    record.summary = summary(
        report.removed,
        static_cast<std::size_t>(report.count(RemovalStatus::skipped) + report.count(RemovalStatus::changed)),
        static_cast<std::size_t>(report.count(RemovalStatus::failed)));
    const bool journaled = journal.append(record);
    if (journaled) {
        log.journaled();
    } else {
        result.notices.push_back(formatText(L10n::tr("clean.result.journalNotSaved"),
                                            {journal.lastFailure().value_or(std::string("?"))}));
    }

    // A run cancelled before it removed anything leaves no history record (there is nothing to restore),
    // only its journal line. The history's observer hears of the record on this thread.
    bool recorded = true;
    // A run that finished is recorded even if it removed nothing; a cancelled one needs at least
    // one removed item.
    if (!report.cancelled || result.removedCount > 0) {
        CleanHistoryStore::Record run;
        run.id = runID;
        run.date = s.services.clock->now();
        run.freedBytes = result.freedBytes;
        run.mode = mode == DeletionMode::permanent ? "permanent" : "trash";
        run.items = std::move(trashed);
        recorded = history.add(std::move(run));
        if (!recorded)
            result.notices.push_back(formatText(L10n::tr("clean.result.historyNotSaved"),
                                                {history.saveFailure().value_or(std::string("?"))}));
    }
    // The run's own log may go only when both records are in place. A history record that was
    // deliberately not made counts as in place, since recorded starts as true.
    if (journaled && recorded)
        log.discard();
    else
        log.ended();

    // Checked last, so that what was removed before the cancel is already recorded when the caller
    // gets the error instead of a result.
    if (report.cancelled) return unexpected(AppError::cancelled());
    return result;
}

} // namespace nerul
