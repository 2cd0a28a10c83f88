#pragma once
// What the clean page shows of a running scan: the rule in progress and how many rules are done, the
// items and bytes found, the path being looked at, the last finds and the log. Fast events (finds,
// paths, log lines) land in buffers that are copied to the published values at most every 0.1 s of
// uptime; a rule change and the end of a scan publish at once.

#include "App/Shell/TimerClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nerul {

class CleanScanFeed {
public:
    struct RecentFind {
        std::string name;
        std::int64_t size = 0;
        std::string rule; ///< the rule's title
        friend bool operator==(const RecentFind&, const RecentFind&) = default;
    };

    /// `published` runs after each publication of the buffered values.
    CleanScanFeed(std::shared_ptr<TimerClock> clock, std::function<void()> published);

    /// Everything but the rule's title back to nothing for a scan of `totalRules` rules.
    void start(int totalRules);
    /// Publishes the buffers, then the next rule (by identifier) is in progress.
    void nextRule(const std::string& ruleID);
    void progress(int itemsFound, std::int64_t bytesFound);
    void found(const std::string& path, std::int64_t size, const std::string& ruleID);
    void scanning(const std::string& path);
    void log(const std::string& message);
    /// A line of the page's own (paused, resumed) in the published log at once.
    void note(const std::string& line) { logLines_.push_back(line); }
    /// Copies the buffers to the published values.
    void flush();
    /// Drops a publication that waits.
    void stopFlushing() { pendingFlush_.reset(); }

    const std::string& phaseText() const { return phaseText_; }
    int itemsFound() const { return itemsFound_; }
    std::int64_t bytesFound() const { return bytesFound_; }
    int completedRules() const { return completedRules_; }
    int totalRules() const { return totalRules_; }
    const std::string& currentScanPath() const { return currentScanPath_; }
    const std::vector<RecentFind>& recentFinds() const { return recentFinds_; }
    const std::vector<std::string>& logLines() const { return logLines_; }

private:
    void scheduleFlush();

    std::shared_ptr<TimerClock> clock_;
    std::function<void()> published_;

    std::string phaseText_;
    int itemsFound_ = 0;
    std::int64_t bytesFound_ = 0;
    int totalRules_ = 0;
    int completedRules_ = 0;
    std::string currentScanPath_;
    std::vector<RecentFind> recentFinds_;
    std::vector<std::string> logLines_;

    int bufferedItemsFound_ = 0;
    std::int64_t bufferedBytesFound_ = 0;
    std::string bufferedScanPath_;
    std::vector<RecentFind> bufferedRecentFinds_;
    std::vector<std::string> bufferedLogLines_;
    double lastFlushTime_ = 0;
    std::unique_ptr<TimerClock::Timer> pendingFlush_;
};

} // namespace nerul
