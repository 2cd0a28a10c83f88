#pragma once
// Base of the painted items that move. An item takes frames from the shared `FrameClock` only while it
// is visible in a shown window, wants to move, and reduced motion is off (unless it ignores that flag).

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
    /// Whether the item takes frames from the clock right now.
    bool animating() const { return animating_; }

    /// One frame at time t (seconds since 1 January 2001); repaints by default.
    virtual void advance(double t);

signals:
    void reduceMotionChanged();
    void animatingChanged();

protected:
    /// Milliseconds between frames.
    virtual int frameIntervalMs() const { return 1000 / 30; }
    /// Whether the item has something to move (besides visibility and reduced motion).
    virtual bool wantsFrames() const { return true; }
    /// Items that move whatever the reduced-motion flag says return false.
    virtual bool honoursReduceMotion() const { return true; }
    /// Called once, the first time the item is visible in a window.
    virtual void appeared() {}
    /// Time of the clock now.
    double clockNow() const;
    /// Re-evaluates whether frames are needed; call after a change of `wantsFrames()`.
    void refreshAnimation();
    bool motionAllowed() const { return !(honoursReduceMotion() && reduceMotion_); }

    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    bool reduceMotion_ = false;
    bool animating_ = false;
    bool appeared_ = false;
    QMetaObject::Connection windowVisibility_;
};

} // namespace nerul
