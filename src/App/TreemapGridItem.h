#pragma once
// The treemap of the disk analysis page: the current folder's children as tiles laid out by the treemap
// layout, coloured by kind and labelled where they are large enough. The pointer is resolved to a tile by
// hit-testing in placement order; hovering publishes the tile's node, a click on a folder opens it and a
// secondary click asks the page for the node menu.
//
// The layout is redone only when the item's size or the list of nodes changes; hovering only repaints.

#include "App/AnalyzePageRules.h"
#include "DiskAnalyzer/Treemap.h"

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace nerul {

class AnalyzeViewModel;

class TreemapGridItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TreemapGrid)
    Q_MOC_INCLUDE("App/AnalyzeViewModel.h")
    Q_PROPERTY(nerul::AnalyzeViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    /// The hovered tile's node as the view model describes it (nodeInfo), empty when none.
    Q_PROPERTY(QVariantMap hovered READ hovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool hasHovered READ hasHovered NOTIFY hoveredChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY accentColorChanged)
    Q_PROPERTY(int tileCount READ tileCount NOTIFY tilesChanged)
public:
    explicit TreemapGridItem(QQuickItem* parent = nullptr);

    AnalyzeViewModel* viewModel() const { return vm_; }
    void setViewModel(AnalyzeViewModel* vm);
    QVariantMap hovered() const;
    bool hasHovered() const { return hovered_ != nullptr; }
    FileNode* hoveredNode() const { return hovered_; }
    QColor accentColor() const { return accent_; }
    void setAccentColor(const QColor& c);
    int tileCount() const { return static_cast<int>(tiles_.size()); }
    const std::vector<TreemapTile>& tiles() const { return tiles_; }
    QSizeF lastSize() const { return lastSize_; }

    /// The first tile, in placement order, whose rectangle holds the point (minimum edges in, maximum out).
    const TreemapTile* hitTest(QPointF point) const;
    /// The fill of a tile.
    static QColor tileColor(AnalyzePageRules::TileKind kind, bool hovered, const QColor& accent);
    /// Lays the nodes out for `size` as the item does on a change (tests and benchmarks).
    void relayout(QSizeF size);
    /// The pointer at a point of the item (hover), or gone (nullopt).
    void pointerMoved(std::optional<QPointF> point);
    /// A primary click at a point: opens a folder tile.
    void clicked(QPointF point);
    /// A secondary click: the tile becomes the hovered node and the page is asked for its menu.
    void secondaryClicked(QPointF point);

    void paint(QPainter* painter) override;

signals:
    void viewModelChanged();
    void hoveredChanged();
    void accentColorChanged();
    void tilesChanged();
    void contextMenuRequested(const QString& path, qreal x, qreal y);

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void nodesChanged();
    void forgetTree();
    void setHovered(FileNode* node);

    QPointer<AnalyzeViewModel> vm_;
    std::vector<FileNode*> nodes_;
    std::vector<TreemapTile> tiles_;
    QSizeF lastSize_;
    FileNode* hovered_ = nullptr;
    QColor accent_{QColor::fromRgbF(0.15f, 0.5f, 0.9f)};
    QMetaObject::Connection nodesConnection_;
    QMetaObject::Connection treeConnection_;
};

} // namespace nerul
