/*
 * Draws the current folder's children as a treemap and turns pointer events into hovering,
 * drilling down and a context menu. Model signals lead to `nodesChanged`, which stores the node
 * list and has `relayout` compute the tiles that painting and hit testing both read. Labels are
 * built on the first paint after a layout and kept until the next one, while tile shapes are
 * cached as images. Nodes are raw pointers into the model's tree, so `forgetTree` has to drop them
 * when that tree changes. A tile without a node stands for the folder's smaller files.
 */
#include "App/Analyze/TreemapGridItem.h"

#include "App/Analyze/AnalyzeViewModel.h"
#include "App/Design/SingleImagePaint.h"
#include "Core/TextUtil.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <optional>

namespace nerul {

namespace R = AnalyzePageRules;

TreemapGridItem::TreemapGridItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Qt Quick items get neither hover events nor mouse buttons by default; without these two
    // calls the handlers below would not run.
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAntialiasing(true);
}

void TreemapGridItem::setViewModel(AnalyzeViewModel* vm) {
    if (vm == vm_) return;
    // Cut the old model off first, or its signals would go on rebuilding this item's tiles.
    disconnect(nodesConnection_);
    vm_ = vm;
    disconnect(treeConnection_);
    if (vm_) {
        nodesConnection_ =
            connect(vm_, &AnalyzeViewModel::orderedChildrenChanged, this, &TreemapGridItem::nodesChanged);
        // A new or changed tree: nothing held may point into the old one.
        treeConnection_ = connect(vm_, &AnalyzeViewModel::treeChanged, this, &TreemapGridItem::forgetTree);
        connect(vm_, &QObject::destroyed, this, &TreemapGridItem::forgetTree);
    }
    emit viewModelChanged();
    // Setting a model does not make it emit, so its list is fetched at once; a null model gives an
    // empty list.
    nodesChanged();
}

void TreemapGridItem::setAccentColor(const QColor& c) {
    if (c == accent_) return;
    accent_ = c;
    emit accentColorChanged();
    update();
}

QVariantMap TreemapGridItem::hovered() const {
    if (!vm_) return {};
    // This is tested first because the smaller files have no node: `hovered_` is null while they
    // are hovered.
    if (hoveredSmallFiles_) return smallFilesInfo();
    return hovered_ ? vm_->infoOf(hovered_) : QVariantMap();
}

QVariantMap TreemapGridItem::smallFilesInfo() const {
    // The share is of the whole folder's size, and 0 when there is no folder.
    const double share = folder_ ? R::percentOf(small_.bytes, folder_->size()) : 0.0;
    return QVariantMap{
        {"path", QString()},
        {"name", QString::fromStdString(R::smallFilesText(small_))},
        {"isDirectory", false},
        {"isSmallFiles", true},
        {"sizeText", QString::fromStdString(R::byteText(small_.bytes))},
        {"shareText", QString::fromStdString(R::shareText(share))},
        {"itemsText", QString::fromStdString(R::itemsText(small_.count))},
    };
}

void TreemapGridItem::setHovered(FileNode* node, bool smallFiles) {
    // Moving within one tile ends here, so a repaint happens just when another tile becomes
    // hovered.
    if (node == hovered_ && smallFiles == hoveredSmallFiles_) return;
    hovered_ = node;
    hoveredSmallFiles_ = smallFiles;
    emit hoveredChanged();
    update();
}

void TreemapGridItem::forgetTree() {
    nodes_.clear();
    folder_ = nullptr;
    small_ = {};
    tiles_.clear();
    labels_.clear();
    // Comes last, so that a handler of the hover signal finds no tile or node of the old tree.
    setHovered(nullptr);
}

void TreemapGridItem::nodesChanged() {
    std::vector<FileNode*> nodes = vm_ ? vm_->orderedChildren() : std::vector<FileNode*>{};
    const FileNode* folder = vm_ ? vm_->currentNode() : nullptr;
    FileNode::SmallFiles small = folder ? folder->smallFiles() : FileNode::SmallFiles{};
    // Without small files or links there is no such tile (as there is no such row in the lists): the
    // folder's own blocks alone are too little to show.
    if (!small.holdsAny()) small = {};
    // The same nodes in the same order, of the same folder, keep their layout.
    if (nodes == nodes_ && folder == folder_ && small == small_ && !tiles_.empty()) return;
    // Must be read before `folder_` is overwritten, as the hover check below needs it.
    const bool sameFolder = folder == folder_;
    nodes_ = std::move(nodes);
    folder_ = folder;
    small_ = small;
    // A hovered node that left the list is no longer under the pointer, nor are another folder's files.
    if (hovered_ && std::find(nodes_.begin(), nodes_.end(), hovered_) == nodes_.end()) setHovered(nullptr);
    // The flag alone does not say whose files are meant, so a change of folder ends the hover even
    // if the new folder has small files too.
    if (hoveredSmallFiles_ && (!sameFolder || small_.bytes <= 0)) setHovered(nullptr);
    relayout(size());
}

void TreemapGridItem::relayout(QSizeF size) {
    // An item not yet given a size keeps what it has; `geometryChange` calls again once it grows.
    // Written as a negation so that NaN is turned away too.
    if (!(size.width() > 1) || !(size.height() > 1)) return;
    const auto before = tiles_.size();
    // Labels are cut to their tile's width and matched to tiles by index, so none survives a new
    // layout.
    labels_.clear();
    const std::int64_t otherBytes = std::max<std::int64_t>(small_.bytes, 0);
    if (nodes_.empty() && otherBytes == 0) {
        tiles_.clear();
    } else {
        // The smaller files count towards the total: nodes of 60 and 30 bytes with 10 bytes of
        // small files make 100.
        std::int64_t total = otherBytes;
        for (const FileNode* n : nodes_)
            total += n->size();
        // A folder holding just empty files has a total of 0 and nothing to divide the area by, so
        // it gets no tiles.
        if (total > 0) {
            tiles_ =
                TreemapLayout::sliceAndDice(nodes_, total, {0, 0, size.width(), size.height()}, otherBytes);
            lastSize_ = size;
        } else {
            tiles_.clear();
        }
    }
    // Signals a change in the number of tiles; a new layout with the same number just repaints.
    if (before != tiles_.size()) emit tilesChanged();
    update();
}

void TreemapGridItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Tiles are in the item's own coordinates, so a move without a resize leaves them valid.
    if (newGeometry.size() != oldGeometry.size()) relayout(newGeometry.size());
}

const TreemapTile* TreemapGridItem::hitTest(QPointF p) const {
    for (const TreemapTile& t : tiles_) {
        const auto& r = t.rect;
        // The right and bottom edges are left out, so a shared edge belongs to one tile: with x 0
        // and width 50, 49.9 hits and 50 falls to the neighbour.
        if (p.x() >= r.x && p.x() < r.x + r.width && p.y() >= r.y && p.y() < r.y + r.height) return &t;
    }
    return nullptr;
}

QColor TreemapGridItem::tileColor(R::TileKind kind, bool hovered, const QColor& accent) {
    // Hovering replaces the colour of the kind by the accent colour, whatever the tile holds.
    if (hovered) {
        QColor c = accent;
        c.setAlphaF(0.92f);
        return c;
    }
    const auto rgb = [](double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b), 0.85f); };
    switch (kind) {
    case R::TileKind::folder: return rgb(0.22, 0.48, 0.88);
    case R::TileKind::media: return rgb(0.88, 0.52, 0.20);
    case R::TileKind::archive: return rgb(0.16, 0.68, 0.48);
    case R::TileKind::source: return rgb(0.12, 0.64, 0.76);
    case R::TileKind::other: return rgb(0.44, 0.42, 0.82);
    }
    return rgb(0.44, 0.42, 0.82);
}

QRectF TreemapGridItem::hoverCardRect(QPointF pointer, QSizeF card, QSizeF panel, qreal margin,
                                      bool rightToLeft) const {
    const TreemapRect r = R::hoverCardRect(pointer.x(), pointer.y(), card.width(), card.height(),
                                           panel.width(), panel.height(), margin, rightToLeft);
    return {r.x, r.y, r.width, r.height};
}

void TreemapGridItem::pointerMoved(std::optional<QPointF> point) {
    // When the pointer leaves, the last position is kept. The position is also updated before the
    // hover, so a handler of the hover signal reads the current one.
    if (point && *point != pointer_) {
        pointer_ = *point;
        emit pointerChanged();
    }
    const TreemapTile* t = point ? hitTest(*point) : nullptr;
    // Three outcomes: a tile with a node hovers that node, a tile without one hovers the smaller
    // files, and no tile clears both.
    setHovered(t ? t->node : nullptr, t && !t->node);
}

void TreemapGridItem::clicked(QPointF point) {
    const TreemapTile* t = hitTest(point);
    // Files and the smaller-files tile ignore a left click. Drilling may replace the tiles, so `t`
    // must not be used after it.
    if (t && t->node && t->node->isDirectory() && vm_) vm_->drill(t->node);
}

void TreemapGridItem::secondaryClicked(QPointF point) {
    const TreemapTile* t = hitTest(point);
    if (!t) return;
    // Highlights the clicked tile before the menu opens, even if no hover event came first.
    setHovered(t->node, !t->node);
    if (!t->node) return; // the smaller files cannot be moved to the Trash
    emit contextMenuRequested(QString::fromStdString(t->node->path()), point.x(), point.y());
}

void TreemapGridItem::hoverMoveEvent(QHoverEvent* event) {
    pointerMoved(event->position());
}

void TreemapGridItem::hoverLeaveEvent(QHoverEvent*) {
    pointerMoved(std::nullopt);
}

void TreemapGridItem::mousePressEvent(QMouseEvent* event) {
    // Qt sends the release to the item that accepted the press, so without this line no click
    // would arrive.
    event->accept();
}

void TreemapGridItem::mouseReleaseEvent(QMouseEvent* event) {
    // Clicks act on release and at the release position: a press dragged to another tile acts on
    // that one.
    if (event->button() == Qt::LeftButton) clicked(event->position());
    else if (event->button() == Qt::RightButton) secondaryClicked(event->position());
}

namespace {

/// Sprite geometry in points: a corner of `corner` points on each side of a middle row and column that
/// the edges repeat. The rounded shape (inset 1.5, radius 6, stroke 0.8) lies within 7.9 points of the
/// tile's edge, so from the 9th point on a row or column looks the same all along the edge.
constexpr int corner = 8;
// 8 + 1 + 8 = 17 points, also the smallest tile side for which the corners do not overlap.
constexpr int spriteSide = 2 * corner + 1;
constexpr double inset = 1.5;
constexpr double radius = 6;
constexpr double strokeWidth = 0.8;

QColor strokeColour(bool hovered) {
    return QColor::fromRgbF(1, 1, 1, hovered ? 0.6f : 0.2f);
}

/// The tile's shape drawn as the original antialiased outline: small tiles and unusual scales.
void drawShape(QPainter* painter, const QRectF& r, const QColor& fill, bool hovered) {
    QPainterPath path;
    path.addRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter->fillPath(path, fill);
    painter->strokePath(path, QPen(strokeColour(hovered), strokeWidth));
}

/// The whole-pixel scale of the painter's device transform (1, 2, 3…) with a whole-pixel offset, else 0.
int wholePixelScale(const QTransform& t) {
    // Rotation, shear and perspective rank above scaling in Qt's transform types; none of them
    // keeps pixels aligned.
    if (t.type() > QTransform::TxScale) return 0;
    const double s = t.m11();
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    // Both axes need the same scale. A scale of 2 with offset (10, 4) gives 2; a scale of 1.25, or
    // an offset of 0.5, gives 0 and the outline is drawn directly.
    if (s < 1 || s != t.m22() || !whole(s) || !whole(t.dx()) || !whole(t.dy())) return 0;
    return int(std::round(s));
}

} // namespace

// Finds or draws the 17-point sprite for a colour, hover state and scale. The reference points
// into the cache, so use it before the next call, which may empty or grow that cache.
const TreemapGridItem::Sprite& TreemapGridItem::spriteFor(const QColor& fill, bool hovered, qreal dpr) {
    const QRgb key = fill.rgba();
    for (const Sprite& s : sprites_)
        if (s.fill == key && s.hovered == hovered && s.dpr == dpr) return s;
    if (sprites_.size() >= 16) sprites_.clear(); // accent or scale changes: start over
    Sprite s{key, hovered, dpr,
             QImage(int(spriteSide * dpr), int(spriteSide * dpr), QImage::Format_ARGB32_Premultiplied)};
    // A new QImage holds undefined pixels, and the area outside the rounded corners is not
    // painted.
    s.image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed on; an image should not be
        // copied while a painter is active on it.
        QPainter p(&s.image);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Drawing stays in points: at a scale of 2 the 17 points fill 34 pixels.
        p.scale(dpr, dpr);
        drawShape(&p, QRectF(0, 0, spriteSide, spriteSide), fill, hovered);
    }
    s.image = withoutPaintEngine(s.image);
    sprites_.push_back(std::move(s));
    return sprites_.back();
}

// Gives the complete shape for a tile too narrow or too low for the sprite. As with the sprites,
// the reference holds until the cache next changes.
const QImage& TreemapGridItem::smallTile(const QColor& fill, bool hovered, int scale, QSize size) {
    const quint64 key = quint64(fill.rgba()) << 32 | quint64(hovered) << 24 | quint64(scale) << 16 |
                        quint64(size.width()) << 8 | quint64(size.height());
    if (auto it = smallTiles_.constFind(key); it != smallTiles_.cend()) return *it;
    // One entry per colour and size below the sprite's: a few hundred at most, unless the accent changes.
    if (smallTiles_.size() >= 4096) smallTiles_.clear();
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        // A tile of 10 by 6 points at scale 2 is drawn into 20 by 12 pixels, so it is copied to
        // the screen without resampling.
        p.scale(scale, scale);
        drawShape(&p, QRectF(QPointF(0, 0), QSizeF(size)), fill, hovered);
    }
    return *smallTiles_.insert(key, withoutPaintEngine(image));
}

int TreemapGridItem::pixelScale(const QPainter* painter) {
    return wholePixelScale(painter->deviceTransform());
}

QRect TreemapGridItem::wholePixels(const QRectF& r) {
    // QRect's second corner is inclusive, hence the - 1. Edges at 10.4 and 20.6 become pixels 10
    // to 20, and a neighbour starting at 20.6 begins at pixel 21, so rounding leaves neither a gap
    // nor an overlap.
    return QRect(QPoint(int(std::lround(r.left())), int(std::lround(r.top()))),
                 QPoint(int(std::lround(r.right())) - 1, int(std::lround(r.bottom())) - 1));
}

void TreemapGridItem::drawOutline(QPainter* painter, const QRectF& r, const QColor& fill, bool hovered) {
    drawShape(painter, r, fill, hovered);
}

// Picks one of three ways: sprite pieces for larger tiles, a cached image for small ones, and the
// antialiased outline where the scale is not whole or the rounded tile is empty.
void TreemapGridItem::drawTile(QPainter* painter, const QRectF& r, const QColor& fill, bool hovered,
                               int scale) {
    // Whole pixels: the tile's edges rounded to the nearest pixel (a shift of half a pixel at most).
    const QRect whole = wholePixels(r);
    if (scale > 0 && whole.width() >= spriteSide && whole.height() >= spriteSide) {
        const QImage& img = spriteFor(fill, hovered, scale).image;
        const int k = corner, s = scale, x0 = whole.left(), y0 = whole.top(), w = whole.width(),
                  h = whole.height();
        // Both are at least 1, because the tile measures 17 or more each way.
        const int midW = w - 2 * k, midH = h - 2 * k;
        // Where the far corner starts in the sprite, in its own pixels: (8 + 1) * 2 = 18 at a
        // scale of 2. Target rectangles are in points, source rectangles in pixels.
        const int far = (k + 1) * s;
        // Corners.
        painter->drawImage(QRect(x0, y0, k, k), img, QRect(0, 0, k * s, k * s));
        painter->drawImage(QRect(x0 + w - k, y0, k, k), img, QRect(far, 0, k * s, k * s));
        painter->drawImage(QRect(x0, y0 + h - k, k, k), img, QRect(0, far, k * s, k * s));
        painter->drawImage(QRect(x0 + w - k, y0 + h - k, k, k), img, QRect(far, far, k * s, k * s));
        // Edges: the sprite's middle column and row, repeated.
        painter->drawImage(QRect(x0 + k, y0, midW, k), img, QRect(k * s, 0, s, k * s));
        // The source is one point wide, `s` pixels, and is stretched over the whole middle of the
        // edge.
        painter->drawImage(QRect(x0 + k, y0 + h - k, midW, k), img, QRect(k * s, far, s, k * s));
        painter->drawImage(QRect(x0, y0 + k, k, midH), img, QRect(0, k * s, k * s, s));
        painter->drawImage(QRect(x0 + w - k, y0 + k, k, midH), img, QRect(far, k * s, k * s, s));
        // Inside the border there is plain fill, so no image is needed. The pieces must not
        // overlap: the fill is translucent and would look denser where it was laid twice.
        painter->fillRect(QRect(x0 + k, y0 + k, midW, midH), fill);
    } else if (scale > 0 && !whole.isEmpty()) {
        // With a side under 17 the corners would overlap, so the shape is drawn as one image of
        // exactly the rounded size.
        painter->drawImage(whole, smallTile(fill, hovered, scale, whole.size()));
    } else {
        // Uses the unrounded rectangle. Saving and restoring keeps the antialiasing from carrying
        // over to the next tiles, since `paint` turned it off.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        drawShape(painter, r, fill, hovered);
        painter->restore();
    }
}

QSGNode* TreemapGridItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    return paintIntoImageNode(*this, oldNode);
}

void TreemapGridItem::paint(QPainter* painter) {
    QFont nameFont = painter->font();
    nameFont.setPixelSize(12);
    nameFont.setWeight(QFont::DemiBold);
    QFont sizeFont = painter->font();
    sizeFont.setPixelSize(11);
    QFont shortFont = painter->font();
    shortFont.setPixelSize(9);
    shortFont.setWeight(QFont::Medium);
    const QColor white(Qt::white);
    const QColor sizeColour = QColor::fromRgbF(1, 1, 1, 0.9f);
    const QColor shortColour = QColor::fromRgbF(1, 1, 1, 0.92f);
    // Metrics are made on first use and shared by all tiles of this paint; a map without labels
    // makes none.
    std::optional<QFontMetricsF> nameMetrics, sizeMetrics, shortMetrics;
    const auto metrics = [](std::optional<QFontMetricsF>& m, const QFont& font) -> const QFontMetricsF& {
        if (!m) m.emplace(font);
        return *m;
    };
    const auto elided = [](const QFontMetricsF& fm, const QString& text, double width, float& shownWidth) {
        // Leaves 3 points free on each side: a tile 80 wide gives the text 74. The maximum keeps
        // the width from going negative.
        QString shown = fm.elidedText(text, Qt::ElideRight, std::max(0.0, width - 6));
        // Stored with the label so that later paints can centre the text without measuring it
        // again.
        shownWidth = float(fm.horizontalAdvance(shown));
        return shown;
    };
    const auto centred = [&](const QFont& font, std::optional<QFontMetricsF>& m, const QColor& colour,
                             const QString& text, float width, QPointF at) {
        painter->setFont(font);
        painter->setPen(colour);
        const QFontMetricsF& fm = metrics(m, font);
        // `drawText` takes the baseline, not the middle: with ascent 11 and descent 3 it lies 4
        // below the wanted centre.
        painter->drawText(QPointF(at.x() - width / 2, at.y() + (fm.ascent() - fm.descent()) / 2), text);
    };

    // After a layout the labels are empty and the sizes differ, so all are built anew; a repaint
    // for hovering keeps them.
    if (labels_.size() != tiles_.size()) labels_.assign(tiles_.size(), Label{});
    const int scale = wholePixelScale(painter->deviceTransform());
    // Tiles are made of pixel-aligned images and fills, which need no smoothing; `drawTile` turns
    // it on where it draws an outline.
    painter->setRenderHint(QPainter::Antialiasing, false);

    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const TreemapTile& t = tiles_[i];
        const QRectF r(t.rect.x, t.rect.y, t.rect.width, t.rect.height);
        // Slivers of 2 points or less are not painted, though `hitTest` still finds them.
        if (!(r.width() > 2) || !(r.height() > 2)) continue;
        Label& label = labels_[i];
        if (!label.ready) {
            label.ready = true;
            // The tile without a node stands for the folder's smaller files.
            const std::string smallName = t.node ? std::string() : R::smallFilesText(small_);
            // A view, which is why the text for the smaller files has its own variable: it must
            // live until the label is built.
            const std::string_view name = t.node ? t.node->name() : std::string_view(smallName);
            const std::int64_t bytes = t.node ? t.node->size() : small_.bytes;
            label.kind = t.node ? R::tileKind(name, t.node->isDirectory()) : R::TileKind::other;
            // The tile's size decides between two lines, a short name and nothing, so the choice
            // holds until the next layout.
            label.label = R::tileLabel(r.width(), r.height());
            switch (label.label) {
            case R::TileLabel::nameAndSize:
                // Escaping comes before eliding, so the measured text is the text drawn.
                label.first = elided(metrics(nameMetrics, nameFont),
                                     QString::fromStdString(escapedName(name)), r.width(), label.firstWidth);
                label.second =
                    elided(metrics(sizeMetrics, sizeFont), QString::fromStdString(R::byteText(bytes)),
                           r.width(), label.secondWidth);
                break;
            case R::TileLabel::shortName:
                // At most eight characters are taken, then cut further if the tile is still too
                // narrow.
                label.first =
                    elided(metrics(shortMetrics, shortFont),
                           QString::fromStdString(R::firstCharacters(name, 8)), r.width(), label.firstWidth);
                break;
            case R::TileLabel::none:
                break;
            }
        }
        // The null node needs its own test: with nothing hovered `hovered_` is null too, and a
        // plain comparison would light up the smaller-files tile.
        const bool isHovered = t.node ? hovered_ == t.node : hoveredSmallFiles_;
        // Worked out on every paint, because hover and accent change without a new layout.
        const QColor fill = tileColor(label.kind, isHovered, accent_);

        drawTile(painter, r, fill, isHovered, scale);

        switch (label.label) {
        case R::TileLabel::nameAndSize:
            // The lines are centred 7 above and 11 below the tile's middle, 18 points apart.
            centred(nameFont, nameMetrics, white, label.first, label.firstWidth,
                    {r.center().x(), r.center().y() - 7});
            centred(sizeFont, sizeMetrics, sizeColour, label.second, label.secondWidth,
                    {r.center().x(), r.center().y() + 11});
            break;
        case R::TileLabel::shortName:
            centred(shortFont, shortMetrics, shortColour, label.first, label.firstWidth, r.center());
            break;
        case R::TileLabel::none:
            break;
        }
    }
}

} // namespace nerul
