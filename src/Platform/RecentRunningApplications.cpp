/*
 * Keeps one reading of processes() and reuses it until it is older than the maximum age; the other
 * two calls go straight to the source without the lock.
 */
#include "Platform/RecentRunningApplications.h"

namespace nerul {

RecentRunningApplications::RecentRunningApplications(std::shared_ptr<RunningApplications> source,
                                                     std::shared_ptr<Clock> clock, double maxAgeSeconds)
    : source_(std::move(source)), clock_(std::move(clock)), maxAge_(maxAgeSeconds) {}

std::vector<RunningApplication> RecentRunningApplications::list() const { return source_->list(); }

std::optional<RunningApplication> RecentRunningApplications::application(std::int32_t pid) const {
    return source_->application(pid);
}

std::vector<RunningApplication> RecentRunningApplications::processes() const {
    std::lock_guard lock(m_);
    const double now = clock_->uptime();
    // A clock that went back (a fake one reset in a test) also reads afresh.
    if (!readAt_ || now < *readAt_ || now - *readAt_ > maxAge_) {
        // The time is set after the read, so a throwing source leaves the old time in place.
        processes_ = source_->processes();
        readAt_ = now;
    }
    // Copied under the lock, so callers own their list.
    return processes_;
}

} // namespace nerul
