// What the clean page shows of a running scan; see CleanScanFeed.h.

#include "App/Clean/CleanScanFeed.h"

#include "Core/L10n.h"

namespace nerul {

namespace {

// Both limits hold for the buffers, and the published copies take their size from them at each
// flush.
constexpr double flushInterval = 0.1;
constexpr std::size_t maxRecentFinds = 6;
constexpr std::size_t maxLogLines = 50;

// Drops entries from the front, so the newest stay in their order: with 7 finds and a count of 6,
// the oldest goes.
template <class T> void keepLast(std::vector<T>& list, std::size_t count) {
    if (list.size() > count) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(count));
}

} // namespace

CleanScanFeed::CleanScanFeed(std::shared_ptr<TimerClock> clock, std::function<void()> published)
    : clock_(std::move(clock)), published_(std::move(published)) {}

void CleanScanFeed::start(int totalRules) {
    itemsFound_ = 0;
    bytesFound_ = 0;
    logLines_.clear();
    completedRules_ = 0;
    totalRules_ = totalRules;
    currentScanPath_.clear();
    recentFinds_.clear();

    // The buffers go back to nothing as well, or the next flush would publish the previous scan's
    // values again.
    bufferedItemsFound_ = 0;
    bufferedBytesFound_ = 0;
    bufferedScanPath_.clear();
    bufferedRecentFinds_.clear();
    bufferedLogLines_.clear();
    lastFlushTime_ = 0;
}

void CleanScanFeed::nextRule(const std::string& ruleID) {
    // The flush runs published_ while the old title and count still stand, so the caller has to
    // announce the new ones itself.
    flush();
    phaseText_ = L10n::tr("rule." + ruleID);
    ++completedRules_;
}

void CleanScanFeed::progress(int itemsFound, std::int64_t bytesFound) {
    // These totals replace the sums that found() adds up, so later finds count on from them.
    bufferedItemsFound_ = itemsFound;
    bufferedBytesFound_ = bytesFound;
    scheduleFlush();
}

void CleanScanFeed::found(const std::string& path, std::int64_t size, const std::string& ruleID) {
    ++bufferedItemsFound_;
    bufferedBytesFound_ += size;
    bufferedRecentFinds_.push_back({path, size, L10n::tr("rule." + ruleID)});
    keepLast(bufferedRecentFinds_, maxRecentFinds);
    scheduleFlush();
}

void CleanScanFeed::scanning(const std::string& path) {
    bufferedScanPath_ = path;
    scheduleFlush();
}

void CleanScanFeed::log(const std::string& message) {
    bufferedLogLines_.push_back(message);
    keepLast(bufferedLogLines_, maxLogLines);
    scheduleFlush();
}

void CleanScanFeed::scheduleFlush() {
    // After a flush at 5.00, an event at 5.03 sets a timer for 5.13. An event at 5.11 is past the
    // interval, publishes at once and drops that timer.
    if (clock_->uptime() - lastFlushTime_ >= flushInterval) {
        flush();
        return;
    }
    if (pendingFlush_) return;
    pendingFlush_ = clock_->after(flushInterval, [this] { flush(); });
}

void CleanScanFeed::flush() {
    // Frees the slot first, so that the next early event can set a timer again.
    pendingFlush_.reset();
    itemsFound_ = bufferedItemsFound_;
    bytesFound_ = bufferedBytesFound_;
    currentScanPath_ = bufferedScanPath_;
    recentFinds_ = bufferedRecentFinds_;
    logLines_ = bufferedLogLines_;
    lastFlushTime_ = clock_->uptime();
    if (published_) published_();
}

} // namespace nerul
