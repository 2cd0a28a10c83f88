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
    /// A reading and the period it belongs to.
    template <class T> struct Kept {
        std::uint64_t period = 0;
        T value;
    };
    template <class T> using Readings = std::unordered_map<std::int32_t, Kept<T>>;

    /// Starts a new period once the kept readings are older than the maximum age. Called under the lock.
    void expire();
    /// The reading of `pid` in this period, read from the source when there is none.
    template <class T, class Read> const T& recent(Readings<T>& readings, std::int32_t pid, Read&& read);

    std::shared_ptr<ProcessTable> source_;
    std::shared_ptr<Clock> clock_;
    double maxAge_;
    std::mutex m_;
    std::optional<double> readAt_; ///< uptime of the first reading of this period
    /// Readings of an older period are replaced in place (a pass over a table that hardly changed
    /// allocates next to nothing); those the last periods did not touch are dropped
    /// now and then.
    std::uint64_t period_ = 0;
    static constexpr std::uint64_t prunePeriods = 8;
    std::optional<std::optional<std::vector<std::int32_t>>> pids_;
    Readings<std::optional<ProcessStat>> stats_;
    Readings<std::optional<std::string>> executables_;
    Readings<std::pair<std::optional<std::uint32_t>, std::optional<std::uint64_t>>> ownersAndFootprints_;
};

} // namespace nerul
