#pragma once
// The runs of the analyze page (a scan, a duplicate search): a run's event stream with the thread that
// hands its events to the GUI thread, and the runs retired while their threads wind down.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace nerul {

class TaskActivityCenter;

/// One scan or one duplicate search: its stream and the thread that reads it.
struct AnalyzeRun {
    std::uint64_t generation = 0;
    bool activityOpen = true;
    std::function<void()> cancelStream;
    std::jthread consumer;
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    std::jthread closer;
};

/// Retiring a run closes its entry in the activity center, ends the stream and joins the reading thread
/// off the GUI thread. Destroying the retirement joins every run still winding down.
class AnalyzeRunRetirement {
public:
    explicit AnalyzeRunRetirement(TaskActivityCenter* activity) : activity_(activity) {}

    void retire(std::unique_ptr<AnalyzeRun> run);
    /// Joins every retired run.
    void joinAll() { retired_.clear(); }

private:
    TaskActivityCenter* activity_;
    std::vector<std::unique_ptr<AnalyzeRun>> retired_;
};

} // namespace nerul
