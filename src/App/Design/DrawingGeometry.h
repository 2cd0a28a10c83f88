#pragma once
// Pure geometry of the drawn components: every shape a painted item draws comes from one of these
// functions, so a test can check it without painting. Lengths are in logical pixels, y grows downward.

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nerul {

/// The generator behind every drawing that looks random: a 64-bit linear congruential generator
/// restarted from a fixed seed at every frame, so the same frame always draws the same picture.
struct DrawingRandom {
    static constexpr std::uint64_t next(std::uint64_t s) {
        return s * 6364136223846793005ULL + 1442695040888963407ULL; // wraps modulo 2^64
    }
    /// The top 31 bits over 2^32 − 1: a value in [0, 0.5).
    static constexpr double unit(std::uint64_t s) { return double(s >> 33) / 4294967295.0; }
};

struct SparklineGeometry {
    QPainterPath line; ///< empty when fewer than two values
    QPainterPath area; ///< the line closed along the bottom edge
    QList<QPointF> points;
};
/// Values clamped to [lower, upper]; the lower bound sits on the bottom edge; a range of no width puts
/// every point on the bottom edge.
SparklineGeometry sparklineGeometry(const QList<double>& values, double lower, double upper, double w,
                                    double h);

struct Star {
    QRectF rect; ///< the ellipse is inscribed in it
    double opacity;
};
inline constexpr std::uint64_t starfieldSeed = 0x91778aed87ee5eb1ULL;
/// The stars at time t (seconds since 1 January 2001, UTC); with reduced motion no star twinkles.
std::vector<Star> starfieldStars(int count, double w, double h, double t, bool reduceMotion);
/// Whether the stars' twinkle shows at all: white stars drawn at `opacity` over `backdrop` change the
/// screen by at least one level of a colour channel between their faintest and brightest.
bool starTwinkleVisible(double opacity, const QColor& backdrop);
struct Sparkle {
    QPointF centre;
    double arm; ///< half the length of each stroke of the cross
};
std::array<Sparkle, 3> starfieldSparkles(double w, double h);

/// The three dots of the orbit indicator on a ring of radius 14 around `centre`, the whole figure
/// turned by `angle` degrees (clockwise on screen).
std::array<QPointF, 3> orbitDotCentres(QPointF centre, double angle);

struct TaijiPart {
    QPainterPath path;
    bool primary; ///< filled with the primary colour, else the secondary one
};
/// The yin-yang figure in a w × h space: six fills, back to front; primary colour on the left.
std::array<TaijiPart, 6> taijiParts(double w, double h);

/// A progress fraction as the whole percentage shown beside it (halves away from zero).
long long progressPercent(double progress);

struct PirelIconGeometry {
    QRectF frame;
    double frameRadius, frameLineWidth;
    QRectF leftCircle, rightCircle;
    QPointF digitCentre;
    double digitSize;
};
/// The disk analyzer's icon at edge length s, every part scaled with s.
PirelIconGeometry pirelIconGeometry(double s);

/// A row of equal columns whose children all take the tallest child's height.
struct EqualHeightSize {
    double width, height;
    std::optional<double> childWidthProposal; ///< none: children measured with no width proposal
};
/// `childHeight(i, proposedWidth)` answers a child's height under a width proposal (none: no proposal).
EqualHeightSize equalHeightSize(std::optional<double> proposedWidth, int n, double spacing,
                                const std::function<double(int, std::optional<double>)>& childHeight);
std::vector<QRectF> equalHeightPlacement(const QRectF& bounds, int n, double spacing);

} // namespace nerul
