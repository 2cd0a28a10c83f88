#pragma once
// The place in the analyze page's finished tree: the tree shown with its figures, the current folder and
// its children in size order, the back and forward history, the selection, and the lists that show them
// (the sidebar, the child list, the column browser and its summary column). Unlinks removed items from
// the tree. GUI thread only.

#include "DiskAnalyzer/FileNode.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

class AnalyzeNodeListModel;

class AnalyzeNavigator : public QObject {
    Q_OBJECT

public:
    explicit AnalyzeNavigator(QObject* parent = nullptr);

    // The tree shown.
    /// Shows a finished scan's tree at its root, with an empty history.
    void showTree(FileNodePtr root, std::int64_t totalBytes, std::int64_t freeBytes);
    /// Lets go of the tree shown.
    void clearTree();
    const FileNodePtr& rootNode() const { return rootNode_; }
    std::int64_t totalBytes() const { return totalBytes_; }
    std::int64_t freeBytes() const { return freeBytes_; }
    /// Unlinks the node of a removed item when the tree shown is still the one it belongs to: its
    /// folders' sizes and counts drop with it, and every list lets go of it.
    void unlinkRemoved(const FileNodePtr& node);

    // The place in it.
    FileNode* currentNode() const { return currentNode_; }
    const std::vector<std::string>& backStack() const { return backStack_; }
    const std::vector<std::string>& forwardStack() const { return forwardStack_; }
    const std::optional<std::string>& selectedChildID() const { return selectedChildID_; }
    const std::vector<FileNode*>& orderedChildren() const { return orderedChildren_; }
    std::vector<FileNode*> siblings() const;
    double percentOfParent(const FileNode& node) const;
    FileNode* nodeAt(const QString& path) const;
    FileNode* leafNode() const { return leaf_; }
    /// The node a path names, the summary column's file included.
    FileNode* nodeOrLeafAt(const QString& path) const;

    void drill(FileNode* node);
    void drill(const QString& path);
    void goBack() { moveInHistory(true); }
    void goForward() { moveInHistory(false); }
    void goToRoot();
    void navigateTo(const QString& path);
    void selectCurrent(const QString& path);
    void openSidebarRow(const QString& path);
    void selectChild(const QString& path);
    void chooseColumnRow(const QString& path);

    QString currentNodePath() const;
    QString currentName() const;
    QString currentItemsText() const;
    QString currentSizeText() const;
    QVariantList crumbs() const;
    QVariantList columns() const;
    QVariantMap leafInfo() const;
    QVariantMap nodeInfo(const QString& path) const;
    QVariantMap infoOf(const FileNode* node) const;
    AnalyzeNodeListModel* sidebar() const { return sidebar_; }
    AnalyzeNodeListModel* childList() const { return children_; }

signals:
    void treeChanged();
    void navigationChanged();
    void columnsChanged();
    void leafChanged();
    void orderedChildrenChanged();

private:
    void setCurrent(FileNode* node);
    /// Lets go of every list, column and mark that points into the tree shown.
    void dropTree();
    void moveInHistory(bool back);
    void unlink(FileNode* node);

    FileNodePtr rootNode_;
    std::int64_t totalBytes_ = 0;
    std::int64_t freeBytes_ = 0;
    FileNode* currentNode_ = nullptr;
    std::vector<std::string> backStack_;
    std::vector<std::string> forwardStack_;
    std::optional<std::string> selectedChildID_;
    /// Where the user was before the last sidebar click, until the next navigation.
    std::optional<std::string> sidebarClickFrom_;

    std::vector<FileNode*> orderedChildren_;
    std::vector<FileNode*> chain_;
    std::vector<AnalyzeNodeListModel*> columnModels_;
    std::vector<AnalyzeNodeListModel*> spareColumns_;
    FileNode* leaf_ = nullptr;
    AnalyzeNodeListModel* sidebar_ = nullptr;
    AnalyzeNodeListModel* children_ = nullptr;
};

} // namespace nerul
