#pragma once
// The drawn part of the Overview page's five-element ring: the orbit line, the dashed ring in the colours
// of the generative cycle turning once every 28 s, the faint star of the controlling cycle, and the
// breathing taiji emblem in the middle whose glyph turns once every 32 s. The five nodes are buttons laid
// over it by the view. Stands still while hidden, in an inactive window or with reduced motion.

#include "App/AnimatedPaintedItem.h"

#include <QtQml/qqmlregistration.h>

namespace nerul {

class WuXingRingItem : public nerul::AnimatedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit WuXingRingItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    /// The lowest rate that looks smooth for the dashed ring's turn, its fastest-moving part.
    int frameIntervalMs() const override;
    /// Paints the ring at time t (seconds) centred in `bounds` (also used by the benchmark).
    void paintFrame(QPainter* painter, const QRectF& bounds, double t) const;
};

} // namespace nerul
