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
    stats_.clear();
    executables_.clear();
    ownersAndFootprints_.clear();
}

std::optional<std::vector<std::int32_t>> RecentProcessTable::listAllPids() {
    std::lock_guard lock(m_);
    expire();
    if (!pids_) pids_ = source_->listAllPids();
    return *pids_;
}

std::optional<ProcessStat> RecentProcessTable::stat(std::int32_t pid) {
    std::lock_guard lock(m_);
    expire();
    const auto it = stats_.find(pid);
    if (it != stats_.end()) return it->second;
    return stats_.emplace(pid, source_->stat(pid)).first->second;
}

std::optional<std::string> RecentProcessTable::executablePath(std::int32_t pid) {
    std::lock_guard lock(m_);
    expire();
    const auto it = executables_.find(pid);
    if (it != executables_.end()) return it->second;
    return executables_.emplace(pid, source_->executablePath(pid)).first->second;
}

std::pair<std::optional<std::uint32_t>, std::optional<std::uint64_t>>
RecentProcessTable::ownerAndFootprint(std::int32_t pid) {
    std::lock_guard lock(m_);
    expire();
    const auto it = ownersAndFootprints_.find(pid);
    if (it != ownersAndFootprints_.end()) return it->second;
    return ownersAndFootprints_.emplace(pid, source_->ownerAndFootprint(pid)).first->second;
}

std::optional<std::uint32_t> RecentProcessTable::ownerUid(std::int32_t pid) { return ownerAndFootprint(pid).first; }

std::optional<std::uint64_t> RecentProcessTable::footprintBytes(std::int32_t pid) {
    return ownerAndFootprint(pid).second;
}

std::optional<std::string> RecentProcessTable::userName(std::uint32_t uid) { return source_->userName(uid); }

} // namespace nerul
