#pragma once
// Keeps texts that tell how long ago something happened ("12 sec. ago", "3 min. ago") current. While they
// are on screen one timer on the injected clock waits for the moment the soonest of them reads differently
// and then reports; while they are hidden, or when no date is shown, no timer runs. Showing them again
// reports at once, since time went by unseen. GUI thread only.

#include "App/Shell/TimerClock.h"
#include "Core/Date.h"

#include <functional>
#include <memory>
#include <vector>

namespace nerul {

class RelativeTimeTicker {
public:
    /// `dates` gives the dates whose texts are shown now; `changed` is told when those texts read
    /// differently.
    RelativeTimeTicker(std::shared_ptr<TimerClock> clock, std::function<std::vector<Date>()> dates,
                       std::function<void()> changed);

    /// Whether the texts are on screen.
    void setShown(bool shown);
    bool shown() const { return shown_; }
    /// The shown dates changed: the wait starts over from them.
    void reschedule();
    /// Whether a timer is waiting.
    bool waiting() const { return timer_ != nullptr; }

private:
    void fire();

    std::shared_ptr<TimerClock> clock_;
    std::function<std::vector<Date>()> dates_;
    std::function<void()> changed_;
    bool shown_ = false;
    std::unique_ptr<TimerClock::Timer> timer_;
};

} // namespace nerul
