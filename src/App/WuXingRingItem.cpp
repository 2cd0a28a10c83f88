/*
 * Draws the ring and its centre emblem back to front for a given time in seconds, so later layers
 * cover earlier ones. The paint override supplies the item's rectangle and animation time; turn
 * angles and the breathing scale come from the page rules, which are also told when motion is not
 * allowed. The frame code keeps no state between calls.
 */
#include "App/WuXingRingItem.h"

#include "App/ElementalSigil.h"
#include "App/ElementalTheme.h"
#include "App/FrameClock.h"
#include "App/HomePageRules.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>

#include <cmath>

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
    // Speed of a point on the dashed ring in device pixels per second, circumference over turn
    // time. A radius of 100 at pixel ratio 2 and a 28 s turn would give 2π · 200 / 28, about 45.
    // Outside a window the ratio counts as 1.
    return smoothFrameIntervalMs(2 * M_PI * HomePageRules::orbitRadius * dpr / HomePageRules::ringTurnSeconds);
}

void WuXingRingItem::paint(QPainter* painter) {
    paintFrame(painter, boundingRect(), animationTime());
}

void WuXingRingItem::paintFrame(QPainter* p, const QRectF& bounds, double t) const {
    using namespace HomePageRules;
    const bool still = !motionAllowed();
    p->setRenderHint(QPainter::Antialiasing);
    const QPointF c = bounds.center();
    const double r = orbitRadius;
    const QRectF orbit(c.x() - r, c.y() - r, 2 * r, 2 * r);

    // Orbit line.
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.06f), 1));
    p->drawEllipse(orbit);

    // The generative cycle: water, wood, fire, earth, metal and water again, dashed, turning.
    p->save();
    p->translate(c);
    p->rotate(ringAngle(t, still));
    // Stops run counter-clockwise on a conical gradient; they are given clockwise from angle 0.
    QConicalGradient cycle(QPointF(0, 0), 0);
    const ElementalTheme* order[] = {&ElementalTheme::water(), &ElementalTheme::wood(), &ElementalTheme::fire(),
                                     &ElementalTheme::earth(), &ElementalTheme::metal(), &ElementalTheme::water()};
    // The stops fall at 1.0, 0.8, 0.6, 0.4, 0.2 and 0. Water sits at both ends, so no seam shows
    // where the gradient wraps round.
    for (int i = 0; i < 6; ++i)
        cycle.setColorAt(1.0 - i / 5.0, withAlpha(order[i]->base, 0.4));
    QPen dashed(QBrush(cycle), 1.2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt measures dash patterns in pen widths; dividing by the width gives dashes of 4 units and
    // gaps of 8.
    dashed.setDashPattern({4 / 1.2, 8 / 1.2});
    p->setPen(dashed);
    p->drawEllipse(QRectF(-r, -r, 2 * r, 2 * r));
    p->restore();

    // The controlling cycle's star.
    QPainterPath star;
    // The path is not closed afterwards, so it has just the sides that the order spells out.
    for (std::size_t i = 0; i < starOrder.size(); ++i) {
        const QPointF pt = c + nodeOffset(ringNodes[std::size_t(starOrder[i])]);
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    QPen starPen(QColor::fromRgbF(1, 1, 1, 0.05f), 0.8, Qt::CustomDashLine);
    starPen.setDashPattern({2 / 0.8, 4 / 0.8});
    p->setPen(starPen);
    p->drawPath(star);

    // The taiji emblem.
    const ElementalTheme& T = ElementalTheme::taiji();
    const double size = 46;
    const double breath = taijiBreathing(t, still);
    const double haloR = size * breath;
    QRadialGradient halo(c, haloR);
    halo.setColorAt(0, withAlpha(T.halo, 0.22));
    halo.setColorAt(0.55, withAlpha(T.halo, 0.16));
    halo.setColorAt(1, withAlpha(T.halo, 0));
    p->setPen(Qt::NoPen);
    p->setBrush(halo);
    p->drawEllipse(c, haloR, haloR);

    QRadialGradient disc(c, 0.55 * size);
    // The gradient radius is 25.3, so the light centre colour holds up to 2 units from the middle
    // (stop 0.079). The disc itself has radius 23 and ends near stop 0.91, just short of the full
    // deep colour.
    disc.setColorAt(2 / (0.55 * size), QColor::fromRgbF(0.82f, 0.75f, 1.0f));
    disc.setColorAt(0.5, T.base);
    disc.setColorAt(1, T.deep);
    p->setBrush(disc);
    p->drawEllipse(c, size / 2, size / 2);

    p->save();
    p->translate(c);
    p->rotate(taijiSpin(t, still));
    QFont glyphFont(QStringLiteral("serif"));
    glyphFont.setPixelSize(int(0.72 * size));
    glyphFont.setBold(true);
    p->setFont(glyphFont);
    const QRectF box(-size / 2, -size / 2, size, size);
    p->setPen(withAlpha(T.accent, 0.5));
    // A half-transparent copy 0.6 units lower forms an edge under the glyph. The offset is applied
    // inside the rotated frame, so it turns with the glyph.
    p->drawText(box.translated(0, 0.6), Qt::AlignCenter, QStringLiteral("☯"));
    QLinearGradient glyph(box.topLeft(), box.bottomRight());
    glyph.setColorAt(0, Qt::white);
    glyph.setColorAt(1, T.accent);
    p->setPen(QPen(QBrush(glyph), 1));
    p->drawText(box, Qt::AlignCenter, QStringLiteral("☯"));
    p->restore();

    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(withAlpha(T.band1, 0.35), 0.8));
    // Radius 26, which leaves 3 units between this line and the disc's edge.
    p->drawEllipse(c, (size + 6) / 2, (size + 6) / 2);
}

} // namespace nerul
