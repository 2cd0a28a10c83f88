/*
 * Implements the software page's engine by joining the discovery, scanning, removal, update and
 * login-item services over one set of paths and one home folder. Most calls pass straight to one
 * of these services; the code here adds what lies between them. It remembers the last scan so that
 * last-used dates can be looked up from identifiers alone, ties a running application to its
 * process start time, and turns removal reports into outcomes for each leftover. Uninstalling and
 * leftover cleaning go through separate safety platforms with different scopes.
 */
#include "App/Software/SoftwareEngine.h"

#include "Applications/AppDiscovery.h"
#include "Applications/AppResidualScanner.h"
#include "Applications/LoginItems.h"
#include "Applications/UninstallEngine.h"
#include "Applications/UpdateProviders.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Platform/ProcessSnapshot.h"
#include "Safety/RemovalService.h"
#include "Safety/SafetyPlatform.h"

#include <QMetaObject>
#include <QString>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace nerul {

namespace {

/// Services given no source of last-used dates: every application reads "never".
class NoUsageRecords final : public MetadataIndex {
public:
    // An empty list rather than a null index lets discovery run its usual path without a special
    // case.
    std::vector<MetadataItem> applications(const std::vector<std::string>&, double) override { return {}; }
};

// Holds the services for as long as the engine lives. The last scan's records are the state its
// own methods change, and scannedMutex_ guards them because scans and date look-ups may come from
// different worker threads.
class StandardSoftwareEngine final : public SoftwareViewModel::Engine {
public:
    // Members are initialized in the order of their declaration, not of this list. s_ must stay
    // first because the others read from it after s has been moved from, and processes_ and
    // scanner_ must stay ahead of the members built from them. An empty procRoot falls back to
    // /proc, and a missing metadata source is replaced by one that knows no dates.
    explicit StandardSoftwareEngine(SoftwareEngineServices s)
        : s_(std::move(s)),
          processes_(std::make_shared<ProcessSnapshot>(
              s_.running, s_.paths.procRoot.empty() ? std::string("/proc") : s_.paths.procRoot)),
          discovery_(AppDiscovery::Services{.home = s_.home,
                                            .paths = s_.paths,
                                            .desktopApplications = s_.desktopApplications,
                                            .metadata = s_.metadata ? s_.metadata
                                                                    : std::make_shared<NoUsageRecords>(),
                                            .displayName = {},
                                            .languages = {}}),
          scanner_(AppResidualScanner::Services{.home = s_.home,
                                                .paths = s_.paths,
                                                .runner = s_.runner,
                                                .processes = processes_,
                                                .clock = s_.clock,
                                                .desktopApplications = s_.desktopApplications}),
          uninstall_(
              scanner_,
              std::make_shared<SafetyPlatform>(SafetyScope::uninstall, SafetyServices{.homePath = s_.home,
                                                                                      .settings = s_.settings,
                                                                                      .journal = s_.journal,
                                                                                      .trash = s_.trash,
                                                                                      .runner = s_.runner,
                                                                                      .paths = s_.paths}),
              UninstallEngine::Services{.paths = s_.paths,
                                        .runner = s_.runner,
                                        .processes = processes_,
                                        .clock = s_.clock}),
          cleanPlatform_(
              std::make_shared<SafetyPlatform>(SafetyScope::clean, SafetyServices{.homePath = s_.home,
                                                                                  .settings = s_.settings,
                                                                                  .journal = s_.journal,
                                                                                  .trash = s_.trash,
                                                                                  .runner = s_.runner,
                                                                                  .paths = s_.paths})),
          login_(LoginItemsScanner::Services{.home = s_.home,
                                             .paths = s_.paths,
                                             .runner = s_.runner,
                                             .journal = s_.journal,
                                             .settings = s_.settings,
                                             .clock = s_.clock,
                                             .trash = s_.trash,
                                             .isWritable = {},
                                             .locale = {}}) {}

    std::vector<AppRecord> scan() override {
        auto apps = discovery_.scan();
        // Taken only after the scan has finished, so a slow scan does not block batchLastUsed;
        // until this point that method still sees the previous inventory.
        std::lock_guard g(scannedMutex_);
        scanned_ = apps;
        return apps;
    }

    void fillBundleSizes(const std::vector<AppRecord>& apps,
                         const std::function<void(const SoftwareViewModel::SizeMap&)>& onUpdate,
                         std::stop_token stop) override {
        discovery_.fillBundleSizes(apps, onUpdate, stop);
    }

    // Copies the matching records under the lock and queries discovery after releasing it, so a
    // new scan can store its result while the dates are being read.
    std::map<std::string, Date> batchLastUsed(const std::vector<std::string>& ids) override {
        // The desktop's records know an application by its entry, names and program: the last scan's
        // records carry them.
        std::vector<AppRecord> apps;
        {
            std::lock_guard g(scannedMutex_);
            for (const std::string& id : ids) {
                const auto it = std::find_if(scanned_.begin(), scanned_.end(),
                                             [&](const AppRecord& r) { return r.id == id; });
                // An identifier the last scan did not find, or one asked for before the first
                // scan, still gets a record carrying just its id. The records therefore match ids
                // in number and order.
                apps.push_back(it != scanned_.end() ? *it : AppRecord{.id = id});
            }
        }
        return discovery_.batchLastUsedFor(apps);
    }

    AppSizeBreakdown sizeBreakdown(const AppRecord& app, const std::map<std::string, int>& refs) override {
        return scanner_.sizeBreakdown(app, refs);
    }

    UninstallPlan makePlan(const AppRecord& app, const std::map<std::string, int>& refs,
                           const std::vector<AppRecord>& installed) override {
        return uninstall_.makePlan(app, refs, installed);
    }

    Expected<CleanResult, CleanRuleError> execute(const UninstallPlan& plan, const UninstallEngine::Progress& progress,
                                                  std::stop_token stop) override {
        return uninstall_.execute(plan, progress, stop);
    }

    // Gives a match only when the process's start time can be read as well, because forceQuit
    // needs it to recognize the same process later. Without a list of running applications, a
    // match or a process table the answer is nullopt, so the caller cannot tell "not running" from
    // "not identifiable".
    std::optional<SoftwareViewModel::RunningMatch> runningApp(const AppRecord& app) override {
        if (!s_.running) return std::nullopt;
        const auto list = s_.running->list();
        const auto i = SoftwarePageRules::matchRunning(list, app);
        if (!i) return std::nullopt;
        const auto identity = s_.processTable ? s_.processTable->identity(list[*i].pid) : std::nullopt;
        if (!identity) return std::nullopt;
        return SoftwareViewModel::RunningMatch{list[*i].pid, identity->startTime, list[*i].localizedName};
    }

    // True means that sendSignal returned 0, not that the process has already ended. A pid of 0 or
    // below is refused because POSIX kill takes such values as process groups rather than as one
    // process.
    bool forceQuit(const SoftwareViewModel::RunningMatch& match) override {
        if (!s_.processTable || !s_.processControl || match.pid <= 0) return false;
        // The pid may have been handed to another process since it was matched.
        const auto now = s_.processTable->identity(match.pid);
        // For example, a match on pid 500 with one start time is dropped when pid 500 now reports
        // another. The start time is handed on to sendSignal too, so the signal stays tied to the
        // process that was matched.
        if (!now || now->startTime != match.startTime) return false;
        return s_.processControl->sendSignal(match.pid, match.startTime, ProcessSignal::kill) == 0;
    }

    std::vector<ResidualItem> orphanLeftovers(const std::set<std::string>& installed) override {
        return scanner_.orphanLeftovers(installed);
    }

    std::vector<SoftwareViewModel::LeftoverOutcome>
    cleanLeftovers(const std::vector<ResidualItem>& items) override {
        // The owners are collected once before the run, so an application started during the run
        // is not in this set.
        std::unordered_set<std::string> running;
        if (s_.running)
            for (const auto& a : s_.running->list())
                if (a.bundleIdentifier) running.insert(*a.bundleIdentifier);
        // When no running application has an identifier and no process can be seen either, nothing
        // proves that an owner is closed. Every item is then skipped instead of being taken as
        // unused.
        const bool canCheckOwners = !running.empty() || processes_->hasAnyProcess();
        RemovalService::Request request;
        for (const auto& item : items)
            request.items.push_back({item.url, item.identity, item.size});
        // The index counts request.items, which was filled from items in the same order, so
        // items[index] is the leftover under test. The lambda captures locals by reference and is
        // valid only while this call runs. Returning nullopt lets the removal go on; an outcome
        // stops it for that item.
        request.preCheck = [&](std::size_t index, const RemovalItem&) -> std::optional<RemovalOutcome> {
            if (!canCheckOwners || running.count(items[index].owner))
                return RemovalOutcome::skipped(L10n::tr("clean.protectReason.inUse"));
            return std::nullopt;
        };
        // Five items of which three are moved give "leftovers: 3 removed" and the note "2 not
        // moved"; when all are moved there is no note.
        request.journaling = RemovalService::Journaling{
            OperationType::leftovers,
            [](const RemovalReport& r) { return "leftovers: " + std::to_string(r.removed) + " removed"; },
            [](const RemovalReport& r) -> std::optional<std::string> {
                const auto left = static_cast<std::int64_t>(r.total) - r.removed;
                if (left <= 0) return std::nullopt;
                return std::to_string(left) + " not moved";
            }};
        const RemovalReport report = RemovalService(*cleanPlatform_, clock_).run(request);
        std::vector<SoftwareViewModel::LeftoverOutcome> out;
        // Outcomes are paired with items by position, so the removal order must stay the order of
        // the request. A skipped item and a failed one both have moved false; the last field tells
        // them apart, and the reason is left empty for a moved item.
        for (std::size_t i = 0; i < report.outcomes.size(); ++i) {
            const RemovalOutcome& o = report.outcomes[i];
            const bool moved = o.status == RemovalStatus::removed;
            out.push_back(
                {items[i].id, moved, moved ? std::string() : o.reason, o.status == RemovalStatus::failed});
        }
        return out;
    }

    // Places under the scanner's home are shortened for display, so the results are texts to show
    // and not paths to open.
    std::vector<std::string> leftoverPlaces() override {
        std::vector<std::string> out;
        for (const std::string& place : scanner_.orphanPlaces())
            out.push_back(SoftwarePageRules::homeRelative(place, scanner_.home()));
        return out;
    }

    HomebrewUpdateProvider::CaskMap outdatedCasks() override {
        return HomebrewUpdateProvider(s_.paths, s_.runner).outdatedCasks();
    }

    std::vector<UpdateInfo> feedUpdates(const std::vector<AppRecord>& candidates) override {
        return SparkleUpdateProvider(s_.http).checkAll(candidates);
    }

    // Both providers get the full list of applications; Flatpak's updates come first and the apt
    // ones follow, with no merging of duplicates.
    std::vector<UpdateInfo> desktopUpdates(const std::vector<AppRecord>& apps) override {
        auto out = FlatpakUpdateProvider(s_.paths, s_.runner).updates(apps);
        auto apt = AptUpdateProvider(s_.paths, s_.runner).updates(apps);
        out.insert(out.end(), apt.begin(), apt.end());
        return out;
    }

    UpdateSources updateSources(const std::vector<AppRecord>& candidates) override {
        return availableUpdateSources(s_.paths, candidates);
    }

    std::vector<LoginItemRecord> loginItems() override { return login_.scan(); }

    // The optional carries the error text, so nullopt means that the switch succeeded.
    std::optional<std::string> toggleLoginItem(const LoginItemRecord& item) override {
        auto r = login_.toggle(item);
        if (r) return std::nullopt;
        return errorDescription(r.error());
    }

    void reveal(const std::string& path) override {
        if (s_.reveal) s_.reveal(path);
    }

private:
    // Declared first because the other members are built from it.
    SoftwareEngineServices s_;
    std::shared_ptr<ProcessSnapshot> processes_;
    AppDiscovery discovery_;
    AppResidualScanner scanner_;
    UninstallEngine uninstall_;
    std::shared_ptr<SafetyPlatform> cleanPlatform_;
    LoginItemsScanner login_;
    std::mutex scannedMutex_;
    std::vector<AppRecord> scanned_; ///< the last inventory scan
    // Copied from s_ by this default initializer, since the constructor's list does not name it;
    // it has to come after s_.
    std::shared_ptr<Clock> clock_ = s_.clock;
};

} // namespace

std::shared_ptr<SoftwareViewModel::Engine> makeSoftwareEngine(SoftwareEngineServices services) {
    return std::make_shared<StandardSoftwareEngine>(std::move(services));
}

} // namespace nerul
