#pragma once
// Memory of every process — resident size and footprint — with a short history of resident sizes per
// process, from which a growth rate per minute and a flag for leak-like growth follow.

#include "Core/Clock.h"
#include "Core/Date.h"
#include "Monitor/ProcessRecords.h"
#include "Platform/ProcessTable.h"
#include "Platform/RunningApplications.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nerul {

class ProcessMemoryProvider final : public ProcessMemorySampler {
public:
    struct HistoryEntry {
        std::uint64_t rss = 0;
        Date at;
        friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
    };
    struct Growth {
        double perMin = 0;
        bool leakSuspected = false;
    };
    /// One process for its whole life: a pid handed to a new process starts a new history.
    struct ProcessKey {
        std::int32_t pid = 0;
        std::uint64_t startTime = 0;
        friend bool operator==(const ProcessKey&, const ProcessKey&) = default;
    };
    struct ProcessKeyHash {
        std::size_t operator()(const ProcessKey& k) const noexcept {
            return std::hash<std::uint64_t>()(
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.pid)) << 40) ^ k.startTime);
        }
    };

    static constexpr std::size_t maxHistory = 60;
    static constexpr std::size_t entriesForRate = 10;
    static constexpr std::uint64_t leakGrowthBytes = 64ULL * 1024 * 1024;

    ProcessMemoryProvider(std::shared_ptr<ProcessTable> table, std::shared_ptr<RunningApplications> apps,
                          std::shared_ptr<Clock> clock);

    /// One pass, in the order of the process listing. Never fails.
    std::vector<ProcessMemoryRecord> sample() override;

    /// Growth from the smallest to the newest size, per minute of the history's span, and whether it
    /// looks like a leak (at least 90 % of the steps rising and at least 64 MiB grown). None below 10
    /// entries.
    static std::optional<Growth> growthRate(const std::vector<HistoryEntry>& history);

    const std::unordered_map<ProcessKey, std::vector<HistoryEntry>, ProcessKeyHash>& history() const {
        return history_;
    }

private:
    std::shared_ptr<ProcessTable> table_;
    std::shared_ptr<RunningApplications> apps_;
    std::shared_ptr<Clock> clock_;
    std::unordered_map<ProcessKey, std::vector<HistoryEntry>, ProcessKeyHash> history_;
    /// A process's command, executable and display name, kept from the pass that first read them.
    struct Naming {
        std::string comm;
        std::string path;
        std::optional<std::string> name;
        std::uint64_t pass = 0; ///< the latest pass that sampled the process
    };
    /// Both maps are updated in place, so that a pass over a table that hardly changed allocates next to
    /// nothing; what the latest pass did not sample is dropped at its end.
    std::unordered_map<ProcessKey, Naming, ProcessKeyHash> namings_;
    std::uint64_t pass_ = 0;
};

} // namespace nerul
