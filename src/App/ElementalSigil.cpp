#include "App/ElementalSigil.h"

#include "App/FrameClock.h"

#include <QConicalGradient>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QQuickWindow>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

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

QPainterPath arcPath(QPointF c, double diameter, double trim) {
    QPainterPath path;
    const QRectF r = square(c, diameter);
    path.arcMoveTo(r, 0);
    path.arcTo(r, 0, -trim * 360);
    return path;
}

void arc(QPainter* p, QPointF c, double diameter, double trim, double width, const QBrush& brush) {
    QPen pen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    p->strokePath(arcPath(c, diameter, trim), pen);
}

// Where an arc of the given width lies, relative to the centre, with a pixel to spare.
QRectF arcBounds(double diameter, double trim, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width + 2);
    return stroker.createStroke(arcPath(QPointF(0, 0), diameter, trim)).boundingRect();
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
    connect(this, &ElementalSigilItem::changed, this, [this] {
        update();
        refreshAnimation(); // the state, theme and size set the frame rate
    });
}

ElementalSigilItem::~ElementalSigilItem() = default;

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

// The emblem is drawn from still layers made once (glow, rings, the disc's body and shading, glyph, arcs)
// that each frame scales or turns, plus the disc's texture, the one part drawn anew. Frames thus cost a
// few image copies instead of many gradient fills.
struct ElementalSigilItem::Sprites {
    ElementalTheme theme; ///< what the layers were drawn for
    qreal size = 0;
    SigilStateValue state = Idle;
    qreal dpr = 1;
    double glowSide = 0, ringSide = 0, coreShadowSide = 0, glyphSide = 0;
    QImage glow, rings, innerRing, coreShadow, body, mask, overlay, glyph, arc1, arc2;
    QRectF arc1Rect, arc2Rect; ///< where the arc sprites lie, relative to the centre
    std::function<void(QPainter&, QPointF)> drawArc1, drawArc2; ///< draw the arcs at no sweep
    struct Strip {
        QImage image;
        double top = 0;
    };
    std::vector<Strip> waveStrips; ///< the wave lines at no drift, each one period longer than the disc
    double waveMargin = 4;
    QImage spiral; ///< both arms of the double spiral at rotation 0
    QImage core;   ///< the disc of the current frame
    std::vector<QImage> ringsTurned,
        innerTurned; ///< the rings turned to each angle step, made when first shown
    /// The sweeping arcs drawn at each step of their sweep, and where each lies relative to the centre.
    std::vector<QImage> arc1Turned, arc2Turned;
    std::vector<QRectF> arc1At, arc2At;
    /// The glow and the glyph at each step of their breath, by step.
    std::map<int, QImage> glowScaled, glyphScaled;
    double coreTime = std::numeric_limits<double>::quiet_NaN(); ///< the time `core` shows
};

namespace {

// A sprite covering only `rect` (relative to the centre), for pictures that fill a small part of the emblem.
QImage makePartSprite(const QRectF& rect, qreal dpr, const std::function<void(QPainter&, QPointF)>& draw) {
    QImage img(std::max(1, int(std::ceil(rect.width() * dpr))),
               std::max(1, int(std::ceil(rect.height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    draw(p, -rect.topLeft());
    return img;
}

void drawPartSprite(QPainter* p, const QImage& img, const QRectF& rect, QPointF c, double rotation) {
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    p->translate(c);
    p->rotate(rotation);
    p->drawImage(rect, img);
    p->restore();
}

QImage makeSprite(double side, qreal dpr, const std::function<void(QPainter&, QPointF)>& draw) {
    const int px = std::max(1, int(std::ceil(side * dpr)));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    draw(p, QPointF(side / 2, side / 2));
    return img;
}

void drawSprite(QPainter* p, const QImage& img, QPointF c, double side, double scale = 1, double rotation = 0,
                bool smooth = true) {
    p->save();
    // A sprite that is neither turned nor scaled is copied pixel for pixel; the rest are filtered.
    p->setRenderHint(QPainter::SmoothPixmapTransform, smooth && (rotation != 0 || scale != 1));
    p->translate(c);
    if (rotation != 0) p->rotate(rotation);
    if (scale != 1) p->scale(scale, scale);
    p->drawImage(QRectF(-side / 2, -side / 2, side, side), img);
    p->restore();
}

QPainterPath glyphPath(const QString& trigram, double size, QPointF centre) {
    QFont font(QStringLiteral("serif"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(std::max(1, int(std::lround(0.38 * size))));
    font.setBold(true);
    QPainterPath glyph;
    glyph.addText(0, 0, font, trigram);
    const QRectF gb = glyph.boundingRect();
    glyph.translate(centre - gb.center());
    return glyph;
}

QImage glyphSprite(const ElementalTheme& theme, double size, double side, qreal dpr) {
    const QString trigram = theme.trigram.isEmpty() ? QStringLiteral("☯") : theme.trigram;
    const QPainterPath glyph = glyphPath(trigram, size, QPointF(side / 2, side / 2));
    auto shadow = [&](const QColor& colour, double radius) {
        QImage s = makeSprite(side, dpr, [&](QPainter& p, QPointF) { p.fillPath(glyph, colour); });
        boxBlur(s, std::max(1, int(std::lround(radius * dpr / 2))));
        return s;
    };
    const QImage halo = shadow(withAlpha(theme.halo, 0.6), 12);
    const QImage accent = shadow(withAlpha(theme.accent, 0.85), 6);
    return makeSprite(side, dpr, [&](QPainter& p, QPointF) {
        p.drawImage(QRectF(0, 0, side, side), halo);
        p.drawImage(QRectF(0, 0, side, side), accent);
        const QRectF frame = glyph.boundingRect();
        QLinearGradient fill(frame.topLeft(), frame.bottomRight());
        fill.setColorAt(0, theme.band2);
        fill.setColorAt(0.5, theme.accent);
        fill.setColorAt(1, theme.base);
        p.fillPath(glyph, fill);
    });
}

QColor textureColour(const TextureShape& shape, const ElementalTheme& t) {
    const QColor base = shape.color == TextureColor::band1   ? t.band1
                        : shape.color == TextureColor::band2 ? t.band2
                                                             : t.accent;
    return withAlpha(base, shape.opacity);
}

void drawTextureShape(QPainter& p, const TextureShape& shape, const ElementalTheme& t) {
    const QColor colour = textureColour(shape, t);
    if (!shape.stroke) {
        p.fillPath(shape.path, colour);
        return;
    }
    QPen pen(colour, shape.lineWidth, Qt::SolidLine, shape.cap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!shape.dash.isEmpty())
        pen.setDashPattern(QList<qreal>{shape.dash[0] / shape.lineWidth, shape.dash[1] / shape.lineWidth});
    p.strokePath(shape.path, pen);
}

// `src` (a square sprite) turned by `angle` degrees, from a cache of `steps` turns made as they are first
// needed: drawing it is a copy, not a filtered rotation.
const QImage& turnedSprite(std::vector<QImage>& cache, const QImage& src, double angle, int steps) {
    if (cache.size() != std::size_t(steps)) cache.assign(std::size_t(steps), QImage());
    double a = std::fmod(angle, 360.0);
    if (a < 0) a += 360.0;
    const int k = int(std::lround(a / 360.0 * steps)) % steps;
    QImage& img = cache[std::size_t(k)];
    if (img.isNull()) {
        img = QImage(src.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF c(src.width() / 2.0, src.height() / 2.0);
        p.translate(c);
        p.rotate(360.0 * k / steps);
        p.translate(-c);
        p.drawImage(0, 0, src);
    }
    return img;
}

/// At most this many turned copies of a ring are kept (about 4 MB for a 92-point emblem).
constexpr int maxTurnedCopies = 72;

// A part sprite drawn turned by step k of `steps`, from the drawing itself (sharper than a turned copy),
// made when first needed, with where it lies relative to the centre (whole pixels).
const QImage& turnedPart(std::vector<QImage>& cache, std::vector<QRectF>& at, const QRectF& rect,
                         double angle, int steps, qreal dpr,
                         const std::function<void(QPainter&, QPointF)>& draw) {
    if (cache.size() != std::size_t(steps)) {
        cache.assign(std::size_t(steps), QImage());
        at.assign(std::size_t(steps), QRectF());
    }
    double a = std::fmod(angle, 360.0);
    if (a < 0) a += 360.0;
    const int k = int(std::lround(a / 360.0 * steps)) % steps;
    QImage& img = cache[std::size_t(k)];
    if (img.isNull()) {
        const double turn = 360.0 * k / steps;
        const QRectF device = QTransform().scale(dpr, dpr).rotate(turn).mapRect(rect).toAlignedRect();
        const QRectF bounds(device.topLeft() / dpr, device.size() / dpr);
        img = makePartSprite(bounds, dpr, [&](QPainter& p, QPointF c) {
            p.translate(c);
            p.rotate(turn);
            p.translate(-c);
            draw(p, c);
        });
        at[std::size_t(k)] = bounds;
    }
    return img;
}

// `src` scaled by `scale` around its centre, from a cache of copies by step of `step`.
const QImage& scaledSprite(std::map<int, QImage>& cache, const QImage& src, double scale, double step) {
    const int k = int(std::lround((scale - 1) / step));
    auto it = cache.find(k);
    if (it == cache.end()) {
        QImage img(src.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF c(src.width() / 2.0, src.height() / 2.0);
        p.translate(c);
        p.scale(1 + k * step, 1 + k * step);
        p.translate(-c);
        p.drawImage(0, 0, src);
        p.end();
        it = cache.emplace(k, std::move(img)).first;
    }
    return it->second;
}

} // namespace

ElementalSigilItem::Sprites& ElementalSigilItem::sprites(qreal dpr) {
    const auto params = sigilStateParams(state(), theme_.isLuminous);
    const ElementalTheme& t = theme_;
    // Compared field by field: a key built as text each frame cost more than some of the layers.
    if (sprites_ && sprites_->theme == t && sprites_->size == size_ && sprites_->state == state_ &&
        sprites_->dpr == dpr)
        return *sprites_;
    auto sp = std::make_unique<Sprites>();
    sp->theme = t;
    sp->size = size_;
    sp->state = state_;
    sp->dpr = dpr;
    const double s = size_;

    const double glowSigma = params.glowBlurFactor * s / 2;
    const double glowRadius = 1.22 * s / 2;
    sp->glowSide = 2 * (glowRadius + 3 * glowSigma);
    sp->glow = makeSprite(sp->glowSide, dpr, [&](QPainter& p, QPointF c) {
        blurredDisc(&p, c, glowRadius, glowSigma, withAlpha(t.halo, params.glowOpacity));
    });

    sp->ringSide = 1.2 * s + 6;
    sp->rings = makeSprite(sp->ringSide, dpr, [&](QPainter& p, QPointF c) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(t.halo, 0.2), 0.8));
        p.drawEllipse(square(c, 1.2 * s));
        dashedCircle(&p, c, 1.12 * s, withAlpha(t.band1, 0.35), 1, 2, 10, 0);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 8; ++i) {
            const double a = sigilDotAngle(i, 0) * M_PI / 180.0;
            const QPointF at = c + QPointF(std::cos(a), std::sin(a)) * 0.56 * s;
            const bool even = i % 2 == 0;
            p.setBrush(even ? withAlpha(t.accent, 0.85) : withAlpha(t.band2, 0.45));
            p.drawEllipse(at, even ? 1.75 : 1.0, even ? 1.75 : 1.0);
        }
    });
    if (params.secondArc)
        sp->innerRing = makeSprite(sp->ringSide, dpr, [&](QPainter& p, QPointF c) {
            dashedCircle(&p, c, 1.05 * s, withAlpha(t.band2, 0.25), 0.8, 4, 6, 0);
        });

    const double shadowSigma = 0.12 * s / 2;
    sp->coreShadowSide = s + 6 * shadowSigma;
    sp->coreShadow = makeSprite(sp->coreShadowSide, dpr, [&](QPainter& p, QPointF c) {
        blurredDisc(&p, c, s / 2, shadowSigma, withAlpha(t.halo, 0.35));
    });

    sp->body = makeSprite(s, dpr, [&](QPainter& p, QPointF) {
        QRadialGradient body(0.35 * s, 0.3 * s, 0.58 * s);
        const double r0 = 0.04 / 0.58;
        body.setColorAt(r0, lighten(t.base, 0.22));
        body.setColorAt((r0 + 1) / 2, t.base);
        body.setColorAt(1, t.deep);
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawEllipse(QRectF(0, 0, s, s));
        for (const auto& shape : elementalTexture(textureKind(t.name), s, s, 0, 0))
            if (shape.motion == TextureMotion::still) drawTextureShape(p, shape, t);
    });
    for (const auto& shape : elementalTexture(textureKind(t.name), s, s, 0, 0)) {
        if (shape.motion == TextureMotion::wave) {
            // The wave as a fine line from −margin to W + period, so any drift can be cut from it.
            const double m = sp->waveMargin;
            const double base = (0.15 + 0.1 * shape.index) * s;
            const double top = base - 6 - m;
            const double width = s + wavePeriod + 2 * m, height = 12 + 2 * m;
            QImage strip(int(std::ceil(width * dpr)), int(std::ceil(height * dpr)),
                         QImage::Format_ARGB32_Premultiplied);
            strip.fill(Qt::transparent);
            QPainter p(&strip);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.translate(m, -top);
            QPainterPath line;
            line.moveTo(-m, waveY(shape.index, -m, s, 0));
            for (double x = -m + 1; x <= s + wavePeriod + m; x += 1)
                line.lineTo(x, waveY(shape.index, x, s, 0));
            QPen pen(textureColour(shape, t), shape.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            p.strokePath(line, pen);
            p.end();
            strip.setDevicePixelRatio(dpr);
            sp->waveStrips.push_back({strip, top});
        } else if (shape.motion == TextureMotion::spiralArm && sp->spiral.isNull()) {
            sp->spiral = makeSprite(s, dpr, [&](QPainter& p, QPointF) {
                for (const auto& arm : elementalTexture(TextureKind::spiral, s, s, 0, 0))
                    drawTextureShape(p, arm, t);
            });
        }
    }
    sp->mask = makeSprite(s, dpr, [&](QPainter& p, QPointF) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(0, 0, s, s));
    });
    sp->overlay = makeSprite(s, dpr, [&](QPainter& p, QPointF c) {
        QRadialGradient shade(0.32 * s, 0.28 * s, 0.58 * s);
        const double r0 = 0.25 / 0.58, step = (1 - r0) / 3;
        const double alphas[] = {0, 0.05, 0.45, 0.75};
        for (int i = 0; i < 4; ++i)
            shade.setColorAt(r0 + step * i, QColor::fromRgbF(0, 0, 0, float(alphas[i])));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawEllipse(QRectF(0, 0, s, s));
        const QColor clear(0, 0, 0, 0);
        const auto rim = clockwiseGradient(c, -120, 240,
                                           {withAlpha(t.halo, 0.65), withAlpha(t.band1, 0.2), clear,
                                            withAlpha(t.band2, 0.25), withAlpha(t.halo, 0.65)});
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QBrush(rim), 1.2));
        p.drawEllipse(QRectF(0.6, 0.6, s - 1.2, s - 1.2));
    });
    sp->core = QImage(sp->body.size(), QImage::Format_ARGB32_Premultiplied);

    sp->glyphSide = 1.35 * s;
    sp->glyph = glyphSprite(t, s, sp->glyphSide, dpr);

    if (params.arcSweepPeriod > 0) {
        sp->arc1Rect = arcBounds(1.15 * s, 0.28, 9);
        sp->drawArc1 = [t, s](QPainter& p, QPointF c) {
            // The arc's glow: wider, fainter passes of the same sweep under it.
            const auto glow = clockwiseGradient(
                c, -40, 90, {withAlpha(t.accent, 0), withAlpha(t.accent, 0.25), withAlpha(t.accent, 0)});
            arc(&p, c, 1.15 * s, 0.28, 9, glow);
            arc(&p, c, 1.15 * s, 0.28, 5, glow);
            arc(&p, c, 1.15 * s, 0.28, 2.6,
                clockwiseGradient(c, -40, 90,
                                  {withAlpha(t.halo, 0), withAlpha(t.accent, 0.95), withAlpha(t.halo, 0)}));
        };
        sp->arc1 = makePartSprite(sp->arc1Rect, dpr, sp->drawArc1);
        sp->arc2Rect = arcBounds(1.25 * s, 0.18, 1.8);
        if (params.secondArc) {
            sp->drawArc2 = [t, s](QPainter& p, QPointF c) {
                const QColor clear(0, 0, 0, 0);
                arc(&p, c, 1.25 * s, 0.18, 1.8,
                    clockwiseGradient(c, 0, 70, {clear, withAlpha(t.band2, 0.85), clear}));
            };
            sp->arc2 = makePartSprite(sp->arc2Rect, dpr, sp->drawArc2);
        }
    }
    sprites_ = std::move(sp);
    return *sprites_;
}

int ElementalSigilItem::frameIntervalMs() const {
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const bool embers = textureKind(theme_.name) == TextureKind::fire;
    return smoothFrameIntervalMs(sigilMotionSpeed(state(), size_, theme_.isLuminous, embers) * dpr);
}

qreal ElementalSigilItem::extent() const {
    const auto params = sigilStateParams(state(), theme_.isLuminous);
    // The glow at its widest breath with three deviations of blur, or the arcs with their glow.
    const double glow = (1 + params.breathAmplitude) * (1.22 * size_ + 6 * params.glowBlurFactor * size_ / 2);
    return std::ceil(std::max(glow, 1.25 * size_ + 24));
}

qreal ElementalSigilItem::pixelRatio() const {
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

void ElementalSigilItem::paint(QPainter* painter) {
    const double t = reduceMotion() ? 0.0 : animationTime();
    paintFrame(painter, boundingRect().center(), t);
}

void ElementalSigilItem::paintFrame(QPainter* p, QPointF c, double now) {
    const qreal dpr = window() ? pixelRatio() : p->device()->devicePixelRatioF();
    Sprites& sp = sprites(dpr);
    if (sp.coreTime != now) renderCore(sp, now, dpr);
    // The raster engine hands every fill or image copy of more than 96 rows to a thread pool, and waking
    // those threads costs far more than the copy at this size: the layers are drawn band by band.
    const QRectF area(c.x() - sp.glowSide / 2, c.y() - sp.glowSide / 2, sp.glowSide, sp.glowSide);
    const double band = 90.0 / dpr;
    for (double top = area.top(); top < area.bottom(); top += band) {
        p->save();
        p->setClipRect(QRectF(area.left(), top, area.width(), std::min(band, area.bottom() - top)));
        paintLayers(p, c, now, sp, dpr);
        p->restore();
    }
}

// The disc of this frame: body, moving texture clipped to the disc, shading and rim.
void ElementalSigilItem::renderCore(Sprites& sp, double now, qreal dpr) {
    const double s = size_;
    const auto f = sigilFrame(state(), now, reduceMotion());
    sp.coreTime = now;
    QPainter cp(&sp.core);
    cp.setCompositionMode(QPainter::CompositionMode_Source);
    cp.drawImage(0, 0, sp.body);
    cp.setCompositionMode(QPainter::CompositionMode_SourceOver);
    cp.setRenderHint(QPainter::Antialiasing);
    cp.scale(dpr, dpr);
    // The wave lines are cut from their strips: their paths are not needed.
    for (const auto& shape : elementalTexture(textureKind(theme_.name), s, s, f.rotation, f.t, false)) {
        switch (shape.motion) {
        case TextureMotion::still:
            break; // part of the body
        case TextureMotion::wave: {
            // The strip holds the wave from x = −margin to W + period at no drift; the drift moves
            // the picture left by 2·D.
            const auto& strip = sp.waveStrips[std::size_t(shape.index)];
            const double shift = std::fmod(2 * (1.2 * s * f.rotation), wavePeriod);
            cp.drawImage(QPointF(-shift - sp.waveMargin, strip.top), strip.image);
            break;
        }
        case TextureMotion::spiralArm:
            if (shape.index == 0) { // both arms turn together as one picture
                cp.save();
                cp.setRenderHint(QPainter::Antialiasing, false);
                cp.setRenderHint(QPainter::SmoothPixmapTransform);
                cp.translate(s / 2, s / 2);
                cp.rotate(f.rotation * 360);
                cp.drawImage(QRectF(-s / 2, -s / 2, s, s), sp.spiral);
                cp.restore();
            }
            break;
        case TextureMotion::free:
            drawTextureShape(cp, shape, theme_);
            break;
        }
    }
    cp.resetTransform();
    cp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    cp.drawImage(0, 0, sp.mask);
    cp.setCompositionMode(QPainter::CompositionMode_SourceOver);
    cp.drawImage(0, 0, sp.overlay);
}

void ElementalSigilItem::paintLayers(QPainter* p, QPointF c, double now, Sprites& sp, qreal dpr) {
    const double s = size_;
    const auto params = sigilStateParams(state(), theme_.isLuminous);
    const auto f = sigilFrame(state(), now, reduceMotion());
    p->setRenderHint(QPainter::Antialiasing, false);
    // Whole device pixels for the centre, so the still sprites land on the pixel grid.
    c = QPointF(std::round(c.x() * dpr) / dpr, std::round(c.y() * dpr) / dpr);
    // The glow and the glyph breathe: each step of half a pixel at their edge is scaled once, then copied.
    drawSprite(p, scaledSprite(sp.glowScaled, sp.glow, f.breath, 1.0 / (sp.glowSide * dpr)), c, sp.glowSide);
    // Where the rings turn by a few degrees from one frame to the next (while processing), each frame shows
    // a copy turned once to the nearest step of a frame's turn: a copy instead of a filtered rotation, and
    // the same look. Slower rings turn by less than a copy could follow and are rotated as they are drawn.
    const double perFrame = 360.0 / params.secondsPerTurn * frameIntervalMs() / 1000.0;
    const int steps = int(std::lround(360.0 / perFrame));
    if (steps <= maxTurnedCopies) {
        drawSprite(p, turnedSprite(sp.ringsTurned, sp.rings, f.rotation * 360, steps), c, sp.ringSide);
        if (params.secondArc)
            drawSprite(
                p, turnedSprite(sp.innerTurned, sp.innerRing, -540 * f.rotation, std::max(1, steps * 2 / 3)),
                c, sp.ringSide);
    } else {
        drawSprite(p, sp.rings, c, sp.ringSide, 1, f.rotation * 360);
        if (params.secondArc) drawSprite(p, sp.innerRing, c, sp.ringSide, 1, -540 * f.rotation);
    }
    drawSprite(p, sp.coreShadow, c, sp.coreShadowSide);
    drawSprite(p, sp.core, c, s);
    drawSprite(p, scaledSprite(sp.glyphScaled, sp.glyph, f.pulse, 1.0 / (sp.glyphSide * dpr)),
               c + QPointF(0, -0.035 * s), sp.glyphSide);
    if (params.arcSweepPeriod > 0) {
        // The arcs sweep by several pixels a frame: each step of a frame's sweep is drawn once, then copied.
        const int arcSteps =
            int(std::lround(params.arcSweepPeriod * 1000.0 / std::max(1, frameIntervalMs())));
        if (arcSteps <= 4 * maxTurnedCopies) {
            auto copy = [&](std::vector<QImage>& cache, std::vector<QRectF>& at, const QRectF& rect,
                            double angle, int steps, const std::function<void(QPainter&, QPointF)>& draw) {
                const QImage& img = turnedPart(cache, at, rect, angle, steps, dpr, draw);
                double a = std::fmod(angle, 360.0);
                if (a < 0) a += 360.0;
                const QRectF& where = at[std::size_t(int(std::lround(a / 360.0 * steps)) % steps)];
                p->drawImage(where.translated(c), img);
            };
            copy(sp.arc1Turned, sp.arc1At, sp.arc1Rect, f.arcAngle, std::max(1, arcSteps), sp.drawArc1);
            if (params.secondArc)
                copy(sp.arc2Turned, sp.arc2At, sp.arc2Rect, -1.4 * f.arcAngle,
                     std::max(1, int(std::lround(arcSteps / 1.4))), sp.drawArc2);
        } else {
            drawPartSprite(p, sp.arc1, sp.arc1Rect, c, f.arcAngle);
            if (params.secondArc) drawPartSprite(p, sp.arc2, sp.arc2Rect, c, -1.4 * f.arcAngle);
        }
    }
}

} // namespace nerul
