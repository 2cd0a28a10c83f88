/*
 * Provides timers in two forms: one on Qt's event loop and real time, and a manual one whose time
 * moves when advance() is called. In both, the handle returned by after() controls the work, and
 * destroying it before the work starts cancels it. The manual clock keeps its entries under a
 * mutex and runs due work in order of time on the thread that calls advance(). An adapter lets
 * code that expects a Clock read the time of either.
 */
#include "App/Shell/TimerClock.h"

#include "Core/Clock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace nerul {

namespace {

// A single-shot Qt timer that does nothing once its handle is gone (also when the handle goes inside the
// work itself).
class QtTimer final : public TimerClock::Timer {
public:
    QtTimer(double seconds, std::function<void()> work) {
        // Negative delays become 0, and the upper bound, about eleven and a half days, fits an
        // int.
        const double ms = std::clamp(seconds * 1000.0, 0.0, 1e9);
        // The callback shares the flag rather than pointing to this object, since the Qt timer
        // still fires after the handle is gone.
        QTimer::singleShot(static_cast<int>(std::lround(ms)), [alive = alive_, w = std::move(work)] {
            if (*alive) w();
        });
    }
    ~QtTimer() override { *alive_ = false; }

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SystemTimerClock final : public TimerClock {
public:
    double uptime() const override { return clock_->uptime(); }
    Date now() const override { return clock_->now(); }
    std::unique_ptr<Timer> after(double seconds, std::function<void()> work) override {
        return std::make_unique<QtTimer>(seconds, std::move(work));
    }

private:
    std::shared_ptr<Clock> clock_ = Clock::system();
};

} // namespace

namespace {
class EngineClock final : public Clock {
public:
    explicit EngineClock(std::shared_ptr<TimerClock> clock) : clock_(std::move(clock)) {}
    Date now() const override { return clock_->now(); }
    double uptime() const override { return clock_->uptime(); }
    // Returns without waiting: true to carry on, false once a stop was requested. The clock's time
    // does not move.
    bool sleepFor(double, std::stop_token stop) override { return !stop.stop_requested(); }

private:
    std::shared_ptr<TimerClock> clock_;
};
} // namespace

std::shared_ptr<Clock> engineClockOf(std::shared_ptr<TimerClock> clock) {
    return std::make_shared<EngineClock>(std::move(clock));
}

std::shared_ptr<TimerClock> TimerClock::system() {
    // Created on first use and shared by later callers.
    static const auto clock = std::make_shared<SystemTimerClock>();
    return clock;
}

struct ManualTimerClock::Entry {
    double due = 0;
    std::function<void()> work;
    bool cancelled = false;
};

class ManualTimerClock::Handle final : public TimerClock::Timer {
public:
    // Holds the clock by reference, so the clock must outlive the handles it gave out.
    Handle(ManualTimerClock& clock, std::shared_ptr<Entry> entry) : clock_(clock), entry_(std::move(entry)) {}
    ~Handle() override {
        std::lock_guard g(clock_.m_);
        // Marks the entry and leaves it in the list; the next pass of advance() removes it.
        entry_->cancelled = true;
    }

private:
    ManualTimerClock& clock_;
    std::shared_ptr<Entry> entry_;
};

ManualTimerClock::ManualTimerClock(Date start, double uptime) : start_(start), startUptime_(uptime) {}

double ManualTimerClock::uptime() const {
    std::lock_guard g(m_);
    return startUptime_ + elapsed_;
}

Date ManualTimerClock::now() const {
    std::lock_guard g(m_);
    return start_ + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(elapsed_));
}

std::unique_ptr<TimerClock::Timer> ManualTimerClock::after(double seconds, std::function<void()> work) {
    auto entry = std::make_shared<Entry>();
    entry->work = std::move(work);
    {
        std::lock_guard g(m_);
        // A delay of zero or less is due at once but waits for the next advance(), for which
        // advance(0) is enough.
        entry->due = elapsed_ + std::max(0.0, seconds);
        entries_.push_back(entry);
    }
    return std::make_unique<Handle>(*this, entry);
}

void ManualTimerClock::advance(double seconds) {
    double target = 0;
    {
        std::lock_guard g(m_);
        // Fixed once for the whole call, so time that passes during the loop does not extend it.
        target = elapsed_ + std::max(0.0, seconds);
    }
    for (;;) {
        std::shared_ptr<Entry> next;
        {
            std::lock_guard g(m_);
            std::erase_if(entries_, [](const auto& e) { return e->cancelled; });
            // Picks the earliest due entry; the strict comparison lets entries due at the same
            // time run in the order they were added. With work due at 1 and 3, advance(2) from 0
            // runs the first and leaves the second.
            for (const auto& e : entries_)
                if (e->due <= target && (!next || e->due < next->due)) next = e;
            if (!next) {
                elapsed_ = target;
                return;
            }
            // The clock shows the entry's due time while its work runs, so delays requested there
            // count from it. Work at 1 that asks for 0.5 more is due at 1.5 and still runs within
            // advance(2).
            elapsed_ = std::max(elapsed_, next->due);
            next->cancelled = true; // runs once
        }
        // Called without the lock, because the work may call after() or drop a handle, and both
        // take it. The local pointer keeps the entry alive meanwhile.
        next->work();
    }
}

int ManualTimerClock::pending() const {
    std::lock_guard g(m_);
    // Cancelled and finished entries can still be in the list, so its size would be too high.
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->cancelled; }));
}

} // namespace nerul
