#pragma once
// The rows of one list of the disk analysis page (the sidebar, the child list, one column of the column
// browser): tree nodes in the order the view model gave, with their texts. The rows are the nodes
// themselves; the texts are made when a row is read, so a list of many thousand rows costs nothing until
// it scrolls into view.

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
    /// The column header: "<rows> items" and the sum of the rows' sizes.
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY countChanged)
    /// The folder whose children are the rows (columns only).
    Q_PROPERTY(QString folderPath READ folderPath NOTIFY countChanged)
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
    };

    explicit AnalyzeNodeListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(rows_.size()); }
    QString countText() const;
    QString totalText() const;
    QString folderPath() const { return folderPath_; }
    void setFolder(const FileNode* folder);
    const FileNode* folder() const { return folder_; }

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

private:
    std::vector<FileNode*> rows_;
    std::string marked_;
    const FileNode* root_ = nullptr;
    const FileNode* folder_ = nullptr;
    QString folderPath_;
};

} // namespace nerul
