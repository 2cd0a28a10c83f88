#pragma once
// The rows of one list of the disk analysis page (the sidebar, the child list, one column of the column
// browser): tree nodes in the order the view model gave, with their texts. The rows are the nodes
// themselves; the texts are made when a row is read, so a list of many thousand rows costs nothing until
// it scrolls into view.
//
// A folder's list (the child list, a column) ends with one more row for the folder's small files and
// symbolic links, which have no nodes: "N smaller files", "N links" or both, with their bytes (the
// folder's own blocks among them), so the rows add up to the folder. That row has no path; it cannot be
// chosen, opened or moved to the Trash.

#include "DiskAnalyzer/FileNode.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <QString>

#include <vector>

namespace nerul {

class AnalyzeNodeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// The column header: the folder's item count and size, as its row in the lists shows them (a list
    /// without a folder: the number of rows and their sum).
    Q_PROPERTY(QString countText READ countText NOTIFY headerChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY headerChanged)
    /// The folder whose children are the rows (columns only).
    Q_PROPERTY(QString folderPath READ folderPath NOTIFY headerChanged)
public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        NameRole,
        SidebarNameRole,
        IsDirectoryRole,
        SizeTextRole,
        ShortSizeTextRole,
        ItemsTextRole,
        PercentRole,
        PercentTextRole,
        IsMarkedRole,
        IsSmallFilesRole,
    };

    explicit AnalyzeNodeListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    /// The rows, the small files' row included.
    int count() const { return static_cast<int>(rows_.size()) + (hasSmallFilesRow() ? 1 : 0); }
    QString countText() const;
    QString totalText() const;
    QString folderPath() const { return folderPath_; }
    void setFolder(const FileNode* folder);
    const FileNode* folder() const { return folder_; }
    /// The list ends with the folder's small files (the child list and the columns; not the sidebar).
    void setShowsSmallFiles(bool on) { showsSmallFiles_ = on; }
    /// The folder's small files as the last row shows them (none without such a row).
    FileNode::SmallFiles smallFiles() const { return hasSmallFilesRow() ? small_ : FileNode::SmallFiles{}; }

    /// Replaces the rows. `marked` is the node drawn as current or selected (compared by path);
    /// `root` is the base of the share of a node without parent.
    void setRows(std::vector<FileNode*> rows, const std::string& markedPath, const FileNode* root);
    /// Moves the mark.
    void setMarked(const std::string& markedPath);
    /// Drops every row whose path is `path`.
    void removePath(const std::string& path);
    /// Sizes or counts changed (a removal lowered a folder's figures).
    void figuresChanged();
    const std::vector<FileNode*>& rows() const { return rows_; }
    const std::string& markedPath() const { return marked_; }

signals:
    void countChanged();
    void headerChanged();

private:
    QVariant smallFilesData(int role) const;
    bool hasSmallFilesRow() const { return showsSmallFiles_ && small_.holdsAny(); }
    FileNode::SmallFiles currentSmallFiles() const;

    std::vector<FileNode*> rows_;
    bool showsSmallFiles_ = false;
    FileNode::SmallFiles small_;
    std::string marked_;
    const FileNode* root_ = nullptr;
    const FileNode* folder_ = nullptr;
    QString folderPath_;
};

} // namespace nerul
