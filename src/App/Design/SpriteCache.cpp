#include "App/Design/SpriteCache.h"

#include "App/Design/SingleImagePaint.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace nerul::sprites {

namespace {

constexpr int phases = 4; ///< stamps are kept at each quarter of a device pixel

// Where a stamp goes: the device pixel of its top-left corner and the quarter-pixel offset, across and
// down, at which it shows its shape. `corner` is where the shape's box begins, in device pixels; the stamp
// keeps one pixel to spare before it.
struct Placement {
    int x = 0, y = 0, px = 0, py = 0;
};

Placement place(QPointF corner) {
    corner -= QPointF(1, 1);
    Placement at{int(std::floor(corner.x())), int(std::floor(corner.y())), 0, 0};
    at.px = int(std::lround((corner.x() - at.x) * phases));
    at.py = int(std::lround((corner.y() - at.y) * phases));
    if (at.px == phases) at.px = 0, ++at.x;
    if (at.py == phases) at.py = 0, ++at.y;
    return at;
}

// The picture of a shape whose box is `size` device pixels: the box, a pixel to spare on each side and one
// for the offset.
QSize stampSize(QSizeF size) {
    return {int(std::ceil(size.width())) + 3, int(std::ceil(size.height())) + 3};
}

std::size_t keyOf(const QVarLengthArray<double, 64>& values) {
    return qHashBits(values.constData(), std::size_t(values.size()) * sizeof(double));
}

} // namespace

QImage makeCentred(double side, qreal dpr, const std::function<void(QPainter&, QPointF)>& draw) {
    int px = std::max(2, int(std::ceil(side * dpr)));
    px += px % 2;
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    const double mid = px / (2 * dpr);
    draw(p, QPointF(mid, mid));
    p.end();
    return withoutPaintEngine(img);
}

void blitCentred(QPainter* p, const QImage& img, QPointF c, qreal dpr) {
    const double w = img.width() / dpr, h = img.height() / dpr;
    p->drawImage(QRectF(c.x() - w / 2, c.y() - h / 2, w, h), img);
}

QImage cropCentred(const QImage& img, int margin) {
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = argb.width(), h = argb.height();
    int hx = 0, hy = 0; // how far from the middle anything lies, in device pixels
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) != 0) {
                hx = std::max({hx, w / 2 - x, x + 1 - w / 2});
                hy = std::max({hy, h / 2 - y, y + 1 - h / 2});
            }
    }
    hx = std::clamp(hx + margin, 1, std::max(1, w / 2));
    hy = std::clamp(hy + margin, 1, std::max(1, h / 2));
    return argb.copy(w / 2 - hx, h / 2 - hy, 2 * hx, 2 * hy);
}

const QImage& turned(TurnedRing& ring, double side, double angle, qreal dpr) {
    if (ring.copies.empty()) {
        const double pixelsPerPeriod = ring.period * M_PI / 180.0 * ring.radius * dpr;
        ring.copies.resize(std::size_t(std::max(1, int(std::ceil(pixelsPerPeriod)))));
    }
    const int steps = int(ring.copies.size());
    double a = std::fmod(angle, ring.period);
    if (a < 0) a += ring.period;
    const int k = int(std::lround(a / ring.period * steps)) % steps;
    QImage& img = ring.copies[std::size_t(k)];
    if (img.isNull())
        img = makeCentred(side, dpr, [&](QPainter& p, QPointF c) {
            p.translate(c);
            p.rotate(ring.period * k / steps);
            p.translate(-c);
            ring.draw(p, c);
        });
    return img;
}

const QImage& Stamps::find(std::size_t key, QSize size, const std::function<void(QPainter&)>& draw) {
    auto it = images_.find(key);
    if (it == images_.end()) {
        if (images_.size() >= 1024) images_.clear();
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter q(&img);
        q.setRenderHint(QPainter::Antialiasing);
        draw(q);
        q.end();
        it = images_.emplace(key, withoutPaintEngine(img)).first;
    }
    return it->second;
}

void Stamps::fill(QPainter& p, const QPainterPath& path, const QColor& colour, qreal dpr) {
    const QRectF box = path.boundingRect();
    const Placement at = place(box.topLeft() * dpr);
    // The outline relative to its box, the colour and the offset name the stamp. The outline is taken to a
    // thousandth of a pixel: the same shape moved elsewhere differs from itself by rounding.
    auto fine = [dpr](double v) { return double(std::llround(v * dpr * 1024)); };
    QVarLengthArray<double, 64> key{double(at.px), double(at.py), double(colour.rgba())};
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        const double element[] = {double(e.type), fine(e.x - box.left()), fine(e.y - box.top())};
        key.append(element, 3);
    }
    const QImage& img = find(keyOf(key), stampSize(box.size() * dpr), [&](QPainter& q) {
        q.translate(1 + double(at.px) / phases, 1 + double(at.py) / phases);
        q.scale(dpr, dpr);
        q.translate(-box.topLeft());
        q.fillPath(path, colour);
    });
    p.drawImage(QRectF(at.x / dpr, at.y / dpr, img.width() / dpr, img.height() / dpr), img);
}

void Stamps::disc(QPainter& p, QPointF centre, double diameter, const QColor& colour, qreal dpr) {
    const double r = diameter / 2;
    const Placement at = place((centre - QPointF(r, r)) * dpr);
    const QVarLengthArray<double, 64> key{double(at.px), double(at.py), double(colour.rgba()), -1, diameter};
    const QImage& img = find(keyOf(key), stampSize(QSizeF(diameter, diameter) * dpr), [&](QPainter& q) {
        q.translate(1 + double(at.px) / phases, 1 + double(at.py) / phases);
        q.scale(dpr, dpr);
        q.setPen(Qt::NoPen);
        q.setBrush(colour);
        q.drawEllipse(QPointF(r, r), r, r);
    });
    p.drawImage(QRectF(at.x / dpr, at.y / dpr, img.width() / dpr, img.height() / dpr), img);
}

} // namespace nerul::sprites
