// Task activity per page: counts, the progress entry's life and the two-point threshold.

#include "App/Shell/TaskActivityCenter.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace nerul;

// Each test drives a fresh TaskActivityCenter through begin, updateProgress and end, then reads
// its per-page maps and the counted signals. Task counts and progress are checked apart, since a
// page can have progress without a task. A page with nothing left has no entry rather than a zero,
// so removal is checked with count(). No event loop runs in between, so the signals have to arrive
// within the calls.
class TaskActivityCenterTest : public QObject {
    Q_OBJECT
private slots:
    void countsPerPage() {
        TaskActivityCenter center(nullptr);
        QSignalSpy tasks(&center, &TaskActivityCenter::activeTasksChanged);
        center.begin(Page::clean);
        center.begin(Page::clean);
        center.begin(Page::analyze);
        QCOMPARE(center.activeTasks().at(Page::clean), std::int64_t(2));
        // One signal per begin, also for a page already counted: two for clean and one for
        // analyze.
        QCOMPARE(tasks.count(), 3);
        center.updateProgress(0.4, Page::clean);

        center.end(Page::clean); // one left: the count drops, progress stays
        QCOMPARE(center.activeTasks().at(Page::clean), std::int64_t(1));
        QCOMPARE(center.progress().at(Page::clean), 0.4);

        center.end(Page::clean); // the last one: both entries go
        QVERIFY(!center.activeTasks().count(Page::clean));
        QVERIFY(!center.progress().count(Page::clean));
        QCOMPARE(center.activeTasks().at(Page::analyze), std::int64_t(1)); // other pages are untouched

        QCOMPARE(center.activeTasksMap(), (QVariantMap{{"analyze", qint64(1)}}));
    }

    void anEndWithoutABeginOnlyClearsProgress() {
        TaskActivityCenter center(nullptr);
        center.updateProgress(0.3, Page::analyze); // reported without a task: stored
        QCOMPARE(center.progress().at(Page::analyze), 0.3);
        QSignalSpy tasks(&center, &TaskActivityCenter::activeTasksChanged);
        center.end(Page::analyze);
        QVERIFY(center.activeTasks().empty());
        QVERIFY(center.progress().empty());
        // There was no count to change, so this end stays silent although it removed the progress.
        QCOMPARE(tasks.count(), 0);

        // Progress after the last end stays until the next end.
        center.begin(Page::clean);
        center.end(Page::clean);
        center.updateProgress(0.9, Page::clean);
        QCOMPARE(center.progressMap(), (QVariantMap{{"clean", 0.9}}));
        center.end(Page::clean);
        QVERIFY(center.progress().empty());
    }

    // Qt Test calls the function of the same name without _data once per row.
    void progressIsClampedAndSmallChangesAreNotPublished_data() {
        QTest::addColumn<double>("stored"); // NaN: nothing stored yet
        QTest::addColumn<double>("update");
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("published");
        const double none = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("first report 0") << none << 0.0 << 0.0 << true;
        QTest::newRow("negative") << none << -0.5 << 0.0 << true;
        QTest::newRow("above 1") << none << 1.7 << 1.0 << true;
        // In the update column NaN is real input: it is stored as 0.
        QTest::newRow("not a number") << none << none << 0.0 << true;
        // A change of 0.01 is neither published nor stored, so the map keeps 0.5.
        QTest::newRow("0.50 to 0.51") << 0.5 << 0.51 << 0.5 << false;
        QTest::newRow("0.50 to 0.53") << 0.5 << 0.53 << 0.53 << true;
        QTest::newRow("0.50 to 0.47") << 0.5 << 0.47 << 0.47 << true;
        QTest::newRow("0.50 to 0.49") << 0.5 << 0.49 << 0.5 << false;
        // Reaching 1 is published although the step is only 0.01, so completion is not lost to the
        // threshold.
        QTest::newRow("0.99 to 1") << 0.99 << 1.0 << 1.0 << true;
        QTest::newRow("1 to 1") << 1.0 << 1.0 << 1.0 << true;
        // 1.3 is clamped to 1 and then counts as completion.
        QTest::newRow("0.99 to 1.3") << 0.99 << 1.3 << 1.0 << true;
    }

    void progressIsClampedAndSmallChangesAreNotPublished() {
        QFETCH(double, stored);
        QFETCH(double, update);
        QFETCH(double, after);
        QFETCH(bool, published);
        TaskActivityCenter center(nullptr);
        // The starting value goes in before the spy exists, so its own signal is not counted.
        if (!std::isnan(stored)) center.updateProgress(stored, Page::clean);
        QSignalSpy spy(&center, &TaskActivityCenter::progressChanged);
        center.updateProgress(update, Page::clean);
        QCOMPARE(center.progress().at(Page::clean), after);
        QCOMPARE(spy.count(), published ? 1 : 0);
    }
};

QTEST_MAIN(TaskActivityCenterTest)
#include "tst_TaskActivityCenter.moc"
