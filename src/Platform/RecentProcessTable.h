#pragma once
// A process table that keeps what it read for a short while, so the samplers of one metric tick (processes,
// then per-process memory) read each process's listing, stat line, executable, owner and footprint once
// (owner and footprint in one read). User names are always asked of the source. Not for actions on
// processes: those check a fresh identity.

#include "Core/Clock.h"
#include "Platform/ProcessTable.h"

#include <mutex>
#include <unordered_map>

namespace nerul {

class RecentProcessTable final : public ProcessTable {
public:
    RecentProcessTable(std::shared_ptr<ProcessTable> source, std::shared_ptr<Clock> clock,
                       double maxAgeSeconds = 0.5);

    std::optional<std::vector<std::int32_t>> listAllPids() override;
    std::optional<ProcessStat> stat(std::int32_t pid) override;
    std::optional<std::string> executablePath(std::int32_t pid) override;
    std::optional<std::uint32_t> ownerUid(std::int32_t pid) override;
    std::optional<std::uint64_t> footprintBytes(std::int32_t pid) override;
    std::pair<std::optional<std::uint32_t>, std::optional<std::uint64_t>>
    ownerAndFootprint(std::int32_t pid) override;
    std::optional<std::string> userName(std::uint32_t uid) override;

private:
    /// Forgets everything once the kept readings are older than the maximum age. Called under the lock.
    void expire();

    std::shared_ptr<ProcessTable> source_;
    std::shared_ptr<Clock> clock_;
    double maxAge_;
    std::mutex m_;
    std::optional<double> readAt_; ///< uptime of the first reading kept
    std::optional<std::optional<std::vector<std::int32_t>>> pids_;
    std::unordered_map<std::int32_t, std::optional<ProcessStat>> stats_;
    std::unordered_map<std::int32_t, std::optional<std::string>> executables_;
    std::unordered_map<std::int32_t, std::pair<std::optional<std::uint32_t>, std::optional<std::uint64_t>>>
        ownersAndFootprints_;
};

} // namespace nerul
