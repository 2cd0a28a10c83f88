/*
 * Drives the software page: it holds the application list with its search and order, the selected
 * application, the uninstall flow and the error banner, and forwards updates, login items and
 * leftovers to three child objects. Slow engine calls run as jobs on the shared workers and hand
 * their results back through deliver as closures over the view model. Generation counters, raised
 * by each new request, let a late result notice that it was replaced. filtered_ holds indices into
 * apps_, so both must change together inside a reload of the list model. An uninstall goes from
 * plan to confirmation to execution and ends in a fresh scan.
 */
#include "App/Software/SoftwareViewModel.h"

#include "App/Design/QtText.h"
#include "App/Software/SoftwareLeftovers.h"
#include "App/Software/SoftwareListModels.h"
#include "App/Software/SoftwareLoginItems.h"
#include "App/Software/SoftwareUpdates.h"
#include "App/Software/SoftwareWorkers.h"
#include "Core/FSUtil.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace nerul {

namespace Rules = SoftwarePageRules;

namespace {

// Qt can list the arguments only while an application object exists; without one the result is
// empty.
std::vector<std::string> processArguments() {
    std::vector<std::string> args;
    if (QCoreApplication::instance())
        for (const auto& a : QCoreApplication::arguments())
            args.push_back(a.toStdString());
    return args;
}

} // namespace

// MARK: workers

void SoftwareViewModel::run(std::function<void(std::stop_token)> work) {
    workers_->run(std::move(work));
}

// The member hides the free template of the same name inside this class, so the call has to name
// the namespace.
void SoftwareViewModel::deliver(std::function<void(SoftwareViewModel&)> apply) {
    nerul::deliver<SoftwareViewModel>(this, std::move(apply));
}

void SoftwareViewModel::endWork() {
    workers_->end();
}

// MARK: construction

namespace {
// A function-local static is built on first use, so an environment can be installed without
// depending on the initialization order of other static objects.
std::optional<SoftwareViewModel::Environment>& installedEnvironment() {
    static std::optional<SoftwareViewModel::Environment> env;
    return env;
}
} // namespace

// Only view models constructed afterwards see the new environment, because the constructor copies
// what it needs out of it.
void SoftwareViewModel::setEnvironment(Environment env) {
    installedEnvironment() = std::move(env);
}

SoftwareViewModel::SoftwareViewModel(QObject* parent) : SoftwareViewModel(Environment{}, parent) {}

SoftwareViewModel::SoftwareViewModel(Environment env, QObject* parent)
    : QObject(parent), env_(std::move(env)), workers_(std::make_unique<SoftwareWorkers>()) {
    // Each field falls back on its own: what the caller passed wins, and the installed environment
    // fills only the gaps. A caller may so replace the clock alone and keep the installed engine.
    if (const auto& s = installedEnvironment()) {
        if (!env_.engine) env_.engine = s->engine;
        if (!env_.clock) env_.clock = s->clock;
        if (env_.arguments.empty()) env_.arguments = s->arguments;
    }
    // The methods below use the engine and the clock without a null check, so a view model lacking
    // either must not come into being.
    if (!env_.engine || !env_.clock)
        throw std::logic_error(
            "SoftwareViewModel made without its engine or clock and no environment installed");
    // The process arguments are the last resort, after the caller's and the installed ones. They
    // must be settled before the next line, which derives the first tab from them.
    if (env_.arguments.empty()) env_.arguments = processArguments();
    tab_ = Rules::startTab(env_.arguments);
    // The list models come first because the three helper objects below are handed pointers to
    // them. Everything made here has this object as its QObject parent, which deletes it.
    appList_ = new SoftwareAppListModel(*this, this);
    updateList_ = new SoftwareUpdateListModel(*this, this);
    loginList_ = new SoftwareLoginListModel(*this, this);
    leftoverList_ = new SoftwareLeftoverListModel(*this, this);
    const auto reportError = [this](const std::string& message) { setError(message); };
    updates_ = new SoftwareUpdates(env_.engine, *workers_, updateList_, this);
    loginItems_ = new SoftwareLoginItems(env_.engine, *workers_, loginList_, reportError, this);
    leftovers_ = new SoftwareLeftovers(
        env_.engine, *workers_, leftoverList_,
        [this](const Rules::LeftoverRunNotice& notice) {
            // A leftover run concerns no single application, so the failed application stays empty
            // and the banner offers no force quit; the notice brings its own title instead.
            setError(notice.message, std::nullopt, notice.title);
        },
        this);
    // The helpers' signals are passed on as the view model's own, so the page needs to connect to
    // this one object only.
    connect(updates_, &SoftwareUpdates::changed, this, &SoftwareViewModel::updatesChanged);
    connect(loginItems_, &SoftwareLoginItems::changed, this, &SoftwareViewModel::loginItemsChanged);
    connect(leftovers_, &SoftwareLeftovers::changed, this, &SoftwareViewModel::leftoversChanged);
    connect(leftovers_, &SoftwareLeftovers::selectionChanged, this, &SoftwareViewModel::leftoverSelectionChanged);
    connect(leftovers_, &SoftwareLeftovers::orderChanged, this, &SoftwareViewModel::leftoverOrderChanged);
    auto& center = NotificationCenter::shared();
    languageObserver_ = ObserverRegistration(
        center, center.addObserver(Notifications::languageChanged,
                                   [self = QPointer<SoftwareViewModel>(this)](const Notification&) {
                                       // The QPointer turns null when the view model is destroyed,
                                       // so a notification that still arrives then does nothing.
                                       if (self) self->languageChanged();
                                   }));
    searchObserver_ = ObserverRegistration(
        center, center.addObserver(Notifications::focusSearch,
                                   [self = QPointer<SoftwareViewModel>(this)](const Notification&) {
                                       // The notification reaches the view model whether or not
                                       // its page is visible; without the pageShown_ check a
                                       // hidden page would switch its tab and ask for focus too.
                                       if (self && self->pageShown_) self->focusSearch();
                                   }));
}

// The observers go first so that no notification starts new activity during teardown. The work is
// ended in the destructor's body, while all members still exist, because the jobs capture this.
SoftwareViewModel::~SoftwareViewModel() {
    languageObserver_ = {};
    searchObserver_ = {};
    endWork();
}

QAbstractListModel* SoftwareViewModel::appList() const {
    return appList_;
}
QAbstractListModel* SoftwareViewModel::updateList() const {
    return updateList_;
}
QAbstractListModel* SoftwareViewModel::loginList() const {
    return loginList_;
}
QAbstractListModel* SoftwareViewModel::leftoverList() const {
    return leftoverList_;
}

void SoftwareViewModel::languageChanged() {
    // Collation and case folding follow the interface language.
    index_ = Rules::AppIndex(apps_, L10n::localeIdentifier());
    // The index was just rebuilt for the new locale, so the order may differ. The signals that
    // follow make the page read its texts again, since getters such as selectedInfo and banner
    // look them up at the moment of the call.
    refilter();
    updateList_->reload();
    loginList_->reload();
    leftoverList_->reload();
    emit appsChanged();
    emit selectionChanged();
    emit breakdownChanged();
    emit planChanged();
    emit uninstallChanged();
    emit successChanged();
    emit errorChanged();
    emit leftoversChanged();
    emit leftoverSelectionChanged();
}

// MARK: tabs, search, sort

void SoftwareViewModel::setTab(Tab t) {
    if (t == tab_) return;
    tab_ = t;
    emit tabChanged();
}

QString SoftwareViewModel::tabName() const {
    return qs(std::string(Rules::rawValue(tab_)));
}

void SoftwareViewModel::setTabName(const QString& raw) {
    // An unknown name leaves the current tab as it is.
    if (auto t = Rules::tabFromRaw(raw.toStdString())) setTab(*t);
}

void SoftwareViewModel::setSortKey(SortKey k) {
    if (k == sortKey_) return;
    sortKey_ = k;
    emit sortKeyChanged();
    refilter();
}

QString SoftwareViewModel::sortKeyName() const {
    return qs(std::string(Rules::rawValue(sortKey_)));
}

void SoftwareViewModel::setSortKeyName(const QString& raw) {
    if (auto k = Rules::sortKeyFromRaw(raw.toStdString())) setSortKey(*k);
}

// Search has two stages: searchInput_ follows the field at once, while searchText_, the one that
// filters, follows only after a delay of 0.2. The list is therefore not filtered again on each
// keystroke.
void SoftwareViewModel::setSearchInput(const QString& text) {
    const auto t = text.toStdString();
    if (t == searchInput_) return;
    searchInput_ = t;
    emit searchInputChanged();
    searchDebounce_ = env_.clock->after(0.2, [this, t] {
        searchDebounce_.reset();
        // Typing a letter and deleting it within the delay ends at the text already applied, and
        // then nothing needs filtering.
        if (t == searchText_) return;
        searchText_ = t;
        emit searchTextChanged();
        refilter();
    });
}

void SoftwareViewModel::clearSearch() {
    // The pending timer goes first: it carries the older input and would otherwise put it back
    // into searchText_ after the clearing. Unlike typing, clearing takes effect without a delay.
    searchDebounce_.reset();
    if (!searchInput_.empty()) {
        searchInput_.clear();
        emit searchInputChanged();
    }
    if (!searchText_.empty()) {
        searchText_.clear();
        emit searchTextChanged();
        refilter();
    }
}

void SoftwareViewModel::focusSearch() {
    setTab(Tab::apps);
    // The focus request follows the tab switch after 0.15 rather than together with it, so the
    // applications tab is already current when the search field is asked to take the focus.
    focusDelay_ = env_.clock->after(0.15, [this] {
        focusDelay_.reset();
        emit searchFocusRequested();
    });
}

// MARK: inventory

QString SoftwareViewModel::headerStatus() const {
    // Counts all installed applications, not the filtered rows, so the header stays the same
    // during a search. The plural key is chosen from the same count that is put into the text.
    const auto count = static_cast<std::int64_t>(apps_.size());
    return qs(formatText(L10n::tr(Format::pluralKey("sw.installedCount", count)), {Format::integer(count)}));
}

std::vector<AppRecord> SoftwareViewModel::filteredApps() const {
    std::vector<AppRecord> out;
    out.reserve(filtered_.size());
    for (int i : filtered_)
        out.push_back(apps_[size_t(i)]);
    return out;
}

void SoftwareViewModel::refilter() {
    auto next = index_.filterAndSort(searchText_, sortKey_, apps_, cachedSizes_);
    // The comparison is on index lists, so a search or sort that leaves the same rows in the same
    // order spares the views a reload. This is valid only while apps_ itself is unchanged; setApps
    // handles the other case.
    if (next == filtered_) return;
    appList_->beginReload();
    filtered_ = std::move(next);
    appList_->endReload();
}

// Replaces the list and recomputes filtered_ within one reload, so no row can point into the old
// list. Pass reindex as false only when the records keep their positions and the fields the index
// is built on, because index_ is then reused as it is.
void SoftwareViewModel::setApps(std::vector<AppRecord> apps, bool reindex) {
    appList_->beginReload();
    apps_ = std::move(apps);
    if (reindex) index_ = Rules::AppIndex(apps_, L10n::localeIdentifier());
    filtered_ = index_.filterAndSort(searchText_, sortKey_, apps_, cachedSizes_);
    appList_->endReload();
    emit appsChanged();
}

void SoftwareViewModel::sizesChanged() {
    // Only the order under the size key and the size texts depend on the sizes.
    if (sortKey_ == SortKey::size) refilter();
    appList_->sizesChanged();
}

void SoftwareViewModel::applySizes(const SizeMap& batch) {
    bool changed = false;
    for (const auto& [id, size] : batch) {
        // A size of zero or less counts as not measured and must not overwrite a known one.
        if (size <= 0) continue;
        // A new id starts with a slot of 0, so its first positive size registers as a change: 0
        // against 500 sets the flag, a second 500 does not. The whole batch then leads to one
        // update at most.
        auto& slot = cachedSizes_[id];
        changed = changed || slot != size;
        slot = size;
    }
    if (changed) sizesChanged();
}

void SoftwareViewModel::load() {
    // Loads only into an empty list. Whoever wants a new scan has to empty apps_ first, as the end
    // of an uninstall does.
    if (!apps_.empty()) return;
    if (!loading_) {
        loading_ = true;
        emit loadingChanged();
    }
    // Each load takes its own number and compares it on delivery. If load 3 is still scanning when
    // the counter moves to 4, its list and dates are both discarded.
    const auto generation = ++loadGeneration_;
    dated_ = false;
    auto engine = env_.engine;
    run([this, engine, generation](std::stop_token stop) {
        auto scanned = engine->scan();
        // The bare list is shown as soon as the scan ends; sizes and dates take longer and are
        // filled in afterwards.
        deliver([scanned, generation](SoftwareViewModel& vm) {
            if (generation != vm.loadGeneration_) return;
            vm.setApps(scanned, true);
            vm.loading_ = false;
            emit vm.loadingChanged();
        });
        if (stop.stop_requested()) return;
        // The sizes arrive in batches beside the dates.
        run([this, engine, scanned](std::stop_token sizeStop) {
            engine->fillBundleSizes(
                scanned,
                [this](const SizeMap& batch) {
                    // Size batches carry no generation check. They are keyed by application id,
                    // not by row, so they still fit after a newer scan has replaced the list.
                    deliver([batch](SoftwareViewModel& vm) { vm.applySizes(batch); });
                },
                sizeStop);
        });
        std::vector<std::string> ids;
        ids.reserve(scanned.size());
        for (const auto& a : scanned)
            ids.push_back(a.id);
        auto dates = engine->batchLastUsed(ids);
        deliver([scanned = std::move(scanned), dates = std::move(dates), generation](SoftwareViewModel& vm) {
            if (generation != vm.loadGeneration_) return;
            std::vector<AppRecord> final = scanned;
            // Even without any dates the steps after the loop must run, because they also set the
            // group reference counts and mark the list as dated.
            if (!dates.empty())
                for (auto& r : final) {
                    const auto d = dates.find(r.id);
                    if (d == dates.end()) continue;
                    r.lastUsed = d->second;
                    // The records were copied straight from the scan, so a size that arrived in
                    // the meantime is taken from the cache.
                    if (auto s = vm.cachedSizes_.find(r.id); s != vm.cachedSizes_.end()) r.bundleSize = s->second;
                }
            // No new index is needed: the records have the same order as in the first delivery,
            // and only their date and size changed. The filter still runs again, since the order
            // may depend on those two.
            vm.setApps(std::move(final), false);
            // Selecting an application and planning an uninstall both copy these counts, so until
            // this point they work with the counts of the previous load, or with none.
            vm.groupRefs_ = AppDiscovery::groupContainerReferenceCounts(vm.apps_);
            vm.dated_ = true;
        });
    });
}

// MARK: selection

void SoftwareViewModel::select(const AppRecord& app) {
    selectedApp_ = app;
    // The old breakdown goes at once, so that the figures of one application never appear under
    // the name of another while the new ones are measured.
    breakdown_.reset();
    const auto generation = ++selectGeneration_;
    emit selectionChanged();
    emit breakdownChanged();
    auto engine = env_.engine;
    auto refs = groupRefs_;
    run([this, engine, app, refs, generation](std::stop_token) {
        auto b = engine->sizeBreakdown(app, refs);
        deliver([b = std::move(b), id = app.id, generation](SoftwareViewModel& vm) {
            // The list keeps the installed size the size pass measured; a breakdown only supplies one the
            // list does not know yet.
            const auto listed = std::find_if(vm.apps_.begin(), vm.apps_.end(),
                                             [&](const AppRecord& a) { return a.id == id; });
            // This runs before the generation check on purpose of order: a breakdown of 120 bytes
            // for an application listed with 0 is stored even if the user has since selected
            // another one, because the size belongs to the id and not to the selection.
            if (listed != vm.apps_.end() && Rules::displayedSize(*listed, vm.cachedSizes_) < 1 && b.total() > 0) {
                vm.cachedSizes_[id] = b.total();
                vm.sizesChanged();
            }
            // A breakdown measured for an earlier selection is not shown for the current one.
            if (generation != vm.selectGeneration_ || !vm.selectedApp_ || vm.selectedApp_->id != id) return;
            vm.breakdown_ = b;
            emit vm.breakdownChanged();
        });
    });
}

void SoftwareViewModel::selectRow(int row) {
    if (row < 0 || row >= int(filtered_.size())) return;
    // A row goes through two steps: with filtered_ as {4, 2}, row 1 holds index 2 and selects
    // apps_[2].
    select(apps_[size_t(filtered_[size_t(row)])]);
}

void SoftwareViewModel::closeDetail() {
    if (!selectedApp_) return;
    selectedApp_.reset();
    // Raising the counter makes a breakdown that is still being measured for the closed sheet
    // arrive as outdated.
    ++selectGeneration_;
    emit selectionChanged();
    emit errorChanged(); // the page's banner takes over an error the sheet showed
}

QVariantMap SoftwareViewModel::selectedInfo() const {
    QVariantMap m;
    if (!selectedApp_) return m;
    const auto& a = *selectedApp_;
    m["id"] = qs(a.id);
    m["name"] = qs(a.name);
    std::string info = a.id;
    // The version is left out together with its separator when empty, so the line reads either "id
    // · 1.2 · source" or "id · source".
    if (!a.version.empty()) info += " · " + a.version;
    info += " · " + L10n::tr(Rules::sourceKey(a.source));
    m["infoLine"] = qs(info);
    m["path"] = qs(a.bundleURL);
    m["icon"] = qs(a.icon.empty() ? a.bundleURL : a.icon);
    m["systemApp"] = a.systemApp;
    m["canUninstall"] = !a.systemApp;
    m["packageName"] = qs(a.packageName);
    m["systemNote"] = qs(Rules::packageNote(a));
    return m;
}

QVariantMap SoftwareViewModel::breakdownInfo() const {
    QVariantMap m;
    // Until the measurement has arrived the map holds this one key, so the page has to check it
    // before reading rows or totals.
    m["ready"] = breakdown_.has_value();
    if (!breakdown_) return m;
    const auto& b = *breakdown_;
    QVariantList rows;
    auto row = [&](const std::string& label, std::int64_t size) {
        rows.append(QVariantMap{{"label", qs(label)}, {"sizeText", qs(Rules::byteText(size))}});
    };
    row(L10n::tr("sw.appBody"), b.application);
    // The packages an application of the package manager counts, each under the application's row.
    if (selectedApp_)
        for (const auto& p : Rules::packageRows(*selectedApp_))
            rows.append(QVariantMap{{"label", qs(p.name)}, {"sizeText", qs(p.sizeText)}, {"sub", true}});
    row(L10n::tr("sw.appData"), b.appSupport);
    row(L10n::tr("sw.caches"), b.caches);
    row(L10n::tr("sw.logs"), b.logs);
    // Window state and web data have no Linux folders: their rows show only when a bundle brought some.
    if (b.savedState > 0) row(L10n::tr("sw.savedState"), b.savedState);
    row(L10n::tr("sw.containers"), b.containers);
    if (b.webKit > 0) row("WebKit", b.webKit);
    QVariantList groups;
    for (const auto& g : b.groupContainers)
        groups.append(
            QVariantMap{{"id", qs(g.id)}, {"shared", g.shared}, {"sizeText", qs(Rules::byteText(g.size))}});
    // The group containers stay in a list of their own because each also tells whether it is
    // shared, which an ordinary row has no place for.
    m["rows"] = rows;
    m["groups"] = groups;
    m["totalText"] = qs(Rules::byteText(b.total()));
    return m;
}

void SoftwareViewModel::revealSelected() {
    if (selectedApp_) env_.engine->reveal(selectedApp_->bundleURL);
}

void SoftwareViewModel::reveal(const QString& path) {
    if (!path.isEmpty()) env_.engine->reveal(path.toStdString());
}

// MARK: uninstall

void SoftwareViewModel::prepareUninstall(const AppRecord& app) {
    // Drops the result of the last run and makes a new plan from copies of the list and the
    // counts. An existing plan stays visible until the new one arrives; uninstallSelected clears
    // it beforehand for that reason.
    uninstallResult_.reset();
    const auto generation = ++planGeneration_;
    auto engine = env_.engine;
    auto refs = groupRefs_;
    auto installed = apps_;
    run([this, engine, app, refs = std::move(refs), installed = std::move(installed), generation](std::stop_token) {
        auto plan = engine->makePlan(app, refs, installed);
        deliver([plan = std::move(plan), generation](SoftwareViewModel& vm) {
            if (generation != vm.planGeneration_) return; // a later request replaces this one
            vm.uninstallPlan_ = plan;
            emit vm.planChanged();
        });
    });
}

void SoftwareViewModel::uninstallSelected() {
    // System applications are refused here as well, so the rule does not rest on the page hiding
    // its button by canUninstall.
    if (!selectedApp_ || selectedApp_->systemApp) return;
    uninstallPlan_.reset();
    emit planChanged();
    prepareUninstall(*selectedApp_);
    // The confirmation opens before the plan exists. Meanwhile planInfo reports ready and
    // canConfirm as false, and the planChanged of the delivered plan fills the dialog in.
    confirmOpen_ = true;
    emit confirmChanged();
}

void SoftwareViewModel::cancelConfirm() {
    // Without the new number, a plan still in the making would be delivered after the cancellation
    // and stay behind in uninstallPlan_.
    ++planGeneration_;
    uninstallPlan_.reset();
    confirmOpen_ = false;
    emit planChanged();
    emit confirmChanged();
}

void SoftwareViewModel::confirmUninstall() {
    // Asks the same canConfirm value the page reads, so the button and this check cannot follow
    // different rules.
    if (!planInfo().value("canConfirm").toBool()) return;
    confirmOpen_ = false;
    emit confirmChanged();
    executeUninstall();
}

QVariantMap SoftwareViewModel::planInfo() const {
    QVariantMap m;
    const auto* p = uninstallPlan_ ? &*uninstallPlan_ : nullptr;
    m["ready"] = p != nullptr;
    m["itemCount"] = p ? int(p->deletable.size()) : 0;
    m["sizeText"] = qs(Rules::byteText(p ? p->totalDeletable : 0));
    m["protectedCount"] = p ? int(p->shared.size()) : 0;
    m["hasShared"] = p && !p->shared.empty();
    QVariantList rows;
    // Only the first 40 entries become rows, while count and size cover the whole plan: 55 entries
    // give an itemCount of 55, their full size and 40 rows.
    if (p)
        for (std::size_t i = 0; i < p->deletable.size() && i < 40; ++i) {
            const auto& item = p->deletable[i];
            rows.append(QVariantMap{{"name", qs(escapedName(FSUtil::lastPathComponent(item.url)))},
                                    {"sizeText", qs(Rules::byteText(item.size))}});
        }
    m["rows"] = rows;
    // An empty plan has nothing to confirm.
    m["canConfirm"] = p && !p->deletable.empty() && !uninstalling_;
    return m;
}

void SoftwareViewModel::setProgress(std::optional<double> p) {
    uninstallProgress_ = p;
    emit uninstallChanged();
}

QString SoftwareViewModel::uninstallPercentText() const {
    if (!uninstallProgress_) return {};
    return qs(std::to_string(Rules::percent(*uninstallProgress_)) + "%");
}

void SoftwareViewModel::executeUninstall() {
    if (!uninstallPlan_ || uninstalling_) return;
    // The job and its completion work on this copy, because uninstallPlan_ is cleared before the
    // outcome is evaluated.
    const UninstallPlan plan = *uninstallPlan_;
    uninstalling_ = true;
    uninstallProgress_ = 0.0;
    emit uninstallChanged();
    emit planChanged();
    auto engine = env_.engine;
    run([this, engine, plan](std::stop_token stop) {
        auto result = engine->execute(
            plan,
            [this](int i, int n) {
                // The engine's steps fill only the first 80 percent: step 5 of 10 gives 0.4 and
                // step 10 of 10 gives 0.8. The rest is added when the result arrives. With no
                // steps at all the bar stands at 0.5 instead of dividing by zero.
                const double p = n > 0 ? double(i) / double(n) * 0.8 : 0.5;
                deliver([p](SoftwareViewModel& vm) {
                    // A progress step delivered late must not pull the bar back from 1.0 or bring
                    // it back after a failure has cleared it.
                    if (vm.uninstalling_ && vm.uninstallProgress_ && *vm.uninstallProgress_ < 1.0) vm.setProgress(p);
                });
            },
            stop);
        // The lambda is mutable so that the result can be moved out of it; in a constant closure
        // the move would turn into a copy.
        deliver([plan, result = std::move(result)](SoftwareViewModel& vm) mutable {
            vm.finishUninstall(plan, std::move(result));
        });
    });
}

void SoftwareViewModel::finishUninstall(const UninstallPlan& plan, Expected<CleanResult, CleanRuleError> result) {
    // An error from the engine ends the run at once: no pause, no new scan, and the list stays as
    // it was. The plan is dropped, so another attempt has to start with a new one.
    if (!result) {
        const auto& err = result.error();
        // The error holds one of two kinds; the skip reason is taken if there is one, otherwise
        // the description of the application error.
        const std::string detail = err.skipError() ? err.skipError()->reason : err.appError()->errorDescription();
        uninstallPlan_.reset();
        uninstalling_ = false;
        uninstallProgress_.reset();
        emit planChanged();
        emit uninstallChanged();
        setError(Rules::uninstallFailedText(plan.app.name, detail), plan.app.id);
        return;
    }
    uninstallProgress_ = 1.0;
    uninstallResult_ = *result;
    uninstallPlan_.reset();
    emit planChanged();
    emit uninstallChanged();
    // A result alone does not mean success: the rules compare it with the plan, and a run that
    // fell short ends in an error that names the application.
    const auto outcome = Rules::uninstallOutcome(plan, *result);
    if (outcome.success) {
        std::vector<AppRecord> kept;
        // The application leaves the list right away instead of waiting for the new scan. A record
        // with another id but the same bundle path is removed too.
        for (const auto& a : apps_)
            if (a.id != plan.app.id && a.bundleURL != plan.app.bundleURL) kept.push_back(a);
        setApps(std::move(kept), true);
        if (selectedApp_) {
            selectedApp_.reset();
            // Closes the detail of the removed application and turns away any breakdown still
            // being measured.
            ++selectGeneration_;
            emit selectionChanged();
        }
        breakdown_.reset();
        emit breakdownChanged();
        showSuccess({plan.app.name, result->freedBytes});
    } else {
        setError(outcome.message, plan.app.id);
    }
    // uninstalling_ stays true during this pause, so the full bar remains visible and no second
    // run can begin. The pause and the scan after it follow a reported failure too, since part of
    // the files may be gone.
    uninstallPause_ = env_.clock->after(0.4, [this] {
        uninstallPause_.reset();
        uninstalling_ = false;
        uninstallProgress_.reset();
        emit uninstallChanged();
        emit planChanged();
        // The counter turns away a load that began before the uninstall and still lists the old
        // state. The list has to be emptied next, because load returns at once on a filled one.
        ++loadGeneration_;
        setApps({}, true);
        load();
    });
}

void SoftwareViewModel::showSuccess(Success s) {
    uninstallSuccess_ = std::move(s);
    emit successChanged();
    successTimer_ = env_.clock->after(4.0, [this] {
        successTimer_.reset();
        dismissSuccess();
    });
}

void SoftwareViewModel::dismissSuccess() {
    // Called by the timer as well as from outside; dropping the handle in both cases keeps an old
    // timer from closing a later message.
    successTimer_.reset();
    if (!uninstallSuccess_) return;
    uninstallSuccess_.reset();
    emit successChanged();
}

QString SoftwareViewModel::successTitle() const {
    return uninstallSuccess_ ? qs(formatText(L10n::tr("sw.uninstall.done"), {uninstallSuccess_->name})) : QString();
}

QString SoftwareViewModel::successFreedText() const {
    // With less than one byte freed the line stays empty rather than announcing zero.
    if (!uninstallSuccess_ || uninstallSuccess_->freed < 1) return {};
    return qs(formatText(L10n::tr("sw.uninstall.freed"),
                         {L10n::figure(Format::byteCounter().string(uninstallSuccess_->freed))}));
}

// Sets the banner or, without a message, clears it; title and failed application never outlive the
// message. The banner appears at once, and a second errorChanged follows when the search for a
// running process of the failed application ends.
void SoftwareViewModel::setError(std::optional<std::string> message, std::optional<std::string> failedApp,
                                 std::optional<std::string> title) {
    errorMessage_ = std::move(message);
    errorTitle_ = errorMessage_ ? std::move(title) : std::nullopt;
    failedAppID_ = errorMessage_ ? std::move(failedApp) : std::nullopt;
    failedAppRunning_.reset();
    // Raised on clearing too, so a process found for an earlier error is not attached to the
    // present banner.
    const auto generation = ++errorGeneration_;
    emit errorChanged();
    if (!failedAppID_) return;
    const auto app = std::find_if(apps_.begin(), apps_.end(), [&](const auto& a) { return a.id == *failedAppID_; });
    if (app == apps_.end()) return;
    const AppRecord record = *app;
    auto engine = env_.engine;
    run([this, engine, record, generation](std::stop_token) {
        auto match = engine->runningApp(record);
        deliver([match, generation](SoftwareViewModel& vm) {
            if (generation != vm.errorGeneration_) return;
            vm.failedAppRunning_ = match;
            emit vm.errorChanged();
        });
    });
}

void SoftwareViewModel::dismissError() {
    if (!errorMessage_) return;
    setError(std::nullopt);
}

QVariantMap SoftwareViewModel::banner() const {
    QVariantMap m;
    if (!errorMessage_) return m;
    std::optional<std::string> name;
    if (failedAppID_)
        for (const auto& a : apps_)
            if (a.id == *failedAppID_) name = a.name;
    // The process is known only after the background search, so the detailed message may change
    // once while the banner is showing.
    const std::optional<std::int32_t> pid =
        failedAppRunning_ ? std::optional<std::int32_t>(failedAppRunning_->pid) : std::nullopt;
    m["title"] = qs(errorTitle_ ? *errorTitle_ : Rules::bannerTitle(name));
    m["message"] = qs(*errorMessage_);
    m["detailMessage"] = qs(name ? Rules::bannerMessage(*name, pid, *errorMessage_) : *errorMessage_);
    // Needs both a listed application and a found process, matching what forceQuitAndRetry
    // requires before it acts.
    m["canForceQuit"] = name.has_value() && failedAppRunning_.has_value();
    return m;
}

void SoftwareViewModel::forceQuitAndRetry() {
    if (!failedAppID_ || !failedAppRunning_) return;
    const auto it = std::find_if(apps_.begin(), apps_.end(), [&](const auto& a) { return a.id == *failedAppID_; });
    if (it == apps_.end()) return;
    // Both values are copied before the error is cleared, because setError resets failedAppID_ and
    // failedAppRunning_.
    const AppRecord app = *it;
    const RunningMatch match = *failedAppRunning_;
    setError(std::nullopt);
    auto engine = env_.engine;
    run([this, engine, app, match](std::stop_token) {
        const bool ended = engine->forceQuit(match);
        deliver([app, ended](SoftwareViewModel& vm) {
            if (!ended) return; // the process changed or is gone: nothing was signalled
            // The new attempt waits 0.6 after the process was ended, and it begins on the
            // delivered side, since it changes the selection and the plan.
            vm.retryTimer_ = vm.env_.clock->after(0.6, [&vm, app] {
                vm.retryTimer_.reset();
                // The retry asks again: a fresh plan and the confirmation.
                if (!vm.selectedApp_ || vm.selectedApp_->id != app.id) vm.select(app);
                // Works on the selected application, so the line above must have selected the
                // right one first.
                vm.uninstallSelected();
            });
        });
    });
}

// MARK: updates

void SoftwareViewModel::checkUpdates() {
    updates_->check(apps_);
}

const std::vector<UpdateInfo>& SoftwareViewModel::updates() const {
    return updates_->updates();
}

bool SoftwareViewModel::checkingUpdates() const {
    return updates_->checking();
}

bool SoftwareViewModel::updateCheckDone() const {
    return updates_->checkDone();
}

QVariantMap SoftwareViewModel::updatePanel() const {
    const auto panel = Rules::updatePanel(updates_->checkDone(), updates_->checkedSources());
    QVariantList sources;
    // The panel passes on keys and symbols, not finished texts, so the translation is left to the
    // page.
    for (const auto& label : panel.sources)
        sources.append(QVariantMap{{"key", qs(label.key)}, {"symbol", qs(label.symbol)}});
    return {{"titleKey", qs(panel.titleKey)}, {"detailKey", qs(panel.detailKey)}, {"sources", sources}};
}

std::string SoftwareViewModel::appName(const UpdateInfo& u) const {
    for (const auto& a : apps_)
        if (a.id == u.id) return a.name;
    // The id stands in for the name when the application is not in the list, for instance while
    // the list is empty during the scan after an uninstall.
    return u.id;
}

// MARK: login items

void SoftwareViewModel::loadLoginItems() {
    loginItems_->load();
}

void SoftwareViewModel::toggleLoginItem(const LoginItemRecord& item) {
    loginItems_->toggle(item);
}

void SoftwareViewModel::toggleLoginRow(int row) {
    loginItems_->toggleRow(row);
}

void SoftwareViewModel::revealLoginRow(int row) {
    loginItems_->revealRow(row);
}

const std::vector<LoginItemRecord>& SoftwareViewModel::loginItems() const {
    return loginItems_->items();
}

bool SoftwareViewModel::loadingLoginItems() const {
    return loginItems_->loading();
}

// MARK: leftovers

void SoftwareViewModel::loadLeftovers() {
    // Checked before the set is built, so a call during a load or a cleaning run neither starts
    // nor costs anything.
    if (leftovers_->loading() || leftovers_->cleaning()) return;
    // The ids are taken from apps_ as it stands now; a later scan does not alter a search already
    // started.
    std::set<std::string> installed;
    for (const auto& a : apps_)
        installed.insert(a.id);
    leftovers_->load(std::move(installed));
}

void SoftwareViewModel::selectConfirmedLeftovers() {
    leftovers_->selectConfirmed();
}

void SoftwareViewModel::selectAllLeftovers() {
    leftovers_->selectAll();
}

void SoftwareViewModel::deselectAllLeftovers() {
    // Deselecting is selecting the empty set, so it takes the same path as any other new
    // selection.
    leftovers_->setSelected({});
}

void SoftwareViewModel::setLeftoverChecked(int row, bool checked) {
    leftovers_->setChecked(row, checked);
}

void SoftwareViewModel::toggleLeftoverSort() {
    leftovers_->toggleSort();
}

void SoftwareViewModel::revealLeftoverRow(int row) {
    leftovers_->revealRow(row);
}

void SoftwareViewModel::setSelectedLeftovers(std::unordered_set<Uuid> ids) {
    leftovers_->setSelected(std::move(ids));
}

void SoftwareViewModel::cleanSelectedLeftovers() {
    leftovers_->cleanSelected();
}

const std::vector<ResidualItem>& SoftwareViewModel::leftovers() const {
    return leftovers_->items();
}

const std::vector<int>& SoftwareViewModel::leftoverOrder() const {
    return leftovers_->order();
}

std::vector<ResidualItem> SoftwareViewModel::sortedLeftovers() const {
    return leftovers_->sorted();
}

const std::unordered_set<Uuid>& SoftwareViewModel::selectedLeftovers() const {
    return leftovers_->selected();
}

const std::map<Uuid, std::string>& SoftwareViewModel::leftoverFailures() const {
    return leftovers_->failures();
}

bool SoftwareViewModel::loadingLeftovers() const {
    return leftovers_->loading();
}

bool SoftwareViewModel::cleaningLeftovers() const {
    return leftovers_->cleaning();
}

QString SoftwareViewModel::selectedLeftoverText() const {
    return leftovers_->selectedText();
}

QString SoftwareViewModel::leftoversEmptyText() const {
    // The text depends on the places the search looked at, so it is worked out anew on each call.
    return qs(Rules::leftoversEmptyText(leftovers_->places()));
}

bool SoftwareViewModel::leftoverSortDescending() const {
    return leftovers_->sortDescending();
}

} // namespace nerul
