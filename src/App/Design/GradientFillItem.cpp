/*
 * Paints an evenly spread gradient into a reduced texture. Any property change arrives as the
 * changed signal and schedules a repaint, while a geometry change resizes the texture.
 */
#include "App/Design/GradientFillItem.h"

#include "App/Design/SingleImagePaint.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace nerul {

GradientFillItem::GradientFillItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &GradientFillItem::changed, this, [this] { update(); });
}

void GradientFillItem::setColors(const QList<QColor>& colors) {
    if (colors_ == colors) return;
    // An empty list must not count as opaque, although all_of is true for it: paint then draws
    // nothing.
    colors_ = colors;
    // Opaque colours hide what lies below: the renderer then need not draw it.
    setOpaquePainting(!colors_.isEmpty() && std::all_of(colors_.begin(), colors_.end(),
                                                        [](const QColor& c) { return c.alpha() == 255; }));
    emit changed();
}

void GradientFillItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Rounds up and never goes below one pixel: a side of 101 gives 26, a side of 0 gives 1.
    const auto reduced = [](qreal side) { return std::max(1, int(std::ceil(side / textureReduction))); };
    setTextureSize(QSize(reduced(newGeometry.width()), reduced(newGeometry.height())));
}

QSGNode* GradientFillItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    return paintIntoImageNode(*this, oldNode);
}

void GradientFillItem::paint(QPainter* p) {
    if (colors_.isEmpty()) return;
    QLinearGradient gradient(QPointF(0, 0), QPointF(endX_ * width(), endY_ * height()));
    const auto last = colors_.size() - 1;
    // Three colours land at 0, 0.5 and 1. A single colour goes to 0, which avoids dividing by
    // zero.
    for (qsizetype i = 0; i <= last; ++i)
        gradient.setColorAt(last == 0 ? 0.0 : double(i) / double(last), colors_[i]);
    p->setPen(Qt::NoPen);
    p->setBrush(gradient);
    // Source mode writes translucent colours as they are instead of blending them with pixels
    // already in the texture.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawRect(boundingRect());
}

} // namespace nerul
