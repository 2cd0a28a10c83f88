/*
 * Serves a flat list of borrowed tree nodes to QML and works out each text at the moment a view
 * asks for it. setRows swaps the whole list under a model reset, while setMarked, removePath and
 * figuresChanged send narrower notifications that let a view keep its delegates. The model holds
 * raw node pointers, so a node must stay alive for as long as it is among the rows.
 */
#include "App/AnalyzeNodeListModel.h"

#include "App/AnalyzePageRules.h"
#include "Core/Format.h"

namespace nerul {

namespace R = AnalyzePageRules;

AnalyzeNodeListModel::AnalyzeNodeListModel(QObject* parent) : QAbstractListModel(parent) {}

int AnalyzeNodeListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant AnalyzeNodeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const FileNode& n = *rows_[static_cast<std::size_t>(index.row())];
    // The base is the parent's size, or that of root_ for a node without a parent; with neither,
    // the share is 0. Being a lambda, it runs just for the two percent roles.
    const auto share = [&] {
        const FileNode* base = n.parent() ? n.parent() : root_;
        return base ? R::percentOf(n.size(), base->size()) : 0.0;
    };
    switch (role) {
    case PathRole: return QString::fromStdString(n.path());
    case NameRole: return QString::fromUtf8(n.name().data(), qsizetype(n.name().size()));
    case SidebarNameRole: return QString::fromStdString(R::sidebarName(n.name()));
    case IsDirectoryRole: return n.isDirectory();
    case SizeTextRole: return QString::fromStdString(R::byteText(n.size()));
    // The column's size reads in the units of the summary beside it ("21 MB", not "20M").
    case ShortSizeTextRole: return QString::fromStdString(R::byteText(n.size()));
    case ItemsTextRole: return QString::fromStdString(R::itemsText(n.fileCount()));
    case PercentRole: return share();
    case PercentTextRole: return QString::fromStdString(R::percentText(share()));
    // An empty mark matches no row, and testing it first skips building the path.
    case IsMarkedRole: return !marked_.empty() && n.path() == marked_;
    default: return {};
    }
}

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
    };
}

void AnalyzeNodeListModel::setRows(std::vector<FileNode*> rows, const std::string& markedPath,
                                   const FileNode* root) {
    // Must be read before the move, after which rows_ already has the new size.
    const bool countChanges = rows.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(rows);
    marked_ = markedPath;
    root_ = root;
    endResetModel();
    if (countChanges) emit countChanged();
}

QString AnalyzeNodeListModel::countText() const {
    return QString::fromStdString(R::columnCountText(rows_.size()));
}

QString AnalyzeNodeListModel::totalText() const {
    std::int64_t sum = 0;
    for (const FileNode* n : rows_)
        sum += n->size();
    return QString::fromStdString(R::byteText(sum));
}

// Keeps a copy of the path, so folderPath() does not touch the node. No signal is sent here;
// bindings read the new path at the next countChanged.
void AnalyzeNodeListModel::setFolder(const FileNode* folder) {
    folder_ = folder;
    folderPath_ = folder ? QString::fromStdString(folder->path()) : QString();
}

void AnalyzeNodeListModel::setMarked(const std::string& markedPath) {
    if (markedPath == marked_) return;
    marked_ = markedPath;
    // The old and the new marked row both change and their positions are not known, so the full
    // range is announced. An empty list has no valid last index, hence the test.
    if (!rows_.empty()) emit dataChanged(index(0), index(count() - 1), {IsMarkedRole});
}

void AnalyzeNodeListModel::removePath(const std::string& path) {
    for (std::size_t i = 0; i < rows_.size();) {
        // Reads the path through the node, so call this before the nodes are freed. After an erase
        // the next row slides into place i, which is why i stays: removing B from A, B, B, C
        // erases at 1 twice and then looks at C.
        if (rows_[i]->path() == path) {
            const int row = static_cast<int>(i);
            beginRemoveRows({}, row, row);
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
            endRemoveRows();
            emit countChanged();
            continue;
        }
        ++i;
    }
}

// Covers the whole list because a changed parent size alters the percentages of rows whose own
// size stayed the same.
void AnalyzeNodeListModel::figuresChanged() {
    if (!rows_.empty())
        emit dataChanged(index(0), index(count() - 1),
                         {SizeTextRole, ShortSizeTextRole, ItemsTextRole, PercentRole, PercentTextRole});
}

} // namespace nerul
