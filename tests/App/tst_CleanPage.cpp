// The clean page in the main window, driven through every view and sheet by a scripted engine, offscreen
// and without a single QML warning: idle, scanning, results, detail, confirmation, executing, done,
// history with a restore, cancelled and error with its retry. With DOVREK_SCREENSHOT_DIR set, pictures of
// the page are saved there.

#include "AccessibleNames.h"
#include "CleanPageTestSupport.h"
#include "Core/SettingsKeys.h"
#include "LayoutCheck.h"
#include "QtTestSupport.h"
#include "QuickPageFixture.h"

#include "App/Home/HomeViewModel.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/AppearanceController.h"
#include "App/Desktop/RevealService.h"
#include "App/Design/ElementalSigil.h"
#include "App/Clean/CleanHistoryModel.h"
#include "Cleaning/CleanHistoryStore.h"
#include "Core/NotificationCenter.h"
#include "Platform/fake/FakeLaunchctl.h"
#include "Platform/fake/FakeTrash.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Plays one long cleaning session against the real main window and compares what the QML items
// show with the state of the view model. The setup builds the stores, the harness and the window;
// the tests then push engine events, step a fake clock and press items found by object name. The
// test functions run in the order they are declared, and each starts from the view, selection and
// files its predecessor left, so none can be moved or dropped alone. A deletion run writes its
// record to the history store, which the later history tests open and restore from.
Q_IMPORT_QML_PLUGIN(NerulPlugin)

using namespace nerul;
using namespace nerul::test;

class CleanPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // Settings for the app model and the standard store. The view model has a store of its own in
    // h_->store, and that is where the last-scan figures are written and read back.
    std::shared_ptr<SettingsStore> store_ = std::make_shared<SettingsStore>();
    std::shared_ptr<CleanHistoryStore> history_;
    std::shared_ptr<FakeTrash> trash_;
    std::unique_ptr<VMHarness> h_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<RevealService> reveal_;
    // URIs passed to the fake reveal backend, in the order of the clicks.
    QStringList revealed_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    // The three items of the "usercache" candidate in the order results() adds them: Editor,
    // Google Chrome, Player. detail() uses the index to tell which row was revealed.
    std::vector<FileItem> cacheItems_;

    QuickPage page_;

    QQuickItem* find(const QString& name) { return page_.find(name); }
    // The visible item of that name (several views share names, one of them shown).
    QQuickItem* shown(const QString& name) { return page_.shown(name); }
    bool isShown(const QString& name) { return page_.isShown(name); }
    QString text(const QString& name) { return page_.text(name); }
    // Emits clicked() directly where the item has that exact signal, which bypasses hit testing
    // and the enabled state. A signal that carries an argument does not match the signature, so
    // such items get a real mouse click instead. A missing item fails the test but leaves only
    // this helper, and the caller runs on.
    void click(const QString& name) {
        auto* item = shown(name);
        QVERIFY2(item, qPrintable(name));
        if (item->metaObject()->indexOfSignal("clicked()") >= 0)
            QMetaObject::invokeMethod(item, "clicked");
        else
            page_.mouseClick(item);
    }
    // Stops the whole program when the popup is missing, because callers use the result without
    // checking it for null.
    QObject* popup(const QString& name) {
        auto* p = page_.popup(name);
        if (!p) qFatal("no popup %s", qPrintable(name));
        return p;
    }
    // Qt's "opened" turns true only when the enter transition has finished, so callers poll it
    // with QTRY_VERIFY instead of checking once.
    bool opened(const QString& name) { return popup(name)->property("opened").toBool(); }
    void snap(const char* name) { page_.snap(QStringLiteral("clean-") + name, true); }
    // Creates the file and its parent folders under the temporary home and returns the absolute
    // path. The size is what lies on disk; the tests give makeItem much larger sizes of their own,
    // so 10 bytes can stand for 184 MB.
    std::string file(const QString& relative, int size) {
        const QString path = home_.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(size, 'x'));
        return path.toStdString();
    }

private slots:
    void initTestCase() {
        // Set before the stores and models are built, so a data folder worked out from this
        // variable lies in the temporary home.
        qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
        // The tests compare whole English sentences, so the language must not depend on the
        // machine.
        Settings::appLanguage.set(*store_, "en");
        SettingsStore::setStandard(store_);
        HomeViewModel::setEnvironment({}); // the overview, on the way back from this page, shows nothing
        trash_ = std::make_shared<FakeTrash>(home_.filePath("trash").toStdString());
        // The history shares trash_ with the tests, so an item a test moves there can be found
        // again by a restore.
        history_ = std::make_shared<CleanHistoryStore>(home_.filePath("history.json").toStdString(), trash_,
                                                       Clock::system());
        CleanHistoryModel::setStore(history_);
        RevealService::Backend backend;
        // Reports success at once, within the call, so a test can look at revealed_ on the line
        // after the click.
        backend.showItems = [this](const QString& uri, std::function<void(bool)> done) {
            revealed_ << uri;
            done(true);
        };
        backend.openFolder = [](const QUrl&) { return true; };
        reveal_ = std::make_unique<RevealService>(backend);
        RevealService::setShared(reveal_.get());

        h_ = std::make_unique<VMHarness>();
        // 7200 seconds before the fake clock's present gives "2 hr. ago", and 2.5e9 bytes gives
        // "2.5 GB" in decimal units; idle() expects both.
        h_->store->set(Settings::lastScanAt.key(), secondsSince1970(h_->clock->now()) - 7200);
        h_->store->set(Settings::lastScanBytes.key(), 2.5e9);
        AppModel::setSharedCleanVM(h_->vm.get());

        AppModel::Environment env;
        env.store = store_;
        env.arguments = {"/usr/bin/dovrek", "-page", "clean"};
        env.homePath = home_.path().toStdString();
        env.launchctl = std::make_shared<FakeLaunchctl>();
        model_ = std::make_unique<AppModel>(std::move(env));
        AppModel::setShared(model_.get());
        model_->setSystemReduceMotion(true);
        AppearanceController::apply("dark");
        engine_ = std::make_unique<QQmlApplicationEngine>();
        // The window is loaded last, when the shared view model, app model, history store and
        // reveal service it may look up are all installed.
        QVERIFY(page_.loadMain(*engine_));
        window_ = page_.window;
    }
    void cleanupTestCase() {
        // The QML engine goes first, while the objects its bindings refer to still exist. The
        // shared pointers are cleared next, and h_, which owns the shared view model, is released
        // after them.
        engine_.reset();
        AppModel::setShared(nullptr);
        AppModel::setSharedCleanVM(nullptr);
        RevealService::setShared(nullptr);
        CleanHistoryModel::setStore(nullptr);
        h_.reset();
    }
    void init() {
        // Qt Test drops this setting at the end of each test function, so it is made again before
        // every one.
        QTest::failOnWarning(test::anyWarningButPlatformNoise());
    }

    void idle() {
        QTRY_VERIFY(isShown("cleanIdle"));
        QCOMPARE(text("heroStatus"), QString("Last scan 2 hr. ago \u00b7 2.5 GB"));
        QCOMPARE(text("idleLine"), QString("2.5 GB \u00b7 Last scan 2 hr. ago"));
        // The user-cache rule's line names the folder its search uses on this home, as the engine words it.
        QCOMPARE(text("idleRuleLine"), QString("usercache in ~/alt cache"));
        // The button is only dimmed, not disabled.
        QCOMPARE(shown("historyButton")->opacity(), 0.4); // no runs recorded yet
        snap("idle");
        click("historyButton"); // opens the empty history all the same
        QTRY_VERIFY(opened("historySheet"));
        QVERIFY(isShown("historyEmpty"));
        click("historyClose");
        QTRY_VERIFY(!opened("historySheet"));
    }

    void scanning() {
        click("scanButton");
        QTRY_VERIFY(isShown("cleanScanning"));
        QVERIFY(isShown("scanningLine"));
        QVERIFY(!isShown("progressPanel"));
        QVERIFY(
            h_->push({ScanEvents::ScanStarted{}, ScanEvents::Log{"Scan started"},
                      ScanEvents::Phase{"usercache"}, ScanEvents::Log{"Scanning User & Application Cache"},
                      ScanEvents::Scanning{"User & Application Cache \u2014 com.example.editor/blobs/b42"}}));
        // Time passes for the view model only when the test steps this clock, so each batch of
        // events is followed by a step before the page is compared.
        h_->clock->advance(0.3);
        QTRY_VERIFY(isShown("progressPanel"));
        QVERIFY(!isShown("scanningLine"));
        h_->clock->advance(0.1);
        QVERIFY(h_->push({ScanEvents::Found{"com.example.editor", 184'000'000, "usercache"},
                          ScanEvents::Found{"Google", 96'500'000, "usercache"},
                          ScanEvents::Found{"com.example.player", 12'400'000, "usercache"},
                          ScanEvents::Progress{3, 292'900'000},
                          ScanEvents::Log{"Found com.example.editor (184 MB) in ~/.cache"}}));
        h_->clock->advance(0.1);
        QCOMPARE(text("itemsCounter"), QString("3"));
        // 184'000'000 + 96'500'000 + 12'400'000 = 292'900'000, the total that the Progress event
        // carries, shown in decimal megabytes.
        QCOMPARE(text("bytesCounter"), QString("292.9 MB"));
        QCOMPARE(text("rulePercent"), QString("33%"));
        QCOMPARE(text("phaseText"), QString("User & Application Cache"));
        QVERIFY(isShown("scanSpinner"));
        QVERIFY(isShown("scanPath"));
        // Three Log events were pushed in the two batches; the Found, Phase and Progress events
        // add no lines.
        QCOMPARE(shown("logList")->property("count").toInt(), 3);
        snap("scanning");

        click("pauseButton");
        QVERIFY(isShown("resumeButton"));
        QVERIFY(!isShown("pauseButton"));
        QVERIFY(!isShown("scanSpinner"));
        QCOMPARE(shown("logList")->property("count").toInt(), 4); // "Scan paused"
        // The scan is left running, because results() completes this same one.
        click("resumeButton");
        QVERIFY(isShown("pauseButton"));
    }

    void results() {
        auto* a = &cacheItems_;
        a->push_back(makeItem(file(".cache/com.example.editor/data.bin", 10), 184'000'000,
                              RiskTier::regenerable, "Editor"));
        a->push_back(makeItem(file(".cache/google-chrome/Default/Cache/index", 10), 96'500'000,
                              RiskTier::regenerable, "Google Chrome"));
        // The file is there to make the folder exist; the item itself is the folder. At 12.4 MB it
        // is the smallest of the three, so detail() finds it in row 2.
        file(".cache/com.example.player/state", 10);
        a->push_back(makeItem(home_.filePath(".cache/com.example.player").toStdString(), 12'400'000,
                              RiskTier::regenerable, "Player", true));
        a->back().identity = FileIdentity::of(a->back().url); // a folder, as the scan recorded it
        auto logs = makeItem(file(".local/state/editor/editor.log", 10), 4'200'000, RiskTier::regenerable, "Editor");
        auto npm = makeItem(file(".npm/_cacache/index-v5/aa", 10), 861'000'000, RiskTier::expensive, "npm");
        // The 4 comes back in the hero line as "Protected / Skipped: 4".
        const auto result = makeResult({makeCandidate("usercache", *a), makeCandidate("logs", {logs}),
                                        makeCandidate("pkgcache", {npm}, RiskTier::expensive)},
                                       4);
        QVERIFY(h_->push({ScanEvents::ScanCompleted{result}}));
        QVERIFY(h_->finish());
        QTRY_VERIFY(isShown("cleanResults"));
        // 184 + 96.5 + 12.4 + 4.2 + 861 = 1158.1 MB, rounded to 1.16 GB.
        QCOMPARE(text("heroStatus"), QString("1.16 GB \u00b7 Protected / Skipped: 4"));
        QCOMPARE(shown("candidateList")->property("count").toInt(), 3);
        // A finished scan selects nothing by itself, so there is nothing to move yet.
        QVERIFY(!shown("moveToTrashButton")->isEnabled());
        QCOMPARE(text("selectionSummary"), QString("Selected: 0 KB \u00b7 0 items"));
        QVERIFY(isShown("candidateRow:2"));
        QCOMPARE(searchItem(shown("candidateRow:0"), "rowFigures")->property("text").toString(),
                 QString("3 items \u00b7 0 \u2713"));
        // Every row, costly to rebuild or not, shows its description once.
        for (const char* row : {"candidateRow:0", "candidateRow:2"}) {
            const QString summary = searchItem(shown(row), "rowSummary")->property("text").toString();
            QVERIFY(!summary.isEmpty());
            // Counts the visible items in the row that carry the same words, so a second copy of
            // the description fails the test as surely as a missing one.
            int shownTexts = 0;
            for (auto* t : shown(row)->findChildren<QQuickItem*>())
                if (t->isVisible() && t->property("text").toString() == summary) ++shownTexts;
            QCOMPARE(shownTexts, 1);
        }
        // The row checkbox selects the whole candidate.
        QMetaObject::invokeMethod(searchItem(shown("candidateRow:0"), "rowCheck"), "toggle");
        // toggle() changes the box from code, and Qt emits toggled only for a change made by the
        // user, so the signal that informs the view model is sent by hand.
        QMetaObject::invokeMethod(searchItem(shown("candidateRow:0"), "rowCheck"), "toggled");
        QCOMPARE(h_->vm->selectedCount(), 3);
        QVERIFY(shown("moveToTrashButton")->isEnabled());
        click("deselectAllButton");
        QCOMPARE(h_->vm->selectedCount(), 0);
        click("selectAllButton");
        // 3 cache items, 1 log and 1 npm cache. The selection stays as it is: detail() and
        // confirmAndDone() both start from these 5 items.
        QCOMPARE(text("selectionSummary"), QString("Selected: 1.16 GB \u00b7 5 items"));
        snap("results");
    }

    // A screen reader names each row's check box by the row's title, and each item's box in the detail
    // sheet by the item's name.
    void checkBoxesAreNamed() {
        activateAccessibility();
        for (int i = 0; i < 3; ++i) {
            auto* row = shown(QStringLiteral("candidateRow:%1").arg(i));
            QVERIFY(row);
            const QString title = row->property("title").toString();
            // Without this check, a missing title and a missing accessible name would compare
            // equal as two empty strings.
            QVERIFY(!title.isEmpty());
            QCOMPARE(
                QAccessible::queryAccessibleInterface(searchItem(row, "rowCheck"))->text(QAccessible::Name),
                title);
        }
        h_->vm->openDetail(0);
        QTRY_VERIFY(opened("detailSheet"));
        QTRY_COMPARE(shown("detailList")->property("count").toInt(), 3);
        for (int i = 0; i < 3; ++i) {
            auto* row = shown(QStringLiteral("detailRow:%1").arg(i));
            QVERIFY(row);
            const QString name = row->property("name").toString();
            QVERIFY(!name.isEmpty());
            QCOMPARE(
                QAccessible::queryAccessibleInterface(searchItem(row, "itemCheck"))->text(QAccessible::Name),
                name);
        }
        QTest::keyClick(window_, Qt::Key_Escape);
        QTRY_VERIFY(!opened("detailSheet"));
    }

    void detail() {
        auto* tap = searchItem(shown("candidateRow:0"), "rowTap");
        const QPointF c = tap->mapToScene(QPointF(tap->width() * 0.5, tap->height() / 2));
        // A real mouse click at the middle of the tap area, so the event has to find its own way
        // to the row rather than being handed to it.
        QTest::mouseClick(window_, Qt::LeftButton, {}, c.toPoint());
        QTRY_VERIFY(opened("detailSheet"));
        QCOMPARE(h_->vm->detailCandidate()->id, std::string("usercache"));
        QCOMPARE(h_->vm->selectedCount(), 5); // the tap left the selection alone
        QCOMPARE(text("detailTitle"), QString("User & Application Cache"));
        QTRY_COMPARE(shown("detailList")->property("count").toInt(), 3);
        // Largest first; only "Size" has an arrow.
        QCOMPARE(searchItem(shown("detailRow:0"), "itemStatus")->property("text").toString(),
                 QString("Regenerable"));
        QCOMPARE(searchItem(shown("detailRow:2"), "itemStatus")->property("text").toString(),
                 QString("Currently in use"));
        QCOMPARE(text("header:status"), QString("Status")); // the column's heading names what it shows
        // A folder is drawn as one, a file as a document, before any theme icon arrives.
        QCOMPARE(searchItem(shown("detailRow:2"), "iconPlaceholder")->property("name").toString(),
                 QString("folder.fill"));
        QCOMPARE(searchItem(shown("detailRow:0"), "iconPlaceholder")->property("name").toString(), QString("doc"));
        // Each column header stands over its column, whatever the sheet's width.
        QObject* sheet = popup("detailSheet");
        // Kept so that the sheet can be put back after the narrow and wide trials; the checks that
        // follow use the normal width.
        const int defaultWidth = sheet->property("width").toInt();
        for (const int width : {520, defaultWidth, 960}) {
            sheet->setProperty("width", width);
            // The rows take their new width some time after the sheet does, so measuring waits
            // until row and list agree.
            QTRY_COMPARE(shown("detailRow:0")->width(), shown("detailList")->width());
            const std::pair<const char*, const char*> columns[] = {
                {"sort:name", "cell:name"}, {"sort:owner", "cell:owner"},
                {"header:status", "itemStatus"}, {"sort:size", "cell:size"}};
            for (const auto& [header, cell] : columns) {
                auto* h = shown(header);
                auto* c = searchItem(shown("detailRow:0"), cell);
                QVERIFY2(h && c, header);
                // Header and cell have different parents, so their x positions can be compared
                // only in scene coordinates. Less than one pixel of difference is allowed for
                // rounding.
                const QPointF hx = h->mapToScene(QPointF(0, 0));
                const QPointF cx = c->mapToScene(QPointF(0, 0));
                QVERIFY2(qAbs(hx.x() - cx.x()) < 1.0 && qAbs(h->width() - c->width()) < 1.0,
                         qPrintable(QString("%1 at width %2: header %3+%4, cell %5+%6")
                                        .arg(header).arg(width).arg(hx.x()).arg(h->width()).arg(cx.x())
                                        .arg(c->width())));
            }
        }
        sheet->setProperty("width", defaultWidth);
        QVERIFY(searchItem(shown("sort:size"), "sortArrow")->isVisible());
        QVERIFY(!searchItem(shown("sort:owner"), "sortArrow")->isVisible());
        // Unticking a row takes its item out of the selection.
        auto* check = searchItem(shown("detailRow:1"), "itemCheck");
        QMetaObject::invokeMethod(check, "toggle");
        QMetaObject::invokeMethod(check, "toggled");
        QCOMPARE(h_->vm->selectedCount(), 4);
        // The check box is looked up again instead of reusing check, since a change in the model
        // can replace the row's items.
        QTRY_COMPARE(searchItem(shown("detailRow:1"), "itemCheck")->property("checked").toBool(), false);
        QMetaObject::invokeMethod(searchItem(shown("detailRow:1"), "itemCheck"), "toggle");
        QMetaObject::invokeMethod(searchItem(shown("detailRow:1"), "itemCheck"), "toggled");
        // The item is ticked again to bring the selection from 4 back to 5, the number the
        // confirmation sheet is expected to name.
        QCOMPARE(h_->vm->selectedCount(), 5);
        snap("detail");

        click("sort:owner");
        QCOMPARE(text("detailTitle"), QString("User & Application Cache"));
        click("detailReveal"); // the first row as sorted: owners from Z to A
        // From Z to A the owners are Player, Google Chrome, Editor, so the first row is
        // cacheItems_[2]. Sorted by size it would have been cacheItems_[0], which shows that the
        // button follows the visible order.
        QCOMPARE(revealed_.last(),
                 QUrl::fromLocalFile(QString::fromStdString(cacheItems_[2].url)).toString());
        shown("detailSearch")->setProperty("text", "zzz");
        // Setting the text from code does not emit textEdited, which Qt keeps for edits by the
        // user, so the search is started by hand.
        QMetaObject::invokeMethod(shown("detailSearch"), "textEdited");
        QTRY_COMPARE(shown("detailList")->property("count").toInt(), 0);
        const auto before = revealed_.size();
        click("detailReveal"); // nothing to show
        QCOMPARE(revealed_.size(), before);

        QTest::keyClick(window_, Qt::Key_Escape);
        QTRY_VERIFY(!opened("detailSheet"));
        QVERIFY(!h_->vm->hasDetail());
        // Opened again: fresh sort and search.
        h_->vm->openDetail(0);
        QTRY_VERIFY(opened("detailSheet"));
        QTRY_COMPARE(shown("detailList")->property("count").toInt(), 3);
        // The arrow is back on size after the sort by owner, and the three rows above show that
        // the "zzz" search is gone too.
        QVERIFY(searchItem(shown("sort:size"), "sortArrow")->isVisible());
        click("detailDone");
        QTRY_VERIFY(!opened("detailSheet"));
    }

    void confirmAndDone() {
        click("moveToTrashButton");
        QTRY_VERIFY(opened("confirmSheet"));
        QCOMPARE(text("confirmSubtitle"), QString("5 items selected, moving 1.16 GB to the Trash"));
        QCOMPARE(text("safetyTitle"), QString("Safety reminder"));
        QVERIFY(text("safetyBody").startsWith("Make sure the selection holds no cache"));
        QCOMPARE(text("confirm:risk"), QString("Medium risk"));
        QCOMPARE(text("confirm:recovery"), QString("Move to Trash"));
        QCOMPARE(shown("confirmIcon")->property("name").toString(), QString("trash.circle.fill"));
        snap("confirm");
        QTest::keyClick(window_, Qt::Key_Escape);
        QTRY_VERIFY(!opened("confirmSheet"));
        // Escape must close the sheet without starting a run, so the page is still in its results
        // state.
        QCOMPARE(h_->vm->stateName(), QString("results"));

        // The run leaves one item skipped and one failed, and lands in the history.
        h_->engine->onExecute = [this](const std::vector<FileItem>& list, DeletionMode,
                                       const CleanEngine::Progress& p,
                                       std::stop_token) -> Expected<CleanResult, AppError> {
            CleanResult r;
            for (int i = 0; i < static_cast<int>(list.size()); ++i)
                p(i, static_cast<int>(list.size()));
            r.removedCount = 3;
            // A scripted figure, not the sum of the moved items' sizes. It appears as "1.05 GB" on
            // the done view and again in the restore question in history().
            r.freedBytes = 1'049'000'000;
            r.skipped = {{"com.example.player", "Currently in use"}};
            r.failed = {{"editor.log", "Operation failed: Permission denied"}};
            // The failed item is named by its id, which is how the view model can keep the log on
            // offer after the run.
            r.failedItemIDs = {list[3].id};
            std::vector<CleanHistoryStore::Moved> moved;
            // The ".trashed" paths are made up and never reach the fake Trash, so the restore in
            // history() cannot bring any of these items back.
            for (int i : {0, 1, 4})
                moved.push_back({list[static_cast<std::size_t>(i)].url,
                                 list[static_cast<std::size_t>(i)].url + ".trashed",
                                 list[static_cast<std::size_t>(i)].size});
            // Posted to the application object's thread instead of being recorded in place. The
            // lambda holds copies, because the locals of this callback are gone by the time it
            // runs.
            QMetaObject::invokeMethod(
                qApp,
                [history = history_, moved, freed = r.freedBytes] {
                    history->record(freed, DeletionMode::trash, moved);
                },
                Qt::QueuedConnection);
            return r;
        };
        click("moveToTrashButton");
        QTRY_VERIFY(opened("confirmSheet"));
        QTest::keyClick(window_, Qt::Key_Return);
        QTRY_VERIFY(!opened("confirmSheet"));
        QTRY_VERIFY(isShown("cleanDone"));
        QCOMPARE(text("freedText"), QString("1.05 GB"));
        QCOMPARE(text("sizeCaption"), QString("Moved to Trash"));
        QVERIFY(isShown("count:failed"));
        QVERIFY(!isShown("count:changed"));
        QVERIFY(isShown("outcome:skipped"));
        QVERIFY(isShown("outcome:failed"));
        // Items stayed behind: the emblem rests instead of glowing with success.
        QCOMPARE(shown("doneSigil")->property("sigilState").toInt(), int(ElementalSigilItem::Idle));
        // The record arrives through the event queue, possibly after the done view, so the button
        // is waited for.
        QTRY_VERIFY(isShown("undoLastButton"));
        snap("done");
        // The failed log stays on offer; the rest of the run left the list.
        click("doneButton");
        QTRY_VERIFY(isShown("cleanResults"));
        QCOMPARE(shown("candidateList")->property("count").toInt(), 1);
        QCOMPARE(h_->vm->scanResult()->candidates[0].id, std::string("logs"));
        // What is left is the figure the page offers from now on, also after a restart.
        QCOMPARE(h_->store->doubleValue(Settings::lastScanBytes.key()), 4'200'000.0);
        QVERIFY(h_->vm->property("idleLine").toString().startsWith("4.2 MB \u00b7 "));
        // The undo history stays in reach from the results.
        QTRY_VERIFY(isShown("resultsHistoryButton"));
        click("resultsHistoryButton");
        QTRY_VERIFY(opened("historySheet"));
        QTest::keyClick(window_, Qt::Key_Escape);
        QTRY_VERIFY(!opened("historySheet"));
    }

    void history() {
        // Removes the script, which refers to list[3] and list[4] and would not fit a run with an
        // empty list.
        h_->engine->onExecute = {};
        h_->vm->confirmAndExecute(DeletionMode::trash); // nothing selected: an empty run
        QTRY_VERIFY(isShown("cleanDone"));
        // Nothing stayed behind this time, so the emblem shows success, unlike after the partly
        // failed run.
        QCOMPARE(shown("doneSigil")->property("sigilState").toInt(), int(ElementalSigilItem::Success));
        click("undoLastButton");
        QTRY_VERIFY(opened("historySheet"));
        QTRY_VERIFY(isShown("historyList"));
        // The empty run added no record, so the front one is still the run from confirmAndDone().
        const QString id = QString::fromStdString(history_->records().front().id.toString());
        auto* record = shown("record:" + id);
        QVERIFY(record);
        QMetaObject::invokeMethod(searchItem(record, "expand"), "clicked");
        QTRY_VERIFY(searchItem(record, "recordItems")->isVisible());
        snap("history");
        QMetaObject::invokeMethod(searchItem(record, "expand"), "clicked");
        QTRY_VERIFY(!searchItem(record, "recordItems")->isVisible());

        QMetaObject::invokeMethod(searchItem(record, "restoreButton"), "clicked");
        QTRY_VERIFY(opened("restoreQuestion"));
        QCOMPARE(text("restoreQuestionText"), QString("Restore 1.05 GB back to its original location?"));
        click("restoreCancel");
        QTRY_VERIFY(!opened("restoreQuestion"));
        // Cancelling the question must leave the record untouched, so the same one can be restored
        // next.
        QCOMPARE(history_->records().size(), 1u);
        QMetaObject::invokeMethod(searchItem(record, "restoreButton"), "clicked");
        QTRY_VERIFY(opened("restoreQuestion"));
        click("restoreConfirm");
        QTRY_VERIFY(!opened("restoreQuestion"));
        // The fake Trash holds none of the items: all three fail, the result shows in the warning colour.
        QTRY_VERIFY(isShown("restoreResult"));
        QCOMPARE(text("restoreResult"), QString("Restored 0 items (0 KB)."));
        QVERIFY(opened("historySheet"));
        QCOMPARE(h_->vm->stateName(), QString("results")); // the page left the done view
        // Nothing was left to put back: the record is gone and the empty state stands in the sheet's middle.
        QTRY_VERIFY(isShown("historyEmpty"));
        auto* empty = shown("historyEmptyContent");
        auto* frame = qobject_cast<QQuickItem*>(popup("historySheet")->property("contentItem").value<QObject*>());
        QVERIFY(empty && frame);
        // Both centres are taken in scene coordinates, because the text and the sheet's content
        // item have different origins.
        const double emptyCentre = empty->mapToScene(QPointF(empty->width() / 2, 0)).x();
        const double frameCentre = frame->mapToScene(QPointF(frame->width() / 2, 0)).x();
        QVERIFY2(qAbs(emptyCentre - frameCentre) < 1.0, qPrintable(QString("%1 vs %2").arg(emptyCentre).arg(frameCentre)));
        QTest::keyClick(window_, Qt::Key_Escape);
        QTRY_VERIFY(!opened("historySheet"));
    }

    // Items whose names were taken since come back beside them, and the message names where they went;
    // it wraps inside the sheet, above the Close button.
    void restoreNamesTheNewNames() {
        // A folder without an extension, a file name long enough to make the message wrap, and an
        // ordinary file.
        const QString names[] = {"cache/thumbnails", "cache/session-restore-of-a-rather-long-application-name.jsonlz4",
                                 "cache/report.pdf"};
        std::vector<CleanHistoryStore::Moved> moved;
        for (const QString& name : names) {
            // In this list a dot in the name is what tells a file from a folder. The folder gets a
            // nested picture, so the test can later check that its contents came back with it.
            const bool folder = !name.contains('.');
            file(folder ? name + "/large/a.png" : name, 1000);
            const std::string path = home_.filePath(name).toStdString();
            // These items really go through the fake Trash that the history store restores from,
            // so this time the restore succeeds.
            const auto inTrash = trash_->moveToTrash(path);
            QVERIFY(inTrash);
            moved.push_back({path, *inTrash, 1000});
            // The name is taken again.
            folder ? void(QDir().mkpath(home_.filePath(name))) : void(file(name, 10));
        }
        // Recorded directly, without a run on the page; 3 items of 1000 bytes give the "3 items (3
        // KB)" in the message.
        history_->record(3000, DeletionMode::trash, moved);

        QTRY_VERIFY(isShown("resultsHistoryButton"));
        click("resultsHistoryButton");
        QTRY_VERIFY(opened("historySheet"));
        auto* record = shown("record:" + QString::fromStdString(history_->records().front().id.toString()));
        QVERIFY(record);
        QMetaObject::invokeMethod(searchItem(record, "restoreButton"), "clicked");
        QTRY_VERIFY(opened("restoreQuestion"));
        click("restoreConfirm");
        QTRY_VERIFY(!opened("restoreQuestion"));
        QTRY_VERIFY(isShown("restoreResult"));
        // The number goes before the extension: report.pdf becomes "report 1.pdf", while the
        // folder, which has none, becomes "thumbnails 1".
        QCOMPARE(
            text("restoreResult"),
            QString("Restored 3 items (3 KB). 3 of them under a new name: thumbnails 1, "
                    "session-restore-of-a-rather-long-application-name 1.jsonlz4, report 1.pdf (their own "
                    "name was taken)."));
        QVERIFY(QFile::exists(home_.filePath("cache/thumbnails 1/large/a.png")));
        QVERIFY(QFile::exists(home_.filePath("cache/report 1.pdf")));

        // The message and Close lie inside the sheet; the message wraps; nothing is cut or runs over.
        auto* frame = qobject_cast<QQuickItem*>(popup("historySheet")->property("contentItem").value<QObject*>());
        QVERIFY(frame);
        // The bounds are in the frame's own coordinates, so inside() maps each item's rectangle
        // into the frame before comparing. An item that is not shown counts as outside.
        const QRectF bounds(0, 0, frame->width(), frame->height());
        const auto inside = [&](const char* name) {
            auto* item = shown(name);
            return item && bounds.contains(item->mapRectToItem(frame, QRectF(0, 0, item->width(), item->height())));
        };
        // The sheet lays the wrapped lines out over a frame or two.
        const auto problems = [&] {
            // A fresh check is made on every call, because QTRY_VERIFY2 repeats the lambda until
            // the layout has settled, and problems from an earlier frame must not carry over.
            LayoutCheck check;
            check.run(frame);
            for (const char* name : {"restoreResult", "historyDone"})
                if (!inside(name)) check.problems << QString("%1 %2 outside the sheet").arg(name, LayoutCheck::where(shown(name)));
            return check.problems;
        };
        QTRY_VERIFY2(problems().isEmpty(), qPrintable(problems().join('\n')));
        // Makes sure the message really takes several lines; with a single line the layout check
        // above would prove nothing about wrapping.
        QVERIFY(shown("restoreResult")->property("lineCount").toInt() > 1);
        snap("history-renamed");
        QTest::keyClick(window_, Qt::Key_Escape);
        QTRY_VERIFY(!opened("historySheet"));
    }

    void cancelledAndError() {
        click("rescanButton");
        QTRY_VERIFY(isShown("cleanScanning"));
        click("stopButton");
        QTRY_VERIFY(isShown("cleanCancelled"));
        QVERIFY(isShown("doneButton"));
        // Stop has to end the scan in the engine as well, not just change the view.
        QCOMPARE(h_->running(), 0);
        h_->vm->startScan();
        QVERIFY(h_->push({ScanEvents::Failed{"The disk went away."}}));
        QTRY_VERIFY(isShown("cleanError"));
        QVERIFY(isShown("retryButton"));
        click("retryButton");
        QTRY_VERIFY(isShown("cleanScanning"));
        // Ends the retried scan in the harness before the next one is started.
        QVERIFY(h_->finish());
        // Leaving the page and coming back shows the running scan with fresh page state.
        h_->vm->startScan();
        model_->open("home");
        // Waits until the home page is really the current one, so that opening the clean page
        // afterwards shows a return to it.
        QTRY_COMPARE(find("pageStack")->property("currentItem").value<QQuickItem*>()->objectName(),
                     QString("page:home"));
        model_->open("clean");
        QTRY_VERIFY(isShown("cleanScanning"));
        // Ends the last scan, so that none is still running when cleanupTestCase releases the
        // harness.
        QVERIFY(h_->finish());
    }
};

QTEST_MAIN(CleanPageTest)
#include "tst_CleanPage.moc"
