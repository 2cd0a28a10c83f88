// The place in the analyze page's tree and the lists that show it; see AnalyzeNavigator.h.

#include "App/Analyze/AnalyzeNavigator.h"

#include "App/Analyze/AnalyzeNodeListModel.h"
#include "App/Analyze/AnalyzePageRules.h"
#include "App/Design/QtText.h"
#include "Core/TextUtil.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace nerul {

namespace R = AnalyzePageRules;

namespace {

/// A file's length as the file system reports it now (the tree keeps its space on disk only); none when
/// it cannot be read.
std::optional<std::int64_t> lengthOf(const std::string& path) {
    // lstat does not follow a symbolic link, so a link reports its own length and not that of its
    // target.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

} // namespace

// The models get this object as parent, so Qt deletes them with it. Only the child list asks for
// the small files' row here; setCurrent asks for it on each column it creates.
AnalyzeNavigator::AnalyzeNavigator(QObject* parent) : QObject(parent) {
    sidebar_ = new AnalyzeNodeListModel(this);
    children_ = new AnalyzeNodeListModel(this);
    children_->setShowsSmallFiles(true);
}

// The tree shown.

void AnalyzeNavigator::showTree(FileNodePtr root, std::int64_t totalBytes, std::int64_t freeBytes) {
    // Everything that points into the old tree lets go of it first.
    dropTree();
    rootNode_ = std::move(root);
    totalBytes_ = totalBytes;
    // The history holds paths rather than nodes, but they name places in the previous tree, so
    // they go before the new one is shown.
    backStack_.clear();
    forwardStack_.clear();
    selectedChildID_.reset();
    freeBytes_ = freeBytes;
    emit treeChanged();
    // Comes last because setCurrent reads the root for shares and columns, and the selection for
    // the child list's mark.
    setCurrent(rootNode_.get());
}

void AnalyzeNavigator::clearTree() {
    dropTree();
    rootNode_.reset();
    emit treeChanged();
    // For a null node the sorted children, the siblings and the column chain all come out empty,
    // so the lists end up empty while the navigation signals still go out.
    setCurrent(nullptr);
}

// Navigation.

std::vector<FileNode*> AnalyzeNavigator::siblings() const {
    // The root is its own only sibling. A node without parent that is not the root is treated as
    // lying directly under the root, as columnChain does too.
    if (!currentNode_) return {};
    if (FileNode* parent = currentNode_->parent()) return R::sortedChildren(parent);
    if (currentNode_ == rootNode_.get() || !rootNode_) return {currentNode_};
    return R::sortedChildren(rootNode_.get());
}

// A node without parent is measured against the root, so a root of any size above zero makes 100
// percent of itself.
double AnalyzeNavigator::percentOfParent(const FileNode& node) const {
    const FileNode* base = node.parent() ? node.parent() : rootNode_.get();
    return base ? R::percentOf(node.size(), base->size()) : 0.0;
}

// Tries the children of the current folder first, by full path, before walking down from the root
// name by name. Returns null for a path that is not in the tree.
FileNode* AnalyzeNavigator::nodeAt(const QString& path) const {
    if (!rootNode_) return nullptr;
    const std::string p = path.toStdString();
    if (currentNode_) {
        for (FileNode* c : orderedChildren_)
            if (c->path() == p) return c;
    }
    return R::findNode(rootNode_.get(), p);
}

// Must run while the old tree is still held, since the lists, the chain and the leaf are plain
// pointers into it. History, selection and totals are left to the caller.
void AnalyzeNavigator::dropTree() {
    sidebar_->setRows({}, {}, nullptr);
    // The folder goes before the rows: setRows reads the small files through it, and with no
    // folder their row disappears too.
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
    // Sent once the column list is empty, so a view that calls columns() in response gets no
    // emptied model.
    emit columnsChanged();
}

// The one place where the current folder changes for a new node; it refills every list in turn and
// signals at the end. It leaves history alone and reads the selection, so callers update both
// before calling. The node may be null.
void AnalyzeNavigator::setCurrent(FileNode* node) {
    FileNode* previous = currentNode_;
    std::vector<FileNode*> previousOrder = std::move(orderedChildren_);
    // Any navigation outdates the remembered sidebar click. selectCurrent therefore stores its
    // value only after this method has returned.
    sidebarClickFrom_.reset();
    currentNode_ = node;
    orderedChildren_ = R::sortedChildren(node);

    // The sidebar lists the parent's children; when the parent was the folder shown, its order is known.
    std::vector<FileNode*> sideRows;
    // Drilling from /a into /a/b makes the sidebar list the children of /a, which were sorted when
    // /a was shown, so that order is moved over instead of sorted again.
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
    // Column i shows the folder chain_[i]. A different number of columns already changes what
    // columns() returns, even if the remaining ones keep their rows.
    bool columnsMoved = chain_.size() != columnModels_.size();
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        if (i >= columnModels_.size()) {
            // Emptied models are taken back into use before a new one is made, and they already
            // have the small files' row switched on.
            if (spareColumns_.empty()) {
                columnModels_.push_back(new AnalyzeNodeListModel(this));
                columnModels_.back()->setShowsSmallFiles(true);
            } else {
                columnModels_.push_back(spareColumns_.back());
                spareColumns_.pop_back();
            }
        }
        AnalyzeNodeListModel* m = columnModels_[i];
        // Each column marks the next folder of the chain, and the last one marks the leaf. With
        // the chain /, /a, /a/b the first column marks /a, the second /a/b.
        const std::string marked =
            i + 1 < chain_.size() ? chain_[i + 1]->path() : (leaf_ ? leaf_->path() : std::string());
        // New and spare models have a null folder, so they always take this branch and get filled.
        if (m->folder() != chain_[i]) {
            m->setFolder(chain_[i]);
            // The last column shows the current folder, whose order was worked out above; the
            // other folders are sorted here.
            m->setRows(i + 1 == chain_.size() ? orderedChildren_ : R::sortedChildren(chain_[i]), marked,
                       rootNode_.get());
            columnsMoved = true;
        } else {
            m->setMarked(marked);
        }
    }
    // Going up leaves columns over. They are emptied before they are parked, so they keep no
    // pointer into the tree.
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

// A new step forward ends the old forward history. The path of the folder being left must be
// pushed before setCurrent replaces it.
void AnalyzeNavigator::drill(FileNode* node) {
    if (!currentNode_ || !node) return;
    forwardStack_.clear();
    backStack_.push_back(currentNode_->path());
    selectedChildID_.reset();
    setCurrent(node);
}

void AnalyzeNavigator::drill(const QString& path) {
    if (FileNode* n = nodeAt(path); n && n->isDirectory()) drill(n);
}

// The two stacks mirror each other. With back holding / and /a and the user in /a/b, going back
// shows /a, leaves / on the back stack and puts /a/b on the forward stack.
void AnalyzeNavigator::moveInHistory(bool back) {
    auto& source = back ? backStack_ : forwardStack_;
    auto& destination = back ? forwardStack_ : backStack_;
    if (source.empty()) return;
    const std::string path = std::move(source.back());
    source.pop_back();
    if (currentNode_) destination.push_back(currentNode_->path());
    selectedChildID_.reset();
    setCurrent(R::findNode(rootNode_.get(), path));
}

void AnalyzeNavigator::goToRoot() {
    if (!rootNode_) return;
    if (currentNode_) backStack_.push_back(currentNode_->path());
    forwardStack_.clear();
    selectedChildID_.reset();
    setCurrent(rootNode_.get());
}

void AnalyzeNavigator::navigateTo(const QString& path) {
    if (!rootNode_) return;
    FileNode* found = R::findNode(rootNode_.get(), path.toStdString());
    // Without the check for the current folder, choosing it again would add a history entry that
    // leads nowhere.
    if (!found || found == currentNode_) return;
    if (currentNode_) backStack_.push_back(currentNode_->path());
    forwardStack_.clear();
    selectedChildID_.reset();
    setCurrent(found);
}

// Serves a single click in the sidebar: it changes the current node without a history entry and
// remembers where the user was, so that openSidebarRow can add the entry if a double click
// follows.
void AnalyzeNavigator::selectCurrent(const QString& path) {
    FileNode* n = nullptr;
    for (FileNode* s : sidebar_->rows())
        if (qs(s->path()) == path) n = s;
    if (!n) n = nodeAt(path);
    if (!n) return;
    std::optional<std::string> from;
    if (currentNode_) from = currentNode_->path();
    selectedChildID_.reset();
    setCurrent(n);
    // Has to follow setCurrent, which clears this field.
    sidebarClickFrom_ = std::move(from);
}

void AnalyzeNavigator::openSidebarRow(const QString& path) {
    FileNode* n = nodeAt(path);
    if (!n || !n->isDirectory()) return;
    // The first click of the double click made the folder current without a history entry; opening it
    // is a drill from where the user was before that click.
    std::optional<std::string> from = std::exchange(sidebarClickFrom_, std::nullopt);
    if (n != currentNode_) {
        drill(n);
        return;
    }
    if (!from || *from == n->path()) return; // the folder was current already: nothing to open
    // The first click has already shown the folder, so only the history is completed. From /a, a
    // double click on /b pushes /a, and going back returns there.
    forwardStack_.clear();
    backStack_.push_back(std::move(*from));
    selectedChildID_.reset();
    emit navigationChanged();
}

void AnalyzeNavigator::selectChild(const QString& path) {
    if (path.isEmpty()) return; // the small files' row is not an item
    selectedChildID_ = path.toStdString();
    children_->setMarked(*selectedChildID_);
    emit navigationChanged();
}

// A folder opens as the next column; a file becomes the leaf of the summary column while the
// current folder stays.
void AnalyzeNavigator::chooseColumnRow(const QString& path) {
    FileNode* n = nodeAt(path);
    if (!n) return;
    if (n->isDirectory()) {
        const bool hadLeaf = leaf_ != nullptr;
        // Cleared before navigateTo, because setCurrent would otherwise mark the old leaf in the
        // new last column.
        leaf_ = nullptr;
        if (hadLeaf) emit leafChanged();
        // navigateTo returns early when the folder is current already, so the file's mark is
        // removed here and not left to setCurrent.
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

QVariantMap AnalyzeNavigator::leafInfo() const {
    return leaf_ ? infoOf(leaf_) : QVariantMap();
}

QString AnalyzeNavigator::currentNodePath() const {
    return currentNode_ ? qs(currentNode_->path()) : QString();
}

QString AnalyzeNavigator::currentName() const {
    return currentNode_ ? qs(escapedName(currentNode_->name())) : QString();
}

QString AnalyzeNavigator::currentItemsText() const {
    return currentNode_ ? qs(R::itemsText(currentNode_->fileCount())) : QString();
}

QString AnalyzeNavigator::currentSizeText() const {
    return currentNode_ ? qs(R::byteText(currentNode_->size())) : QString();
}

// Built from the same chain as the columns, root first, so crumbs and columns name the same
// folders.
QVariantList AnalyzeNavigator::crumbs() const {
    QVariantList out;
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        const std::string path = chain_[i]->path();
        out.push_back(QVariantMap{
            {"path", qs(path)}, {"name", qs(R::displayName(path))}, {"isLast", i + 1 == chain_.size()}});
    }
    return out;
}

QVariantList AnalyzeNavigator::columns() const {
    QVariantList out;
    for (AnalyzeNodeListModel* m : columnModels_)
        out.push_back(QVariant::fromValue(static_cast<QObject*>(m)));
    return out;
}

// For a file this reads the length from the file system on each call; a folder passes none, so its
// text gives only the size kept in the tree.
QVariantMap AnalyzeNavigator::infoOf(const FileNode* node) const {
    if (!node) return {};
    const std::string path = node->path();
    const std::string name(node->name());
    const double share = percentOfParent(*node);
    return QVariantMap{
        {"path", qs(path)},
        {"pathText", qs(escapedName(path))},
        {"name", qs(escapedName(name))},
        {"isDirectory", node->isDirectory()},
        {"sizeText", qs(R::byteText(node->size()))},
        {"shareText", qs(R::shareText(share))},
        {"itemsText", qs(R::itemsText(node->fileCount()))},
        {"kindText", qs(R::kindText(name))},
        {"exactSizeText",
         qs(R::exactSizeText(node->size(), node->isDirectory() ? std::nullopt : lengthOf(path)))},
    };
}

QVariantMap AnalyzeNavigator::nodeInfo(const QString& path) const {
    return infoOf(nodeOrLeafAt(path));
}

FileNode* AnalyzeNavigator::nodeOrLeafAt(const QString& path) const {
    return (leaf_ && qs(leaf_->path()) == path) ? leaf_ : nodeAt(path);
}

// Removed items.

void AnalyzeNavigator::unlink(FileNode* node) {
    FileNode* parent = node->parent();
    // The root has no parent to be taken from and stays.
    if (!parent) return;
    // Path, size and count are noted before the node leaves its parent, as the folders above are
    // lowered by them afterwards.
    const std::string path = node->path();
    const std::int64_t size = node->size();
    // A folder takes its contents and itself out of the count: with a file count of 4 it lowers
    // each folder above by 5, a file by 1.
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
    // Follows the removal of the rows: the folder's size has dropped, so the shares of the rows
    // that stay have changed as well.
    sidebar_->figuresChanged();
    children_->figuresChanged();
    for (AnalyzeNodeListModel* m : columnModels_)
        m->figuresChanged();
    emit treeChanged();
    emit navigationChanged();
    emit orderedChildrenChanged();
}

void AnalyzeNavigator::unlinkRemoved(const FileNodePtr& node) {
    // Comparing the roots ignores a node from a tree that has since been replaced.
    if (node && rootNode_ && node->root() == rootNode_->root()) unlink(node.get());
}

} // namespace nerul
