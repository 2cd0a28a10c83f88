#include "App/ElementalSigil.h"

#include <QConicalGradient>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>

#include <cmath>

namespace nerul {

namespace {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(std::clamp(c.alphaF() * alpha, 0.0, 1.0)));
    return c;
}

QRectF square(QPointF c, double side) {
    return QRectF(c.x() - side / 2, c.y() - side / 2, side, side);
}

// A disc of radius r blurred with a Gaussian of deviation sigma, drawn as a radial gradient: the
// falloff follows the blurred edge, which costs one gradient fill instead of a blur per frame.
void blurredDisc(QPainter* p, QPointF c, double r, double sigma, const QColor& colour) {
    if (sigma <= 0.01) {
        p->setPen(Qt::NoPen);
        p->setBrush(colour);
        p->drawEllipse(c, r, r);
        return;
    }
    const double outer = r + 3 * sigma;
    QRadialGradient g(c, outer);
    for (int i = 0; i <= 12; ++i) {
        const double d = outer * i / 12.0;
        const double coverage = 0.5 * std::erfc((d - r) / (sigma * std::sqrt(2.0)));
        g.setColorAt(d / outer, withAlpha(colour, std::min(coverage, 1.0)));
    }
    p->setPen(Qt::NoPen);
    p->setBrush(g);
    p->drawEllipse(c, outer, outer);
}

void dashedCircle(QPainter* p, QPointF c, double diameter, const QColor& colour, double width, double on,
                  double off, double rotation) {
    p->save();
    p->translate(c);
    p->rotate(rotation);
    QPen pen(colour, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({on / width, off / width});
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(square({0, 0}, diameter));
    p->restore();
}

// Conical gradient covering the clockwise screen angles [from, to] (degrees from 3 o'clock) with evenly
// spaced colours; angles outside the range take the end colours.
QConicalGradient clockwiseGradient(QPointF c, double from, double to, const QList<QColor>& colours) {
    // Qt counts positions counter-clockwise from the start angle: a clockwise offset o lands at 1 − o/360.
    QConicalGradient g(c, -from);
    const double span = std::min(to - from, 360.0);
    g.setColorAt(0, colours.last()); // past the end of the range
    for (int i = 0; i < colours.size(); ++i) {
        const double offset = span * i / double(colours.size() - 1);
        g.setColorAt(1.0 - offset / 360.0, colours[i]);
    }
    return g;
}

void arc(QPainter* p, QPointF c, double diameter, double trim, double width, const QBrush& brush) {
    QPainterPath path;
    const QRectF r = square(c, diameter);
    path.arcMoveTo(r, 0);
    path.arcTo(r, 0, -trim * 360);
    QPen pen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    p->strokePath(path, pen);
}

// Three passes of a box blur approximate a Gaussian.
void boxBlur(QImage& img, int radius) {
    if (radius < 1) return;
    const int w = img.width(), h = img.height();
    std::vector<int> acc(std::size_t(std::max(w, h)) * 4);
    for (int pass = 0; pass < 3; ++pass) {
        for (int dir = 0; dir < 2; ++dir) {
            const int lines = dir == 0 ? h : w, len = dir == 0 ? w : h;
            for (int l = 0; l < lines; ++l) {
                auto px = [&](int i) -> QRgb& {
                    return dir == 0 ? reinterpret_cast<QRgb*>(img.scanLine(l))[i]
                                    : reinterpret_cast<QRgb*>(img.scanLine(i))[l];
                };
                std::vector<QRgb> src(static_cast<std::size_t>(len));
                for (int i = 0; i < len; ++i)
                    src[std::size_t(i)] = px(i);
                int s[4] = {0, 0, 0, 0};
                const int n = 2 * radius + 1;
                for (int i = -radius; i <= radius; ++i) {
                    if (i < 0 || i >= len) continue;
                    const QRgb v = src[std::size_t(i)];
                    s[0] += qAlpha(v), s[1] += qRed(v), s[2] += qGreen(v), s[3] += qBlue(v);
                }
                for (int i = 0; i < len; ++i) {
                    px(i) = qRgba(s[1] / n, s[2] / n, s[3] / n, s[0] / n);
                    const int out = i - radius, in = i + radius + 1;
                    if (out >= 0) {
                        const QRgb v = src[std::size_t(out)];
                        s[0] -= qAlpha(v), s[1] -= qRed(v), s[2] -= qGreen(v), s[3] -= qBlue(v);
                    }
                    if (in < len) {
                        const QRgb v = src[std::size_t(in)];
                        s[0] += qAlpha(v), s[1] += qRed(v), s[2] += qGreen(v), s[3] += qBlue(v);
                    }
                }
            }
        }
    }
}

} // namespace

QColor lighten(const QColor& colour, double amount) {
    const QColor c = colour.toRgb();
    return QColor::fromRgbF(float(std::min(c.redF() + amount, 1.0)),
                            float(std::min(c.greenF() + amount, 1.0)),
                            float(std::min(c.blueF() + amount, 1.0)), 1.0f);
}

ElementalSigilItem::ElementalSigilItem(QQuickItem* parent) : AnimatedPaintedItem(parent) {
    connect(this, &ElementalSigilItem::changed, this, [this] { update(); });
}

void ElementalSigilItem::setTheme(const ElementalTheme& t) {
    if (theme_ == t) return;
    theme_ = t;
    emit changed();
}

void ElementalSigilItem::setSigilState(SigilStateValue s) {
    if (state_ == s) return;
    state_ = s;
    emit changed();
}

void ElementalSigilItem::setSize(qreal s) {
    if (size_ == s) return;
    size_ = s;
    emit changed();
}

const QImage& ElementalSigilItem::glyphImage(qreal dpr) {
    const QString trigram = theme_.trigram.isEmpty() ? QStringLiteral("☯") : theme_.trigram;
    const QString key = trigram + theme_.accent.name(QColor::HexArgb) + theme_.halo.name(QColor::HexArgb) +
                        theme_.band2.name() + theme_.base.name() + QString::number(size_) +
                        QString::number(dpr);
    if (key == glyphKey_) return glyph_;
    glyphKey_ = key;
    const double side = 1.35 * size_; // room for the glyph and its 12-point glow
    const int px = std::max(1, int(std::ceil(side * dpr)));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    QFont font(QStringLiteral("serif"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(std::max(1, int(std::lround(0.38 * size_))));
    font.setBold(true);
    QPainterPath glyph;
    glyph.addText(0, 0, font, trigram);
    const QRectF gb = glyph.boundingRect();
    glyph.translate(side / 2 - gb.center().x(), side / 2 - gb.center().y());
    auto shadow = [&](const QColor& colour, double radius) {
        QImage s(px, px, QImage::Format_ARGB32_Premultiplied);
        s.fill(Qt::transparent);
        {
            QPainter sp(&s);
            sp.setRenderHint(QPainter::Antialiasing);
            sp.scale(dpr, dpr);
            sp.fillPath(glyph, colour);
        }
        boxBlur(s, std::max(1, int(std::lround(radius * dpr / 2))));
        return s;
    };
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QPointF(0, 0), shadow(withAlpha(theme_.halo, 0.6), 12));
    p.drawImage(QPointF(0, 0), shadow(withAlpha(theme_.accent, 0.85), 6));
    p.scale(dpr, dpr);
    const QRectF frame = glyph.boundingRect();
    QLinearGradient fill(frame.topLeft(), frame.bottomRight());
    fill.setColorAt(0, theme_.band2);
    fill.setColorAt(0.5, theme_.accent);
    fill.setColorAt(1, theme_.base);
    p.fillPath(glyph, fill);
    p.end();
    img.setDevicePixelRatio(1);
    glyph_ = img;
    return glyph_;
}

void ElementalSigilItem::paint(QPainter* painter) {
    paintFrame(painter, boundingRect().center(), clockNow());
}

void ElementalSigilItem::paintFrame(QPainter* p, QPointF c, double now) {
    const double s = size_;
    const auto params = sigilStateParams(state(), theme_.isLuminous);
    const auto f = sigilFrame(state(), now, reduceMotion());
    p->setRenderHint(QPainter::Antialiasing);

    // Ambient glow.
    blurredDisc(p, c, 1.22 * s * f.breath / 2, params.glowBlurFactor * s / 2,
                withAlpha(theme_.halo, params.glowOpacity));

    // Compass rings and orbiting dots.
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(withAlpha(theme_.halo, 0.2), 0.8));
    p->drawEllipse(square(c, 1.2 * s));
    dashedCircle(p, c, 1.12 * s, withAlpha(theme_.band1, 0.35), 1, 2, 10, f.rotation * 360);
    p->setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        const double a = sigilDotAngle(i, f.rotation) * M_PI / 180.0;
        const QPointF at = c + QPointF(std::cos(a), std::sin(a)) * 0.56 * s;
        const bool even = i % 2 == 0;
        p->setBrush(even ? withAlpha(theme_.accent, 0.85) : withAlpha(theme_.band2, 0.45));
        p->drawEllipse(at, even ? 1.75 : 1.0, even ? 1.75 : 1.0);
    }
    if (params.secondArc)
        dashedCircle(p, c, 1.05 * s, withAlpha(theme_.band2, 0.25), 0.8, 4, 6, -540 * f.rotation);

    // The core's glow, then body, texture, shading and rim.
    blurredDisc(p, c, s / 2, 0.12 * s / 2, withAlpha(theme_.halo, 0.35));
    const QRectF disc = square(c, s);
    QPainterPath discPath;
    discPath.addEllipse(disc);
    {
        QRadialGradient body(disc.left() + 0.35 * s, disc.top() + 0.3 * s, 0.58 * s);
        const double r0 = 0.04 / 0.58;
        body.setColorAt(r0, lighten(theme_.base, 0.22));
        body.setColorAt((r0 + 1) / 2, theme_.base);
        body.setColorAt(1, theme_.deep);
        p->fillPath(discPath, body);
    }
    p->save();
    p->setClipPath(discPath);
    p->translate(disc.topLeft());
    for (const auto& shape : elementalTexture(textureKind(theme_.name), s, s, f.rotation, f.t)) {
        const QColor base = shape.color == TextureColor::band1   ? theme_.band1
                            : shape.color == TextureColor::band2 ? theme_.band2
                                                                 : theme_.accent;
        const QColor colour = withAlpha(base, shape.opacity);
        if (shape.stroke) {
            QPen pen(colour, shape.lineWidth, Qt::SolidLine, shape.cap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            if (!shape.dash.isEmpty())
                pen.setDashPattern({shape.dash[0] / shape.lineWidth, shape.dash[1] / shape.lineWidth});
            p->strokePath(shape.path, pen);
        } else {
            p->fillPath(shape.path, colour);
        }
    }
    p->restore();
    {
        QRadialGradient shade(disc.left() + 0.32 * s, disc.top() + 0.28 * s, 0.58 * s);
        const double r0 = 0.25 / 0.58, step = (1 - r0) / 3;
        const double alphas[] = {0, 0.05, 0.45, 0.75};
        for (int i = 0; i < 4; ++i)
            shade.setColorAt(r0 + step * i, QColor::fromRgbF(0, 0, 0, float(alphas[i])));
        p->fillPath(discPath, shade);
    }
    {
        const QColor clear(0, 0, 0, 0);
        const auto rim = clockwiseGradient(c, -120, 240,
                                           {withAlpha(theme_.halo, 0.65), withAlpha(theme_.band1, 0.2), clear,
                                            withAlpha(theme_.band2, 0.25), withAlpha(theme_.halo, 0.65)});
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(QBrush(rim), 1.2));
        p->drawEllipse(disc.adjusted(0.6, 0.6, -0.6, -0.6));
    }

    // Trigram glyph with its glow, pulsing.
    {
        const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        const QImage& glyph = glyphImage(dpr);
        const double side = 1.35 * s * f.pulse;
        p->drawImage(square(c + QPointF(0, -0.035 * s), side), glyph);
    }

    // Energy arcs while work runs.
    if (params.arcSweepPeriod > 0) {
        const QColor clear(0, 0, 0, 0);
        p->save();
        p->translate(c);
        p->rotate(f.arcAngle);
        const auto g1 = clockwiseGradient(
            {0, 0}, -40, 90,
            {withAlpha(theme_.halo, 0), withAlpha(theme_.accent, 0.95), withAlpha(theme_.halo, 0)});
        // The arc's glow: wider, fainter passes of the same sweep under it.
        const auto glow = clockwiseGradient(
            {0, 0}, -40, 90,
            {withAlpha(theme_.accent, 0), withAlpha(theme_.accent, 0.25), withAlpha(theme_.accent, 0)});
        arc(p, {0, 0}, 1.15 * s, 0.28, 9, glow);
        arc(p, {0, 0}, 1.15 * s, 0.28, 5, glow);
        arc(p, {0, 0}, 1.15 * s, 0.28, 2.6, g1);
        p->restore();
        if (params.secondArc) {
            p->save();
            p->translate(c);
            p->rotate(-1.4 * f.arcAngle);
            arc(p, {0, 0}, 1.25 * s, 0.18, 1.8,
                clockwiseGradient({0, 0}, 0, 70, {clear, withAlpha(theme_.band2, 0.85), clear}));
            p->restore();
        }
    }
}

} // namespace nerul
