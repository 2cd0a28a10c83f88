#include "App/Design/RelativeTimeTicker.h"

#include "Core/Format.h"

#include <algorithm>
#include <optional>

namespace nerul {

RelativeTimeTicker::RelativeTimeTicker(std::shared_ptr<TimerClock> clock, std::function<std::vector<Date>()> dates,
                                       std::function<void()> changed)
    : clock_(std::move(clock)), dates_(std::move(dates)), changed_(std::move(changed)) {}

void RelativeTimeTicker::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (!shown_) {
        timer_.reset();
        return;
    }
    fire();
}

void RelativeTimeTicker::reschedule() {
    timer_.reset();
    if (!shown_ || !clock_) return;
    const Date now = clock_->now();
    std::optional<double> soonest;
    for (const Date d : dates_ ? dates_() : std::vector<Date>{}) {
        const double wait = Format::relativeDateChangesIn(d, now);
        soonest = soonest ? std::min(*soonest, wait) : wait;
    }
    // A moment past the change, so that a clock read a hair early still sees the new text.
    constexpr double margin = 0.001;
    if (soonest) timer_ = clock_->after(*soonest + margin, [this] { fire(); });
}

void RelativeTimeTicker::fire() {
    // The texts are read again on the report; the report may change the dates, which reschedules.
    timer_.reset();
    if (changed_) changed_();
    if (!timer_) reschedule();
}

} // namespace nerul
