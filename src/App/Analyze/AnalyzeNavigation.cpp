// The second half of the analyze view model: moving through the finished tree, the lists that show it,
// moving items to the Trash, the duplicate search and its clean-up, and the desktop actions on a node.

#include "App/Analyze/AnalyzeNodeListModel.h"
#include "App/Analyze/AnalyzeViewModel.h"
#include "App/Analyze/DuplicateGroupListModel.h"
#include "App/Shell/Page.h"
#include "App/Desktop/RevealService.h"
#include "App/Shell/TaskActivityCenter.h"
#include "Cleaning/CleanModels.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/Uuid.h"
#include "Safety/RemovalService.h"
#include "Safety/SafetyPlatform.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <set>
#include <utility>

namespace nerul {

namespace R = AnalyzePageRules;

namespace {

/// The duplicate search looks at files of 1 MiB or more.
constexpr std::int64_t duplicateMinSize = 1'048'576;

// Strings cross into Qt as UTF-8. Code below compares paths in either form, q(path) against a
// QString or toStdString() against a std::string, and both give the same match for valid UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

/// The path an item at `path` has with its folder resolved and its own name as it is: a link put in the
/// item's place no longer matches it.
std::string recordedPath(const std::string& path) {
    // If /a/link leads to /b, the item /a/link/x is recorded as /b/x. Only the folder part goes
    // through canonicalPath, so x keeps its own name even when x is itself a link.
    return FSUtil::appendingPathComponent(
        PathSafetyValidator::canonicalPath(FSUtil::deletingLastPathComponent(path)),
        FSUtil::lastPathComponent(path));
}

/// What the disk scan recorded of an item: its kind, and a file's modification time.
FileIdentity identityOfNode(const std::string& path, bool isDirectory, std::optional<Date> modified) {
    FileIdentity id;
    id.canonicalPath = recordedPath(path);
    id.isDirectory = isDirectory;
    // A folder's time changes when an entry is added to it or taken out of it, so it is left unset
    // and only a file carries one.
    if (!isDirectory) id.modified = modified;
    return id;
}

/// What the duplicate finder recorded of a copy when it hashed it.
FileIdentity identityOfCopy(const std::string& path, const HashedIdentity& hashed) {
    FileIdentity id;
    id.canonicalPath = recordedPath(path);
    // Device, inode and size are copied even from a default HashedIdentity, which is what a copy
    // without a record gets in cleanDuplicates. The preCheck there answers for such a copy before
    // this identity matters.
    id.device = hashed.device;
    id.inode = hashed.inode;
    id.size = hashed.size;
    // Zero stands for "no time recorded", so modified stays unset instead of naming the start of
    // the epoch.
    if (hashed.modifiedNs != 0) id.modified = dateFromNanoseconds(hashed.modifiedNs);
    return id;
}

/// The view's clock as the removal service reads it: the time of day only.
class ViewClock final : public Clock {
public:
    explicit ViewClock(std::shared_ptr<TimerClock> clock) : clock_(std::move(clock)) {}
    Date now() const override { return clock_->now(); }
    double uptime() const override { return clock_->uptime(); }
    // The result is false only once a stop was requested. Code that counts on this call for a
    // delay gets none.
    bool sleepFor(double, std::stop_token stop) override { return !stop.stop_requested(); } // never waits

private:
    std::shared_ptr<TimerClock> clock_;
};

/// The text a refused or failed item shows: the gate's own reason when it refused.
/// Why an item stayed: a refusal by the gate names the item and the reason it is protected.
std::string problemText(const RemovalOutcome& outcome, const std::string& path) {
    // Only a skip that carries a gate reason gets the "protected" text. A skip for another cause
    // falls through to the outcome's own reason.
    if (outcome.status == RemovalStatus::skipped && outcome.gateReason)
        return formatText(L10n::tr("an.protected.body"), {path, label(*outcome.gateReason)});
    return outcome.reason;
}

/// Why a copy of a duplicate clean-up stayed, without its path (the list shows that beside it).
std::string copyProblemText(const RemovalOutcome& outcome) {
    if (outcome.status == RemovalStatus::skipped && outcome.gateReason) return label(*outcome.gateReason);
    // The reason inside a changed outcome is replaced by one fixed text here, so whatever the
    // preCheck or the service wrote there does not reach the list.
    if (outcome.status == RemovalStatus::changed) return L10n::tr("an.dup.copyChanged");
    return outcome.reason;
}

} // namespace

// Navigation.

std::vector<FileNode*> AnalyzeViewModel::siblings() const {
    // This reads currentNode_, so setCurrent must assign it before calling. The root stands alone;
    // another node without a parent is listed with the root's children.
    if (!currentNode_) return {};
    if (FileNode* parent = currentNode_->parent()) return R::sortedChildren(parent);
    if (currentNode_ == rootNode_.get() || !rootNode_) return {currentNode_};
    return R::sortedChildren(rootNode_.get());
}

double AnalyzeViewModel::percentOfParent(const FileNode& node) const {
    // A node without a parent is measured against the root, so the root is compared with itself.
    // Without a tree the share is 0.
    const FileNode* base = node.parent() ? node.parent() : rootNode_.get();
    return base ? R::percentOf(node.size(), base->size()) : 0.0;
}

FileNode* AnalyzeViewModel::nodeAt(const QString& path) const {
    if (!rootNode_) return nullptr;
    const std::string p = path.toStdString();
    // Rows of the folder shown are the usual target, so they are tried first. Only a path outside
    // them costs a search through the tree.
    if (currentNode_) {
        for (FileNode* c : orderedChildren_)
            if (c->path() == p) return c;
    }
    return R::findNode(rootNode_.get(), p);
}

// Clears the raw FileNode pointers kept in the models, the chain, the order, the current folder
// and the leaf. They do not own their nodes, so one left behind would dangle once the tree is
// freed. rootNode_, the history and the duplicate groups are not touched.
void AnalyzeViewModel::dropTree() {
    sidebar_->setRows({}, {}, nullptr);
    children_->setFolder(nullptr);
    children_->setRows({}, {}, nullptr);
    // Column models stay alive for the views that may still hold them; emptied, they wait for reuse.
    for (AnalyzeNodeListModel* m : columnModels_) {
        m->setFolder(nullptr);
        m->setRows({}, {}, nullptr);
        spareColumns_.push_back(m);
    }
    columnModels_.clear();
    chain_.clear();
    orderedChildren_.clear();
    currentNode_ = nullptr;
    if (leaf_) {
        leaf_ = nullptr;
        emit leafChanged();
    }
    emit columnsChanged();
}

// The common end of the moves through the tree: it rebuilds the sidebar, the child list and the
// columns around node. It writes no history and does not clear the selection, so callers do both
// beforehand. leaf_ must be up to date too, because the last column's mark is taken from it.
void AnalyzeViewModel::setCurrent(FileNode* node) {
    FileNode* previous = currentNode_;
    // The old order is saved before it is overwritten because the sidebar may need it a few lines
    // further down.
    std::vector<FileNode*> previousOrder = std::move(orderedChildren_);
    // A remembered sidebar click is good only until the next move. selectCurrent therefore stores
    // its own after this call, not before it.
    sidebarClickFrom_.reset();
    currentNode_ = node;
    orderedChildren_ = R::sortedChildren(node);

    // The sidebar lists the parent's children; when the parent was the folder shown, its order is known.
    std::vector<FileNode*> sideRows;
    // Going from /a to /a/b, the sidebar must list the children of /a, and that list was just on
    // screen, so it is moved over without a new sort. Going from /a/b to /a/c, the parent was not
    // the folder shown, and siblings() sorts again.
    if (node && node->parent() && node->parent() == previous)
        sideRows = std::move(previousOrder);
    else
        sideRows = siblings();
    const std::string currentPath = node ? node->path() : std::string();
    sidebar_->setRows(std::move(sideRows), currentPath, rootNode_.get());
    children_->setFolder(node);
    children_->setRows(orderedChildren_, selectedChildID_.value_or(std::string()), rootNode_.get());

    // Columns: those whose folder stays keep their rows (sorted when that folder was opened).
    chain_ = R::columnChain(node, rootNode_.get());
    // A different number of columns is a move in itself. With an equal number, as from /a/b to
    // /a/c, the loop finds the column whose folder differs and sets the flag there.
    bool columnsMoved = chain_.size() != columnModels_.size();
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        if (i >= columnModels_.size()) {
            if (spareColumns_.empty()) {
                // The view model is the Qt parent, so a column model lives as long as it does.
                // Models wander between columnModels_ and spareColumns_ and are not deleted on the
                // way, which keeps pointers handed out by columns() valid.
                columnModels_.push_back(new AnalyzeNodeListModel(this));
                columnModels_.back()->setShowsSmallFiles(true);
            } else {
                columnModels_.push_back(spareColumns_.back());
                spareColumns_.pop_back();
            }
        }
        AnalyzeNodeListModel* m = columnModels_[i];
        // Each column marks the row that leads to the next one. For the chain /a, /a/b, /a/b/c the
        // first column marks /a/b, the second marks /a/b/c, and the last marks the chosen file, or
        // nothing without a leaf.
        const std::string marked = i + 1 < chain_.size() ? chain_[i + 1]->path()
                                                        : (leaf_ ? leaf_->path() : std::string());
        // Folders are compared by node pointer. A column that still shows the same node only gets
        // a new mark, so its rows are not reset under the user; the last column reuses the order
        // already sorted above.
        if (m->folder() != chain_[i]) {
            m->setFolder(chain_[i]);
            m->setRows(i + 1 == chain_.size() ? orderedChildren_ : R::sortedChildren(chain_[i]), marked,
                       rootNode_.get());
            columnsMoved = true;
        } else {
            m->setMarked(marked);
        }
    }
    // Going from four columns to a chain of two leaves two models over. They are emptied first, so
    // a spare one holds no node, and then wait for the next deeper move.
    while (columnModels_.size() > chain_.size()) {
        AnalyzeNodeListModel* m = columnModels_.back();
        m->setFolder(nullptr);
        m->setRows({}, {}, nullptr);
        spareColumns_.push_back(m);
        columnModels_.pop_back();
    }
    // The signals come after the models, the chain and the order all agree, since a handler may
    // read any of them at once. columnsChanged is held back when the same models still show the
    // same folders.
    emit navigationChanged();
    emit orderedChildrenChanged();
    if (columnsMoved) emit columnsChanged();
}

void AnalyzeViewModel::drill(FileNode* node) {
    if (!currentNode_ || !node) return;
    // A new step ends the old forward path, as in a browser.
    forwardStack_.clear();
    // History keeps paths, not node pointers, so an entry cannot dangle when its node is removed
    // from the tree. The node is looked up again when the user goes there.
    backStack_.push_back(currentNode_->path());
    selectedChildID_.reset();
    setCurrent(node);
}

void AnalyzeViewModel::drill(const QString& path) {
    if (FileNode* n = nodeAt(path); n && n->isDirectory()) drill(n);
}

// Both directions share this code with the stacks swapped. With back holding / and /a while /a/b
// is shown, going back shows /a, leaves / on the back stack and puts /a/b on the forward stack.
void AnalyzeViewModel::moveInHistory(bool back) {
    auto& source = back ? backStack_ : forwardStack_;
    auto& destination = back ? forwardStack_ : backStack_;
    if (source.empty()) return;
    // The path is moved out before pop_back destroys the entry it sat in.
    const std::string path = std::move(source.back());
    source.pop_back();
    if (currentNode_) destination.push_back(currentNode_->path());
    selectedChildID_.reset();
    setCurrent(R::findNode(rootNode_.get(), path));
}

void AnalyzeViewModel::goBack() {
    moveInHistory(true);
}

void AnalyzeViewModel::goForward() {
    moveInHistory(false);
}

void AnalyzeViewModel::goToRoot() {
    if (!rootNode_) return;
    if (currentNode_) backStack_.push_back(currentNode_->path());
    forwardStack_.clear();
    selectedChildID_.reset();
    setCurrent(rootNode_.get());
}

void AnalyzeViewModel::navigateTo(const QString& path) {
    if (!rootNode_) return;
    FileNode* found = R::findNode(rootNode_.get(), path.toStdString());
    // Choosing the folder already shown must not add a history entry, so it ends here, and
    // setCurrent does not run. chooseColumnRow has to allow for that.
    if (!found || found == currentNode_) return;
    if (currentNode_) backStack_.push_back(currentNode_->path());
    forwardStack_.clear();
    selectedChildID_.reset();
    setCurrent(found);
}

void AnalyzeViewModel::selectCurrent(const QString& path) {
    FileNode* n = nullptr;
    // The clicked row is normally among the rows the sidebar holds, so these are searched before
    // the tree.
    for (FileNode* s : sidebar_->rows())
        if (q(s->path()) == path) n = s;
    if (!n) n = nodeAt(path);
    if (!n) return;
    std::optional<std::string> from;
    if (currentNode_) from = currentNode_->path();
    selectedChildID_.reset();
    setCurrent(n);
    // Stored after setCurrent, which clears it. No history entry is written for a single click;
    // openSidebarRow uses this path to add one if the click turns out to be half of a double
    // click.
    sidebarClickFrom_ = std::move(from);
}

void AnalyzeViewModel::openSidebarRow(const QString& path) {
    FileNode* n = nodeAt(path);
    if (!n || !n->isDirectory()) return;
    // The first click of the double click made the folder current without a history entry; opening it
    // is a drill from where the user was before that click.
    std::optional<std::string> from = std::exchange(sidebarClickFrom_, std::nullopt);
    // The folder is not current, so no earlier click has moved there, and an ordinary drill writes
    // the history.
    if (n != currentNode_) {
        drill(n);
        return;
    }
    // With /a shown, the first click on /b makes /b current and remembers /a. The second click
    // arrives here with from = /a, and /a goes on the back stack. The exchange above has emptied
    // the memory, so opening the row once more adds no second entry.
    if (!from || *from == n->path()) return; // the folder was current already: nothing to open
    forwardStack_.clear();
    backStack_.push_back(std::move(*from));
    selectedChildID_.reset();
    // The first click already updated the models through setCurrent, so only the history and the
    // selection have changed here.
    emit navigationChanged();
}

void AnalyzeViewModel::selectChild(const QString& path) {
    if (path.isEmpty()) return; // the small files' row is not an item
    selectedChildID_ = path.toStdString();
    children_->setMarked(*selectedChildID_);
    emit navigationChanged();
}

void AnalyzeViewModel::chooseColumnRow(const QString& path) {
    FileNode* n = nodeAt(path);
    if (!n) return;
    if (n->isDirectory()) {
        const bool hadLeaf = leaf_ != nullptr;
        // The leaf is dropped before navigateTo, because setCurrent would otherwise mark the old
        // file in the new last column.
        leaf_ = nullptr;
        if (hadLeaf) emit leafChanged();
        // navigateTo returns early when this folder is already current, and then setCurrent does
        // not refresh the marks. The old file's mark is therefore cleared here.
        if (!columnModels_.empty()) columnModels_.back()->setMarked({});
        navigateTo(path);
        return;
    }
    // A file becomes the leaf and the selection while the current folder stays, so there is no
    // history entry and the columns keep their folders.
    leaf_ = n;
    selectedChildID_ = n->path();
    if (!columnModels_.empty()) columnModels_.back()->setMarked(*selectedChildID_);
    emit leafChanged();
    emit navigationChanged();
}

QVariantMap AnalyzeViewModel::leafInfo() const {
    return leaf_ ? infoOf(leaf_) : QVariantMap();
}

QString AnalyzeViewModel::currentNodePath() const {
    return currentNode_ ? q(currentNode_->path()) : QString();
}

QString AnalyzeViewModel::currentName() const {
    // The length is passed along, so the name does not have to end in a null byte.
    return currentNode_ ? QString::fromUtf8(currentNode_->name().data(), qsizetype(currentNode_->name().size()))
                        : QString();
}

QString AnalyzeViewModel::currentItemsText() const {
    return currentNode_ ? q(R::itemsText(currentNode_->fileCount())) : QString();
}

QString AnalyzeViewModel::currentSizeText() const {
    return currentNode_ ? q(R::byteText(currentNode_->size())) : QString();
}

QVariantList AnalyzeViewModel::crumbs() const {
    QVariantList out;
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        const std::string path = chain_[i]->path();
        out.push_back(QVariantMap{{"path", q(path)},
                                  {"name", q(R::displayName(path))},
                                  {"isLast", i + 1 == chain_.size()}});
    }
    return out;
}

QVariantList AnalyzeViewModel::columns() const {
    QVariantList out;
    for (AnalyzeNodeListModel* m : columnModels_)
        out.push_back(QVariant::fromValue(static_cast<QObject*>(m)));
    return out;
}

QVariantMap AnalyzeViewModel::infoOf(const FileNode* node) const {
    if (!node) return {};
    const std::string path = node->path();
    const std::string name(node->name());
    const double share = percentOfParent(*node);
    return QVariantMap{
        {"path", q(path)},
        {"name", q(name)},
        {"isDirectory", node->isDirectory()},
        {"sizeText", q(R::byteText(node->size()))},
        {"shareText", q(R::shareText(share))},
        {"itemsText", q(R::itemsText(node->fileCount()))},
        {"kindText", q(R::kindText(name))},
        {"exactSizeText", q(R::exactSizeText(node->size()))},
    };
}

QVariantMap AnalyzeViewModel::nodeInfo(const QString& path) const {
    // The chosen file is answered from leaf_ directly, which saves a search through the tree.
    if (leaf_ && q(leaf_->path()) == path) return infoOf(leaf_);
    return infoOf(nodeAt(path));
}

// Removal.

void AnalyzeViewModel::unlink(FileNode* node) {
    FileNode* parent = node->parent();
    // The root has no parent to be taken out of, so it is not unlinked.
    if (!parent) return;
    // Path, size and count are read first, because removeChildren may drop the last reference to
    // the node unless the caller holds one.
    const std::string path = node->path();
    const std::int64_t size = node->size();
    // A folder leaves with itself and what it counts: one with a fileCount of 10 lowers the counts
    // above it by 11, a file by 1.
    const std::int64_t count = node->isDirectory() ? node->fileCount() + 1 : 1;
    // If the parent had no such child, nothing was taken away, and lowering the totals would make
    // them wrong.
    if (parent->removeChildren(path) == 0) return;
    // The totals of each folder up to the root include the item. Removing 20 bytes from /a/b (60)
    // inside /a (100) leaves 40 and 80.
    for (FileNode* a = parent; a; a = a->parent()) {
        a->setSize(a->size() - size);
        a->setFileCount(a->fileCount() - count);
    }
    totalBytes_ -= size;

    std::erase(orderedChildren_, node);
    sidebar_->removePath(path);
    children_->removePath(path);
    for (AnalyzeNodeListModel* m : columnModels_)
        m->removePath(path);
    // Shares of the remaining rows depend on the folder sizes just lowered, so the models are told
    // even where they lost no row.
    sidebar_->figuresChanged();
    children_->figuresChanged();
    for (AnalyzeNodeListModel* m : columnModels_)
        m->figuresChanged();
    emit treeChanged();
    emit navigationChanged();
    emit orderedChildrenChanged();
}

void AnalyzeViewModel::unlinkRemoved(const FileNodePtr& node) {
    // A removal can end after another scan has replaced the tree. Its node then has a different
    // root, and taking it out must not change the figures of the tree now shown.
    if (node && rootNode_ && node->root() == rootNode_->root()) unlink(node.get());
}

void AnalyzeViewModel::runRemoval(std::function<RemovalService::Request()> make,
                                  std::function<void(RemovalReport)> done) {
    // Erasing an entry joins its thread. Only entries whose finished flag is set are erased, and
    // such a thread has nothing left to do, so the view barely waits.
    std::erase_if(removals_, [](const std::unique_ptr<Removal>& r) { return r->finished->load(); });
    auto removal = std::make_unique<Removal>();
    const RemovalService service(*env_.safety, env_.journal, std::make_shared<ViewClock>(env_.clock));
    removal->thread =
        std::jthread([service, make = std::move(make), done = std::move(done), finished = removal->finished,
                      target = this, self = QPointer<AnalyzeViewModel>(this)]() mutable {
            // make runs on the worker thread and so must use only what it captured, not the tree
            // or the view model. done is queued back to the view model's thread, where it may
            // touch both.
            RemovalReport report = service.run(make());
            QMetaObject::invokeMethod(
                target,
                [self, done = std::move(done), report = std::move(report)]() mutable {
                    if (self) done(std::move(report));
                },
                Qt::QueuedConnection);
            // Set as the last step, after the result is queued, because the flag allows runRemoval
            // to erase and join this thread.
            finished->store(true);
        });
    removals_.push_back(std::move(removal));
}

void AnalyzeViewModel::removePath(const QString& path) {
    FileNode* node = (leaf_ && q(leaf_->path()) == path) ? leaf_ : nodeAt(path);
    if (!node) return;
    // The shared pointer keeps the node alive until the result arrives, even if the tree is
    // dropped meanwhile.
    FileNodePtr kept = node->shared();
    const std::string itemPath = node->path();
    runRemoval(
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
            // One item was requested, so the code relies on the report holding one outcome for it.
            const RemovalOutcome& outcome = report.outcomes.front();
            trashRefused_ = false;
            // The title and the problem list belong to a duplicate clean-up. They are cleared so
            // that this result does not appear under an earlier one's heading.
            trashTitle_.reset();
            trashProblems_.clear();
            if (outcome.status == RemovalStatus::removed) {
                unlinkRemoved(kept);
                trashError_.reset();
            } else {
                trashRefused_ = outcome.status == RemovalStatus::skipped && outcome.gateReason.has_value();
                trashError_ = problemText(outcome, kept ? kept->path() : std::string());
            }
            emit trashErrorChanged();
            emit removalFinished();
        });
}

QString AnalyzeViewModel::trashErrorTitle() const {
    // A title set by a duplicate clean-up comes first; a single item is headed "protected" only
    // when the gate gave a reason.
    if (trashTitle_) return q(*trashTitle_);
    return q(L10n::tr(trashRefused_ ? "common.protected" : "common.error"));
}

QVariantList AnalyzeViewModel::trashProblems() const {
    QVariantList out;
    for (const auto& [path, reason] : trashProblems_)
        out.push_back(QVariantMap{{"path", q(path)}, {"reason", q(reason)}});
    return out;
}

void AnalyzeViewModel::setTrashErrorQ(const QString& text) {
    // The view can only clear the error. Any other text is ignored, so messages come from the
    // removal code alone.
    if (!text.isEmpty()) return;
    trashError_.reset();
    trashRefused_ = false;
    trashTitle_.reset();
    trashProblems_.clear();
    emit trashErrorChanged();
}

// Duplicates.

void AnalyzeViewModel::retireRun(std::unique_ptr<Run> run) {
    if (!run) return;
    // The flag makes sure the activity is ended once for a run.
    if (run->activityOpen) env_.activity->end(Page::analyze);
    run->activityOpen = false;
    // Moving the unique_ptr into retired_ below does not move the Run itself, so this pointer
    // stays valid for the closer thread. The entry stays there until finished is set.
    Run* r = run.get();
    // Joining the consumer could take a while, so a thread of its own cancels the stream and
    // waits, and the view's thread goes on.
    r->closer = std::jthread([r] {
        r->cancelStream();
        if (r->consumer.joinable()) r->consumer.join();
        r->finished->store(true);
    });
    std::erase_if(retired_, [](const std::unique_ptr<Run>& x) { return x->finished->load(); });
    retired_.push_back(std::move(run));
}

void AnalyzeViewModel::startFindingDuplicates() {
    if (!rootNode_ || findingDuplicates_ || cleaningDuplicates_) return;
    findingDuplicates_ = true;
    // Changes to duplicateGroups_ are wrapped in a begin and an end call of its list model, so
    // views learn of them in step. A change outside such a pair would leave them with stale rows.
    duplicateList_->beginReload();
    duplicateGroups_.clear();
    duplicateList_->endReload();
    skippedCopies_.clear();
    duplicateProgress_ = L10n::tr("an.dup.progress.started");
    env_.activity->begin(Page::analyze);

    auto run = std::make_unique<Run>();
    // Events are queued, so some from a cancelled search can still arrive after a new one has
    // started. The number lets the handlers tell them apart and drop them.
    run->generation = ++generation_;
    auto stream = std::make_shared<EventStream<DuplicateFindEvent>>(
        env_.finder->find(rootNode_, duplicateMinSize));
    run->cancelStream = [stream] { stream->cancel(); };
    run->consumer = std::jthread([stream, generation = run->generation, target = this,
                                  self = QPointer<AnalyzeViewModel>(this)] {
        while (auto event = stream->next()) {
            QMetaObject::invokeMethod(
                target,
                [self, generation, e = std::move(*event)]() mutable {
                    if (self) self->handleDuplicateEvent(generation, std::move(e));
                },
                Qt::QueuedConnection);
        }
        // Posted from the same thread after the last event, so it is handled after the events
        // before it.
        QMetaObject::invokeMethod(
            target,
            [self, generation] {
                if (self) self->duplicateSearchEnded(generation);
            },
            Qt::QueuedConnection);
    });
    // The consumer is already running, but its calls wait in this thread's event queue, so none is
    // handled before the run is stored here.
    duplicateRun_ = std::move(run);
    emit duplicatesChanged();
    emit duplicateSearchStarted();
}

void AnalyzeViewModel::handleDuplicateEvent(std::uint64_t generation, DuplicateFindEvent event) {
    if (!duplicateRun_ || duplicateRun_->generation != generation) return;
    ++eventsHandled_;
    if (auto text = R::duplicateProgressText(event)) duplicateProgress_ = std::move(*text);
    if (auto p = R::duplicateActivityProgress(event)) env_.activity->updateProgress(*p, Page::analyze);
    if (auto* found = std::get_if<DuplicateFindEvents::GroupFound>(&event)) {
        duplicateList_->beginAppend();
        duplicateGroups_.push_back(std::move(found->group));
        duplicateList_->endAppend();
    } else if (auto* done = std::get_if<DuplicateFindEvents::Completed>(&event)) {
        // The final list replaces the groups appended one by one during the search.
        duplicateList_->beginReload();
        duplicateGroups_ = std::move(done->groups);
        duplicateList_->endReload();
    }
    emit duplicatesChanged();
}

void AnalyzeViewModel::duplicateSearchEnded(std::uint64_t generation) {
    // After a cancel duplicateRun_ is empty, so the end message of that search changes nothing and
    // the "cancelled" text stays.
    if (!duplicateRun_ || duplicateRun_->generation != generation) return;
    findingDuplicates_ = false;
    retireRun(std::move(duplicateRun_));
    emit duplicatesChanged();
}

void AnalyzeViewModel::cancelFindingDuplicates() {
    if (!duplicateRun_) return;
    // The finder is told to stop, and retireRun also cancels the stream its consumer reads. Groups
    // found so far stay in the list.
    env_.finder->cancel();
    retireRun(std::move(duplicateRun_));
    findingDuplicates_ = false;
    duplicateProgress_ = L10n::tr("common.cancelled");
    emit duplicatesChanged();
}

void AnalyzeViewModel::cleanDuplicates(std::vector<DuplicateGroup> groups, std::function<void()> done) {
    if (cleaningDuplicates_ || findingDuplicates_) return;
    cleaningDuplicates_ = true;
    skippedCopies_.clear();
    emit duplicatesChanged();

    // What the worker needs, read from the tree here: each copy's path and the identities recorded when
    // the copies were hashed.
    struct Copy {
        std::size_t group = 0;
        std::string path;
        std::optional<HashedIdentity> hashed; ///< none: the finder recorded none
        std::int64_t size = 0;
        FileNodePtr node;
    };
    struct Group {
        std::string keepPath;
        HashedIdentity keepIdentity;
    };
    // The position in this list is the key for the whole clean-up: request item i, preCheck index
    // i and outcome i all mean copy i. The worker and the final step share it, so its order must
    // not change.
    auto copies = std::make_shared<std::vector<Copy>>();
    std::vector<Group> kept;
    std::set<std::string> listed;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const DuplicateGroup& group = groups[g];
        // An entry is added even for a group without a kept file, so that kept[c.group] always
        // finds the right one. The empty path is caught in the preCheck.
        kept.push_back({group.keep ? group.keep->path() : std::string(), group.keepIdentity});
        // Identities are matched to copies by position, which works only with equal counts.
        // Otherwise the group's copies count as unrecorded and stay where they are.
        const bool recorded = group.duplicateIdentities.size() == group.duplicates.size();
        for (std::size_t i = 0; i < group.duplicates.size(); ++i) {
            const FileNodePtr& node = group.duplicates[i];
            if (!node) continue;
            // A copy listed by two groups goes once.
            if (!listed.insert(node->path()).second) continue;
            copies->push_back(
                {g, node->path(),
                 recorded ? std::optional<HashedIdentity>(group.duplicateIdentities[i]) : std::nullopt,
                 group.size, node});
        }
    }

    runRemoval(
        [copies, kept = std::move(kept)] {
            RemovalService::Request request;
            for (const Copy& c : *copies)
                request.items.push_back(
                    {c.path, identityOfCopy(c.path, c.hashed.value_or(HashedIdentity{})), c.size});
            // A group whose kept copy changed keeps all its copies: the one that would stay may be gone.
            auto keepProblems = std::make_shared<std::map<std::size_t, std::optional<std::string>>>();
            request.preCheck = [copies, kept,
                                keepProblems](std::size_t index,
                                              const RemovalItem&) -> std::optional<RemovalOutcome> {
                const Copy& c = (*copies)[index];
                // The kept file is compared once per group, at its first copy, and the answer is
                // remembered, including "no problem". With three copies and a changed kept file,
                // one comparison skips all three.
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
                // Without a recorded identity there is nothing to compare the copy with, so it is
                // left in place and reported as changed.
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
            for (std::size_t i = 0; i < report.outcomes.size(); ++i) {
                const RemovalOutcome& outcome = report.outcomes[i];
                const Copy& c = (*copies)[i];
                if (outcome.status == RemovalStatus::removed) {
                    unlinkRemoved(c.node);
                } else {
                    skippedCopies_.push_back(c.path);
                    problems.emplace_back(c.path, copyProblemText(outcome));
                }
            }
            std::set<std::string> ids;
            for (const auto& g : groups)
                ids.insert(g.id);
            duplicateList_->beginReload();
            // Handled groups leave the list even if some of their copies stayed; those copies are
            // shown through skippedCopies_ and trashProblems_ instead. Matching by id keeps groups
            // that were not part of this clean-up.
            std::erase_if(duplicateGroups_, [&](const DuplicateGroup& g) { return ids.contains(g.id); });
            duplicateList_->endReload();
            // Cleared before done and the signals run, so a handler may start a new search or
            // clean-up right away.
            cleaningDuplicates_ = false;
            if (!problems.empty()) {
                std::string text;
                for (const auto& [path, reason] : problems)
                    text += (text.empty() ? "" : "\n") + path + ": " + reason;
                trashError_ = text;
                trashRefused_ = false;
                trashTitle_ = R::duplicateCleanUpTitle(report.removed, static_cast<int>(copies->size()));
                trashProblems_ = std::move(problems);
                emit trashErrorChanged();
            }
            emit duplicatesChanged();
            if (done) done();
            emit duplicatesDismissed();
        });
}

void AnalyzeViewModel::cleanUpDuplicates() {
    if (findingDuplicates_) return;
    // The groups are passed as a copy, because the final step erases from duplicateGroups_ while
    // it still needs their ids.
    cleanDuplicates(duplicateGroups_);
}

bool AnalyzeViewModel::dismissDuplicates() {
    // Only answers whether the duplicates may be closed now; it clears nothing itself.
    return !findingDuplicates_ && !cleaningDuplicates_;
}

QString AnalyzeViewModel::duplicateWastedText() const {
    return q(formatText(L10n::tr("an.dup.wasted"), {R::byteText(R::totalWasted(duplicateGroups_))}));
}

QString AnalyzeViewModel::duplicateSummaryText() const {
    return q(R::duplicateSummaryText(duplicateGroups_));
}

QString AnalyzeViewModel::duplicateGroupCountText() const {
    return q(R::duplicateGroupCountText(static_cast<std::int64_t>(duplicateGroups_.size())));
}

// Desktop actions.

void AnalyzeViewModel::openPath(const QString& path) const {
    // fromLocalFile escapes characters such as "#" or "%" that a URL parsed from plain text would
    // read differently.
    if (!path.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void AnalyzeViewModel::revealPath(const QString& path) const {
    RevealService::shared().reveal(path);
}

void AnalyzeViewModel::copyPath(const QString& path) const {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(path);
}

} // namespace nerul
