/*
 * Draws one tile per node of the view model's current child list and turns pointer input into
 * hover, drill-down and context-menu requests. A changed list or size leads to a relayout, which
 * rebuilds the tiles that both painting and hit testing read, so what is drawn and what reacts
 * share the same rectangles. The nodes, the tiles and the hovered entry are raw pointers into the
 * model's tree. They have to be dropped when that tree changes, before anything reads them again.
 */
#include "App/TreemapGridItem.h"

#include "App/AnalyzeViewModel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace nerul {

namespace R = AnalyzePageRules;

TreemapGridItem::TreemapGridItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // A Qt Quick item receives neither hover events nor mouse buttons by default; without these
    // two calls the handlers below would not run.
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAntialiasing(true);
}

void TreemapGridItem::setViewModel(AnalyzeViewModel* vm) {
    if (vm == vm_) return;
    // The old connections go first, so a replaced model can no longer trigger a relayout or a
    // reset through them. Disconnecting a handle that was never connected does nothing, which
    // covers the first call.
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
    // Loads the new model's list at once instead of waiting for its next signal; with a null model
    // the list is empty.
    nodesChanged();
}

void TreemapGridItem::setAccentColor(const QColor& c) {
    if (c == accent_) return;
    accent_ = c;
    emit accentColorChanged();
    update();
}

QVariantMap TreemapGridItem::hovered() const {
    return vm_ && hovered_ ? vm_->infoOf(hovered_) : QVariantMap();
}

void TreemapGridItem::setHovered(FileNode* node) {
    if (node == hovered_) return;
    hovered_ = node;
    emit hoveredChanged();
    update();
}

// Emptying the tiles also defeats the early return in nodesChanged: a new tree may reuse the old
// addresses, and equal pointers alone would then look like an unchanged list.
void TreemapGridItem::forgetTree() {
    nodes_.clear();
    tiles_.clear();
    setHovered(nullptr);
}

// The lists are compared by pointer and order. With no tiles yet, for example after a total of 0,
// the layout is tried again even for an equal list.
void TreemapGridItem::nodesChanged() {
    std::vector<FileNode*> nodes = vm_ ? vm_->orderedChildren() : std::vector<FileNode*>{};
    // The same nodes in the same order keep their layout.
    if (nodes == nodes_ && !tiles_.empty()) return;
    nodes_ = std::move(nodes);
    // A hovered node that left the list is no longer under the pointer.
    if (hovered_ && std::find(nodes_.begin(), nodes_.end(), hovered_) == nodes_.end()) setHovered(nullptr);
    relayout(size());
}

void TreemapGridItem::relayout(QSizeF size) {
    // Written as negated comparisons so that a NaN dimension is rejected too.
    if (!(size.width() > 1) || !(size.height() > 1)) return;
    const auto before = tiles_.size();
    if (nodes_.empty()) {
        tiles_.clear();
    } else {
        std::int64_t total = 0;
        for (const FileNode* n : nodes_)
            total += n->size();
        // A total of 0 gives no proportions to divide the area by, so nothing is shown.
        if (total > 0) {
            tiles_ = TreemapLayout::sliceAndDice(nodes_, total, {0, 0, size.width(), size.height()});
            lastSize_ = size;
        } else {
            tiles_.clear();
        }
    }
    // Signals a change in the number of tiles only: going from 12 tiles to 12 others, or resizing
    // them, just repaints.
    if (before != tiles_.size()) emit tilesChanged();
    update();
}

void TreemapGridItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move without a resize keeps the layout, since tile rectangles are relative to the item.
    if (newGeometry.size() != oldGeometry.size()) relayout(newGeometry.size());
}

// Left and top edges are inside, right and bottom ones outside: of two tiles meeting at x = 50,
// the point 50 belongs to the right one. The result points into tiles_ and is valid only until the
// next relayout or reset.
const TreemapTile* TreemapGridItem::hitTest(QPointF p) const {
    for (const TreemapTile& t : tiles_) {
        const auto& r = t.rect;
        if (p.x() >= r.x && p.x() < r.x + r.width && p.y() >= r.y && p.y() < r.y + r.height) return &t;
    }
    return nullptr;
}

// Hovering overrides the kind's colour and is slightly more opaque, 0.92 against 0.85.
QColor TreemapGridItem::tileColor(R::TileKind kind, bool hovered, const QColor& accent) {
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

// No point means the pointer has left the item, which clears the hover just as a point outside the
// tiles does.
void TreemapGridItem::pointerMoved(std::optional<QPointF> point) {
    const TreemapTile* t = point ? hitTest(*point) : nullptr;
    setHovered(t ? t->node : nullptr);
}

// Only directories can be drilled into; a click on a file does nothing.
void TreemapGridItem::clicked(QPointF point) {
    const TreemapTile* t = hitTest(point);
    if (t && t->node->isDirectory() && vm_) vm_->drill(t->node);
}

void TreemapGridItem::secondaryClicked(QPointF point) {
    const TreemapTile* t = hitTest(point);
    if (!t) return;
    // Highlights the tile the menu is about, even if no hover event came before the click.
    setHovered(t->node);
    emit contextMenuRequested(QString::fromStdString(t->node->path()), point.x(), point.y());
}

void TreemapGridItem::hoverMoveEvent(QHoverEvent* event) {
    pointerMoved(event->position());
}

void TreemapGridItem::hoverLeaveEvent(QHoverEvent*) {
    pointerMoved(std::nullopt);
}

void TreemapGridItem::mousePressEvent(QMouseEvent* event) {
    // Qt Quick sends the release only to an item that accepted the press, and the clicks are
    // handled on release.
    event->accept();
}

void TreemapGridItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) clicked(event->position());
    else if (event->button() == Qt::RightButton) secondaryClicked(event->position());
}

void TreemapGridItem::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    QFont nameFont = painter->font();
    nameFont.setPixelSize(12);
    nameFont.setWeight(QFont::DemiBold);
    QFont sizeFont = painter->font();
    sizeFont.setPixelSize(11);
    QFont shortFont = painter->font();
    shortFont.setPixelSize(9);
    shortFont.setWeight(QFont::Medium);
    const QPen normalStroke(QColor::fromRgbF(1, 1, 1, 0.2f), 0.8);
    const QPen hoverStroke(QColor::fromRgbF(1, 1, 1, 0.6f), 0.8);
    const QColor white(Qt::white);
    const QColor sizeColour = QColor::fromRgbF(1, 1, 1, 0.9f);
    const QColor shortColour = QColor::fromRgbF(1, 1, 1, 0.92f);

    // `at` is the middle of the text, while drawText wants the left end of the baseline. With
    // ascent 12 and descent 4 the baseline lies 4 below the middle, so the line reaches 8 up and 8
    // down. Eliding keeps 3 free on each side, and the lower bound of 0 stops a narrow tile from
    // asking for a negative width.
    const auto centred = [&](const QFont& font, const QColor& colour, const QString& text, QPointF at, double width) {
        painter->setFont(font);
        painter->setPen(colour);
        const QFontMetricsF fm(font);
        const QString shown = fm.elidedText(text, Qt::ElideRight, std::max(0.0, width - 6));
        const double w = fm.horizontalAdvance(shown);
        painter->drawText(QPointF(at.x() - w / 2, at.y() + (fm.ascent() - fm.descent()) / 2), shown);
    };

    for (const TreemapTile& t : tiles_) {
        const QRectF r(t.rect.x, t.rect.y, t.rect.width, t.rect.height);
        if (!(r.width() > 2) || !(r.height() > 2)) continue;
        const FileNode& n = *t.node;
        const bool isHovered = hovered_ == t.node;
        // Insets the shape by 1.5 on each side, leaving a gap of 3 between neighbours. Hit testing
        // uses the full rectangle, so the gap still reacts to the pointer.
        const QRectF shape = r.adjusted(1.5, 1.5, -1.5, -1.5);
        QPainterPath path;
        path.addRoundedRect(shape, 6, 6);
        painter->fillPath(path, tileColor(R::tileKind(n.name(), n.isDirectory()), isHovered, accent_));
        painter->strokePath(path, isHovered ? hoverStroke : normalStroke);

        switch (R::tileLabel(r.width(), r.height())) {
        case R::TileLabel::nameAndSize: {
            // The length is passed along, so the name needs no terminating zero.
            const QString name = QString::fromUtf8(n.name().data(), qsizetype(n.name().size()));
            // The two lines sit 18 apart around the middle: in a tile centred on y = 50 the name
            // is centred on 43 and the size on 61.
            centred(nameFont, white, name, {r.center().x(), r.center().y() - 7}, r.width());
            centred(sizeFont, sizeColour, QString::fromStdString(R::byteText(n.size())),
                    {r.center().x(), r.center().y() + 11}, r.width());
            break;
        }
        case R::TileLabel::shortName:
            centred(shortFont, shortColour, QString::fromStdString(R::firstCharacters(n.name(), 8)), r.center(),
                    r.width());
            break;
        case R::TileLabel::none: break;
        }
    }
}

} // namespace nerul
