#include "App/Design/ElementalSigil.h"

#include "App/Design/FrameClock.h"
#include "App/Design/SingleImagePaint.h"
#include "App/Design/SpriteCache.h"

#include <QConicalGradient>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QQuickWindow>
#include <QRadialGradient>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

namespace nerul {

namespace {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(std::clamp(c.alphaF() * alpha, 0.0, 1.0)));
    return c;
}

// A premultiplied pixel with its coverage scaled by alpha / 255.
QRgb scaledPixel(QRgb p, int alpha) {
    if (alpha == 0) return 0;
    auto mul = [alpha](uint v) {
        const uint t = v * uint(alpha) + 128;
        return (t + (t >> 8)) >> 8;
    };
    return qRgba(int(mul(uint(qRed(p)))), int(mul(uint(qGreen(p)))), int(mul(uint(qBlue(p)))),
                 int(mul(uint(qAlpha(p)))));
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

int dashRepeats(double diameter, double on, double off) {
    return std::max(1, int(std::lround(M_PI * diameter / (on + off))));
}

void dashedCircle(QPainter* p, QPointF c, double diameter, const QColor& colour, double width, double on,
                  double off) {
    const double stretch = M_PI * diameter / (dashRepeats(diameter, on, off) * (on + off));
    QPen pen(colour, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({on * stretch / width, off * stretch / width});
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(square(c, diameter));
}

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
// that each frame copies, plus the disc's texture, the one part drawn anew. What moves is kept at each
// step of its motion, made when first shown: the glow and the glyph at each step of their breath, the
// dashed rings at each pixel of their turn (their dashes repeat, so a few copies cover every angle), the
// orbiting dots at each quarter pixel of their position, the arcs at each frame of their sweep. Frames
// thus cost a few image copies, pixel for pixel, instead of gradient fills and filtered turns.
struct ElementalSigilItem::Sprites {
    ElementalTheme theme; ///< what the layers were drawn for
    qreal size = 0;
    SigilStateValue state = Idle;
    qreal dpr = 1;
    double glowSide = 0, ringSide = 0;
    QImage glow, outerRing, coreShadow, body, mask, overlay, glyph;
    QRectF arc1Rect, arc2Rect; ///< where the arcs lie at no sweep, relative to the centre
    std::function<void(QPainter&, QPointF)> drawArc1, drawArc2; ///< draw the arcs at no sweep
    struct Strip {
        QImage image;
        double top = 0;
    };
    Strip waveStrip; ///< the wave lines at no drift, one period longer than the disc
    double waveMargin = 4;
    QImage spiral;                              ///< both arms of the double spiral at rotation 0
    QImage core;                                ///< the disc of the current frame
    std::vector<std::pair<int, int>> maskSolid; ///< by row, the columns [from, to) the disc wholly covers
    sprites::TurnedRing dashes, innerDashes;    ///< the dashed ring, and the inner one shown while processing
    /// The sweeping arcs drawn at each step of their sweep, and where each lies relative to the centre.
    std::vector<QImage> arc1Turned, arc2Turned;
    std::vector<QRectF> arc1At, arc2At;
    sprites::Stamps stamps; ///< the texture's drifting shapes
    sprites::Stamps dots;   ///< the orbiting dots
    /// The glow with the outer ring on it, and the glyph, at each step of their breath, by step.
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
    p.end();
    return withoutPaintEngine(img);
}

QImage makeSprite(double side, qreal dpr, const std::function<void(QPainter&, QPointF)>& draw) {
    const int px = std::max(1, int(std::ceil(side * dpr)));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    draw(p, QPointF(side / 2, side / 2));
    p.end();
    return withoutPaintEngine(img);
}

void drawSprite(QPainter* p, const QImage& img, QPointF c, double side) {
    p->drawImage(QRectF(c.x() - side / 2, c.y() - side / 2, side, side), img);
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

// The glyph with its two glows, drawn about the middle of a square of `side` points and cut to what it
// covers, with room to grow by `growth` (a fraction of its size).
QImage glyphSprite(const ElementalTheme& theme, double size, double side, double growth, qreal dpr) {
    const QString trigram = theme.trigram.isEmpty() ? QStringLiteral("☯") : theme.trigram;
    QPainterPath glyph;
    auto shadow = [&](const QColor& colour, double radius) {
        QImage s = sprites::makeCentred(side, dpr, [&](QPainter& p, QPointF c) {
            glyph = glyphPath(trigram, size, c);
            p.fillPath(glyph, colour);
        });
        boxBlur(s, std::max(1, int(std::lround(radius * dpr / 2))));
        return s;
    };
    const QImage halo = shadow(withAlpha(theme.halo, 0.6), 12);
    const QImage accent = shadow(withAlpha(theme.accent, 0.85), 6);
    const QImage full = sprites::makeCentred(side, dpr, [&](QPainter& p, QPointF) {
        p.resetTransform();
        p.drawImage(0, 0, halo);
        p.drawImage(0, 0, accent);
        p.scale(dpr, dpr);
        const QRectF frame = glyph.boundingRect();
        QLinearGradient fill(frame.topLeft(), frame.bottomRight());
        fill.setColorAt(0, theme.band2);
        fill.setColorAt(0.5, theme.accent);
        fill.setColorAt(1, theme.base);
        p.fillPath(glyph, fill);
    });
    return sprites::cropCentred(full, int(std::ceil(growth * full.width() / 2)) + 1);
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

// `src` scaled by `scale` around its middle, with `over` drawn on it unscaled, from a cache of copies by
// step of `step`.
const QImage& scaledSprite(std::map<int, QImage>& cache, const QImage& src, double scale, double step,
                           const QImage& over = QImage()) {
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
        p.resetTransform();
        if (!over.isNull())
            p.drawImage(QPointF((src.width() - over.width()) / 2, (src.height() - over.height()) / 2), over);
        p.end();
        it = cache.emplace(k, withoutPaintEngine(img)).first;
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
    sp->glow = sprites::makeCentred(sp->glowSide, dpr, [&](QPainter& p, QPointF c) {
        blurredDisc(&p, c, glowRadius, glowSigma, withAlpha(t.halo, params.glowOpacity));
    });

    sp->ringSide = 1.2 * s + 6;
    sp->outerRing = sprites::makeCentred(sp->ringSide, dpr, [&](QPainter& p, QPointF c) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(t.halo, 0.2), 0.8));
        p.drawEllipse(square(c, 1.2 * s));
    });
    sp->dashes.radius = 0.56 * s;
    sp->dashes.period = 360.0 / dashRepeats(1.12 * s, 2, 10);
    sp->dashes.draw = [t, s](QPainter& p, QPointF c) {
        dashedCircle(&p, c, 1.12 * s, withAlpha(t.band1, 0.35), 1, 2, 10);
    };
    sp->innerDashes.radius = 0.525 * s;
    sp->innerDashes.period = 360.0 / dashRepeats(1.05 * s, 4, 6);
    sp->innerDashes.draw = [t, s](QPainter& p, QPointF c) {
        dashedCircle(&p, c, 1.05 * s, withAlpha(t.band2, 0.25), 0.8, 4, 6);
    };

    const double shadowSigma = 0.12 * s / 2;
    sp->coreShadow = sprites::makeCentred(s + 6 * shadowSigma, dpr, [&](QPainter& p, QPointF c) {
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
    // The wave lines all drift together: one strip holds them all, as fine lines from −margin to W + period
    // at no drift, so any drift can be cut from it.
    std::vector<TextureShape> waves;
    for (const auto& shape : elementalTexture(textureKind(t.name), s, s, 0, 0)) {
        if (shape.motion == TextureMotion::wave) {
            waves.push_back(shape);
        } else if (shape.motion == TextureMotion::spiralArm && sp->spiral.isNull()) {
            sp->spiral = makeSprite(s, dpr, [&](QPainter& p, QPointF) {
                for (const auto& arm : elementalTexture(TextureKind::spiral, s, s, 0, 0))
                    drawTextureShape(p, arm, t);
            });
        }
    }
    if (!waves.empty()) {
        const double m = sp->waveMargin;
        const auto baseline = [s](const TextureShape& w) { return (0.15 + 0.1 * w.index) * s; };
        const double top = baseline(waves.front()) - 6 - m, bottom = baseline(waves.back()) + 6 + m;
        QImage strip(int(std::ceil((s + wavePeriod + 2 * m) * dpr)), int(std::ceil((bottom - top) * dpr)),
                     QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        QPainter p(&strip);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(m, -top);
        for (const auto& wave : waves) {
            QPainterPath line;
            line.moveTo(-m, waveY(wave.index, -m, s, 0));
            for (double x = -m + 1; x <= s + wavePeriod + m; x += 1)
                line.lineTo(x, waveY(wave.index, x, s, 0));
            QPen pen(textureColour(wave, t), wave.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            p.strokePath(line, pen);
        }
        p.end();
        sp->waveStrip = {withoutPaintEngine(strip), top};
        sp->waveStrip.image.setDevicePixelRatio(dpr);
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
    for (int y = 0; y < sp->mask.height(); ++y) {
        const auto* cover = reinterpret_cast<const QRgb*>(sp->mask.constScanLine(y));
        int from = 0;
        while (from < sp->mask.width() && qAlpha(cover[from]) != 255)
            ++from;
        int to = from;
        while (to < sp->mask.width() && qAlpha(cover[to]) == 255)
            ++to;
        sp->maskSolid.emplace_back(from, to);
    }
    sp->core = QImage(sp->body.size(), QImage::Format_ARGB32_Premultiplied);

    sp->glyph = glyphSprite(t, s, 1.35 * s, 0.04, dpr);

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
        sp->arc2Rect = arcBounds(1.25 * s, 0.18, 1.8);
        if (params.secondArc) {
            sp->drawArc2 = [t, s](QPainter& p, QPointF c) {
                const QColor clear(0, 0, 0, 0);
                arc(&p, c, 1.25 * s, 0.18, 1.8,
                    clockwiseGradient(c, 0, 70, {clear, withAlpha(t.band2, 0.85), clear}));
            };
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
    paintLayers(p, c, now, sp, dpr);
}

// The disc of this frame: body, moving texture clipped to the disc, shading and rim.
void ElementalSigilItem::renderCore(Sprites& sp, double now, qreal dpr) {
    const double s = size_;
    const auto f = sigilFrame(state(), now, reduceMotion());
    sp.coreTime = now;
    // Both are drawn alike (same size and format): the body is copied as it is.
    std::memcpy(sp.core.bits(), sp.body.constBits(), std::size_t(sp.body.sizeInBytes()));
    QPainter cp(&sp.core);
    cp.setRenderHint(QPainter::Antialiasing);
    cp.scale(dpr, dpr);
    // The wave lines are cut from their strips: their paths are not needed.
    const TextureKind kind = textureKind(theme_.name);
    for (const auto& shape : elementalTexture(kind, s, s, f.rotation, f.t, false)) {
        switch (shape.motion) {
        case TextureMotion::still:
            break; // part of the body
        case TextureMotion::wave:
            if (shape.index == 0) {
                // The drift moves the picture left by 2·D.
                const double shift = std::fmod(2 * (1.2 * s * f.rotation), wavePeriod);
                cp.drawImage(QPointF(-shift - sp.waveMargin, sp.waveStrip.top), sp.waveStrip.image);
            }
            break;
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
            // Embers flicker, changing colour every frame: they are drawn as they are.
            if (!shape.stroke && kind != TextureKind::fire)
                sp.stamps.fill(cp, shape.path, textureColour(shape, theme_), dpr);
            else
                drawTextureShape(cp, shape, theme_);
            break;
        }
    }
    cp.end();
    // The texture is cut to the disc: only the pixels the disc does not wholly cover are touched.
    const int w = sp.core.width();
    for (int y = 0; y < sp.core.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(sp.core.scanLine(y));
        const auto* cover = reinterpret_cast<const QRgb*>(sp.mask.constScanLine(y));
        const auto [from, to] = sp.maskSolid[std::size_t(y)];
        for (int x = 0; x < w; x = x + 1 == from ? std::max(to, x + 1) : x + 1)
            line[x] = scaledPixel(line[x], qAlpha(cover[x]));
    }
    cp.begin(&sp.core);
    cp.drawImage(0, 0, sp.overlay);
}

void ElementalSigilItem::paintLayers(QPainter* p, QPointF c, double now, Sprites& sp, qreal dpr) {
    const double s = size_;
    const auto params = sigilStateParams(state(), theme_.isLuminous);
    const auto f = sigilFrame(state(), now, reduceMotion());
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Whole device pixels for the centre, so the sprites land on the pixel grid and are copied as they are.
    auto snap = [dpr](double v) { return std::round(v * dpr) / dpr; };
    c = QPointF(snap(c.x()), snap(c.y()));
    // The glow breathes: each step of half a pixel at its edge is scaled once, with the outer ring on it.
    sprites::blitCentred(
        p, scaledSprite(sp.glowScaled, sp.glow, f.breath, 1.0 / sp.glow.width(), sp.outerRing), c, dpr);
    sprites::blitCentred(p, sprites::turned(sp.dashes, sp.ringSide, f.rotation * 360, dpr), c, dpr);
    for (int i = 0; i < 8; ++i) {
        const double a = sigilDotAngle(i, f.rotation) * M_PI / 180.0;
        const QPointF at = c + QPointF(std::cos(a), std::sin(a)) * 0.56 * s;
        if (i % 2 == 0)
            sp.dots.disc(*p, at, 3.5, withAlpha(theme_.accent, 0.85), dpr);
        else
            sp.dots.disc(*p, at, 2.0, withAlpha(theme_.band2, 0.45), dpr);
    }
    if (params.secondArc)
        sprites::blitCentred(p, sprites::turned(sp.innerDashes, sp.ringSide, -540 * f.rotation, dpr), c, dpr);
    sprites::blitCentred(p, sp.coreShadow, c, dpr);
    drawSprite(p, sp.core, c, s);
    sprites::blitCentred(p, scaledSprite(sp.glyphScaled, sp.glyph, f.pulse, 1.0 / sp.glyph.width()),
                         QPointF(c.x(), snap(c.y() - 0.035 * s)), dpr);
    if (params.arcSweepPeriod > 0) {
        // The arcs sweep by several pixels a frame: each step of a frame's sweep is drawn once, then copied.
        const int arcSteps =
            std::max(1, int(std::lround(params.arcSweepPeriod * 1000.0 / std::max(1, frameIntervalMs()))));
        auto copy = [&](std::vector<QImage>& cache, std::vector<QRectF>& at, const QRectF& rect, double angle,
                        int steps, const std::function<void(QPainter&, QPointF)>& draw) {
            const QImage& img = turnedPart(cache, at, rect, angle, steps, dpr, draw);
            double a = std::fmod(angle, 360.0);
            if (a < 0) a += 360.0;
            const QRectF& where = at[std::size_t(int(std::lround(a / 360.0 * steps)) % steps)];
            p->drawImage(where.translated(c), img);
        };
        copy(sp.arc1Turned, sp.arc1At, sp.arc1Rect, f.arcAngle, arcSteps, sp.drawArc1);
        if (params.secondArc)
            copy(sp.arc2Turned, sp.arc2At, sp.arc2Rect, -1.4 * f.arcAngle,
                 std::max(1, int(std::lround(arcSteps / 1.4))), sp.drawArc2);
    }
}

} // namespace nerul
