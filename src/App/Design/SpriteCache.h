#pragma once
// Small pictures kept to be copied instead of drawn again each frame: pictures drawn about their middle that
// land pixel for pixel, rings kept at each pixel of their turn, and stamps of shapes that drift, kept at each
// quarter-pixel offset. Copying a kept picture costs a blend of its pixels; drawing it again costs a fill of
// gradients, a stroke of dashes or a filtered turn.

#include <QImage>
#include <QPointF>

#include <functional>
#include <unordered_map>
#include <vector>

class QColor;
class QPainter;
class QPainterPath;

namespace nerul::sprites {

/// A square picture an even number of device pixels across, at least `side` points, drawn by `draw` about
/// its middle (the point it is given), which thus falls on a pixel corner.
QImage makeCentred(double side, qreal dpr, const std::function<void(QPainter&, QPointF)>& draw);

/// Copies a picture drawn about its middle so that the middle lands on `c`; with `c` on whole device pixels
/// the copy is pixel for pixel.
void blitCentred(QPainter* p, const QImage& img, QPointF c, qreal dpr);

/// The part of a picture drawn about its middle that holds anything, about the same middle, with `margin`
/// device pixels to spare on each side.
QImage cropCentred(const QImage& img, int margin);

/// A ring that looks the same again after turning by `period` degrees (dashes, evenly spaced marks).
struct TurnedRing {
    double period = 360;
    double radius = 0;                            ///< where the ring lies: a step of turn moves it a pixel
    std::function<void(QPainter&, QPointF)> draw; ///< draws it unturned about the given centre
    std::vector<QImage> copies;                   ///< by step of one period, drawn when first needed
};

/// The ring drawn turned by `angle` degrees, to the nearest step that moves it by one device pixel, in a
/// picture made as by `makeCentred(side, …)`.
const QImage& turned(TurnedRing& ring, double side, double angle, qreal dpr);

/// Filled shapes that move about the same from frame to frame, each drawn once at each quarter-pixel offset
/// (by outline, colour and offset) and then copied. Shapes that keep changing only fill the cache, which is
/// emptied when it grows past a thousand pictures.
class Stamps {
public:
    /// Draws `path`, in points, filled with `colour` through a painter that paints device pixels scaled by
    /// `dpr` (no other transformation).
    void fill(QPainter& p, const QPainterPath& path, const QColor& colour, qreal dpr);
    /// Draws a disc of `diameter` points centred on `centre`, like `fill` but without building its outline
    /// unless its stamp is missing.
    void disc(QPainter& p, QPointF centre, double diameter, const QColor& colour, qreal dpr);
    std::size_t size() const { return images_.size(); }

private:
    const QImage& find(std::size_t key, QSize size, const std::function<void(QPainter&)>& draw);
    std::unordered_map<std::size_t, QImage> images_;
};

} // namespace nerul::sprites
