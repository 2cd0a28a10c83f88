#pragma once
// The one clock behind every animation of the interface. Animated items subscribe while they are shown
// and moving; the clock runs its timer only while someone is subscribed, at the shortest interval asked
// for, and hands each subscriber at most one frame per its own interval.

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace nerul {

class AnimatedPaintedItem;

class FrameClock : public QObject {
    Q_OBJECT
public:
    static FrameClock& shared();
    explicit FrameClock(QObject* parent = nullptr);

    /// Seconds since 1 January 2001, 00:00 UTC.
    double now() const;
    /// Replaces the wall clock (tests); an empty function restores it.
    void setTimeSource(std::function<double()> source);

    void subscribe(AnimatedPaintedItem* item, int intervalMs);
    void unsubscribe(AnimatedPaintedItem* item);
    bool isSubscribed(const AnimatedPaintedItem* item) const;
    int subscriberCount() const { return int(subscribers_.size()); }
    bool isRunning() const { return timer_.isActive(); }
    int intervalMs() const { return timer_.interval(); }

    /// Hands a frame to every subscriber whose interval has passed.
    void tick();
    /// Frames handed out since the clock was made.
    long long framesDelivered() const { return frames_; }

private:
    struct Subscriber {
        AnimatedPaintedItem* item;
        int intervalMs;
        double lastFrame;
    };
    void reschedule();

    QTimer timer_;
    std::vector<Subscriber> subscribers_;
    std::function<double()> source_;
    long long frames_ = 0;
};

/// The longest interval between frames at which something moving `pixelsPerSecond` still looks smooth:
/// at most three quarters of a pixel per frame, between 30 frames a second and one a second.
int smoothFrameIntervalMs(double pixelsPerSecond);

} // namespace nerul
