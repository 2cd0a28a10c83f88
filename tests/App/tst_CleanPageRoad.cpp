// One cleaning request through the clean page's view model and the real cleaning engine, with the whole
// catalogue of rules, on a fixture Linux home (its caches in ~/.cache, found through the XDG locations):
// scan, select, confirm the move to the Trash, read the result, and restore the run from the history.

#include "App/Clean/CleanCandidateListModel.h"
#include "App/Clean/CleanHistoryModel.h"
#include "App/Clean/CleanViewModel.h"
#include "App/Shell/QtMainQueue.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Shell/TimerClock.h"
#include "Cleaning/CleanEngine.h"
#include "Cleaning/CleanHistoryStore.h"
#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/SettingsKeys.h"
#include "Core/SettingsStore.h"
#include "Core/Shell.h"
#include "Platform/fake/FakeRunningApplications.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "Platform/linux/FreedesktopTrash.h"
#include "Safety/OperationJournal.h"
#include "Safety/SafetyPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace nerul;

// Drives one long scenario rather than separate cases: each stage needs the state the stage before
// it left behind. One history store and one Trash are shared by the engine, the safety platform
// and the history model, so what the cleaning moves is what the restore finds. Scan and cleaning
// finish through the event loop and are awaited with QTRY checks; the restore is checked as soon
// as its call returns.
class CleanPageRoadTest : public QObject {
    Q_OBJECT

    QTemporaryDir root_;
    QString home_;

    // Creates the missing parent folders, fills the file with the given number of bytes and
    // returns its absolute path. A failed open is not reported here; it would show later as a
    // wrong total or a missing candidate.
    std::string write(const QString& relative, int size) {
        const QString path = root_.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(size, 'x'));
        return path.toStdString();
    }

private slots:
    void scanSelectConfirmAndRestore() {
        // The later checks compare whole English sentences, so the language is fixed before any
        // text is made. The same store goes to the safety platform, while the view model gets a
        // separate one further down.
        auto language = std::make_shared<SettingsStore>();
        Settings::appLanguage.set(*language, "en");
        SettingsStore::setStandard(language);
        QtMainQueue mainQueue;
        MainQueue::setShared(&mainQueue);
        auto journal =
            std::make_shared<OperationJournal>(root_.filePath("support/journal.jsonl").toStdString());

        // The fixture home: an editor's cache of 100 small files and a browser's disk cache; the browser's
        // profile beside it is never offered.
        home_ = root_.filePath("home");
        // 100 files of 100 bytes make 10,000 bytes, all below one application folder, which the
        // scan is expected to offer as a single item.
        for (int i = 0; i < 100; ++i)
            write("home/.cache/com.example.editor/blobs/b" + QString::number(i), 100);
        write("home/.cache/google-chrome/Default/Cache/data_1", 6000);
        // The same size as the browser's cache file on purpose: if the profile were offered too,
        // the total would be 22,000 instead of 16,000.
        write("home/.config/google-chrome/Default/Cookies", 6000);
        write("proc/1/comm", 5);
        PlatformPaths paths = PlatformPaths::linuxDefaults(home_.toStdString());
        // The remaining system locations are pointed into the temporary directory too, so the
        // rules read the fixture and not the machine running the test. The install data path is
        // set but no such folder is created.
        paths.systemVersionPlist = write("System/SystemVersion.plist", 8);
        paths.macInstallData = root_.filePath("macOS Install Data").toStdString();
        paths.procRoot = root_.filePath("proc").toStdString();

        auto clock = std::make_shared<FakeClock>();
        // The Trash lives below the temporary directory's own data folder, so the run does not
        // touch the Trash of the user who runs the test.
        auto trash = std::make_shared<FreedesktopTrash>(root_.filePath("data").toStdString(), clock);
        auto history = std::make_shared<CleanHistoryStore>(
            root_.filePath("support/clean-history.json").toStdString(), trash, clock);
        // Every outside program "ran, printed nothing, exit status 1": files are open nowhere, nothing
        // is tracked.
        auto runner = std::make_shared<ScriptedToolRunner>();
        runner->answerOthers(ScriptedToolRunner::exited(1));
        CleanEngine::Services services;
        services.home = home_.toStdString();
        services.tempDir = root_.filePath("tmp").toStdString() + "/";
        services.applications = std::make_shared<FakeRunningApplications>();
        // Each variable reads as unset, so the environment of the test machine cannot lead the
        // engine to other folders.
        services.environment = [](const std::string&) { return std::optional<std::string>(); };
        services.paths = paths;
        services.clock = clock;
        services.runner = runner;
        services.history = history;
        auto platform = std::make_shared<SafetyPlatform>(SafetyScope::clean,
                                                         SafetyServices{.homePath = home_.toStdString(),
                                                                        .settings = language,
                                                                        .journal = journal,
                                                                        .trash = trash,
                                                                        .runner = runner,
                                                                        .paths = paths});
        auto engine =
            std::make_shared<CleanEngine>(CleanRuleRegistry(paths), std::nullopt, platform, services);

        TaskActivityCenter activity(nullptr);
        auto settings = std::make_shared<SettingsStore>();
        // The view model's callback writes to this vector and its environment points at the
        // activity centre. Both are declared before the view model and so are destroyed after it.
        std::vector<CleanResult> recorded;
        CleanViewModel::Environment env;
        env.engine = CleanViewModel::Engine::of(engine);
        env.clock = std::make_shared<ManualTimerClock>();
        env.settings = settings;
        env.activity = &activity;
        env.recordClean = [&](const CleanResult& r) { recorded.push_back(r); };
        CleanViewModel vm(std::move(env));
        CleanHistoryModel historyModel(history);

        // Scan.
        vm.startScan();
        // Checked without waiting: the number of rules has to be known as soon as startScan
        // returns.
        QCOMPARE(vm.totalRules(), static_cast<int>(engine->registry().rules().size()));
        QTRY_COMPARE(vm.stateName(), QString("results"));
        QTRY_VERIFY(activity.activeTasks().empty());
        // The whole catalogue runs, yet just two rules find something here. The 10,000 byte
        // candidate comes before the 6,000 byte one.
        QCOMPARE(vm.scanResult()->candidates.size(), 2u);
        QCOMPARE(vm.scanResult()->candidates[0].id, std::string("usercache"));
        QCOMPARE(vm.scanResult()->candidates[1].id, std::string("browsercache"));
        // A row says where its rule looked on this home.
        QCOMPARE(vm.candidates()->index(0).data(CleanCandidateListModel::DescriptionRole).toString(),
                 QString("Caches written by apps in ~/.cache. Apps rebuild them as needed."));
        // 100 x 100 + 6,000 = 16,000: the files' own lengths are added up, not the disk blocks
        // they occupy.
        QCOMPARE(vm.scanResult()->totalReclaimable(), 16000);
        QCOMPARE(vm.itemsFound(), 2);
        QCOMPARE(vm.completedRules(), vm.totalRules());
        QCOMPARE(settings->doubleValue(Settings::lastScanBytes.key()), 16000.0);
        QVERIFY(!vm.logLines().empty());
        QCOMPARE(vm.logLines().front(), std::string("Scan started"));

        // Select and confirm.
        vm.selectAll();
        // Items are counted, not files: 101 cache files were written, but the editor's folder
        // counts as one.
        QCOMPARE(vm.selectedCount(), 2);
        vm.confirmAndExecute(QStringLiteral("trash"));
        // The state changes before confirmAndExecute returns; the cleaning itself ends later, so
        // the next check has to wait.
        QCOMPARE(vm.stateName(), QString("executing"));
        QTRY_COMPARE(vm.stateName(), QString("done"));
        QCOMPARE(vm.cleanResult()->removedCount, 2);
        QCOMPARE(vm.cleanResult()->freedBytes, 16000);
        QCOMPARE(recorded.size(), 1u);
        // The scan result is still there after the cleaning, emptied of what was removed. The last
        // check of the test relies on that.
        QVERIFY(vm.scanResult()->candidates.empty());
        QCOMPARE(settings->doubleValue(Settings::lastScanBytes.key()), 0.0); // nothing left to reclaim
        const QString editor = home_ + "/.cache/com.example.editor";
        QVERIFY(!QFileInfo::exists(editor));
        // The model hears of the new record through the event loop, so its row may appear a little
        // after the view model is done.
        QTRY_COMPARE(historyModel.rowCount(), 1);
        QCOMPARE(journal->loadAll().size(), 1u);

        // Restore from the history. The editor has made its cache folder again meanwhile: its old one comes
        // back beside it under a new name, and the result says so.
        QVERIFY(QDir().mkpath(editor));
        // The id has to be read before the restore, because the row is gone afterwards.
        const auto id = historyModel.index(0).data(CleanHistoryModel::RecordIDRole).toString();
        QCOMPARE(historyModel.index(0).data(CleanHistoryModel::CanRestoreRole).toBool(), true);
        historyModel.setRestoreTarget(id);
        QVERIFY(historyModel.confirmRestore());
        QCOMPARE(historyModel.rowCount(), 0);
        // The number goes before the last dot of the name, as it would before a file extension:
        // "com.example.editor" becomes "com.example 1.editor". The 16,000 bytes read as 16 KB
        // because a KB is 1,000 bytes.
        QCOMPARE(
            historyModel.lastOutcomeText(),
            QString("Restored 2 items (16 KB). 1 of them under a new name: com.example 1.editor (their own "
                    "name was taken)."));
        QVERIFY(QFileInfo(home_ + "/.cache/com.example 1.editor").isDir());
        QCOMPARE(historyModel.lastOutcomeColor(), QString("success"));
        QVERIFY(QFileInfo::exists(home_ + "/.cache/com.example 1.editor/blobs/b42"));
        QVERIFY(QFileInfo::exists(home_ + "/.cache/google-chrome/Default/Cache/data_1"));
        QVERIFY(QFileInfo::exists(home_ + "/.config/google-chrome/Default/Cookies"));
        vm.showResultsOrIdle();
        // A scan result without candidates still counts as a result, so the page returns to its
        // results and not to idle.
        QCOMPARE(vm.stateName(), QString("results"));

        // The shared pointer refers to a local object, so it is cleared before that object goes
        // out of scope.
        MainQueue::setShared(nullptr);
    }
};

QTEST_MAIN(CleanPageRoadTest)
#include "tst_CleanPageRoad.moc"
