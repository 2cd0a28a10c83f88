/*
 * Holds the path-keyed half of the fake volume source: scripted statistics, existing files and a
 * log of measurements, guarded by one mutex.
 */
#include "Platform/fake/FakeMetricSources.h"

namespace nerul {

void FakeVolumeStats::setStats(const std::string& path, std::optional<FileSystemStats> stats) {
    std::lock_guard g(m_);
    stats_[path] = stats;
}

void FakeVolumeStats::addFile(const std::string& path) {
    std::lock_guard g(m_);
    files_.insert(path);
}

std::vector<std::pair<std::string, bool>> FakeVolumeStats::measured() const {
    std::lock_guard g(m_);
    return measured_;
}

std::optional<FileSystemStats> FakeVolumeStats::fileSystemStats(const std::string& path, bool mayBlock) {
    std::lock_guard g(m_);
    // Logged before the lookup, so paths that cannot be measured appear too.
    measured_.emplace_back(path, mayBlock);
    const auto it = stats_.find(path);
    // A stored entry may itself be nullopt, which reads the same as no entry.
    return it == stats_.end() ? std::nullopt : it->second;
}

bool FakeVolumeStats::fileExists(const std::string& path) {
    std::lock_guard g(m_);
    return files_.count(path) > 0;
}

} // namespace nerul
