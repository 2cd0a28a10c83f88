/*
 * Answers a view's questions about one list by reading the tree nodes at that moment, while the
 * row count rests on a stored copy of the folder's small files. The owner calls setFolder first
 * and setRows next, since setRows takes that copy from the folder; later removals go through
 * removePath and then figuresChanged. The node pointers are not owned, so the lists must be
 * emptied before the tree goes. The mark is kept as a path and can change without touching the
 * rows.
 */
#include "App/Analyze/AnalyzeNodeListModel.h"

#include "App/Analyze/AnalyzePageRules.h"
#include "Core/Format.h"
#include "Core/TextUtil.h"

namespace nerul {

namespace R = AnalyzePageRules;

AnalyzeNodeListModel::AnalyzeNodeListModel(QObject* parent) : QAbstractListModel(parent) {}

// A list has no levels below its rows, so a valid parent has none.
int AnalyzeNodeListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant AnalyzeNodeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    // The small files' row sits one past the last node: with three nodes it is row 3. It must be
    // caught before rows_ is indexed.
    if (static_cast<std::size_t>(index.row()) == rows_.size()) return smallFilesData(role);
    const FileNode& n = *rows_[static_cast<std::size_t>(index.row())];
    // A lambda, so the division is done only for the two percent roles. A node without parent is
    // measured against the root, as in the navigator.
    const auto share = [&] {
        const FileNode* base = n.parent() ? n.parent() : root_;
        return base ? R::percentOf(n.size(), base->size()) : 0.0;
    };
    switch (role) {
    case PathRole: return QString::fromStdString(n.path());
    case NameRole: return QString::fromStdString(escapedName(n.name()));
    case SidebarNameRole: return QString::fromStdString(R::sidebarName(n.name()));
    case IsDirectoryRole: return n.isDirectory();
    case SizeTextRole: return QString::fromStdString(R::byteText(n.size()));
    // The column's size reads in the units of the summary beside it ("21 MB", not "20M").
    case ShortSizeTextRole: return QString::fromStdString(R::byteText(n.size()));
    case ItemsTextRole: return QString::fromStdString(R::itemsText(n.fileCount()));
    case PercentRole: return share();
    case PercentTextRole: return QString::fromStdString(R::percentText(share()));
    // An empty mark means that nothing is marked.
    case IsMarkedRole: return !marked_.empty() && n.path() == marked_;
    case IsSmallFilesRole: return false;
    default: return {};
    }
}

QVariant AnalyzeNodeListModel::smallFilesData(int role) const {
    // These files lie directly in the folder, so their share is taken of the folder itself.
    const double share = folder_ ? R::percentOf(small_.bytes, folder_->size()) : 0.0;
    switch (role) {
    // The empty path is what makes the row impossible to select: selectChild in the navigator
    // returns on it.
    case PathRole: return QString();
    case NameRole:
    case SidebarNameRole:
        return QString::fromStdString(R::smallFilesText(small_));
    case IsDirectoryRole: return false;
    case SizeTextRole: return QString::fromStdString(R::byteText(small_.bytes));
    case ShortSizeTextRole:
        return QString::fromStdString(R::byteText(small_.bytes));
    // Counts the small files only; links appear in the row's name.
    case ItemsTextRole: return QString::fromStdString(Format::itemCount(small_.count));
    case PercentRole: return share;
    case PercentTextRole: return QString::fromStdString(R::percentText(share));
    case IsMarkedRole: return false;
    case IsSmallFilesRole: return true;
    default: return {};
    }
}

// Gives an empty value when the list does not show such a row or has no folder, which keeps the
// sidebar to its nodes.
FileNode::SmallFiles AnalyzeNodeListModel::currentSmallFiles() const {
    return showsSmallFiles_ && folder_ ? folder_->smallFiles() : FileNode::SmallFiles{};
}

// Delegates in QML reach the roles by these names, so a renamed entry breaks the bindings that use
// it.
QHash<int, QByteArray> AnalyzeNodeListModel::roleNames() const {
    return {
        {PathRole, "path"},
        {NameRole, "name"},
        {SidebarNameRole, "sidebarName"},
        {IsDirectoryRole, "isDirectory"},
        {SizeTextRole, "sizeText"},
        {ShortSizeTextRole, "shortSizeText"},
        {ItemsTextRole, "itemsText"},
        {PercentRole, "percent"},
        {PercentTextRole, "percentText"},
        {IsMarkedRole, "isMarked"},
        {IsSmallFilesRole, "isSmallFiles"},
    };
}

void AnalyzeNodeListModel::setRows(std::vector<FileNode*> rows, const std::string& markedPath,
                                   const FileNode* root) {
    // Read from the folder set before this call, so a late setFolder would leave the row with the
    // figures of the previous folder.
    const FileNode::SmallFiles small = currentSmallFiles();
    // The same rows (a sidebar click among siblings): only the mark moves, so the views keep their
    // delegates and a double click that began on a row still finds it.
    if (rows == rows_ && root == root_ && small == small_) {
        setMarked(markedPath);
        emit headerChanged();
        return;
    }
    // Taken before the reset, because count() depends on both the rows and the small files
    // replaced below.
    const int before = count();
    beginResetModel();
    rows_ = std::move(rows);
    marked_ = markedPath;
    root_ = root;
    small_ = small;
    endResetModel();
    if (count() != before) emit countChanged();
    emit headerChanged();
}

// With a folder this is the count the folder itself carries, which can exceed the number of rows;
// without one, the rows are counted.
QString AnalyzeNodeListModel::countText() const {
    if (folder_) return QString::fromStdString(R::itemsText(folder_->fileCount()));
    return QString::fromStdString(R::columnCountText(rows_.size()));
}

QString AnalyzeNodeListModel::totalText() const {
    if (folder_) return QString::fromStdString(R::byteText(folder_->size()));
    std::int64_t sum = 0;
    for (const FileNode* n : rows_)
        sum += n->size();
    return QString::fromStdString(R::byteText(sum));
}

// Sends no signal of its own; the header is announced by the setRows that follows. The path is
// copied, so reading it later does not touch the node.
void AnalyzeNodeListModel::setFolder(const FileNode* folder) {
    folder_ = folder;
    folderPath_ = folder ? QString::fromStdString(folder->path()) : QString();
}

void AnalyzeNodeListModel::setMarked(const std::string& markedPath) {
    if (markedPath == marked_) return;
    marked_ = markedPath;
    // The whole list is announced, since the positions of the old and the new mark are not known
    // here; views reread just this role. A list with no nodes has no row that could carry the
    // mark.
    if (!rows_.empty()) emit dataChanged(index(0), index(count() - 1), {IsMarkedRole});
}

void AnalyzeNodeListModel::removePath(const std::string& path) {
    for (std::size_t i = 0; i < rows_.size();) {
        if (rows_[i]->path() == path) {
            const int row = static_cast<int>(i);
            // Announced row by row, so views keep their place and the delegates of the other rows,
            // which a reset would discard.
            beginRemoveRows({}, row, row);
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
            endRemoveRows();
            emit countChanged();
            // The next row has moved into this position, so the index must not advance.
            continue;
        }
        ++i;
    }
}

// Takes the small files' figures anew and has the texts reread. Rows of removed nodes are expected
// to be gone by now, as removePath drops them.
void AnalyzeNodeListModel::figuresChanged() {
    const FileNode::SmallFiles small = currentSmallFiles();
    if ((small.count > 0) != (small_.count > 0)) {
        beginResetModel();
        small_ = small;
        endResetModel();
        emit countChanged();
    } else {
        small_ = small;
        // Every row is announced because each share depends on the folder's size. An empty list
        // has no valid first and last row to name.
        if (count() > 0)
            emit dataChanged(index(0), index(count() - 1),
                             {NameRole, SidebarNameRole, SizeTextRole, ShortSizeTextRole, ItemsTextRole,
                              PercentRole, PercentTextRole});
    }
    emit headerChanged();
}

} // namespace nerul
