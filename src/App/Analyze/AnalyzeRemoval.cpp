// Moving the analyze page's items to the Trash; see AnalyzeRemoval.h.

#include "App/Analyze/AnalyzeRemoval.h"

#include "App/Shell/TimerClock.h"
#include "App/Design/QtText.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"
#include "Safety/SafetyPlatform.h"

#include <QMetaObject>
#include <QPointer>
#include <QVariantMap>

namespace nerul {

namespace {

/// What the disk scan recorded of an item: its kind, and a file's modification time.
FileIdentity identityOfNode(const std::string& path, bool isDirectory, std::optional<Date> modified) {
    FileIdentity id;
    // Both the recorded path and the node's path name the same item, but only the recorded one has
    // its folder resolved, so the identity does not depend on the way the folder was reached.
    id.canonicalPath = AnalyzeRemoval::recordedPath(path);
    id.isDirectory = isDirectory;
    // A folder is recorded by path and kind alone; a time passed in for it is left out of the
    // identity.
    if (!isDirectory) id.modified = modified;
    return id;
}

/// The view's clock as the removal service reads it: the time of day only.
class ViewClock final : public Clock {
public:
    explicit ViewClock(std::shared_ptr<TimerClock> clock) : clock_(std::move(clock)) {}
    Date now() const override { return clock_->now(); }
    double uptime() const override { return clock_->uptime(); }
    // The requested seconds are ignored: the result is true at once, or false when a stop has been
    // requested, so a caller that checks it can still end early.
    bool sleepFor(double, std::stop_token stop) override { return !stop.stop_requested(); } // never waits

private:
    std::shared_ptr<TimerClock> clock_;
};

/// Why an item stayed: a refusal by the gate names the item and the reason it is protected.
std::string problemText(const RemovalOutcome& outcome, const std::string& path) {
    // A skip without a gate reason, like any other status, falls through to the service's own
    // reason text.
    if (outcome.status == RemovalStatus::skipped && outcome.gateReason)
        return formatText(L10n::tr("an.protected.body"), {escapedName(path), label(*outcome.gateReason)});
    return outcome.reason;
}

} // namespace

std::string AnalyzeRemoval::recordedPath(const std::string& path) {
    // If /data/link points to /srv, "/data/link/a.txt" becomes "/srv/a.txt"; if a.txt is itself a
    // link, it keeps its name and is not followed.
    return FSUtil::appendingPathComponent(
        PathSafetyValidator::canonicalPath(FSUtil::deletingLastPathComponent(path)),
        FSUtil::lastPathComponent(path));
}

AnalyzeRemoval::AnalyzeRemoval(std::shared_ptr<SafetyPlatform> safety,
                               std::shared_ptr<OperationJournal> journal, std::shared_ptr<TimerClock> clock,
                               Unlink unlink, QObject* parent)
    : QObject(parent), safety_(std::move(safety)), journal_(std::move(journal)), clock_(std::move(clock)),
      unlink_(std::move(unlink)) {}

AnalyzeRemoval::~AnalyzeRemoval() {
    // Each thread posts its report with this object as the target, so all of them have to end
    // before the QObject goes. The destructor waits for a removal that is still running.
    stop();
}

void AnalyzeRemoval::run(std::function<RemovalService::Request()> make,
                         std::function<void(RemovalReport)> done) {
    // Dropping a finished entry joins its thread, which is short because the flag is the last
    // thing the thread sets. Entries still running stay in the list.
    std::erase_if(removals_, [](const std::unique_ptr<Removal>& r) { return r->finished->load(); });
    auto removal = std::make_unique<Removal>();
    const RemovalService service(safety_->executor, safety_->fs, journal_,
                                 std::make_shared<ViewClock>(clock_));
    removal->thread =
        std::jthread([service, make = std::move(make), done = std::move(done), finished = removal->finished,
                      target = this, self = QPointer<AnalyzeRemoval>(this)]() mutable {
            // The request is built on this thread as well, so `make` should carry values and not
            // read the tree, which belongs to the GUI thread.
            RemovalReport report = service.run(make());
            QMetaObject::invokeMethod(
                target,
                [self, done = std::move(done), report = std::move(report)]() mutable {
                    // Checked when the queued call runs, since the object may have gone after the
                    // report was posted.
                    if (self) done(std::move(report));
                },
                Qt::QueuedConnection);
            // Set after the report is posted: from here on the next run may drop this entry
            // without waiting for a removal.
            finished->store(true);
        });
    removals_.push_back(std::move(removal));
}

void AnalyzeRemoval::trash(FileNode* node) {
    if (!node) return;
    // Shared ownership keeps the node alive until the report is back, even if another scan
    // replaces the tree in the meantime.
    FileNodePtr kept = node->shared();
    const std::string itemPath = node->path();
    // Kind, time and size are copied here on the GUI thread, so the removal thread has no need of
    // the node.
    run(
        [itemPath, isDirectory = node->isDirectory(), modified = node->lastModified(), size = node->size()] {
            RemovalService::Request request;
            request.items.push_back({itemPath, identityOfNode(itemPath, isDirectory, modified), size});
            request.journaling =
                RemovalService::Journaling{OperationType::trash, [itemPath](const RemovalReport&) {
                                               return "analyze-trash: " + itemPath;
                                           }};
            return request;
        },
        [this, kept = std::move(kept)](RemovalReport report) {
            // The request held one item, so the first outcome is that item's.
            const RemovalOutcome& outcome = report.outcomes.front();
            // Title and problems left by an earlier clean-up are cleared first, or they would
            // appear beside this item's outcome.
            refused_ = false;
            title_.reset();
            problems_.clear();
            if (outcome.status == RemovalStatus::removed) {
                unlink_(kept);
                error_.reset();
            } else {
                // Decides the title: a gate refusal is headed as protected, a failure as an error.
                refused_ = outcome.status == RemovalStatus::skipped && outcome.gateReason.has_value();
                error_ = problemText(outcome, kept ? kept->path() : std::string());
            }
            emit errorChanged();
            emit removalFinished();
        });
}

std::optional<std::string> AnalyzeRemoval::refusal(const std::string& path) const {
    const SafetyVerdict verdict = safety_->validator.evaluate(path);
    if (verdict.allow) return std::nullopt;
    // A refusal without a reason still gets a general text, so a caller can tell it from an
    // allowed item.
    return verdict.reason ? label(*verdict.reason) : L10n::tr("common.protected");
}

void AnalyzeRemoval::reportLeftBehind(std::string title,
                                      std::vector<std::pair<std::string, std::string>> problems) {
    std::string text;
    for (const auto& [path, reason] : problems)
        text += (text.empty() ? "" : "\n") + escapedName(path) + ": " + reason;
    // One line for each copy, such as "a.txt: in use" and below it "b.txt: in use"; problems()
    // offers the same pairs as separate rows.
    error_ = text;
    refused_ = false;
    title_ = std::move(title);
    problems_ = std::move(problems);
    emit errorChanged();
}

QString AnalyzeRemoval::errorTitle() const {
    // A clean-up's own title comes before the two general ones.
    if (title_) return qs(*title_);
    return qs(L10n::tr(refused_ ? "common.protected" : "common.error"));
}

QVariantList AnalyzeRemoval::problems() const {
    QVariantList out;
    for (const auto& [path, reason] : problems_)
        out.push_back(QVariantMap{{"path", qs(escapedName(path))}, {"reason", qs(reason)}});
    return out;
}

void AnalyzeRemoval::clearError() {
    error_.reset();
    refused_ = false;
    title_.reset();
    problems_.clear();
    emit errorChanged();
}

} // namespace nerul
