/*
 * Serves process readings from maps stamped with a period number. Each cached call takes the lock,
 * lets expire() decide whether a new period begins, then reads the source only if this period has
 * no reading yet. Failed readings are kept for the period too.
 */
#include "Platform/RecentProcessTable.h"

namespace nerul {

RecentProcessTable::RecentProcessTable(std::shared_ptr<ProcessTable> source, std::shared_ptr<Clock> clock,
                                       double maxAgeSeconds)
    : source_(std::move(source)), clock_(std::move(clock)), maxAge_(maxAgeSeconds) {}

void RecentProcessTable::expire() {
    const double now = clock_->uptime();
    // A clock that went back (a fake one reset in a test) also starts afresh.
    if (readAt_ && now >= *readAt_ && now - *readAt_ <= maxAge_) return;
    readAt_ = now;
    pids_.reset();
    // Every few periods, what the last few did not touch goes (processes that ended).
    if (++period_ % prunePeriods != 0) return;
    auto prune = [&](auto& readings) {
        std::erase_if(readings, [&](const auto& r) { return r.second.period + prunePeriods < period_; });
    };
    prune(stats_);
    prune(executables_);
    prune(ownersAndFootprints_);
}

template <class T, class Read>
const T& RecentProcessTable::recent(Readings<T>& readings, std::int32_t pid, Read&& read) {
    auto [it, added] = readings.try_emplace(pid);
    if (added || it->second.period != period_) {
        it->second.value = read();
        it->second.period = period_;
    }
    return it->second.value;
}

std::optional<std::vector<std::int32_t>> RecentProcessTable::listAllPids() {
    std::lock_guard lock(m_);
    expire();
    // The outer optional says whether the source was asked in this period, the inner one whether
    // the listing succeeded.
    if (!pids_) pids_ = source_->listAllPids();
    return *pids_;
}

std::optional<ProcessStat> RecentProcessTable::stat(std::int32_t pid) {
    std::lock_guard lock(m_);
    expire();
    return recent(stats_, pid, [&] { return source_->stat(pid); });
}

std::optional<std::string> RecentProcessTable::executablePath(std::int32_t pid) {
    std::lock_guard lock(m_);
    expire();
    return recent(executables_, pid, [&] { return source_->executablePath(pid); });
}

std::pair<std::optional<std::uint32_t>, std::optional<std::uint64_t>>
RecentProcessTable::ownerAndFootprint(std::int32_t pid) {
    std::lock_guard lock(m_);
    expire();
    return recent(ownersAndFootprints_, pid, [&] { return source_->ownerAndFootprint(pid); });
}

// Takes no lock itself: ownerAndFootprint locks the non-recursive mutex, and locking it twice
// would deadlock.
std::optional<std::uint32_t> RecentProcessTable::ownerUid(std::int32_t pid) { return ownerAndFootprint(pid).first; }

std::optional<std::uint64_t> RecentProcessTable::footprintBytes(std::int32_t pid) {
    return ownerAndFootprint(pid).second;
}

std::optional<std::string> RecentProcessTable::userName(std::uint32_t uid) { return source_->userName(uid); }

} // namespace nerul
