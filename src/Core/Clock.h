#pragma once
// Time sources. Engines take a Clock so tests can run on a fake one without sleeping.

#include "Core/Date.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>

namespace nerul {

class Clock {
public:
    virtual ~Clock() = default;
    /// The current wall-clock time.
    virtual Date now() const = 0;
    /// Seconds of monotonic uptime (never goes back).
    virtual double uptime() const = 0;
    /// Waits `seconds`; returns false at once when `stop` is requested before or during the wait.
    virtual bool sleepFor(double seconds, std::stop_token stop = {}) = 0;

    /// The process's real clock. The composition root makes it and hands it on; engines take their clock
    /// as an argument.
    static std::shared_ptr<Clock> system();
};

class SystemClock final : public Clock {
public:
    Date now() const override;
    double uptime() const override;
    bool sleepFor(double seconds, std::stop_token stop = {}) override;
};

/// A clock that only moves when told. `sleepFor` advances it by the requested time and returns at once,
/// so code that waits in steps runs through its steps without real waiting.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Date start = dateFromSeconds(1'800'000'000.0), double uptime = 1000.0);
    Date now() const override;
    double uptime() const override;
    bool sleepFor(double seconds, std::stop_token stop = {}) override;

    void advance(double seconds);
    void setNow(Date d);
    /// Total seconds requested through sleepFor.
    double sleptSeconds() const;
    int sleepCalls() const;

private:
    mutable std::mutex m_;
    Date now_;
    double uptime_;
    double slept_ = 0;
    int sleeps_ = 0;
};

} // namespace nerul
