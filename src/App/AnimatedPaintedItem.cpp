/*
 * Decides when a painted item takes frames from the shared clock. Scene, visibility and
 * reduced-motion changes all lead to refreshAnimation, which compares what is wanted with the
 * present state and subscribes or unsubscribes. A subclass whose wantsFrames() result changes has
 * to call it too, since nothing polls that hook.
 */
#include "App/AnimatedPaintedItem.h"

#include "App/FrameClock.h"

#include <QQuickWindow>

namespace nerul {

AnimatedPaintedItem::AnimatedPaintedItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

AnimatedPaintedItem::~AnimatedPaintedItem() {
    // Otherwise the shared clock could still call an item that is gone.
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

double AnimatedPaintedItem::clockNow() const {
    return FrameClock::shared().now();
}

void AnimatedPaintedItem::refreshAnimation() {
    const bool shown =
        isVisible() && window() && window()->isVisible() && window()->visibility() != QWindow::Minimized;
    // The flag is set before the hook runs, so a refresh made from inside appeared() does not call
    // it again.
    if (shown && !appeared_) {
        appeared_ = true;
        appeared();
    }
    const bool want = shown && motionAllowed() && wantsFrames();
    if (want) {
        // Runs on every refresh that wants frames, also while already animating, so the current
        // interval is passed on.
        FrameClock::shared().subscribe(this, frameIntervalMs());
    } else {
        FrameClock::shared().unsubscribe(this);
    }
    if (want != animating_) {
        animating_ = want;
        emit animatingChanged();
    }
}

void AnimatedPaintedItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // Without this, the item would keep reacting to the window it has left.
        disconnect(windowVisibility_);
        if (value.window)
            windowVisibility_ = connect(value.window, &QWindow::visibilityChanged, this,
                                        &AnimatedPaintedItem::refreshAnimation);
        // The window pointer is not yet updated while this change is delivered.
        QMetaObject::invokeMethod(this, &AnimatedPaintedItem::refreshAnimation, Qt::QueuedConnection);
    } else if (change == ItemVisibleHasChanged) {
        refreshAnimation();
    }
}

} // namespace nerul
