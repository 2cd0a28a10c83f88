/*
 * Decides when a painted item takes clock frames and keeps its private time continuous across
 * pauses. Changes of window, visibility or reduced motion lead to refreshAnimation(), which
 * subscribes to the clock, starts a wind-down or stops; frame() completes a wind-down once its end
 * is reached. timeOffset_, stoppedAt_ and windDownUntil_ carry the state between these calls.
 */
#include "App/Design/AnimatedPaintedItem.h"

#include "App/Design/FrameClock.h"
#include "App/Shell/WindowPresence.h"

#include <QQuickWindow>

namespace nerul {

AnimatedPaintedItem::AnimatedPaintedItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

AnimatedPaintedItem::~AnimatedPaintedItem() {
    // The clock was given this pointer, so it has to be withdrawn before the item is gone.
    FrameClock::shared().unsubscribe(this);
}

void AnimatedPaintedItem::setReduceMotion(bool on) {
    if (reduceMotion_ == on) return;
    reduceMotion_ = on;
    emit reduceMotionChanged();
    refreshAnimation();
    update();
}

void AnimatedPaintedItem::advance(double) {
    update();
}

void AnimatedPaintedItem::frame(double t) {
    if (windDownUntil_ >= 0 && t - timeOffset_ >= windDownUntil_) {
        // Copied first because stop() resets windDownUntil_; the last advance then lands on the
        // cycle's exact end, not on this later frame.
        const double end = windDownUntil_;
        stop(end);
        advance(end + timeOffset_);
        return;
    }
    advance(t);
}

double AnimatedPaintedItem::clockNow() const {
    return FrameClock::shared().now();
}

bool AnimatedPaintedItem::windowShowedAFrame() {
    QQuickWindow* w = window();
    if (!w || WindowPresence::showedAFrame(w)) return true;
    // Several paints may come before the first frame; one pending connection is enough for them.
    if (!firstFrame_)
        firstFrame_ = connect(
            WindowPresence::of(w), &WindowPresence::firstFrameShown, this, [this] { update(); },
            Qt::SingleShotConnection);
    return false;
}

double AnimatedPaintedItem::animationTime() const {
    return stoppedAt_ >= 0 ? stoppedAt_ : clockNow() - timeOffset_;
}

void AnimatedPaintedItem::setAnimating(bool on) {
    if (on == animating_) return;
    animating_ = on;
    emit animatingChanged();
}

void AnimatedPaintedItem::stop(double animationTimeAtStop) {
    FrameClock::shared().unsubscribe(this);
    windDownUntil_ = -1;
    // A second stop keeps the time frozen by the first, so the pose does not jump.
    if (stoppedAt_ < 0) stoppedAt_ = animationTimeAtStop;
    setAnimating(false);
}

void AnimatedPaintedItem::refreshAnimation() {
    QQuickWindow* w = window();
    const bool shown = isVisible() && WindowPresence::isShown(w);
    if (shown && !appeared_) {
        appeared_ = true;
        appeared();
    }
    const bool moving = shown && motionAllowed() && wantsFrames();
    const bool focused = !isDecoration() || (WindowPresence::isActive(w) &&
                                             !(restsWithoutInput() && WindowPresence::isLeftAlone(w)));
    if (moving && focused) {
        windDownUntil_ = -1;
        if (stoppedAt_ >= 0) {
            // Stopped at 5 with the clock now at 12, the offset becomes 7, and animationTime()
            // goes on from 5.
            timeOffset_ = clockNow() - stoppedAt_;
            stoppedAt_ = -1;
        }
        FrameClock::shared().subscribe(this, frameIntervalMs());
        setAnimating(true);
    } else if (moving && animating_) {
        // The window lost focus or was left alone: finish this cycle, then stand still.
        if (windDownUntil_ < 0) {
            const double now = animationTime();
            windDownUntil_ = cycleEnd(now);
            // The default cycleEnd() returns `now`, so such items stop at once.
            if (windDownUntil_ <= now) stop(now);
        }
    } else if (stoppedAt_ < 0 || animating_) {
        stop(animationTime());
    }
}

void AnimatedPaintedItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        disconnect(windowPresence_);
        if (value.window)
            windowPresence_ = connect(WindowPresence::of(value.window), &WindowPresence::changed, this,
                                      &AnimatedPaintedItem::refreshAnimation);
        // The window pointer is not yet updated while this change is delivered.
        QMetaObject::invokeMethod(this, &AnimatedPaintedItem::refreshAnimation, Qt::QueuedConnection);
    } else if (change == ItemVisibleHasChanged) {
        refreshAnimation();
    }
}

} // namespace nerul
