#pragma once
// A still linear gradient that fills the item, from its top-leading corner towards a point given as a
// fraction of its size, through colours spread evenly. Painted once into a texture (again only when the
// size or the colours change), so that with the software renderer something moving above it repaints
// only its own rectangle: a shape node would be drawn again whole at every frame of anything over it.
// The texture has a quarter of the item's width and height and is stretched smoothly over it: a linear
// gradient stretched that way is the same gradient, and the two pixel buffers the renderer keeps for a
// painted item (a window-sized backdrop would hold two window-sized images) shrink sixteenfold.

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace nerul {

class GradientFillItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QColor> colors READ colors WRITE setColors NOTIFY changed)
    /// The end of the gradient line as a fraction of the width and of the height (1, 1: the far corner).
    Q_PROPERTY(qreal endX MEMBER endX_ NOTIFY changed)
    Q_PROPERTY(qreal endY MEMBER endY_ NOTIFY changed)
public:
    explicit GradientFillItem(QQuickItem* parent = nullptr);
    QList<QColor> colors() const { return colors_; }
    void setColors(const QList<QColor>& colors);
    void paint(QPainter* painter) override;
    /// How much smaller than the item the texture is, in each direction.
    static constexpr int textureReduction = 4;

signals:
    void changed();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    QList<QColor> colors_;
    qreal endX_ = 1, endY_ = 1;
};

} // namespace nerul
