#pragma once
// Base of the painted items that move. An item takes frames from the shared `FrameClock` only while it
// is visible in a window that is shown, exposed (not minimized, not covered where the platform says so),
// it wants to move, and reduced motion is off (unless it ignores that flag). A decoration moves only while
// its window is also the active one: when the window loses focus it finishes its current cycle (a spinning
// mark completes its turn) and stops there; it takes up where it stopped when the window is active again.
// Work indicators (spinners of running tasks) are no decorations: they move while their window is shown.
// A decoration also comes to rest, the same way, once its window was left alone for a while (no pointer
// move, key, wheel or touch: see `WindowPresence`), and moves again at the next input: a still window
// costs nothing.

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace nerul {

class AnimatedPaintedItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
public:
    explicit AnimatedPaintedItem(QQuickItem* parent = nullptr);
    ~AnimatedPaintedItem() override;

    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);
    /// Whether the item takes frames from the clock right now (also while it finishes its cycle).
    bool animating() const { return animating_; }
    /// Whether the item is finishing its cycle after its window lost focus.
    bool windingDown() const { return windDownUntil_ >= 0; }
    /// Milliseconds between frames: the longest interval at which the item's motion still looks smooth.
    virtual int frameIntervalMs() const { return 1000 / 30; }

    /// One frame from the clock at time t (seconds since 1 January 2001): ends a finished cycle, then
    /// advances.
    void frame(double t);
    /// One frame at time t; repaints by default.
    virtual void advance(double t);

signals:
    void reduceMotionChanged();
    void animatingChanged();

protected:
    /// Whether the item has something to move (besides visibility and reduced motion).
    virtual bool wantsFrames() const { return true; }
    /// Items that move whatever the reduced-motion flag says return false.
    virtual bool honoursReduceMotion() const { return true; }
    /// Decorations move only in the active window; work indicators return false.
    virtual bool isDecoration() const { return true; }
    /// Decorations rest while their window is left alone; one that shows work going on returns false.
    virtual bool restsWithoutInput() const { return isDecoration(); }
    /// The animation time at which the cycle running at animation time `t` ends; by default at once.
    virtual double cycleEnd(double t) const { return t; }
    /// Called once, the first time the item is visible in a window.
    virtual void appeared() {}
    /// Time of the clock now.
    double clockNow() const;
    /// Whether the item's window has shown a frame. A decoration that is slow to draw the first time calls
    /// it from `paint` and draws nothing while it is false: the window's first frame shows without waiting
    /// for it, and the item is repainted for the frame after.
    bool windowShowedAFrame();
    /// The item's own animation time: the clock's time less every stretch during which the item stood
    /// still, so that a stopped item resumes where it stopped.
    double animationTime() const;
    /// Re-evaluates whether frames are needed; call after a change of `wantsFrames()`.
    void refreshAnimation();
    bool motionAllowed() const { return !(honoursReduceMotion() && reduceMotion_); }

    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void setAnimating(bool on);
    void stop(double animationTimeAtStop);

    bool reduceMotion_ = false;
    bool animating_ = false;
    bool appeared_ = false;
    double windDownUntil_ = -1; ///< animation time at which the cycle ends; negative when not winding down
    double stoppedAt_ = -1;     ///< animation time frozen while still; negative while moving
    double timeOffset_ = 0;     ///< clock time minus animation time
    QMetaObject::Connection windowPresence_;
    QMetaObject::Connection firstFrame_;
};

} // namespace nerul
