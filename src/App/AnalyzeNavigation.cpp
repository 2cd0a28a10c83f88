// The second half of the analyze view model: moving through the finished tree, the lists that show it,
// moving items to the Trash, the duplicate search and its clean-up, and the desktop actions on a node.

#include "App/AnalyzeNodeListModel.h"
#include "App/AnalyzeViewModel.h"
#include "App/DuplicateGroupListModel.h"
#include "App/Page.h"
#include "App/RevealService.h"
#include "App/TaskActivityCenter.h"
#include "Cleaning/CleanModels.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/Uuid.h"
#include "Safety/OperationJournal.h"
#include "Safety/SafetyPlatform.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace nerul {

namespace R = AnalyzePageRules;

namespace {

/// The duplicate search looks at files of 1 MiB or more.
constexpr std::int64_t duplicateMinSize = 1'048'576;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string changedText(const std::string& path) {
    return formatText(L10n::tr("error.revalidation"), {FSUtil::lastPathComponent(path)});
}

Date modifiedOf(const struct stat& st) {
    return Date{std::chrono::duration_cast<Date::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                           std::chrono::nanoseconds(st.st_mtim.tv_nsec))};
}

/// Whether the item at the node's path is still what the scan saw: there, not a link, of the same kind,
/// and for a file with the same modification time.
std::optional<std::string> checkNode(const FileNode& node, const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return changedText(path);
    if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode) != node.isDirectory()) return changedText(path);
    if (!node.isDirectory())
        if (const auto recorded = node.lastModified(); recorded && *recorded != modifiedOf(st))
            return changedText(path);
    return std::nullopt;
}

} // namespace

std::optional<AnalyzeViewModel::CopyIdentity> AnalyzeViewModel::CopyIdentity::of(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return CopyIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::int64_t>(st.st_size),
                        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Navigation.

std::vector<FileNode*> AnalyzeViewModel::siblings() const {
    if (!currentNode_) return {};
    if (FileNode* parent = currentNode_->parent()) return R::sortedChildren(parent);
    if (currentNode_ == rootNode_.get() || !rootNode_) return {currentNode_};
    return R::sortedChildren(rootNode_.get());
}

double AnalyzeViewModel::percentOfParent(const FileNode& node) const {
    const FileNode* base = node.parent() ? node.parent() : rootNode_.get();
    return base ? R::percentOf(node.size(), base->size()) : 0.0;
}

FileNode* AnalyzeViewModel::nodeAt(const QString& path) const {
    if (!rootNode_) return nullptr;
    const std::string p = path.toStdString();
    if (currentNode_) {
        for (FileNode* c : orderedChildren_)
            if (c->path() == p) return c;
    }
    return R::findNode(rootNode_.get(), p);
}

void AnalyzeViewModel::dropTree() {
    sidebar_->setRows({}, {}, nullptr);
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

void AnalyzeViewModel::setCurrent(FileNode* node) {
    FileNode* previous = currentNode_;
    std::vector<FileNode*> previousOrder = std::move(orderedChildren_);
    currentNode_ = node;
    orderedChildren_ = R::sortedChildren(node);

    // The sidebar lists the parent's children; when the parent was the folder shown, its order is known.
    std::vector<FileNode*> sideRows;
    if (node && node->parent() && node->parent() == previous)
        sideRows = std::move(previousOrder);
    else
        sideRows = siblings();
    const std::string currentPath = node ? node->path() : std::string();
    sidebar_->setRows(std::move(sideRows), currentPath, rootNode_.get());
    children_->setRows(orderedChildren_, selectedChildID_.value_or(std::string()), rootNode_.get());

    // Columns: those whose folder stays keep their rows (sorted when that folder was opened).
    chain_ = R::columnChain(node, rootNode_.get());
    bool columnsMoved = chain_.size() != columnModels_.size();
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        if (i >= columnModels_.size()) {
            if (spareColumns_.empty()) {
                columnModels_.push_back(new AnalyzeNodeListModel(this));
            } else {
                columnModels_.push_back(spareColumns_.back());
                spareColumns_.pop_back();
            }
        }
        AnalyzeNodeListModel* m = columnModels_[i];
        const std::string marked = i + 1 < chain_.size() ? chain_[i + 1]->path()
                                                        : (leaf_ ? leaf_->path() : std::string());
        if (m->folder() != chain_[i]) {
            m->setFolder(chain_[i]);
            m->setRows(i + 1 == chain_.size() ? orderedChildren_ : R::sortedChildren(chain_[i]), marked,
                       rootNode_.get());
            columnsMoved = true;
        } else {
            m->setMarked(marked);
        }
    }
    while (columnModels_.size() > chain_.size()) {
        AnalyzeNodeListModel* m = columnModels_.back();
        m->setFolder(nullptr);
        m->setRows({}, {}, nullptr);
        spareColumns_.push_back(m);
        columnModels_.pop_back();
    }
    emit navigationChanged();
    emit orderedChildrenChanged();
    if (columnsMoved) emit columnsChanged();
}

void AnalyzeViewModel::drill(FileNode* node) {
    if (!currentNode_ || !node) return;
    forwardStack_.clear();
    backStack_.push_back(currentNode_->path());
    selectedChildID_.reset();
    setCurrent(node);
}

void AnalyzeViewModel::drill(const QString& path) {
    if (FileNode* n = nodeAt(path); n && n->isDirectory()) drill(n);
}

void AnalyzeViewModel::moveInHistory(bool back) {
    auto& source = back ? backStack_ : forwardStack_;
    auto& destination = back ? forwardStack_ : backStack_;
    if (source.empty()) return;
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
    if (!found || found == currentNode_) return;
    if (currentNode_) backStack_.push_back(currentNode_->path());
    forwardStack_.clear();
    selectedChildID_.reset();
    setCurrent(found);
}

void AnalyzeViewModel::selectCurrent(const QString& path) {
    FileNode* n = nullptr;
    for (FileNode* s : sidebar_->rows())
        if (q(s->path()) == path) n = s;
    if (!n) n = nodeAt(path);
    if (!n) return;
    selectedChildID_.reset();
    setCurrent(n);
}

void AnalyzeViewModel::selectChild(const QString& path) {
    selectedChildID_ = path.toStdString();
    children_->setMarked(*selectedChildID_);
    emit navigationChanged();
}

void AnalyzeViewModel::chooseColumnRow(const QString& path) {
    FileNode* n = nodeAt(path);
    if (!n) return;
    if (n->isDirectory()) {
        const bool hadLeaf = leaf_ != nullptr;
        leaf_ = nullptr;
        if (hadLeaf) emit leafChanged();
        if (!columnModels_.empty()) columnModels_.back()->setMarked({});
        navigateTo(path);
        return;
    }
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
    if (leaf_ && q(leaf_->path()) == path) return infoOf(leaf_);
    return infoOf(nodeAt(path));
}

// Removal.

void AnalyzeViewModel::unlink(FileNode* node) {
    FileNode* parent = node->parent();
    if (!parent) return;
    const std::string path = node->path();
    const std::int64_t size = node->size();
    const std::int64_t count = node->isDirectory() ? node->fileCount() + 1 : 1;
    if (parent->removeChildren(path) == 0) return;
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
    sidebar_->figuresChanged();
    children_->figuresChanged();
    for (AnalyzeNodeListModel* m : columnModels_)
        m->figuresChanged();
    emit treeChanged();
    emit navigationChanged();
    emit orderedChildrenChanged();
}

std::optional<std::string> AnalyzeViewModel::remove(FileNode* node) {
    if (!node) return std::nullopt;
    const std::string path = node->path();
    const SafetyVerdict verdict = env_.safety->validator.evaluate(path);
    if (!verdict.allow) {
        // A refusal is no failure: it names the item and the reason it is protected.
        trashRefused_ = true;
        return formatText(L10n::tr("an.protected.body"),
                          {path, verdict.reason ? label(*verdict.reason) : L10n::tr("sw.login.readonly")});
    }
    if (auto changed = checkNode(*node, path)) return changed;
    const auto moved = env_.safety->fs->moveToTrash(path);
    if (!moved) return moved.error().errorDescription();

    const std::int64_t size = node->size();
    unlink(node);
    OperationRecord record;
    record.id = Uuid::make();
    record.startTime = record.endTime = env_.clock->now();
    record.type = OperationType::trash;
    record.targetCount = 1;
    record.totalBytes = size;
    record.result = OperationOutcome::completed;
    record.summary = "analyze-trash: " + path;
    env_.journal->append(record);
    return std::nullopt;
}

void AnalyzeViewModel::removePath(const QString& path) {
    FileNode* node = (leaf_ && q(leaf_->path()) == path) ? leaf_ : nodeAt(path);
    if (!node) return;
    trashRefused_ = false;
    trashError_ = remove(node);
    emit trashErrorChanged();
}

QString AnalyzeViewModel::trashErrorTitle() const {
    return q(L10n::tr(trashRefused_ ? "common.protected" : "common.error"));
}

void AnalyzeViewModel::setTrashErrorQ(const QString& text) {
    if (!text.isEmpty()) return;
    trashError_.reset();
    trashRefused_ = false;
    emit trashErrorChanged();
}

// Duplicates.

void AnalyzeViewModel::retireRun(std::unique_ptr<Run> run) {
    if (!run) return;
    if (run->activityOpen) env_.activity->end(Page::analyze);
    run->activityOpen = false;
    Run* r = run.get();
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
    duplicateList_->beginReload();
    duplicateGroups_.clear();
    duplicateList_->endReload();
    copyIdentities_.clear();
    skippedCopies_.clear();
    duplicateProgress_ = L10n::tr("an.dup.progress.started");
    env_.activity->begin(Page::analyze);

    auto run = std::make_unique<Run>();
    run->generation = ++generation_;
    auto stream = std::make_shared<EventStream<DuplicateFindEvent>>(
        env_.finder->find(rootNode_, duplicateMinSize));
    run->cancelStream = [stream] { stream->cancel(); };
    run->consumer = std::jthread([stream, generation = run->generation, target = this,
                                  self = QPointer<AnalyzeViewModel>(this)] {
        // Each copy's identity is taken here, as its group arrives, for the check before Clean Up.
        std::set<std::string> seen;
        using Identities = std::vector<std::pair<std::string, std::optional<CopyIdentity>>>;
        const auto identify = [&](const DuplicateGroup& g, Identities& out) {
            const auto add = [&](const FileNodePtr& n) {
                if (!n) return;
                std::string p = n->path();
                if (seen.insert(p).second) out.emplace_back(p, CopyIdentity::of(p));
            };
            add(g.keep);
            for (const auto& d : g.duplicates)
                add(d);
        };
        while (auto event = stream->next()) {
            Identities ids;
            if (const auto* f = std::get_if<DuplicateFindEvents::GroupFound>(&*event)) identify(f->group, ids);
            if (const auto* c = std::get_if<DuplicateFindEvents::Completed>(&*event))
                for (const auto& g : c->groups)
                    identify(g, ids);
            QMetaObject::invokeMethod(
                target,
                [self, generation, e = std::move(*event), ids = std::move(ids)]() mutable {
                    if (self) self->handleDuplicateEvent(generation, std::move(e), std::move(ids));
                },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            target,
            [self, generation] {
                if (self) self->duplicateSearchEnded(generation);
            },
            Qt::QueuedConnection);
    });
    duplicateRun_ = std::move(run);
    emit duplicatesChanged();
    emit duplicateSearchStarted();
}

void AnalyzeViewModel::handleDuplicateEvent(std::uint64_t generation, DuplicateFindEvent event,
                                            std::vector<std::pair<std::string, std::optional<CopyIdentity>>> ids) {
    if (!duplicateRun_ || duplicateRun_->generation != generation) return;
    ++eventsHandled_;
    for (auto& [path, identity] : ids)
        copyIdentities_[path] = identity;
    if (auto text = R::duplicateProgressText(event)) duplicateProgress_ = std::move(*text);
    if (auto p = R::duplicateActivityProgress(event)) env_.activity->updateProgress(*p, Page::analyze);
    if (auto* found = std::get_if<DuplicateFindEvents::GroupFound>(&event)) {
        duplicateList_->beginAppend();
        duplicateGroups_.push_back(std::move(found->group));
        duplicateList_->endAppend();
    } else if (auto* done = std::get_if<DuplicateFindEvents::Completed>(&event)) {
        duplicateList_->beginReload();
        duplicateGroups_ = std::move(done->groups);
        duplicateList_->endReload();
    }
    emit duplicatesChanged();
}

void AnalyzeViewModel::duplicateSearchEnded(std::uint64_t generation) {
    if (!duplicateRun_ || duplicateRun_->generation != generation) return;
    findingDuplicates_ = false;
    retireRun(std::move(duplicateRun_));
    emit duplicatesChanged();
}

void AnalyzeViewModel::cancelFindingDuplicates() {
    if (!duplicateRun_) return;
    env_.finder->cancel();
    retireRun(std::move(duplicateRun_));
    findingDuplicates_ = false;
    duplicateProgress_ = L10n::tr("common.cancelled");
    emit duplicatesChanged();
}

std::optional<std::string> AnalyzeViewModel::checkCopy(const FileNodePtr& node) const {
    if (!node) return std::string();
    const std::string path = node->path();
    const auto recorded = copyIdentities_.find(path);
    const auto now = CopyIdentity::of(path);
    if (recorded == copyIdentities_.end() || !recorded->second || !now || *recorded->second != *now)
        return changedText(path);
    return std::nullopt;
}

struct CleanQueue {
    std::vector<DuplicateGroup> groups;
    std::size_t group = 0;
    std::size_t copy = 0;
    std::optional<std::string> keepChanged; ///< of the current group, checked at its first copy
    std::vector<std::string> report;
    std::function<void()> done;
};

void AnalyzeViewModel::cleanDuplicates(std::vector<DuplicateGroup> groups, std::function<void()> done) {
    if (cleaningDuplicates_ || findingDuplicates_) return;
    cleaningDuplicates_ = true;
    skippedCopies_.clear();
    auto queue = std::make_shared<CleanQueue>();
    queue->groups = std::move(groups);
    queue->done = std::move(done);
    emit duplicatesChanged();
    cleanNext(std::move(queue));
}

void AnalyzeViewModel::cleanNext(std::shared_ptr<CleanQueue> queue) {
    auto& qu = *queue;
    while (qu.group < qu.groups.size() && qu.copy >= qu.groups[qu.group].duplicates.size()) {
        ++qu.group;
        qu.copy = 0;
    }
    if (qu.group >= qu.groups.size()) {
        std::set<std::string> ids;
        for (const auto& g : qu.groups)
            ids.insert(g.id);
        duplicateList_->beginReload();
        std::erase_if(duplicateGroups_, [&](const DuplicateGroup& g) { return ids.contains(g.id); });
        duplicateList_->endReload();
        cleaningDuplicates_ = false;
        if (!qu.report.empty()) {
            std::string text;
            for (const auto& line : qu.report)
                text += (text.empty() ? "" : "\n") + line;
            trashError_ = text;
            trashRefused_ = false;
            emit trashErrorChanged();
        }
        emit duplicatesChanged();
        if (qu.done) qu.done();
        emit duplicatesDismissed();
        return;
    }
    const DuplicateGroup& group = qu.groups[qu.group];
    if (qu.copy == 0) qu.keepChanged = checkCopy(group.keep);
    const FileNodePtr& copy = group.duplicates[qu.copy];
    ++qu.copy;
    // A group whose kept copy changed keeps all its copies: the one that would stay may be gone.
    std::optional<std::string> problem = qu.keepChanged ? qu.keepChanged : checkCopy(copy);
    if (!problem) problem = remove(copy.get());
    if (problem) {
        skippedCopies_.push_back(copy->path());
        qu.report.push_back(*problem);
    }
    // One copy per turn of the event loop: the page stays responsive through a long clean-up.
    QTimer::singleShot(0, this, [this, queue = std::move(queue)]() mutable { cleanNext(std::move(queue)); });
}

void AnalyzeViewModel::cleanUpDuplicates() {
    if (findingDuplicates_) return;
    cleanDuplicates(duplicateGroups_);
}

bool AnalyzeViewModel::dismissDuplicates() {
    return !findingDuplicates_ && !cleaningDuplicates_;
}

QString AnalyzeViewModel::duplicateWastedText() const {
    return q(formatText(L10n::tr("an.dup.wasted"), {R::byteText(R::totalWasted(duplicateGroups_))}));
}

QString AnalyzeViewModel::duplicateSummaryText() const {
    return q(formatText(L10n::tr("an.dup.summary"), {static_cast<std::int64_t>(duplicateGroups_.size()),
                                                     R::byteText(R::totalWasted(duplicateGroups_))}));
}

// Desktop actions.

void AnalyzeViewModel::openPath(const QString& path) const {
    if (!path.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void AnalyzeViewModel::revealPath(const QString& path) const {
    RevealService::shared().reveal(path);
}

void AnalyzeViewModel::copyPath(const QString& path) const {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(path);
}

} // namespace nerul
