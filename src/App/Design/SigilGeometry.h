#pragma once
// Pure geometry of the elemental sigil: what the activity state sets (speed, glow, arcs), the values of
// one frame, and the moving texture on the sigil's disc for each element.

#include <QList>
#include <QPainterPath>
#include <QString>

#include <vector>

namespace nerul {

enum class SigilState { idle, scanning, processing, success };

struct SigilStateParams {
    double secondsPerTurn;
    double breathAmplitude;
    double glowOpacity;
    double glowBlurFactor; ///< glow blur radius as a fraction of the disc size
    double arcSweepPeriod; ///< seconds per sweep of the first energy arc; 0: no arcs
    bool secondArc;        ///< the backward arc and the inner dashed ring
};
SigilStateParams sigilStateParams(SigilState state, bool luminous);

struct SigilFrame {
    double t;        ///< seconds since 1 January 2001, UTC (0 when still)
    double rotation; ///< fraction of the current turn, 0 ≤ rotation < 1
    double breath;   ///< scale of the ambient glow
    double pulse;    ///< scale of the trigram glyph
    double arcAngle; ///< degrees of the first energy arc
};
/// The speed of the sigil's fastest-moving part in points per second, for a disc of `size` points:
/// the orbiting dots, the sweeping arcs, the glow's breath, and the fire's swaying embers.
double sigilMotionSpeed(SigilState state, double size, bool luminous, bool swayingEmbers);

/// With reduced motion the sigil is still: rotation 0 and t 0.
SigilFrame sigilFrame(SigilState state, double t, bool reduceMotion);

/// Where one of the eight orbiting dots sits, as an angle in degrees (clockwise, 0° pointing right).
double sigilDotAngle(int i, double rotation);

enum class TextureColor { band1, band2, accent };

/// How a texture shape moves from frame to frame, which lets the painter keep what does not change.
enum class TextureMotion {
    still,     ///< the same in every frame
    wave,      ///< a wave line: its picture moves sideways with the drift (by −2·D)
    spiralArm, ///< an arm of the double spiral: its picture turns with the rotation (by 360·ρ degrees)
    free,      ///< anything else: drawn anew every frame
};

struct TextureShape {
    QPainterPath path;
    bool stroke; ///< stroked, else filled
    TextureColor color;
    double opacity;
    double lineWidth = 0;
    Qt::PenCapStyle cap = Qt::RoundCap;
    QList<double> dash; ///< on/off lengths in pixels; empty for a solid line
    TextureMotion motion = TextureMotion::free;
    int index = 0; ///< the wave's line number j, the spiral's arm a
};

enum class TextureKind { water, wood, fire, metal, earth, spiral };
/// The texture chosen by a theme's Latin name; any name but the five elements draws the double spiral.
TextureKind textureKind(const QString& themeName);

/// The texture of an element on a canvas of W × H at rotation fraction `rho` and time t, in drawing order.
/// Without `wavePaths` the wave lines come with empty paths, for a painter that keeps their picture.
std::vector<TextureShape> elementalTexture(TextureKind kind, double W, double H, double rho, double t,
                                           bool wavePaths = true);

/// Height of wave line j at x for drift D: (0.15 + 0.1·j)·H + 6·sin(0.05·(x + 2·D) + j).
double waveY(int j, double x, double H, double D);
/// Horizontal period of the wave lines, 2π / 0.05.
inline constexpr double wavePeriod = 125.66370614359172;

/// `value` wrapped into [0, W).
double wrapInto(double value, double W);

} // namespace nerul
