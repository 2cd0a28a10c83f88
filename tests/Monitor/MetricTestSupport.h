#pragma once
// Helpers for the metric tests: a clock whose waits end only when the test lets them.

#include "Core/Clock.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace nerul::test {

/// A fake clock whose `sleepFor` waits until the test allows one more wait to end (or a stop is
/// requested). Time advances by each completed wait.
class GateClock final : public Clock {
public:
    Date now() const override {
        std::lock_guard g(m_);
        return now_;
    }
    double uptime() const override {
        std::lock_guard g(m_);
        return uptime_;
    }
    bool sleepFor(double seconds, std::stop_token stop = {}) override {
        std::unique_lock l(m_);
        requested_.push_back(seconds);
        cv_.notify_all();
        cv_.wait(l, stop, [&] { return permits_ > 0; });
        if (permits_ == 0) return false;
        --permits_;
        now_ += std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
        uptime_ += seconds;
        return true;
    }
    /// Lets `n` more waits end.
    void allow(int n = 1) {
        {
            std::lock_guard g(m_);
            permits_ += n;
        }
        cv_.notify_all();
    }
    /// Blocks until `n` waits have begun in total.
    void awaitWaits(std::size_t n) {
        std::unique_lock l(m_);
        cv_.wait(l, [&] { return requested_.size() >= n; });
    }
    std::vector<double> requested() const {
        std::lock_guard g(m_);
        return requested_;
    }

private:
    mutable std::mutex m_;
    std::condition_variable_any cv_;
    Date now_ = dateFromSeconds(1'800'000'000.0);
    double uptime_ = 1000;
    int permits_ = 0;
    std::vector<double> requested_;
};

} // namespace nerul::test
