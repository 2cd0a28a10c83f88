// Start-up, quitting and closing: the launch sequence, the quit / close / terminate decisions with and
// without a tray, the full quit, reopen, and the move from a mounted volume.

#include "App/Shell/AppDelegate.h"
#include "Core/SettingsKeys.h"
#include "App/Shell/AppLifecycle.h"
#include "App/Clean/CleanViewModel.h"
#include "App/Shell/MenuCommands.h"
#include "App/Shell/QtMainQueue.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Shell/WindowManager.h"
#include "Cleaning/CleanEngine.h"
#include "Cleaning/CleanHistoryStore.h"
#include "Core/L10n.h"
#include "Core/MainQueue.h"
#include "App/DesktopWidget/DesktopWidgetController.h"
#include "App/Tray/MenuBarController.h"
#include "Platform/fake/FakeIdleInhibitor.h"
#include "Platform/fake/FakeLaunchctl.h"
#include "Platform/fake/FakeRunningApplications.h"
#include "Platform/fake/FakeTrash.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "Safety/OperationJournal.h"
#include "Safety/SafetyPlatform.h"
#include "CleanPageTestSupport.h"
#include "SoftwareTestSupport.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

using namespace nerul;

namespace {

// What the delegate did to the process; outlives a test row, as timers may still fire.
struct Record {
    // Together with exits this counts calls with status 0 as 1 and others as 100, so a comparison
    // with 1 checks the number of calls and the status at once.
    int loopEnds = 0;
    int exits = 0;
    int authorizations = 0;
    // Atomic because the self-test may run on a pool thread while the test thread polls the count.
    std::atomic<int> selfTests = 0;
    // Each alert adds two entries, message then info, so a single alert gives a size of 2.
    QStringList alerts;
};

// Supplies an AppDelegate with fakes and counters in place of the real process, and hands tests
// the same store, record and launchctl objects to inspect. Declare it before the delegate that
// uses its environment, so that it is destroyed after it.
struct Fixture {
    QTemporaryDir home;
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();
    std::shared_ptr<Record> record = std::make_shared<Record>();
    std::shared_ptr<FakeLaunchctl> launchctl = std::make_shared<FakeLaunchctl>();
    // Read through a callback when the delegate asks, so a test can set it after constructing the
    // fixture.
    bool systemReduceMotion = false;

    AppDelegate::Environment make() {
        AppDelegate::Environment env;
        env.model.store = store;
        env.model.arguments = {"/usr/bin/dovrek"};
        env.model.homePath = home.path().toStdString();
        env.model.launchctl = launchctl;
        env.model.executablePath = "/usr/bin/dovrek";
        env.model.applyAppearance = [](const QString&) {};
        // Captures the fixture itself, unlike the callbacks below, so the fixture must stay alive
        // and in place for as long as the delegate may ask.
        env.systemReduceMotion = [this] { return systemReduceMotion; };
        // The callbacks hold their own reference to the record. One that fires after the fixture
        // is gone still writes to a live object.
        auto r = record;
        env.requestNotificationAuthorization = [r] { ++r->authorizations; };
        env.sensorSelfTest = [r] { ++r->selfTests; };
        env.bundlePath = "/usr/bin/dovrek";
        env.showAlert = [r](const QString& message, const QString& info) { r->alerts << message << info; };
        env.endEventLoop = [r](int status) { r->loopEnds += status == 0 ? 1 : 100; };
        env.exitProcess = [r](int status) { r->exits += status == 0 ? 1 : 100; };
        return env;
    }
};

// The ways a quit or close can reach the application. requestsThatEndOrHide turns each value into
// real calls, events or window states.
enum class Request {
    quitWithMainKey,
    quitWithSettingsKey,
    quitWithNothingKey,
    quitWithPanelShown,
    quitAll,
    closeButton,
    quitEvent,
    quitEventAfterQuitAll,
    session,
    signal,
};

// hidden: the main window goes away and the process carries on. fullQuit: the delegate is
// terminating and the explicit full quit flag is set. terminated: it is terminating with that flag
// unset.
enum class Outcome { hidden, fullQuit, terminated };

// A Trash that holds the move of one item until the clean moving it is asked to stop.
class SlowTrash final : public TrashService {
public:
    // slowPath must equal the item's currentPath exactly, otherwise no move is held and a test
    // waiting for entered() times out.
    SlowTrash(std::string folder, std::string slowPath)
        : inner_(std::move(folder)), slowPath_(std::move(slowPath)) {}

    using TrashService::moveToTrash;
    // The wait gives up the mutex while it blocks, so entered() and release() can be called from
    // another thread meanwhile. The real move runs after the lock's scope has ended. Items with
    // another path skip the wait altogether.
    Expected<Moved, AppError> moveToTrash(const ItemAnchor& item) override {
        if (item.currentPath() == slowPath_) {
            std::unique_lock l(m_);
            entered_ = true;
            cv_.notify_all();
            cv_.wait(l, [this] { return released_; });
        }
        return inner_.moveToTrash(item);
    }
    Expected<void, AppError> restore(const std::string& trashedPath,
                                     const std::string& destination) override {
        return inner_.restore(trashedPath, destination);
    }
    std::optional<std::string> recordedOriginalPath(const std::string& trashedPath) const override {
        return inner_.recordedOriginalPath(trashedPath);
    }

    // Tells the test thread that the slow move has begun and a clean is therefore truly in
    // progress. It stays true after the release.
    bool entered() {
        std::lock_guard g(m_);
        return entered_;
    }
    // The flag is never cleared, so a release that comes before the move makes the later wait
    // return at once instead of being lost.
    void release() {
        std::lock_guard g(m_);
        released_ = true;
        cv_.notify_all();
    }

private:
    FakeTrash inner_;
    std::string slowPath_;
    std::mutex m_;
    std::condition_variable cv_;
    bool entered_ = false;
    bool released_ = false;
};

// The real cleaning engine behind a scan that offers fixed items at once; a stop request lets the slow
// item's move finish, so the engine notices the stop before the next item.
class FixedScanEngine final : public CleanViewModel::Engine {
public:
    FixedScanEngine(std::shared_ptr<CleanEngine> engine, std::shared_ptr<SlowTrash> trash,
                    CleanScanResult result)
        : engine_(std::move(engine)), trash_(std::move(trash)), result_(std::move(result)) {}

    int ruleCount() const override { return 1; }
    void setPaused(bool) override {}
    EventStream<ScanEvent> scan() override {
        // The stream captures a copy of the result, so it does not depend on this engine object
        // staying alive.
        return EventStream<ScanEvent>([result = result_](EventStream<ScanEvent>::Continuation& out) {
            out.yield(ScanEvents::ScanStarted{});
            out.yield(ScanEvents::ScanCompleted{result});
        });
    }
    Expected<CleanResult, AppError> execute(const std::vector<FileItem>& selection, DeletionMode mode,
                                            CleanEngine::Progress progress, std::stop_token stop) override {
        // The callback runs on the thread that requests the stop, or right here if the stop was
        // requested already. Without it the engine would stay blocked in the held move and could
        // never reach its next check of the token. It is unregistered when execute returns.
        std::stop_callback release(stop, [trash = trash_] { trash->release(); });
        return engine_->execute(selection, mode, std::move(progress), stop);
    }

private:
    std::shared_ptr<CleanEngine> engine_;
    std::shared_ptr<SlowTrash> trash_;
    CleanScanResult result_;
};

} // namespace

// Qt's meta-type system carries these values from the data function to QFETCH. The macro
// specialises a template at global scope, so it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Request)
Q_DECLARE_METATYPE(Outcome)

class LifecycleTest : public QObject {
    Q_OBJECT

    bool tray_ = true;
    // The clean and software pages' models the start-up makes, on scripted engines.
    std::unique_ptr<test::VMHarness> clean_;
    // The harnesses own the view models, while AppModel is given plain pointers to them. They
    // therefore live for the whole test run and not just for one row.
    std::unique_ptr<test::SoftwareHarness> software_;

private slots:
    void initTestCase() {
        clean_ = std::make_unique<test::VMHarness>();
        software_ = std::make_unique<test::SoftwareHarness>();
        AppModel::setSharedCleanVM(clean_->vm.get());
        AppModel::setSharedSoftwareVM(software_->vm.get());
        // The check reads tray_ whenever it is called, so a test changes the answer by assigning
        // the member before it launches a delegate.
        MenuBarController::shared().setTrayHostCheck([this] { return tray_; });
        // No desktop buses and no real inhibitions: the tray's own behaviour has its own tests.
        MenuBarController::shared().setEnvironment({});
        MenuBarController::shared().keepAwake().setInhibitor(std::make_shared<FakeIdleInhibitor>());
    }

    void cleanupTestCase() {
        // The shared pointers are cleared before the harnesses are reset, so AppModel never holds
        // a pointer to a destroyed view model.
        AppModel::setSharedCleanVM(nullptr);
        AppModel::setSharedSoftwareVM(nullptr);
        software_.reset();
        clean_.reset();
    }

    void init() {
        // The full quit flag is process-wide and earlier rows set it. Rows that expect it to be
        // unset depend on this reset.
        AppLifecycle::resetForTesting();
        // An earlier test may have registered a panel that was a local variable and no longer
        // exists.
        MenuBarController::shared().setPopover(nullptr);
    }

    void requestsThatEndOrHide_data() {
        QTest::addColumn<Request>("request");
        QTest::addColumn<bool>("keepsMenuBar");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<Outcome>("outcome");
        // Adds three rows per request, as (keepsMenuBar, tray) pairs: (true, true), (false, true)
        // and (true, false). The last pair shows that the setting has no effect without a tray to
        // return from. Ten requests make 30 rows.
        auto rows = [](const char* name, Request r, Outcome on, Outcome off, Outcome noTray) {
            QTest::addRow("%s, setting on", name) << r << true << true << on;
            QTest::addRow("%s, setting off", name) << r << false << true << off;
            QTest::addRow("%s, no tray", name) << r << true << false << noTray;
        };
        using O = Outcome;
        rows("Ctrl+Q, main window in front", Request::quitWithMainKey, O::hidden, O::fullQuit, O::fullQuit);
        rows("Ctrl+Q, settings window in front", Request::quitWithSettingsKey, O::hidden, O::fullQuit,
             O::fullQuit);
        // With no window in front there is nothing to hide, so Ctrl+Q quits fully even where the
        // setting and the tray would allow hiding.
        rows("Ctrl+Q, no window in front", Request::quitWithNothingKey, O::fullQuit, O::fullQuit,
             O::fullQuit);
        rows("Ctrl+Q, tray panel shown", Request::quitWithPanelShown, O::fullQuit, O::fullQuit, O::fullQuit);
        rows("Ctrl+Alt+Q", Request::quitAll, O::fullQuit, O::fullQuit, O::fullQuit);
        rows("close button", Request::closeButton, O::hidden, O::fullQuit, O::fullQuit);
        // A quit event was not chosen through the application's own commands, so where it does end
        // the process the full quit flag stays unset.
        rows("quit request from elsewhere", Request::quitEvent, O::hidden, O::terminated, O::terminated);
        // Differs from the row above in the setting-on case: once quit all has been asked for, a
        // following quit event must not be turned into hiding.
        rows("quit request after quit all", Request::quitEventAfterQuitAll, O::fullQuit, O::fullQuit,
             O::fullQuit);
        // The end of a session and a signal ignore both the setting and the tray, since hiding
        // would leave the process running against the request.
        rows("session ends", Request::session, O::terminated, O::terminated, O::terminated);
        rows("SIGTERM", Request::signal, O::terminated, O::terminated, O::terminated);
    }

    void requestsThatEndOrHide() {
        QFETCH(Request, request);
        QFETCH(bool, keepsMenuBar);
        QFETCH(bool, tray);
        QFETCH(Outcome, outcome);
        // Set before the delegate exists, because launching may already ask whether there is a
        // tray.
        tray_ = tray;
        Fixture f;
        f.store->set(Settings::quitKeepsMenuBar.key(), keepsMenuBar);
        // Keep-awake serves as a visible sign of life: hiding must leave it held, while ending
        // must release it without changing this stored value.
        f.store->set(Settings::keepAwakeMode.key(), "always");
        AppDelegate delegate(f.make());
        QWindow main, settings, panel;
        WindowManager::shared().attach(&main);
        delegate.applicationDidFinishLaunching();
        // The tray starts once per process; later rows switch keep-awake on themselves.
        MenuBarController::shared().keepAwake().setMode(KeepAwakeMode::always);
        // What Ctrl+Q does depends on the active window, and activation arrives through the event
        // loop, so the request must wait for it.
        QVERIFY(QTest::qWaitForWindowActive(&main));

        switch (request) {
        case Request::quitWithMainKey:
            // The tray menu's quit item shows Ctrl+Q only where Ctrl+Q quits, else the key that does.
            QCOMPARE(MenuBarController::shared().menuEntries().back().shortcut,
                     std::string(outcome == Outcome::hidden ? "Ctrl+Alt+Q" : "Ctrl+Q"));
            MenuCommands::shared().quit();
            break;
        case Request::quitWithSettingsKey:
            // The main window is hidden beforehand, so the later visibility check proves little
            // for this request. What counts is that the process carries on or ends as the row
            // says, and that the settings window is not closed by the command.
            main.hide();
            settings.show();
            settings.requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(&settings));
            MenuCommands::shared().quit();
            QVERIFY(settings.isVisible());
            break;
        case Request::quitWithNothingKey:
            // Leaves the application without a shown window. The settings and panel windows exist
            // but have not been shown in this row.
            main.hide();
            MenuCommands::shared().quit();
            break;
        case Request::quitWithPanelShown:
            // The main window stays visible behind the panel, so this row shows that a shown tray
            // panel decides the outcome even when there is a window that could be hidden.
            panel.setFlags(Qt::Popup);
            panel.show();
            MenuBarController::shared().setPopover(&panel);
            MenuCommands::shared().quit();
            break;
        case Request::quitAll:
            MenuCommands::shared().quitAll();
            break;
        case Request::closeButton:
            main.close();
            break;
        case Request::quitEvent: {
            QEvent quit(QEvent::Quit);
            // sendEvent delivers synchronously, so the decision has been made by the time the
            // outcome is checked below. A posted event would need a turn of the loop first.
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            break;
        }
        case Request::quitEventAfterQuitAll: {
            // Marks the quit as explicit before the event arrives, which is the order being
            // tested.
            AppLifecycle::quitAll();
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            break;
        }
        case Request::session:
            delegate.terminate(AppDelegate::TerminationOrigin::session);
            break;
        case Request::signal:
            delegate.terminate(AppDelegate::TerminationOrigin::signal);
            break;
        }

        if (outcome == Outcome::hidden) {
            QVERIFY(!main.isVisible());
            QVERIFY(!delegate.isTerminating());
            QVERIFY(!AppLifecycle::isExplicitFullQuit());
            // Ending the loop is deferred, so a wrong decision would not show in the count
            // straight away. This lets queued work run first.
            QTest::qWait(0);
            QCOMPARE(f.record->loopEnds, 0);
            QVERIFY(MenuBarController::shared().keepAwake().isHoldingAssertion());
            // The tray (or a second start) brings the same window back.
            QVERIFY(delegate.applicationShouldHandleReopen(false));
            QVERIFY(main.isVisible());
            return;
        }
        QVERIFY(delegate.isTerminating());
        // The one check that tells fullQuit from terminated; the other checks below are the same
        // for both.
        QCOMPARE(AppLifecycle::isExplicitFullQuit(), outcome == Outcome::fullQuit);
        QVERIFY(!MenuBarController::shared().keepAwake().isHoldingAssertion());
        // The running mode is turned off and the stored one is not, so ending the process does not
        // overwrite the user's choice.
        QCOMPARE(MenuBarController::shared().keepAwake().mode(), KeepAwakeMode::off);
        QCOMPARE(f.store->stringValue(Settings::keepAwakeMode.key()), std::optional<std::string>("always")); // setting kept
        QCOMPARE(f.record->loopEnds, 0); // on a later turn, behind the model's shutdown
        // Turns the event loop until the deferred end arrives. A status other than 0 would make
        // the count 100 and fail the comparison.
        QTRY_COMPARE(f.record->loopEnds, 1);
    }

    void adoptingAndShowingTheMainWindow() {
        auto& manager = WindowManager::shared();
        QWindow bare;
        // CustomizeWindowHint makes the listed hints the complete set, so the minimize and
        // maximize buttons are really absent before the window is attached.
        bare.setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        manager.attach(&bare);
        QCOMPARE(manager.mainWindow(), &bare);
        QVERIFY(bare.flags().testFlag(Qt::WindowMinimizeButtonHint)); // gained on adoption
        QVERIFY(bare.flags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(bare.isVisible());

        // Hidden first, so that a repeated attach that showed the window again would be noticed.
        bare.hide();
        manager.attach(&bare); // the same window again: nothing happens, not even bringing it forward
        QVERIFY(!bare.isVisible());

        const auto complete = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint;
        QWindow full;
        full.setFlags(complete);
        manager.attach(&full);
        // Compares the whole set of flags: a window that already has the buttons gains nothing and
        // keeps its unrelated stay-on-top hint.
        QCOMPARE(full.flags(), complete);

        // The tray's panel in front while the main window is hidden: no application window is key.
        QWindow panel;
        panel.setFlags(Qt::Popup);
        MenuBarController::shared().setPopover(&panel);
        full.hide();
        panel.show();
        panel.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QVERIFY(!manager.isMainWindowKey());
        panel.hide();

        // Without a main window, the first window that can be one is brought forward.
        int newWindows = 0;
        manager.setNewWindowAction([&] { ++newWindows; });
        {
            // Attaching a window and letting it go out of scope is how the test gets a manager
            // without a main window: the manager must drop its pointer when the window is
            // destroyed.
            QWindow gone;
            manager.attach(&gone);
        }
        QCOMPARE(manager.mainWindow(), nullptr);
        // bare, full and panel all still exist and are hidden. The manager is expected to pick
        // bare and not to fall back to the new window action.
        bare.hide();
        manager.showMainWindow();
        QVERIFY(bare.isVisible());
        QCOMPARE(newWindows, 0);
        // The manager is shared by the whole process and the action refers to a local counter, so
        // it must be removed before this function returns.
        manager.setNewWindowAction({});
    }

    void withoutAnyWindowANewMainWindowIsAskedFor() {
        auto& manager = WindowManager::shared();
        {
            QWindow gone;
            manager.attach(&gone);
        }
        // A precondition: a window left over from another test would be brought forward, as in the
        // test above, and the action would not be called.
        QVERIFY(QGuiApplication::topLevelWindows().isEmpty());
        int newWindows = 0;
        manager.setNewWindowAction([&] { ++newWindows; });
        manager.showMainWindow();
        QCOMPARE(newWindows, 1);
        manager.setNewWindowAction({});
    }

    void fullQuitEndsTheProcessShortlyAfterwards() {
        // The overlay and keep-awake are switched on so that quitAll has something to undo, and
        // the hook below can tell whether it was undone in time.
        QWindow overlay;
        overlay.show();
        CleanScreenController::shared().addOverlayWindow(&overlay);
        MenuBarController::shared().keepAwake().setMode(KeepAwakeMode::always);
        std::vector<std::string> steps;
        double delay = -1;
        std::function<void()> scheduled;
        // The first hook terminates, the second schedules work after a delay in seconds, the third
        // exits with a status. The first records the state it finds, so the order inside quitAll
        // becomes visible. They hold references to this function's locals and are valid only while
        // it runs.
        AppLifecycle::setHooks({
            [&] {
                steps.push_back(MenuBarController::shared().keepAwake().isHoldingAssertion() ? "awake"
                                                                                             : "asleep");
                steps.push_back(CleanScreenController::shared().isActive() ? "overlay" : "clean");
                steps.push_back(AppLifecycle::isExplicitFullQuit() ? "full" : "plain");
            },
            [&](double seconds, std::function<void()> work) {
                delay = seconds;
                scheduled = std::move(work);
            },
            [&](int status) { steps.push_back("exit " + std::to_string(status)); },
        });
        AppLifecycle::quitAll();
        // By the time termination is requested, keep-awake is released, the overlay is gone and
        // the full quit flag is set. A missing "exit 0" shows that the process is not ended
        // directly.
        QCOMPARE(steps, (std::vector<std::string>{"asleep", "clean", "full"}));
        QVERIFY(!overlay.isVisible());
        // The work was handed to the fake scheduler and has not run, so the test can check the
        // delay without waiting for it.
        QCOMPARE(delay, 0.15);
        scheduled(); // a termination that something held up still ends the process
        QCOMPARE(steps.back(), std::string("exit 0"));
        QVERIFY(AppLifecycle::isExplicitFullQuit());
    }

    void launchSequence() {
        tray_ = true;
        Fixture f;
        f.store->set(Settings::keepAwakeMode.key(), "always");
        f.store->set(Settings::enableDesktopWidget.key(), true);
        // Deliberately contradicts the autostart entry set up below. The launch must believe the
        // entry: the model then reports true, and the stored value is corrected from false to
        // true.
        f.store->set(Settings::launchAtLogin.key(), false);
        f.systemReduceMotion = true;
        f.launchctl->setEnabled("io.dovrek.Dovrek", true); // the autostart entry is there

        AppDelegate delegate(f.make());
        AppModel& model = delegate.appModel();
        // Constructing the delegate is enough to make its model the shared one, before any launch
        // step has run.
        QCOMPARE(AppModel::shared(), &model);
        QWindow main;
        WindowManager::shared().attach(&main);
        main.hide();
        // The request counts as handled although nothing is shown. Without this rule a reopen
        // during start-up would show the window ahead of the launch sequence.
        QVERIFY(delegate.applicationShouldHandleReopen(true)); // before launch: nothing to show yet
        QVERIFY(!main.isVisible());

        delegate.applicationDidFinishLaunching();
        QCOMPARE(WindowManager::shared().model(), &model);
        QVERIFY(model.launchAtLogin());
        QCOMPARE(f.store->boolValue(Settings::launchAtLogin.key()), true);
        QVERIFY(MenuBarController::shared().isStarted());
        QVERIFY(DesktopWidgetController::shared().isShown());
        // The system's preference takes effect in the model but is not written to the store, so it
        // cannot be mistaken later for the user's own choice.
        QVERIFY(model.reduceMotion());
        QVERIFY(!f.store->boolValue(Settings::reduceMotion.key()));
        QCOMPARE(f.record->authorizations, 0); // both notification settings are off
        QVERIFY(f.record->alerts.isEmpty());
        QVERIFY(!main.isVisible()); // shown on a later turn
        QTRY_VERIFY(main.isVisible());
        QTRY_COMPARE(f.record->selfTests.load(), 1);

        // Turning the setting off through the model hides the widget within the call, without a
        // turn of the event loop.
        model.set(Settings::enableDesktopWidget, false);
        QVERIFY(!DesktopWidgetController::shared().isShown());

        // A fresh store and record isolate the effect of one notification setting: the first
        // launch asked for no authorization, this one asks exactly once.
        Fixture g;
        g.store->set(Settings::airpodsNotify.key(), true);
        AppDelegate second(g.make());
        second.applicationDidFinishLaunching();
        QCOMPARE(g.record->authorizations, 1);
        // Lets work that the launches put on the global pool finish before the fixtures and
        // delegates go out of scope.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
    }

    void moveFromAMountedVolume() {
        QTemporaryDir root;
        const std::string base = root.path().toStdString();
        // The volume prefix and the destination both point inside the temporary folder, so the
        // real application folders are never touched.
        MoveToApplications::Options options{base + "/Volumes/", base + "/Applications/Dovrek.app"};
        std::filesystem::create_directories(base + "/Volumes/Dovrek/Dovrek.app/bin");
        // The new copy holds just bin/dovrek and the installed one just bin/old. With different
        // file names, a merge of the two would leave both and be told apart from a replacement.
        std::ofstream(base + "/Volumes/Dovrek/Dovrek.app/bin/dovrek") << "new";
        std::filesystem::create_directories(base + "/Applications/Dovrek.app/bin");
        std::ofstream(base + "/Applications/Dovrek.app/bin/old") << "old";
        const std::string source = base + "/Volumes/Dovrek/Dovrek.app";

        // Not on a volume: nothing happens.
        std::vector<std::string> opened;
        // An empty string means the application was started; anything else is the error text. The
        // list records which paths were opened.
        auto open = [&](const std::string& path) {
            opened.push_back(path);
            return std::string();
        };
        QCOMPARE(MoveToApplications::run(base + "/Applications/Dovrek.app", options, open).outcome,
                 MoveToApplications::Outcome::notNeeded);
        QVERIFY(opened.empty());

        // The old copy is replaced by a complete new one, which is started.
        auto moved = MoveToApplications::run(source, options, open);
        QCOMPARE(moved.outcome, MoveToApplications::Outcome::moved);
        QCOMPARE(opened, std::vector<std::string>{options.destination});
        QVERIFY(std::filesystem::exists(options.destination + "/bin/dovrek"));
        QVERIFY(!std::filesystem::exists(options.destination + "/bin/old"));
        // A count of 1 shows that no temporary or set-aside copy remains beside the installed
        // application.
        QCOMPARE(int(std::distance(std::filesystem::directory_iterator(base + "/Applications"), {})), 1);

        // A copy that cannot be made leaves the old item alone.
        auto failed = MoveToApplications::run(base + "/Volumes/missing.app", options, open);
        QCOMPARE(failed.outcome, MoveToApplications::Outcome::copyFailed);
        QVERIFY(!failed.error.empty());
        QVERIFY(std::filesystem::exists(options.destination + "/bin/dovrek"));
        QCOMPARE(int(std::distance(std::filesystem::directory_iterator(base + "/Applications"), {})), 1);

        // A copy that cannot be started is reported, not exited on.
        auto notStarted = MoveToApplications::run(source, options,
                                                  [](const std::string&) { return std::string("denied"); });
        QCOMPARE(notStarted.outcome, MoveToApplications::Outcome::openFailed);
        QCOMPARE(notStarted.error, std::string("denied"));

        // The delegate: a move ends the process, a failure shows the alert and carries on.
        Fixture f;
        auto env = f.make();
        env.bundlePath = source;
        env.moveOptions = options;
        env.openApplication = open;
        AppDelegate delegate(env);
        delegate.checkMoveToApplicationsIfNeeded();
        // One exit with status 0. The same call with a failed move must leave this count at 0, as
        // checked below.
        QCOMPARE(f.record->exits, 1);

        Fixture g;
        auto env2 = g.make();
        env2.bundlePath = source;
        // The folder that should receive the copy does not exist, so the move fails before the
        // application could be opened.
        env2.moveOptions = {base + "/Volumes/", base + "/NoSuchFolder/Dovrek.app"};
        env2.openApplication = open;
        AppDelegate failing(env2);
        failing.checkMoveToApplicationsIfNeeded();
        QCOMPARE(g.record->exits, 0);
        // Two entries are one alert: the fixed message and, after it, a non-empty explanation.
        QCOMPARE(g.record->alerts.size(), 2);
        QCOMPARE(g.record->alerts[0], QString::fromStdString(L10n::tr("app.move.failed")));
        QVERIFY(!g.record->alerts[1].isEmpty());
    }

    // Quitting while a clean runs cancels it after the item in hand and waits for it: the engine's journal
    // line and history record are written and the view model has its result before the event loop ends.
    void quitDuringACleanJournalsIt() {
        QTemporaryDir root;
        const std::string home = root.filePath("home").toStdString();
        std::vector<FileItem> items;
        // Three files of 10 bytes each. The first will be held in mid-move, so a clean that stops
        // correctly accounts for 1 item and 10 bytes, not 3 and 30.
        for (const char* name : {"slow", "second", "third"}) {
            const std::string path = home + "/Library/Caches/com.example.app/" + name;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream(path) << "0123456789";
            items.push_back(FileItem::make(path, 10, 1, RiskTier::regenerable, RiskLevel::low,
                                           RegenerationCost::instant, false, false, "cache", "", "Example",
                                           "", std::nullopt, true, std::nullopt));
        }

        // Work posted to the main queue must reach the GUI thread, so the queue is installed
        // before the view model starts. The guard is declared after the queue and so clears the
        // shared pointer before the queue is destroyed.
        QtMainQueue mainQueue;
        MainQueue::setShared(&mainQueue);
        const auto restoreQueue = qScopeGuard([] { MainQueue::setShared(nullptr); });
        auto clock = std::make_shared<FakeClock>();
        // The same object goes to the history store, the safety platform and the scripted engine.
        // That is what lets a stop request release the move the real engine is waiting in.
        auto trash = std::make_shared<SlowTrash>(root.filePath("trash").toStdString(), items[0].url);
        auto journal =
            std::make_shared<OperationJournal>(root.filePath("support/journal.jsonl").toStdString());
        auto history = std::make_shared<CleanHistoryStore>(
            root.filePath("support/clean-history.json").toStdString(), trash, clock);
        auto runner = std::make_shared<ScriptedToolRunner>();
        CleanEngine::Services services;
        services.home = home;
        services.tempDir = root.filePath("tmp").toStdString() + "/";
        services.applications = std::make_shared<FakeRunningApplications>();
        // Reports each environment variable as unset, so the machine running the test cannot
        // influence the engine.
        services.environment = [](const std::string&) { return std::optional<std::string>(); };
        services.clock = clock;
        services.runner = runner;
        services.history = history;
        auto settings = std::make_shared<SettingsStore>();
        auto platform =
            std::make_shared<SafetyPlatform>(SafetyScope::clean, SafetyServices{.homePath = home,
                                                                                .settings = settings,
                                                                                .journal = journal,
                                                                                .trash = trash,
                                                                                .runner = runner});
        // Used for execute alone; the items to clean come from FixedScanEngine, whose scan does
        // not call this engine.
        auto engine = std::make_shared<CleanEngine>(CleanRuleRegistry(), std::nullopt, platform, services);

        CleanScanResult offered;
        offered.candidates.push_back(CleanCandidate{"cache", 0, RiskTier::regenerable, items});
        // Declared before the view model, which keeps a pointer to it, and so destroyed after it.
        TaskActivityCenter activity(nullptr);
        CleanViewModel::Environment env;
        env.engine = std::make_shared<FixedScanEngine>(engine, trash, offered);
        env.clock = std::make_shared<ManualTimerClock>();
        env.settings = settings;
        env.activity = &activity;
        env.recordClean = [](const CleanResult&) {};
        CleanViewModel vm(std::move(env));

        vm.startScan();
        QTRY_COMPARE(vm.stateName(), QString("results"));
        vm.selectAll();
        vm.confirmAndExecute(QStringLiteral("trash"));
        // From here the clean is under way and blocked in its first move while the GUI thread is
        // free. Terminating earlier could hit a clean that has not begun.
        QTRY_VERIFY(trash->entered());
        // Nothing is journalled yet, so the line found later must have been written during the
        // termination.
        QVERIFY(journal->loadAll().empty());

        Fixture f;
        AppDelegate delegate(f.make());
        // The stop request releases the slow move, the first item completes, the engine sees the
        // stop before the second, and the cancelled result is recorded. The call has to wait for
        // all of this, because the checks below give the event loop no further turn.
        delegate.terminate(AppDelegate::TerminationOrigin::signal);

        // Before the event loop has turned once more, everything is on record.
        QCOMPARE(f.record->loopEnds, 0);
        const auto lines = journal->loadAll();
        QCOMPARE(lines.size(), 1u);
        QCOMPARE(lines[0].type, OperationType::clean);
        QCOMPARE(lines[0].result, OperationOutcome::cancelled);
        // Counts what was really moved: one of the three selected items, with its 10 bytes.
        QCOMPARE(lines[0].targetCount, std::int64_t{1});
        QCOMPARE(lines[0].totalBytes, std::int64_t{10});
        const auto records = history->records();
        QCOMPARE(records.size(), 1u);
        QCOMPARE(records[0].items.size(), 1u);
        QCOMPARE(records[0].items[0].originalPath, items[0].url);
        // The item in hand was completed, not rolled back, and the two after it were never
        // started.
        QVERIFY(!std::filesystem::exists(items[0].url));
        QVERIFY(std::filesystem::exists(items[1].url));
        QVERIFY(std::filesystem::exists(items[2].url));
        // The view model must have taken in the result as well, though its delivery normally needs
        // the GUI thread that terminate was occupying.
        QVERIFY(vm.stateName() != QString("executing"));
        QVERIFY(activity.activeTasks().empty());
        QTRY_COMPARE(f.record->loopEnds, 1);
    }
};

QTEST_MAIN(LifecycleTest)
#include "tst_Lifecycle.moc"
