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
    const std::uint64_t growth = history.back().rss - smallest;
    const double span = secondsBetween(history.back().at, history.front().at);
    Growth g;
    g.perMin = static_cast<double>(growth) * 60.0 / (span >= 1 ? span : 1.0);
    const double ratio = static_cast<double>(rising) / static_cast<double>(n - 1);
    g.leakSuspected = ratio >= 0.9 && growth >= leakGrowthBytes;
    return g;
}

std::vector<ProcessMemoryRecord> ProcessMemoryProvider::sample() {
    const Date now = clock_->now();
    const auto pids = table_->listAllPids();
    std::unordered_map<ProcessKey, std::vector<HistoryEntry>, ProcessKeyHash> kept;
    std::unordered_map<ProcessKey, Naming, ProcessKeyHash> namings;
    std::vector<ProcessMemoryRecord> records;
    if (pids) {
        kept.reserve(pids->size());
        records.reserve(pids->size());
    }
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
        Naming naming;
        if (const auto it = namings_.find(key); it != namings_.end() && it->second.comm == st->comm) {
            naming = std::move(it->second);
        } else {
            naming.comm = st->comm;
            std::unordered_map<std::int32_t, std::string> appName;
            if (!st->kernelThread) {
                if (auto path = table_->executablePath(pid)) naming.path = utf8Replacing(*path);
                if (auto app = apps_->application(pid); app && !app->localizedName.empty())
                    appName.emplace(pid, std::move(app->localizedName));
            }
            naming.name = ProcessMonitor::displayName(pid, naming.path, st->comm, appName);
        }
        if (!naming.name) continue;
        r.path = naming.path;
        r.name = *naming.name;
        namings.emplace(key, std::move(naming));

        auto entries = [&] {
            const auto it = history_.find(key);
            return it == history_.end() ? std::vector<HistoryEntry>{} : std::move(it->second);
        }();
        entries.push_back({r.rssBytes, now});
        if (entries.size() > maxHistory)
            entries.erase(entries.begin(),
                          entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - maxHistory));
        if (const auto g = growthRate(entries)) {
            r.growthBytesPerMin = g->perMin;
            r.isLeakSuspected = g->leakSuspected;
        }
        kept[key] = std::move(entries);
        records.push_back(std::move(r));
    }
    // Processes that ended, or could not be read in this pass, lose their history.
    history_ = std::move(kept);
    namings_ = std::move(namings);
    return records;
}

} // namespace nerul
