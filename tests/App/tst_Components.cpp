// Every shared component rendered offscreen in the light and the dark appearance without a single QML
// warning, with pixel checks where a colour is fixed, and the animation rules of the drawn items.

#include "App/Design/AnimatedPaintedItem.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/AppearanceController.h"
#include "App/Design/DecorItems.h"
#include "App/Design/FrameClock.h"
#include "App/Shell/WindowPresence.h"
#include "Core/SettingsStore.h"
#include "QtTestSupport.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Builds one gallery window with the shared components in it and checks it from C++: colours by
// reading pixels of a grabbed picture, behaviour by reading properties and the state of the frame
// clock. The gallery, its engine and the app model are made once and shared by the tests, so a
// test that changes a property, the appearance or the motion setting has to leave it as the later
// ones expect. Animation time comes from a number that the tests move by hand, followed by a tick
// of the clock. Cases that need another layout, focus or a window's first frame load a small
// window of their own into the same engine.
Q_IMPORT_QML_PLUGIN(NerulPlugin)

using namespace nerul;
using namespace nerul::test;

namespace {

// The object names are the handles by which the tests find items, so renaming one here ends the
// run in item(). The three error views differ on purpose: one has a retry title but no handler,
// one a handler but no title, one has both. In the last row index % 4 gives the six sigils the
// states 0, 1, 2, 3, 0, 1.
const char* gallerySource = R"QML(
import QtQuick
import QtQuick.Layouts
import Nerul

Window {
    id: window
    width: 900
    height: 1300
    visible: true
    color: Theme.spaceDeep
    property int retries: 0
    readonly property QtObject theme: Theme
    function bump() { retries = retries + 1 }

    Flow {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        GlassCardFill { objectName: "card"; width: 120; height: 60 }
        TierTag { objectName: "tierRegenerable"; tier: "regenerable" }
        TierTag { objectName: "tierExpensive"; tier: "expensive" }
        RiskBadge { objectName: "riskHigh"; level: "high" }
        SectionHeader { title: "Section" }
        GhostButton { objectName: "ghost"; text: "Ghost" }
        ProminentButton { objectName: "prominent"; text: "Go"; tint: Theme.danger }
        OrbitDots { objectName: "orbit" }
        MiniSpinner { objectName: "spinner"; width: 15; height: 15 }
        ElementalBadge { objectName: "badgeWater"; theme: ElementalThemes.water; size: 17; width: 20; height: 20 }
        ElementalBadge { objectName: "badgeTaiji"; theme: ElementalThemes.taiji; size: 17; width: 20; height: 20 }
        TaijiVectorShape { width: 40; height: 20; primaryColor: "white"; secondaryColor: "black" }
        PirelIcon { size: 48 }
        SparklineView { width: 120; height: 40; values: [0.1, 0.5, 0.3, 0.9]; color: Theme.infoBlue; lower: 0; upper: 1 }
        ElementalSigilView { objectName: "sigilView"; theme: ElementalThemes.fire; sigilState: ElementalSigilItem.Scanning; size: 92 }
        MetricCard { title: "Memory"; width: 200; Text { text: "42%"; color: Theme.textPrimary } }
        EmptyStateView { objectName: "empty"; width: 300; height: 200; icon: "tray"; title: "Nothing"; message: "There is nothing here yet." }
        ErrorStateView { objectName: "errorNoAction"; width: 300; height: 200; message: "Failed"; retryTitle: "Retry" }
        ErrorStateView { objectName: "errorNoTitle"; width: 300; height: 200; message: "Failed"; retry: window.bump }
        ErrorStateView { objectName: "errorRetry"; width: 300; height: 220; message: "Failed"; retryTitle: "Retry"; retry: window.bump }
        CancelledStateView { objectName: "cancelled"; width: 200; height: 120; resume: Component { GhostButton { objectName: "resume"; text: "Resume" } } }
        PageHeroHeader { objectName: "hero"; page: "clean"; status: "Ready"; width: 700 }
        BrandHeader { objectName: "brand" }
        EqualHeightHStack {
            objectName: "row"
            width: 312
            spacing: 12
            Rectangle { implicitHeight: 80; color: "red" }
            Rectangle { implicitHeight: 120; color: "green" }
            Rectangle { implicitHeight: 100; color: "blue" }
        }
        StarfieldView { objectName: "stars"; width: 200; height: 100 }
        SymbolIcon { objectName: "symbol"; name: "tray"; color: "#ff0000"; weight: 700; width: 24; height: 24 }
        Row {
            objectName: "sigilRow"
            Repeater {
                model: ["home", "status", "clean", "analyze", "software", "optimize"]
                ElementalSigilView {
                    required property string modelData
                    required property int index
                    theme: ElementalThemes.forPage(modelData)
                    sigilState: index % 4
                    size: 92
                }
            }
        }
    }
}
)QML";

} // namespace

// The engine and the gallery window are plain pointers that cleanupTestCase deletes, while the app
// model lives as long as this object. QtTest runs the private slots in the order they are
// declared, and some tests lean on that order.
class ComponentsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestAppModel> app;
    // Borrowed from app, which owns it; it is valid only while app is.
    AppModel* model = nullptr;
    std::shared_ptr<SettingsStore> store;
    QQmlEngine* engine = nullptr;
    QQuickWindow* window = nullptr;
    // The time in seconds that the frame clock reads. It stands still until a test adds to it, so
    // two pictures taken without a change of it show the same moment of an animation.
    double fakeNow = 1000;

    void setReduceMotion(bool on) { model->setSystemReduceMotion(on); }

    // Searches the whole object tree below the gallery window for a name and a type together. A
    // missing item stops the program through qFatal, so callers use the result without a null
    // check.
    template <typename T = QQuickItem> T* item(const char* name) {
        auto* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found) qFatal("no item %s", name);
        return found;
    }
    // Reads the picture at a point given in the item's own coordinates. The scene position is used
    // directly as the pixel index, so the picture must be of the item's whole window at one pixel
    // per unit. The fraction is cut off: local x 3.5 in an item at scene x 10 reads column 13.
    QColor pixel(const QImage& img, const QQuickItem* it, QPointF local) {
        const QPointF p = it->mapToScene(local);
        return img.pixelColor(int(p.x()), int(p.y()));
    }
    // The gallery holds the QML Theme object in a property of its root, which lets C++ read colour
    // tokens by name.
    QObject* theme() { return window->property("theme").value<QObject*>(); }

private slots:
    void initTestCase() {
        app = std::make_unique<test::TestAppModel>();
        model = app->model.get();
        store = app->store;
        // Set before any QML is loaded, so that no item takes its first animation time from
        // another time source. The function captures this object, which is why cleanupTestCase
        // replaces it with an empty one.
        FrameClock::shared().setTimeSource([this] { return fakeNow; });
        engine = new QQmlEngine();
        engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(engine);
        // The source is given as text, so the URL supplies what a file would: the base for
        // relative names and the name that errors and warnings are reported under.
        component.setData(gallerySource, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/Gallery.qml")));
        QObject* root = component.create();
        QVERIFY2(root, qPrintable(component.errorString()));
        window = qobject_cast<QQuickWindow*>(root);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The badges are drawn from the frame after the first.
        QTRY_VERIFY(WindowPresence::showedAFrame(window));
    }
    void cleanupTestCase() {
        // The window goes before the engine, because its QML objects and bindings still use the
        // engine while they are destroyed. The shared model pointer is cleared here since the
        // model itself is freed later, together with this object.
        delete window;
        delete engine;
        AppModel::setShared(nullptr);
        FrameClock::shared().setTimeSource({});
    }
    // QtTest calls this before every test function and every data row. It has to be repeated
    // because failOnWarning holds only for the test that is running.
    void init() { QTest::failOnWarning(test::anyWarningButPlatformNoise()); }

    void rendersInBothAppearances_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void rendersInBothAppearances() {
        QFETCH(QString, mode);
        const bool dark = mode == QLatin1String("dark");
        AppearanceController::apply(mode);
        QCOMPARE(AppearanceController::instance()->dark(), dark);
        // Grabbing renders the window anew, so the picture already has the appearance applied
        // above and no wait for a frame is needed.
        const QImage img = window->grabWindow();
        QVERIFY(!img.isNull());
        // DOVREK_SCREENSHOT_DIR=folder keeps a picture of the gallery for a look by eye.
        if (const QString dir = qEnvironmentVariable("DOVREK_SCREENSHOT_DIR"); !dir.isEmpty())
            img.save(dir + "/gallery-" + mode + ".png");

        const QColor space = dark ? rgba(0.043, 0.055, 0.102) : rgba(0.955, 0.96, 0.97);
        // The Flow keeps a margin of 10 on every side, so the pixel at (2, 2) shows nothing but
        // the window's colour.
        QVERIFY2(close(img.pixelColor(2, 2), space), qPrintable(describe(img.pixelColor(2, 2))));

        // Colour tokens resolve to the variant of the appearance.
        const QColor textPrimary = theme()->property("textPrimary").value<QColor>();
        QCOMPARE(textPrimary, dark ? rgba(1, 1, 1, 0.92) : rgba(0.08, 0.09, 0.11));

        // The glass card: the glass surface over the backdrop.
        auto* card = item("card");
        const QColor glass = dark ? rgba(1, 1, 1, 0.045) : rgba(1, 1, 1, 0.88);
        // The point is the centre of the 120 by 60 card. The expected colour mixes the translucent
        // glass with the backdrop: in light, red is 0.88 * 1 + 0.12 * 0.955, about 0.995; in dark
        // it is 0.045 + 0.955 * 0.043, about 0.086.
        const QColor cardCentre = pixel(img, card, {60, 30});
        QVERIFY2(close(cardCentre, over(glass, space)), qPrintable(describe(cardCentre)));

        // Tier tags: the tier's colour at 0.14 behind the text.
        auto* tag = item("tierRegenerable");
        const QColor success = dark ? rgba(0.30, 0.85, 0.55) : rgba(0.18, 0.68, 0.42);
        // Half way down and 3.5 in from the left edge the tag shows its plain fill, ahead of the
        // text. For light red that is 0.14 * 0.18 + 0.86 * 0.955, about 0.85, so the tint is faint
        // and the tolerance has to stay small.
        const QColor tagFill = pixel(img, tag, {3.5, tag->height() / 2});
        QVERIFY2(close(tagFill, over(rgba(success.redF(), success.greenF(), success.blueF(), 0.14), space)),
                 qPrintable(describe(tagFill)));
        auto* warnTag = item("tierExpensive");
        const QColor warning = dark ? rgba(1.00, 0.72, 0.28) : rgba(0.88, 0.58, 0.12);
        QVERIFY(close(pixel(img, warnTag, {3.5, warnTag->height() / 2}),
                      over(rgba(warning.redF(), warning.greenF(), warning.blueF(), 0.14), space)));

        // The page header's element tag: the adaptive accent at 0.1 in light, the element's deep colour
        // at 0.65 in dark (water on the clean page).
        auto* elementTag = item("elementTag");
        const QColor expectedTag =
            dark ? over(rgba(0.01, 0.12, 0.18, 0.65), space) : over(rgba(0.02, 0.48, 0.58, 0.1), space);
        const QColor tagPixel = pixel(img, elementTag, {3.5, elementTag->height() / 2});
        QVERIFY2(close(tagPixel, expectedTag),
                 qPrintable(describe(tagPixel) + " vs " + describe(expectedTag)));

        // The sigil draws its disc over the backdrop; the empty state draws its symbol.
        auto* sigil = item("sigilView");
        // No exact colour is asked for here, only that the centre is clearly unlike the backdrop,
        // hence the wider tolerance of 20.
        QVERIFY(!close(pixel(img, sigil, {sigil->width() / 2, sigil->height() / 2}), space, 20));
        auto* symbol = item("stateSymbol");
        QVERIFY(symbol->property("valid").toBool());
        // Counts, over 32 by 32 sample points, those that differ from the backdrop. More than 20
        // of the 1024 must do so, which a symbol that loads but draws nothing would fail, without
        // tying the test to the shape of the glyph. The added 0.5 aims at pixel centres, so
        // cutting off the fraction cannot slip to a neighbour.
        int inked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (!close(pixel(img, symbol, {x + 0.5, y + 0.5}), space, 8)) ++inked;
        QVERIFY(inked > 20);
    }

    void stateViewsShowTheirParts() {
        QCOMPARE(item("empty")->findChild<QObject*>("stateTitle")->property("text").toString(),
                 QString("Nothing"));
        // The lookup starts inside one named view because several views hold a child called
        // retryButton. The button exists in all three error views; it is shown only when both a
        // title and a handler are given.
        QVERIFY(!item("errorNoAction")->findChild<QQuickItem*>("retryButton")->isVisible());
        QVERIFY(!item("errorNoTitle")->findChild<QQuickItem*>("retryButton")->isVisible());
        auto* retry = item("errorRetry")->findChild<QQuickItem*>("retryButton");
        QVERIFY(retry->isVisible());
        QCOMPARE(window->property("retries").toInt(), 0);
        // Emits the button's clicked signal by name, without a pointer event, so neither position
        // nor focus matters. The handler runs during the call and the counter can be compared on
        // the next line.
        QMetaObject::invokeMethod(retry, "clicked");
        QCOMPARE(window->property("retries").toInt(), 1);
        QVERIFY(item("cancelled")->findChild<QQuickItem*>("resume"));
        auto* hero = item("hero");
        QCOMPARE(hero->findChild<QObject*>("heroTitle")->property("text").toString(), QString("Deep Clean"));
        // The inner findChild has no name and takes the first child object of the hint, so the
        // item with the text must stay first there.
        QCOMPARE(
            hero->findChild<QObject*>("shortcutHint")->findChild<QObject*>()->property("text").toString(),
            QString("Ctrl+3"));
        QVERIFY(hero->findChild<QQuickItem*>("heroStatus")->isVisible());
    }

    // The row shares out its width after the gaps: (312 - 2 * 12) / 3 = 96 for each child, which
    // puts them at 0, 96 + 12 = 108 and 2 * 108 = 216. Each child is stretched to the tallest
    // implicit height, 120 out of 80, 120 and 100.
    void equalHeightRowLinesUpItsChildren() {
        auto* row = item("row");
        const auto kids = row->childItems();
        QCOMPARE(kids.size(), 3);
        QCOMPARE(row->height(), 120.0);
        QCOMPARE(kids[0]->x(), 0.0);
        QCOMPARE(kids[1]->x(), 108.0);
        QCOMPARE(kids[2]->x(), 216.0);
        for (auto* k : kids) {
            QCOMPARE(k->width(), 96.0);
            QCOMPARE(k->height(), 120.0);
        }
    }

    void animationFollowsVisibilityAndMotion() {
        auto* sigil = item<AnimatedPaintedItem>("sigil");
        auto* spinner = item<AnimatedPaintedItem>("spinner");
        auto* stars = item<AnimatedPaintedItem>("stars");
        QTRY_VERIFY(sigil->animating());
        QVERIFY(spinner->animating());
        QVERIFY(stars->animating());
        // The clock runs at the rate of its fastest subscriber; 1000 / 30 is an integer division
        // and gives 33 ms. With the star field alone the interval is 2000, as a later test checks.
        QCOMPARE(FrameClock::shared().intervalMs(), 1000 / 30);

        setReduceMotion(true);
        // Checked without a wait on purpose: a change of the motion setting has to reach the items
        // during the call.
        QVERIFY(!sigil->animating());
        QVERIFY(!stars->animating());
        QVERIFY(spinner->animating()); // the mini spinner turns whatever the motion setting

        setReduceMotion(false);
        QVERIFY(sigil->animating());
        // The outer view is hidden but the inner painted item is checked, since an item is also
        // invisible when one of its parents is.
        item("sigilView")->setVisible(false);
        QVERIFY(!sigil->animating());
        item("sigilView")->setVisible(true);
        QVERIFY(sigil->animating());

        window->hide();
        // Hiding a window takes effect through the event loop, so this check retries. Once the
        // items have stopped, no subscriber may remain and the clock itself must stand still, or a
        // hidden window would go on waking the program.
        QTRY_VERIFY(!sigil->animating() && !spinner->animating() && !stars->animating());
        QCOMPARE(FrameClock::shared().subscriberCount(), 0);
        QVERIFY(!FrameClock::shared().isRunning());
        // The later tests use the same window, so it has to be on screen again before this one
        // ends.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(sigil->animating());
    }

    void badgesTurnOnlyWhileActiveOrOnceActiveTaiji() {
        auto* water = item("badgeWater")->findChild<ElementalBadgeItem*>("badgeItem");
        auto* taiji = item("badgeTaiji")->findChild<ElementalBadgeItem*>("badgeItem");
        QVERIFY(!water->taijiFigure());
        QVERIFY(taiji->taijiFigure());
        // Holds only while no earlier test has set the taiji badge active, because it keeps
        // turning after that. Tests that activate it therefore belong after this one.
        QVERIFY(!water->animating() && !taiji->animating());
        QVERIFY(!water->showsArc());

        item("badgeWater")->setProperty("active", true);
        item("badgeTaiji")->setProperty("active", true);
        QVERIFY(water->animating() && water->showsArc());
        QVERIFY(taiji->animating());

        item("badgeWater")->setProperty("active", false);
        item("badgeTaiji")->setProperty("active", false);
        QVERIFY(!water->animating() && !water->showsArc()); // the arc goes with the active state
        QVERIFY(taiji->animating());                        // a taiji once active keeps turning

        setReduceMotion(true);
        item("badgeWater")->setProperty("active", true);
        // Reduced motion wins over the active state: the badge is active here, yet it shows no arc
        // and does not turn.
        QVERIFY(!water->showsArc() && !water->animating());
        setReduceMotion(false);
        item("badgeWater")->setProperty("active", false);
    }

    void aTurningMarkShowsEachStepOfItsTurnAndNewColoursAtOnce() {
        auto* taiji = item("badgeTaiji")->findChild<ElementalBadgeItem*>("badgeItem");
        item("badgeTaiji")->setProperty("active", true);
        QVERIFY(taiji->animating());
        // Cuts the badge out of a picture of the whole window. The rectangle is scaled from scene
        // units to image pixels first, so the cut also fits on a screen with a higher pixel ratio.
        const auto badge = [&] {
            const QImage img = window->grabWindow();
            const QRectF r = taiji->mapRectToScene(taiji->boundingRect());
            const qreal dpr = img.devicePixelRatio();
            return img.copy(QRectF(r.topLeft() * dpr, r.size() * dpr).toRect());
        };
        const QImage start = badge();
        fakeNow += 0.9; // a quarter of its 3.6 s turn
        // Moving fakeNow alone changes nothing on screen; the tick makes the clock read the new
        // time and hand it to the items. A quarter turn must change the picture, and 0.9 + 2.7 =
        // 3.6 s must bring back exactly the first one.
        FrameClock::shared().tick();
        const QImage quarter = badge();
        QVERIFY(quarter != start);
        fakeNow += 2.7; // the turn completed: the same picture again
        FrameClock::shared().tick();
        QCOMPARE(badge(), start);

        // A colour change is drawn at once, not taken from the pictures of the turn drawn before.
        const QVariant back = taiji->property("figureBackColor");
        taiji->setProperty("figureBackColor", QColor(Qt::red));
        // No time has passed since the last picture, so only the new colour can make a difference.
        // Setting the old colour back must then give the starting picture again, pixel for pixel.
        QVERIFY(badge() != start);
        taiji->setProperty("figureBackColor", back);
        QCOMPARE(badge(), start);
        item("badgeTaiji")->setProperty("active", false);
    }

    // Every kind of bar fills by its value from the leading edge: the left one, or the right one in a
    // mirrored (right-to-left) layout; 2 % is a sliver in both.
    void barsMeasureTheirValueMirroredOrNot_data() {
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void barsMeasureTheirValueMirroredOrNot() {
        QFETCH(bool, mirrored);
        QQmlComponent component(engine);
        component.setData(R"QML(
import QtQuick
import Nerul
Window {
    width: 420
    height: 200
    visible: true
    color: Theme.spaceDeep
    property bool mirrored: false
    LayoutMirroring.enabled: mirrored
    LayoutMirroring.childrenInherit: true
    Column {
        x: 10
        y: 10
        spacing: 10
        MonitorBar { objectName: "monitorBar"; width: 400; value: 0.02 }
        MonitorBar { objectName: "halfBar"; width: 400; value: 0.5 }
        HomeMetricContent {
            objectName: "cardContent"
            width: 400
            card: ({ kind: "cpu", main: "2%", secondary: "", third: "", bar: 0.02, tint: "" })
        }
    }
}
)QML",
                          QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/Bars.qml")));
        // The flag is passed as an initial property so that the window is laid out mirrored from
        // the start, not switched over after it was built.
        std::unique_ptr<QObject> root(component.createWithInitialProperties({{"mirrored", mirrored}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* w = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const std::tuple<const char*, const char*, double> bars[] = {
            {"monitorBar", "monitorBarFill", 0.02},
            {"halfBar", "monitorBarFill", 0.5},
            {"cardContent", "cardBarFill", 0.02},
        };
        for (const auto& [name, fillName, value] : bars) {
            auto* bar = w->findChild<QQuickItem*>(QString::fromLatin1(name));
            QVERIFY2(bar, name);
            auto* fill = bar->findChild<QQuickItem*>(QString::fromLatin1(fillName));
            QVERIFY2(fill, fillName);
            auto* track = fill->parentItem();
            QVERIFY(track->width() > 300);
            // The fill is measured in the coordinates of its track, so the result counts any
            // mirroring between the two. With a track of 400, a value of 0.02 gives a width of 8:
            // from 0 to 8 normally, from 392 to 400 when mirrored. The half pixel of tolerance
            // allows for rounding.
            const QRectF r = fill->mapRectToItem(track, QRectF(0, 0, fill->width(), fill->height()));
            QVERIFY2(qAbs(r.width() - value * track->width()) < 0.5, qPrintable(QString::number(r.width())));
            if (mirrored)
                QVERIFY2(qAbs(r.right() - track->width()) < 0.5, qPrintable(QString::number(r.left())));
            else
                QCOMPARE(r.left(), 0.0);
        }
        // On screen too: the 2 % sliver is drawn at the leading end, the other end shows the track.
        const QImage img = w->grabWindow();
        auto* fill = w->findChild<QQuickItem*>("monitorBar")->findChild<QQuickItem*>("monitorBarFill");
        const QColor tint = fill->property("color").value<QColor>();
        auto* bar = w->findChild<QQuickItem*>("monitorBar");
        const auto at = [&](double x) {
            const QPointF p = bar->mapToScene(QPointF(x, bar->height() / 2));
            return img.pixelColor(int(p.x()), int(p.y()));
        };
        // Four units from the leading edge is the middle of the 8 wide sliver, and the same
        // distance from the other end lies far outside it. In the mirrored case the two points,
        // 396 and 4, change places.
        const double leading = mirrored ? bar->width() - 4 : 4;
        const double trailing = mirrored ? 4 : bar->width() - 4;
        QVERIFY2(close(at(leading), tint, 12), qPrintable(describe(at(leading))));
        QVERIFY2(!close(at(trailing), tint, 40), qPrintable(describe(at(trailing))));
    }

    // A focused segment shows its ring outside its edge, also the selected one, whose fill is the ring's
    // colour; in both appearances.
    void aFocusedSelectedSegmentShowsItsRing_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void aFocusedSelectedSegmentShowsItsRing() {
        QFETCH(QString, mode);
        AppearanceController::apply(mode);
        QQmlComponent component(engine);
        component.setData(R"QML(
import QtQuick
import Nerul
Window {
    width: 300
    height: 80
    visible: true
    color: Theme.spaceDeep
    SegmentedPicker {
        objectName: "picker"
        x: 20
        y: 20
        choices: [{ text: "Aggregate", value: "a" }, { text: "Per-Core", value: "b" }, { text: "Off", value: "c" }]
        current: "b"
    }
}
)QML",
                          QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/Picker.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* w = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // An item has active focus only in an active window, so without this the segment would get
        // no visual focus and no ring.
        w->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto* picker = w->findChild<QQuickItem*>("picker");
        QQuickItem* selected = searchItem(picker, "segment:b");
        QVERIFY(selected);
        // The reason matters: a control reports visual focus only when focus came from the
        // keyboard, and a plain forceActiveFocus() would not count as that.
        selected->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(selected->property("visualFocus").toBool());
        auto* ring = searchItem(selected, "focusRing");
        QVERIFY(ring && ring->isVisible());
        const QImage img = w->grabWindow();
        if (const QString dir = qEnvironmentVariable("DOVREK_SCREENSHOT_DIR"); !dir.isEmpty())
            img.save(dir + "/segment-focus-" + mode + ".png");
        // Read from the gallery's Theme, which also serves this window, because a QML singleton
        // exists once for each engine.
        const QColor ringColour = theme()->property("focusRingColor").value<QColor>();
        const QColor space = theme()->property("spaceDeep").value<QColor>();
        // Above and below the segment, in its middle: the ring, parted from the segment's fill (the ring's
        // own colour) by a band of the window's colour.
        const double mid = selected->width() / 2;
        const auto at = [&](double x, double y) {
            const QPointF p = selected->mapToScene(QPointF(x, y));
            return img.pixelColor(int(p.x()), int(p.y()));
        };
        // Heights are measured from the segment's top edge. At 2 the probe is in the fill, above
        // the label; 1 outside either edge is the gap and 3 outside is the ring. Without the gap
        // check, a ring that merely ran into a fill of its own colour would pass.
        const double h = selected->height();
        QVERIFY2(close(at(mid, 2), ringColour, 12), qPrintable(describe(at(mid, 2)))); // the fill
        for (const double y : {-3.0, h + 3})
            QVERIFY2(close(at(mid, y), ringColour, 12), qPrintable(describe(at(mid, y))));
        for (const double y : {-1.0, h + 1})
            QVERIFY2(close(at(mid, y), space, 12), qPrintable(describe(at(mid, y))));
        // Moving the focus takes the ring along.
        QTest::keyClick(w, Qt::Key_Tab);
        // Must come before root.reset(), which destroys the ring together with its window.
        QVERIFY(!ring->isVisible());
        AppearanceController::apply("dark");
        // The gallery has the user's attention again, as the tests after this one expect.
        root.reset();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    void aBadgeIsDrawnFromTheFrameAfterItsWindowsFirst() {
        QQmlComponent component(engine);
        component.setData(R"QML(
import QtQuick
import Nerul
Window {
    width: 40; height: 40; color: "black"
    ElementalBadge { objectName: "late"; theme: ElementalThemes.water; size: 17; width: 20; height: 20 }
}
)QML",
                          QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/LateBadge.qml")));
        std::unique_ptr<QObject> root(component.create());
        auto* w = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY2(w, qPrintable(component.errorString()));
        // The window is black and holds only the badge, so each pixel that is not pure black
        // belongs to the badge.
        const auto inked = [w] {
            const QImage img = w->grabWindow();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += img.pixel(x, y) != qRgb(0, 0, 0);
            return n;
        };
        // The window is never shown, as a QML Window starts out hidden, so the grab below is what
        // renders its first frame. A grab placed before this point would use up the empty frame
        // that the test is about.
        QVERIFY(!WindowPresence::showedAFrame(w));
        QCOMPARE(inked(), 0); // the first frame
        QTRY_VERIFY(WindowPresence::showedAFrame(w));
        QVERIFY(inked() > 100);
    }

    void aSymbolDrawsInTheColourItWasMadeWithAndInEachLaterOne() {
        auto* icon = item("symbol");
        QVERIFY(icon->property("valid").toBool());
        // The share of the icon's pixels drawn in a colour.
        const auto inked = [&](QRgb rgb) {
            const QImage img = window->grabWindow();
            const QRectF r = icon->mapRectToScene(icon->boundingRect());
            const qreal dpr = img.devicePixelRatio();
            const QImage part = img.copy(QRectF(r.topLeft() * dpr, r.size() * dpr).toRect());
            int n = 0;
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x)
                    n += part.pixel(x, y) == rgb;
            return n;
        };
        QVERIFY(inked(qRgb(255, 0, 0)) > 5);
        icon->setProperty("color", QColor(0, 0, 255));
        QVERIFY(inked(qRgb(0, 0, 255)) > 5);
        // Not one pixel of the old colour may be left, which would show that a picture made for
        // the earlier colour was used again.
        QCOMPARE(inked(qRgb(255, 0, 0)), 0);
        icon->setProperty("color", QColor(255, 0, 0));
    }

    void starFieldRedrawsAtMostEveryTwoSeconds() {
        // Leave only the star field moving.
        for (const char* name : {"sigilView", "orbit", "spinner", "badgeTaiji", "hero", "brand", "sigilRow"})
            item(name)->setVisible(false);
        auto* stars = item<StarfieldItem>("stars");
        // Hidden items leave the clock one after another, so this waits until the star field is
        // the only subscriber. Another moving item would shorten the interval checked next; the
        // taiji badge is on the list because it still turns from an earlier test.
        QTRY_COMPARE(FrameClock::shared().subscriberCount(), 1);
        QCOMPARE(FrameClock::shared().intervalMs(), 2000);

        // Carries out any paint still pending, so that the count taken next is settled. One second
        // later a tick may not cause a paint; after the second one, at 2 s in all, there must be
        // exactly one more.
        window->grabWindow();
        const int before = stars->paintCount();
        fakeNow += 1.0;
        FrameClock::shared().tick();
        window->grabWindow();
        QCOMPARE(stars->paintCount(), before);
        fakeNow += 1.0;
        FrameClock::shared().tick();
        window->grabWindow();
        QCOMPARE(stars->paintCount(), before + 1);
        for (const char* name : {"sigilView", "orbit", "spinner", "badgeTaiji", "hero", "brand", "sigilRow"})
            item(name)->setVisible(true);
    }

    void starFieldShowsExactlyWhatItPaints() {
        // The field keeps one image of the part its stars use; on screen it must look as its whole
        // painting laid over the window.
        auto* stars = item<StarfieldItem>("stars");
        const QImage shot = window->grabWindow();
        const QRect r = stars->mapRectToScene(stars->boundingRect()).toAlignedRect();
        // The item's rectangle in scene units is used below to cut the picture, which is right
        // only at a pixel ratio of 1.
        QCOMPARE(shot.devicePixelRatio(), 1.0);
        QImage expected(r.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(window->color());
        // The stars are painted on a clear layer first and the item's opacity is applied to that
        // layer as a whole. Painting them straight onto the backdrop with the opacity set would
        // fade each stroke by itself and come out differently where strokes overlap.
        QImage painted(r.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            // The enclosing block ends this painter before the image is drawn by the next one.
            QPainter p(&painted);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                             QPainter::SmoothPixmapTransform);
            stars->paint(&p);
        }
        {
            QPainter p(&expected);
            p.setOpacity(stars->opacity());
            p.drawImage(0, 0, painted);
        }
        // Brought to the format of the expected image, so that the comparison is between the same
        // kind of pixels. The time has not moved since the grab, so both show the stars at the
        // same moment.
        const QImage got = shot.copy(r).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(got != QImage(r.size(), QImage::Format_ARGB32_Premultiplied)); // something was drawn
        QCOMPARE(got, expected);
    }
};

QTEST_MAIN(ComponentsTest)
#include "tst_Components.moc"
