// The analyze page's duplicate search and its clean-up; see AnalyzeDuplicates.h.

#include "App/Analyze/AnalyzeDuplicates.h"

#include "App/Analyze/AnalyzeNavigator.h"
#include "App/Analyze/AnalyzePageRules.h"
#include "App/Analyze/AnalyzeRemoval.h"
#include "App/Analyze/DuplicateGroupListModel.h"
#include "App/Shell/Page.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Design/QtText.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Safety/RemovalService.h"

#include <QMetaObject>
#include <QPointer>

#include <map>
#include <optional>
#include <set>
#include <utility>

namespace nerul {

namespace R = AnalyzePageRules;

namespace {

/// What the duplicate finder recorded of a copy when it hashed it.
FileIdentity identityOfCopy(const std::string& path, const HashedIdentity& hashed) {
    // Builds the identity the removal compares against from what was recorded at hashing time, not
    // from the file as it is now, so a change made since then can show up.
    FileIdentity id;
    id.canonicalPath = AnalyzeRemoval::recordedPath(path);
    id.device = hashed.device;
    id.inode = hashed.inode;
    id.size = hashed.size;
    // A zero time leaves id.modified at its default instead of turning it into a real date at the
    // epoch.
    if (hashed.modifiedNs != 0) id.modified = dateFromNanoseconds(hashed.modifiedNs);
    return id;
}

/// Why a copy of a duplicate clean-up stayed, without its path (the list shows that beside it).
std::string copyProblemText(const RemovalOutcome& outcome) {
    // The gate's own reason comes first, then the fixed text for a changed copy; any other
    // outcome, including a skip without a gate reason such as a changed kept copy, shows the text
    // it carries.
    if (outcome.status == RemovalStatus::skipped && outcome.gateReason) return label(*outcome.gateReason);
    if (outcome.status == RemovalStatus::changed) return L10n::tr("an.dup.copyChanged");
    return outcome.reason;
}

} // namespace

AnalyzeDuplicates::AnalyzeDuplicates(std::shared_ptr<AnalyzeViewModel::Finder> finder,
                                     TaskActivityCenter* activity, AnalyzeRunRetirement& runs,
                                     AnalyzeRemoval& removal, AnalyzeNavigator& navigator, QObject* parent)
    : QObject(parent), finder_(std::move(finder)), activity_(activity), runs_(runs), removal_(removal),
      navigator_(navigator) {
    // The explicit return type makes the lambda hand out a reference to the stored reason; without
    // it each call would return a copy of the string.
    list_ = new DuplicateGroupListModel(
        groups_, [this](const std::string& path) -> const std::string& { return refusalOf(path); }, this);
}

void AnalyzeDuplicates::start() {
    const FileNodePtr& root = navigator_.rootNode();
    if (!root || finding_ || cleaning_) return;
    finding_ = true;
    // Changes to groups_ are bracketed by the list's begin and end calls, because the list was
    // built over this same vector.
    list_->beginReload();
    groups_.clear();
    list_->endReload();
    skippedCopies_.clear();
    // Verdicts last for one search only, so a new search asks the gate afresh about each path.
    refusals_.clear();
    progress_ = L10n::tr("an.dup.progress.started");
    activity_->begin(Page::analyze);

    auto run = std::make_unique<AnalyzeRun>();
    run->generation = ++generation_;
    // Shared by the run, which cancels through it, and by the consumer thread, which reads from
    // it, so it lives until both have let go.
    auto stream = std::make_shared<EventStream<DuplicateFindEvent>>(finder_->find(root, R::duplicateMinSize));
    run->cancelStream = [stream] { stream->cancel(); };
    // The thread only waits for events and posts them; the members are touched on the GUI thread.
    // The end is posted after the last event to the same object, so searchEnded arrives once every
    // event has been delivered.
    run->consumer = std::jthread(
        [stream, generation = run->generation, target = this, self = QPointer<AnalyzeDuplicates>(this)] {
            while (auto event = stream->next()) {
                QMetaObject::invokeMethod(
                    target,
                    [self, generation, e = std::move(*event)]() mutable {
                        if (self) self->handle(generation, std::move(e));
                    },
                    Qt::QueuedConnection);
            }
            QMetaObject::invokeMethod(
                target,
                [self, generation] {
                    if (self) self->searchEnded(generation);
                },
                Qt::QueuedConnection);
        });
    // Storing the run after its thread has started loses nothing: the queued calls wait for the
    // event loop, which gets control only after this method returns.
    run_ = std::move(run);
    emit changed();
    emit searchStarted();
}

void AnalyzeDuplicates::handle(std::uint64_t generation, DuplicateFindEvent event) {
    // Drops events still queued from a run that was cancelled or replaced. For example, after run
    // 1 is cancelled and run 2 started, a late event carrying 1 fails the comparison with 2.
    if (!run_ || run_->generation != generation) return;
    ++eventsHandled_;
    if (auto text = R::duplicateProgressText(event)) progress_ = std::move(*text);
    if (auto p = R::duplicateActivityProgress(event)) activity_->updateProgress(*p, Page::analyze);
    if (auto* found = std::get_if<DuplicateFindEvents::GroupFound>(&event)) {
        // Judged before the group is appended, so the list already finds the verdicts when it
        // shows the new row.
        judge(found->group);
        list_->beginAppend();
        groups_.push_back(std::move(found->group));
        list_->endAppend();
    } else if (auto* done = std::get_if<DuplicateFindEvents::Completed>(&event)) {
        // The final groups replace those gathered one by one. Copies judged on arrival are not
        // asked about again; only paths new to this result reach the gate.
        for (const DuplicateGroup& group : done->groups)
            judge(group);
        list_->beginReload();
        groups_ = std::move(done->groups);
        list_->endReload();
    }
    emit changed();
}

// An empty string is stored for a copy that may go, so allowed paths count as judged too and the
// gate is asked once for each path.
void AnalyzeDuplicates::judge(const DuplicateGroup& group) {
    for (const FileNodePtr& copy : group.duplicates)
        if (copy) {
            const std::string path = copy->path();
            if (!refusals_.contains(path))
                refusals_.emplace(path, removal_.refusal(path).value_or(std::string()));
        }
}

// A path never judged reads the same as one that may go: both give an empty string. The static
// string keeps the returned reference valid when there is no entry.
const std::string& AnalyzeDuplicates::refusalOf(const std::string& path) const {
    static const std::string none;
    const auto it = refusals_.find(path);
    return it == refusals_.end() ? none : it->second;
}

// Adds the group's size once for each copy the gate lets go; the kept copy never counts. A group
// of 1000 bytes with three duplicates, one of them refused, adds 2000.
std::int64_t AnalyzeDuplicates::reclaimableBytes() const {
    std::int64_t sum = 0;
    for (const DuplicateGroup& g : groups_)
        for (const FileNodePtr& copy : g.duplicates)
            if (copy && refusalOf(copy->path()).empty()) sum += g.size;
    return sum;
}

bool AnalyzeDuplicates::cleanable() const {
    for (const DuplicateGroup& g : groups_)
        for (const FileNodePtr& copy : g.duplicates)
            if (copy && refusalOf(copy->path()).empty()) return true;
    return false;
}

void AnalyzeDuplicates::searchEnded(std::uint64_t generation) {
    if (!run_ || run_->generation != generation) return;
    finding_ = false;
    runs_.retire(std::move(run_));
    emit changed();
}

// Groups found so far stay listed; only the run, the flag and the progress text change. Events
// still queued from the run are then ignored by handle().
void AnalyzeDuplicates::cancel() {
    if (!run_) return;
    finder_->cancel();
    runs_.retire(std::move(run_));
    finding_ = false;
    progress_ = L10n::tr("common.cancelled");
    emit changed();
}

// Works in three steps: collects the copies here, builds the request with its checks in the first
// callback, and applies the report in the second. When it returns early, because something is
// running or no copy may go, neither done nor dismissed() is called.
void AnalyzeDuplicates::clean(std::vector<DuplicateGroup> groups, std::function<void()> done) {
    if (cleaning_ || finding_) return;

    // What the worker needs, read from the tree here: each copy's path and the identities recorded when
    // the copies were hashed.
    struct Copy {
        std::size_t group = 0;
        std::string path;
        std::optional<HashedIdentity> hashed; ///< none: the finder recorded none
        std::int64_t size = 0;
        FileNodePtr node;
    };
    // One entry for each group, even one without a kept copy, so that Copy::group can serve as the
    // index.
    struct Group {
        std::string keepPath;
        HashedIdentity keepIdentity;
    };
    auto copies = std::make_shared<std::vector<Copy>>();
    std::vector<Group> kept;
    std::set<std::string> listed;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const DuplicateGroup& group = groups[g];
        kept.push_back({group.keep ? group.keep->path() : std::string(), group.keepIdentity});
        // Identities match copies by position, which holds only when both lists have the same
        // length. Otherwise the whole group counts as unrecorded, and preCheck leaves its copies
        // in place.
        const bool recorded = group.duplicateIdentities.size() == group.duplicates.size();
        for (std::size_t i = 0; i < group.duplicates.size(); ++i) {
            const FileNodePtr& node = group.duplicates[i];
            if (!node) continue;
            // A copy listed by two groups goes once; one the gate refuses is not offered.
            if (!listed.insert(node->path()).second) continue;
            // Uses the verdict from the search where there is one, and asks the gate directly
            // about a path not judged yet.
            if (const auto it = refusals_.find(node->path());
                it != refusals_.end() ? !it->second.empty() : removal_.refusal(node->path()).has_value())
                continue;
            copies->push_back(
                {g, node->path(),
                 recorded ? std::optional<HashedIdentity>(group.duplicateIdentities[i]) : std::nullopt,
                 group.size, node});
        }
    }

    // Nothing the gate would let go: nothing to run or journal.
    if (copies->empty()) return;
    cleaning_ = true;
    skippedCopies_.clear();
    emit changed();

    removal_.run(
        [copies, kept = std::move(kept)] {
            RemovalService::Request request;
            for (const Copy& c : *copies)
                request.items.push_back(
                    {c.path, identityOfCopy(c.path, c.hashed.value_or(HashedIdentity{})), c.size});
            // A group whose kept copy changed keeps all its copies: the one that would stay may be gone.
            auto keepProblems = std::make_shared<std::map<std::size_t, std::optional<std::string>>>();
            // The kept copy is compared once for each group and the result remembered, also when
            // it is good. With three extra copies and a changed kept one, the first copy triggers
            // the comparison and all three are skipped.
            request.preCheck = [copies, kept, keepProblems](
                                   std::size_t index, const RemovalItem&) -> std::optional<RemovalOutcome> {
                const Copy& c = (*copies)[index];
                auto found = keepProblems->find(c.group);
                if (found == keepProblems->end()) {
                    const Group& g = kept[c.group];
                    std::optional<std::string> problem;
                    if (g.keepPath.empty() || ExecutionValidator::compareIdentity(
                                                  g.keepPath, identityOfCopy(g.keepPath, g.keepIdentity)) !=
                                                  ExecutionValidator::Revalidation::ok)
                        problem = L10n::tr("an.dup.keepChanged");
                    found = keepProblems->emplace(c.group, std::move(problem)).first;
                }
                if (found->second) return RemovalOutcome::skipped(*found->second);
                // Without a recorded identity nothing shows that the copy is still the file that
                // was hashed, so it is reported as changed.
                if (!c.hashed) return RemovalOutcome::changed(L10n::tr("an.dup.copyChanged"));
                return std::nullopt;
            };
            request.journaling = RemovalService::Journaling{
                OperationType::trash, [](const RemovalReport& r) {
                    return "analyze-duplicates: " + std::to_string(r.removed) + " removed";
                }};
            return request;
        },
        [this, copies, groups = std::move(groups), done = std::move(done)](RemovalReport report) {
            // Each copy left behind once, with why it stayed.
            std::vector<std::pair<std::string, std::string>> problems;
            // Outcomes are matched to copies by position; this relies on the request listing its
            // items in the order of copies.
            for (std::size_t i = 0; i < report.outcomes.size(); ++i) {
                const RemovalOutcome& outcome = report.outcomes[i];
                const Copy& c = (*copies)[i];
                if (outcome.status == RemovalStatus::removed) {
                    navigator_.unlinkRemoved(c.node);
                } else {
                    skippedCopies_.push_back(c.path);
                    problems.emplace_back(c.path, copyProblemText(outcome));
                }
            }
            std::set<std::string> ids;
            for (const auto& g : groups)
                ids.insert(g.id);
            list_->beginReload();
            // A group handled here leaves the list even if some of its copies stayed; those remain
            // named in skippedCopies_. Groups not passed to this clean-up are kept.
            std::erase_if(groups_, [&](const DuplicateGroup& g) { return ids.contains(g.id); });
            list_->endReload();
            // Cleared before the signals and done, so whoever reacts to them finds mayDismiss() no
            // longer held back by this clean-up.
            cleaning_ = false;
            if (!problems.empty())
                removal_.reportLeftBehind(
                    R::duplicateCleanUpTitle(report.removed, static_cast<int>(copies->size())),
                    std::move(problems));
            emit changed();
            if (done) done();
            emit dismissed();
        });
}

void AnalyzeDuplicates::cleanUp() {
    if (finding_) return;
    clean(groups_);
}

// Computed from the groups alone, whereas summaryText() counts only copies the gate lets go, so
// the two amounts can differ.
QString AnalyzeDuplicates::wastedText() const {
    return qs(R::duplicateWastedText(R::totalWasted(groups_)));
}

QString AnalyzeDuplicates::summaryText() const {
    return qs(R::duplicateSummaryText(static_cast<std::int64_t>(groups_.size()), reclaimableBytes()));
}

QString AnalyzeDuplicates::groupCountText() const {
    return qs(R::duplicateGroupCountText(static_cast<std::int64_t>(groups_.size())));
}

} // namespace nerul
