/*
 * Drives all subscribed items from one timer. Subscribing and unsubscribing both end in
 * reschedule, which sets the timer to the smallest interval or stops it, and tick then decides for
 * each item whether its own interval has passed.
 */
#include "App/Design/FrameClock.h"

#include "App/Design/AnimatedPaintedItem.h"
#include "App/Shell/SharedObject.h"

#include <QDateTime>

#include <algorithm>

namespace nerul {

namespace {
// The 11323 days between the two dates, times 86400 seconds.
constexpr double secondsFrom1970To2001 = 978307200.0;
}

FrameClock& FrameClock::shared() {
    return SharedObject<FrameClock>::get([] { return new FrameClock(); });
}

FrameClock::FrameClock(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FrameClock::tick);
}

double FrameClock::now() const {
    if (source_) return source_();
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - secondsFrom1970To2001;
}

void FrameClock::setTimeSource(std::function<double()> source) {
    source_ = std::move(source);
}

void FrameClock::subscribe(AnimatedPaintedItem* item, int intervalMs) {
    auto it = std::find_if(subscribers_.begin(), subscribers_.end(), [&](auto& s) { return s.item == item; });
    if (it != subscribers_.end()) {
        // A repeated subscription changes the interval and keeps lastFrame, so the item's rhythm
        // is not restarted. A new one starts at now and gets its first frame an interval later.
        it->intervalMs = intervalMs;
    } else {
        subscribers_.push_back({item, intervalMs, now()});
    }
    reschedule();
}

void FrameClock::unsubscribe(AnimatedPaintedItem* item) {
    std::erase_if(subscribers_, [&](auto& s) { return s.item == item; });
    reschedule();
}

bool FrameClock::isSubscribed(const AnimatedPaintedItem* item) const {
    return std::any_of(subscribers_.begin(), subscribers_.end(), [&](auto& s) { return s.item == item; });
}

void FrameClock::reschedule() {
    if (subscribers_.empty()) {
        timer_.stop();
        return;
    }
    int interval = subscribers_.front().intervalMs;
    for (const auto& s : subscribers_)
        interval = std::min(interval, s.intervalMs);
    // Restarting a running timer would push its next timeout back, so it is left alone when the
    // interval is unchanged.
    if (timer_.interval() != interval || !timer_.isActive()) timer_.start(interval);
}

void FrameClock::tick() {
    const double t = now();
    // A frame may unsubscribe items; walk a copy.
    const auto due = subscribers_;
    for (const auto& s : due) {
        // A little slack so a timer that fires a few milliseconds early still delivers the frame.
        if ((t - s.lastFrame) * 1000.0 < s.intervalMs * 0.9) continue;
        auto it =
            std::find_if(subscribers_.begin(), subscribers_.end(), [&](auto& x) { return x.item == s.item; });
        if (it == subscribers_.end()) continue;
        // Stored before frame is called, because frame may alter subscribers_ and leave the
        // iterator invalid.
        it->lastFrame = t;
        ++frames_;
        s.item->frame(t);
    }
}

int smoothFrameIntervalMs(double pixelsPerSecond) {
    constexpr int fastest = 1000 / 30, slowest = 1000;
    // Written as a negation so that NaN also gets the slowest rate.
    if (!(pixelsPerSecond > 0)) return slowest;
    const double interval = 1000.0 * 0.75 / pixelsPerSecond;
    // The slow limit is tested on the double, before a tiny speed could overflow int. At 10 pixels
    // a second the result is 75 ms; at 100 it is 7.5, raised to 33.
    return interval >= slowest ? slowest : std::max(fastest, int(interval));
}

} // namespace nerul
