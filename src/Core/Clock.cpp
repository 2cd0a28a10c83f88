/*
 * Supplies time from the system's clocks or from a fake that moves only by calls. Both keep wall
 * time apart from uptime, and both let a stop request end a sleep with false. The fake guards its
 * state with one mutex, so one thread can advance it while another reads.
 */
#include "Core/Clock.h"

#include <chrono>
#include <thread>

namespace nerul {

std::shared_ptr<Clock> Clock::system() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

Date SystemClock::now() const {
    return std::chrono::system_clock::now();
}

double SystemClock::uptime() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool SystemClock::sleepFor(double seconds, std::stop_token stop) {
    // Tested before the duration, so even a sleep of zero reports a stop.
    if (stop.stop_requested()) return false;
    if (seconds <= 0) return true;
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The predicate is constantly false and nobody notifies, so only the stop token or the
    // deadline ends the wait. The final check decides the result.
    return !cv.wait_until(lock, stop, deadline, [] { return false; }) && !stop.stop_requested();
}

FakeClock::FakeClock(Date start, double uptime) : now_(start), uptime_(uptime) {}

Date FakeClock::now() const {
    std::lock_guard g(m_);
    return now_;
}

double FakeClock::uptime() const {
    std::lock_guard g(m_);
    return uptime_;
}

bool FakeClock::sleepFor(double seconds, std::stop_token stop) {
    if (stop.stop_requested()) return false;
    {
        std::lock_guard g(m_);
        if (seconds > 0) {
            now_ += std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
            uptime_ += seconds;
            slept_ += seconds;
        }
        // Counts sleeps of zero or less too, though they move no time.
        ++sleeps_;
    }
    // Gives other threads a chance to run, since a loop of fake sleeps never blocks; the lock is
    // already released here.
    std::this_thread::yield();
    return !stop.stop_requested();
}

void FakeClock::advance(double seconds) {
    std::lock_guard g(m_);
    now_ += std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
    uptime_ += seconds;
}

// Leaves uptime alone, as when the wall clock is set by hand.
void FakeClock::setNow(Date d) {
    std::lock_guard g(m_);
    now_ = d;
}

double FakeClock::sleptSeconds() const {
    std::lock_guard g(m_);
    return slept_;
}

int FakeClock::sleepCalls() const {
    std::lock_guard g(m_);
    return sleeps_;
}

} // namespace nerul
