#pragma once
// The treemap of the disk analysis page: the current folder's children as tiles laid out by the treemap
// layout, coloured by kind and labelled where they are large enough. The folder's files that have no node
// and its symbolic links ("N smaller files", "N links" or both) take their share of the area as one more
// tile, which cannot be opened or removed, so that every tile's area is its share of the folder. The
// pointer is resolved to a tile by hit-testing in placement order; hovering publishes the tile's node, a
// click on a folder opens it and a secondary click asks the page for the node menu.
//
// The layout is redone only when the item's size or the list of nodes changes; hovering only repaints.
// Painting keeps to cheap raster work: a tile large enough for its rounded corners is drawn from a small
// pre-rendered sprite of its colour (corners and edges) around a plain filled centre, on whole pixels;
// only tiles smaller than the sprite are drawn as antialiased shapes. Labels are measured and elided once
// per layout and reused by every later frame (hover repaints).

#include "App/Analyze/AnalyzePageRules.h"
#include "DiskAnalyzer/Treemap.h"

#include <QColor>
#include <QHash>
#include <QImage>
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
    Q_MOC_INCLUDE("App/Analyze/AnalyzeViewModel.h")
    Q_PROPERTY(nerul::AnalyzeViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    /// The hovered tile's node as the view model describes it (nodeInfo); for the tile of the smaller
    /// files, their texts as the folder's list shows them, with `isSmallFiles` true; empty when none.
    Q_PROPERTY(QVariantMap hovered READ hovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool hasHovered READ hasHovered NOTIFY hoveredChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY accentColorChanged)
    Q_PROPERTY(int tileCount READ tileCount NOTIFY tilesChanged)
    /// The pointer over the item, in its points (the last place while it is away).
    Q_PROPERTY(QPointF pointer READ pointer NOTIFY pointerChanged)
public:
    explicit TreemapGridItem(QQuickItem* parent = nullptr);

    AnalyzeViewModel* viewModel() const { return vm_; }
    void setViewModel(AnalyzeViewModel* vm);
    QVariantMap hovered() const;
    bool hasHovered() const { return hovered_ != nullptr || hoveredSmallFiles_; }
    FileNode* hoveredNode() const { return hovered_; }
    /// The pointer is over the tile of the smaller files.
    bool hoveredSmallFiles() const { return hoveredSmallFiles_; }
    QColor accentColor() const { return accent_; }
    void setAccentColor(const QColor& c);
    int tileCount() const { return static_cast<int>(tiles_.size()); }
    QPointF pointer() const { return pointer_; }
    /// The hover card's place in its panel for the pointer at `pointer` (in the panel's points); see
    /// AnalyzePageRules::hoverCardRect.
    Q_INVOKABLE QRectF hoverCardRect(QPointF pointer, QSizeF card, QSizeF panel, qreal margin,
                                     bool rightToLeft) const;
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
    /// A secondary click: the tile becomes the hovered node and the page is asked for its menu (the
    /// smaller files have none).
    void secondaryClicked(QPointF point);

    void paint(QPainter* painter) override;
    /// One image of the item's size (see SingleImagePaint.h).
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    /// Draws one tile's shape for the tile rectangle `r`: on whole pixels from the caches when `scale` (the
    /// painter's whole-pixel scale, `pixelScale`) is above 0, else as `drawOutline`.
    void drawTile(QPainter* painter, const QRectF& r, const QColor& fill, bool hovered, int scale);
    /// The tile's shape as an antialiased outline: inset 1.5, corners of 6, a white stroke of 0.8.
    static void drawOutline(QPainter* painter, const QRectF& r, const QColor& fill, bool hovered);
    /// The tile rectangle with its edges rounded to whole pixels.
    static QRect wholePixels(const QRectF& r);
    /// 1, 2, 3… when the painter maps points to whole pixels at that scale, else 0.
    static int pixelScale(const QPainter* painter);

signals:
    void viewModelChanged();
    void hoveredChanged();
    void accentColorChanged();
    void tilesChanged();
    void pointerChanged();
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
    void setHovered(FileNode* node, bool smallFiles = false);
    QVariantMap smallFilesInfo() const;
    /// A tile of one colour drawn at the sprite's size; its middle row and column repeat along the edges.
    struct Sprite {
        QRgb fill = 0;
        bool hovered = false;
        qreal dpr = 1;
        QImage image;
    };
    const Sprite& spriteFor(const QColor& fill, bool hovered, qreal dpr);
    /// A whole small tile of one colour and size (smaller than the sprite on a side), drawn once.
    const QImage& smallTile(const QColor& fill, bool hovered, int scale, QSize size);
    /// What a tile shows besides its shape, worked out at its first paint after a layout.
    struct Label {
        bool ready = false;
        AnalyzePageRules::TileKind kind = AnalyzePageRules::TileKind::other;
        AnalyzePageRules::TileLabel label = AnalyzePageRules::TileLabel::none;
        QString first;  ///< the elided name, or the short name
        QString second; ///< the elided size text
        float firstWidth = 0;
        float secondWidth = 0;
    };

    QPointer<AnalyzeViewModel> vm_;
    std::vector<FileNode*> nodes_;
    /// The folder laid out and its files without nodes.
    const FileNode* folder_ = nullptr;
    FileNode::SmallFiles small_;
    std::vector<TreemapTile> tiles_;
    std::vector<Label> labels_;
    std::vector<Sprite> sprites_;
    QHash<quint64, QImage> smallTiles_;
    QSizeF lastSize_;
    FileNode* hovered_ = nullptr;
    bool hoveredSmallFiles_ = false;
    QPointF pointer_;
    QColor accent_{QColor::fromRgbF(0.15f, 0.5f, 0.9f)};
    QMetaObject::Connection nodesConnection_;
    QMetaObject::Connection treeConnection_;
};

} // namespace nerul
