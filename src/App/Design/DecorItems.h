#pragma once
// The small drawn components: sparkline, star field, orbit dots, taiji figure, element badge, spinners,
// progress ring, the disk analyzer's icon and the brand emblem. Their geometry comes from
// DrawingGeometry.h; colours that follow the appearance are handed in by their QML components.

#include "App/Design/AnimatedPaintedItem.h"
#include "App/Design/ElementalTheme.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickPaintedItem>

#include <algorithm>
#include <functional>
#include <vector>

namespace nerul {

class SparklineItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<qreal> values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal lower READ lower WRITE setLower NOTIFY changed)
    Q_PROPERTY(qreal upper READ upper WRITE setUpper NOTIFY changed)
public:
    explicit SparklineItem(QQuickItem* parent = nullptr);
    QList<qreal> values() const { return values_; }
    void setValues(const QList<qreal>& v);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    qreal lower() const { return lower_; }
    void setLower(qreal v);
    qreal upper() const { return upper_; }
    void setUpper(qreal v);
    void paint(QPainter* painter) override;
signals:
    void changed();

private:
    QList<qreal> values_;
    QColor color_ = Qt::white;
    qreal lower_ = 0, upper_ = 1;
};

class StarfieldItem : public nerul::AnimatedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int starCount READ starCount WRITE setStarCount NOTIFY starCountChanged)
    /// The colour the stars are seen against: where their twinkle would not show, they stand still.
    Q_PROPERTY(QColor backdrop READ backdrop WRITE setBackdrop NOTIFY backdropChanged)
public:
    explicit StarfieldItem(QQuickItem* parent = nullptr);
    int starCount() const { return starCount_; }
    void setStarCount(int n);
    void paint(QPainter* painter) override;
    /// Number of times the stars were painted (for checks of the redraw rate).
    Q_INVOKABLE int paintCount() const { return paints_; }
    int frameIntervalMs() const override { return 2000; }
    QColor backdrop() const { return backdrop_; }
    void setBackdrop(const QColor& c);
signals:
    void starCountChanged();
    void backdropChanged();

protected:
    bool wantsFrames() const override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    /// One image of the item's size (see SingleImagePaint.h): the field fills the window.
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    int starCount_ = 0;
    QColor backdrop_ = Qt::black;
    int paints_ = 0;
};

/// Base of the items that turn at a steady rate from the moment they first come on screen.
class SpinningItem : public nerul::AnimatedPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using AnimatedPaintedItem::AnimatedPaintedItem;

protected:
    /// Seconds per full turn.
    virtual double period() const = 0;
    /// Diameter of the circle the fastest-moving part travels on, in points.
    virtual double travelDiameter() const = 0;
    /// How many times a turn the figure looks as it did (a figure with n-fold symmetry looks the same every
    /// 360/n degrees): its visible cycle is that part of a turn.
    virtual int symmetry() const { return 1; }
    /// The angle of the turn now, in degrees clockwise; 0 before spinning starts or while still.
    double angle() const;
    void startSpinning();
    bool spinning() const { return spinning_; }
    bool wantsFrames() const override { return spinning_; }
    /// The visible cycle: a spinning mark that loses focus turns on to its next rest pose (a pose that looks
    /// like its first), at most 1/symmetry() of a turn.
    double cycleEnd(double t) const override;
    /// Paints the item as `paintAt` draws it turned by an angle, through one cached picture per step of the
    /// visible cycle (as many steps as frames), so that a turning mark is drawn once per step, not at every
    /// frame.
    void paintTurning(QPainter* painter, const std::function<void(QPainter*, double)>& paintAt);
    /// Forgets the cached pictures; call when what the item draws changes.
    void forgetTurns() { turns_.clear(); }

public:
    int frameIntervalMs() const override;

private:
    bool spinning_ = false;
    double spinStart_ = 0;
    std::vector<QImage> turns_;
    QSize turnPixels_;
    qreal turnRatio_ = 0;
};

class OrbitDotsItem : public nerul::SpinningItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor ringColor MEMBER ringColor_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor dotColor MEMBER dotColor_ NOTIFY colorsChanged)
public:
    explicit OrbitDotsItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void colorsChanged();

protected:
    double period() const override { return 1.6; }
    double travelDiameter() const override { return 28; }
    void appeared() override { startSpinning(); }

private:
    QColor ringColor_, dotColor_;
};

class TaijiItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor primaryColor MEMBER primary_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryColor MEMBER secondary_ NOTIFY colorsChanged)
public:
    explicit TaijiItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void colorsChanged();

private:
    QColor primary_ = Qt::white, secondary_ = Qt::black;
};

/// The round mark of a page's element. The item is larger than the badge (room for the turning arc);
/// the badge of diameter `size` is drawn in its centre.
class ElementalBadgeItem : public nerul::SpinningItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(nerul::ElementalTheme theme READ theme WRITE setTheme NOTIFY changed)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(QColor neutralRingColor MEMBER neutralRing_ NOTIFY changed)
    Q_PROPERTY(QColor neutralFigureColor MEMBER neutralFigure_ NOTIFY changed)
    Q_PROPERTY(QColor figureBackColor MEMBER figureBack_ NOTIFY changed)
    Q_PROPERTY(bool taijiFigure READ taijiFigure NOTIFY changed)
public:
    explicit ElementalBadgeItem(QQuickItem* parent = nullptr);
    ElementalTheme theme() const { return theme_; }
    void setTheme(const ElementalTheme& t);
    bool active() const { return active_; }
    void setActive(bool on);
    qreal size() const { return size_; }
    void setSize(qreal s);
    /// The taiji figure is drawn for the taiji theme and the neutral one; the element figure otherwise.
    bool taijiFigure() const;
    /// Whether the turning arc of an active element badge is drawn.
    Q_INVOKABLE bool showsArc() const { return !taijiFigure() && active_ && !reduceMotion(); }
    void paint(QPainter* painter) override;
signals:
    void changed();

protected:
    double period() const override { return 3.6; }
    /// A turning circle shows no motion: for the taiji what moves is the figure inside the ring.
    double travelDiameter() const override { return taijiFigure() ? 0.72 * size_ : 1.5 * size_; }
    void appeared() override;
    bool wantsFrames() const override { return spinning() && (taijiFigure() || active_); }

private:
    void paintAt(QPainter* painter, double angle);
    ElementalTheme theme_ = ElementalTheme::none();
    bool active_ = false;
    qreal size_ = 17;
    QColor neutralRing_, neutralFigure_, figureBack_;
};

class MiniSpinnerItem : public nerul::SpinningItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY colorChanged)
public:
    explicit MiniSpinnerItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void colorChanged();

protected:
    double period() const override { return 1.1; }
    double travelDiameter() const override { return std::min(width(), height()); }
    bool honoursReduceMotion() const override { return false; }
    bool isDecoration() const override { return false; }
    void appeared() override { startSpinning(); }

private:
    QColor color_;
};

/// The small indeterminate progress indicator: twelve spokes whose brightness circles.
class ActivityIndicatorItem : public nerul::AnimatedPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY colorChanged)
public:
    explicit ActivityIndicatorItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void colorChanged();

protected:
    int frameIntervalMs() const override { return 83; }
    bool isDecoration() const override { return false; }

private:
    QColor color_;
};

/// A ring that grows clockwise from the top with the progress, and a dot in its centre.
class ProgressRingItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress MEMBER progress_ NOTIFY changed)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY changed)
    Q_PROPERTY(QColor dotColor MEMBER dotColor_ NOTIFY changed)
    Q_PROPERTY(qreal lineWidth MEMBER lineWidth_ NOTIFY changed)
    Q_PROPERTY(qreal dotSize MEMBER dotSize_ NOTIFY changed)
public:
    explicit ProgressRingItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void changed();

private:
    qreal progress_ = 0, lineWidth_ = 1.8, dotSize_ = 4;
    QColor color_, dotColor_;
};

/// The disk analyzer's icon; its edge length is the item's smaller side.
class PirelIconItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit PirelIconItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

/// The emblem at the top of the sidebar: a ring, a turning dashed ring, a glowing disc and the taiji.
class BrandEmblemItem : public nerul::SpinningItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor ringColor MEMBER ringColor_ NOTIFY ringColorChanged)
public:
    explicit BrandEmblemItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
signals:
    void ringColorChanged();

protected:
    double period() const override { return 20; }
    double travelDiameter() const override { return 28; }
    /// Only the dashed ring turns, and it holds a whole number of dashes.
    int symmetry() const override;
    void appeared() override;

private:
    void paintAt(QPainter* painter, double angle);
    QColor ringColor_;
};

/// Strokes an arc of a circle inscribed in `rect` from `startDeg` (clockwise from 3 o'clock) over `sweepDeg`.
void strokeArc(QPainter* p, const QRectF& rect, double startDeg, double sweepDeg);
/// Paints the six fills of the taiji figure into `rect`.
void paintTaiji(QPainter* p, const QRectF& rect, const QColor& primary, const QColor& secondary);

} // namespace nerul
