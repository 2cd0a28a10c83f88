#include "App/Design/WuXingRingItem.h"

#include "App/Design/ElementalSigil.h"
#include "App/Design/ElementalTheme.h"
#include "App/Design/FrameClock.h"
#include "App/Home/HomePageRules.h"

#include <QConicalGradient>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QQuickWindow>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace nerul {

namespace {
QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}
} // namespace

WuXingRingItem::WuXingRingItem(QQuickItem* parent) : AnimatedPaintedItem(parent) {
    setImplicitSize(HomePageRules::ringSide, HomePageRules::ringSide);
    setAntialiasing(true);
}

int WuXingRingItem::frameIntervalMs() const {
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return smoothFrameIntervalMs(2 * M_PI * HomePageRules::orbitRadius * dpr /
                                 HomePageRules::ringTurnSeconds);
}

void WuXingRingItem::paint(QPainter* painter) {
    // Its badges' glyphs come from a fallback font, slow to load: the window's first frame does not wait.
    if (!windowShowedAFrame()) return;
    ++paints_;
    paintFrame(painter, boundingRect(), animationTime());
}

namespace {
constexpr double emblemSize = 46;
/// The halo's radius is drawn in steps of this many points, the glyph's turn in as many steps as frames.
constexpr double haloStep = 0.5;
/// The raster engine hands a fill or copy of more than 95 spans to its thread pool, and waking it costs
/// far more than the work: pictures are copied in bands of fewer rows (a copy has a span per row), the
/// dashed ring is filled in bands of a few rows (a row of a smooth edge has a span per pixel).
constexpr double copyRows = 90, fillRows = 8;
/// The glyph's fastest point moves on a circle of the emblem's size.
int glyphSteps() {
    const double perSecond = M_PI * emblemSize / (1 / 0.03125);
    return int(std::lround((1 / 0.03125) * 1000.0 / smoothFrameIntervalMs(perSecond)));
}
} // namespace

QImage WuXingRingItem::picture(qreal ratio, double side, const std::function<void(QPainter&)>& draw) {
    const int px = std::max(1, int(std::ceil(side * ratio)));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(side / 2, side / 2);
    draw(p);
    ++picturesDrawn_;
    return img;
}

WuXingRingItem::Pictures& WuXingRingItem::pictures(qreal ratio) {
    using namespace HomePageRules;
    if (pictures_.ratio == ratio) return pictures_;
    pictures_ = Pictures{};
    pictures_.ratio = ratio;
    const double r = orbitRadius;
    // Below the turning ring: the orbit line and the controlling cycle's star.
    pictures_.still = picture(ratio, ringSide, [&](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.06f), 1));
        p.drawEllipse(QRectF(-r, -r, 2 * r, 2 * r));
        QPainterPath star;
        for (std::size_t i = 0; i < starOrder.size(); ++i) {
            const QPointF pt = nodeOffset(ringNodes[std::size_t(starOrder[i])]);
            if (i == 0)
                star.moveTo(pt);
            else
                star.lineTo(pt);
        }
        QPen starPen(QColor::fromRgbF(1, 1, 1, 0.05f), 0.8, Qt::CustomDashLine);
        starPen.setDashPattern({2 / 0.8, 4 / 0.8});
        p.setPen(starPen);
        p.drawPath(star);
    });
    QPainterPath circle;
    circle.addEllipse(QRectF(-r, -r, 2 * r, 2 * r));
    QPainterPathStroker dashes;
    dashes.setWidth(1.2);
    dashes.setCapStyle(Qt::FlatCap);
    dashes.setJoinStyle(Qt::MiterJoin);
    dashes.setDashPattern(QList<qreal>{4 / 1.2, 8 / 1.2});
    pictures_.dashes = dashes.createStroke(circle);
    return pictures_;
}

void WuXingRingItem::paintFrame(QPainter* p, const QRectF& bounds, double t) {
    using namespace HomePageRules;
    const bool still = !motionAllowed();
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : p->device()->devicePixelRatioF();
    Pictures& pics = pictures(ratio);
    const ElementalTheme& T = ElementalTheme::taiji();
    // Whole device pixels for the centre, so the pictures land on the pixel grid.
    const QPointF c(std::round(bounds.center().x() * ratio) / ratio,
                    std::round(bounds.center().y() * ratio) / ratio);

    // The halo at the nearest step of its breath.
    const double haloR = emblemSize * taijiBreathing(t, still);
    const int haloKey = int(std::lround(haloR / haloStep));
    auto halo = pics.halos.find(haloKey);
    if (halo == pics.halos.end()) {
        const double radius = haloKey * haloStep;
        halo = pics.halos
                   .emplace(haloKey, picture(ratio, 2 * radius + 2,
                                             [&](QPainter& q) {
                                                 QRadialGradient g(QPointF(0, 0), radius);
                                                 g.setColorAt(0, withAlpha(T.halo, 0.22));
                                                 g.setColorAt(0.55, withAlpha(T.halo, 0.16));
                                                 g.setColorAt(1, withAlpha(T.halo, 0));
                                                 q.setPen(Qt::NoPen);
                                                 q.setBrush(g);
                                                 q.drawEllipse(QPointF(0, 0), radius, radius);
                                                 // The disc and its ring lie on the halo.
                                                 const double size = emblemSize;
                                                 QRadialGradient disc(QPointF(0, 0), 0.55 * size);
                                                 disc.setColorAt(2 / (0.55 * size),
                                                                 QColor::fromRgbF(0.82f, 0.75f, 1.0f));
                                                 disc.setColorAt(0.5, T.base);
                                                 disc.setColorAt(1, T.deep);
                                                 q.setBrush(disc);
                                                 q.drawEllipse(QPointF(0, 0), size / 2, size / 2);
                                                 q.setBrush(Qt::NoBrush);
                                                 q.setPen(QPen(withAlpha(T.band1, 0.35), 0.8));
                                                 q.drawEllipse(QPointF(0, 0), (size + 6) / 2, (size + 6) / 2);
                                             }))
                   .first;
    }

    // The glyph at the nearest step of its turn.
    const int steps = std::max(1, glyphSteps());
    if (int(pics.glyphs.size()) != steps) pics.glyphs.assign(std::size_t(steps), QImage());
    const int step = int(std::lround(taijiSpin(t, still) / 360.0 * steps)) % steps;
    QImage& glyph = pics.glyphs[std::size_t(step)];
    if (glyph.isNull()) {
        glyph = picture(ratio, emblemSize + 4, [&](QPainter& q) {
            const double size = emblemSize;
            q.rotate(360.0 * step / steps);
            QFont glyphFont(QStringLiteral("serif"));
            glyphFont.setPixelSize(int(0.72 * size));
            glyphFont.setBold(true);
            q.setFont(glyphFont);
            const QRectF box(-size / 2, -size / 2, size, size);
            q.setPen(withAlpha(T.accent, 0.5));
            q.drawText(box.translated(0, 0.6), Qt::AlignCenter, QStringLiteral("☯"));
            QLinearGradient fill(box.topLeft(), box.bottomRight());
            fill.setColorAt(0, Qt::white);
            fill.setColorAt(1, T.accent);
            q.setPen(QPen(QBrush(fill), 1));
            q.drawText(box, Qt::AlignCenter, QStringLiteral("☯"));
        });
    }

    // The generative cycle: water, wood, fire, earth, metal and water again, dashed, turning.
    // Stops run counter-clockwise on a conical gradient; they are given clockwise from angle 0.
    QConicalGradient cycle(QPointF(0, 0), 0);
    const ElementalTheme* order[] = {&ElementalTheme::water(), &ElementalTheme::wood(),
                                     &ElementalTheme::fire(),  &ElementalTheme::earth(),
                                     &ElementalTheme::metal(), &ElementalTheme::water()};
    for (int i = 0; i < 6; ++i)
        cycle.setColorAt(1.0 - i / 5.0, withAlpha(order[i]->base, 0.4));
    const double angle = ringAngle(t, still);

    auto centred = [&](const QImage& img) {
        const QSizeF side = img.deviceIndependentSize();
        const QRectF at(QPointF(c.x() - side.width() / 2, c.y() - side.height() / 2), side);
        for (double top = at.top(); top < at.bottom(); top += copyRows / ratio) {
            p->save();
            p->setClipRect(QRectF(at.left(), top, at.width(), std::min(copyRows / ratio, at.bottom() - top)));
            p->drawImage(at.topLeft(), img);
            p->restore();
        }
    };
    centred(pics.still);
    const double r = orbitRadius + 1;
    const double band = fillRows / ratio;
    for (double top = c.y() - r; top < c.y() + r; top += band) {
        p->save();
        p->setClipRect(QRectF(c.x() - r, top, 2 * r, std::min(band, c.y() + r - top)));
        p->setRenderHint(QPainter::Antialiasing);
        p->translate(c);
        p->rotate(angle);
        p->fillPath(pics.dashes, cycle);
        p->restore();
    }
    centred(halo->second);
    centred(glyph);
}

} // namespace nerul
