#pragma once
// The duplicate search over the analyze page's tree: the search run and its progress text, the groups
// found, and the Clean Up that moves every extra copy to the Trash through the removal runs. GUI thread
// only.

#include "App/Analyze/AnalyzeRun.h"
#include "App/Analyze/AnalyzeViewModel.h"
#include "DiskAnalyzer/DuplicateFinder.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace nerul {

class AnalyzeNavigator;
class AnalyzeRemoval;
class DuplicateGroupListModel;
class TaskActivityCenter;

class AnalyzeDuplicates : public QObject {
    Q_OBJECT

public:
    /// Runs retire through `runs`; copies go through `removal` and leave `navigator`'s tree with it.
    AnalyzeDuplicates(std::shared_ptr<AnalyzeViewModel::Finder> finder, TaskActivityCenter* activity,
                      AnalyzeRunRetirement& runs, AnalyzeRemoval& removal, AnalyzeNavigator& navigator,
                      QObject* parent = nullptr);

    /// Searches the tree shown; nothing without one or while a search or a clean-up runs.
    void start();
    void cancel();
    /// Retires the search still running (the page goes).
    void stop() { runs_.retire(std::move(run_)); }
    /// See AnalyzeViewModel::cleanDuplicates.
    void clean(std::vector<DuplicateGroup> groups, std::function<void()> done = {});
    /// Every group; nothing while a search runs.
    void cleanUp();
    /// Whether the sheet may close: not while a search or a clean-up runs.
    bool mayDismiss() const { return !finding_ && !cleaning_; }

    bool finding() const { return finding_; }
    bool cleaning() const { return cleaning_; }
    const std::vector<DuplicateGroup>& groups() const { return groups_; }
    const std::string& progress() const { return progress_; }
    DuplicateGroupListModel* groupList() const { return list_; }
    const std::vector<std::string>& skippedCopies() const { return skippedCopies_; }
    std::uint64_t eventsHandled() const { return eventsHandled_; }
    QString wastedText() const;
    QString summaryText() const;
    /// Why the gate refuses to move the copy at `path` (judged when its group came in); empty when it lets
    /// it go.
    const std::string& refusalOf(const std::string& path) const;
    /// The bytes Clean Up frees: each group's copies that the gate lets go.
    std::int64_t reclaimableBytes() const;
    /// Whether any copy of any group may go.
    bool cleanable() const;
    QString groupCountText() const;

signals:
    void changed();
    /// A search has started (the sheet opens).
    void searchStarted();
    /// A clean-up ended (the sheet closes).
    void dismissed();

private:
    void handle(std::uint64_t generation, DuplicateFindEvent event);
    void searchEnded(std::uint64_t generation);
    /// Asks the gate about each copy of `group` not yet judged.
    void judge(const DuplicateGroup& group);

    std::shared_ptr<AnalyzeViewModel::Finder> finder_;
    TaskActivityCenter* activity_;
    AnalyzeRunRetirement& runs_;
    AnalyzeRemoval& removal_;
    AnalyzeNavigator& navigator_;

    bool finding_ = false;
    bool cleaning_ = false;
    std::vector<DuplicateGroup> groups_;
    std::string progress_;
    std::vector<std::string> skippedCopies_;
    std::unordered_map<std::string, std::string> refusals_; ///< path → the gate's reason, empty: may go
    DuplicateGroupListModel* list_ = nullptr;
    std::uint64_t generation_ = 0;
    std::uint64_t eventsHandled_ = 0;
    std::unique_ptr<AnalyzeRun> run_;
};

} // namespace nerul
