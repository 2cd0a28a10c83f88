/*
 * Draws the small decorative and status pictures: a sparkline, a star field, spinners, badges, a
 * progress ring and icons. Property changes lead to a repaint or to a new decision on whether
 * frames are needed. Moving items take their pose from animationTime(), which SpinningItem turns
 * into an angle. The badge and the emblem paint through paintTurning(), which keeps finished
 * pictures of the steps of a cycle, so a change of their look has to drop those pictures before
 * the repaint. The orbit dots and the mini spinner draw afresh at the current angle.
 */
#include "App/Design/DecorItems.h"

#include "App/Design/DrawingGeometry.h"
#include "App/Design/FrameClock.h"
#include "App/Design/SingleImagePaint.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>

#include <cmath>

namespace nerul {

namespace {

// Scales the colour's own alpha instead of replacing it, so a translucent colour stays
// translucent: 0.5 scaled by 0.5 gives 0.25.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

QRectF centredSquare(const QRectF& bounds, double side) {
    return QRectF(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side);
}

QPen roundPen(const QColor& c, double width) {
    QPen pen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

} // namespace

// Strokes an open arc with the painter's current pen. A start of -90 is the top of `rect`, and a
// sweep of 90 from there ends at its right side. The brush should be off, since drawPath() would
// also fill the arc. The move to the start comes first because arcTo() otherwise joins the arc to
// the path's current point with a line.
void strokeArc(QPainter* p, const QRectF& rect, double startDeg, double sweepDeg) {
    QPainterPath path;
    // Qt counts angles counter-clockwise; the drawings count them clockwise on screen.
    path.arcMoveTo(rect, -startDeg);
    path.arcTo(rect, -startDeg, -sweepDeg);
    p->drawPath(path);
}

// The parts are built for a rectangle at the origin, hence the translation. They are painted in
// list order, later ones over earlier ones, and save/restore keeps the caller's pen, brush and
// transform.
void paintTaiji(QPainter* p, const QRectF& rect, const QColor& primary, const QColor& secondary) {
    p->save();
    p->translate(rect.topLeft());
    p->setPen(Qt::NoPen);
    for (const auto& part : taijiParts(rect.width(), rect.height())) {
        p->setBrush(part.primary ? primary : secondary);
        p->drawPath(part.path);
    }
    p->restore();
}

// ---- Sparkline

SparklineItem::SparklineItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &SparklineItem::changed, this, [this] { update(); });
}

void SparklineItem::setValues(const QList<qreal>& v) {
    if (values_ == v) return;
    values_ = v;
    emit changed();
}
void SparklineItem::setColor(const QColor& c) {
    if (color_ == c) return;
    color_ = c;
    emit changed();
}
void SparklineItem::setLower(qreal v) {
    if (lower_ == v) return;
    lower_ = v;
    emit changed();
}
void SparklineItem::setUpper(qreal v) {
    if (upper_ == v) return;
    upper_ = v;
    emit changed();
}

void SparklineItem::paint(QPainter* p) {
    const double w = width(), h = height();
    const auto g = sparklineGeometry(values_, lower_, upper_, w, h);
    if (g.points.isEmpty()) return;
    p->setRenderHint(QPainter::Antialiasing);
    // The gradient spans the item's height, not the curve's, so the fill under a low line starts
    // out fainter than under a high one.
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, withAlpha(color_, 0.22));
    fill.setColorAt(1, withAlpha(color_, 0));
    p->fillPath(g.area, fill);
    QPen pen(color_, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    p->strokePath(g.line, pen);
}

// ---- Star field

StarfieldItem::StarfieldItem(QQuickItem* parent) : AnimatedPaintedItem(parent) {}

void StarfieldItem::setBackdrop(const QColor& c) {
    if (backdrop_ == c) return;
    backdrop_ = c;
    emit backdropChanged();
    refreshAnimation();
}

// The answer depends on the item's opacity and the backdrop, which is why a change of either calls
// refreshAnimation().
bool StarfieldItem::wantsFrames() const {
    return starTwinkleVisible(opacity(), backdrop_);
}

void StarfieldItem::itemChange(ItemChange change, const ItemChangeData& value) {
    AnimatedPaintedItem::itemChange(change, value);
    if (change == ItemOpacityHasChanged) refreshAnimation();
}

QSGNode* StarfieldItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    // The stars and sparkles keep to the upper-left part of the field: the image covers only them (with
    // room for their antialiased edges and the sparkles' pen).
    const double w = width(), h = height();
    QRectF content;
    for (const auto& star : starfieldStars(starCount_, w, h, 0, true))
        content |= star.rect;
    for (const auto& s : starfieldSparkles(w, h))
        content |= QRectF(s.centre.x() - s.arm, s.centre.y() - s.arm, 2 * s.arm, 2 * s.arm);
    // With no stars or sparkles there would be no area to make an image of; a unit square stands
    // in, which the margin below grows to 5 by 5.
    if (content.isEmpty()) content = QRectF(0, 0, 1, 1);
    return paintIntoImageNode(*this, oldNode, content.adjusted(-2, -2, 2, 2));
}

void StarfieldItem::setStarCount(int n) {
    if (starCount_ == n) return;
    starCount_ = n;
    emit starCountChanged();
    update();
}

void StarfieldItem::paint(QPainter* p) {
    ++paints_;
    const double w = width(), h = height();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    for (const auto& star : starfieldStars(starCount_, w, h, animationTime(), reduceMotion())) {
        // The clamp matters because QColor::fromRgbF() returns an invalid colour for an alpha
        // outside 0 to 1.
        p->setBrush(QColor::fromRgbF(1, 1, 1, float(std::clamp(star.opacity, 0.0, 1.0))));
        p->drawEllipse(star.rect);
    }
    // The arms are gathered in one path and stroked once, so the translucent white does not add up
    // where two arms cross.
    QPainterPath crosses;
    for (const auto& s : starfieldSparkles(w, h)) {
        crosses.moveTo(s.centre.x() - s.arm, s.centre.y());
        crosses.lineTo(s.centre.x() + s.arm, s.centre.y());
        crosses.moveTo(s.centre.x(), s.centre.y() - s.arm);
        crosses.lineTo(s.centre.x(), s.centre.y() + s.arm);
    }
    p->strokePath(crosses, roundPen(QColor::fromRgbF(1, 1, 1, 0.28f), 0.6));
}

// ---- Spinning items

double SpinningItem::angle() const {
    // Dropping the whole turns keeps the result from 0 up to 360. With a period of 8, a start at 3
    // and an animation time of 5, a quarter turn has passed and the angle is 90. An item that may
    // not move rests at 0.
    if (!spinning_ || !motionAllowed()) return 0;
    const double turns = (animationTime() - spinStart_) / period();
    return (turns - std::floor(turns)) * 360.0;
}

// Rounds up to the next moment at which the figure looks as it did at the start. With a period of
// 26, a symmetry of 13 and a start at 1, a cycle lasts 2, so t = 4.5 gives 5. The small tolerance
// keeps a time that rounding put just past a boundary from costing one more cycle.
double SpinningItem::cycleEnd(double t) const {
    if (!spinning_) return t;
    const double cycle = period() / std::max(1, symmetry());
    return spinStart_ + std::ceil((t - spinStart_) / cycle - 1e-9) * cycle;
}

// Passes on the speed of the travelling point in device pixels per second: a diameter of 28 at
// ratio 2 with a period of 8 gives about 22. Without a window the ratio counts as 1.
int SpinningItem::frameIntervalMs() const {
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return smoothFrameIntervalMs(M_PI * travelDiameter() * dpr / period());
}

// Draws the current pose from a store of pictures that fills as steps are first needed. The store
// is rebuilt when the pixel size, the ratio or the number of steps changes. Colours are not part
// of that check, so an item whose colours or figure change has to call forgetTurns() itself.
void SpinningItem::paintTurning(QPainter* painter, const std::function<void(QPainter*, double)>& paintAt) {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (size() * ratio).toSize();
    if (pixels.isEmpty()) return;
    // Poses one visible cycle apart look alike: only the steps of one cycle are drawn.
    const double cycle = 360.0 / std::max(1, symmetry());
    const auto steps = std::size_t(
        std::clamp(std::lround(period() / std::max(1, symmetry()) * 1000.0 / std::max(1, frameIntervalMs())),
                   1L, 3600L));
    if (pixels != turnPixels_ || ratio != turnRatio_ || turns_.size() != steps) {
        turns_.assign(steps, QImage());
        turnPixels_ = pixels;
        turnRatio_ = ratio;
    }
    // Rounding can give `steps` itself near the end of a cycle, and the remainder brings that back
    // to picture 0: of 40 steps, 39.6 rounds to 40 and becomes 0.
    const std::size_t step =
        std::size_t(std::lround(std::fmod(angle(), cycle) / cycle * double(steps))) % steps;
    QImage& picture = turns_[step];
    if (picture.isNull()) {
        picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            // The painter has its own scope because it must have finished with the picture before
            // the picture is replaced below.
            QPainter p(&picture);
            // The angle comes from the step, not from the clock, so the stored picture fits each
            // later visit to this step. With a cycle of 360 and 160 steps, step 40 is drawn at 90
            // degrees.
            paintAt(&p, cycle * double(step) / double(steps));
        }
        picture = withoutPaintEngine(picture);
    }
    painter->drawImage(QPointF(0, 0), picture);
}

void SpinningItem::startSpinning() {
    // A repeated call must not move spinStart_, or a turning item would jump back to angle 0.
    if (spinning_) return;
    spinning_ = true;
    spinStart_ = animationTime();
    refreshAnimation();
}

// ---- Orbit dots

OrbitDotsItem::OrbitDotsItem(QQuickItem* parent) : SpinningItem(parent) {
    setImplicitSize(28, 28);
    connect(this, &OrbitDotsItem::colorsChanged, this, [this] { update(); });
}

void OrbitDotsItem::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = boundingRect();
    // Half the pen's width is taken off each side so that the one-point ring stays inside the
    // 28-point square.
    const QRectF ring = centredSquare(bounds, 28).adjusted(0.5, 0.5, -0.5, -0.5);
    p->setPen(QPen(ringColor_, 1));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(ring);
    p->setPen(Qt::NoPen);
    const auto centres = orbitDotCentres(bounds.center(), angle());
    for (int i = 0; i < 3; ++i) {
        // The three dots fade in order, with alpha factors of 0.9, 0.65 and 0.4.
        p->setBrush(withAlpha(dotColor_, 0.9 - 0.25 * i));
        p->drawEllipse(centres[std::size_t(i)], 2.0, 2.0);
    }
}

// ---- Taiji

TaijiItem::TaijiItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &TaijiItem::colorsChanged, this, [this] { update(); });
}

void TaijiItem::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    paintTaiji(p, boundingRect(), primary_, secondary_);
}

// ---- Element badge

ElementalBadgeItem::ElementalBadgeItem(QQuickItem* parent) : SpinningItem(parent) {
    connect(this, &ElementalBadgeItem::changed, this, [this] {
        forgetTurns();
        update();
    });
    // Forwarded as a change of look, so the stored pictures are dropped as well when reduced
    // motion is switched.
    connect(this, &AnimatedPaintedItem::reduceMotionChanged, this, &ElementalBadgeItem::changed);
}

void ElementalBadgeItem::setTheme(const ElementalTheme& t) {
    if (theme_ == t) return;
    theme_ = t;
    emit changed();
    refreshAnimation();
}

// Switching off leaves the spin's start time alone, so a badge made active again keeps its phase.
void ElementalBadgeItem::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    if (on && !reduceMotion()) startSpinning();
    emit changed();
    refreshAnimation();
}

void ElementalBadgeItem::setSize(qreal s) {
    if (size_ == s) return;
    size_ = s;
    emit changed();
}

bool ElementalBadgeItem::taijiFigure() const {
    return theme_.name == QLatin1String("TAIJI") || theme_ == ElementalTheme::none();
}

void ElementalBadgeItem::appeared() {
    // Covers a badge made active before it was first shown: a spin already begun by setActive() is
    // left as it is.
    if (active_ && !reduceMotion()) startSpinning();
}

void ElementalBadgeItem::paint(QPainter* p) {
    // Its glyph comes from a fallback font, slow to load: the window's first frame does not wait for it.
    if (!windowShowedAFrame()) return;
    paintTurning(p, [this](QPainter* q, double a) { paintAt(q, a); });
}

// Paints one pose of the badge. The taiji figure turns as a whole with its ring, while for other
// themes the disc and glyph stay upright and `angle` moves the outer arc alone.
void ElementalBadgeItem::paintAt(QPainter* p, double angle) {
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = boundingRect();
    const QPointF c = bounds.center();
    const QRectF disc = centredSquare(bounds, size_);
    if (taijiFigure()) {
        p->save();
        // Read together, these three calls rotate about the badge's centre; a plain rotate() would
        // swing the figure around the item's top-left corner.
        p->translate(c);
        p->rotate(angle);
        p->translate(-c);
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(active_ ? withAlpha(theme_.halo, 0.9) : withAlpha(neutralRing_, 0.6), 1));
        p->drawEllipse(disc);
        paintTaiji(p, centredSquare(bounds, 0.72 * size_), active_ ? theme_.accent : neutralFigure_,
                   figureBack_);
        p->restore();
        return;
    }
    QRadialGradient body(disc.left() + 0.32 * size_, disc.top() + 0.28 * size_, 0.7 * size_);
    // The base colour holds for the first point of radius: at size 20 the gradient's radius is 14
    // and the stop sits at about 0.07. The minimum keeps the stop within the permitted 0 to 1 for
    // very small badges.
    body.setColorAt(std::min(1.0 / (0.7 * size_), 1.0), theme_.base);
    body.setColorAt(1, theme_.deep);
    p->setPen(Qt::NoPen);
    p->setBrush(body);
    p->drawEllipse(disc);

    QFont font(QStringLiteral("serif"));
    font.setStyleHint(QFont::Serif);
    // QFont accepts pixel sizes above zero, so a tiny badge falls back to 1.
    font.setPixelSize(std::max(1, int(std::lround(0.7 * size_))));
    font.setBold(true);
    QPainterPath glyph;
    glyph.addText(0, 0, font, theme_.trigram);
    const QRectF gb = glyph.boundingRect();
    // Centred by the outline's own box, since font metrics include space around the glyph, and
    // then raised by half a point.
    glyph.translate(c.x() - gb.center().x(), c.y() - gb.center().y() - 0.5);
    // A faint glow of the accent around the glyph stands for its one-point shadow.
    p->strokePath(glyph, QPen(withAlpha(theme_.accent, 0.5), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Filled after the stroke, so the white covers the inner half of the two-point pen and about
    // one point of glow is left outside.
    p->fillPath(glyph, Qt::white);

    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(withAlpha(theme_.halo, active_ ? 0.95 : 0.5), 0.9));
    p->drawEllipse(disc.adjusted(0.45, 0.45, -0.45, -0.45));

    if (showsArc()) {
        p->setPen(roundPen(withAlpha(theme_.accent, 0.9), 1));
        // The arc covers 115.2 degrees on a circle half as wide again as the disc, so the item's
        // bounds have to leave room beyond size_.
        strokeArc(p, centredSquare(bounds, 1.5 * size_), angle, 0.32 * 360);
    }
}

// ---- Mini spinner

MiniSpinnerItem::MiniSpinnerItem(QQuickItem* parent) : SpinningItem(parent) {
    connect(this, &MiniSpinnerItem::colorChanged, this, [this] { update(); });
}

void MiniSpinnerItem::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    const double lw = 1.6;
    const QRectF r =
        centredSquare(boundingRect(), std::min(width(), height())).adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2);
    p->setPen(roundPen(withAlpha(color_, 0.9), lw));
    // The open arc covers 126 degrees. Its square was inset by half the pen's width, which keeps
    // the stroke inside the item.
    strokeArc(p, r, angle(), 0.35 * 360);
}

// ---- Indeterminate indicator

ActivityIndicatorItem::ActivityIndicatorItem(QQuickItem* parent) : AnimatedPaintedItem(parent) {
    connect(this, &ActivityIndicatorItem::colorChanged, this, [this] { update(); });
}

void ActivityIndicatorItem::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QPointF c = boundingRect().center();
    // The leading spoke moves on twelve times a second, one full round per second; without motion
    // it stays at the top.
    const int lead = motionAllowed() ? int(std::floor(animationTime() * 12.0)) % 12 : 0;
    for (int i = 0; i < 12; ++i) {
        const double a = i * 30.0 * M_PI / 180.0;
        // Counts how many spokes this one lies behind the lead. The remainder of a negative number
        // is negative in C++, hence the added 12: lead 2 and spoke 5 give -3, then 9, and an alpha
        // factor of 0.37.
        const int age = ((lead - i) % 12 + 12) % 12;
        // Spoke 0 points up and the following ones go clockwise, as y grows downwards on screen.
        const QPointF dir(std::sin(a), -std::cos(a));
        p->setPen(roundPen(withAlpha(color_, 1.0 - age * 0.07), side * 0.09));
        p->drawLine(c + dir * side * 0.22, c + dir * side * 0.44);
    }
}

// ---- Progress ring

ProgressRingItem::ProgressRingItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &ProgressRingItem::changed, this, [this] { update(); });
}

void ProgressRingItem::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = boundingRect();
    const double side = std::min(width(), height());
    const QRectF ring = centredSquare(bounds, side)
                            .adjusted(lineWidth_ / 2, lineWidth_ / 2, -lineWidth_ / 2, -lineWidth_ / 2);
    const double fraction = std::clamp(double(progress_), 0.0, 1.0);
    p->setPen(roundPen(color_, lineWidth_));
    p->setBrush(Qt::NoBrush);
    // A complete ring is drawn as a closed ellipse, without the ends of an arc. At 0 the arc is
    // skipped, since its round caps could leave a dot at the top. In between, 0.25 runs from the
    // top to the right side.
    if (fraction >= 1.0) {
        p->drawEllipse(ring);
    } else if (fraction > 0) {
        strokeArc(p, ring, -90, fraction * 360);
    }
    p->setPen(Qt::NoPen);
    p->setBrush(dotColor_);
    p->drawEllipse(bounds.center(), dotSize_ / 2, dotSize_ / 2);
}

// ---- Disk analyzer icon

PirelIconItem::PirelIconItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void PirelIconItem::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    const double s = std::min(width(), height());
    p->translate((width() - s) / 2, (height() - s) / 2);
    const auto g = pirelIconGeometry(s);
    auto rgb = [](double r, double gr, double b) { return QColor::fromRgbF(float(r), float(gr), float(b)); };
    // Each gradient spans the rectangle it is made for, so a shape shows its full range of colour
    // wherever it lies in the icon.
    auto vertical = [&](const QRectF& r, QColor top, QColor bottom) {
        QLinearGradient lg(r.topLeft(), r.bottomLeft());
        lg.setColorAt(0, top);
        lg.setColorAt(1, bottom);
        return lg;
    };
    const double inset = g.frameLineWidth / 2;
    p->setPen(QPen(QBrush(vertical(g.frame, rgb(1, 0.71, 0.06), rgb(1, 0.5, 0))), g.frameLineWidth));
    p->setBrush(Qt::NoBrush);
    // The corner radius shrinks by the same inset as the frame, so the stroke's outer edge keeps
    // the radius frameRadius.
    p->drawRoundedRect(g.frame.adjusted(inset, inset, -inset, -inset), g.frameRadius - inset,
                       g.frameRadius - inset);
    p->setPen(Qt::NoPen);
    p->setBrush(vertical(g.leftCircle, rgb(1, 0.92, 0.45), rgb(1, 0.78, 0.2)));
    p->drawEllipse(g.leftCircle);
    p->setBrush(vertical(g.rightCircle, rgb(1, 0.88, 0.32), rgb(1, 0.68, 0.1)));
    p->drawEllipse(g.rightCircle);
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(g.digitSize))));
    font.setWeight(QFont::Black);
    QPainterPath digit;
    digit.addText(0, 0, font, QStringLiteral("6"));
    const QRectF db = digit.boundingRect();
    // Moves the digit's outline so that the middle of its own box, not its baseline origin, meets
    // digitCentre.
    digit.translate(g.digitCentre - db.center());
    p->fillPath(digit, Qt::white);
}

// ---- Brand emblem

BrandEmblemItem::BrandEmblemItem(QQuickItem* parent) : SpinningItem(parent) {
    setImplicitSize(36, 36);
    connect(this, &BrandEmblemItem::ringColorChanged, this, [this] {
        // The ring's colour is part of the stored pictures, so they have to go before the repaint
        // is requested.
        forgetTurns();
        update();
    });
}

void BrandEmblemItem::appeared() {
    if (!reduceMotion()) startSpinning();
}

namespace {
// The brand mark's turning ring: 28 points across, dashes of about 3 points 4 apart, as a whole number of
// dashes so that the ring looks the same after each dash.
constexpr double brandDashRing = 28, brandDashCount = 13;
} // namespace

// The ring looks the same after one dash, a turn of about 27.7 degrees, so paintTurning() stores
// pictures for a thirteenth of a turn. This has to agree with the dash count used in paintAt().
int BrandEmblemItem::symmetry() const {
    return int(brandDashCount);
}

void BrandEmblemItem::paint(QPainter* p) {
    paintTurning(p, [this](QPainter* q, double a) { paintAt(q, a); });
}

void BrandEmblemItem::paintAt(QPainter* p, double angle) {
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = boundingRect();
    const QPointF c = bounds.center();
    const auto& taiji = ElementalTheme::taiji();
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(ringColor_, 1));
    // Drawn before the rotation, so the outer ring stays still while the dashed one turns.
    p->drawEllipse(centredSquare(bounds, 36).adjusted(0.5, 0.5, -0.5, -0.5));

    p->save();
    p->translate(c);
    p->rotate(angle);
    p->translate(-c);
    QPen dashed(withAlpha(taiji.halo, 0.65), 1, Qt::CustomDashLine, Qt::FlatCap);
    // Thirteen periods fill the circumference exactly, which avoids a seam: one is about 6.77
    // points, split into a dash of 2.9 and a gap of 3.87. Dash patterns count in pen widths, so
    // these lengths hold because the pen is 1 wide.
    const double dashPeriod = M_PI * brandDashRing / brandDashCount;
    dashed.setDashPattern({dashPeriod * 3 / 7, dashPeriod * 4 / 7});
    p->setPen(dashed);
    p->drawEllipse(centredSquare(bounds, brandDashRing));
    p->restore();

    // The gradient's radius is 10 and the disc's is 9, so the rim stops just short of the last
    // colour.
    QRadialGradient disc(c, 10);
    disc.setColorAt(0.1, taiji.band2);
    disc.setColorAt(0.55, taiji.base);
    disc.setColorAt(1, taiji.deep);
    p->setPen(Qt::NoPen);
    p->setBrush(disc);
    p->drawEllipse(centredSquare(bounds, 18));
    paintTaiji(p, centredSquare(bounds, 13), Qt::white, taiji.deep);
}

} // namespace nerul
