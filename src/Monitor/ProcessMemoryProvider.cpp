/*
 * Samples the memory of the listed processes and judges from past samples whether one keeps
 * growing. Each pass reads the process table, reuses or refreshes the names kept per pid and start
 * time, appends the resident size to that process's history and derives the growth from it. Names
 * and histories share their key and are dropped together, steered by the pass number stamped on
 * each name.
 */
#include "Monitor/ProcessMemoryProvider.h"

#include "Monitor/ProcessMonitor.h"

#include "Core/FSUtil.h"
#include "Core/Utf8.h"

#include <algorithm>
#include <string>

namespace nerul {

ProcessMemoryProvider::ProcessMemoryProvider(std::shared_ptr<ProcessTable> table,
                                             std::shared_ptr<RunningApplications> apps,
                                             std::shared_ptr<Clock> clock)
    : table_(std::move(table)), apps_(std::move(apps)), clock_(std::move(clock)) {}

// Ten entries 2 s apart span 18 s; growing from 100 to 190 MiB without a fall gives 90 * 60 / 18 =
// 300 MiB per minute and a suspected leak. One fall leaves 8 of 9 steps, about 0.89, and no
// suspicion. Equal neighbours count as rising.
std::optional<ProcessMemoryProvider::Growth>
ProcessMemoryProvider::growthRate(const std::vector<HistoryEntry>& history) {
    const std::size_t n = history.size();
    if (n < entriesForRate) return std::nullopt;
    std::uint64_t smallest = history.front().rss;
    std::size_t rising = 0;
    for (std::size_t i = 0; i < n; ++i) {
        smallest = std::min(smallest, history[i].rss);
        if (i + 1 < n && history[i + 1].rss >= history[i].rss) ++rising;
    }
    // Cannot wrap below zero, because the newest entry took part in the search for the smallest.
    const std::uint64_t growth = history.back().rss - smallest;
    const double span = secondsBetween(history.back().at, history.front().at);
    Growth g;
    // A span under one second, or a negative one after a clock change, counts as one second, so
    // the rate stays finite and not inflated.
    g.perMin = static_cast<double>(growth) * 60.0 / (span >= 1 ? span : 1.0);
    const double ratio = static_cast<double>(rising) / static_cast<double>(n - 1);
    g.leakSuspected = ratio >= 0.9 && growth >= leakGrowthBytes;
    return g;
}

std::vector<ProcessMemoryRecord> ProcessMemoryProvider::sample() {
    const Date now = clock_->now();
    const auto pids = table_->listAllPids();
    ++pass_;
    std::vector<ProcessMemoryRecord> records;
    if (pids) records.reserve(pids->size());
    // A failed listing counts as an empty one: the result is empty and the clean-up below forgets
    // every process.
    for (const auto pid : pids.value_or(std::vector<std::int32_t>{})) {
        const auto st = table_->stat(pid);
        if (!st) continue;
        ProcessMemoryRecord r;
        r.id = pid;
        r.startTime = st->startTime;
        r.rssBytes = st->residentBytes;
        // A kernel thread has no memory of its own and no executable.
        const auto footprint = st->kernelThread ? std::nullopt : table_->footprintBytes(pid);
        r.footprintBytes = footprint && *footprint != 0 ? *footprint : r.rssBytes;

        // The name and path stay while the process lives (and runs the same command): read them once.
        const ProcessKey key{pid, st->startTime};
        auto [named, added] = namings_.try_emplace(key);
        Naming& naming = named->second;
        // A changed command under the same key means an exec: the names are read again but the
        // history goes on.
        if (added || naming.comm != st->comm) {
            naming.comm = st->comm;
            naming.path.clear();
            std::unordered_map<std::int32_t, std::string> appName;
            if (!st->kernelThread) {
                if (auto path = table_->executablePath(pid)) naming.path = utf8Replacing(*path);
                if (auto app = apps_->application(pid); app && !app->localizedName.empty())
                    appName.emplace(pid, std::move(app->localizedName));
            }
            naming.name = ProcessMonitor::displayName(pid, naming.path, st->comm, appName);
        }
        // Skipping the pass stamp lets the clean-up remove this entry, so the next pass finds it
        // new and reads the names again.
        if (!naming.name) continue; // read again next pass
        naming.pass = pass_;
        r.path = naming.path;
        r.name = *naming.name;

        auto& entries = history_[key];
        entries.push_back({r.rssBytes, now});
        if (entries.size() > maxHistory)
            entries.erase(entries.begin(),
                          entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - maxHistory));
        if (const auto g = growthRate(entries)) {
            r.growthBytesPerMin = g->perMin;
            r.isLeakSuspected = g->leakSuspected;
        }
        records.push_back(std::move(r));
    }
    // Processes that ended, or could not be read in this pass, lose their history.
    for (auto it = namings_.begin(); it != namings_.end();) {
        if (it->second.pass == pass_) {
            ++it;
            continue;
        }
        // The history goes first, since the key used to find it lives in the entry erased next.
        history_.erase(it->first);
        it = namings_.erase(it);
    }
    return records;
}

} // namespace nerul
