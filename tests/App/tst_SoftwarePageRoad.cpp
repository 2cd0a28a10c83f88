// The software view model through the real engines on a fixture home (fake Trash, fake processes, a
// private journal): the inventory lists a local application, its detail is measured, the confirmed
// uninstall moves it and its data to the fixture's Trash, the orphan of a removed application is cleaned,
// and a login item is switched off and restored.

#include "App/Software/SoftwareEngine.h"
#include "Core/SettingsKeys.h"
#include "App/Software/SoftwareViewModel.h"
#include "Core/Clock.h"
#include "Core/SettingsStore.h"
#include "Platform/fake/FakeProcessControl.h"
#include "Platform/fake/FakeProcessTable.h"
#include "Platform/fake/FakeRunningApplications.h"
#include "Platform/fake/FakeTrash.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "Platform/linux/LinuxInstalledApplications.h"
#include "Safety/OperationJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

using namespace nerul;

// Builds a small home folder on disk and runs the view model over the real engine against it, so
// the results can be checked as files moved, journal records and rows on the page. A single test
// function goes through listing, uninstalling, leftovers and login items in turn, and the later
// steps count on the earlier ones: the leftovers list has one entry only because the uninstalled
// application took its data along. Trash, processes and tool output are fakes, and the paths point
// below one temporary folder. The view model and the engine have separate clocks, one for the
// page's delays and one for the times in the journal.
class SoftwarePageRoadTest : public QObject {
    Q_OBJECT

    QTemporaryDir root_;
    std::shared_ptr<SettingsStore> store_ = std::make_shared<SettingsStore>();

    std::string path(const QString& relative) const { return root_.filePath(relative).toStdString(); }
    // Creates the parent folders as needed, overwrites a file that already exists and returns the
    // absolute path. It lays out data and also puts a tool's file in place, as for mdfind.
    std::string write(const QString& relative, const QByteArray& bytes) const {
        const QString p = root_.filePath(relative);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        return p.toStdString();
    }
    // Moves the modification time back by a number of days. For 40 days that is 40 × 86,400 =
    // 3,456,000 seconds before the file clock's present time.
    static void age(const std::string& p, double days) {
        const auto when = std::filesystem::file_time_type::clock::now() -
                          std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
                              std::chrono::duration<double>(days * 86400));
        std::filesystem::last_write_time(p, when);
    }

private slots:
    void initTestCase() {
        Settings::appLanguage.set(*store_, "en");
        SettingsStore::setStandard(store_);
    }

    void listSelectUninstallLeftoversAndLoginItems() {
        const std::string home = path("home");
        QDir().mkpath(root_.filePath("home"));
        PlatformPaths paths = PlatformPaths::linuxDefaults(home);
        paths.xdgDataDirs = {path("usr/share")};
        paths.xdgConfigDirs = {path("etc/xdg")};
        paths.applicationsFolder = path("Applications");
        paths.systemApplicationsFolder = path("System/Applications");
        paths.systemFolderPrefix = path("System");
        // Of the tools named here only mdfind gets a file; the others are paths below the
        // temporary folder where nothing is written. Its output comes from the scripted runner.
        paths.mdfind = write("usr/bin/mdfind", "x");
        paths.dpkgQuery = path("usr/bin/dpkg-query");
        paths.flatpak = path("usr/bin/flatpak");
        paths.apt = path("usr/bin/apt");
        paths.pkexec = path("usr/bin/pkexec");
        paths.brewPaths = {path("usr/local/bin/brew")};
        paths.procRoot = path("proc");
        write("proc/1/comm", "init\n");

        // A local application with its data, another one that stays, an orphan, a login item.
        write("home/Applications/Sketch.AppImage", QByteArray(4096, 's'));
        // The folder has the name of the AppImage without its suffix, which ties the data to the
        // application. Its 300 bytes and the 4,096 of the AppImage are the lower bounds checked in
        // the breakdown.
        write("home/.config/Sketch/settings.ini", QByteArray(300, 'c'));
        write("home/Applications/Keep.AppImage", QByteArray(10, 'k'));
        const std::string orphanFile = write("home/.cache/org.gone.Player/blob", QByteArray(4000, 'o'));
        // File and folder are both aged, because creating the file also gave the folder a fresh
        // time. Forty days lies beyond the 30 days that leftovers must have been untouched.
        age(orphanFile, 40);
        age(path("home/.cache/org.gone.Player"), 40);
        write("home/.config/autostart/sync.desktop",
              "[Desktop Entry]\nType=Application\nName=Sync Agent\nExec=/usr/bin/sync-agent --daemon\n");

        auto runner = std::make_shared<ScriptedToolRunner>();
        runner->answer(paths.mdfind, std::string()); // the index knows no application of the orphan
        auto table = std::make_shared<FakeProcessTable>();
        table->add(1, "init");
        auto trash = std::make_shared<FakeTrash>(path("trash"));
        auto journal = std::make_shared<OperationJournal>(path("journal.jsonl"));
        SoftwareEngineServices s;
        s.home = home;
        s.paths = paths;
        s.desktopApplications = std::make_shared<LinuxInstalledApplications>(
            LinuxInstalledApplications::Services{.home = home, .paths = paths, .runner = runner, .locale = "en_US"});
        s.running = std::make_shared<FakeRunningApplications>();
        s.processTable = table;
        s.processControl = std::make_shared<FakeProcessControl>(table);
        s.trash = trash;
        s.runner = runner;
        s.journal = journal;
        s.settings = std::make_shared<SettingsStore>();
        // Given to the engine only. The journal check at the end of the leftovers step compares a
        // start time with this clock.
        auto engineClock = std::make_shared<FakeClock>();
        s.clock = engineClock;
        std::vector<std::string> revealed;
        // Captures the list by reference, which works because the list is declared before the view
        // model and so is destroyed after it.
        s.reveal = [&](const std::string& p) { revealed.push_back(p); };
        SoftwareViewModel::Environment env;
        env.engine = makeSoftwareEngine(std::move(s));
        env.clock = std::make_shared<ManualTimerClock>();
        env.arguments = {"dovrek"};
        // Fetched before env is moved into the view model. The cast gives back the concrete type,
        // whose advance() the base pointer does not offer here.
        auto clock = std::static_pointer_cast<ManualTimerClock>(env.clock);
        SoftwareViewModel vm(std::move(env));

        // List.
        vm.load();
        QTRY_VERIFY(vm.inventoryDated());
        std::vector<std::string> names;
        for (const auto& a : vm.filteredApps())
            names.push_back(a.name);
        QCOMPARE(names, (std::vector<std::string>{"Keep", "Sketch"}));
        // A copy, as the record leaves the inventory when the application is uninstalled. Index 1
        // follows from the name order checked just above.
        const AppRecord sketch = vm.filteredApps()[1];
        QCOMPARE(sketch.source, AppSource::local);

        // Select: the breakdown counts the application and its data.
        vm.selectRow(1);
        QTRY_VERIFY(vm.breakdown().has_value());
        // Lower bounds only, so the check does not depend on how file sizes are rounded up on
        // disk.
        QVERIFY(vm.breakdown()->application >= 4096);
        QVERIFY(vm.breakdown()->appSupport >= 300);
        QVERIFY(vm.selectedInfo()["canUninstall"].toBool());
        vm.revealSelected();
        QCOMPARE(revealed, std::vector<std::string>{sketch.bundleURL});

        // Confirm the uninstall: application and data go to the fixture's Trash.
        vm.uninstallSelected();
        QTRY_VERIFY(vm.planInfo()["canConfirm"].toBool());
        QCOMPARE(vm.planInfo()["rows"].toList().first().toMap()["name"].toString(), QString("Sketch.AppImage"));
        vm.confirmUninstall();
        QTRY_VERIFY(vm.successShown());
        QVERIFY(!vm.hasError());
        QVERIFY(!QFileInfo::exists(root_.filePath("home/Applications/Sketch.AppImage")));
        QVERIFY(!QFileInfo::exists(root_.filePath("home/.config/Sketch")));
        // At least two moves: the AppImage and its settings folder.
        QVERIFY(trash->moves().size() >= 2);
        // The inventory is read again after a short delay on the page's clock. What remains is the
        // application that was to stay.
        clock->advance(0.4);
        QTRY_VERIFY(vm.inventoryDated());
        QCOMPARE(vm.appCount(), 1);

        // Leftovers: found, preselected (a cache), cleaned to the Trash and journaled.
        vm.loadLeftovers();
        QTRY_VERIFY(!vm.loadingLeftovers());
        QCOMPARE(vm.leftoverCount(), 1);
        QCOMPARE(vm.leftovers()[0].owner, std::string("org.gone.Player"));
        QCOMPARE(vm.selectedLeftoverCount(), 1);
        vm.cleanSelectedLeftovers();
        QTRY_COMPARE(vm.leftoverCount(), 0);
        QVERIFY(!vm.hasError());
        QVERIFY(!QFileInfo::exists(root_.filePath("home/.cache/org.gone.Player")));
        const auto records = journal->loadAll();
        QVERIFY(records.size() >= 2); // the uninstall and the leftovers
        QCOMPARE(records.back().summary, std::string("leftovers: 1 removed"));
        QVERIFY(records.back().type == OperationType::leftovers);
        QVERIFY(records.back().result == OperationOutcome::completed);
        QVERIFY(records.back().startTime == engineClock->now()); // the engine's clock, not the wall clock

        // Login items: the autostart entry is switched off, then restored.
        vm.loadLoginItems();
        QTRY_VERIFY(vm.loginCount() > 0);
        // Looks the row up by name each time, as its position may change when the list is
        // reloaded, and returns -1 when it is not there.
        auto find = [&]() -> int {
            for (int i = 0; i < vm.loginCount(); ++i)
                if (vm.loginItems()[size_t(i)].displayName() == "Sync Agent") return i;
            return -1;
        };
        // A row that is missing also gives false. That is why the check after restoring asks for
        // find() >= 0 as well.
        auto disabled = [&] { return find() >= 0 && vm.loginItems()[size_t(find())].disabled; };
        QVERIFY(find() >= 0);
        QVERIFY(!disabled());
        vm.toggleLoginRow(find());
        QTRY_VERIFY(disabled());
        vm.toggleLoginRow(find());
        QTRY_VERIFY(find() >= 0 && !disabled());
        QVERIFY(!vm.hasError());

        // Switched off again, then its program puts the entry back; the Trash will not take the disabled
        // copy, so restoring changes nothing, says why and is journaled as failed.
        vm.toggleLoginRow(find());
        QTRY_VERIFY(disabled());
        // Now the live entry and its disabled copy exist side by side, which is the situation
        // where restoring has to clear the old copy away first.
        const std::string entry =
            write("home/.config/autostart/sync.desktop",
                  "[Desktop Entry]\nType=Application\nName=Sync Agent\nExec=/usr/bin/sync-agent\n");
        trash->setFailure(AppError::ioFailure("no trash"));
        vm.toggleLoginRow(find());
        QTRY_VERIFY(vm.hasError());
        const QString reason =
            "The old copy of \"Sync Agent\" could not be moved to the Trash, so nothing was "
            "changed: Operation failed: no trash";
        QCOMPARE(vm.errorText(), reason);
        QCOMPARE(vm.banner()["message"].toString(), reason);
        // Both files must still be there: the refused move may cost neither the disabled copy nor
        // the entry the program wrote.
        QVERIFY(QFileInfo::exists(QString::fromStdString(entry + ".disabled")));
        QVERIFY(QFileInfo::exists(QString::fromStdString(entry)));
        QVERIFY(journal->loadAll().back().result == OperationOutcome::failed);
        QCOMPARE(journal->loadAll().back().summary, std::string("re-enable failed"));
        trash->setFailure(std::nullopt);
        // Ends the view model's work before the locals that the engine's callbacks refer to go out
        // of scope.
        vm.endWork();
    }
};

QTEST_GUILESS_MAIN(SoftwarePageRoadTest)
#include "tst_SoftwarePageRoad.moc"
