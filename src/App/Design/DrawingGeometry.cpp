/*
 * Turns sizes, values, times and angles into points, rectangles and paths, painting nothing and
 * keeping no state between calls. Equal arguments therefore give equal shapes; even the star field
 * restarts its generator from a fixed seed. Two pairs must be changed together: starTwinkleVisible
 * repeats the brightness constants of starfieldStars, and equalHeightPlacement repeats the column
 * formula of equalHeightSize.
 */
#include "App/Design/DrawingGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nerul {

SparklineGeometry sparklineGeometry(const QList<double>& values, double lower, double upper, double w,
                                    double h) {
    SparklineGeometry g;
    const auto n = values.size();
    // A single value has no step: n - 1 would be zero below. Values 0, 5, 10 in the range 0 to 10,
    // with w 100 and h 20, give (0,20), (50,10), (100,0).
    if (n < 2) return g;
    const double step = w / double(n - 1);
    const double span = upper - lower;
    auto y = [&](double v) {
        // The test also catches a reversed range, which lands on the bottom edge like an empty
        // one.
        const double fraction = span > 0 ? (std::min(std::max(v, lower), upper) - lower) / span : 0.0;
        return h - fraction * h;
    };
    for (qsizetype i = 0; i < n; ++i)
        g.points << QPointF(double(i) * step, y(values[i]));
    g.line.moveTo(g.points.first());
    g.area.moveTo(0, h);
    g.area.lineTo(g.points.first());
    for (qsizetype i = 1; i < n; ++i) {
        g.line.lineTo(g.points[i]);
        g.area.lineTo(g.points[i]);
    }
    g.area.lineTo(w, h);
    g.area.closeSubpath();
    return g;
}

std::vector<Star> starfieldStars(int count, double w, double h, double t, bool reduceMotion) {
    std::vector<Star> stars;
    // A negative count must not reach the unsigned cast, where it would become a huge reservation.
    stars.reserve(std::size_t(std::max(count, 0)));
    std::uint64_t state = starfieldSeed;
    for (int i = 0; i < count; ++i) {
        // Three chained draws per star, independent of count, so raising the count adds stars
        // without moving the earlier ones.
        const auto s1 = DrawingRandom::next(state);
        const auto s2 = DrawingRandom::next(s1);
        const auto s3 = DrawingRandom::next(s2);
        state = s3;
        // Radius and brightness share one draw, so larger stars are also brighter: a unit of 0.25
        // gives radius 0.675 and base 0.18.
        const double r = 0.4 + 1.1 * DrawingRandom::unit(s3);
        const double base = 0.1 + 0.32 * DrawingRandom::unit(s3);
        // The factor stays within 0.3 and 1. The index shifts the phase and picks one of seven
        // periods, so neighbours don't pulse together; star 8 takes 3.8 seconds.
        const double k =
            reduceMotion
                ? 1.0
                : 0.65 + 0.35 * std::sin(double(i) + 2 * std::numbers::pi * t / (2.5 + 1.3 * double(i % 7)));
        stars.push_back(
            {QRectF(DrawingRandom::unit(s1) * w - r, DrawingRandom::unit(s2) * h - r, 2 * r, 2 * r),
             base * k});
    }
    return stars;
}

bool starTwinkleVisible(double opacity, const QColor& backdrop) {
    // A star's alpha swings between 0.3 and 1 times its base, and the brightest base is 0.42; on the
    // backdrop a white star moves each channel by alpha × (1 − channel).
    const double swing = 0.42 * 0.7 * std::clamp(opacity, 0.0, 1.0);
    // The darkest channel has the most room to change. Black at opacity 0.01 gives about 0.75 of a
    // level, hence false; white always gives false.
    const double room = 1.0 - std::min({backdrop.redF(), backdrop.greenF(), backdrop.blueF()});
    return swing * room * 255.0 >= 1.0;
}

std::array<Sparkle, 3> starfieldSparkles(double w, double h) {
    // Centres scale with the field, arm lengths do not.
    return {{{QPointF(0.4778297691321535 * w, 0.453287911008412 * h), 5.545493022665729},
             {QPointF(0.13318973247268928 * w, 0.06921058964664363 * h), 5.805770851859304},
             {QPointF(0.16102934353077536 * w, 0.4906607185235854 * h), 6.419229140835634}}};
}

std::array<QPointF, 3> orbitDotCentres(QPointF centre, double angle) {
    std::array<QPointF, 3> out;
    for (int i = 0; i < 3; ++i) {
        // The dot sits 14 above the centre, turned by 120·i and by the figure's angle.
        const double a = (angle + 120.0 * i) * std::numbers::pi / 180.0;
        // Minus cosine points up because y grows downward; at angle 0 the second dot lies about
        // 12.1 right of and 7 below the centre.
        out[std::size_t(i)] = centre + QPointF(14 * std::sin(a), -14 * std::cos(a));
    }
    return out;
}

std::array<TaijiPart, 6> taijiParts(double w, double h) {
    const QPointF c(w / 2, h / 2);
    const double r = std::min(w, h) / 2;
    auto disk = [](QPointF centre, double radius) {
        QPainterPath p;
        p.addEllipse(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
        return p;
    };
    QPainterPath rightHalf;
    rightHalf.moveTo(c.x(), c.y() - r);
    // From the top through the right side to the bottom (Qt angles turn counter-clockwise).
    rightHalf.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 90, -180);
    rightHalf.closeSubpath();
    const QPointF upper(c.x(), c.y() - r / 2), lower(c.x(), c.y() + r / 2);
    // Order matters: each half-size disk covers part of the opposite half to bend the dividing
    // line, and the small dots must come after them.
    return {{{disk(c, r), true},
             {rightHalf, false},
             {disk(upper, r / 2), false},
             {disk(lower, r / 2), true},
             {disk(upper, 0.16 * r), true},
             {disk(lower, 0.16 * r), false}}};
}

long long progressPercent(double progress) {
    // Nothing is clamped: 0.125 gives 13, and 1.2 gives 120.
    return std::llround(progress * 100.0);
}

PirelIconGeometry pirelIconGeometry(double s) {
    PirelIconGeometry g;
    g.frame = QRectF(0, 0, s, s);
    g.frameRadius = 0.18 * s;
    g.frameLineWidth = 0.06 * s;
    // Two circles of 0.36·s overlapping by 0.05·s, centred as a pair, lowered by 0.1·s.
    const double d = 0.36 * s;
    const double pairWidth = 2 * d - 0.05 * s;
    const double left = (s - pairWidth) / 2;
    const double top = (s - d) / 2 + 0.1 * s;
    g.leftCircle = QRectF(left, top, d, d);
    g.rightCircle = QRectF(left + d - 0.05 * s, top, d, d);
    // For s = 100 the circles span 16.5 to 52.5 and 47.5 to 83.5; the digit at (63, 60) shares
    // their vertical centre.
    g.digitCentre = QPointF(s / 2 + 0.13 * s, s / 2 + 0.1 * s);
    g.digitSize = 0.28 * s;
    return g;
}

EqualHeightSize equalHeightSize(std::optional<double> proposedWidth, int n, double spacing,
                                const std::function<double(int, std::optional<double>)>& childHeight) {
    if (n <= 0) return {0, 0, std::nullopt};
    const double width = proposedWidth.value_or(0);
    const double gaps = std::max(n - 1, 0) * spacing;
    // Width 320, three children and spacing 10 give columns of 100. A missing width, or one the
    // gaps use up, gives 0 and so no proposal.
    const double column = width > gaps ? (width - gaps) / n : 0;
    const std::optional<double> proposal = column > 0 ? std::optional<double>(column) : std::nullopt;
    double height = 0;
    for (int i = 0; i < n; ++i)
        height = std::max(height, childHeight(i, proposal));
    return {width, height, proposal};
}

std::vector<QRectF> equalHeightPlacement(const QRectF& bounds, int n, double spacing) {
    std::vector<QRectF> out;
    if (n <= 0) return out;
    const double gaps = std::max(n - 1, 0) * spacing;
    // In bounds narrower than the gaps the columns have zero width but still stand one spacing
    // apart.
    const double column = std::max((bounds.width() - gaps) / n, 0.0);
    for (int i = 0; i < n; ++i)
        out.emplace_back(bounds.left() + i * (column + spacing), bounds.top(), column, bounds.height());
    return out;
}

} // namespace nerul
