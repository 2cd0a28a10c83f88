#pragma once
// The disk analysis page's view model: the scannable volumes and one scan at a time with its estimated
// progress. The place in the finished tree belongs to its navigator, moving items to the Trash to its
// removal, and the duplicate search to its duplicates; the page binds to all of them through this one
// object. GUI thread only.
//
// A scan's and a duplicate search's events are read on a worker thread and handed to the GUI thread with
// a queued call that carries the run's generation; events of a run that is no longer current are
// dropped. A folder's children are sorted once when it becomes current (and kept in step when an item
// is removed), so the lists and the treemap never sort while they draw.

#include "App/Analyze/AnalyzeNavigator.h"
#include "App/Analyze/AnalyzePageRules.h"
#include "App/Analyze/AnalyzeRemoval.h"
#include "App/Analyze/AnalyzeRun.h"
#include "App/Analyze/QuickLookSource.h"
#include "App/Shell/TimerClock.h"
#include "Core/EventStream.h"
#include "DiskAnalyzer/DiskScanner.h"
#include "DiskAnalyzer/DuplicateFinder.h"
#include "DiskAnalyzer/FileNode.h"
#include "Monitor/MetricSamples.h"
#include "Safety/RemovalService.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nerul {

class AnalyzeDuplicates;
class AnalyzeNodeListModel;
class DuplicateGroupListModel;
class OperationJournal;
class SafetyPlatform;
class SettingsStore;
class TaskActivityCenter;
class VolumeStats;

class AnalyzeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The analyze page binds to AppModel.analyzeVM.")
    Q_MOC_INCLUDE("App/Analyze/AnalyzeNodeListModel.h")
    Q_MOC_INCLUDE("App/Analyze/DuplicateGroupListModel.h")
    /// "idle", "scanning", "results", "partial", "failed", "permissionDenied" or "cancelled".
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    /// "picker", "progress", "results", "error" or "permission".
    Q_PROPERTY(QString screen READ screen NOTIFY stateChanged)
    /// The partial reason, the failure text or the permission text.
    Q_PROPERTY(QString stateMessage READ stateMessage NOTIFY stateChanged)
    Q_PROPERTY(QVariantList volumes READ volumeRows NOTIFY volumesChanged)
    /// The user's home folder, where the folder chooser starts.
    Q_PROPERTY(QString homeFolder READ homeFolder CONSTANT)
    // The running scan.
    Q_PROPERTY(QString scanTitle READ scanTitle NOTIFY scanChanged)
    Q_PROPERTY(QString folderText READ folderText NOTIFY scanChanged)
    Q_PROPERTY(double scanProgress READ scanProgress NOTIFY scanChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY scanChanged)
    Q_PROPERTY(bool finalizing READ finalizing NOTIFY scanChanged)
    // The tree and the place in it.
    Q_PROPERTY(QString titleSummary READ titleSummary NOTIFY treeChanged)
    Q_PROPERTY(bool hasRoot READ hasRoot NOTIFY treeChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY navigationChanged)
    Q_PROPERTY(QString currentPath READ currentNodePath NOTIFY navigationChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY navigationChanged)
    Q_PROPERTY(QString currentItemsText READ currentItemsText NOTIFY navigationChanged)
    Q_PROPERTY(QString currentSizeText READ currentSizeText NOTIFY navigationChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY navigationChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY navigationChanged)
    Q_PROPERTY(bool homeIsCurrent READ homeIsCurrent NOTIFY navigationChanged)
    /// {path, name, isLast} from the scan root down to the current folder.
    Q_PROPERTY(QVariantList crumbs READ crumbs NOTIFY navigationChanged)
    Q_PROPERTY(QString selectedChildID READ selectedChildIDQ NOTIFY navigationChanged)
    Q_PROPERTY(nerul::AnalyzeNodeListModel* sidebar READ sidebar CONSTANT)
    Q_PROPERTY(nerul::AnalyzeNodeListModel* children READ childList CONSTANT)
    /// One node list model per column of the column browser, the scan root first.
    Q_PROPERTY(QVariantList columns READ columns NOTIFY columnsChanged)
    /// The file chosen in the column browser, whose summary column is open: nodeInfo's map, or empty.
    Q_PROPERTY(QVariantMap leafInfo READ leafInfo NOTIFY leafChanged)
    Q_PROPERTY(bool visualMode READ visualMode WRITE setVisualMode NOTIFY modeChanged)
    Q_PROPERTY(bool columnMode READ columnMode WRITE setColumnMode NOTIFY modeChanged)
    Q_PROPERTY(QString trashError READ trashErrorQ WRITE setTrashErrorQ NOTIFY trashErrorChanged)
    /// "Protected" when the gate refused the item, "Moved 3 of 4 copies to the Trash" after a clean-up
    /// that left copies behind, else the failure title.
    Q_PROPERTY(QString trashErrorTitle READ trashErrorTitle NOTIFY trashErrorChanged)
    /// The copies a clean-up left behind: {path, reason}, each once.
    Q_PROPERTY(QVariantList trashProblems READ trashProblems NOTIFY trashErrorChanged)
    // Duplicates.
    Q_PROPERTY(bool findingDuplicates READ findingDuplicates NOTIFY duplicatesChanged)
    Q_PROPERTY(bool cleaningDuplicates READ cleaningDuplicates NOTIFY duplicatesChanged)
    Q_PROPERTY(QString duplicateProgress READ duplicateProgressQ NOTIFY duplicatesChanged)
    Q_PROPERTY(nerul::DuplicateGroupListModel* duplicateGroups READ duplicateGroupList CONSTANT)
    Q_PROPERTY(int duplicateGroupCount READ duplicateGroupCount NOTIFY duplicatesChanged)
    /// "3 duplicate groups".
    Q_PROPERTY(QString duplicateGroupCountText READ duplicateGroupCountText NOTIFY duplicatesChanged)
    Q_PROPERTY(QString duplicateWastedText READ duplicateWastedText NOTIFY duplicatesChanged)
    Q_PROPERTY(QString duplicateSummaryText READ duplicateSummaryText NOTIFY duplicatesChanged)
    /// Whether Clean Up has a copy to move: one the gate lets go.
    Q_PROPERTY(bool duplicatesCleanable READ duplicatesCleanable NOTIFY duplicatesChanged)
    Q_PROPERTY(nerul::FilePreview* preview READ preview CONSTANT)

public:
    struct ScanState {
        enum class Kind { results, partial, failed, permissionDenied, idle, scanning, cancelled };
        Kind kind = Kind::idle;
        FileNodePtr root;    ///< results and partial
        std::string message; ///< partial (reason), failed, permissionDenied
        friend bool operator==(const ScanState& a, const ScanState& b) {
            return a.kind == b.kind && a.root == b.root && a.message == b.message;
        }
    };

    /// What the view model needs of the disk scanner.
    class Scanner {
    public:
        virtual ~Scanner() = default;
        virtual EventStream<DiskScanEvent> scan(const std::string& root) = 0;
        virtual void cancel() = 0;
        static std::shared_ptr<Scanner> of(std::shared_ptr<DiskScanner> scanner);
    };
    /// What the view model needs of the duplicate finder.
    class Finder {
    public:
        virtual ~Finder() = default;
        virtual EventStream<DuplicateFindEvent> find(const FileNodePtr& root, std::int64_t minSize) = 0;
        virtual void cancel() = 0;
        static std::shared_ptr<Finder> of(std::shared_ptr<DuplicateFinder> finder);
    };

    struct Environment {
        std::shared_ptr<Scanner> scanner;
        std::shared_ptr<Finder> finder;
        /// Volume list, free space of a scanned volume and the capacity of "/".
        std::shared_ptr<VolumeStats> volumes;
        std::shared_ptr<TimerClock> clock;
        TaskActivityCenter* activity = nullptr;
        std::shared_ptr<OperationJournal> journal;
        /// The gate and the Trash (clean scope).
        std::shared_ptr<SafetyPlatform> safety;
        /// Where "debug.autoscan" and "debug.scanPath" are read.
        std::shared_ptr<SettingsStore> settings;
        std::string homePath;
        /// Replaces the permission probe, which opens the scan root (tests); true grants access.
        std::function<bool()> accessProbe;
        /// The process's launch arguments ("-noviz").
        std::vector<std::string> arguments;
        /// The desktop's file previewer (empty: the one on the session bus).
        FilePreview::Previewer previewer;
    };

    /// The environment models take what theirs lacks from: the application's (the disk scanner and
    /// duplicate finder on this machine's file system, its volumes, the system clock, the shared task
    /// activity and journal, the gate and Trash of clean scope, the settings store, the home folder and
    /// the launch arguments), installed at start-up.
    static void setEnvironment(Environment env);

    /// Empty members of `env` are filled from the installed environment (the arguments only when `env`
    /// lacks something else too); a model lacking any and made while none is installed throws
    /// std::logic_error.
    explicit AnalyzeViewModel(Environment env, QObject* parent = nullptr);
    ~AnalyzeViewModel() override;

    // State.
    const ScanState& state() const { return state_; }
    QString stateName() const;
    QString screen() const;
    QString stateMessage() const { return QString::fromStdString(state_.message); }

    // Volumes.
    const std::vector<DiskVolume>& localVolumes() const { return localVolumes_; }
    QVariantList volumeRows() const;
    QString homeFolder() const { return QString::fromStdString(env_.homePath); }
    /// Fills the volume list in the background when it is empty.
    Q_INVOKABLE void loadLocalVolumes();
    /// Free bytes of the volume holding `path` (0 when unknown).
    std::int64_t freeBytesOf(const std::string& path) const;
    /// The page was shown: loads the volumes and, with "debug.autoscan" on, schedules the automatic scan.
    Q_INVOKABLE void pageAppeared();

    // Scan.
    void scan(const std::string& root);
    Q_INVOKABLE void scan(const QString& root) { scan(root.toStdString()); }
    /// Scans the root of the last scan that was asked for (Retry, Check Again).
    Q_INVOKABLE void retryScan();
    /// Rescans the root of the tree shown; nothing without a tree.
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void cancelScan();
    /// The error view's Cancel: stops and returns to the volume picker.
    Q_INVOKABLE void cancelToIdle();
    Q_INVOKABLE void changeDisk();
    const std::string& currentScanPath() const { return currentPath_; }
    const std::string& volumeName() const { return volumeName_; }
    const std::string& lastScanRoot() const { return lastScanRoot_; }
    double scanProgress() const { return scanProgress_; }
    std::int64_t estimatedTotalBytes() const { return estimatedTotalBytes_; }
    QString scanTitle() const;
    QString folderText() const;
    QString percentText() const;
    bool finalizing() const { return AnalyzePageRules::showsFinalizing(scanProgress_); }

    // Tree and navigation.
    const FileNodePtr& rootNode() const { return navigator_->rootNode(); }
    FileNode* currentNode() const { return navigator_->currentNode(); }
    std::int64_t totalBytes() const { return navigator_->totalBytes(); }
    std::int64_t freeBytes() const { return navigator_->freeBytes(); }
    const std::vector<std::string>& backStack() const { return navigator_->backStack(); }
    const std::vector<std::string>& forwardStack() const { return navigator_->forwardStack(); }
    const std::optional<std::string>& selectedChildID() const { return navigator_->selectedChildID(); }
    /// The current folder's children by size, sorted when it became current.
    const std::vector<FileNode*>& orderedChildren() const { return navigator_->orderedChildren(); }
    std::vector<FileNode*> siblings() const { return navigator_->siblings(); }
    double percentOfParent(const FileNode& node) const { return navigator_->percentOfParent(node); }
    /// The node at `path` in the tree shown; none when it is not there.
    FileNode* nodeAt(const QString& path) const { return navigator_->nodeAt(path); }

    void drill(FileNode* node) { navigator_->drill(node); }
    Q_INVOKABLE void drill(const QString& path) { navigator_->drill(path); }
    Q_INVOKABLE void goBack() { navigator_->goBack(); }
    Q_INVOKABLE void goForward() { navigator_->goForward(); }
    Q_INVOKABLE void goToRoot() { navigator_->goToRoot(); }
    Q_INVOKABLE void navigateTo(const QString& path) { navigator_->navigateTo(path); }
    /// A sidebar click: the node becomes current without a history entry.
    Q_INVOKABLE void selectCurrent(const QString& path) { navigator_->selectCurrent(path); }
    /// A sidebar double click on a folder: opens it with a history entry for the place the user was
    /// before its first click (which already made the folder current).
    Q_INVOKABLE void openSidebarRow(const QString& path) { navigator_->openSidebarRow(path); }
    /// A child list click: the selection.
    Q_INVOKABLE void selectChild(const QString& path) { navigator_->selectChild(path); }
    /// A column browser click: a folder becomes current (closing the summary column), a file opens its
    /// summary column and becomes the selection.
    Q_INVOKABLE void chooseColumnRow(const QString& path) { navigator_->chooseColumnRow(path); }
    FileNode* leafNode() const { return navigator_->leafNode(); }
    QVariantMap leafInfo() const { return navigator_->leafInfo(); }

    QString titleSummary() const;
    bool hasRoot() const { return rootNode() != nullptr; }
    bool hasCurrent() const { return currentNode() != nullptr; }
    QString currentNodePath() const { return navigator_->currentNodePath(); }
    QString currentName() const { return navigator_->currentName(); }
    QString currentItemsText() const { return navigator_->currentItemsText(); }
    QString currentSizeText() const { return navigator_->currentSizeText(); }
    bool canGoBack() const { return !backStack().empty(); }
    bool canGoForward() const { return !forwardStack().empty(); }
    bool homeIsCurrent() const { return currentNode() == rootNode().get(); }
    QVariantList crumbs() const { return navigator_->crumbs(); }
    QString selectedChildIDQ() const { return QString::fromStdString(selectedChildID().value_or(std::string())); }
    AnalyzeNodeListModel* sidebar() const { return navigator_->sidebar(); }
    AnalyzeNodeListModel* childList() const { return navigator_->childList(); }
    QVariantList columns() const { return navigator_->columns(); }
    /// What the menus, the hover card and the summary column show of one node: {path, name, isDirectory,
    /// sizeText, shareText, itemsText, kindText, exactSizeText, iconPath}; empty for an unknown path.
    Q_INVOKABLE QVariantMap nodeInfo(const QString& path) const { return navigator_->nodeInfo(path); }
    QVariantMap infoOf(const FileNode* node) const { return navigator_->infoOf(node); }

    bool visualMode() const { return visualMode_; }
    void setVisualMode(bool on);
    bool columnMode() const { return columnMode_; }
    void setColumnMode(bool on);

    // Removal.
    /// The page's confirmed Move to Trash: the node at `path` goes through the removal service (the gate,
    /// a check that it is still the item scanned, the Trash, one journal record) on a thread of its own.
    /// Back on the GUI thread a removed node is unlinked from the tree (its folders' sizes and counts drop
    /// with it), and a refusal or failure lands in `trashError`; then `removalFinished` is emitted.
    Q_INVOKABLE void removePath(const QString& path) { removal_->trash(navigator_->nodeOrLeafAt(path)); }
    /// Why Move to Trash is not offered for the node at `path`: the gate's reason for refusing it (a
    /// protected or system location, the scanned folder itself); empty when the gate lets it go. Asked when
    /// a node's menu or summary is shown.
    Q_INVOKABLE QString trashRefusal(const QString& path) const;
    const std::optional<std::string>& trashError() const { return removal_->error(); }
    QString trashErrorQ() const { return QString::fromStdString(trashError().value_or(std::string())); }
    QString trashErrorTitle() const { return removal_->errorTitle(); }
    QVariantList trashProblems() const { return removal_->problems(); }
    /// Any text clears the error (the alert's Close).
    void setTrashErrorQ(const QString& text);

    // Duplicates.
    Q_INVOKABLE void startFindingDuplicates();
    Q_INVOKABLE void cancelFindingDuplicates();
    /// Moves every extra copy of `groups` to the Trash through the removal service on a thread of its own
    /// (one journal record for the whole clean-up); a copy that changed since it was hashed, or every copy
    /// of a group whose kept copy did, is skipped and reported. `done` runs at the end, on the GUI thread.
    void cleanDuplicates(std::vector<DuplicateGroup> groups, std::function<void()> done = {});
    /// The sheet's Clean Up: every group; nothing while a search runs.
    Q_INVOKABLE void cleanUpDuplicates();
    /// The sheet asks to close: refused (false) while a search or a clean-up runs.
    Q_INVOKABLE bool dismissDuplicates();
    bool findingDuplicates() const;
    bool cleaningDuplicates() const;
    const std::vector<DuplicateGroup>& duplicateGroups() const;
    const std::string& duplicateProgress() const;
    QString duplicateProgressQ() const { return QString::fromStdString(duplicateProgress()); }
    DuplicateGroupListModel* duplicateGroupList() const;
    int duplicateGroupCount() const { return static_cast<int>(duplicateGroups().size()); }
    QString duplicateWastedText() const;
    /// What the duplicate sheet compares and its empty state, in the interface language.
    Q_INVOKABLE QString duplicateMinimumText(const QString& languageDependency = {}) const;
    Q_INVOKABLE QString duplicateNoneText(const QString& languageDependency = {}) const;
    QString duplicateSummaryText() const;
    bool duplicatesCleanable() const;
    QString duplicateGroupCountText() const;
    /// Paths skipped by the last clean-up because they changed since the search.
    const std::vector<std::string>& skippedCopies() const;

    /// Scan and duplicate events of current runs applied so far.
    std::uint64_t eventsHandled() const;

    // Desktop actions on a node.
    Q_INVOKABLE void openPath(const QString& path) const;
    Q_INVOKABLE void revealPath(const QString& path) const;
    Q_INVOKABLE void copyPath(const QString& path) const;
    /// Previews a file: the desktop's previewer, else the page's own window.
    Q_INVOKABLE void quickLook(const QString& path) { preview_->show(path); }
    FilePreview* preview() const { return preview_; }

signals:
    void stateChanged();
    void volumesChanged();
    void scanChanged();
    void treeChanged();
    void navigationChanged();
    void modeChanged();
    void trashErrorChanged();
    void duplicatesChanged();
    void columnsChanged();
    void leafChanged();
    /// The current folder's ordered children changed (another folder, or an item removed).
    void orderedChildrenChanged();
    /// The duplicate sheet should open (a search has started).
    void duplicateSearchStarted();
    /// The sheet should close (a clean-up ended).
    void duplicatesDismissed();
    /// A Move to Trash ended (its outcome applied).
    void removalFinished();

private:
    void setState(ScanState state);
    void setScanProgress(double value);
    void scheduleTick(std::uint64_t generation);
    void handle(std::uint64_t generation, const DiskScanEvent& event);
    void scanEnded(std::uint64_t generation);
    void stopScan();

    Environment env_;
    ScanState state_;
    std::string currentPath_;
    double scanProgress_ = 0;
    std::int64_t estimatedTotalBytes_ = 0;
    bool visualMode_ = true;
    bool columnMode_ = true;
    std::string volumeName_;
    std::string lastScanRoot_;
    std::vector<DiskVolume> localVolumes_;
    bool loadingVolumes_ = false;
    double scanStartedAt_ = 0;
    /// When the scan in progress (or the last one) was started, for its journal record.
    Date scanStartDate_;
    std::optional<std::string> partialReason_;

    AnalyzeNavigator* navigator_ = nullptr;
    AnalyzeRemoval* removal_ = nullptr;
    AnalyzeDuplicates* duplicates_ = nullptr;
    FilePreview* preview_ = nullptr;

    std::uint64_t generation_ = 0;
    std::uint64_t eventsHandled_ = 0;
    std::unique_ptr<AnalyzeRunRetirement> runs_;
    std::unique_ptr<AnalyzeRun> scanRun_;
    std::unique_ptr<TimerClock::Timer> ticker_;
    std::unique_ptr<TimerClock::Timer> autoscan_;
    /// Measures the volumes off the GUI thread (a slow mount may hold it); waited for when the model goes.
    std::jthread volumeProbe_;
};

} // namespace nerul
