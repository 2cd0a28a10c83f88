// The software page in the main window, over a scripted engine, in dark and then light appearance, without
// a single QML warning: the applications tab with search and sort, the detail sheet, the confirmation, the
// progress overlay, the success toast, the alert banner with its force-quit button, the updates, login
// items and leftovers tabs. With DOVREK_SCREENSHOT_DIR set each view is saved as a PNG; with
// DOVREK_REAL_INVENTORY=1 as well, the applications tab is also shown with this machine's inventory.

#include "AccessibleNames.h"
#include "App/Shell/AppModel.h"
#include "Core/SettingsKeys.h"
#include "App/Shell/AppearanceController.h"
#include "App/Desktop/RevealService.h"
#include "App/Software/SoftwareEngine.h"
#include "App/Software/SoftwareViewModel.h"
#include "Core/Clock.h"
#include "Core/FSUtil.h"
#include "Core/SettingsStore.h"
#include "Core/Shell.h"
#include "Platform/fake/FakeLaunchctl.h"
#include "Platform/linux/LinuxPlatform.h"
#include "QtTestSupport.h"
#include "QuickPageFixture.h"
#include "SoftwareTestSupport.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace nerul;
using namespace nerul::test;

// Loads the main window once over a scripted engine and walks it through the page's states, each
// time reading what QML shows rather than only what the view model holds. The window, view model
// and engine script are built in initTestCase and shared by the test functions, so each one starts
// from what the previous one left. Qt Test runs the slots in the order they are declared, and the
// long walk runs twice, dark then light. Before it ends, the walk puts the script back into a
// state that the second run and the leftovers test depend on. Timers run on the harness clock, so
// delays pass by advancing it, while work in the background is awaited with the QTRY macros.
class SoftwarePageTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // One store serves as the process-wide standard and as the store of the AppModel, so the
    // English language set on it holds for the texts compared below.
    std::shared_ptr<SettingsStore> store_ = std::make_shared<SettingsStore>();
    // Owns the view model whose raw pointer is handed to AppModel as the shared one. It must
    // therefore stay alive until that pointer has been cleared.
    std::unique_ptr<SoftwareHarness> h_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    // Holds a scripted uninstall half done while the overlay is checked. The execute_ scripts read
    // this member through the captured this when they run, so putting a new gate here also affects
    // a script installed earlier.
    std::shared_ptr<Gate> executeGate_;
    // Goes into the screenshot names, as in "software-apps-dark", so the light run does not
    // overwrite the pictures of the dark one.
    QString mode_ = "dark";

    // Sheets live in the window's overlay layer, found through their popups.
    QuickPage page_;

    QQuickItem* shown(const QString& name) { return page_.shown(name); }
    bool isShown(const QString& name) { return page_.isShown(name); }
    QString text(const QString& name) { return page_.text(name); }
    // Emits the control's clicked signal by name instead of sending a mouse event. Position and
    // enabled state play no part in that, which is why the confirm button's enabled state is
    // checked on its own before it is clicked.
    void click(const QString& name) {
        auto* item = shown(name);
        QVERIFY2(item, qPrintable(name));
        QMetaObject::invokeMethod(item, "clicked");
    }
    bool opened(const QString& name) { return page_.opened(name); }
    void snap(const QString& name) { page_.snap("software-" + name + "-" + mode_, true); }

    // Five records in name order, with ages counted back from the fixed second 1,800,000,000: an
    // hour, three days and 200 days. The walk takes index 0 to be the Calculator, so a new record
    // must not come before it.
    static std::vector<AppRecord> inventory() {
        auto editor = app("org.example.Editor", "Text Editor", 182'000'000, AppSource::flatpak);
        editor.version = "46.2";
        editor.lastUsed = dateFromSeconds(1'800'000'000.0 - 3600);
        auto chrome = app("com.google.Chrome", "Google Chrome", 412'000'000, AppSource::homebrew);
        chrome.version = "119.0";
        chrome.lastUsed = dateFromSeconds(1'800'000'000.0 - 3 * 86400);
        // The one record that is a system application with a package name. It is there for the
        // detail sheet that shows a note in place of the uninstall button.
        auto calc = app("org.gnome.Calculator", "Calculator", 4'200'000, AppSource::systemPackage);
        calc.systemApp = true;
        calc.packageName = "gnome-calculator";
        calc.version = "43.0.1";
        auto sketch = app("org.sketch.Pad", "Sketchpad", 96'000'000, AppSource::local);
        sketch.lastUsed = dateFromSeconds(1'800'000'000.0 - 200 * 86400);
        // Size 0 stands for a size not yet known. The 58,000,000 bytes for this identifier come
        // separately through sizeBatches.
        auto store = app("com.store.Notes", "Notes Pro", 0, AppSource::appStore);
        return {calc, chrome, store, sketch, editor};
    }

private slots:
    void initTestCase() {
        // Set before the view model and AppModel are built, so that a data folder looked up from
        // the environment lies in the temporary home and not in the user's own.
        qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
        Settings::appLanguage.set(*store_, "en");
        SettingsStore::setStandard(store_);
        h_ = std::make_unique<SoftwareHarness>();
        auto& e = *h_->engine;
        e.apps = inventory();
        e.sizeBatches = {{{"com.store.Notes", 58'000'000}}};
        e.breakdowns["org.sketch.Pad"] = AppSizeBreakdown{96'000'000, 12'400'000, 3'100'000, 0, 4096, 0,
                                                          {{"group.org.sketch", 2'000'000, true, {"org.other"}, ""}},
                                                          0, 8192, 0};
        // The three data sizes repeat figures of the breakdown above, so the detail sheet and the
        // confirmation tell the same story. The shared folder is added to a list of its own, apart
        // from the items planFor makes.
        e.plan = [](const AppRecord& a) {
            auto p = planFor(a, {12'400'000, 3'100'000, 4096});
            p.shared.push_back(leftover("/home/u/.local/share/group.org.sketch", 2'000'000, 1, a.id));
            return p;
        };
        executeGate_ = std::make_shared<Gate>();
        // Stops after step 1 of 4 until the gate opens. The test opens that gate from the GUI
        // thread, so this function has to run on another thread; on the GUI thread it would wait
        // for itself.
        e.execute_ = [this](const UninstallPlan& p, const UninstallEngine::Progress& progress) {
            progress(0, 4);
            progress(1, 4);
            executeGate_->wait();
            for (int i = 2; i <= 4; ++i)
                progress(i, 4);
            CleanResult r;
            r.removedCount = 4;
            r.freedBytes = p.totalDeletable;
            return Expected<CleanResult, CleanRuleError>(r);
        };
        // The process reported as using Sketchpad. Its PID, 31337, is looked for in the banner
        // text once the uninstall has been refused.
        e.running = SoftwareViewModel::RunningMatch{31337, 5, "Sketchpad"};
        // The key is the application's name in lower case with hyphens, which is how "Google
        // Chrome" finds its cask. With the Flatpak entry below, the updates tab gets rows from two
        // different sources.
        e.casks = {{"google-chrome", {"119.0", "120.0.6099"}}};
        e.desktop = {{"org.example.Editor", "46.2", "47.0", AppSource::flatpak, {}}};
        LoginItemRecord agent;
        agent.id = "sync";
        agent.label = "org.cloud.SyncAgent";
        agent.program = "/usr/bin/cloud-sync --background";
        agent.origin = LoginItemOrigin::thirdParty;
        agent.kind = LoginItemKind::loginItem;
        agent.format = LoginItemFormat::desktopEntry;
        // Copied from the enabled entry, so origin and format carry over and only the fields set
        // below differ. The three items stand for a row with a switch, a row with a restore button
        // and a system row.
        LoginItemRecord off = agent;
        off.id = "updater";
        off.label = "com.vendor.Updater";
        off.program = "/opt/vendor/updater";
        off.disabled = true;
        off.kind = LoginItemKind::launchAgent;
        LoginItemRecord sys = agent;
        sys.id = "sys";
        sys.label = "org.freedesktop.Tracker";
        sys.program = "/usr/libexec/tracker-miner";
        sys.origin = LoginItemOrigin::system;
        e.login = {agent, off, sys};
        // The confidences 0.95, 0.7 and 0.6 lie on both sides of the 0.9 from which a leftover
        // counts as confirmed. Only the first is preselected, which gives the "Selected: 340 MB"
        // checked later.
        e.leftovers = {leftover(home_.filePath(".cache/org.gone.Player").toStdString(), 340'000'000, 0.95, "org.gone.Player"),
                       leftover(home_.filePath(".config/org.gone.Player").toStdString(), 24'000, 0.7, "org.gone.Player",
                                ResidualKind::preferences),
                       leftover(home_.filePath(".local/share/org.gone.Player").toStdString(), 12'000'000, 0.6,
                                "org.gone.Player", ResidualKind::appSupport)};
        // The third leftover refuses to be cleaned, so cleaning everything leaves exactly one row
        // along with its failure texts.
        e.leftoverFails = {e.leftovers[2].id};
        // Registered before the QML is loaded, so that the page finds the scripted view model as
        // soon as it is created.
        AppModel::setSharedSoftwareVM(h_->vm.get());

        // The page argument opens the window directly on the software page. Home folder, store and
        // launchctl are the test's own.
        AppModel::Environment env;
        env.store = store_;
        env.arguments = {"/usr/bin/dovrek", "-page", "software"};
        env.homePath = home_.path().toStdString();
        env.launchctl = std::make_shared<FakeLaunchctl>();
        model_ = std::make_unique<AppModel>(std::move(env));
        AppModel::setShared(model_.get());
        model_->setSystemReduceMotion(true);
        AppearanceController::apply("dark");
        engine_ = std::make_unique<QQmlApplicationEngine>();
        QVERIFY(page_.loadMain(*engine_, QuickPage::Sheets::popups, false));
        window_ = page_.window;
    }
    // The order matters. The gate opens first so that a run still waiting in execute_ can end. The
    // QML engine goes next, while the models its bindings read still exist, and the shared
    // pointers are cleared before the harness that owns the view model is destroyed.
    void cleanupTestCase() {
        executeGate_->open();
        engine_.reset();
        AppModel::setShared(nullptr);
        AppModel::setSharedSoftwareVM(nullptr);
        h_.reset();
    }
    // Runs before each test function and each data row, because Qt Test drops the setting when a
    // function ends. From here on a QML warning fails the test unless it is known platform noise.
    void init() { QTest::failOnWarning(test::anyWarningButPlatformNoise()); }

    // The light row continues with the view model the dark row has used. That is why the walk
    // reseeds the script at its end and why the updates step has a branch.
    void everyViewInBothAppearances_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }
    void everyViewInBothAppearances() {
        QFETCH(QString, mode);
        mode_ = mode;
        AppearanceController::apply(mode);
        auto& vm = *h_->vm;
        vm.setTabName("apps");
        QTRY_VERIFY(vm.inventoryDated());
        QTRY_VERIFY(isShown("softwareAppRow:org.sketch.Pad"));
        QCOMPARE(shown("softwareTab:apps")->findChild<QQuickItem*>("badge") != nullptr, true);
        snap("apps");

        // Search and sort reach the list through the view model.
        vm.setSearchInput("SKETCH");
        // The search takes effect only after a short delay on the harness clock, and advancing by
        // 0.2 s lets it pass. The capitals in the input show that letter case does not matter.
        h_->clock->advance(0.2);
        QTRY_VERIFY(!isShown("softwareAppRow:com.google.Chrome"));
        vm.clearSearch();
        vm.setSortKeyName("size");
        QTRY_VERIFY(isShown("softwareAppRow:com.google.Chrome"));
        vm.setSortKeyName("name");

        // A system package: no uninstall button, its package named.
        vm.select(vm.apps()[0]);
        QTRY_VERIFY(opened("softwareDetailSheet"));
        QTRY_VERIFY(isShown("softwareSystemNote"));
        QVERIFY(!isShown("softwareUninstall"));
        snap("detail-system");
        vm.closeDetail();
        QTRY_VERIFY(!opened("softwareDetailSheet"));

        // Taken by value, because the inventory is loaded again after the uninstall and the same
        // record is selected a second time further down.
        const auto sketch = *std::find_if(vm.apps().begin(), vm.apps().end(), [](const auto& a) { return a.id == "org.sketch.Pad"; });
        vm.select(sketch);
        QTRY_VERIFY(opened("softwareDetailSheet"));
        QTRY_VERIFY(isShown("softwareDetailTotal"));
        snap("detail");
        click("softwareUninstall");
        QTRY_VERIFY(opened("softwareConfirmSheet"));
        QTRY_VERIFY(isShown("softwarePlanItems"));
        QVERIFY(shown("softwareConfirmButton")->isEnabled());
        snap("confirm");
        click("softwareConfirmButton");
        QTRY_VERIFY(isShown("softwareUninstallOverlay"));
        // One step of four is shown as 20%, not 25%, so the overlay does not display the bare
        // ratio of steps. The closed gate keeps the value still while it is read and photographed.
        QTRY_COMPARE(text("softwareUninstallPercent"), QString("20%"));
        snap("overlay");
        executeGate_->open();
        QTRY_VERIFY(isShown("softwareSuccessToast"));
        snap("toast");
        // Two delays follow a success. After 0.4 s the inventory is read again, and the further 4
        // s take the toast away.
        h_->clock->advance(0.4);
        QTRY_VERIFY(vm.inventoryDated());
        h_->clock->advance(4);
        QTRY_VERIFY(!isShown("softwareSuccessToast"));
        // The old gate is open and would let the next run straight through. The light row needs a
        // closed one to see its overlay at 20%.
        executeGate_ = std::make_shared<Gate>();

        // A failure names the application by identifier and offers the retry while it runs.
        h_->engine->execute_ = [](const UninstallPlan&, const UninstallEngine::Progress&) {
            CleanResult r;
            r.skipped = {{"Sketchpad.app", "In use by a running application"}};
            return Expected<CleanResult, CleanRuleError>(r);
        };
        vm.select(sketch);
        vm.uninstallSelected();
        // The plan is worked out in the background, and confirming is possible only once
        // canConfirm turns true.
        QTRY_VERIFY(vm.planInfo()["canConfirm"].toBool());
        vm.confirmUninstall();
        QTRY_VERIFY(isShown("softwareDetailBanner"));
        QTRY_VERIFY(isShown("bannerForceQuit"));
        QVERIFY(text("bannerMessage").contains("(PID 31337)"));
        snap("detail-banner");
        // While the detail sheet is open the alert is shown inside it. Closing the sheet does not
        // dismiss the alert, which then appears on the page.
        vm.closeDetail();
        QTRY_VERIFY(isShown("softwarePageBanner"));
        QCOMPARE(text("bannerTitle"), QString("Sketchpad cannot be uninstalled yet"));
        snap("banner");
        click("bannerClose");
        QTRY_VERIFY(!vm.hasError());
        h_->clock->advance(0.4);
        QTRY_VERIFY(vm.inventoryDated());
        // Puts a gated, successful script back for the light row. It uses the gate created above,
        // and after the gate opens it returns its result without reporting further steps.
        h_->engine->execute_ = [this](const UninstallPlan& p, const UninstallEngine::Progress& progress) {
            progress(0, 4);
            progress(1, 4);
            executeGate_->wait();
            CleanResult r;
            r.removedCount = 4;
            r.freedBytes = p.totalDeletable;
            return Expected<CleanResult, CleanRuleError>(r);
        };

        click("softwareTab:updates");
        // The unchecked state exists only until the first check. In the light row the dark row's
        // check still counts, so the panel is skipped there.
        if (!vm.updateCheckDone()) {
            QTRY_VERIFY(isShown("softwareUpToDate"));
            snap("updates-unchecked");
        }
        click("softwareCheckUpdates");
        QTRY_VERIFY(isShown("softwareUpdateList"));
        snap("updates");

        click("softwareTab:loginItems");
        QTRY_VERIFY(isShown("softwareLoginList"));
        // The rows follow the order of the script: the enabled entry at 0 has a switch, and the
        // disabled one at 1 has a restore button.
        QTRY_VERIFY(isShown("loginSwitch:0"));
        QVERIFY(isShown("loginRestore:1"));
        snap("login");
        // A switch that does not go through says why over the tab, and the row stays as it was.
        const QString refused =
            "The old copy of \"com.vendor.Updater\" could not be moved to the Trash, so nothing "
            "was changed: com.vendor.Updater.plist.disabled is a protected location and was "
            "skipped for safety.";
        {
            // The engine's fields are also read by work in the background, so the script is
            // changed under the engine's own mutex.
            std::lock_guard g(h_->engine->m);
            h_->engine->toggleError = refused.toStdString();
        }
        click("loginRestore:1");
        QTRY_VERIFY(isShown("softwarePageBanner"));
        QCOMPARE(text("bannerMessage"), refused);
        QTRY_VERIFY(isShown("loginRestore:1"));
        snap("login-refused");
        click("bannerClose");
        QTRY_VERIFY(!vm.hasError());
        {
            // Cleared again so that the refusal does not carry over into the light row's login
            // items.
            std::lock_guard g(h_->engine->m);
            h_->engine->toggleError.reset();
        }

        click("softwareTab:leftovers");
        QTRY_VERIFY(isShown("softwareLeftoverList"));
        QTRY_COMPARE(text("leftoverSelected"), QString("Selected: 340 MB"));
        snap("leftovers");
        // Selecting everything also takes in the two less certain leftovers. Two of the three go,
        // and the one listed in leftoverFails stays behind with its error line.
        vm.selectAllLeftovers();
        click("leftoverCleanUp");
        QTRY_COMPARE(vm.leftoverCount(), 1);
        QTRY_VERIFY(isShown("leftoverFailure"));
        QTRY_VERIFY(isShown("leftoverErrorLine"));
        QCOMPARE(text("bannerTitle"), QString("1 item skipped")); // left alone, not failed
        snap("leftovers-failed");
        vm.dismissError();
        // The next round starts from a full list again.
        h_->engine->leftoverFails.clear();
        vm.selectAllLeftovers();
        vm.cleanSelectedLeftovers();
        QTRY_COMPARE(vm.leftoverCount(), 0);
        // Emptied, the tab says where it looked.
        QTRY_COMPARE(text("stateTitle"), QString("No leftover data"));
        // The places hold together by joiners that draw nothing.
        QCOMPARE(text("stateMessage").remove(QChar(0x2060)),
                 QString("Nothing older than 30 days is left from removed apps in ~/.config, "
                         "~/.local/share, ~/.cache, ~/.local/state, ~/.var/app."));
        {
            std::lock_guard g(h_->engine->m);
            // Two leftovers replace the three used up by this run. The one at 0.95 again gives 340
            // MB preselected and the one at 0.6 is again refused, so the light row meets the same
            // counts after cleaning. The next test function requires exactly these two.
            h_->engine->leftovers = {leftover(home_.filePath(".cache/org.gone.Player").toStdString(), 340'000'000,
                                              0.95, "org.gone.Player"),
                                     leftover(home_.filePath(".local/share/org.gone.Player").toStdString(),
                                              12'000'000, 0.6, "org.gone.Player", ResidualKind::appSupport)};
            h_->engine->leftoverFails = {h_->engine->leftovers[1].id};
        }
        vm.setTabName("apps");
    }

    // Shown again, the leftovers tab reads the disk again: a folder moved away meanwhile leaves the list.
    void leftoversTabReadsAgainWhenShown() {
        auto& vm = *h_->vm;
        std::vector<ResidualItem> before;
        {
            // A copy is kept so the script can be put back at the end.
            std::lock_guard g(h_->engine->m);
            before = h_->engine->leftovers;
            h_->engine->leftoverFails.clear();
        }
        QCOMPARE(before.size(), std::size_t(2));
        vm.setTabName("apps");
        click("softwareTab:leftovers");
        QTRY_COMPARE(vm.leftoverCount(), 2);
        QTRY_VERIFY(!vm.loadingLeftovers());
        // Leaving the tab first matters: the list is changed while the tab is hidden, so only
        // showing it again can bring the new content in.
        click("softwareTab:apps");
        {
            std::lock_guard g(h_->engine->m);
            h_->engine->leftovers = {before[0]};
        }
        click("softwareTab:leftovers");
        QTRY_COMPARE(vm.leftoverCount(), 1);
        QCOMPARE(vm.leftovers()[0].url, before[0].url);
        {
            // Restores the leftovers and the refusal as they were found, for whatever runs after
            // this.
            std::lock_guard g(h_->engine->m);
            h_->engine->leftovers = before;
            h_->engine->leftoverFails = {before[1].id};
        }
        vm.setTabName("apps");
    }

    // Each tab is named for a screen reader by its label.
    void tabsHaveNames() {
        // Comes first because the accessible interfaces asked for below depend on accessibility
        // being active.
        activateAccessibility();
        const std::pair<const char*, const char*> tabs[] = {
            {"softwareTab:apps", "Apps"}, {"softwareTab:updates", "Updates"},
            {"softwareTab:loginItems", "Login Items"}, {"softwareTab:leftovers", "Leftovers"}};
        for (const auto& [name, label] : tabs) {
            auto* tab = shown(name);
            QVERIFY2(tab, name);
            QCOMPARE(QAccessible::queryAccessibleInterface(tab)->text(QAccessible::Name), QString(label));
        }
        QVERIFY2(unnamedControls(shown("softwareTabBar")).isEmpty(),
                 qPrintable(unnamedControls(shown("softwareTabBar")).join("; ")));
    }

    // Ctrl+F puts the focus in the search box: at once on the applications tab, and from another tab once
    // the page has gone back to the applications tab.
    void ctrlFFocusesTheSearchBox() {
        auto& vm = *h_->vm;
        window_->requestActivate();
        // Key events and activeFocusItem depend on the window being active, so the test stops here
        // if the platform does not activate it.
        QVERIFY(QTest::qWaitForWindowActive(window_));
        vm.setTabName("apps");
        QTRY_VERIFY(page_.isShown("softwareSearchInput"));
        // Puts the focus on the page itself. Otherwise the search box might already have it, and
        // the shortcut would prove nothing.
        page_.find("page:software")->forceActiveFocus(Qt::OtherFocusReason);
        QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
        // Compared without waiting, because on the applications tab the focus has to move within
        // the key press.
        QCOMPARE(window_->activeFocusItem(), page_.shown("softwareSearchInput"));
        h_->clock->advance(0.2);

        vm.setTabName("loginItems");
        QTRY_VERIFY(!page_.isShown("softwareSearchInput"));
        page_.find("page:software")->forceActiveFocus(Qt::OtherFocusReason);
        QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
        h_->clock->advance(0.2);
        QTRY_COMPARE(vm.tabName(), QString("apps"));
        // Here the focus arrives later: the tab has to change and the search box has to be shown
        // first, hence the advanced clock and the waiting comparison.
        QTRY_COMPARE(window_->activeFocusItem(), page_.shown("softwareSearchInput"));
    }

    // Skipped unless both environment variables are set. It replaces the scripted view model with
    // one over the real platform services for a single picture, then puts the scripted one back.
    void thisMachinesApplications() {
        if (qEnvironmentVariable("DOVREK_REAL_INVENTORY") != "1" || qEnvironmentVariable("DOVREK_SCREENSHOT_DIR").isEmpty())
            QSKIP("only for the screenshot of this machine's applications");
        mode_ = "dark";
        AppearanceController::apply("dark");
        // This machine's icon files may carry SVG features Qt does not draw; that is no fault of the page.
        static QtMessageHandler previous = nullptr;
        // The handler is passed as a plain function pointer, so the lambda cannot capture anything
        // and reaches the earlier handler through a static. Messages that do not start with the
        // icon folder go on to the test's handler, where a warning still fails the test.
        previous = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext& c, const QString& m) {
            if (!m.startsWith(QLatin1String("/usr/share/icons/"))) previous(t, c, m);
        });
        SoftwareViewModel::Environment env;
        SoftwareEngineServices services;
        services.home = FSUtil::homeDirectory();
        services.paths = PlatformPaths::fromEnvironment(services.home);
        services.runner = CommandRunner::system();
        services.clock = Clock::system();
        services.desktopApplications = LinuxPlatform::installedApplications(services.runner);
        services.metadata = LinuxPlatform::metadataIndex();
        services.running = LinuxPlatform::runningApplications();
        services.processTable = LinuxPlatform::processTable();
        services.processControl = LinuxPlatform::processControl();
        services.trash = LinuxPlatform::trash(services.clock);
        services.http = LinuxPlatform::httpClient();
        // Nothing is removed here; the journal and settings are the test's own all the same.
        services.journal = std::make_shared<OperationJournal>(home_.filePath("journal.jsonl").toStdString());
        services.settings = std::make_shared<SettingsStore>();
        env.engine = makeSoftwareEngine(std::move(services));
        env.arguments = {"/usr/bin/dovrek"};
        SoftwareViewModel real(std::move(env));
        AppModel::setSharedSoftwareVM(&real);
        // Going to another page and back creates the software page anew, so that it picks up the
        // view model just registered.
        model_->setPage("clean");
        model_->setPage("software");
        QTRY_VERIFY_WITH_TIMEOUT(real.inventoryDated(), 60000);
        QTest::qWait(3000); // sizes and icons of the real machine (a screenshot, not a check)
        snap("this-machine");
        // The view model is a local variable, so the page has to be gone before the shared pointer
        // is switched back and the object is destroyed at the end of this function.
        model_->setPage("clean");
        QTRY_VERIFY(!shown("page:software"));
        AppModel::setSharedSoftwareVM(h_->vm.get());
        real.endWork();
        qInstallMessageHandler(previous);
    }
};

QTEST_MAIN(SoftwarePageTest)
#include "tst_SoftwarePage.moc"
