/*
 * Takes the analyze page from the volume picker through a scan to the tree shown, and leaves
 * navigation, removal and duplicate search to helper objects whose signals it passes on. A scan is
 * one AnalyzeRun with a generation number: its thread hands events to handle(), which updates the
 * progress, the scan state and the navigator's tree, and scanEnded() retires the run. Both drop
 * calls whose generation is not that of the current run. Volumes are measured on a separate thread
 * that reports back by a queued call. The destructor stops timers and joins the threads before the
 * members they use are destroyed.
 */
#include "App/Analyze/AnalyzeViewModel.h"

#include "App/Shell/StreamForwarding.h"

#include "App/Analyze/AnalyzeDuplicates.h"
#include "App/Analyze/AnalyzeNodeListModel.h"
#include "App/Analyze/DuplicateGroupListModel.h"
#include "App/Desktop/RevealService.h"
#include "App/Shell/Page.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Design/QtText.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/SettingsKeys.h"
#include "Core/TextFormat.h"
#include "Core/Uuid.h"
#include "Monitor/DiskProvider.h"
#include "Safety/OperationJournal.h"
#include "Safety/SafetyPlatform.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <dirent.h>
#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <thread>

namespace nerul {

namespace R = AnalyzePageRules;

namespace {

// Puts the disk scanner behind the interface the view model uses and shares its ownership, so a
// scanner stays alive as long as an environment refers to it.
class ScannerAdapter final : public AnalyzeViewModel::Scanner {
public:
    explicit ScannerAdapter(std::shared_ptr<DiskScanner> s) : s_(std::move(s)) {}
    EventStream<DiskScanEvent> scan(const std::string& root) override { return s_->scan(root); }
    void cancel() override { s_->cancel(); }

private:
    std::shared_ptr<DiskScanner> s_;
};

class FinderAdapter final : public AnalyzeViewModel::Finder {
public:
    explicit FinderAdapter(std::shared_ptr<DuplicateFinder> f) : f_(std::move(f)) {}
    EventStream<DuplicateFindEvent> find(const FileNodePtr& root, std::int64_t minSize) override {
        return f_->find(root, minSize);
    }
    void cancel() override { f_->cancel(); }

private:
    std::shared_ptr<DuplicateFinder> f_;
};

/// The permission probe: the scan root is opened as this user; only a real permission error refuses (a
/// missing root is the scanner's to report).
bool probeReadable(const std::string& root) {
    // Opening the folder tests the right to list it, which a stat of the same path would not; the
    // handle is closed at once.
    if (DIR* dir = ::opendir(root.c_str())) {
        ::closedir(dir);
        return true;
    }
    // errno is read straight after the failed opendir: EACCES gives false, while ENOENT gives true
    // and lets the scan start.
    return R::probeGrantsAccess(errno);
}

} // namespace

std::shared_ptr<AnalyzeViewModel::Scanner> AnalyzeViewModel::Scanner::of(std::shared_ptr<DiskScanner> scanner) {
    return std::make_shared<ScannerAdapter>(std::move(scanner));
}

std::shared_ptr<AnalyzeViewModel::Finder> AnalyzeViewModel::Finder::of(std::shared_ptr<DuplicateFinder> finder) {
    return std::make_shared<FinderAdapter>(std::move(finder));
}

namespace {
std::optional<AnalyzeViewModel::Environment>& installedEnvironment() {
    // Created on first use and empty until setEnvironment fills it; the reference returned lets
    // the setter assign to it.
    static std::optional<AnalyzeViewModel::Environment> env;
    return env;
}
} // namespace

void AnalyzeViewModel::setEnvironment(Environment env) {
    installedEnvironment() = std::move(env);
}

AnalyzeViewModel::AnalyzeViewModel(Environment env, QObject* parent) : QObject(parent), env_(std::move(env)) {
    // The arguments, the previewer and the access probe are not part of this test. An environment
    // that has all the listed parts is used as it is and needs none installed.
    const bool lacksSome = !env_.scanner || !env_.finder || !env_.volumes || !env_.clock || !env_.activity ||
                           !env_.journal || !env_.safety || !env_.settings || env_.homePath.empty();
    if (lacksSome) {
        if (!installedEnvironment())
            throw std::logic_error("AnalyzeViewModel made with an incomplete environment and none installed");
        const Environment& s = *installedEnvironment();
        // Parts the caller gave are kept and the gaps are filled from the installed environment,
        // so a caller can replace a single service.
        if (env_.arguments.empty()) env_.arguments = s.arguments;
        if (!env_.scanner) env_.scanner = s.scanner;
        if (!env_.finder) env_.finder = s.finder;
        if (!env_.volumes) env_.volumes = s.volumes;
        if (!env_.clock) env_.clock = s.clock;
        if (!env_.activity) env_.activity = s.activity;
        if (!env_.journal) env_.journal = s.journal;
        if (!env_.safety) env_.safety = s.safety;
        if (!env_.settings) env_.settings = s.settings;
        if (env_.homePath.empty()) env_.homePath = s.homePath;
    }
    // The treemap mode is on at the start unless "-noviz" is among the arguments.
    visualMode_ = std::find(env_.arguments.begin(), env_.arguments.end(), "-noviz") == env_.arguments.end();
    runs_ = std::make_unique<AnalyzeRunRetirement>(env_.activity);
    // The order matters: the removal's unlink callback captures the navigator, and the duplicate
    // search takes the runs, the removal and the navigator by reference.
    navigator_ = new AnalyzeNavigator(this);
    removal_ = new AnalyzeRemoval(env_.safety, env_.journal, env_.clock,
                                  [nav = navigator_](const FileNodePtr& node) { nav->unlinkRemoved(node); }, this);
    duplicates_ = new AnalyzeDuplicates(env_.finder, env_.activity, *runs_, *removal_, *navigator_, this);
    // Signals are connected to signals, so the views need to listen to this object alone.
    connect(navigator_, &AnalyzeNavigator::treeChanged, this, &AnalyzeViewModel::treeChanged);
    connect(navigator_, &AnalyzeNavigator::navigationChanged, this, &AnalyzeViewModel::navigationChanged);
    connect(navigator_, &AnalyzeNavigator::columnsChanged, this, &AnalyzeViewModel::columnsChanged);
    connect(navigator_, &AnalyzeNavigator::leafChanged, this, &AnalyzeViewModel::leafChanged);
    connect(navigator_, &AnalyzeNavigator::orderedChildrenChanged, this, &AnalyzeViewModel::orderedChildrenChanged);
    connect(removal_, &AnalyzeRemoval::errorChanged, this, &AnalyzeViewModel::trashErrorChanged);
    connect(removal_, &AnalyzeRemoval::removalFinished, this, &AnalyzeViewModel::removalFinished);
    connect(duplicates_, &AnalyzeDuplicates::changed, this, &AnalyzeViewModel::duplicatesChanged);
    connect(duplicates_, &AnalyzeDuplicates::searchStarted, this, &AnalyzeViewModel::duplicateSearchStarted);
    connect(duplicates_, &AnalyzeDuplicates::dismissed, this, &AnalyzeViewModel::duplicatesDismissed);
    // A missing previewer falls back to the desktop's own and is not looked for in the installed
    // environment.
    preview_ = new FilePreview(env_.previewer ? env_.previewer : FilePreview::desktopPreviewer(), this);
}

AnalyzeViewModel::~AnalyzeViewModel() {
    if (volumeProbe_.joinable()) volumeProbe_.join(); // its answer is dropped with the view model
    removal_->stop(); // joins every removal still running; its outcome is dropped with the view model
    // The timers go before the runs, so that no tick or delayed scan can start work during the
    // teardown.
    ticker_.reset();
    autoscan_.reset();
    stopScan();
    // The helpers are QObject children, deleted after this class's members. They are stopped here
    // while `runs_` still exists.
    duplicates_->stop();
    runs_->joinAll(); // joins every closer and consumer
}

// State.

void AnalyzeViewModel::setState(ScanState state) {
    // An equal state sends no signal, so setting cancelled twice notifies the views once.
    if (state == state_) return;
    state_ = std::move(state);
    emit stateChanged();
}

QString AnalyzeViewModel::stateName() const {
    using K = ScanState::Kind;
    switch (state_.kind) {
    case K::results: return QStringLiteral("results");
    case K::partial: return QStringLiteral("partial");
    case K::failed: return QStringLiteral("failed");
    case K::permissionDenied: return QStringLiteral("permissionDenied");
    case K::idle: return QStringLiteral("idle");
    case K::scanning: return QStringLiteral("scanning");
    case K::cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

QString AnalyzeViewModel::screen() const {
    using K = ScanState::Kind;
    // The picker serves both idle and cancelled, and a partial scan is shown like a full one.
    // There is no default label, so a compiler can warn about a kind left out.
    switch (state_.kind) {
    case K::results:
    case K::partial: return QStringLiteral("results");
    case K::failed: return QStringLiteral("error");
    case K::permissionDenied: return QStringLiteral("permission");
    case K::scanning: return QStringLiteral("progress");
    case K::idle:
    case K::cancelled: return QStringLiteral("picker");
    }
    return {};
}

// Volumes.

void AnalyzeViewModel::loadLocalVolumes() {
    // An answer without volumes leaves the list empty, so the next call measures again.
    if (!localVolumes_.empty() || loadingVolumes_) return;
    // The flag falls when the answer arrives, after the probe has posted it. A later probe
    // therefore replaces a thread that is at its end, and the join in that assignment is short.
    loadingVolumes_ = true;
    // Measuring volumes may wait on a slow mount: it runs on a thread of its own and reports back. The
    // answer goes through the application object, which outlives the page's model.
    volumeProbe_ = std::jthread([stats = env_.volumes, clock = engineClockOf(env_.clock),
                                 self = QPointer<AnalyzeViewModel>(this),
                                 target = QPointer<QCoreApplication>(QCoreApplication::instance())] {
        std::vector<DiskVolume> offered;
        DiskProvider provider(stats, clock);
        const DiskSample sample = provider.sample();
        const std::vector<MountedVolume> mounted = stats->mountedVolumes();
        for (const DiskVolume& v : sample.volumes) {
            // Stays empty when no mount has the volume's path, and isScannable does not offer a
            // volume whose resources are unknown.
            std::optional<VolumeResources> resources;
            for (const auto& m : mounted)
                if (m.path == v.volumeURL) resources = m.resources;
            if (R::isScannable(v, resources)) offered.push_back(v);
        }
        // Without an application object there is no event loop to take the answer, so it is
        // dropped.
        if (!target) return;
        QMetaObject::invokeMethod(
            target.data(),
            [self, offered = std::move(offered)] {
                // Tested on the GUI thread, where the model is also destroyed, so it cannot vanish
                // between this test and its use.
                if (!self) return;
                self->loadingVolumes_ = false;
                // A list that is already filled stays, and its views are not told of a change.
                if (!self->localVolumes_.empty()) return;
                self->localVolumes_ = offered;
                emit self->volumesChanged();
            },
            Qt::QueuedConnection);
    });
}

QVariantList AnalyzeViewModel::volumeRows() const {
    QVariantList rows;
    for (const DiskVolume& v : localVolumes_) {
        // The raw fraction decides the warning colour and only the bar's length is capped: 0.93 is
        // drawn as it is, 1.02 as 1, and both count as high because they are above 0.9.
        const double used = R::usedFraction(v);
        rows.push_back(QVariantMap{
            {"id", qs(v.id)},
            {"path", qs(v.volumeURL)},
            {"name", qs(v.name)},
            {"isInternal", v.isInternal},
            {"badgeKey", qs(R::volumeBadgeKey(v))},
            {"usedFraction", std::min(used, 1.0)},
            {"usageHigh", R::usageIsHigh(used)},
            {"usageText", qs(R::usageText(v))},
        });
    }
    return rows;
}

std::int64_t AnalyzeViewModel::freeBytesOf(const std::string& path) const {
    // The space available on the file system, for example 1,000 blocks of 4,096 bytes give
    // 4,096,000. A block size of 0 is treated as no answer.
    if (auto st = env_.volumes->fileSystemStats(path, false); st && st->blockSize != 0)
        return static_cast<std::int64_t>(st->blockSize * st->availableBlocks);
    // The fallback matches the path exactly, so it serves a mount point but not a folder inside a
    // volume; with neither source the result is 0.
    for (const auto& m : env_.volumes->mountedVolumes())
        if (m.path == path && m.resources && m.resources->availableCapacityForImportantUsage)
            return *m.resources->availableCapacityForImportantUsage;
    return 0;
}

void AnalyzeViewModel::pageAppeared() {
    loadLocalVolumes();
    if (!Settings::debugAutoscan.get(*env_.settings)) return;
    // The two seconds give the volume probe time to answer. If the list is still empty then and no
    // path is set, nothing is scanned.
    autoscan_ = env_.clock->after(2.0, [this] {
        autoscan_.reset();
        // A path from the settings is scanned in whatever state the page is; the first volume is
        // taken only while the page is still idle.
        if (auto path = Settings::debugScanPath.get(*env_.settings)) {
            scan(*path);
        } else if (state_.kind == ScanState::Kind::idle && !localVolumes_.empty()) {
            scan(localVolumes_.front().volumeURL);
        }
    });
}

// Scan.

void AnalyzeViewModel::setScanProgress(double value) {
    scanProgress_ = value;
    // The activity center gets the same value as the page, so the two bars agree.
    env_.activity->updateProgress(value, Page::analyze);
    emit scanChanged();
}

void AnalyzeViewModel::stopScan() {
    ticker_.reset();
    if (!scanRun_) return;
    // The scanner is told to stop before the run is retired. The move leaves `scanRun_` null, so
    // events still on their way are dropped, and the reading thread is joined off the GUI thread.
    env_.scanner->cancel();
    runs_->retire(std::move(scanRun_));
}

void AnalyzeViewModel::scan(const std::string& root) {
    // The previous run is retired first: there is one current run at a time, and its activity
    // entry is closed before another is opened.
    stopScan();
    autoscan_.reset();
    lastScanRoot_ = root;
    volumeName_ = R::volumeNameFor(root);
    // Uptime measures the elapsed time for the progress estimate; the calendar date below goes
    // into the journal record.
    scanStartedAt_ = env_.clock->uptime();
    scanStartDate_ = env_.clock->now();
    // Cleared for each scan, or a full scan after a partial one would be shown as partial.
    partialReason_.reset();
    currentPath_ = root;
    setScanProgress(0);
    setState({ScanState::Kind::scanning, nullptr, {}});

    if (!(env_.accessProbe ? env_.accessProbe() : probeReadable(root))) {
        // This return comes before the activity entry is opened and the run is made, so a refused
        // root leaves nothing to close.
        setState({ScanState::Kind::permissionDenied, nullptr,
                  formatText(L10n::tr("an.permissionDenied"), {root})});
        return;
    }
    // Paired with the end() in the retirement, which relies on a new run having `activityOpen`
    // set.
    env_.activity->begin(Page::analyze);

    auto run = std::make_unique<AnalyzeRun>();
    // A new number for each run makes late events of an earlier run recognisable.
    run->generation = ++generation_;
    // The stream is shared by the cancel function and the reading thread, so it lives until both
    // have let go of it.
    auto stream = std::make_shared<EventStream<DiskScanEvent>>(env_.scanner->scan(root));
    run->cancelStream = [stream] { stream->cancel(); };
    // The consumer is joined before this object goes (the destructor joins every retired run).
    run->consumer = forwardStream(this, stream, run->generation, &AnalyzeViewModel::handle,
                                  &AnalyzeViewModel::scanEnded);
    // The thread may already be reading, but it hands its events to this thread, which is still
    // busy here, so handle() finds the run in place.
    scanRun_ = std::move(run);
    scheduleTick(generation_);
}

void AnalyzeViewModel::scheduleTick(std::uint64_t generation) {
    // The timer fires once and is set again by each tick. Ten ticks of 0.012 move the bar by 0.12
    // in five seconds, even when no event arrives.
    ticker_ = env_.clock->after(R::tickerInterval, [this, generation] {
        // Returning without setting the timer again ends the chain of ticks for a run that is
        // over.
        if (!scanRun_ || scanRun_->generation != generation) return;
        if (state_.kind == ScanState::Kind::scanning)
            if (auto next = R::tickedProgress(scanProgress_)) setScanProgress(*next);
        scheduleTick(generation);
    });
}

void AnalyzeViewModel::scanEnded(std::uint64_t generation) {
    if (!scanRun_ || scanRun_->generation != generation) return;
    // A stream that ends by itself goes the same way as a stopped scan: the ticker stops, the
    // activity entry closes and the thread is joined.
    stopScan();
#if defined(__GLIBC__)
    // The walk's listing buffers were freed on its threads, whose heaps keep the pages; hand them back
    // now that the tree is all the scan leaves behind.
    ::malloc_trim(0);
#endif
}

void AnalyzeViewModel::handle(std::uint64_t generation, const DiskScanEvent& event) {
    if (!scanRun_ || scanRun_->generation != generation) return;
    // Counts the events of the current run, including those the next test ignores.
    ++eventsHandled_;
    if (state_.kind == ScanState::Kind::idle || state_.kind == ScanState::Kind::cancelled) return;
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            using namespace DiskScanEvents;
            if constexpr (std::is_same_v<T, Started>) {
                // The time share starts again here, so the wait between the request and the first
                // event does not push the bar forward.
                scanStartedAt_ = env_.clock->uptime();
                setScanProgress(0);
                // The estimate is the full size of the file system at "/", blocks times block
                // size. Without an answer the previous estimate stays.
                if (auto st = env_.volumes->fileSystemStats("/", false); st && st->blockSize != 0)
                    estimatedTotalBytes_ = static_cast<std::int64_t>(st->blocks * st->blockSize);
            } else if constexpr (std::is_same_v<T, Progress>) {
                currentPath_ = e.currentPath;
                const double p =
                    R::progressEstimate(e.bytesFound, estimatedTotalBytes_, env_.clock->uptime() - scanStartedAt_);
                // The bar does not move back: with a byte share of 0.25 after 12 seconds the
                // estimate is the time share, 12 / 30 = 0.4, which raises a bar at 0.3 but leaves
                // one at 0.5.
                if (p > scanProgress_) scanProgress_ = p;
                // Called even when the value is unchanged, because its signal also tells the views
                // about the new current path.
                setScanProgress(scanProgress_);
            } else if constexpr (std::is_same_v<T, Partial>) {
                // Shown in the interface language, in the plural form of its count.
                partialReason_ = e.skippedFolders > 0 ? R::skippedFoldersText(e.skippedFolders) : e.reason;
            } else if constexpr (std::is_same_v<T, Completed>) {
                const std::string rootPath = e.root ? e.root->path() : std::string();
                // The tree is handed over before the state changes, so views that react to the
                // state already find it. A missing root gives an empty path.
                navigator_->showTree(e.root, e.totalBytes, freeBytesOf(rootPath));
                setScanProgress(1);
                // A partial event leaves the state alone and just stores its note; the choice
                // between partial and full results is made here.
                if (partialReason_)
                    setState({ScanState::Kind::partial, rootNode(), *partialReason_});
                else
                    setState({ScanState::Kind::results, rootNode(), {}});
                // A completed scan, partial or full, writes one record; failed and cancelled scans
                // write none.
                OperationRecord record;
                record.id = Uuid::make();
                record.startTime = scanStartDate_;
                record.endTime = env_.clock->now();
                record.type = OperationType::scan;
                record.targetCount = e.fileCount;
                record.totalBytes = e.totalBytes;
                record.result = OperationOutcome::completed;
                record.summary = "analyze-scan: " + rootPath;
                env_.journal->append(record);
            } else if constexpr (std::is_same_v<T, Failed>) {
                setState({ScanState::Kind::failed, nullptr, e.message});
            } else if constexpr (std::is_same_v<T, Cancelled>) {
                setState({ScanState::Kind::cancelled, nullptr, {}});
            }
        },
        event);
}

void AnalyzeViewModel::cancelScan() {
    // The run is detached before progress and state are reset, so an event on its way cannot
    // overwrite them.
    stopScan();
    scanProgress_ = 0;
    env_.activity->updateProgress(0, Page::analyze);
    emit scanChanged();
    setState({ScanState::Kind::cancelled, nullptr, {}});
}

void AnalyzeViewModel::cancelToIdle() {
    cancelScan();
    // The state passes through cancelled to idle; screen() shows the picker for both.
    setState({ScanState::Kind::idle, nullptr, {}});
}

void AnalyzeViewModel::retryScan() {
    // Repeats the root last asked for, even when that scan failed and left no tree. Before any
    // scan it is "/".
    scan(lastScanRoot_.empty() ? std::string("/") : lastScanRoot_);
}

void AnalyzeViewModel::rescan() {
    // Unlike a retry, this takes the root of the tree shown and does nothing without one.
    if (rootNode()) scan(rootNode()->path());
}

void AnalyzeViewModel::changeDisk() {
    stopScan();
    navigator_->clearTree();
    // Emptying the list makes loadLocalVolumes measure again. If a probe is still running, that
    // call returns at once and the running probe's answer fills the list.
    localVolumes_.clear();
    emit volumesChanged();
    setState({ScanState::Kind::idle, nullptr, {}});
    loadLocalVolumes();
}

QString AnalyzeViewModel::scanTitle() const {
    return qs(formatText(L10n::tr("an.pirel.scanTitle"), {volumeName_}));
}

QString AnalyzeViewModel::folderText() const {
    return qs(R::scanFolderText(currentPath_));
}

QString AnalyzeViewModel::percentText() const {
    return qs(R::progressPercentText(scanProgress_));
}

QString AnalyzeViewModel::titleSummary() const {
    return qs(formatText(L10n::tr("an.pirel.summary"), {R::byteText(freeBytes()), R::byteText(totalBytes())}));
}

void AnalyzeViewModel::setVisualMode(bool on) {
    // Both mode setters ignore an unchanged value, so a two-way binding does not keep signalling;
    // they share one signal.
    if (on == visualMode_) return;
    visualMode_ = on;
    emit modeChanged();
}

void AnalyzeViewModel::setColumnMode(bool on) {
    if (on == columnMode_) return;
    columnMode_ = on;
    emit modeChanged();
}

// Removal.

void AnalyzeViewModel::setTrashErrorQ(const QString& text) {
    // Writing can only clear the error: an empty text closes the alert, any other text is ignored.
    if (text.isEmpty()) removal_->clearError();
}

// Duplicates.

void AnalyzeViewModel::startFindingDuplicates() {
    // The duplicate calls from here on go to `duplicates_`, which owns the search, its groups and
    // its progress; this object keeps no copy of them.
    duplicates_->start();
}

void AnalyzeViewModel::cancelFindingDuplicates() {
    duplicates_->cancel();
}

void AnalyzeViewModel::cleanDuplicates(std::vector<DuplicateGroup> groups, std::function<void()> done) {
    duplicates_->clean(std::move(groups), std::move(done));
}

void AnalyzeViewModel::cleanUpDuplicates() {
    duplicates_->cleanUp();
}

bool AnalyzeViewModel::dismissDuplicates() {
    return duplicates_->mayDismiss();
}

bool AnalyzeViewModel::findingDuplicates() const {
    return duplicates_->finding();
}

bool AnalyzeViewModel::cleaningDuplicates() const {
    return duplicates_->cleaning();
}

const std::vector<DuplicateGroup>& AnalyzeViewModel::duplicateGroups() const {
    return duplicates_->groups();
}

const std::string& AnalyzeViewModel::duplicateProgress() const {
    return duplicates_->progress();
}

DuplicateGroupListModel* AnalyzeViewModel::duplicateGroupList() const {
    return duplicates_->groupList();
}

QString AnalyzeViewModel::duplicateWastedText() const {
    return duplicates_->wastedText();
}

QString AnalyzeViewModel::duplicateMinimumText(const QString&) const {
    // The argument is not read, but a QML binding that passes a value is evaluated again when that
    // value changes. The minimum of 1,048,576 bytes is written as 1 MiB.
    return QString::fromStdString(R::duplicateMinimumText(R::duplicateMinSize));
}

QString AnalyzeViewModel::duplicateNoneText(const QString&) const {
    return QString::fromStdString(R::duplicateNoneText(R::duplicateMinSize));
}

QString AnalyzeViewModel::duplicateSummaryText() const {
    return duplicates_->summaryText();
}

bool AnalyzeViewModel::duplicatesCleanable() const {
    return duplicates_->cleanable();
}

QString AnalyzeViewModel::trashRefusal(const QString& path) const {
    // The path is looked up in the tree shown and its leaf, so the gate is asked only about an
    // item the page knows.
    const FileNode* node = navigator_->nodeOrLeafAt(path);
    if (!node) return {};
    // An empty text stands for an item that may go as well as for an unknown path.
    return QString::fromStdString(removal_->refusal(node->path()).value_or(std::string()));
}

QString AnalyzeViewModel::duplicateGroupCountText() const {
    return duplicates_->groupCountText();
}

const std::vector<std::string>& AnalyzeViewModel::skippedCopies() const {
    return duplicates_->skippedCopies();
}

std::uint64_t AnalyzeViewModel::eventsHandled() const {
    // The sum of the scan's and the duplicate search's events.
    return eventsHandled_ + duplicates_->eventsHandled();
}

// Desktop actions.

void AnalyzeViewModel::openPath(const QString& path) const {
    // fromLocalFile escapes characters with a meaning in URLs, so a "#" in a file name is not read
    // as the start of a fragment.
    if (!path.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void AnalyzeViewModel::revealPath(const QString& path) const {
    RevealService::shared().reveal(path);
}

void AnalyzeViewModel::copyPath(const QString& path) const {
    // Without a clipboard the call does nothing.
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(path);
}

} // namespace nerul
