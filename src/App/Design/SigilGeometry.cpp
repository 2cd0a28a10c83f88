/*
 * Computes the shapes and the motion values of the sigil as plain data, without painting.
 * sigilFrame turns a state and a time into rotation, scales and arc angle; elementalTexture turns
 * a rotation and a time into a list of shapes for one texture kind. The scattered shapes draw
 * their places from generators restarted at fixed seeds on every call, so they keep their identity
 * from frame to frame and only the drift moves them. sigilMotionSpeed estimates the fastest
 * movement from the same state parameters, so its constants have to follow those used for drawing.
 */
#include "App/Design/SigilGeometry.h"

#include "App/Design/DrawingGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nerul {

namespace {

constexpr double pi = std::numbers::pi;

QPainterPath ellipse(double x, double y, double w, double h) {
    QPainterPath p;
    p.addEllipse(QRectF(x, y, w, h));
    return p;
}

// Steps the generator: a shape drawn with n steps takes s1…sn and leaves the state at the last one.
template <int N> std::array<double, N> take(std::uint64_t& state) {
    std::array<double, N> out{};
    for (int i = 0; i < N; ++i) {
        // Advances before reading, so the seed itself is never used as a value. Drawing one value
        // more or fewer shifts all the later ones and rearranges the texture.
        state = DrawingRandom::next(state);
        out[std::size_t(i)] = DrawingRandom::unit(state);
    }
    return out;
}

void water(std::vector<TextureShape>& out, double W, double H, double D, bool wavePaths) {
    // Restarted on each call; carrying the state over would scatter the shapes anew in every
    // frame.
    std::uint64_t state = 0x56987e9b4679284bULL;
    for (int j = 0; j < 8; ++j) {
        const double y = (0.15 + 0.1 * j) * H;
        QPainterPath p;
        // Without wavePaths the shape keeps an empty path but still carries its colour, the wave
        // motion and the index j, which are enough to work out the line through waveY.
        if (wavePaths) {
            p.moveTo(-0.2 * W, y);
            // Eleven points 0.14 W apart run from -0.2 W to 1.2 W, past both edges, so the ends of
            // a line stay out of view.
            for (int k = 0; k <= 10; ++k) {
                const double x = -0.2 * W + 0.14 * W * k;
                p.lineTo(x, waveY(j, x, H, D));
            }
        }
        // Stands outside the wavePaths branch so that a wave has the same opacity in both modes.
        state = DrawingRandom::next(state);
        out.push_back({p,
                       true,
                       TextureColor::band1,
                       0.25 + 0.2 * DrawingRandom::unit(state),
                       2,
                       Qt::RoundCap,
                       {},
                       TextureMotion::wave,
                       j});
    }
    state = 0x81100c5d3c97753ULL;
    for (int i = 0; i < 6; ++i) {
        const auto [u1, u2, u3] = take<3>(state);
        // Drifts left and comes back in on the right. With W 100, u1 0.25 and D 60 this is 50 - 90
        // = -40, wrapped to 60.
        const double x = wrapInto(2 * u1 * W - 1.5 * D, W);
        const double y = 0.15 * H + 0.7 * u2 * H;
        const double r = (0.02 + 0.035 * u3) * W;
        out.push_back({ellipse(x - r, y - r, 2 * r, 2 * r), false, TextureColor::band2, 0.4});
    }
}

void wood(std::vector<TextureShape>& out, double W, double H, double D) {
    const double cx = 0.48 * W, cy = 0.52 * H;
    for (int i = 1; i <= 5; ++i) {
        // Radii go from 0.16 W to 0.48 W, the last just reaching the left edge from the centre at
        // 0.48 W. The rings do not use D and stay still.
        const double r = (0.08 + 0.08 * i) * W;
        out.push_back({ellipse(cx - r, cy - r, 2 * r, 2 * r),
                       true,
                       TextureColor::band1,
                       0.22,
                       1.2,
                       Qt::FlatCap,
                       {4, 8}});
    }
    std::uint64_t state = 0x43641c69ce08c524ULL;
    for (int i = 0; i < 9; ++i) {
        const auto [u1, u2, u3] = take<3>(state);
        const double x = wrapInto(2 * u1 * W - D, W);
        const double y = 0.1 * H + 0.8 * u2 * H;
        const double r = (0.025 + 0.03 * u3) * W;
        // The oval begins 1.8 r above y and is 2.5 r high, so it ends 0.7 r below: y is the
        // anchor, not the centre.
        out.push_back({ellipse(x - r, y - 1.8 * r, 2 * r, 2.5 * r), false, TextureColor::accent, 0.35});
    }
}

void fire(std::vector<TextureShape>& out, double W, double H, double D, double t) {
    std::uint64_t state = 0xbbd55844d2cac9eaULL;
    for (int i = 0; i < 16; ++i) {
        const auto [u1, u2, u3] = take<3>(state);
        // Adds a sideways sway of 8 units to the drift; the 1.5 * i phase keeps the embers from
        // swaying in step.
        const double x = wrapInto(2 * u1 * W - D + 8 * std::sin(2 * t + 1.5 * i), W);
        const double y = 0.08 * H + 0.85 * u2 * H;
        const double r = (0.02 + 0.035 * u3) * W;
        // Opacity swings between 0.08 and 0.48, so an ember dims but does not vanish.
        out.push_back({ellipse(x - r, y - 1.4 * r, 2 * r, 2.2 * r), false, TextureColor::band2,
                       0.28 + 0.2 * std::sin(1.5 * i + 3 * t)});
    }
}

void metal(std::vector<TextureShape>& out, double W, double H, double D, double rho) {
    for (int k = 0; k < 6; ++k) {
        // Six spokes 60 degrees apart, turned by 90 degrees over a full rho: k 1 at rho 0.5 stands
        // at 105 degrees.
        const double theta = (60.0 * k + 90.0 * rho) * pi / 180.0;
        QPainterPath p;
        p.moveTo(W / 2 + 0.15 * W * std::cos(theta), H / 2 + 0.15 * H * std::sin(theta));
        p.lineTo(W / 2 + 0.42 * W * std::cos(theta), H / 2 + 0.42 * H * std::sin(theta));
        out.push_back({p, true, TextureColor::band2, 0.35, 1.2});
    }
    std::uint64_t state = 0x4744db32a9a25897ULL;
    for (int i = 0; i < 7; ++i) {
        const auto [u1, u2] = take<2>(state);
        const double x = wrapInto(2 * u1 * W - D, W);
        const double y = 0.12 * H + 0.75 * u2 * H;
        // Taken from the width for both axes, which keeps the diamond's diagonals equal when W and
        // H differ.
        const double d = 0.03 * W;
        QPainterPath p;
        p.moveTo(x, y - d);
        p.lineTo(x + d, y);
        p.lineTo(x, y + d);
        p.lineTo(x - d, y);
        p.closeSubpath();
        out.push_back({p, false, TextureColor::accent, 0.4});
    }
}

void earth(std::vector<TextureShape>& out, double W, double H, double D) {
    std::uint64_t state = 0x7a7d77828711d4b7ULL;
    for (int i = 0; i < 6; ++i) {
        const auto [u1, u2] = take<2>(state);
        // The first value sets the bar's width and the second its place; swapping them would
        // change the whole pattern.
        const double w = (0.35 + 0.4 * u1) * W;
        const double x = wrapInto(2 * u2 * W - 0.6 * D, W);
        const double y = (0.2 + 0.12 * i) * H;
        QPainterPath p;
        p.addRoundedRect(QRectF(x, y, w, 0.035 * H), 2, 2);
        out.push_back({p, false, TextureColor::band1, 0.35});
    }
    // The dots use their own seed, so altering the number of bars leaves them where they are.
    state = 0x4574095a21d39ce3ULL;
    for (int i = 0; i < 12; ++i) {
        const auto [u1, u2] = take<2>(state);
        const double x = wrapInto(2 * u1 * W - 0.8 * D, W);
        const double y = 0.08 * H + 0.85 * u2 * H;
        const double d = 0.015 * W;
        out.push_back({ellipse(x - d, y - d, 2 * d, 2 * d), false, TextureColor::band2, 0.45});
    }
}

void spiral(std::vector<TextureShape>& out, double W, double H, double rho) {
    for (int a = 0; a < 2; ++a) {
        // The arms lie half a turn apart and make a full turn as rho goes from 0 to 1, so the
        // picture joins up when rho wraps.
        const double phi = 2 * pi * rho + a * pi;
        QPainterPath p;
        p.moveTo(W / 2, H / 2);
        // Radius and angle grow together over 20 short segments, ending at 0.42 W after three
        // quarters of a turn. Halfway, at k 10, the point is 0.21 W out and 135 degrees past phi.
        for (int k = 1; k <= 20; ++k) {
            const double r = 0.42 * W * k / 20.0;
            const double theta = phi + 1.5 * pi * k / 20.0;
            p.lineTo(W / 2 + r * std::cos(theta), H / 2 + r * std::sin(theta));
        }
        out.push_back(
            {p, true, TextureColor::band1, 0.4, 2.2, Qt::RoundCap, {}, TextureMotion::spiralArm, a});
    }
}

} // namespace

// The values are positional and must follow the field order of SigilStateParams. Success uses a
// fixed 0.42 where the others use the glow chosen by luminous; a value outside the enumeration
// gets the idle set.
SigilStateParams sigilStateParams(SigilState state, bool luminous) {
    const double glow = luminous ? 0.32 : 0.2;
    switch (state) {
    case SigilState::idle:
        return {38, 0.04, glow, 0.18, 0, false};
    case SigilState::scanning:
        return {3.6, 0.04, glow, 0.18, 2.4, false};
    case SigilState::processing:
        return {2.4, 0.08, glow, 0.18, 1.8, true};
    case SigilState::success:
        return {50, 0.04, 0.42, 0.28, 0, false};
    }
    return {38, 0.04, glow, 0.18, 0, false};
}

SigilFrame sigilFrame(SigilState state, double t, bool reduceMotion) {
    // Zero time makes every sine zero, so both scales become 1 and the arc stays at 0: a still
    // picture at rest.
    if (reduceMotion) t = 0;
    // Passing false is enough here, as luminous affects only the glow and this function does not
    // read it.
    const auto params = sigilStateParams(state, false);
    const double rotation = reduceMotion ? 0.0 : std::fmod(t / params.secondsPerTurn, 1.0);
    // A period of 0 means no sweep and must not be divided by. With a period of 2.4, time 3 is
    // 1.25 sweeps, which gives 90 degrees.
    const double arc = params.arcSweepPeriod > 0 ? std::fmod(t / params.arcSweepPeriod, 1.0) * 360.0 : 0.0;
    // Two independent pulses: the first takes 4.8 seconds with the state's amplitude, the second 4
    // seconds with a fixed 0.04.
    return {t, rotation, 1 + std::sin(2 * pi * t / 4.8) * params.breathAmplitude,
            1 + 0.04 * std::sin(2 * pi * 0.25 * t), arc};
}

double sigilDotAngle(int i, double rotation) {
    // In degrees, with 45 between neighbours, so eight indexes close the circle. Index 2 at
    // rotation 0.25 gives 180.
    return rotation * 360.0 + 45.0 * i;
}

// Matches the theme's name exactly, including case; TAIJI and unknown names get the spiral.
TextureKind textureKind(const QString& name) {
    if (name == QLatin1String("WATER")) return TextureKind::water;
    if (name == QLatin1String("WOOD")) return TextureKind::wood;
    if (name == QLatin1String("FIRE")) return TextureKind::fire;
    if (name == QLatin1String("METAL")) return TextureKind::metal;
    if (name == QLatin1String("EARTH")) return TextureKind::earth;
    return TextureKind::spiral;
}

double waveY(int j, double x, double H, double D) {
    // The rest line must equal y in water. Adding 2 * D inside the sine slides the wave left at
    // twice the drift, and j shifts the phase from line to line.
    return (0.15 + 0.1 * j) * H + 6 * std::sin(0.05 * (x + 2 * D) + j);
}

double wrapInto(double value, double W) {
    if (W <= 0) return 0;
    // fmod keeps the sign of value, so a negative remainder is lifted by W: -40 in 100 becomes 60.
    // The check above avoids a NaN from a zero width.
    double r = std::fmod(value, W);
    if (r < 0) r += W;
    return r;
}

std::vector<TextureShape> elementalTexture(TextureKind kind, double W, double H, double rho, double t,
                                           bool wavePaths) {
    std::vector<TextureShape> out;
    // The shared drift distance: 1.2 widths over one full rho, which each texture scales by its
    // own factor.
    const double D = 1.2 * W * rho;
    switch (kind) {
    case TextureKind::water:
        water(out, W, H, D, wavePaths);
        break;
    case TextureKind::wood:
        wood(out, W, H, D);
        break;
    case TextureKind::fire:
        fire(out, W, H, D, t);
        break;
    case TextureKind::metal:
        metal(out, W, H, D, rho);
        break;
    case TextureKind::earth:
        earth(out, W, H, D);
        break;
    case TextureKind::spiral:
        spiral(out, W, H, rho);
        break;
    }
    return out;
}

double sigilMotionSpeed(SigilState state, double size, bool luminous, bool swayingEmbers) {
    const auto p = sigilStateParams(state, luminous);
    // Circumference at radius 0.56 size over the time of a turn: size 100 and 2.4 seconds give
    // about 147 units a second.
    double speed = 2 * M_PI * 0.56 * size / p.secondsPerTurn; // the dots' orbit
    // The texture drifts by 1.2 × size per turn; the waves move at twice the drift.
    speed = std::max(speed, 2 * 1.2 * size / p.secondsPerTurn);
    // The steepest slope of the breathing sine, taken at 0.61 size from the centre.
    speed = std::max(speed, 2 * M_PI * 0.61 * size * p.breathAmplitude / 4.8);
    // The check keeps states without an arc from dividing by zero.
    if (p.arcSweepPeriod > 0) speed = std::max(speed, 2 * M_PI * 0.625 * size * 1.4 / p.arcSweepPeriod);
    if (swayingEmbers) speed = std::max(speed, 8.0 * 2.0); // 8 pt of sway at 2 radians a second
    return speed;
}

} // namespace nerul
