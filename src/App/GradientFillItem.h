#pragma once
// A still linear gradient that fills the item, from its top-leading corner towards a point given as a
// fraction of its size, through colours spread evenly. Painted once into a texture (again only when the
// size or the colours change), so that with the software renderer something moving above it repaints
// only its own rectangle: a shape node would be drawn again whole at every frame of anything over it.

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

signals:
    void changed();

private:
    QList<QColor> colors_;
    qreal endX_ = 1, endY_ = 1;
};

} // namespace nerul
