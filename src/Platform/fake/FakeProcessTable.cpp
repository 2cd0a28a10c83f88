/*
 * Keeps processes and user names in two maps behind one mutex, so a test can change them while
 * another thread looks things up. Lookups return copies, with nullopt for an unknown pid or uid;
 * path and user name lookups are also counted.
 */
#include "Platform/fake/FakeProcessTable.h"

namespace nerul {

void FakeProcessTable::set(std::int32_t pid, Process p) {
    std::lock_guard lock(m_);
    processes_[pid] = std::move(p);
}

// Fills the record without the lock because set takes it, and std::mutex must not be locked twice
// by one thread. The footprint stays absent; give it through set or at.
void FakeProcessTable::add(std::int32_t pid, const std::string& comm, std::uint64_t timeNs,
                           std::uint64_t residentBytes, std::optional<std::uint32_t> uid,
                           std::optional<std::string> path, std::uint64_t startTime) {
    Process p;
    p.stat.comm = comm;
    p.stat.state = 'S';
    p.stat.totalTimeNs = timeNs;
    p.stat.residentBytes = residentBytes;
    p.stat.startTime = startTime;
    p.uid = uid;
    p.path = std::move(path);
    set(pid, std::move(p));
}

void FakeProcessTable::remove(std::int32_t pid) {
    std::lock_guard lock(m_);
    processes_.erase(pid);
}

// The lock covers only the lookup, not later use of the reference, so edit through it while no
// other thread uses the table. An unknown pid throws std::out_of_range. Map entries do not move,
// so the reference holds until that pid is removed.
FakeProcessTable::Process& FakeProcessTable::at(std::int32_t pid) {
    std::lock_guard lock(m_);
    return processes_.at(pid);
}

void FakeProcessTable::setUser(std::uint32_t uid, const std::string& name) {
    std::lock_guard lock(m_);
    users_[uid] = name;
}

void FakeProcessTable::setListingFails(bool fails) {
    std::lock_guard lock(m_);
    listingFails_ = fails;
}

int FakeProcessTable::userLookups() const {
    std::lock_guard lock(m_);
    return userLookups_;
}

int FakeProcessTable::pathLookups() const {
    std::lock_guard lock(m_);
    return pathLookups_;
}

std::optional<std::vector<std::int32_t>> FakeProcessTable::listAllPids() {
    std::lock_guard lock(m_);
    // A failed listing is nullopt, distinct from the empty list that a table without processes
    // gives.
    if (listingFails_) return std::nullopt;
    std::vector<std::int32_t> pids;
    // The map is ordered by key, so pids come out ascending, not in the order they were added.
    for (const auto& [pid, p] : processes_)
        pids.push_back(pid);
    return pids;
}

std::optional<ProcessStat> FakeProcessTable::stat(std::int32_t pid) {
    std::lock_guard lock(m_);
    const auto it = processes_.find(pid);
    if (it == processes_.end()) return std::nullopt;
    return it->second.stat;
}

std::optional<std::string> FakeProcessTable::executablePath(std::int32_t pid) {
    std::lock_guard lock(m_);
    // Counted before the search, so lookups of unknown pids are included.
    ++pathLookups_;
    const auto it = processes_.find(pid);
    if (it == processes_.end()) return std::nullopt;
    // May be nullopt for a known process too, when it was added without a path.
    return it->second.path;
}

std::optional<std::uint32_t> FakeProcessTable::ownerUid(std::int32_t pid) {
    std::lock_guard lock(m_);
    const auto it = processes_.find(pid);
    if (it == processes_.end()) return std::nullopt;
    return it->second.uid;
}

std::optional<std::uint64_t> FakeProcessTable::footprintBytes(std::int32_t pid) {
    std::lock_guard lock(m_);
    const auto it = processes_.find(pid);
    if (it == processes_.end()) return std::nullopt;
    return it->second.footprint;
}

std::optional<std::string> FakeProcessTable::userName(std::uint32_t uid) {
    std::lock_guard lock(m_);
    // Counts misses as well as hits.
    ++userLookups_;
    const auto it = users_.find(uid);
    if (it == users_.end()) return std::nullopt;
    return it->second;
}

} // namespace nerul
