// The disk analysis page in the main window, driven through every screen and sheet by a scripted scanner
// and finder, in light and dark, offscreen and without a single QML warning: the volume picker, the scan
// progress, the results as treemap (with the hover card), list and columns (with the file summary), the
// partial banner, the Trash confirmation and its error alert, the duplicate finder sheet, the error and
// permission states and the preview window. With DOVREK_SCREENSHOT_DIR set, pictures are saved there.

#include "AccessibleNames.h"
#include "AnalyzeTestSupport.h"
#include "QtTestSupport.h"
#include "QuickPageFixture.h"

#include "App/Analyze/AnalyzeNodeListModel.h"
#include "App/Analyze/DuplicateGroupListModel.h"
#include "App/Analyze/QuickLookSource.h"
#include "App/Analyze/TreemapGridItem.h"
#include "App/Desktop/RevealService.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/AppearanceController.h"
#include "Platform/fake/FakeLaunchctl.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(NerulPlugin)

using namespace nerul;
using namespace nerul::test;
namespace Ev = DiskScanEvents;
namespace Dv = DuplicateFindEvents;

namespace {

/// A home-like tree of a few hundred nodes with realistic names and sizes.
FileNodePtr sampleTree(const std::string& rootPath) {
    auto root = FileNode::makeRoot(rootPath);
    const char* folders[] = {"Videos", "Projects", "Downloads", "Pictures", "Music", ".cache", "Documents"};
    std::int64_t size = 9'000'000'000;
    for (const char* name : folders) {
        FileNode* f = folder(root.get(), name);
        for (int i = 0; i < 12; ++i) {
            static const char* exts[] = {".mp4", ".zip", ".cpp", ".png", ".iso", ".json", ".bin"};
            file(f, std::string(name) + "-" + std::to_string(i) + exts[i % 7], size / (i + 3));
        }
        FileNode* sub = folder(f, "archive");
        file(sub, "old-backup.tar.gz", size / 9);
        size = size * 2 / 3;
    }
    file(root.get(), "disk-image.iso", 4'200'000'000);
    file(root.get(), "notes.txt", 300'000);
    return root;
}

} // namespace

class AnalyzePageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AnalyzeHarness> h_;
    std::unique_ptr<TestAppModel> app_;
    std::unique_ptr<RevealService> reveal_;
    QStringList revealed_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    FileNodePtr tree_;

    // Open sheets are found in the window's overlay layer.
    QuickPage page_;

    QQuickItem* shown(const QString& name) { return page_.shown(name); }
    bool isShown(const QString& name) { return page_.isShown(name); }
    QString text(const QString& name) { return page_.text(name); }
    void click(const QString& name) {
        auto* item = shown(name);
        QVERIFY2(item, qPrintable(name));
        QMetaObject::invokeMethod(item, "clicked");
    }
    // The page makes its sheets only while they are presented: a closed sheet may be gone.
    QObject* popup(const QString& name) { return page_.popup(name); }
    bool opened(const QString& name) { return page_.opened(name); }
    QString scheme() const { return AppearanceController::instance()->dark() ? "dark" : "light"; }
    void snap(const char* name) { page_.snap(QStringLiteral("analyze-") + name + "-" + scheme()); }
    QQuickItem* page() { return shown("page:analyze"); }

    // The folder chooser: opened from the volume picker, its rows by name, and typing into its path field.
    void openFolderChooser() {
        h_->vm->changeDisk();
        QTRY_VERIFY(isShown("analyzeVolumePicker"));
        click("analyzePickFolder");
        QTRY_VERIFY(opened("analyzeFolderDialog"));
        QTRY_VERIFY(isShown("analyzeFolderPath"));
    }
    QQuickItem* folderRow(const QString& name) {
        auto* list = shown("analyzeFolderList");
        auto* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
        for (auto* item : content ? content->childItems() : QList<QQuickItem*>{})
            if (item->property("name").toString() == name && item->isVisible()) return item;
        return nullptr;
    }
    void typePath(const QString& path) {
        auto* field = shown("analyzeFolderPath");
        QVERIFY(field);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : path)
            QTest::keyClick(window_, c.toLatin1());
        QCOMPARE(field->property("text").toString(), path);
    }
    /// The root of the scan the chooser started; back to the picker afterwards.
    std::string scannedRoot() {
        [&] { QTRY_VERIFY(!opened("analyzeFolderDialog")); }();
        const std::string root = h_->scanner->roots.empty() ? std::string() : h_->scanner->roots.back();
        h_->vm->cancelScan();
        [&] { QTRY_VERIFY(isShown("analyzeVolumePicker")); }();
        return root;
    }

    void runEveryScreen() {
        auto& vm = *h_->vm;
        // Picker.
        vm.changeDisk();
        QTRY_VERIFY(isShown("analyzeVolumePicker"));
        QTRY_COMPARE(vm.volumeRows().size(), 2);
        snap("picker");
        // Choosing a folder makes the folder chooser and opens it.
        click("analyzePickFolder");
        QTRY_VERIFY(opened("analyzeFolderDialog"));
        QTRY_VERIFY(isShown("analyzeFolderList"));
        snap("folder-chooser");
        click("analyzeFolderCancel");
        QTRY_VERIFY(!opened("analyzeFolderDialog"));
        QVERIFY(isShown("analyzeVolumePicker"));

        // Progress.
        vm.scan(std::string("/home/ada"));
        QTRY_VERIFY(isShown("analyzeScanView"));
        QVERIFY(h_->push({Ev::Started{}}));
        h_->clock->advance(6);
        QVERIFY(h_->push({Ev::Progress{"/home/ada/Projects/engine/build/objects/renderer/shaders/compiled/cache", 0, 0}}));
        QTRY_COMPARE(text("analyzeScanPercent"), QString("20%"));
        QCOMPARE(text("analyzeScanTitle"), QString("Scanning ada"));
        snap("progress");

        // Results: treemap with the hover card.
        tree_ = sampleTree("/home/ada");
        const std::int64_t total = DiskScanner::recomputeSizes(*tree_);
        QVERIFY(h_->push({Ev::Completed{tree_, total, tree_->fileCount(), 8}}));
        QVERIFY(h_->finishScan());
        QTRY_VERIFY(isShown("analyzeResults"));
        QVERIFY(!isShown("analyzePartialBanner"));
        vm.setVisualMode(true);
        auto* grid = qobject_cast<TreemapGridItem*>(shown("analyzeTreemap"));
        QVERIFY(grid);
        QTRY_VERIFY(grid->tileCount() > 0);
        const auto& first = grid->tiles().front();
        grid->pointerMoved(QPointF(first.rect.x + first.rect.width / 2, first.rect.y + first.rect.height / 2));
        QTRY_VERIFY(isShown("analyzeHoverCard"));
        snap("treemap");
        grid->pointerMoved(std::nullopt);
        QTRY_VERIFY(!isShown("analyzeHoverCard"));

        // List.
        vm.setVisualMode(false);
        vm.setColumnMode(false);
        QTRY_VERIFY(isShown("analyzeChildList"));
        QVERIFY(isShown("analyzeColumnPicker"));
        QCOMPARE(shown("analyzeChildRows")->property("count").toInt(), 9);
        vm.drill(QStringLiteral("/home/ada/Videos"));
        QTRY_VERIFY(vm.canGoBack());
        snap("list");

        // Columns with the file summary.
        vm.setColumnMode(true);
        QTRY_VERIFY(isShown("analyzeColumnBrowser"));
        vm.chooseColumnRow(QStringLiteral("/home/ada/Videos/Videos-0.mp4"));
        QTRY_VERIFY(isShown("file_preview"));
        snap("columns");

        // The Trash confirmation; a failing Trash shows its reason in the alert.
        h_->trash->setFailure(AppError::ioFailure("rename"));
        QMetaObject::invokeMethod(page(), "askTrash", Q_ARG(QString, QStringLiteral("/home/ada/Videos/Videos-0.mp4")));
        QTRY_VERIFY(opened("analyzeTrashConfirm"));
        snap("confirm");
        click("analyzeTrashConfirmButton");
        QTRY_VERIFY(!opened("analyzeTrashConfirm"));
        QTRY_VERIFY(opened("analyzeTrashAlert"));
        QVERIFY(!vm.trashError().value_or("").empty());
        vm.setTrashErrorQ(QString());
        QTRY_VERIFY(!opened("analyzeTrashAlert"));
        h_->trash->setFailure(std::nullopt);

        // Duplicates: the sheet opens with the search and stays after it until Done.
        vm.setVisualMode(true);
        vm.startFindingDuplicates();
        QTRY_VERIFY(opened("duplicateFinderSheet"));
        QVERIFY(isShown("duplicateProgress"));
        QVERIFY(isShown("duplicateCancel"));
        auto* videos = vm.nodeAt(QStringLiteral("/home/ada/Videos"));
        DuplicateGroup g{"1:aa", 1'500'000'000, videos->children()[0]->shared(),
                         {videos->children()[1]->shared(), videos->children()[2]->shared()}};
        QVERIFY(h_->pushDuplicates({Dv::Started{40}, Dv::GroupFound{g}}));
        QTRY_VERIFY(isShown("duplicateGroups"));
        QVERIFY(!shown("duplicateCleanUp")->isEnabled()); // cancel first
        QVERIFY(h_->finishDuplicates());
        QTRY_VERIFY(isShown("duplicateDone"));
        QVERIFY(shown("duplicateCleanUp")->isEnabled());
        snap("duplicates");
        click("duplicateDone");
        QTRY_VERIFY(!opened("duplicateFinderSheet"));
        // A search that finds nothing says what it looked for, and where.
        vm.startFindingDuplicates();
        QTRY_VERIFY(opened("duplicateFinderSheet"));
        QCOMPARE(text("duplicateMinimum"), QString("Compares files of 1 MiB (1,048,576 bytes) or more"));
        QVERIFY(h_->pushDuplicates({Dv::Started{0}}));
        QVERIFY(h_->finishDuplicates());
        QTRY_VERIFY(isShown("duplicateNone"));
        QCOMPARE(text("duplicateNoneBody"), QString("No identical files of 1 MiB or more in this folder."));
        snap("duplicates-none");
        click("duplicateDone");
        QTRY_VERIFY(!opened("duplicateFinderSheet"));

        // Partial banner.
        vm.rescan();
        const std::int64_t again = DiskScanner::recomputeSizes(*tree_);
        QVERIFY(
            h_->push({Ev::Started{}, Ev::Partial{"1 directories skipped (permission denied)", again, 1, 1},
                      Ev::Completed{tree_, again, 1, 1}}));
        QVERIFY(h_->finishScan());
        QTRY_VERIFY(isShown("analyzePartialBanner"));
        QTRY_COMPARE(text("analyzePartialReason"), QString("1 folder skipped (permission denied)"));

        // Error, then permission.
        vm.scan(std::string("/media/ada/Backup"));
        QVERIFY(h_->push({Ev::Failed{"The volume went away."}}));
        QTRY_VERIFY(isShown("analyzeErrorView"));
        QCOMPARE(text("analyzeErrorMessage"), QString("The volume went away."));
        snap("error");
        h_->accessGranted = false;
        click("analyzeErrorRetry");
        QTRY_VERIFY(isShown("analyzePermissionView"));
        QCOMPARE(text("analyzePermissionMessage"), QString("Your account cannot read /media/ada/Backup."));
        snap("permission");
        h_->accessGranted = true;
        click("analyzeRecheck");
        QTRY_VERIFY(isShown("analyzeScanView"));
        QCOMPARE(h_->scanner->roots.back(), std::string("/media/ada/Backup"));
        vm.cancelScan();
        QTRY_VERIFY(isShown("analyzeVolumePicker"));

        // The preview window where no desktop previewer answers.
        const std::string note = h_->path("note.txt");
        writeFile(note, 40, 'n');
        vm.quickLook(QString::fromStdString(note));
        QTRY_VERIFY(opened("analyzePreviewWindow"));
        vm.preview()->closeWindow();
        QTRY_VERIFY(!opened("analyzePreviewWindow"));
    }

private slots:
    void initTestCase() {
        app_ = std::make_unique<TestAppModel>(std::vector<std::string>{"/usr/bin/dovrek", "-page", "analyze"});
        RevealService::Backend backend;
        backend.showItems = [this](const QString& uri, std::function<void(bool)> done) {
            revealed_ << uri;
            done(true);
        };
        backend.openFolder = [](const QUrl&) { return true; };
        reveal_ = std::make_unique<RevealService>(backend);
        RevealService::setShared(reveal_.get());

        // The gate judges the sample tree's items as a home's own.
        AnalyzeHarness::Options options;
        options.gateHome = "/home/ada";
        h_ = std::make_unique<AnalyzeHarness>(options);
        VolumeResources fixed;
        fixed.isLocal = true;
        fixed.isReadOnly = false;
        fixed.isRemovable = false;
        fixed.isInternal = true;
        h_->volumes->volumes.set({{"/", fixed}, {"/mnt/backup", fixed}});
        h_->volumes->setStats("/", FileSystemStats{250'000'000, 80'000'000, 60'000'000, 4096});
        h_->volumes->setStats("/mnt/backup", FileSystemStats{500'000'000, 20'000'000, 20'000'000, 4096});
        h_->volumes->setStats("/home/ada", FileSystemStats{250'000'000, 80'000'000, 60'000'000, 4096});
        app_->model->setAnalyzeViewModel(h_->vm.get());
        app_->model->setSystemReduceMotion(true);

        AppearanceController::apply("dark");
        engine_ = std::make_unique<QQmlApplicationEngine>();
        QVERIFY(page_.loadMain(*engine_, QuickPage::Sheets::overlay, false));
        window_ = page_.window;
    }
    void cleanupTestCase() {
        engine_.reset();
        RevealService::setShared(nullptr);
        h_.reset();
        app_.reset();
    }
    void init() { QTest::failOnWarning(test::anyWarningButPlatformNoise()); }

    void everyScreenInDark() {
        AppearanceController::apply("dark");
        runEveryScreen();
    }
    void everyScreenInLight() {
        AppearanceController::apply("light");
        runEveryScreen();
    }

    // A double click by the pointer on a folder in the sidebar opens it, and Back returns to where the
    // user was: the first click of the pair must not take the row away from under the second.
    void sidebarDoubleClickOpensAFolderWithHistory() {
        auto& vm = *h_->vm;
        tree_ = sampleTree("/home/ada");
        vm.scan(std::string("/home/ada"));
        const std::int64_t total = DiskScanner::recomputeSizes(*tree_);
        QVERIFY(h_->push({Ev::Started{}, Ev::Completed{tree_, total, tree_->fileCount(), 8}}));
        QVERIFY(h_->finishScan());
        vm.setVisualMode(false);
        vm.setColumnMode(false);
        vm.drill(QStringLiteral("/home/ada/Videos"));
        QTRY_VERIFY(isShown("analyzeSidebar"));
        const QString target = QStringLiteral("/home/ada/Music");
        QQuickItem* row = nullptr;
        QTRY_VERIFY((row = [&]() -> QQuickItem* {
            auto* list = shown("analyzeSidebar");
            auto* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
            for (auto* item : content ? content->childItems() : QList<QQuickItem*>{})
                if (item->property("path").toString() == target && item->isVisible()) return item;
            return nullptr;
        }()));
        QPointer<QQuickItem> kept(row);
        const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        QTest::mouseDClick(window_, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(vm.currentNodePath(), target);
        QVERIFY(kept); // the row outlived the first click
        QCOMPARE(vm.backStack().back(), std::string("/home/ada/Videos"));
        vm.goBack();
        QCOMPARE(vm.currentNodePath(), QStringLiteral("/home/ada/Videos"));
    }

    // A clean-up that moved nothing (the copies of the sample tree are not on disk) is an error whose alert
    // lists every copy once with the reason it stayed.
    void cleanUpAlertListsEachCopyLeft() {
        auto& vm = *h_->vm;
        QVERIFY(vm.rootNode());
        vm.startFindingDuplicates();
        QTRY_VERIFY(opened("duplicateFinderSheet"));
        auto* videos = vm.nodeAt(QStringLiteral("/home/ada/Videos"));
        DuplicateGroup g{"1:aa", 1'500'000'000, videos->children()[0]->shared(),
                         {videos->children()[1]->shared(), videos->children()[2]->shared()}};
        QVERIFY(h_->pushDuplicates({Dv::Started{40}, Dv::GroupFound{g}}));
        QVERIFY(h_->finishDuplicates());
        QTRY_COMPARE(text("duplicateGroupCount"), QString("1 duplicate group"));
        click("duplicateCleanUp");
        QTRY_VERIFY(opened("analyzeTrashAlert"));
        QTRY_VERIFY(isShown("analyzeTrashProblems"));
        QCOMPARE(text("analyzeTrashAlertTitle"), QString("Something went wrong"));
        QCOMPARE(shown("analyzeTrashProblems")->property("count").toInt(), 2);
        QVERIFY(!isShown("analyzeTrashAlertText"));
        snap("cleanup-alert");
        vm.setTrashErrorQ(QString());
        QTRY_VERIFY(!opened("analyzeTrashAlert"));
    }

    // What the safety gate would refuse is not offered: the scanned folder itself and a file in a protected
    // folder have Move to Trash disabled, with the gate's own reason beside it; a duplicate copy there says
    // why it stays, the reclaimable figure leaves it out, and a group with no copy that may go offers no
    // Clean Up.
    void whatTheGateRefusesIsNotOffered() {
        auto& vm = *h_->vm;
        auto root = FileNode::makeRoot("/home/ada");
        FileNode* keys = folder(root.get(), ".ssh");
        FileNode* secret = file(keys, "id_ed25519.bak", 2'000'000);
        FileNode* secretCopy = file(keys, "id_ed25519.old", 2'000'000);
        FileNode* videos = folder(root.get(), "Videos");
        FileNode* clip = file(videos, "clip.mp4", 2'000'000);
        FileNode* copy = file(videos, "clip copy.mp4", 2'000'000);
        QVERIFY(h_->scanTo(root));
        const PathSafetyValidator gate("/home/ada", SafetyScope::clean, h_->store);
        const auto reasonOf = [&](const FileNode* node) {
            const SafetyVerdict verdict = gate.evaluate(node->path());
            return verdict.allow ? QString() : QString::fromStdString(label(verdict.reason.value()));
        };
        QVERIFY(!reasonOf(root.get()).isEmpty());
        QVERIFY(!reasonOf(secret).isEmpty());
        QVERIFY(reasonOf(clip).isEmpty());

        // The node menu: the scanned folder and the protected file, then a file of the home's own.
        auto* menu = popup("analyzeChildMenu");
        QVERIFY(menu);
        for (const FileNode* node : std::initializer_list<const FileNode*>{root.get(), secret, clip}) {
            QMetaObject::invokeMethod(menu, "popupFor", Q_ARG(QString, QString::fromStdString(node->path())));
            QTRY_VERIFY(opened("analyzeChildMenu"));
            QCOMPARE(vm.trashRefusal(QString::fromStdString(node->path())), reasonOf(node));
            const bool refused = !reasonOf(node).isEmpty();
            QTRY_VERIFY(shown("analyzeMenuTrash"));
            QCOMPARE(shown("analyzeMenuTrash")->isEnabled(), !refused);
            QCOMPARE(isShown("analyzeMenuTrashRefusal"), refused);
            if (refused) QCOMPARE(text("analyzeMenuTrashRefusal"), reasonOf(node));
            QMetaObject::invokeMethod(menu, "close");
            QTRY_VERIFY(!opened("analyzeChildMenu"));
        }

        // The file summary of the column browser.
        vm.setVisualMode(false);
        vm.setColumnMode(true);
        for (const FileNode* node : {secret, clip}) {
            vm.chooseColumnRow(QString::fromStdString(node->path()));
            QTRY_VERIFY(isShown("analyzeSummaryTrash"));
            const bool refused = node == secret;
            QTRY_COMPARE(shown("analyzeSummaryTrash")->isEnabled(), !refused);
            QCOMPARE(isShown("analyzeSummaryTrashRefusal"), refused);
            if (refused) QCOMPARE(text("analyzeSummaryTrashRefusal"), reasonOf(secret));
        }
        vm.setColumnMode(false);
        vm.setVisualMode(true);

        // Duplicates: a copy in the protected folder stays out of the figure and of Clean Up.
        vm.startFindingDuplicates();
        QTRY_VERIFY(opened("duplicateFinderSheet"));
        const DuplicateGroup mixed{"1:aa", 2'000'000, clip->shared(), {copy->shared(), secretCopy->shared()}};
        const DuplicateGroup locked{"1:bb", 2'000'000, secret->shared(), {secretCopy->shared()}};
        QVERIFY(h_->pushDuplicates({Dv::Started{4}, Dv::GroupFound{mixed}, Dv::Completed{{mixed}, 4, 0}}));
        QVERIFY(h_->finishDuplicates());
        QTRY_VERIFY(isShown("duplicateGroups"));
        QCOMPARE(text("duplicateSummary"), QString("1 duplicate group · 2 MB reclaimable"));
        QVERIFY(shown("duplicateCleanUp")->isEnabled());
        const auto row = vm.duplicateGroupList()->index(0);
        QCOMPARE(row.data(DuplicateGroupListModel::DuplicateRefusalsRole).toStringList(),
                 QStringList({QString(), reasonOf(secretCopy)}));
        QTRY_VERIFY(isShown("duplicateCopyRefusal"));
        QCOMPARE(text("duplicateCopyRefusal"), reasonOf(secretCopy));
        click("duplicateDone");
        QTRY_VERIFY(!opened("duplicateFinderSheet"));

        vm.startFindingDuplicates();
        QTRY_VERIFY(opened("duplicateFinderSheet"));
        QVERIFY(h_->pushDuplicates({Dv::Started{2}, Dv::Completed{{locked}, 2, 0}}));
        QVERIFY(h_->finishDuplicates());
        QTRY_VERIFY(isShown("duplicateGroups"));
        QCOMPARE(text("duplicateSummary"), QString("1 duplicate group · 0 KB reclaimable"));
        QVERIFY(!vm.duplicatesCleanable());
        QVERIFY(!shown("duplicateCleanUp")->isEnabled());
        // Asked anyway, Clean Up moves and journals nothing.
        const auto before = h_->records().size();
        vm.cleanUpDuplicates();
        QVERIFY(!vm.cleaningDuplicates());
        QCOMPARE(h_->records().size(), before);
        click("duplicateDone");
        QTRY_VERIFY(!opened("duplicateFinderSheet"));
    }

    // A name with a line break is listed whole, the break written out, and so is its path in the node's
    // summary; the path the page acts on stays the name itself.
    void namesShowTheirControlCharacters() {
        auto& vm = *h_->vm;
        auto root = FileNode::makeRoot("/home/ada");
        FileNode* odd = file(root.get(), "new\nline", 3'000'000);
        file(root.get(), "plain.txt", 1'000'000);
        QVERIFY(h_->scanTo(root));
        vm.setVisualMode(false);
        vm.setColumnMode(false);
        QTRY_VERIFY(isShown("analyzeChildList"));
        const auto names = [&] {
            QStringList out;
            for (const QQuickItem* name : shownItems(shown("analyzeChildList"), QStringLiteral("childRowName")))
                out << name->property("text").toString();
            return out;
        };
        QTRY_VERIFY2(names().contains(QStringLiteral("new\\nline")), qPrintable(names().join(u'|')));
        const QVariantMap info = vm.nodeInfo(QString::fromStdString(odd->path()));
        QCOMPARE(info.value("name").toString(), QStringLiteral("new\\nline"));
        QCOMPARE(info.value("pathText").toString(), QStringLiteral("/home/ada/new\\nline"));
        QCOMPARE(info.value("path").toString(), QStringLiteral("/home/ada/new\nline"));
        vm.setVisualMode(true);
    }

    // The folder chooser scans the folder its path field names, typed or chosen, and never a row that only
    // happens to be highlighted; Open works while the field has the focus, and so does Return.
    void folderChooserScansThePathItsFieldNames() {
        const QDir home(h_->home.path());
        for (const char* d : {"alpha", "beta/inner"})
            QVERIFY(home.mkpath(d));
        const auto at = [&](const char* relative) { return home.filePath(relative).toStdString(); };

        // Opened and closed at once: the folder listed, not its first row.
        openFolderChooser();
        QTRY_VERIFY(folderRow("alpha"));
        QCOMPARE(shown("analyzeFolderList")->property("currentIndex").toInt(), -1);
        QCOMPARE(text("analyzeFolderPath"), h_->home.path());
        click("analyzeFolderOpen");
        QCOMPARE(scannedRoot(), h_->home.path().toStdString());

        // A row chosen by a click puts its path in the field, and Open scans it.
        openFolderChooser();
        QTRY_VERIFY(folderRow("beta"));
        page_.mouseClick(folderRow("beta"));
        QTRY_COMPARE(text("analyzeFolderPath"), QString::fromStdString(at("beta")));
        click("analyzeFolderOpen");
        QCOMPARE(scannedRoot(), at("beta"));

        // With a row highlighted, a typed path wins: Return in the field, and a click on Open while the
        // field keeps the focus.
        openFolderChooser();
        QTRY_VERIFY(folderRow("alpha"));
        page_.mouseClick(folderRow("alpha"));
        QTRY_COMPARE(shown("analyzeFolderList")->property("currentIndex").toInt(), 0);
        typePath("~/beta/inner/");
        QTest::keyClick(window_, Qt::Key_Return);
        QCOMPARE(scannedRoot(), at("beta/inner"));

        openFolderChooser();
        QTRY_VERIFY(folderRow("alpha"));
        page_.mouseClick(folderRow("alpha"));
        typePath(QString::fromStdString(at("beta")));
        QVERIFY(shown("analyzeFolderPath")->hasActiveFocus());
        page_.mouseClick(shown("analyzeFolderOpen"));
        QCOMPARE(scannedRoot(), at("beta"));

        // A double click opens a row's folder: the field names it, and a relative path is read inside it.
        openFolderChooser();
        QTRY_VERIFY(folderRow("beta"));
        QTest::mouseDClick(window_, Qt::LeftButton, {},
                           folderRow("beta")->mapToScene(QPointF(20, 10)).toPoint());
        QTRY_COMPARE(text("analyzeFolderPath"), QString::fromStdString(at("beta")));
        QTRY_VERIFY(folderRow("inner"));
        typePath("inner");
        QTest::keyClick(window_, Qt::Key_Return);
        QCOMPARE(scannedRoot(), at("beta/inner"));

        // A path that names no folder says so and keeps the chooser open; nothing is scanned.
        const auto scans = h_->scanner->roots.size();
        openFolderChooser();
        typePath(QString::fromStdString(at("nowhere")));
        QTest::keyClick(window_, Qt::Key_Return);
        QTRY_VERIFY(isShown("analyzeFolderError"));
        QCOMPARE(text("analyzeFolderError"), QString("There is no folder at this path."));
        QVERIFY(opened("analyzeFolderDialog"));
        QCOMPARE(h_->scanner->roots.size(), scans);
        click("analyzeFolderCancel");
        QTRY_VERIFY(!opened("analyzeFolderDialog"));
    }

    // The list of a busy folder stays as it is while the user scrolls it: it is read again only when the
    // chooser shows another folder.
    void folderChooserListStaysPutWhileTheFolderChanges() {
        const QDir home(h_->home.path());
        for (int i = 0; i < 300; ++i)
            QVERIFY(home.mkpath(QStringLiteral("busy/f%1").arg(i, 3, 10, QChar('0'))));
        openFolderChooser();
        QTRY_VERIFY(folderRow("busy"));
        QTest::mouseDClick(window_, Qt::LeftButton, {},
                           folderRow("busy")->mapToScene(QPointF(20, 10)).toPoint());
        auto* list = shown("analyzeFolderList");
        QTRY_COMPARE(list->property("count").toInt(), 300);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 150),
                                  Q_ARG(int, 1 /* Beginning */));
        const qreal y = list->property("contentY").toReal();
        QVERIFY(y > 0);
        QTRY_VERIFY(folderRow("f150"));

        // Folders come and go in it while it is shown.
        for (int i = 0; i < 10; ++i)
            QVERIFY(home.rmdir(QStringLiteral("busy/f%1").arg(i, 3, 10, QChar('0'))));
        QVERIFY(home.mkpath("busy/a-new-one"));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(list->property("count").toInt(), 300);
        QCOMPARE(list->property("contentY").toReal(), y);
        QVERIFY(folderRow("f150"));

        // Another folder and back: read again.
        click("analyzeFolderUp");
        QTRY_VERIFY(folderRow("busy"));
        QTest::mouseDClick(window_, Qt::LeftButton, {},
                           folderRow("busy")->mapToScene(QPointF(20, 10)).toPoint());
        QTRY_COMPARE(list->property("count").toInt(), 291);
        click("analyzeFolderCancel");
        QTRY_VERIFY(!opened("analyzeFolderDialog"));
    }

    // The page's own preview: Escape ends it as Close does, and a file whose bytes are not text, even one
    // named as text, says there is no preview of it instead of showing its bytes as characters.
    void previewEndsOnEscapeAndShowsNoBinary() {
        auto& vm = *h_->vm;
        const std::string binary = h_->path("archive.txt");
        {
            QFile out(QString::fromStdString(binary));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray("PK\x03\x04\x14\0\0\0", 8) + QByteArray(200, '\xe9'));
        }
        vm.quickLook(QString::fromStdString(binary));
        QTRY_VERIFY(opened("analyzePreviewWindow"));
        QCOMPARE(vm.preview()->kind(), QString("none"));
        QTRY_VERIFY(isShown("noPreviewText"));
        QCOMPARE(text("noPreviewText"), QString("There is no preview for this file."));
        QTest::keyClick(window_, Qt::Key_Escape);
        QTRY_VERIFY(!opened("analyzePreviewWindow"));
        QVERIFY(!vm.preview()->windowOpen());

        const std::string note = h_->path("note.txt");
        writeFile(note, 40, 'n');
        vm.quickLook(QString::fromStdString(note));
        QTRY_VERIFY(opened("analyzePreviewWindow"));
        QCOMPARE(vm.preview()->kind(), QString("text"));
        QTest::keyClick(window_, Qt::Key_Escape);
        QTRY_VERIFY(!opened("analyzePreviewWindow"));
    }

    void binaryBytes_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("binary");
        QTest::newRow("plain text") << QByteArray("hello\nworld\n") << true << false;
        QTest::newRow("empty") << QByteArray() << true << false;
        QTest::newRow("UTF-8 text") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e") << true << false;
        QTest::newRow("a NUL byte") << QByteArray("abc\0def", 7) << true << true;
        QTest::newRow("Latin-1 bytes") << QByteArray("caf\xe9 cr\xe8me") << true << true;
        QTest::newRow("character cut by the probe") << QByteArray("text \xe6\x97") << false << false;
        QTest::newRow("character cut at the file's end") << QByteArray("text \xe6\x97") << true << true;
        QTest::newRow("invalid before the cut") << QByteArray("\xff\xfe text \xe6") << false << true;
        QTest::newRow("a byte never in UTF-8 at the probe's end") << QByteArray("text \xff") << false << true;
        QTest::newRow("a stray continuation byte at the probe's end") << QByteArray("text \x97") << false << true;
    }
    void binaryBytes() {
        QFETCH(QByteArray, head);
        QFETCH(bool, whole);
        QFETCH(bool, binary);
        QCOMPARE(FilePreview::isBinary(head, whole), binary);
    }

    // Every control of the page has a name a screen reader can say: the volume rows, and on the results
    // the way back, forward and to the top, and the list and column switches.
    void everyControlHasAName() {
        activateAccessibility();
        auto& vm = *h_->vm;
        vm.changeDisk();
        QTRY_VERIFY(isShown("analyzeVolumePicker"));
        QTRY_COMPARE(vm.volumeRows().size(), 2);
        QVERIFY2(unnamedControls(page()).isEmpty(), qPrintable(unnamedControls(page()).join("; ")));

        tree_ = sampleTree("/home/ada");
        vm.scan(std::string("/home/ada"));
        const std::int64_t total = DiskScanner::recomputeSizes(*tree_);
        QVERIFY(h_->push({Ev::Started{}, Ev::Completed{tree_, total, tree_->fileCount(), 8}}));
        QVERIFY(h_->finishScan());
        vm.setVisualMode(false);
        vm.setColumnMode(false);
        vm.drill(QStringLiteral("/home/ada/Videos"));
        QTRY_VERIFY(isShown("analyzeBreadcrumbBar"));
        for (const char* name : {"analyzeBack", "analyzeForward", "analyzeHome"})
            QVERIFY2(isShown(name), name);
        QVERIFY2(unnamedControls(page()).isEmpty(), qPrintable(unnamedControls(page()).join("; ")));
        auto* back = shown("analyzeBack");
        QCOMPARE(QAccessible::queryAccessibleInterface(back)->text(QAccessible::Name), QString("Back"));
    }
};

QTEST_MAIN(AnalyzePageTest)
#include "tst_AnalyzePage.moc"
