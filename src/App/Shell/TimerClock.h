#pragma once
// Time for the view models: uptime, the wall clock, and work run once after a delay on the GUI thread.
// The system clock uses Qt timers; the manual clock runs due work only when a test advances it, so the
// throttles and delays of a view model are tested without waiting.

#include "Core/Clock.h"
#include "Core/Date.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace nerul {

class TimerClock {
public:
    /// A scheduled piece of work; destroying the handle cancels work that has not run yet.
    class Timer {
    public:
        virtual ~Timer() = default;
    };

    virtual ~TimerClock() = default;
    /// Seconds of monotonic uptime.
    virtual double uptime() const = 0;
    virtual Date now() const = 0;
    /// Runs `work` once, `seconds` from now, on the GUI thread, unless the handle is gone by then.
    virtual std::unique_ptr<Timer> after(double seconds, std::function<void()> work) = 0;

    /// The real clock with Qt timers (made by the composition root).
    static std::shared_ptr<TimerClock> system();
};

/// The time of day and uptime of `clock` as an engine reads a Clock; its waits return at once.
std::shared_ptr<Clock> engineClockOf(std::shared_ptr<TimerClock> clock);

/// A clock that moves only through `advance`, which runs the work that falls due, in time order.
class ManualTimerClock final : public TimerClock {
public:
    explicit ManualTimerClock(Date start = dateFromSeconds(1'800'000'000.0), double uptime = 1000.0);

    double uptime() const override;
    Date now() const override;
    std::unique_ptr<Timer> after(double seconds, std::function<void()> work) override;

    /// Moves the clock forward, running each piece of work as its time comes.
    void advance(double seconds);
    /// Pieces of work scheduled and neither run nor cancelled.
    int pending() const;

private:
    struct Entry;
    class Handle;

    mutable std::mutex m_;
    Date start_;
    double startUptime_;
    double elapsed_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
};

} // namespace nerul
