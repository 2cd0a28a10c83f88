#pragma once
// The drawn part of the Overview page's five-element ring: the orbit line, the dashed ring in the colours
// of the generative cycle turning once every 28 s, the faint star of the controlling cycle, and the
// breathing taiji emblem in the middle whose glyph turns once every 32 s. The five nodes are buttons laid
// over it by the view. Stands still while hidden, in an inactive window or with reduced motion.
//
// A frame is a few copies of pictures drawn once: the still parts, the halo at each step of its breath
// and the glyph at each step of its turn. The dashed ring is outlined once and each frame fills that
// outline turned. Every fill covers fewer rows than the raster engine hands to its thread pool, so a frame
// wakes no other thread.

#include "App/Design/AnimatedPaintedItem.h"

#include <QImage>
#include <QPainterPath>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <vector>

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
    void paintFrame(QPainter* painter, const QRectF& bounds, double t);
    /// Pictures drawn so far (the still parts, halo and glyph steps): each is drawn once.
    int picturesDrawn() const { return picturesDrawn_; }
    /// Times the item was painted.
    int paintCount() const { return paints_; }

private:
    struct Pictures {
        qreal ratio = 0;
        QImage still;
        QPainterPath dashes; ///< the dashed ring's outline at no turn, around the centre
        std::map<int, QImage> halos; ///< by breath step
        std::vector<QImage> glyphs;  ///< by turn step
    };
    Pictures& pictures(qreal ratio);
    QImage picture(qreal ratio, double side, const std::function<void(QPainter&)>& draw);

    Pictures pictures_;
    int picturesDrawn_ = 0;
    int paints_ = 0;
};

} // namespace nerul
