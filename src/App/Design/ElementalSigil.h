#pragma once
// The animated emblem of a page's element: breathing glow, compass rings with orbiting dots, a shaded
// disc carrying the element's moving texture, the trigram glyph, and sweeping arcs while work runs.
// The emblem's disc has the diameter `size`; the item should be at least 2 × `size` square so the glow
// is not cut off (the emblem's own frame is 1.35 × `size`, centred in the item).

#include "App/Design/AnimatedPaintedItem.h"
#include "App/Design/ElementalTheme.h"
#include "App/Design/SigilGeometry.h"

#include <memory>

namespace nerul {

class ElementalSigilItem : public nerul::AnimatedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(nerul::ElementalTheme theme READ theme WRITE setTheme NOTIFY changed)
    Q_PROPERTY(SigilStateValue sigilState READ sigilState WRITE setSigilState NOTIFY changed)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(qreal extent READ extent NOTIFY changed)
public:
    enum SigilStateValue { Idle, Scanning, Processing, Success };
    Q_ENUM(SigilStateValue)

    explicit ElementalSigilItem(QQuickItem* parent = nullptr);
    ~ElementalSigilItem() override;
    ElementalTheme theme() const { return theme_; }
    void setTheme(const ElementalTheme& t);
    SigilStateValue sigilState() const { return state_; }
    void setSigilState(SigilStateValue s);
    qreal size() const { return size_; }
    void setSize(qreal s);
    /// Side of the square the emblem covers in its state, glow included (centred on the emblem).
    qreal extent() const;

    /// Paints one frame at time t into `painter`, centred on `centre` (also used by the benchmark).
    void paintFrame(QPainter* painter, QPointF centre, double t);
    void paint(QPainter* painter) override;
    int frameIntervalMs() const override;

protected:
    /// While work runs (scanning, processing) the emblem shows it, input or not.
    bool restsWithoutInput() const override { return state_ == Idle || state_ == Success; }

signals:
    void changed();

private:
    struct Sprites;
    SigilState state() const { return SigilState(int(state_)); }
    Sprites& sprites(qreal dpr);
    qreal pixelRatio() const;
    void renderCore(Sprites& sp, double t, qreal dpr);
    void paintLayers(QPainter* p, QPointF c, double t, Sprites& sp, qreal dpr);

    ElementalTheme theme_ = ElementalTheme::taiji();
    SigilStateValue state_ = Idle;
    qreal size_ = 180;
    std::unique_ptr<Sprites>
        sprites_; ///< the still layers, drawn once per theme, size, state and pixel ratio
};

/// `colour` with `amount` added to each of red, green and blue, capped at 1, opaque.
QColor lighten(const QColor& colour, double amount);

/// How many times a dash pattern of `on` and `off` points goes round a circle of `diameter`, the pattern
/// being stretched by the fraction of a pixel it takes to make a whole number: the ring then looks the same
/// again after turning by one pattern.
int dashRepeats(double diameter, double on, double off);
/// A dashed circle about `c`, its pattern stretched to go round `dashRepeats` times.
void dashedCircle(QPainter* p, QPointF c, double diameter, const QColor& colour, double width, double on,
                  double off);

} // namespace nerul
