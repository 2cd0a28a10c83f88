// Before any Qt header: the change signal of the action centre has a member that Qt's keywords would
// rename.
#include "Monitor/ProcessController.h"

#include "App/Monitor/MonitorViewModel.h"

#include "App/Shell/AppModel.h"
#include "App/Monitor/ProcessIconImage.h"
#include "App/Desktop/RevealService.h"
#include "App/Desktop/VolumeEjector.h"
#include "App/Desktop/WindowActivator.h"
#include "App/Shell/WindowPresence.h"
#include "App/Design/QtText.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/Log.h"
#include "Core/SettingsTypes.h"
#include "Core/TextFormat.h"
#include "Monitor/MetricEngine.h"
#include "Monitor/ProcessMonitor.h"
#include "Monitor/SystemMetrics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nerul {

namespace R = StatusPageRules;

namespace {

// Made on first use. Each view model copies these services in its constructor, so installing
// others later affects only models made afterwards.
MonitorViewModel::Services& installedServices() {
    static MonitorViewModel::Services services;
    return services;
}

/// Process icons for the tables: "image://processicon/<pid>/<percent-encoded path>". A process without an
/// icon gets a clear square, so a view never meets a failed image.
class ProcessIconProvider : public QQuickImageProvider {
public:
    static constexpr const char* providerName = "processicon";
    ProcessIconProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requested) override {
        // Only the width counts, as icons are square: no width gives 36, a width of 10 is raised
        // to 18, and 64 stays 64.
        const int side = requested.width() > 0 ? std::max(requested.width(), 18) : 36;
        // The first slash ends the pid. Without one, left(-1) returns the whole id, so a bare pid
        // works and the path stays empty. A pid that is not a number becomes 0.
        const auto slash = id.indexOf(QLatin1Char('/'));
        const int pid = id.left(slash).toInt();
        const QString path = slash >= 0 ? QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8()) : QString();
        QPixmap pixmap = processIcon(pid, path).pixmap(side, side);
        if (pixmap.isNull()) {
            pixmap = QPixmap(side, side);
            pixmap.fill(Qt::transparent);
        }
        if (size) *size = pixmap.size();
        return pixmap;
    }
};

// A name that is not listed here, the empty one included, gives the status page.
MonitorViewModel::Kind kindOf(const QString& page) {
    if (page == QLatin1String("memory")) return MonitorViewModel::Kind::memory;
    if (page == QLatin1String("network")) return MonitorViewModel::Kind::network;
    if (page == QLatin1String("processes")) return MonitorViewModel::Kind::processes;
    return MonitorViewModel::Kind::status;
}

// Each page starts with its largest consumers on top. The keys belong to the page's own table:
// memory is "mem" on the status page but "memory" on the memory page, so they cannot be swapped.
R::Sort initialSort(MonitorViewModel::Kind kind) {
    switch (kind) {
    case MonitorViewModel::Kind::status:
        return {"mem", R::SortDirection::descending};
    case MonitorViewModel::Kind::memory:
        return {"memory", R::SortDirection::descending};
    case MonitorViewModel::Kind::network:
        return {"total", R::SortDirection::descending};
    case MonitorViewModel::Kind::processes:
        return {"cpu", R::SortDirection::descending};
    }
    return {};
}

} // namespace

// Has to run before the first view model is made, whose constructor throws if one of the required
// services is missing.
void MonitorViewModel::setServices(Services services) {
    installedServices() = std::move(services);
}

// Wires the parts together: live_ delivers snapshots to applySnapshot(), which stores them and
// rebuilds cards, rows and status. The connections sheet and the release card keep their own state
// and only pass on their change signals. Nothing is sampled yet; that starts in updateFollowing().
MonitorViewModel::MonitorViewModel(QObject* parent) : QObject(parent), services_(installedServices()) {
    // Only the engine has a default. The check below must come before the services are
    // dereferenced further down.
    if (!services_.engine) services_.engine = &MetricEngine::shared();
    if (!services_.actions || !services_.releaser || !services_.memory || !services_.table ||
        !services_.runner || !services_.ejector || !services_.activator)
        throw std::logic_error("MonitorViewModel made before its services were installed");
    connect(&live_, &LiveMetrics::snapshotChanged, this, [this] { applySnapshot(live_.snapshot()); });
    actionErrorTimer_.setSingleShot(true);
    // An action's error stays for six seconds unless a later action clears or replaces it.
    actionErrorTimer_.setInterval(6000);
    connect(&actionErrorTimer_, &QTimer::timeout, this, &MonitorViewModel::dismissActionError);
    connections_ = new MonitorConnections(services_.runner, this);
    connect(connections_, &MonitorConnections::changed, this, &MonitorViewModel::connectionsChanged);
    release_ = new MonitorMemoryRelease(*services_.releaser, services_.memory, this);
    connect(release_, &MonitorMemoryRelease::changed, this, &MonitorViewModel::releaseChanged);
    // Every figure a card can show exists from the start (the cards publish them when made); then every
    // card starts in its loading state.
    rebuild();
}

MonitorViewModel::~MonitorViewModel() {
    // Cut first, so that a window change during teardown cannot start following again.
    disconnect(presence_);
    // Takes the usual way out through updateFollowing(), which detaches from the engine and gives
    // back the start this page may hold.
    setShown(false);
    *alive_ = false;
    endWork();
}

// Blocks until running listings and ejects have returned. What they queued for the GUI thread is
// not waited for; it runs later and checks its guard.
void MonitorViewModel::endWork() {
    connections_->waitForListings();
    listings_.clear(); // joins
}

void MonitorViewModel::waitForListings() {
    connections_->waitForListings();
    listings_.clear();
}

void MonitorViewModel::setPage(const QString& page) {
    if (page == page_) return;
    page_ = page;
    // The kind decides the columns, the rows and the lists read from the engine. The sort is reset
    // with it, since a key of one table may mean nothing in another.
    kind_ = kindOf(page);
    sort_ = initialSort(kind_);
    emit pageChanged();
    emit sortChanged();
    rebuild();
}

// --- lifecycle ----------------------------------------------------------------------------------------

void MonitorViewModel::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (shown) {
        // Providers belong to the QML engine, which takes ownership, so one is added only if no
        // earlier page did. It waits until now because an object has no QML engine while its
        // constructor runs.
        if (auto* engine = qmlEngine(this); engine && !engine->imageProvider(ProcessIconProvider::providerName))
            engine->addImageProvider(ProcessIconProvider::providerName, new ProcessIconProvider());
        // The processes page starts from the status page's last sort, once.
        if (kind_ == Kind::processes && !inherited_) {
            // Marked even when there is no application model, so a sort chosen on this page is not
            // overwritten the next time it is shown.
            inherited_ = true;
            if (auto* model = AppModel::shared()) {
                sort_ = {model->processSortKey().toStdString(), model->processSortAscending()
                                                                    ? R::SortDirection::ascending
                                                                    : R::SortDirection::descending};
                emit sortChanged();
            }
        }
        // The status page does not listen for cancel, as it has nothing to go back to. The detail
        // pages listen only while shown, so a hidden page does not answer the key.
        if (kind_ != Kind::status) {
            QPointer<MonitorViewModel> self(this);
            auto& center = NotificationCenter::shared();
            escapeObserver_ = ObserverRegistration(center, center.addObserver(Notifications::cancelCurrent, [self](const Notification&) {
                if (self) self->escape();
            }));
        }
    } else {
        escapeObserver_.reset();
    }
    updateFollowing();
    emit shownChanged();
}

void MonitorViewModel::setWindow(QWindow* window) {
    if (window == window_) return;
    // Drops the old window's signal first; otherwise hiding that window would still be followed
    // here.
    disconnect(presence_);
    window_ = window;
    if (window) presence_ = connect(WindowPresence::of(window), &WindowPresence::changed, this, &MonitorViewModel::updateFollowing);
    updateFollowing();
    emit windowChanged();
}

void MonitorViewModel::updateFollowing() {
    // Without a window, `shown_` alone decides. With one, both must hold, so a page in a hidden
    // window costs no updates.
    const bool follow = shown_ && (!window_ || WindowPresence::isShown(window_));
    if (follow == following_) return;
    following_ = follow;
    if (follow) {
        live_.attach(*services_.engine, needs());
        // Only the status page holds a start of the engine; the detail pages rely on the application's.
        if (kind_ == Kind::status) {
            services_.engine->start();
            // Remembers that this object holds a start. The stop below tests this flag and not the
            // page kind, so starts and stops stay balanced even if the page changed in between.
            startedEngine_ = true;
        }
    } else {
        live_.detach();
        if (startedEngine_) {
            startedEngine_ = false;
            services_.engine->stop();
        }
    }
    emit followingChanged();
}

// Tells the engine which lists to sample for this page. The masks take bits out of `all`: the
// memory page loses only the per-process network list, while the status and processes pages lose
// both per-process lists.
std::uint64_t MonitorViewModel::needs() const {
    using Need = MetricEngine::Need;
    // Each page reads its own per-process list and no other; every page reads the process table (the
    // detail pages take owners and paths from it).
    switch (kind_) {
    case Kind::status:
    case Kind::processes:
        return Need::all & ~(Need::processMemory | Need::processNetwork);
    case Kind::memory:
        return Need::all & ~Need::processNetwork;
    case Kind::network:
        return Need::all & ~Need::processMemory;
    }
    return Need::all;
}

void MonitorViewModel::applySnapshot(const MetricSnapshot& snapshot) {
    // The process lists are read every few ticks, the cards' figures on every one: between two process
    // passes the rows stay as they are.
    // (Badges follow the action centre, which another view may have changed meanwhile.)
    const bool listsChanged = snapshot.processes != snapshot_.processes ||
                              snapshot.processMemory != snapshot_.processMemory ||
                              snapshot.processNetwork != snapshot_.processNetwork ||
                              services_.actions->activeTokens() != tokensShown_;
    // The comparison above must come before this line, which overwrites the old lists it reads.
    snapshot_ = snapshot;
    ++revision_;
    if (listsChanged) {
        // Rebuilt before the rows, because recordFor() looks up owners and paths here. If a pid
        // came twice, emplace() would keep the first.
        processByPid_.clear();
        for (const auto& p : snapshot_.processes)
            processByPid_.emplace(p.id, p);
        connections_->follow(snapshot_.processNetwork);
    }
    // With false, only the cards and the status line are renewed, and the table's rows are left
    // alone.
    rebuild(listsChanged);
}

void MonitorViewModel::rebuild(bool rows) {
    rebuildCards();
    if (rows) rebuildRows();
    // No value means the page has no status line, which is kept apart from an empty text:
    // hasStatus_ is compared as well as the text.
    std::optional<std::string> status;
    switch (kind_) {
    case Kind::status:
        break;
    case Kind::memory:
        status = R::memoryStatus(snapshot_.memory);
        break;
    case Kind::network:
        status = R::networkStatus(snapshot_.network);
        break;
    case Kind::processes:
        status = R::processesStatus(snapshot_.processes.size());
        break;
    }
    const QString statusText = status ? qs(*status) : QString();
    // Counted on each page, but the count is 0 where the per-process memory list is not sampled.
    const int leaks = static_cast<int>(std::count_if(snapshot_.processMemory.begin(), snapshot_.processMemory.end(),
                                                     [](const ProcessMemoryRecord& r) { return r.isLeakSuspected; }));
    // What the page binds to is announced only when it changed.
    if (status.has_value() != hasStatus_ || statusText != status_ || leaks != leakCount_) {
        hasStatus_ = status.has_value();
        status_ = statusText;
        leakCount_ = leaks;
        emit statusChanged();
    }
    // Sent on each rebuild, changed or not, and last, so a listener finds cards, rows and status
    // in step.
    emit snapshotApplied();
}

// --- cards --------------------------------------------------------------------------------------------

void MonitorViewModel::rebuildCards() {
    // The setting is looked up only when there is a temperature to show; without an application
    // model it stays Celsius.
    TemperatureUnit unit = TemperatureUnit::celsius;
    if (snapshot_.temperature)
        if (auto* model = AppModel::shared())
            unit = model->valueAs(Settings::temperatureUnit, TemperatureUnit::celsius);
    cards_.show(snapshot_, perCore_, ejecting_, unit);
}

// --- rows ---------------------------------------------------------------------------------------------

QString MonitorViewModel::iconSource(std::int32_t pid, const std::string& path) const {
    // Encoding turns "/usr/bin/top" into "%2Fusr%2Fbin%2Ftop", so the provider's first slash still
    // ends the pid. The path has to be the last arg(): a later one would take the "%2" of "%2F"
    // for a place marker.
    return QStringLiteral("image://%1/%2/%3")
        .arg(QLatin1String(ProcessIconProvider::providerName))
        .arg(pid)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(qs(path))));
}

bool MonitorViewModel::isProtected(const ProcessRecord& record) const {
    return ProcessMonitor::isSystemProcess(record.name, record.user, record.id, record.path);
}

// Asks the system now and does not use the last snapshot. A process that is gone or a user without
// a name gives "unknown", so the result is not left empty for the protection rule.
std::string MonitorViewModel::ownerOf(std::int32_t pid) const {
    const auto uid = services_.table->ownerUid(pid);
    if (!uid) return "unknown";
    if (*uid == 0) return "root";
    return services_.table->userName(*uid).value_or("unknown");
}

// Gives the full record behind a row of the current page. The status and processes pages have it
// in the process table. The memory and network lists lack some fields, so their records are pieced
// together from the list, the table and, failing that, the system.
std::optional<ProcessRecord> MonitorViewModel::recordFor(std::int32_t pid) const {
    const auto known = processByPid_.find(pid);
    switch (kind_) {
    case Kind::status:
    case Kind::processes:
        if (known != processByPid_.end()) return known->second;
        return std::nullopt;
    case Kind::memory:
        for (const auto& m : snapshot_.processMemory) {
            if (m.id != pid) continue;
            ProcessRecord r;
            r.id = m.id;
            r.name = m.name;
            r.path = m.path;
            r.startTime = m.startTime;
            // The memory list knows no owner: the process table's, else the system's now. An empty owner
            // would let a system user's process pass the protection rule.
            r.user = known != processByPid_.end() && known->second.startTime == m.startTime ? known->second.user
                                                                                             : ownerOf(pid);
            return r;
        }
        return std::nullopt;
    case Kind::network:
        for (const auto& n : snapshot_.processNetwork) {
            if (n.id != pid) continue;
            ProcessRecord r;
            r.id = n.id;
            r.name = n.name;
            r.startTime = n.startTime;
            // The table's entry counts only if its start time matches. If the pid was reused
            // between the two passes, the owner and path would otherwise come from a different
            // process.
            if (known != processByPid_.end() && known->second.startTime == n.startTime) {
                r.user = known->second.user;
                r.path = known->second.path;
            } else {
                r.user = ownerOf(pid);
                // A path that cannot be read stays empty.
                if (auto exe = services_.table->executablePath(pid)) r.path = *exe;
            }
            return r;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void MonitorViewModel::rebuildRows() {
    std::vector<QVariantMap> rows;
    const auto& actions = *services_.actions;
    // Kept for applySnapshot(), which compares it with the current tokens and so notices when
    // another view paused or resumed a process.
    tokensShown_ = actions.activeTokens();
    const auto processRow = [&](const ProcessRecord& p) {
        const QString memText = qs(R::processMemoryText(p.memoryMB));
        const bool prot = isProtected(p);
        return QVariantMap{
            {"key", p.id},
            {"pid", p.id},
            {"startTime", static_cast<qint64>(p.startTime)},
            {"name", qs(p.name)},
            {"path", qs(p.path)},
            {"icon", iconSource(p.id, p.path)},
            {"cpu", qs(R::cpuText(p.cpu))},
            {"cpuColor", qs(R::processCpuColor(p.cpu))},
            {"memory", memText},
            {"protected", prot},
            {"paused", actions.isSuspended(p.id)},
            {"backgrounded", actions.isBackgrounded(p.id)},
            {"pinned", pinned_.contains(p.id)},
            {"menuTitle", qs(R::menuTitle(p.name, p.id))},
            {"copyPid", qs(R::copyPidLabel(p.id))},
            {"summary", qs(R::summaryLine(p.name, p.id, memText.toStdString(), p.cpu))},
        };
    };
    // The search applies to the three detail tables; the status table ignores it.
    const std::string query = searchQuery_.toStdString();
    switch (kind_) {
    case Kind::status:
        // The status table's rows are known by their place: the busiest processes change with every process
        // pass, and a row that shows another process then only takes its values (the page keeps its rows
        // instead of making new ones).
        for (const auto& p : R::statusRows(snapshot_.processes, sort_)) {
            rows.push_back(processRow(p));
            // Replaces the pid that processRow() put in as key. The row is already in the list, so
            // size minus one is its place: the first row gets 0, the second 1.
            rows.back().insert(QStringLiteral("key"), static_cast<int>(rows.size() - 1));
        }
        break;
    case Kind::processes:
        for (const auto& p : R::processRows(snapshot_.processes, query, sort_))
            rows.push_back(processRow(p));
        break;
    case Kind::memory:
        for (const auto& m : R::memoryRows(snapshot_.processMemory, query, sort_)) {
            // Needed for the owner, on which the protection rule depends. Without a record the row
            // counts as protected, so doubt locks the process and does not open it to a quit.
            const auto record = recordFor(m.id);
            const std::uint64_t mem = R::memoryOf(m);
            const QString memText = qs(R::byteText(mem, true));
            rows.push_back(QVariantMap{
                {"key", m.id},
                {"pid", m.id},
                {"startTime", static_cast<qint64>(m.startTime)},
                {"name", qs(m.name)},
                {"path", qs(m.path)},
                {"icon", iconSource(m.id, m.path)},
                {"memory", memText},
                {"growth", qs(R::growthText(m.growthBytesPerMin))},
                {"growthColor",
                 m.isLeakSuspected ? QStringLiteral("danger") : QStringLiteral("textSecondary")},
                {"leak", m.isLeakSuspected},
                {"protected", record ? isProtected(*record) : true},
                {"menuTitle", qs(R::menuTitle(m.name, m.id))},
                {"copyPid", qs(R::copyPidLabel(m.id))},
                {"summary", qs(R::summaryLine(m.name, m.id, memText.toStdString(), std::nullopt))},
            });
        }
        break;
    case Kind::network:
        for (const auto& n : R::networkRows(snapshot_.processNetwork, query, sort_)) {
            // Supplies the path and owner that the network list lacks. Without it the path is
            // empty and the row counts as protected.
            const auto record = recordFor(n.id);
            const QString total = qs(R::trafficTotalText(n));
            const double down = R::downloadRate(n);
            const double up = R::uploadRate(n);
            const std::string path = record ? record->path : std::string();
            // The icon is asked for by pid alone, and "hasIcon" tests that same lookup, so the
            // page knows beforehand whether the image would be only the clear square.
            rows.push_back(QVariantMap{
                {"key", n.id},
                {"pid", n.id},
                {"startTime", static_cast<qint64>(n.startTime)},
                {"name", qs(n.name)},
                {"path", qs(path)},
                {"icon", iconSource(n.id, {})},
                {"hasIcon", !processIcon(n.id).isNull()},
                {"down", qs(Format::rate(down))},
                {"downColor", qs(R::rateColor(down, n.hasRates, "infoBlue"))},
                {"up", qs(Format::rate(up))},
                {"upColor", qs(R::rateColor(up, n.hasRates, "success"))},
                {"total", total},
                {"protected", record ? isProtected(*record) : true},
                {"menuTitle", qs(R::menuTitle(n.name, n.id))},
                {"copyPid", qs(R::copyPidLabel(n.id))},
                {"summary", qs(R::summaryLine(n.name, n.id, total.toStdString(), std::nullopt))},
            });
        }
        break;
    }
    rows_.setRows(std::move(rows));
}

// --- table state --------------------------------------------------------------------------------------

void MonitorViewModel::sortBy(const QString& key) {
    // clickColumn() decides from the current sort and the clicked key whether to turn the
    // direction or change the column.
    sort_ = R::clickColumn(sort_, key.toStdString());
    // The status page's choice is what the processes page starts from.
    if (kind_ == Kind::status)
        if (auto* model = AppModel::shared()) {
            // Written from sort_ after the click has been applied, so the stored key and direction
            // are the ones now shown. setShown() reads them back for the processes page.
            model->setProcessSortKey(qs(sort_.key));
            model->setProcessSortAscending(sortAscending());
        }
    emit sortChanged();
    rebuildRows();
}

QString MonitorViewModel::arrow(const QString& key) const {
    return qs(R::arrow(sort_, key.toStdString()));
}

void MonitorViewModel::setSearchQuery(const QString& query) {
    if (query == searchQuery_) return;
    searchQuery_ = query;
    emit searchQueryChanged();
    // The rows are filtered again from the stored snapshot, so the result does not wait for the
    // next tick.
    rebuildRows();
}

void MonitorViewModel::setSelectedPid(int pid) {
    if (pid == selectedPid_) return;
    selectedPid_ = pid;
    emit selectedPidChanged();
}

void MonitorViewModel::setPerCore(bool on) {
    if (on == perCore_) return;
    perCore_ = on;
    // The tiles are filled or emptied at once from the stored snapshot; only the cards depend on
    // this switch.
    rebuildCards();
    emit perCoreChanged();
}

void MonitorViewModel::togglePin(int pid) {
    // erase() returns 0 for a pid that was not pinned, and only then is it added. Pins set the
    // row's "pinned" flag and are not passed to the sort.
    if (!pinned_.erase(pid)) pinned_.insert(pid);
    rebuildRows();
}

// --- actions ------------------------------------------------------------------------------------------

// Each action reports what became of it; the badges follow the action centre, which reads the process back
// from the system after every action.

std::optional<ProcessRecord> MonitorViewModel::shownProcess(std::int32_t pid, std::uint64_t startTime) const {
    // The start time comes from the row the user clicked. If the pid has since gone to another
    // process it differs, and the action does not hit the wrong one.
    if (auto r = recordFor(pid); r && r->startTime == startTime) return r;
    // Gone from this page's list (a later pass, a search, the memory or network list's own cut) is not
    // gone from the system.
    const auto now = services_.table->identity(pid);
    // A start time of 0 identifies no process and is refused here, as is a pid that now belongs to
    // a process started at another time.
    if (!now || startTime == 0 || now->startTime != startTime) return std::nullopt;
    ProcessRecord r;
    r.id = pid;
    r.name = now->comm;
    r.path = now->executable;
    r.user = ownerOf(pid);
    r.startTime = startTime;
    return r;
}

std::optional<ProcessRecord> MonitorViewModel::actionTarget(int pid, qint64 startTime) {
    // QML passes a signed number. A negative one becomes 0 instead of wrapping round to a huge
    // start time.
    auto r = shownProcess(pid, startTime < 0 ? 0 : static_cast<std::uint64_t>(startTime));
    // Reports the missing process to the user itself, so callers only have to return.
    if (!r) finishAction(ProcessActionError::notFound().errorDescription());
    return r;
}

void MonitorViewModel::suspend(int pid, qint64 startTime) {
    const auto r = actionTarget(pid, startTime);
    if (!r) return;
    const auto token = services_.actions->suspend(*r);
    // An empty text means success and also clears the error left by an earlier action.
    finishAction(token ? std::string() : token.error().errorDescription());
}

void MonitorViewModel::setBackground(int pid, qint64 startTime) {
    const auto r = actionTarget(pid, startTime);
    if (!r) return;
    const auto token = services_.actions->setBackground(*r);
    finishAction(token ? std::string() : token.error().errorDescription());
}

void MonitorViewModel::resume(int pid, qint64 startTime) {
    // The record is needed only as proof that the pid is still the process clicked; undoAll()
    // works by pid.
    if (!actionTarget(pid, startTime)) return;
    const auto failures = services_.actions->undoAll(pid);
    // Several steps may fail, but only the first failure is shown.
    finishAction(failures.empty() ? std::string() : failures.front().description());
}

void MonitorViewModel::restorePriority(int pid, qint64 startTime) {
    if (!actionTarget(pid, startTime)) return;
    // Undoes whatever is recorded for the pid, as resume() does. A process both paused and in the
    // background loses both states from either menu item.
    const auto failures = services_.actions->undoAll(pid);
    finishAction(failures.empty() ? std::string() : failures.front().description());
}

// The common end of the pause, background and undo actions: it shows or clears the error and
// redraws the badges.
void MonitorViewModel::finishAction(const std::string& text) {
    if (!text.empty()) Log::info("process action refused: " + text);
    const QString note = qs(text);
    // start() on a running timer begins again, so a new error gets its full six seconds. The same
    // text twice prolongs the display without a signal.
    if (note.isEmpty())
        actionErrorTimer_.stop();
    else
        actionErrorTimer_.start();
    if (note != actionError_) {
        actionError_ = note;
        emit actionErrorChanged();
    }
    // Runs after a failure too, since the row should show the state the process is really in.
    rebuildRows();
}

void MonitorViewModel::dismissActionError() {
    actionErrorTimer_.stop();
    if (actionError_.isEmpty()) return;
    actionError_.clear();
    emit actionErrorChanged();
}

// --- quit ---------------------------------------------------------------------------------------------

QString MonitorViewModel::quitPhase() const {
    if (!quit_) return QStringLiteral("idle");
    return quit_->force ? QStringLiteral("force") : QStringLiteral("confirm");
}

QString MonitorViewModel::quitName() const {
    return quit_ ? qs(quit_->record.name) : QString();
}

void MonitorViewModel::setQuitWaitMs(int ms) {
    if (ms == quitWaitMs_) return;
    // A negative wait becomes 0, which offers the force quit as soon as the event loop runs again.
    quitWaitMs_ = std::max(0, ms);
    emit quitChanged();
}

void MonitorViewModel::requestQuit(int pid, bool force, qint64 startTime) {
    const auto record = actionTarget(pid, startTime);
    // A protected process offers no quit items; a request for one asks nothing.
    if (!record || isProtected(*record)) return;
    // The record is copied, so the question keeps its process even if later snapshots drop it. A
    // question already open is replaced.
    quit_ = QuitTarget{*record, force};
    emit quitChanged();
}

void MonitorViewModel::cancelQuit() {
    if (!quit_) return;
    quit_.reset();
    emit quitChanged();
}

// Quitting takes two steps: this sends the polite request and starts a wait, and quitWaitElapsed()
// then turns the question into a force quit if the process is still there. A question that already
// asks for force is left to confirmForce().
void MonitorViewModel::confirmQuit() {
    if (!quit_ || quit_->force) return;
    // Copied before the reset, which destroys the original. The question closes before the signal
    // is sent, so the dialog does not wait for the outcome.
    const ProcessRecord record = quit_->record;
    quit_.reset();
    emit quitChanged();
    // A refused request starts no wait, so no force quit is offered after it; the reason goes to
    // the log.
    if (auto sent = services_.actions->terminate(record, false); !sent) {
        Log::info("quit of " + std::to_string(record.id) + " refused: " + sent.error().errorDescription());
        return;
    }
    // After the wait, a process that is still there is offered a force quit.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(quitWaitMs_);
    waits_.emplace_back(record, timer);
    // The record is captured by value, as this function has long returned when the timer fires.
    // With `this` as context, the connection ends with the view model.
    connect(timer, &QTimer::timeout, this, [this, record, timer] {
        // Not deleted directly, because the timer is still sending its own signal.
        timer->deleteLater();
        quitWaitElapsed(record);
    });
    timer->start();
}

void MonitorViewModel::quitWaitElapsed(const ProcessRecord& record) {
    // Removes each wait for this process, so two quits of the same one do not ask twice; other
    // processes keep theirs.
    std::erase_if(waits_, [&](const auto& w) {
        if (w.first.id != record.id || w.first.startTime != record.startTime) return false;
        if (w.second) w.second->deleteLater();
        return true;
    });
    const auto stat = services_.table->stat(record.id);
    // State 'Z' is a zombie: it has ended and only waits for its parent to collect it, so a force
    // quit would do nothing. The start time rules out a new process under the same pid.
    const bool stillRunning = stat && stat->state != 'Z' && stat->startTime == record.startTime;
    if (!stillRunning || quit_) return; // gone, or another question is open
    quit_ = QuitTarget{record, true};
    emit quitChanged();
}

std::vector<ProcessRecord> MonitorViewModel::pendingQuits() const {
    std::vector<ProcessRecord> out;
    for (const auto& w : waits_)
        out.push_back(w.first);
    return out;
}

void MonitorViewModel::confirmForce() {
    if (!quit_ || !quit_->force) return;
    const ProcessRecord record = quit_->record;
    quit_.reset();
    emit quitChanged();
    // No wait follows a force quit; a refusal is only logged.
    if (auto sent = services_.actions->terminate(record, true); !sent)
        Log::info("force quit of " + std::to_string(record.id) +
                                 " refused: " + sent.error().errorDescription());
}

// --- context menu -------------------------------------------------------------------------------------

void MonitorViewModel::copyText(const QString& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

void MonitorViewModel::reveal(const QString& path) {
    RevealService::shared().reveal(path);
}

bool MonitorViewModel::canBringToFront(int pid) const {
    return services_.activator->canActivate(pid);
}

void MonitorViewModel::bringToFront(int pid) {
    services_.activator->activate(pid);
}

// --- eject --------------------------------------------------------------------------------------------

void MonitorViewModel::eject(const QString& volumeId) {
    const std::string id = volumeId.toStdString();
    // A volume already being ejected is not ejected twice, and without a disk sample there is
    // nothing to look the id up in.
    if (ejecting_.contains(id) || !snapshot_.disk) return;
    const auto& volumes = snapshot_.disk->volumes;
    const auto it = std::find_if(volumes.begin(), volumes.end(), [&](const DiskVolume& v) { return v.id == id; });
    // Checked again here, as the volume may have gone or changed since the row was drawn.
    if (it == volumes.end() || !R::isEjectable(*it)) return;
    // Marked before the cards are rebuilt, so the row shows the eject at once.
    ejecting_.insert(id);
    rebuildCards();
    // Copied because `it` points into snapshot_, which the next tick replaces while the worker may
    // still be running.
    const std::string mountPoint = it->volumeURL;
    QPointer<MonitorViewModel> self(this);
    // Ejecting can block, so it runs off the GUI thread. The worker holds its own copies and
    // passes `self` on without using it there.
    listings_.emplace_back([self, ejector = services_.ejector, mountPoint, id] {
        const auto result = ejector->eject(mountPoint);
        if (!result) Log::info("eject of " + mountPoint + " failed: " + result.error());
        QMetaObject::invokeMethod(
            qApp,
            [self, id] {
                if (!self) return;
                // The mark goes after a failure too, so the volume can be ejected again. One that
                // was ejected disappears with a later disk sample.
                self->ejecting_.erase(id);
                self->rebuildCards();
            },
            Qt::QueuedConnection);
    });
}

// --- connections sheet ----------------------------------------------------------------------------------

void MonitorViewModel::openConnections(int pid) {
    const auto it = std::find_if(snapshot_.processNetwork.begin(), snapshot_.processNetwork.end(),
                                 [&](const ProcessNetworkRecord& r) { return r.id == pid; });
    // If the process has left the list since the click, nothing opens, and a sheet already open
    // stays as it is.
    if (it == snapshot_.processNetwork.end()) return;
    connections_->open(*it);
}

QVariantMap MonitorViewModel::connectionsHeader() const {
    QVariantMap header = connections_->header();
    // The icon is added here because the sheet's own header leaves it out. A closed sheet has no
    // record, and its header stays empty.
    if (const auto& record = connections_->record()) {
        header.insert("icon", iconSource(record->id, {}));
        header.insert("hasIcon", !processIcon(record->id).isNull());
    }
    return header;
}

// Closes one layer for each press, the topmost first: the quit question, then the connections
// sheet, then the detail page itself. The early returns keep one press from closing two.
void MonitorViewModel::escape() {
    if (quit_) {
        cancelQuit();
        return;
    }
    if (connections_->isOpen()) {
        closeConnections();
        return;
    }
    if (kind_ != Kind::status)
        if (auto* model = AppModel::shared()) model->closeSub();
}

} // namespace nerul
