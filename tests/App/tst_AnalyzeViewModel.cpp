// The analyze page's view model driven by a scripted scanner and finder on a manual clock (the scan's
// states, progress and activity, navigation, retry, the duplicate search's lifecycle), and through the
// real scanner and finder on a fixture tree in a temporary home (removal and Clean Up, with changed files).

#include "AnalyzeTestSupport.h"
#include "Core/SettingsKeys.h"
#include "EnglishStore.h"

#include "App/Analyze/AnalyzeNodeListModel.h"
#include "App/Analyze/DuplicateGroupListModel.h"
#include "Cleaning/CleanModels.h"
#include "Core/L10n.h"
#include "Platform/WalkFileSystem.h"
#include "Platform/linux/LinuxPlatform.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <sys/time.h>

using namespace nerul;
using namespace nerul::test;
using Kind = AnalyzeViewModel::ScanState::Kind;
namespace Ev = DiskScanEvents;
namespace Dv = DuplicateFindEvents;

namespace {

/// /r with folders A (holding B and a file) and C, sizes made up.
struct SmallTree {
    // The members are initialised in the order they are declared, so root must stay first: the
    // nodes below are created inside it. The raw pointers belong to the tree that root holds and
    // must not be used after it is gone.
    FileNodePtr root = FileNode::makeRoot("/r");
    FileNode* a = folder(root.get(), "A");
    FileNode* b = folder(a, "B");
    FileNode* c = folder(root.get(), "C");
    // A adds up to 2,500,000 bytes (2,000,000 here and 500,000 in B) and C to 3,000,000, so the
    // largest-first lists in the tests put C before A, and big.bin before B.
    FileNode* big = file(a, "big.bin", 2'000'000);
    SmallTree() {
        file(b, "x.bin", 500'000);
        file(c, "y.bin", 3'000'000);
    }
};

// Turns nodes into their paths in the same order, so that a failed comparison shows readable paths
// and the order of a list is checked along with its contents.
std::vector<std::string> paths(const std::vector<FileNode*>& nodes) {
    std::vector<std::string> out;
    for (auto* n : nodes)
        out.push_back(n->path());
    return out;
}

// Sets the access and modification times to the same whole second and leaves the content and size
// alone, so the time is the only thing a later check can notice.
void setMTime(const std::string& path, long seconds) {
    timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(path.c_str(), times);
}

/// What the duplicate finder records of a copy as it reads it.
HashedIdentity hashed(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The modification time becomes one nanosecond count: 2 s and 5 ns give 2,000,000,005. The
    // seconds are widened to 64 bits before they are multiplied. A test must call this before it
    // touches the file, since it stands for the state at the time of hashing.
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

} // namespace

// Each private slot is one test run by QtTest and builds its own AnalyzeHarness, so no model state
// passes from one test to the next. The language member lives as long as the test object because
// many checks compare whole English texts.
class AnalyzeViewModelTest : public QObject {
    Q_OBJECT
    test::EnglishStore language_;

private slots:
    void launchArgumentsChooseTheTreemap() {
        struct Case {
            std::vector<std::string> args;
            bool visual;
        };
        // The switch counts wherever it stands among the arguments, but only as a whole word:
        // "-noviz2" starts with it and still leaves the treemap on. Column mode is on in all three
        // cases.
        const Case cases[] = {{{"/usr/bin/dovrek"}, true},
                              {{"/usr/bin/dovrek", "-a", "-noviz", "x"}, false},
                              {{"/usr/bin/dovrek", "-noviz2"}, true}};
        for (const auto& c : cases) {
            AnalyzeHarness h({c.args, {}, {}});
            QCOMPARE(h.vm->visualMode(), c.visual);
            QVERIFY(h.vm->columnMode());
        }
    }

    // Follows one scripted scan from start to journal. Progress comes from two sources, a small
    // step for each tick of the clock and a share worked out when an event arrives, and the
    // figures below are chosen so that each source can be told from the other.
    void scanProgressesAndCompletesWithJournal() {
        AnalyzeHarness h;
        auto& vm = *h.vm;
        // The two paths get different figures so that the checks can tell which one was used: the
        // free space expected at the end can only come from the entry for /r.
        h.volumes->setStats("/", FileSystemStats{1000, 0, 0, 4096});
        h.volumes->setStats("/r", FileSystemStats{1000, 500, 250, 4096});
        // The journal's times are compared in whole seconds, so the fraction of the starting time
        // is dropped here as well.
        const double startedAt = std::floor(secondsSince1970(h.clock->now()));
        vm.scan(std::string("/r"));
        QCOMPARE(vm.state().kind, Kind::scanning);
        QCOMPARE(vm.volumeName(), std::string("r"));
        QCOMPARE(vm.screen(), QString("progress"));
        QCOMPARE(h.running(), 1);

        QVERIFY(h.push({Ev::Started{}}));
        // 1000 blocks of 4096 bytes make 4,096,000, not the 2,048,000 that the 500 used blocks of
        // /r would give.
        QCOMPARE(vm.estimatedTotalBytes(), std::int64_t(4'096'000));
        // Twelve half-second ticks with no event in between add 0.012 each, which makes 12 × 0.012
        // = 0.144. Advancing in single ticks keeps the ticker's steps apart from the event's jump
        // that follows.
        for (int i = 0; i < 12; ++i)
            h.clock->advance(0.5);
        QVERIFY(std::abs(vm.scanProgress() - 0.144) < 1e-9);
        // 6 s after the start the time share is 0.2; a smaller byte share changes nothing.
        QVERIFY(h.push({Ev::Progress{"/r/A", 0, 3}}));
        // The event lifts the value from 0.144 to the time share, 6 / 30 = 0.2. The tolerance is
        // there because the value is a sum of fractions that have no exact binary form.
        QVERIFY(std::abs(vm.scanProgress() - 0.2) < 1e-9);
        QCOMPARE(vm.currentScanPath(), std::string("/r/A"));
        // The activity shown for the page carries the very value the model shows, so an exact
        // comparison is right here.
        QCOMPARE(h.activity.progress().at(Page::analyze), vm.scanProgress());
        h.clock->advance(0.5); // the ticker adds its step
        // 0.2 + 0.012 = 0.212: the ticker goes on from the value the event set, not from its own
        // earlier sum.
        QVERIFY(std::abs(vm.scanProgress() - 0.212) < 1e-9);
        QVERIFY(h.push({Ev::Progress{"/r/B", 1, 3}})); // 6.5 s: the time share is larger again
        // 6.5 / 30 is about 0.2167, just above the 0.212 reached by ticking, so the share wins
        // once more.
        QVERIFY(std::abs(vm.scanProgress() - 6.5 / 30) < 1e-9);

        SmallTree t;
        // The file sizes are summed up into the folders before the tree is handed over, and the
        // returned total is the one that both events carry and the journal must repeat.
        const std::int64_t total = DiskScanner::recomputeSizes(*t.root);
        // The note is shown in the plural form its count takes.
        QVERIFY(h.push({Ev::Partial{"1 directories skipped (permission denied)", total, 4, 1},
                        Ev::Completed{t.root, total, 4, 3}}));
        // Completed arrives after Partial in the same batch and must not turn the state into plain
        // results, or the note about the skipped folder would be lost. The screen is the results
        // screen all the same.
        QCOMPARE(vm.state().kind, Kind::partial);
        QCOMPARE(vm.stateMessage(), QString("1 folder skipped (permission denied)"));
        QCOMPARE(vm.screen(), QString("results"));
        QCOMPARE(vm.scanProgress(), 1.0);
        QCOMPARE(vm.totalBytes(), total);
        // The third figure of the statistics for /r counts, 250 blocks, not the 500 in the second
        // one.
        QCOMPARE(vm.freeBytes(), std::int64_t(250 * 4096));
        QCOMPARE(vm.currentNode(), t.root.get());
        // The activity and the pending timers are checked only once the event stream has ended,
        // which is what finishScan waits for.
        QVERIFY(h.finishScan());
        QCOMPARE(h.running(), 0);
        // The ticker stopped with the scan.
        QCOMPARE(h.clock->pending(), 0);

        const auto records = h.records();
        // The whole scan leaves a single record, although two events, Partial and Completed,
        // reported its outcome.
        QCOMPARE(records.size(), std::size_t(1));
        QCOMPARE(records[0].summary, std::string("analyze-scan: /r"));
        // A scan of its own kind, from when it was started to when it completed (6.5 s on the clock).
        QVERIFY(records[0].type == OperationType::scan);
        QCOMPARE(secondsSince1970(records[0].startTime), startedAt);
        // The scan completed 6.5 s after it began; in whole seconds that is startedAt + 6, as the
        // half second is dropped.
        QCOMPARE(secondsSince1970(records[0].endTime), startedAt + 6);
        QCOMPARE(records[0].targetCount, std::int64_t(4));
        QCOMPARE(records[0].totalBytes, total);
    }

    // Sets two ways of leaving a running scan side by side: cancelling keeps the tree of the scan
    // before it, while changing the disk drops that tree too. Both must end the activity.
    void cancelAndChangeDiskDropTheRestOfTheScan() {
        AnalyzeHarness h;
        auto& vm = *h.vm;
        // A finished scan comes first, so that there is a previous tree for the cancelled one to
        // leave in place.
        SmallTree old;
        QVERIFY(h.scanTo(old.root));

        vm.scan(std::string("/r"));
        QVERIFY(h.push({Ev::Started{}}));
        // The script is held on to before the cancel, since it is needed afterwards to send an
        // event down the abandoned stream.
        auto script = h.scanner->scripts.last();
        vm.cancelScan();
        QCOMPARE(vm.state().kind, Kind::cancelled);
        QCOMPARE(vm.screen(), QString("picker"));
        QCOMPARE(vm.scanProgress(), 0.0);
        QCOMPARE(h.running(), 0);
        // The stop is waited for, not checked at once, because it may reach the script after
        // cancelScan has returned.
        QVERIFY(QTest::qWaitFor([&] { return script->isStopped(); }, 5000));
        // A completion still in the stream is ignored; the previous tree stays.
        SmallTree late;
        script->push(DiskScanEvent{Ev::Completed{late.root, 1, 1, 1}});
        // Runs the event loop once, so that a late event already queued would have its effect
        // before the checks. Without it they could pass simply because nothing had been delivered
        // yet.
        QTest::qWait(0);
        QCOMPARE(vm.rootNode(), old.root);
        QCOMPARE(vm.state().kind, Kind::cancelled);

        vm.scan(std::string("/r"));
        vm.changeDisk();
        QCOMPARE(vm.state().kind, Kind::idle);
        // The tree from the first scan survived the cancel above, so it is changeDisk that clears
        // it here, together with the current node that pointed into it.
        QVERIFY(!vm.rootNode());
        QCOMPARE(vm.currentNode(), nullptr);
        QCOMPARE(h.running(), 0);
    }

    void retryAndCheckAgainScanTheRootThatFailed() {
        AnalyzeHarness h;
        auto& vm = *h.vm;
        vm.scan(std::string("/media/u/Photos"));
        QVERIFY(h.push({Ev::Failed{"Disk went away"}}));
        QCOMPARE(vm.state().kind, Kind::failed);
        QCOMPARE(vm.screen(), QString("error"));
        QCOMPARE(vm.stateMessage(), QString("Disk went away"));
        // No path is given: the model must remember the root that failed, even though that scan
        // produced no tree to take it from.
        vm.retryScan();
        QCOMPARE(h.scanner->roots.back(), std::string("/media/u/Photos"));
        QCOMPARE(vm.state().kind, Kind::scanning);
        // The error view's Cancel ends in the picker's idle state, not cancelled.
        vm.cancelToIdle();
        QCOMPARE(vm.state().kind, Kind::idle);
        // The retried scan was still running, so cancelToIdle has to end its activity as well as
        // reset the state.
        QCOMPARE(h.running(), 0);
    }

    void permissionProbe() {
        {
            // The real probe opens the root itself: a readable folder and a missing one (the scanner's to
            // report) both scan.
            AnalyzeHarness h({{}, {}, {}, true});
            h.vm->scan(std::string("/r"));
            QCOMPARE(h.vm->state().kind, Kind::scanning);
            // The second scan starts while the first is still in the scanning state. Two recorded
            // roots show that both got past the probe and reached the scanner.
            h.vm->scan(h.home.path().toStdString());
            QCOMPARE(h.vm->state().kind, Kind::scanning);
            QCOMPARE(h.scanner->roots.size(), std::size_t(2));
        }
        // From here on the probe's answer comes from accessGranted, so a refusal can be played
        // without depending on the rights of the account that runs the test.
        AnalyzeHarness h;
        SmallTree t;
        QVERIFY(h.scanTo(t.root));
        h.accessGranted = false;
        h.vm->scan(std::string("/media/u/Photos"));
        QCOMPARE(h.vm->state().kind, Kind::permissionDenied);
        QCOMPARE(h.vm->screen(), QString("permission"));
        // The refusal names the folder it could not read.
        QCOMPARE(h.vm->stateMessage(), QString("Your account cannot read /media/u/Photos."));
        // A refused scan must leave no activity behind, since no event will ever come to end it.
        QCOMPARE(h.running(), 0);
        QCOMPARE(h.vm->rootNode(), t.root); // the previous tree stays
        // The name already follows the refused folder although the tree on hand is still that of
        // /r, so the two can differ in this state.
        QCOMPARE(h.vm->volumeName(), std::string("Photos"));
        // Check Again probes again and scans the refused root.
        h.accessGranted = true;
        // As after a failure, the retry takes the remembered root: the refused folder, not the /r
        // whose tree is still loaded.
        h.vm->retryScan();
        QCOMPARE(h.scanner->roots.back(), std::string("/media/u/Photos"));
    }

    // Walks one model through a long chain of moves, where each block starts from the place and
    // the history the block before it left. Adding or removing a move changes what the later
    // checks see.
    void navigationHistory() {
        AnalyzeHarness h;
        auto& vm = *h.vm;
        SmallTree t;
        QVERIFY(h.scanTo(t.root));
        QSignalSpy nav(&vm, &AnalyzeViewModel::navigationChanged);
        // The five moves run /r, A, B, back to A, back to /r, forward to A. That leaves /r behind
        // the user and /r/A/B ahead, and at least one signal for each move.
        vm.drill(t.a);
        vm.drill(t.b);
        vm.goBack();
        vm.goBack();
        vm.goForward();
        QCOMPARE(vm.currentNode(), t.a);
        QCOMPARE(vm.backStack(), std::vector<std::string>{"/r"});
        QCOMPARE(vm.forwardStack(), std::vector<std::string>{"/r/A/B"});
        QVERIFY(nav.count() >= 5);
        // A new place empties the forward history.
        vm.drill(t.b);
        QVERIFY(vm.forwardStack().empty());

        // The first call leaves B for the root and the second leaves the root for itself, so /r
        // ends on top of the back history and the goBack below lands on the root again.
        vm.goToRoot();
        vm.goToRoot(); // at the root: pushes the root itself
        QCOMPARE(vm.backStack().back(), std::string("/r"));
        vm.goBack();
        QCOMPARE(vm.currentNode(), t.root.get());

        // Neither going to the folder already shown nor to a path outside the tree may add an
        // entry, so the whole history is compared and not just its length.
        const auto back = vm.backStack();
        vm.navigateTo("/r");        // the current folder
        vm.navigateTo("/r/nowhere"); // not in the tree
        QCOMPARE(vm.backStack(), back);
        vm.navigateTo("/r/A/B");
        QCOMPARE(vm.currentNode(), t.b);

        // The crumbs run from the root down; only the last is current.
        const auto crumbs = vm.crumbs();
        // B lies two levels below the root, so there are three crumbs: r, A and B.
        QCOMPARE(crumbs.size(), 3);
        QCOMPARE(crumbs[0].toMap()["name"].toString(), QString("r"));
        QVERIFY(crumbs[2].toMap()["isLast"].toBool());
        QVERIFY(!vm.homeIsCurrent());

        // Siblings are the parent's children, largest first; the sidebar click sets the node directly.
        vm.navigateTo("/r/A");
        // C with 3,000,000 bytes comes before A with 2,500,000. The current folder is listed among
        // its own siblings.
        QCOMPARE(paths(vm.siblings()), (std::vector<std::string>{"/r/C", "/r/A"}));
        // The depth of the history before the sidebar clicks; the checks below are relative to it,
        // as its exact value depends on all the moves above.
        const auto depth = vm.backStack().size();
        QSignalSpy sidebarResets(vm.sidebar(), &QAbstractItemModel::modelReset);
        vm.selectCurrent("/r/C");
        QCOMPARE(vm.currentNode(), t.c);
        QCOMPARE(vm.backStack().size(), depth);
        // The same siblings: the sidebar keeps its rows (a double click's row outlives its first click).
        QCOMPARE(sidebarResets.count(), 0);
        // With no reset, the highlight has to move on its own: the mark changes while the rows
        // stay.
        QCOMPARE(vm.sidebar()->markedPath(), std::string("/r/C"));
        // The double click opens the folder with a history entry for where the user was before it.
        vm.openSidebarRow("/r/C");
        QCOMPARE(vm.currentNode(), t.c);
        QCOMPARE(vm.backStack().size(), depth + 1);
        // The entry is /r/A, where the user was before the single click moved on to C. An entry
        // for /r/C would make Back appear to do nothing.
        QCOMPARE(vm.backStack().back(), std::string("/r/A"));
        QVERIFY(vm.forwardStack().empty());
        // On the folder that was current already it adds nothing; a file is never opened.
        vm.selectCurrent("/r/C");
        // C was already current before this click, so there is no earlier place to remember and
        // the history stays at depth + 1.
        vm.openSidebarRow("/r/C");
        vm.openSidebarRow("/r/A/big.bin");
        QCOMPARE(vm.backStack().size(), depth + 1);
        QCOMPARE(vm.currentNode(), t.c);
        vm.goBack();
        QCOMPARE(vm.currentNode(), t.a);
        // A sidebar click first moves away from A without an entry; going to the root must work
        // from there too.
        vm.selectCurrent("/r/C");
        vm.goToRoot();
        // The root has no parent, so it is its own only sibling and counts as 100 percent instead
        // of being divided by a size that does not exist.
        QCOMPARE(paths(vm.siblings()), std::vector<std::string>{"/r"});
        QCOMPARE(vm.percentOfParent(*t.root), 100.0);

        // The child list holds the current folder's children in size order.
        vm.navigateTo("/r/A");
        QCOMPARE(vm.childList()->count(), 2);
        QCOMPARE(vm.childList()->index(0).data(AnalyzeNodeListModel::PathRole).toString(), QString("/r/A/big.bin"));
        // A selected child belongs to the folder being shown, so it must be gone after goBack,
        // when another folder's children are listed.
        vm.selectChild("/r/A/B");
        QCOMPARE(vm.selectedChildIDQ(), QString("/r/A/B"));
        vm.goBack();
        QVERIFY(!vm.selectedChildID());
    }

    // The columns follow the chain of open folders from the root. Choosing a folder cuts the chain
    // at its parent and appends it; choosing a file adds no column but marks its row and fills the
    // summary.
    void columnBrowserChainAndSummary() {
        AnalyzeHarness h;
        auto& vm = *h.vm;
        SmallTree t;
        QVERIFY(h.scanTo(t.root));
        vm.navigateTo("/r/A/B");
        // One column for each folder on the way: /r, /r/A and /r/A/B.
        QCOMPARE(vm.columns().size(), 3);
        // Choosing a folder in the first column leaves two columns.
        vm.chooseColumnRow("/r/C");
        // The columns for A and B both go, and the one for C takes their place beside the root's.
        QCOMPARE(vm.columns().size(), 2);
        vm.chooseColumnRow("/r/C/y.bin");
        QCOMPARE(vm.leafInfo()["kindText"].toString(), QString("BIN File"));
        QCOMPARE(vm.selectedChildIDQ(), QString("/r/C/y.bin"));
        QCOMPARE(vm.columns().size(), 2);
        // The columns reach QML as variants that hold QObject pointers, so the model has to be
        // cast back before its C++ methods can be used.
        auto* last = qobject_cast<AnalyzeNodeListModel*>(vm.columns().back().value<QObject*>());
        QCOMPARE(last->markedPath(), std::string("/r/C/y.bin"));
        // Choosing the open folder again keeps the columns and closes the summary.
        vm.chooseColumnRow("/r/C");
        QVERIFY(vm.leafInfo().isEmpty());
        QCOMPARE(vm.columns().size(), 2);
    }

    // Runs the real scanner on real files, as the grouping of small files and the item counts
    // depend on what it builds. The folder's figures appear in several places, and the test
    // insists they agree before and after each removal.
    void smallFilesRowAddsUpInEveryViewAndAfterRemovals() {
        AnalyzeHarness h(
            {{},
             AnalyzeViewModel::Scanner::of(std::make_shared<DiskScanner>(DiskScanner::Environment{
                 LinuxPlatform::walkFileSystem(), "/nonexistent-home", Clock::system(), 2})),
             {}});
        auto& vm = *h.vm;
        const std::string data = h.path("data");
        QDir().mkpath(QString::fromStdString(data + "/pics/sub"));
        // The pictures are 20, 30, 40, 50 and 60 KiB, 200 KiB together. They end up in one summary
        // row, while big.jpg at 300 KiB keeps a row of its own.
        for (int i = 0; i < 5; ++i)
            writeFile(data + "/pics/p" + std::to_string(i) + ".png", (20 + 10 * i) * 1024);
        writeFile(data + "/pics/big.jpg", 300 * 1024);
        writeFile(data + "/pics/sub/f.txt", 10 * 1024);
        // With the 10 KiB text file this makes sub 410 KiB, so it sorts before big.jpg.
        writeFile(data + "/pics/sub/huge.bin", 400 * 1024);
        writeFile(data + "/top.txt", 5 * 1024);
        vm.scan(data);
        // The wait runs the event loop, which the model needs to receive the scan's events; it
        // gives up after 10 s.
        QVERIFY(QTest::qWaitFor([&] { return vm.state().kind == Kind::results; }, 10000));
        const QString pics = QString::fromStdString(data + "/pics");
        vm.navigateTo(pics);
        // This local variable hides the helper function of the same name for the rest of the test.
        // The node stays usable throughout, because only its children are removed.
        FileNode* folder = vm.currentNode();
        QCOMPARE(folder->path(), data + "/pics");

        // Asks the model for its columns anew on each call, so the result is the column shown at
        // that moment. Index 0 is the scanned folder and index 1 is pics.
        const auto column = [&](int i) {
            return qobject_cast<AnalyzeNodeListModel*>(vm.columns().at(i).value<QObject*>());
        };
        const auto text = [](AnalyzeNodeListModel* m, int row, int role) {
            return m->index(row).data(role).toString();
        };
        // A list's rows (the small files' one included) add up to its folder's size.
        const auto rowsTotal = [](AnalyzeNodeListModel* m) {
            // The model's rows() hold only real nodes, so the bytes of the summary row have to be
            // added separately or the sum would fall short by the small files.
            std::int64_t sum = m->smallFiles().bytes;
            for (const FileNode* n : m->rows())
                sum += n->size();
            return sum;
        };
        // Looks for the row by path, so it does not depend on the sidebar's order. The fallback
        // text matches no expected count, so a row that is not there fails the comparison visibly.
        const auto sidebarItems = [&] {
            for (int i = 0; i < vm.sidebar()->count(); ++i)
                if (text(vm.sidebar(), i, AnalyzeNodeListModel::PathRole) == pics)
                    return text(vm.sidebar(), i, AnalyzeNodeListModel::ItemsTextRole);
            return QString("missing");
        };
        // Every view tells the same count and size of the folder: its column's header, the child list's
        // header, its row in the sidebar and in its parent's column.
        const auto agree = [&](const QString& items) {
            AnalyzeNodeListModel* own = column(1);
            QCOMPARE(own->countText(), items);
            QCOMPARE(vm.currentItemsText(), items);
            QCOMPARE(sidebarItems(), items);
            // Row 0 of the first column is pics, the only item there besides the summary row for
            // top.txt.
            QCOMPARE(text(column(0), 0, AnalyzeNodeListModel::ItemsTextRole), items);
            QCOMPARE(own->totalText(), QString::fromStdString(AnalyzePageRules::byteText(folder->size())));
            QCOMPARE(vm.currentSizeText(), own->totalText());
            // The column, the child list and the parent's column are summed up independently, so a
            // removal that updates one list but not a size above it shows up here.
            QCOMPARE(rowsTotal(own), folder->size());
            QCOMPARE(rowsTotal(vm.childList()), folder->size());
            QCOMPARE(rowsTotal(column(0)), vm.rootNode()->size());
            QCOMPARE(column(0)->totalText(), QString::fromStdString(AnalyzePageRules::byteText(vm.rootNode()->size())));
        };

        // sub, big.jpg, then the five pictures in one row that cannot be chosen or opened.
        AnalyzeNodeListModel* own = column(1);
        // Three rows in the list but only two nodes: the summary row is counted here, unlike in
        // the sidebar.
        QCOMPARE(own->count(), 3);
        QCOMPARE(vm.childList()->count(), 3);
        QCOMPARE(own->smallFiles().count, std::int64_t(5));
        QCOMPARE(text(own, 2, AnalyzeNodeListModel::NameRole), QString("5 smaller files"));
        QVERIFY(own->index(2).data(AnalyzeNodeListModel::IsSmallFilesRole).toBool());
        QVERIFY(!own->index(0).data(AnalyzeNodeListModel::IsSmallFilesRole).toBool());
        // The summary row has no path. This is why choosing and selecting an empty path further
        // down stands for a click on it, and why both must do nothing.
        QCOMPARE(text(own, 2, AnalyzeNodeListModel::PathRole), QString());
        QCOMPARE(text(column(0), 1, AnalyzeNodeListModel::NameRole), QString("1 smaller file")); // top.txt
        QCOMPARE(vm.sidebar()->count(), 1); // the sidebar lists items only
        // Folders count as items too: five pictures, big.jpg, sub itself and the two files inside
        // sub make nine.
        agree("9 items");
        vm.chooseColumnRow(QString());
        vm.selectChild(QString());
        QVERIFY(vm.leafInfo().isEmpty());
        QVERIFY(!vm.selectedChildID());

        // Each removal takes its figures off every header, list and total.
        QSignalSpy headers(column(0), &AnalyzeNodeListModel::headerChanged);
        QSignalSpy finished(&vm, &AnalyzeViewModel::removalFinished);
        vm.removePath(pics + "/big.jpg");
        QVERIFY(finished.wait(5000));
        QVERIFY2(!vm.trashError(), vm.trashError().value_or("").c_str());
        QVERIFY(headers.count() > 0);
        // The pointer was taken before the removal, so this also requires the column's model to be
        // updated in place and not replaced.
        QCOMPARE(own->count(), 2);
        agree("8 items");
        vm.removePath(pics + "/sub");
        QVERIFY(finished.wait(5000));
        QVERIFY2(!vm.trashError(), vm.trashError().value_or("").c_str());
        QCOMPARE(own->count(), 1);
        QCOMPARE(text(own, 0, AnalyzeNodeListModel::NameRole), QString("5 smaller files"));
        // Removing sub takes three items off the eight, the folder and its two files, which leaves
        // the five pictures.
        agree("5 items");
        // The total the page shows is kept apart from the root node's size, so the two must still
        // match after both removals.
        QCOMPARE(vm.totalBytes(), vm.rootNode()->size());
    }

    // Takes three removals through one scanned tree: one that works, one refused because the file
    // changed and one that fails in the Trash. Only the first may alter the tree, so the later
    // checks still build on its rows - 1.
    void removalMovesTheRealItemAndUpdatesTheTree() {
        AnalyzeHarness h(
            {{},
             AnalyzeViewModel::Scanner::of(std::make_shared<DiskScanner>(DiskScanner::Environment{
                 LinuxPlatform::walkFileSystem(), "/nonexistent-home", Clock::system(), 2})),
             {}});
        auto& vm = *h.vm;
        const std::string data = h.path("data");
        QDir().mkpath(QString::fromStdString(data + "/keep"));
        writeFile(data + "/keep/a.bin", 400 * 1024);
        writeFile(data + "/old.bin", 600 * 1024);
        writeFile(data + "/changed.bin", 300 * 1024);
        vm.scan(data);
        QVERIFY(QTest::qWaitFor([&] { return vm.state().kind == Kind::results; }, 10000));
        // The state and the end of the activity are waited for separately, so the journal is read
        // only after both.
        QVERIFY(QTest::qWaitFor([&] { return h.running() == 0; }, 5000));
        const auto records = h.records();
        QCOMPARE(records.back().summary, "analyze-scan: " + data);
        QCOMPARE(records.back().totalBytes, vm.totalBytes());

        FileNode* old = vm.nodeAt(QString::fromStdString(data + "/old.bin"));
        QVERIFY(old);
        // The sizes and counts are copied before the removal, because the node leaves the tree
        // with it and must not be read afterwards.
        const std::int64_t oldSize = old->size();
        const std::int64_t rootSize = vm.rootNode()->size();
        const std::int64_t rootCount = vm.rootNode()->fileCount();
        const int rows = vm.childList()->count();
        QSignalSpy finished(&vm, &AnalyzeViewModel::removalFinished);
        vm.removePath(QString::fromStdString(data + "/old.bin"));
        // The row must still be there right after the call: it may go only once the move has
        // succeeded, as a failed one has to leave the list as it was.
        QCOMPARE(vm.childList()->count(), rows); // the move runs off the GUI thread
        QVERIFY(finished.wait(5000));
        QVERIFY2(!vm.trashError(), vm.trashError().value_or("").c_str());
        QCOMPARE(h.trash->moves().size(), std::size_t(1));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(data + "/old.bin")));
        QCOMPARE(vm.childList()->count(), rows - 1);
        // The root loses exactly the bytes of old.bin and one file, and the page's total follows
        // it.
        QCOMPARE(vm.rootNode()->size(), rootSize - oldSize);
        QCOMPARE(vm.rootNode()->fileCount(), rootCount - 1);
        QCOMPARE(vm.totalBytes(), rootSize - oldSize);
        QCOMPARE(h.records().back().summary, "analyze-trash: " + data + "/old.bin");
        QVERIFY(h.records().back().type == OperationType::trash);

        // A file changed since the scan is refused and stays in the tree.
        setMTime(data + "/changed.bin", 1'000'000);
        vm.removePath(QString::fromStdString(data + "/changed.bin"));
        QVERIFY(finished.wait(5000));
        QVERIFY(vm.trashError());
        QVERIFY(vm.trashError()->find("changed.bin changed") != std::string::npos);
        QVERIFY(QFileInfo::exists(QString::fromStdString(data + "/changed.bin")));
        QCOMPARE(vm.childList()->count(), rows - 1);
        // Clears the message before the next removal, so that an error found after it cannot be
        // left over from this one.
        vm.setTrashErrorQ(QString());
        QVERIFY(!vm.trashError());

        // A failing Trash leaves the tree as it was; the journal says the removal failed.
        h.trash->setFailure(AppError::ioFailure("rename"));
        const auto journalSize = h.records().size();
        vm.removePath(QString::fromStdString(data + "/keep"));
        QVERIFY(finished.wait(5000));
        QCOMPARE(vm.trashError().value_or(""), std::string("Operation failed: rename"));
        QCOMPARE(vm.childList()->count(), rows - 1);
        // A failed removal is recorded too, with a target count of zero, since nothing was moved.
        QCOMPARE(h.records().size(), journalSize + 1);
        QVERIFY(h.records().back().result == OperationOutcome::failed);
        QCOMPARE(h.records().back().targetCount, std::int64_t(0));
    }

    // The tree is made up but its paths are those of the system, so the request reaches the gate
    // like a real one. The refusal must come before anything is handed to the Trash.
    void gateRefusalShowsItsOwnReason() {
        AnalyzeHarness h;
        auto& vm = *h.vm;
        auto root = FileNode::makeRoot("/");
        FileNode* etc = folder(root.get(), "etc");
        file(etc, "hosts", 300'000);
        QVERIFY(h.scanTo(root));
        QSignalSpy finished(&vm, &AnalyzeViewModel::removalFinished);
        vm.removePath("/etc/hosts");
        QVERIFY(finished.wait(5000));
        // The expected reason is taken from a validator built here from the harness's own parts,
        // so the test follows the protection rules and does not repeat their wording.
        const auto verdict =
            SafetyPlatform(SafetyScope::clean, {h.home.path().toStdString(), h.store, h.journal, h.trash, {}})
                .validator.evaluate("/etc/hosts");
        QVERIFY(!verdict.allow);
        QVERIFY(verdict.reason);
        // It names the item and its protection reason, under a title that says so.
        QCOMPARE(vm.trashError().value_or(""),
                 "/etc/hosts stays where it is: it is protected. " + label(*verdict.reason));
        QCOMPARE(vm.trashErrorTitle(), QString("Protected"));
        vm.setTrashErrorQ(QString());
        // The title depends on the error that is set; once it is cleared, the title falls back to
        // the general one.
        QCOMPARE(vm.trashErrorTitle(), QString("Something went wrong"));
        QVERIFY(h.trash->moves().empty());
    }

    // The page's removals ask the gate the application makes for this home: with XDG_DATA_HOME moved into
    // the scanned folder, neither Move to Trash nor Clean Up touches what lies in that Trash.
    void removalsAskTheGateWithThisHomesFolders() {
        QTemporaryDir elsewhere;
        const std::string top = elsewhere.path().toStdString();
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        // An unset variable and an empty one both read as empty bytes, so whether it was set is
        // noted separately in order to restore exactly what was there.
        const bool hadPrevious = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(top + "/alt-data"));
        // Restores the variable even when a check fails and leaves the test early. The guard is
        // made before the harness and so runs after the harness is destroyed: the model never sees
        // the old value.
        const auto restore = qScopeGuard([&] {
            if (hadPrevious)
                qputenv("XDG_DATA_HOME", previous);
            else
                qunsetenv("XDG_DATA_HOME");
        });
        AnalyzeHarness::Options options;
        options.sessionGate = true;
        AnalyzeHarness h(options);
        auto& vm = *h.vm;

        const std::string files = top + "/alt-data/Trash/files";
        QDir().mkpath(QString::fromStdString(files));
        QDir().mkpath(QString::fromStdString(top + "/docs"));
        // The three files have the same length and the same filling, so they really are copies of
        // each other and only their place can keep them from being cleaned up.
        for (const std::string& path : {top + "/docs/keep.bin", files + "/copy1.bin", files + "/copy2.bin"})
            writeFile(path, 1000, 'd');
        writeFile(files + "/one.bin", 3000);
        // The tree is built by hand to mirror the files on disk, with the same paths and sizes,
        // since the harness's scanner is scripted.
        auto root = FileNode::makeRoot(top);
        FileNode* keep = file(folder(root.get(), "docs"), "keep.bin", 1'000);
        FileNode* trashFiles = folder(folder(folder(root.get(), "alt-data"), "Trash"), "files");
        FileNode* copy1 = file(trashFiles, "copy1.bin", 1'000);
        FileNode* copy2 = file(trashFiles, "copy2.bin", 1'000);
        file(trashFiles, "one.bin", 3'000);
        QVERIFY(h.scanTo(root));

        QSignalSpy finished(&vm, &AnalyzeViewModel::removalFinished);
        vm.removePath(QString::fromStdString(files + "/one.bin"));
        QVERIFY(finished.wait(5000));
        QCOMPARE(vm.trashErrorTitle(), QString("Protected"));
        QVERIFY(QFileInfo::exists(QString::fromStdString(files + "/one.bin")));
        vm.setTrashErrorQ(QString());

        vm.startFindingDuplicates();
        // The kept copy lies in docs and both extras lie in the Trash folder. The identities match
        // the files as they are now, so a refusal cannot be put down to a changed file.
        QVERIFY(h.pushDuplicates(
            {Dv::GroupFound{DuplicateGroup{"g",
                                           1000,
                                           keep->shared(),
                                           {copy1->shared(), copy2->shared()},
                                           hashed(top + "/docs/keep.bin"),
                                           {hashed(files + "/copy1.bin"), hashed(files + "/copy2.bin")}}}}));
        QVERIFY(h.finishDuplicates());
        // Neither copy in that Trash is offered: each carries the gate's reason, and Clean Up moves nothing.
        const QString reason = QString::fromStdString(label(ProtectReason::sensitiveCategory));
        // One entry for each extra copy, in the order of the group's list; both carry the same
        // reason here.
        QCOMPARE(vm.duplicateGroupList()->index(0).data(DuplicateGroupListModel::DuplicateRefusalsRole).toStringList(),
                 QStringList({reason, reason}));
        QVERIFY(!vm.duplicatesCleanable());
        vm.cleanUpDuplicates();
        // Gives anything the call may have queued a chance to run before the checks that nothing
        // was moved.
        QCoreApplication::processEvents();
        for (const char* name : {"copy1.bin", "copy2.bin"})
            QVERIFY2(QFileInfo::exists(QString::fromStdString(files + "/" + name)), name);
        QVERIFY(h.trash->moves().empty());
    }

    // Steps through the states of a search with a scripted finder: nothing to search, running,
    // cancelled, dismissed and searched again. What is allowed in each state is checked on the
    // way.
    void duplicateSearchLifecycle() {
        // The gate judges the small tree as a home's own: its copies may go.
        AnalyzeHarness h(AnalyzeHarness::Options{.gateHome = "/r"});
        auto& vm = *h.vm;
        vm.startFindingDuplicates(); // no tree: nothing
        QCOMPARE(h.finder->scripts.count(), std::size_t(0));
        SmallTree t;
        QVERIFY(h.scanTo(t.root));

        QSignalSpy opened(&vm, &AnalyzeViewModel::duplicateSearchStarted);
        vm.startFindingDuplicates();
        QCOMPARE(opened.count(), 1);
        QVERIFY(vm.findingDuplicates());
        // The smallest size asked of the finder is 1 MiB, 1,048,576 bytes.
        QCOMPARE(h.finder->minSizes, std::vector<std::int64_t>{1'048'576});
        QCOMPARE(vm.duplicateProgress(), std::string("Collecting files…"));
        // A second start must not open another stream, as both would then feed the same list of
        // groups.
        vm.startFindingDuplicates(); // already running: nothing
        QCOMPARE(h.finder->scripts.count(), std::size_t(1));
        QCOMPARE(h.running(), 1);

        // The group states 1,000,000 bytes per copy and has two extras, so 2 × 1,000,000 gives 2
        // MB wasted, in decimal units. With the kept copy that is × 3. The node sizes play no part
        // in this.
        DuplicateGroup g{"1:aa", 1'000'000, t.big->shared(), {t.root->addChild("copy1", false)->shared(),
                                                               t.root->addChild("copy2", false)->shared()}};
        QVERIFY(h.pushDuplicates({Dv::Started{5}, Dv::Phase{"full-hashing"}, Dv::GroupFound{g}}));
        QCOMPARE(vm.duplicateGroupCount(), 1);
        QCOMPARE(vm.duplicateProgress(), std::string("Full hashing"));
        // The progress comes from the phase here: full hashing stands at one half.
        QCOMPARE(h.activity.progress().at(Page::analyze), 0.5);
        const auto row = vm.duplicateGroupList()->index(0);
        QCOMPARE(row.data(DuplicateGroupListModel::CopiesTextRole).toString(), QString("× 3"));
        QCOMPARE(row.data(DuplicateGroupListModel::WastedTextRole).toString(), QString("2 MB wasted"));
        QCOMPARE(vm.duplicateSummaryText(), QString("1 duplicate group · 2 MB reclaimable"));
        QCOMPARE(vm.duplicateGroupCountText(), QString("1 duplicate group"));

        // While the search runs there is no Clean Up and no dismissal.
        vm.cleanUpDuplicates();
        QVERIFY(!vm.cleaningDuplicates());
        QVERIFY(!vm.dismissDuplicates());

        // Cancelled: the search's later events are dropped; its groups stay.
        auto script = h.finder->scripts.last();
        // The script was fetched just before this call, so that the late event below can go
        // through the stream of the cancelled search.
        vm.cancelFindingDuplicates();
        QVERIFY(!vm.findingDuplicates());
        QCOMPARE(h.finder->cancels, 1);
        QCOMPARE(vm.duplicateProgress(), std::string("Cancelled"));
        QCOMPARE(h.running(), 0);
        // This event carries an empty list of groups. If it were still accepted, the count checked
        // below would fall from 1 to 0.
        script->push(DuplicateFindEvent{Dv::Completed{{}, 0, 0}});
        QTest::qWait(0);
        QCOMPARE(vm.duplicateGroupCount(), 1);
        // The same call was refused while the search ran; now that it is over, the result can be
        // closed.
        QVERIFY(vm.dismissDuplicates());

        // A new search has its own generation and completes normally.
        vm.startFindingDuplicates();
        // The earlier groups go as soon as the new search starts, before it has reported anything.
        QCOMPARE(vm.duplicateGroupCount(), 0);
        QVERIFY(h.pushDuplicates({Dv::Completed{{}, 3, 0}}));
        QVERIFY(h.finishDuplicates());
        QCOMPARE(vm.duplicateProgress(), std::string("Done — 0 duplicate groups"));
        QCOMPARE(h.running(), 0);
    }

    // Runs the scanner, the finder and the clean-up on real files, with one copy rewritten between
    // the search and the clean-up.
    void cleanUpSkipsChangedCopiesThroughTheRealFinder() {
        AnalyzeHarness h(
            {{},
             AnalyzeViewModel::Scanner::of(std::make_shared<DiskScanner>(DiskScanner::Environment{
                 LinuxPlatform::walkFileSystem(), "/nonexistent-home", Clock::system(), 2})),
             AnalyzeViewModel::Finder::of(std::make_shared<DuplicateFinder>())});
        auto& vm = *h.vm;
        const std::string data = h.path("dups");
        QDir().mkpath(QString::fromStdString(data));
        constexpr std::size_t MiB = 1024 * 1024;
        // One byte over 1 MiB, just enough to be searched. The two sets differ in size as well as
        // content, so they form two separate groups.
        for (const char* n : {"a1", "a2", "a3"})
            writeFile(data + "/" + n + ".bin", MiB + 1, 'a');
        for (const char* n : {"b1", "b2", "b3"})
            writeFile(data + "/" + n + ".bin", 2 * MiB, 'b');
        writeFile(data + "/small1.bin", 512 * 1024, 's');
        writeFile(data + "/small2.bin", 512 * 1024, 's');
        vm.scan(data);
        QVERIFY(QTest::qWaitFor([&] { return vm.state().kind == Kind::results; }, 10000));
        vm.startFindingDuplicates();
        QVERIFY(QTest::qWaitFor([&] { return !vm.findingDuplicates(); }, 20000));
        QCOMPARE(vm.duplicateGroupCount(), 2); // the small files are below 1 MiB
        for (const auto& g : vm.duplicateGroups())
            QVERIFY2(g.duplicateIdentities.size() == g.duplicates.size() && g.keepIdentity.inode != 0,
                     "the finder records the identity of every copy it hashed");

        // One extra copy changes after the search.
        std::string changed;
        // Which of the files the finder keeps is not assumed: the first extra is taken from
        // whichever group keeps a b file.
        for (const auto& g : vm.duplicateGroups())
            if (g.size > 0 && g.keep->name().starts_with("b")) changed = g.duplicates.front()->path();
        QVERIFY(!changed.empty());
        // The new content has the same 2 MiB length as the old, so a check of the size alone would
        // take the file for the copy that was hashed.
        writeFile(changed, 2 * MiB, 'c');
        std::vector<std::string> kept;
        // The kept paths are noted now because the groups are cleared when the clean-up ends.
        for (const auto& g : vm.duplicateGroups())
            kept.push_back(g.keep->path());
        const auto journalBefore = h.records().size();

        QSignalSpy dismissed(&vm, &AnalyzeViewModel::duplicatesDismissed);
        vm.cleanUpDuplicates();
        // The flag is already set when the call returns, before the work is done, and it is what
        // blocks a dismissal in the meantime.
        QVERIFY(vm.cleaningDuplicates());
        QVERIFY(!vm.dismissDuplicates());
        QVERIFY(dismissed.wait(10000));
        // Two groups with two extras each make four copies; without the changed one, three are
        // moved.
        QCOMPARE(h.trash->moves().size(), std::size_t(3));
        QCOMPARE(h.records().size(), journalBefore + 1); // one record for the whole clean-up
        QVERIFY(h.records().back().result == OperationOutcome::partial);
        QCOMPARE(h.records().back().targetCount, std::int64_t(3));
        // Skipped copies are listed by path, and the file itself must still be on disk.
        QCOMPARE(vm.skippedCopies(), std::vector<std::string>{changed});
        QVERIFY(QFileInfo::exists(QString::fromStdString(changed)));
        // A partial clean-up says so, and names the copy it left with its reason.
        QCOMPARE(vm.trashErrorTitle(), QString("Moved 3 of 4 copies to the Trash"));
        const auto problems = vm.trashProblems();
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems[0].toMap()["path"].toString(), QString::fromStdString(changed));
        QCOMPARE(problems[0].toMap()["reason"].toString(), QString("Changed since the search, so it stays where it is."));
        QCOMPARE(vm.duplicateGroupCount(), 0);
        // Both kept copies stay where they were.
        for (const auto& k : kept) {
            QVERIFY(QFileInfo::exists(QString::fromStdString(k)));
            for (const auto& move : h.trash->moves())
                QVERIFY(move.first != k);
        }
    }

    // If the kept copy is gone, the extra may be the last one left, so the whole group has to be
    // skipped even though copy.bin itself is unchanged.
    void cleanUpSkipsAGroupWhoseKeptCopyChanged() {
        AnalyzeHarness h;
        auto& vm = *h.vm;
        const std::string dir = h.path("k");
        QDir().mkpath(QString::fromStdString(dir));
        auto root = FileNode::makeRoot(dir);
        FileNode* keep = file(root.get(), "keep.bin", 1'000);
        FileNode* copy = file(root.get(), "copy.bin", 1'000);
        writeFile(dir + "/keep.bin", 1000);
        writeFile(dir + "/copy.bin", 1000);
        QVERIFY(h.scanTo(root));
        vm.startFindingDuplicates();
        // Both identities are taken while the files still exist; the kept file is deleted only
        // after the search has finished.
        QVERIFY(h.pushDuplicates({Dv::GroupFound{DuplicateGroup{"g",
                                                                1000,
                                                                keep->shared(),
                                                                {copy->shared()},
                                                                hashed(dir + "/keep.bin"),
                                                                {hashed(dir + "/copy.bin")}}}}));
        QVERIFY(h.finishDuplicates());
        ::unlink((dir + "/keep.bin").c_str());
        // The spy is set up before the call so that the signal cannot be missed.
        QSignalSpy dismissed(&vm, &AnalyzeViewModel::duplicatesDismissed);
        vm.cleanUpDuplicates();
        QVERIFY(dismissed.wait(5000));
        QVERIFY(h.trash->moves().empty());
        QCOMPARE(vm.skippedCopies(), std::vector<std::string>{dir + "/copy.bin"});
        // Nothing moved: an error, with the copy and why it stayed.
        QCOMPARE(vm.trashErrorTitle(), QString("Something went wrong"));
        QCOMPARE(vm.trashProblems().size(), 1);
        QCOMPARE(vm.trashProblems()[0].toMap()["reason"].toString(),
                 QString::fromStdString(L10n::tr("an.dup.keepChanged")));
        // Clearing the error also empties the list of problems, so the next message starts without
        // the old entries.
        vm.setTrashErrorQ(QString());
        QVERIFY(vm.trashProblems().isEmpty());
        QCOMPARE(vm.trashErrorTitle(), QString("Something went wrong"));
    }

    // Only one of two extras changes after hashing, so the same group has one copy that moves and
    // one that stays.
    void cleanUpSkipsACopyEditedAfterItWasHashed() {
        AnalyzeHarness h;
        auto& vm = *h.vm;
        const std::string dir = h.path("e");
        QDir().mkpath(QString::fromStdString(dir));
        auto root = FileNode::makeRoot(dir);
        FileNode* keep = file(root.get(), "keep.bin", 1'000);
        FileNode* edited = file(root.get(), "edited.bin", 1'000);
        FileNode* same = file(root.get(), "same.bin", 1'000);
        for (const char* n : {"keep.bin", "edited.bin", "same.bin"})
            writeFile(dir + "/" + n, 1000);
        QVERIFY(h.scanTo(root));
        vm.startFindingDuplicates();
        // The identities the finder took as it read each copy.
        // A second group lists the edited copy again: it is handled, and reported, once.
        QVERIFY(h.pushDuplicates(
            {Dv::GroupFound{DuplicateGroup{"g",
                                           1000,
                                           keep->shared(),
                                           {edited->shared(), same->shared()},
                                           hashed(dir + "/keep.bin"),
                                           {hashed(dir + "/edited.bin"), hashed(dir + "/same.bin")}}},
             Dv::GroupFound{DuplicateGroup{"g2",
                                           1000,
                                           keep->shared(),
                                           {edited->shared()},
                                           hashed(dir + "/keep.bin"),
                                           {hashed(dir + "/edited.bin")}}}}));
        QVERIFY(h.finishDuplicates());
        {
            // The inner block closes the stream before the clean-up starts, so that the appended
            // text has reached the file by then.
            std::ofstream out(dir + "/edited.bin", std::ios::app);
            out << "a line written after the hashing";
        }
        const auto journalBefore = h.records().size();
        QSignalSpy dismissed(&vm, &AnalyzeViewModel::duplicatesDismissed);
        vm.cleanUpDuplicates();
        QVERIFY(dismissed.wait(5000));
        QCOMPARE(vm.skippedCopies(), std::vector<std::string>{dir + "/edited.bin"});
        // The groups list three extras in all, but edited.bin is in both of them: two different
        // copies, one of them moved. That is why it says 1 of 2 and not 1 of 3.
        QCOMPARE(vm.trashErrorTitle(), QString("Moved 1 of 2 copies to the Trash"));
        QCOMPARE(vm.trashProblems().size(), 1);
        QCOMPARE(vm.trashProblems()[0].toMap()["path"].toString(), QString::fromStdString(dir + "/edited.bin"));
        QVERIFY(vm.trashError().value_or("").find(dir + "/edited.bin: Changed since the search") != std::string::npos);
        QVERIFY(QFileInfo::exists(QString::fromStdString(dir + "/edited.bin")));
        QCOMPARE(h.trash->moves().size(), std::size_t(1));
        // The unchanged copy is moved although edited.bin, listed before it, was skipped.
        QCOMPARE(h.trash->moves()[0].first, dir + "/same.bin");
        QVERIFY(QFileInfo::exists(QString::fromStdString(dir + "/keep.bin")));
        QCOMPARE(h.records().size(), journalBefore + 1);
        QVERIFY(h.records().back().type == OperationType::trash);
        QVERIFY(h.records().back().result == OperationOutcome::partial);
        // A copy that was moved also leaves the scanned tree, so the page does not go on listing
        // it.
        QVERIFY(!vm.nodeAt(QString::fromStdString(dir + "/same.bin")));
    }

    void autoscanAfterAppearance() {
        AnalyzeHarness h;
        // Both settings are stored before the page appears, which is what starts the delay.
        h.store->set(Settings::debugAutoscan.key(), true);
        h.store->set(Settings::debugScanPath.key(), "/data/tree");
        h.vm->pageAppeared();
        // The scan starts two seconds after the page appears: at 1.9 s there is still nothing, and
        // the last 0.1 s sets it off.
        h.clock->advance(1.9);
        QVERIFY(h.scanner->roots.empty());
        h.clock->advance(0.1);
        QCOMPARE(h.scanner->roots, std::vector<std::string>{"/data/tree"});
    }

    void volumesAreFilteredInTheBackground() {
        AnalyzeHarness h;
        VolumeResources fixed;
        fixed.name = "Data";
        fixed.isLocal = true;
        fixed.isReadOnly = false;
        fixed.isRemovable = false;
        fixed.isInternal = true;
        // A copy of the good volume that differs only in its name and the read-only flag, so
        // nothing else can explain why it is left out.
        VolumeResources readOnly = fixed;
        readOnly.name = "Recovery";
        readOnly.isReadOnly = true;
        h.volumes->volumes.set({{"/", fixed}, {"/mnt/data", fixed}, {"/mnt/ro", readOnly}});
        // The read-only volume gets the same space figures as the others, so it is not dropped for
        // want of them.
        for (const char* p : {"/", "/mnt/data", "/mnt/ro"})
            h.volumes->setStats(p, FileSystemStats{1000, 500, 400, 4096});
        QSignalSpy loaded(h.vm.get(), &AnalyzeViewModel::volumesChanged);
        // The list is loaded off to the side, so the test waits for the signal before it reads the
        // volumes.
        h.vm->pageAppeared();
        QVERIFY(loaded.wait(5000));
        std::vector<std::string> ids;
        for (const auto& v : h.vm->localVolumes())
            ids.push_back(v.id);
        QCOMPARE(ids, (std::vector<std::string>{"/", "/mnt/data"}));
        QCOMPARE(h.vm->volumeRows().size(), 2);
    }

    void theVolumeProbeIsWaitedForWhenTheModelGoes() {
        // A mount that answers only when the test lets it: the model goes while the probe waits on it.
        struct HeldVolumes final : VolumeStats {
            // The mutex guards both flags below. The counter is atomic because the test reads it
            // without taking the lock.
            std::mutex m;
            std::condition_variable cv;
            bool entered = false, released = false;
            std::atomic<int> inside = 0;
            std::vector<MountedVolume> mountedVolumes() override {
                ++inside;
                {
                    std::unique_lock lock(m);
                    entered = true;
                    cv.notify_all();
                    // The condition is checked before the first sleep as well, so a release that
                    // comes early is not lost.
                    cv.wait(lock, [&] { return released; });
                }
                --inside;
                return {};
            }
            std::optional<FileSystemStats> fileSystemStats(const std::string&, bool) override { return {}; }
            bool fileExists(const std::string&) override { return false; }
            std::optional<BlockCounters> blockCounters() override { return {}; }
        };
        auto held = std::make_shared<HeldVolumes>();
        AnalyzeHarness h(AnalyzeHarness::Options{.volumes = held});
        h.vm->pageAppeared();
        {
            // Waits until the probe is really inside the call. Otherwise the model could be gone
            // before the probe began, and the test would prove nothing.
            std::unique_lock lock(held->m);
            held->cv.wait(lock, [&] { return held->entered; });
        }
        // The release has to come from another thread, because this one is blocked in the reset
        // below until the probe returns. The thread shares ownership of the volumes and is joined
        // at the end of the test.
        std::jthread answer([held] {
            std::lock_guard lock(held->m);
            held->released = true;
            held->cv.notify_all();
        });
        // Destroying the model must wait for the probe. If it returned early, the counter could
        // still read 1 and the probe would be working for a model that no longer exists.
        h.vm.reset();
        QCOMPARE(held->inside.load(), 0); // nothing of the model's is still running
    }

    void quickLookFallsBackToTheOwnWindow() {
        AnalyzeHarness h;
        const std::string text = h.path("note.txt");
        writeFile(text, 10, 't');
        h.vm->quickLook(QString::fromStdString(text));
        QCOMPARE(h.previews.size(), std::size_t(1));
        // The request is handed on as a file URL, not as a plain path.
        QVERIFY(h.previews[0].startsWith("file://"));
        auto* p = h.vm->preview();
        QCOMPARE(p->source().numberOfPreviewItems(), 1);
        // There is one item, yet index 7 still returns it: the source gives the same file whatever
        // position is asked for here.
        QCOMPARE(p->source().previewItem(7).value(), QString::fromStdString(text));
        QVERIFY(p->windowOpen());
        QCOMPARE(p->kind(), QString("text"));
        // Ten letters, exactly what writeFile put into the file, so the text shown was read from
        // the disk.
        QCOMPARE(p->text(), QString("tttttttttt"));
    }
};

// Supplies main() with an application object, whose event loop the waits above rely on. The
// generated moc file is included after it because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(AnalyzeViewModelTest)
#include "tst_AnalyzeViewModel.moc"
