#pragma once
// The software page's view model: one shared instance for the life of the process
// (`AppModel::sharedSoftwareVM()`), the only code that drives the software engines for that page.
//
// Every engine call runs on a worker thread of its own and hands its result back to the GUI thread with a
// queued call; results of work that was superseded (another selection, a newer load) are dropped. The
// updates, login items and leftovers tabs are objects of their own that share those threads; the page
// binds to them through this one. The
// application list's filter and order are worked out once per change of the inventory, the search text,
// the sort key, the known sizes or the language, never per read. Every delay (the search pause, the pause
// after an uninstall, the force-quit retry, the toast) runs on the injected clock. GUI thread only.

#include "App/Shell/BackgroundWork.h"
#include "App/Software/SoftwarePageRules.h"
#include "App/Shell/TimerClock.h"
#include "Applications/AppModels.h"
#include "Applications/LoginItems.h"
#include "Applications/UninstallEngine.h"
#include "Applications/UpdateProviders.h"
#include "Cleaning/CleanModels.h"
#include "Core/NotificationCenter.h"

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

namespace nerul {

class SoftwareAppListModel;
class SoftwareLeftovers;
class SoftwareLoginItems;
class SoftwareUpdates;
class SoftwareUpdateListModel;
class SoftwareWorkers;
class SoftwareLoginListModel;
class SoftwareLeftoverListModel;

class SoftwareViewModel : public QObject, public BackgroundWork {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The software page binds to AppModel.softwareVM.")
    Q_PROPERTY(QString tab READ tabName WRITE setTabName NOTIFY tabChanged)
    Q_PROPERTY(QString sortKey READ sortKeyName WRITE setSortKeyName NOTIFY sortKeyChanged)
    /// The search field's text (follows every keystroke); `searchText` follows it after a 200 ms pause.
    Q_PROPERTY(QString searchInput READ searchInputQ WRITE setSearchInput NOTIFY searchInputChanged)
    Q_PROPERTY(QString searchText READ searchTextQ NOTIFY searchTextChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int appCount READ appCount NOTIFY appsChanged)
    Q_PROPERTY(QString headerStatus READ headerStatus NOTIFY appsChanged)
    Q_PROPERTY(QAbstractListModel* appList READ appList CONSTANT)
    // Detail sheet.
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    /// {id, name, infoLine, path, icon, systemApp, canUninstall, packageName, systemNote}
    Q_PROPERTY(QVariantMap selectedInfo READ selectedInfo NOTIFY selectionChanged)
    /// {ready, rows: [{label, sizeText, sub}], groups: [{id, shared, sizeText}], totalText}; `sub` marks a
    /// package counted in the application row above it
    Q_PROPERTY(QVariantMap breakdownInfo READ breakdownInfo NOTIFY breakdownChanged)
    // Uninstall.
    Q_PROPERTY(bool confirmOpen READ confirmOpen NOTIFY confirmChanged)
    /// {ready, itemCount, sizeText, protectedCount, hasShared, rows: [{name, sizeText}], canConfirm}
    Q_PROPERTY(QVariantMap planInfo READ planInfo NOTIFY planChanged)
    Q_PROPERTY(bool uninstalling READ uninstalling NOTIFY uninstallChanged)
    /// -1 while no execution reports progress.
    Q_PROPERTY(double uninstallProgress READ uninstallProgressValue NOTIFY uninstallChanged)
    Q_PROPERTY(QString uninstallPercentText READ uninstallPercentText NOTIFY uninstallChanged)
    Q_PROPERTY(bool successShown READ successShown NOTIFY successChanged)
    Q_PROPERTY(QString successTitle READ successTitle NOTIFY successChanged)
    Q_PROPERTY(QString successFreedText READ successFreedText NOTIFY successChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    /// {title, message, detailMessage, canForceQuit}
    Q_PROPERTY(QVariantMap banner READ banner NOTIFY errorChanged)
    // Updates.
    Q_PROPERTY(QAbstractListModel* updateList READ updateList CONSTANT)
    Q_PROPERTY(int updateCount READ updateCount NOTIFY updatesChanged)
    Q_PROPERTY(bool checkingUpdates READ checkingUpdates NOTIFY updatesChanged)
    Q_PROPERTY(bool updateCheckDone READ updateCheckDone NOTIFY updatesChanged)
    /// {titleKey, detailKey, sources: [{key, symbol}]}: the panel shown when no update is listed
    Q_PROPERTY(QVariantMap updatePanel READ updatePanel NOTIFY updatesChanged)
    // Login items.
    Q_PROPERTY(QAbstractListModel* loginList READ loginList CONSTANT)
    Q_PROPERTY(int loginCount READ loginCount NOTIFY loginItemsChanged)
    Q_PROPERTY(bool loadingLoginItems READ loadingLoginItems NOTIFY loginItemsChanged)
    // Leftovers.
    Q_PROPERTY(QAbstractListModel* leftoverList READ leftoverList CONSTANT)
    Q_PROPERTY(int leftoverCount READ leftoverCount NOTIFY leftoversChanged)
    Q_PROPERTY(bool loadingLeftovers READ loadingLeftovers NOTIFY leftoversChanged)
    Q_PROPERTY(bool cleaningLeftovers READ cleaningLeftovers NOTIFY leftoversChanged)
    Q_PROPERTY(int selectedLeftoverCount READ selectedLeftoverCount NOTIFY leftoverSelectionChanged)
    Q_PROPERTY(QString selectedLeftoverText READ selectedLeftoverText NOTIFY leftoverSelectionChanged)
    Q_PROPERTY(bool leftoverSortDescending READ leftoverSortDescending NOTIFY leftoverOrderChanged)
    /// The empty tab's message: what the scan looked for and where.
    Q_PROPERTY(QString leftoversEmptyText READ leftoversEmptyText NOTIFY leftoversChanged)

public:
    using Tab = SoftwarePageRules::Tab;
    using SortKey = SoftwarePageRules::SortKey;
    using SizeMap = SoftwarePageRules::SizeMap;

    /// The process a running application stands for, with what identifies it for its whole life.
    struct RunningMatch {
        std::int32_t pid = 0;
        std::uint64_t startTime = 0;
        std::string name;
    };

    /// The outcome of one leftover: moved, or the reason it was not.
    struct LeftoverOutcome {
        Uuid id;
        bool moved = false;
        std::string reason;
        /// The move itself failed; otherwise an item not moved was left alone (in use, changed, gone).
        bool failed = false;
    };

    /// What the view model needs of the software engines. Every call but `runningApp` and `forceQuit`
    /// is made on a worker thread; those two as well.
    class Engine {
    public:
        virtual ~Engine() = default;
        virtual std::vector<AppRecord> scan() = 0;
        virtual void fillBundleSizes(const std::vector<AppRecord>& apps,
                                     const std::function<void(const SizeMap&)>& onUpdate, std::stop_token stop) = 0;
        virtual std::map<std::string, Date> batchLastUsed(const std::vector<std::string>& ids) = 0;
        virtual AppSizeBreakdown sizeBreakdown(const AppRecord& app, const std::map<std::string, int>& groupRefs) = 0;
        virtual UninstallPlan makePlan(const AppRecord& app, const std::map<std::string, int>& groupRefs,
                                       const std::vector<AppRecord>& installed) = 0;
        virtual Expected<CleanResult, CleanRuleError> execute(const UninstallPlan& plan,
                                                              const UninstallEngine::Progress& progress,
                                                              std::stop_token stop) = 0;
        virtual std::optional<RunningMatch> runningApp(const AppRecord& app) = 0;
        /// Kills the process only while it is still the one matched; false otherwise.
        virtual bool forceQuit(const RunningMatch& match) = 0;
        virtual std::vector<ResidualItem> orphanLeftovers(const std::set<std::string>& installed) = 0;
        /// Where the orphan scan looks, the home folder written "~".
        virtual std::vector<std::string> leftoverPlaces() = 0;
        /// Checks each item again (owner not running, same identity) and moves it to the Trash; journals the run.
        virtual std::vector<LeftoverOutcome> cleanLeftovers(const std::vector<ResidualItem>& items) = 0;
        virtual HomebrewUpdateProvider::CaskMap outdatedCasks() = 0;
        virtual std::vector<UpdateInfo> feedUpdates(const std::vector<AppRecord>& candidates) = 0;
        /// Updates from the desktop's own sources (Flatpak remotes, the package archives).
        virtual std::vector<UpdateInfo> desktopUpdates(const std::vector<AppRecord>& apps) = 0;
        /// The sources a check of `candidates` consults on this machine.
        virtual UpdateSources updateSources(const std::vector<AppRecord>& candidates) = 0;
        virtual std::vector<LoginItemRecord> loginItems() = 0;
        /// None on success, else the error's text.
        virtual std::optional<std::string> toggleLoginItem(const LoginItemRecord& item) = 0;
        /// Shows a file in the file manager.
        virtual void reveal(const std::string& path) = 0;
    };

    struct Environment {
        std::shared_ptr<Engine> engine;
        std::shared_ptr<TimerClock> clock;
        std::vector<std::string> arguments; ///< program path first; the start tab is read from them
    };

    /// The environment models take what theirs lacks from: the application's (the engines of this machine
    /// around the user's home folder, the system clock), installed at start-up.
    static void setEnvironment(Environment env);

    /// Built with the installed environment.
    explicit SoftwareViewModel(QObject* parent = nullptr);
    /// Empty members of `env` are filled from the installed environment (the arguments from the
    /// process's); a model left without its engine or clock throws std::logic_error.
    explicit SoftwareViewModel(Environment env, QObject* parent = nullptr);
    ~SoftwareViewModel() override;

    // Tabs, search, sort.
    Tab tab() const { return tab_; }
    void setTab(Tab t);
    QString tabName() const;
    void setTabName(const QString& raw);
    SortKey sortKey() const { return sortKey_; }
    void setSortKey(SortKey k);
    QString sortKeyName() const;
    void setSortKeyName(const QString& raw);
    QString searchInputQ() const { return QString::fromStdString(searchInput_); }
    /// Every keystroke: `searchText` follows 200 ms after the last one.
    void setSearchInput(const QString& text);
    /// The clear button: both texts empty at once.
    Q_INVOKABLE void clearSearch();
    const std::string& searchText() const { return searchText_; }
    QString searchTextQ() const { return QString::fromStdString(searchText_); }
    /// The focus-search command: the applications tab, then (0.15 s later) the search field's focus.
    Q_INVOKABLE void focusSearch();
    /// The page tells whether it is on screen: the search command reaches only a shown page.
    Q_INVOKABLE void setPageShown(bool shown) { pageShown_ = shown; }

    // Inventory.
    Q_INVOKABLE void load();
    bool loading() const { return loading_; }
    /// The last load has published its final list (dates and group counts included).
    bool inventoryDated() const { return dated_; }
    const std::vector<AppRecord>& apps() const { return apps_; }
    int appCount() const { return static_cast<int>(apps_.size()); }
    QString headerStatus() const;
    const SizeMap& cachedSizes() const { return cachedSizes_; }
    /// One batch of the size pass: sizes above 0 replace the known ones; the list follows once.
    void applySizes(const SizeMap& batch);
    const std::map<std::string, int>& groupRefs() const { return groupRefs_; }
    /// The shown applications, in order (positions in `apps()`); recomputed once per input change.
    const std::vector<int>& filteredIndexes() const { return filtered_; }
    std::vector<AppRecord> filteredApps() const;
    QAbstractListModel* appList() const;

    // Selection and detail.
    void select(const AppRecord& app);
    /// A row of the shown list.
    Q_INVOKABLE void selectRow(int row);
    Q_INVOKABLE void closeDetail();
    const std::optional<AppRecord>& selectedApp() const { return selectedApp_; }
    const std::optional<AppSizeBreakdown>& breakdown() const { return breakdown_; }
    bool hasSelection() const { return selectedApp_.has_value(); }
    QVariantMap selectedInfo() const;
    QVariantMap breakdownInfo() const;
    Q_INVOKABLE void revealSelected();
    Q_INVOKABLE void reveal(const QString& path);

    // Uninstall.
    void prepareUninstall(const AppRecord& app);
    /// The detail sheet's button: plans the selected application and opens the confirmation.
    Q_INVOKABLE void uninstallSelected();
    Q_INVOKABLE void cancelConfirm();
    /// The confirmation's button: closes it and runs the plan.
    Q_INVOKABLE void confirmUninstall();
    void executeUninstall();
    bool confirmOpen() const { return confirmOpen_; }
    const std::optional<UninstallPlan>& uninstallPlan() const { return uninstallPlan_; }
    QVariantMap planInfo() const;
    bool uninstalling() const { return uninstalling_; }
    std::optional<double> uninstallProgress() const { return uninstallProgress_; }
    double uninstallProgressValue() const { return uninstallProgress_.value_or(-1.0); }
    QString uninstallPercentText() const;
    const std::optional<CleanResult>& uninstallResult() const { return uninstallResult_; }
    struct Success {
        std::string name;
        std::int64_t freed = 0;
    };
    const std::optional<Success>& uninstallSuccess() const { return uninstallSuccess_; }
    bool successShown() const { return uninstallSuccess_.has_value(); }
    QString successTitle() const;
    QString successFreedText() const;
    Q_INVOKABLE void dismissSuccess();
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    QString errorText() const { return QString::fromStdString(errorMessage_.value_or(std::string())); }
    bool hasError() const { return errorMessage_.has_value(); }
    Q_INVOKABLE void dismissError();
    QVariantMap banner() const;
    /// The application whose uninstall failed last (by identifier), while its error is shown.
    const std::optional<std::string>& failedAppID() const { return failedAppID_; }
    /// Force-quits the application whose uninstall failed, then plans it again and reopens the confirmation.
    Q_INVOKABLE void forceQuitAndRetry();

    // Updates.
    Q_INVOKABLE void checkUpdates();
    const std::vector<UpdateInfo>& updates() const;
    int updateCount() const { return static_cast<int>(updates().size()); }
    bool checkingUpdates() const;
    bool updateCheckDone() const;
    QVariantMap updatePanel() const;
    QAbstractListModel* updateList() const;
    /// The name of the update's application, or its identifier when it is not installed.
    std::string appName(const UpdateInfo& u) const;

    // Login items.
    Q_INVOKABLE void loadLoginItems();
    void toggleLoginItem(const LoginItemRecord& item);
    Q_INVOKABLE void toggleLoginRow(int row);
    Q_INVOKABLE void revealLoginRow(int row);
    const std::vector<LoginItemRecord>& loginItems() const;
    int loginCount() const { return static_cast<int>(loginItems().size()); }
    bool loadingLoginItems() const;
    QAbstractListModel* loginList() const;

    // Leftovers.
    Q_INVOKABLE void loadLeftovers();
    Q_INVOKABLE void selectConfirmedLeftovers();
    Q_INVOKABLE void selectAllLeftovers();
    Q_INVOKABLE void deselectAllLeftovers();
    /// The checkbox of a row of the shown (sorted) list.
    Q_INVOKABLE void setLeftoverChecked(int row, bool checked);
    Q_INVOKABLE void toggleLeftoverSort();
    Q_INVOKABLE void revealLeftoverRow(int row);
    void setSelectedLeftovers(std::unordered_set<Uuid> ids);
    Q_INVOKABLE void cleanSelectedLeftovers();
    const std::vector<ResidualItem>& leftovers() const;
    /// The shown order (positions in `leftovers()`).
    const std::vector<int>& leftoverOrder() const;
    std::vector<ResidualItem> sortedLeftovers() const;
    const std::unordered_set<Uuid>& selectedLeftovers() const;
    /// Why an item was not moved by the last run (kept in the list with its reason).
    const std::map<Uuid, std::string>& leftoverFailures() const;
    int leftoverCount() const { return static_cast<int>(leftovers().size()); }
    bool loadingLeftovers() const;
    bool cleaningLeftovers() const;
    int selectedLeftoverCount() const { return static_cast<int>(selectedLeftovers().size()); }
    QString selectedLeftoverText() const;
    bool leftoverSortDescending() const;
    QString leftoversEmptyText() const;
    QAbstractListModel* leftoverList() const;

    /// The clock's wall time (for the age of last use).
    Date now() const { return env_.clock->now(); }

    /// Stops running work and waits for the worker threads.
    void endWork() override;

signals:
    void tabChanged();
    void sortKeyChanged();
    void searchInputChanged();
    void searchTextChanged();
    void loadingChanged();
    void appsChanged();
    void selectionChanged();
    void breakdownChanged();
    void confirmChanged();
    void planChanged();
    void uninstallChanged();
    void successChanged();
    void errorChanged();
    void updatesChanged();
    void loginItemsChanged();
    void leftoversChanged();
    void leftoverSelectionChanged();
    void leftoverOrderChanged();
    /// The search command: the page puts the keyboard focus into the search field.
    void searchFocusRequested();

private:
    /// Runs `work` on a worker thread.
    void run(std::function<void(std::stop_token)> work);
    /// Queues `apply` on the GUI thread unless the view model is gone by then.
    void deliver(std::function<void(SoftwareViewModel&)> apply);

    void setApps(std::vector<AppRecord> apps, bool reindex);
    void refilter();
    void sizesChanged();
    /// `title` stands over the message in the banner; none: the failed application's or the generic one.
    void setError(std::optional<std::string> message, std::optional<std::string> failedApp = std::nullopt,
                  std::optional<std::string> title = std::nullopt);
    void setProgress(std::optional<double> p);
    void finishUninstall(const UninstallPlan& plan, Expected<CleanResult, CleanRuleError> result);
    void showSuccess(Success s);
    void languageChanged();

    Environment env_;
    std::unique_ptr<SoftwareWorkers> workers_;
    SoftwareUpdates* updates_ = nullptr;
    SoftwareLoginItems* loginItems_ = nullptr;
    SoftwareLeftovers* leftovers_ = nullptr;
    SoftwareAppListModel* appList_ = nullptr;
    SoftwareUpdateListModel* updateList_ = nullptr;
    SoftwareLoginListModel* loginList_ = nullptr;
    SoftwareLeftoverListModel* leftoverList_ = nullptr;
    ObserverRegistration languageObserver_;
    ObserverRegistration searchObserver_;
    std::unique_ptr<TimerClock::Timer> focusDelay_;
    bool pageShown_ = false;

    Tab tab_ = Tab::apps;
    SortKey sortKey_ = SortKey::name;
    std::string searchInput_;
    std::string searchText_;
    std::unique_ptr<TimerClock::Timer> searchDebounce_;
    bool loading_ = false;
    bool dated_ = false;
    std::uint64_t loadGeneration_ = 0;
    std::vector<AppRecord> apps_;
    SoftwarePageRules::AppIndex index_;
    std::vector<int> filtered_;
    SizeMap cachedSizes_;
    std::map<std::string, int> groupRefs_;

    std::optional<AppRecord> selectedApp_;
    std::optional<AppSizeBreakdown> breakdown_;
    std::uint64_t selectGeneration_ = 0;

    bool confirmOpen_ = false;
    std::uint64_t planGeneration_ = 0;
    std::optional<UninstallPlan> uninstallPlan_;
    bool uninstalling_ = false;
    std::optional<double> uninstallProgress_;
    std::optional<CleanResult> uninstallResult_;
    std::optional<Success> uninstallSuccess_;
    std::unique_ptr<TimerClock::Timer> successTimer_;
    std::unique_ptr<TimerClock::Timer> uninstallPause_;
    std::unique_ptr<TimerClock::Timer> retryTimer_;
    std::optional<std::string> errorMessage_;
    std::optional<std::string> errorTitle_;
    std::optional<std::string> failedAppID_;
    std::optional<RunningMatch> failedAppRunning_;
    std::uint64_t errorGeneration_ = 0;
};

} // namespace nerul
