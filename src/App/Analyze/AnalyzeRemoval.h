#pragma once
// Moving items of the analyze page to the Trash through the removal service: each run on a thread of its
// own, its report handed back on the GUI thread, and the outcome the page shows (the error, its title and
// the copies a duplicate clean-up left behind). GUI thread only.

#include "DiskAnalyzer/FileNode.h"
#include "Safety/RemovalService.h"

#include <QObject>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nerul {

class OperationJournal;
class SafetyPlatform;
class TimerClock;

class AnalyzeRemoval : public QObject {
    Q_OBJECT

public:
    /// The path an item at `path` has with its folder resolved and its own name as it is: a link put in
    /// the item's place no longer matches it.
    static std::string recordedPath(const std::string& path);

    /// Unlinks a removed item's node from the tree shown.
    using Unlink = std::function<void(const FileNodePtr&)>;

    AnalyzeRemoval(std::shared_ptr<SafetyPlatform> safety, std::shared_ptr<OperationJournal> journal,
                   std::shared_ptr<TimerClock> clock, Unlink unlink, QObject* parent = nullptr);
    ~AnalyzeRemoval() override;

    /// Moves the item of `node` to the Trash (the gate, a check that it is still the item scanned, one
    /// journal record); a removed node is unlinked, a refusal or failure becomes the error. Emits
    /// `removalFinished` at the end.
    void trash(FileNode* node);
    /// Why the gate would refuse to move the item at `path` (its protection reason, in the interface
    /// language); nothing when it would let it go. Reads the file system to resolve the path: ask for one
    /// item as it is shown, not for every node of a tree.
    std::optional<std::string> refusal(const std::string& path) const;
    /// Builds a request on a thread of its own, runs it through the removal service there, and hands the
    /// report to `done` on the GUI thread (unless this object is gone by then).
    void run(std::function<RemovalService::Request()> make, std::function<void(RemovalReport)> done);
    /// Joins every run still going; their outcomes are dropped.
    void stop() { removals_.clear(); }

    /// The error of a clean-up that left copies behind: `title`, and each copy once with why it stayed.
    void reportLeftBehind(std::string title, std::vector<std::pair<std::string, std::string>> problems);

    const std::optional<std::string>& error() const { return error_; }
    QString errorTitle() const;
    QVariantList problems() const;
    /// The alert's Close.
    void clearError();

signals:
    void errorChanged();
    void removalFinished();

private:
    // One removal run's thread.
    struct Removal {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    };

    std::shared_ptr<SafetyPlatform> safety_;
    std::shared_ptr<OperationJournal> journal_;
    std::shared_ptr<TimerClock> clock_;
    Unlink unlink_;
    std::optional<std::string> error_;
    bool refused_ = false;                                      ///< `error_` is the gate's refusal
    std::optional<std::string> title_;                          ///< a clean-up's own title
    std::vector<std::pair<std::string, std::string>> problems_; ///< (path, reason) of a clean-up
    std::vector<std::unique_ptr<Removal>> removals_;
};

} // namespace nerul
