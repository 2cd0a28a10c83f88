// The main window's content: the sidebar rows with their marks, hints and live task activity, the
// detail area's choice of page, its backdrop in both appearances, and the settings button. With
// DOVREK_SCREENSHOT_DIR set, pictures of the window in both appearances are saved there.

#include "FakePages.h"

#include "App/Shell/AppModel.h"
#include "App/Shell/AppearanceController.h"
#include "App/Design/FrameClock.h"
#include "App/Shell/TaskActivityCenter.h"
#include "Core/NotificationCenter.h"
#include "Core/SettingsStore.h"
#include "QtTestSupport.h"
#include "QuickPageFixture.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Loads the main window once, over a test model and fake pages, and drives it through the model,
// the shared task center and the items' own signals. Results are read back from properties of
// items found by object name and, for the backdrop, from the pixels of a grabbed frame. All tests
// share that one window and model, and page, appearance and reduced motion carry over from one to
// the next, so a test that depends on the page opens it first.
Q_IMPORT_QML_PLUGIN(NerulPlugin)

using namespace nerul;
using namespace nerul::test;

class RootViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestAppModel> app_;
    // Built on the model and used by the window, so it is declared between app_ and engine_:
    // members die in reverse order, the engine first and the model last.
    std::unique_ptr<test::FakePages> pages_;
    AppModel* model_ = nullptr;
    std::shared_ptr<SettingsStore> store_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;

    QuickPage page_;

    QQuickItem* find(const QString& name) { return page_.find(name); }
    // Searches inside one row only, because every row has parts of the same names. A missing part
    // aborts the whole run through qFatal, so callers use the result without a null check.
    QQuickItem* rowPart(const QString& page, const char* part) {
        auto* item = searchItem(find("row:" + page), QString::fromLatin1(part));
        if (!item) qFatal("no part %s", part);
        return item;
    }
    // The stack must have a current item when this is called.
    QString shownPage() {
        return find("pageStack")->property("currentItem").value<QQuickItem*>()->objectName();
    }
    // Visibility alone is not enough: a part that is still fading counts as visible, so its own
    // opacity must have practically reached 1 too.
    bool shows(const QString& page, const char* part) {
        auto* it = rowPart(page, part);
        return it->isVisible() && it->opacity() > 0.99;
    }

private slots:
    void initTestCase() {
        app_ = std::make_unique<test::TestAppModel>();
        model_ = app_->model.get();
        store_ = app_->store;
        // No animations: state changes land at once.
        model_->setSystemReduceMotion(true);
        pages_ = std::make_unique<test::FakePages>(*model_);
        engine_ = std::make_unique<QQmlApplicationEngine>();
        // A failed load leaves the function here, with window_ still null.
        QVERIFY(page_.loadMain(*engine_, QuickPage::Sheets::none, false));
        window_ = page_.window;
    }
    // The engine goes first, while the pages and model its items use still exist. app_ stays until
    // the test object dies, so the shared pointer is cleared here, before the model goes.
    void cleanupTestCase() {
        engine_.reset();
        pages_.reset();
        AppModel::setShared(nullptr);
    }
    // Qt Test forgets the warning filter after each test function, so it is set again before each
    // one. QML binding errors are reported as warnings and therefore fail the running test.
    void init() {
        QTest::failOnWarning(test::anyWarningButPlatformNoise());
    }

    void subPageWinsOverThePage() {
        model_->open("clean");
        QTRY_COMPARE(shownPage(), QString("page:clean"));
        model_->openSub("network");
        QTRY_COMPARE(shownPage(), QString("networkDetailPage"));
        // Choosing a row, the current page's too, leaves the sub-page.
        QMetaObject::invokeMethod(find("row:clean"), "clicked");
        // Compared without waiting: the signal's handler changes the model within the call,
        // whereas the page stack is given time to follow.
        QCOMPARE(model_->subPage(), QString());
        QTRY_COMPARE(shownPage(), QString("page:clean"));
        QMetaObject::invokeMethod(find("row:status"), "clicked");
        QCOMPARE(model_->page(), QString("status"));
        QTRY_COMPARE(shownPage(), QString("statusPage"));
        // Reduced motion shortens the fade to 1 instead of 150.
        QCOMPARE(find("detailContainer")->property("fadeDuration").toInt(), 1);
        model_->setSystemReduceMotion(false);
        QCOMPARE(find("detailContainer")->property("fadeDuration").toInt(), 150);
        // Restored because later tests compare states at once, without waiting for animations.
        model_->setSystemReduceMotion(true);
    }

    void rowsShowMarksHintsAndSelection() {
        model_->open("home");
        const QStringList pages{"home", "status", "clean", "analyze", "software", "optimize"};
        for (int i = 0; i < pages.size(); ++i) {
            const QString& p = pages[i];
            QVERIFY(shows(p, "rowBadge"));
            QVERIFY(!rowPart(p, "rowRing")->isVisible());
            QVERIFY(!rowPart(p, "rowIndicator")->isVisible());
            // Shortcuts count from 1 in list order: home, at index 0, shows Ctrl+1 and optimize,
            // at index 5, Ctrl+6.
            QCOMPARE(rowPart(p, "rowHint")->property("text").toString(), QString("Ctrl+%1").arg(i + 1));
            QCOMPARE(rowPart(p, "rowBadge")->property("active").toBool(), p == "home");
        }
        QCOMPARE(rowPart("software", "rowTitle")->property("text").toString(), QString("App Manager"));
        AppearanceController::apply("light");
        // Selected: primary title, tertiary hint; others: secondary title, quaternary hint.
        auto colour = [&](const char* page, const char* part) {
            // Comparing packed QRgb values leaves 8 bits a channel, so finer rounding differences
            // in QColor do not matter.
            return rowPart(page, part)->property("color").value<QColor>().rgba();
        };
        QCOMPARE(colour("home", "rowTitle"), rgba(0.08, 0.09, 0.11).rgba());
        QCOMPARE(colour("status", "rowTitle"), rgba(0.25, 0.27, 0.32).rgba());
        QCOMPARE(colour("home", "rowHint"), rgba(0.42, 0.45, 0.50).rgba());
        QCOMPARE(colour("status", "rowHint"), rgba(0.55, 0.58, 0.64).rgba());
        auto* background = find("row:home")->property("background").value<QQuickItem*>();
        QCOMPARE(background->property("color").value<QColor>().rgba(), QColor(Qt::white).rgba());
        // The border is a grouped property, an object of its own, so its colour is read in two
        // steps.
        QCOMPARE(background->property("border").value<QObject*>()->property("color").value<QColor>().rgba(),
                 rgba(0.70, 0.45, 0.96, 0.35).rgba()); // the taiji halo at 0.35
    }

    void rowsShowTaskActivity() {
        auto& tasks = TaskActivityCenter::shared();
        // A task without progress shows the spinner in place of badge and hint; the first progress
        // value below swaps the indicator for the ring.
        tasks.begin(Page::clean);
        QVERIFY(!shows("clean", "rowBadge"));
        QVERIFY(rowPart("clean", "rowIndicator")->isVisible());
        QTRY_VERIFY(shows("clean", "rowSpinner")); // it fades in
        QVERIFY(!rowPart("clean", "rowHint")->isVisible());
        QVERIFY(shows("status", "rowBadge")); // other pages are untouched

        tasks.updateProgress(0.424, Page::clean);
        QVERIFY(rowPart("clean", "rowRing")->isVisible());
        QVERIFY(!rowPart("clean", "rowIndicator")->isVisible());
        QCOMPARE(rowPart("clean", "rowRing")->property("progress").toDouble(), 0.424);
        QTRY_VERIFY(shows("clean", "rowPercent"));
        // The ring keeps the exact 0.424 while the label shows whole percent: 42.4 becomes 42%.
        QCOMPARE(rowPart("clean", "rowPercent")->property("text").toString(), QString("42%"));
        QCOMPARE(rowPart("clean", "rowRing")->property("color").value<QColor>(), rgba(0.10, 0.78, 0.82));

        tasks.end(Page::clean);
        QVERIFY(shows("clean", "rowBadge"));
        QVERIFY(rowPart("clean", "rowHint")->isVisible());
        // Progress reported after the last task ended shows nothing.
        tasks.updateProgress(0.6, Page::clean);
        QVERIFY(shows("clean", "rowBadge"));
        QVERIFY(!rowPart("clean", "rowRing")->isVisible());
        // No begin matches this call: the only task has already ended above.
        tasks.end(Page::clean);
    }

    void settingsButtonPostsOpenSettings() {
        auto* button = find("settingsButton");
        QCOMPARE(button->property("tooltipText").toString(), QString("Settings (Ctrl+,)"));
        int posted = 0;
        auto& center = NotificationCenter::shared();
        // Declared after the counter its callback captures by reference, so the registration is
        // destroyed before the counter.
        ObserverRegistration watch(
            center, center.addObserver(Notifications::openSettings, [&](const Notification&) { ++posted; }));
        QMetaObject::invokeMethod(button, "clicked");
        // Read straight after the click, so the notification must be delivered within the call,
        // and exactly once.
        QCOMPARE(posted, 1);
    }

    void backdropInBothAppearances_data() {
        // Each row below runs the test once, with init() before it.
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void backdropInBothAppearances() {
        QFETCH(QString, mode);
        const bool dark = mode == QLatin1String("dark");
        model_->open("home");
        AppearanceController::apply(mode);
        auto* stars = find("detailStarfield");
        QCOMPARE(stars->opacity(), dark ? 0.8 : 0.08);
        const QImage img = window_->grabWindow();
        if (const QString dir = qEnvironmentVariable("DOVREK_SCREENSHOT_DIR"); !dir.isEmpty())
            img.save(dir + "/main-" + mode + ".png");
        // The backdrop's corners are the deep space colour (stars keep to the upper-left quarter).
        auto* detail = find("detailContainer");
        // Two pixels inside the lower right corner, far from the stars. Scene coordinates serve
        // directly as image coordinates, which match at a device pixel ratio of 1.
        const QPointF corner = detail->mapToScene(QPointF(detail->width() - 2, detail->height() - 2));
        const QColor space = dark ? rgba(0.043, 0.055, 0.102) : rgba(0.955, 0.96, 0.97);
        const QColor seen = img.pixelColor(int(corner.x()), int(corner.y()));
        QVERIFY2(close(seen, space), qPrintable(describe(seen)));
        // The selected row's fill: the active glass surface (white in light).
        if (!dark) {
            auto* row = find("row:home");
            // Samples 20 to the right of the row's middle and 3 below its top edge; in a row 200
            // wide that is (120, 3).
            const QPointF inside = row->mapToScene(QPointF(row->width() / 2 + 20, 3));
            QVERIFY2(close(img.pixelColor(int(inside.x()), int(inside.y())), QColor(Qt::white)),
                     qPrintable(describe(img.pixelColor(int(inside.x()), int(inside.y())))));
        }
    }
};

// Creates the application object before the test object. The moc output is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(RootViewTest)
#include "tst_RootView.moc"
