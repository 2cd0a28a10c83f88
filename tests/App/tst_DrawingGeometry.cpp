// Geometry of the drawn components, the element themes and the small display rules, checked without
// painting. Expected numbers of the generator-driven drawings were computed independently from the
// generator's definition.

#include "App/Shell/AppearanceController.h"
#include "Core/SettingsKeys.h"
#include "App/Shell/AppearanceMode.h"
#include "App/Design/DrawingGeometry.h"
#include "App/Design/ElementalTheme.h"
#include "App/Shell/Page.h"
#include "App/Design/SigilGeometry.h"
#include "App/Design/SymbolCatalog.h"
#include "App/Design/Typography.h"
#include "App/Design/ViewRules.h"
#include "Core/SettingsStore.h"

#include <QFile>
#include <QtTest>

using namespace nerul;

namespace {
// The tolerance is absolute, not relative: 1e-9 suits fractions and opacities, while tests of
// pixel coordinates pass a looser 1e-6 or 1e-3. A NaN on either side gives false, so it fails the
// check.
bool near(double a, double b, double eps = 1e-9) {
    return std::abs(a - b) <= eps;
}
// Qt 6's QColor::fromRgbF takes floats. Converting here lets the expected colours be written as
// plain double literals.
QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}
} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the rows for
// the slot of the same name. The tests call free or static functions and compare the returned
// shapes, numbers and names, so no window is needed. A failed check leaves its slot at once, and
// the next slot still runs.
class DrawingGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void generatorAndFirstStar() {
        // A pure function of its input: the fixed seed must give this exact 64-bit value, and the
        // next line feeds that value to unit(). Any change to the generator would move every
        // expected number derived from it.
        QCOMPARE(DrawingRandom::next(starfieldSeed), 0x39b7f8a5c64cf56cULL);
        // Both expected fractions are the value's top 31 bits over 2^32 - 1. Here
        // 0x39b7f8a5c64cf56c >> 33 is 484179026, and 484179026 / 4294967295 = 0.1127317. With all
        // bits set the result stays just below 0.5.
        QVERIFY(near(DrawingRandom::unit(0x39b7f8a5c64cf56cULL), 0.11273171429353107));
        QVERIFY(near(DrawingRandom::unit(~0ULL), 2147483647.0 / 4294967295.0)); // the top of [0, 0.5)

        const auto stars = starfieldStars(3, 1000, 1000, 0, true);
        QCOMPARE(stars.size(), std::size_t(3));
        const auto& first = stars.front();
        // The rectangle holds the star's corner, not its centre. Adding the radius gives 111.98500
        // + 0.74672 = 112.73171, which is the first unit() value, 0.11273171, times the width of
        // 1000.
        QVERIFY(near(first.rect.x(), 111.98499536623363, 1e-6));
        QVERIFY(near(first.rect.y(), 205.67244031335514, 1e-6));
        QVERIFY(near(first.rect.width(), 2 * 0.746718927297443, 1e-9));
        QVERIFY(near(first.opacity, 0.20086368794107431, 1e-12)); // reduced motion: the base opacity
    }

    void starfieldStaysInTheUpperLeftQuarterAndTwinkles() {
        QVERIFY(starfieldStars(0, 800, 600, 12345, false).empty());
        const auto a = starfieldStars(140, 800, 600, 1000.25, false);
        const auto b = starfieldStars(140, 800, 600, 1000.25, false);
        // Same moment, but with reduced motion, so this list carries each star's base opacity and
        // serves as the reference for the twinkle below.
        const auto still = starfieldStars(140, 800, 600, 1000.25, true);
        QCOMPARE(a.size(), std::size_t(140));
        for (std::size_t i = 0; i < a.size(); ++i) {
            QCOMPARE(a[i].rect, b[i].rect);
            QCOMPARE(a[i].rect, still[i].rect); // stars never move, only their opacity changes
            // unit() stays below 0.5, so a position scaled by the full 800 x 600 stays below 400
            // and 300.
            QVERIFY(a[i].rect.center().x() < 400 && a[i].rect.center().y() < 300);
            // Twinkling only dims a star: its opacity runs between 0.3 times the base and the base
            // itself. For a base of 0.2 that is 0.06 to 0.2, and the 1e-12 absorbs rounding at
            // both ends.
            QVERIFY(a[i].opacity >= 0.3 * still[i].opacity - 1e-12 &&
                    a[i].opacity <= still[i].opacity + 1e-12);
        }
        for (const auto& s : starfieldSparkles(800, 600))
            QVERIFY(s.centre.x() < 400 && s.centre.y() < 300);
    }

    void starTwinkleShowsOnlyWhereItChangesThePicture_data() {
        QTest::addColumn<double>("opacity");
        QTest::addColumn<QColor>("backdrop");
        QTest::addColumn<bool>("visible");
        const QColor darkSpace = QColor::fromRgbF(0.071f, 0.086f, 0.153f),
                     lightSpace = QColor::fromRgbF(0.935f, 0.942f, 0.955f);
        QTest::newRow("dark appearance") << 0.8 << darkSpace << true;
        // This row and the next share one backdrop and differ only in opacity, 0.08 against 1.0,
        // so neither input decides alone. On white even full opacity shows nothing.
        QTest::newRow("light appearance, faint stars") << 0.08 << lightSpace << false;
        QTest::newRow("light backdrop, full stars") << 1.0 << lightSpace << true;
        QTest::newRow("white backdrop") << 1.0 << QColor(Qt::white) << false;
        QTest::newRow("transparent item") << 0.0 << QColor(Qt::black) << false;
    }
    void starTwinkleShowsOnlyWhereItChangesThePicture() {
        // QFETCH looks a column up by the variable's name and type, so both must match the
        // addColumn calls of the _data slot.
        QFETCH(double, opacity);
        QFETCH(QColor, backdrop);
        QFETCH(bool, visible);
        QCOMPARE(starTwinkleVisible(opacity, backdrop), visible);
    }

    void sparkline_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::newRow("no values") << QList<double>{} << 0.0 << 1.0 << QList<QPointF>{};
        // The points are spread over n - 1 gaps, so a single value has no gap to span. It gives no
        // points, as an empty list does.
        QTest::newRow("one value") << QList<double>{0.5} << 0.0 << 1.0 << QList<QPointF>{};
        QTest::newRow("two values span the width")
            << QList<double>{0.0, 1.0} << 0.0 << 1.0 << QList<QPointF>{{0, 50}, {200, 0}};
        // The values become 0, 0.25 and 1 after clamping. On a height of 50 with y growing
        // downwards they land at 50, 50 · (1 - 0.25) = 37.5 and 0, and x advances by 200 / 2 =
        // 100.
        QTest::newRow("clamped to the range")
            << QList<double>{-5, 0.25, 7} << 0.0 << 1.0 << QList<QPointF>{{0, 50}, {100, 37.5}, {200, 0}};
        // With lower equal to upper, scaling would divide by zero. Both points go to the bottom
        // edge instead, although 3 lies below the limit of 4 and 9 above it.
        QTest::newRow("range of no width sits on the bottom")
            << QList<double>{3, 9} << 4.0 << 4.0 << QList<QPointF>{{0, 50}, {200, 50}};
    }
    void sparkline() {
        QFETCH(QList<double>, values);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(QList<QPointF>, points);
        const auto g = sparklineGeometry(values, lower, upper, 200, 50);
        QCOMPARE(g.points, points);
        QCOMPARE(g.line.isEmpty(), points.isEmpty());
        // The guard is needed because elementAt(0) must not be called on an empty path.
        if (!points.isEmpty()) {
            // The area closes along the bottom edge from the left to the right corner.
            QCOMPARE(QPointF(g.area.elementAt(0)), QPointF(0, 50));
            QCOMPARE(g.area.boundingRect().bottom(), 50.0);
            QCOMPARE(g.area.boundingRect().right(), 200.0);
        }
    }

    void taijiFitsTheSmallerSide() {
        // The diameter is the smaller side, 20, and the figure is centred, so the circle starts at
        // x = (40 - 20) / 2 = 10. The order of the parts matters, since they are addressed by
        // index here.
        const auto parts = taijiParts(40, 20);
        QCOMPARE(parts[0].path.boundingRect(), QRectF(10, 0, 20, 20)); // radius 10 about (20, 10)
        QVERIFY(parts[0].primary);
        QCOMPARE(parts[1].path.boundingRect(), QRectF(20, 0, 10, 20)); // the right half, secondary
        QVERIFY(!parts[1].primary);
        // Two circles of half the radius are stacked on the vertical axis: both span x 15 to 25,
        // one above the centre at y = 10 and one below.
        QCOMPARE(parts[2].path.boundingRect(), QRectF(15, 0, 10, 10));
        QCOMPARE(parts[3].path.boundingRect(), QRectF(15, 10, 10, 10));
        QVERIFY(parts[1].path.contains(QPointF(27, 10)) && !parts[1].path.contains(QPointF(13, 10)));
        // The dots have a radius of 0.16 times the big one, so 2 · 0.16 · 10 = 3.2 across, and
        // they take opposite colours.
        QCOMPARE(parts[4].path.boundingRect().width(), 2 * 0.16 * 10);
        QCOMPARE(parts[4].primary, true);
        QCOMPARE(parts[5].primary, false);
    }

    void progressPercentRoundsHalfAwayFromZero_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.424") << 0.424 << "42%";
        // 0.5 % must become 1 % and, in the next row, 98.5 % must become 99 %. Rounding halves to
        // the even number would give 0 and 98.
        QTest::newRow("0.005") << 0.005 << "1%";
        QTest::newRow("0.985") << 0.985 << "99%";
        QTest::newRow("1") << 1.0 << "100%";
        QTest::newRow("0") << 0.0 << "0%";
    }
    void progressPercentRoundsHalfAwayFromZero() {
        QFETCH(double, progress);
        QFETCH(QString, text);
        QCOMPARE(ViewRules::percentText(progress), text);
    }

    void pirelIconScalesWithItsSize() {
        const auto g = pirelIconGeometry(64);
        // The measures are fractions of the side: 0.06 · 64 = 3.84 for the line and 0.18 · 64 =
        // 11.52 for the radius, so the icon keeps its proportions at other sizes.
        QVERIFY(near(g.frameLineWidth, 3.84));
        QVERIFY(near(g.frameRadius, 11.52));
        QVERIFY(near(g.leftCircle.width(), 0.36 * 64));
        // The circles are 0.36·s wide but only 0.31·s apart, which leaves the overlap: 23.04 -
        // 19.84 = 3.2 at size 64.
        QVERIFY(near(g.rightCircle.left() - g.leftCircle.left(), 0.31 * 64)); // overlap of 0.05·s
        QVERIFY(near(g.leftCircle.center().y(), 32 + 6.4));
        QVERIFY(near(g.digitCentre.x(), 32 + 0.13 * 64));
    }

    void equalHeightRow() {
        // Records the width offered to each item, so the test can check what was proposed as well
        // as the resulting size. It is cleared before each case whose proposals are checked.
        QList<std::optional<double>> asked;
        auto heights = [&](int i, std::optional<double> w) {
            asked << w;
            return std::array<double, 3>{80, 120, 100}[std::size_t(i)];
        };
        // Two gaps of 12 leave 312 - 24 = 288, or 96 for each of the three items. The row takes
        // the tallest answer, 120.
        auto size = equalHeightSize(312.0, 3, 12, heights);
        QCOMPARE(size.height, 120.0);
        QCOMPARE(size.width, 312.0);
        // The parentheses around the list are required: the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        QCOMPARE(asked, (QList<std::optional<double>>{96.0, 96.0, 96.0}));
        // Each item starts one width and one gap after the previous one: 10, then 10 + 96 + 12 =
        // 118, then 226. All get the full height, whatever they asked for.
        const auto frames = equalHeightPlacement(QRectF(10, 5, 312, 120), 3, 12);
        QCOMPARE(frames[0], QRectF(10, 5, 96, 120));
        QCOMPARE(frames[1], QRectF(118, 5, 96, 120));
        QCOMPARE(frames[2], QRectF(226, 5, 96, 120));

        asked.clear();
        // 10 - 24 is negative, so the items are asked for their height without a width rather than
        // with a negative one. Placement then clamps their width to zero.
        size = equalHeightSize(10.0, 3, 12, heights); // narrower than the gaps
        QCOMPARE(asked, (QList<std::optional<double>>{std::nullopt, std::nullopt, std::nullopt}));
        QCOMPARE(equalHeightPlacement(QRectF(0, 0, 10, 120), 3, 12)[1].width(), 0.0);

        asked.clear();
        // Without a proposed width there is nothing to divide: the items are asked with no width
        // either, and the row reports a width of 0.
        size = equalHeightSize(std::nullopt, 3, 12, heights);
        QCOMPARE(size.width, 0.0);
        QVERIFY(!asked.front().has_value());

        QCOMPARE(equalHeightPlacement(QRectF(0, 0, 300, 40), 1, 12)[0], QRectF(0, 0, 300, 40));
        // An empty row has no tallest item and no share to divide by, so it must give a height of
        // 0 and no frames.
        QCOMPARE(equalHeightSize(300.0, 0, 12, heights).height, 0.0);
        QVERIFY(equalHeightPlacement(QRectF(0, 0, 300, 40), 0, 12).empty());
    }

    void sigilStates() {
        QCOMPARE(sigilStateParams(SigilState::idle, false).glowOpacity, 0.2);
        QCOMPARE(sigilStateParams(SigilState::idle, true).glowOpacity, 0.32);
        QCOMPARE(sigilStateParams(SigilState::success, false).glowOpacity, 0.42);
        QCOMPARE(sigilStateParams(SigilState::success, false).glowBlurFactor, 0.28);
        QCOMPARE(sigilStateParams(SigilState::success, false).secondsPerTurn, 50.0);
        QCOMPARE(sigilStateParams(SigilState::success, false).arcSweepPeriod, 0.0);
        QCOMPARE(sigilStateParams(SigilState::scanning, false).arcSweepPeriod, 2.4);
        QCOMPARE(sigilStateParams(SigilState::processing, false).breathAmplitude, 0.08);
        QVERIFY(sigilStateParams(SigilState::processing, false).secondArc);
        QVERIFY(!sigilStateParams(SigilState::scanning, false).secondArc);

        // Reduced motion wins over both state and time: processing would otherwise breathe, yet at
        // this late moment the frame is neutral, with offsets at 0 and factors at 1.
        const auto still = sigilFrame(SigilState::processing, 123456.7, true);
        QCOMPARE(still.rotation, 0.0);
        QCOMPARE(still.t, 0.0);
        QCOMPARE(still.breath, 1.0);
        QCOMPARE(still.pulse, 1.0);
        QCOMPARE(still.arcAngle, 0.0);
        // Dot 3 with no added angle sits at 3 · 45 = 135 degrees.
        QCOMPARE(sigilDotAngle(3, 0.0), 135.0);

        // Whole turns drop out of the rotation: 36.9 s is ten turns of 3.6 s plus 0.9 s, a
        // fraction of 0.25. The breath uses its own period of 4.8 s on the full 36.9 s.
        const auto moving = sigilFrame(SigilState::scanning, 3.6 * 10 + 0.9, false);
        QVERIFY(near(moving.rotation, 0.25, 1e-9)); // 0.9 s into a 3.6 s turn
        QVERIFY(near(moving.breath, 1 + 0.04 * std::sin(2 * M_PI * 36.9 / 4.8), 1e-12));
    }

    void textureBranchesAndShapes() {
        // Names match exactly, in upper case. Other strings, including "water" in lower case and
        // the empty one, fall back to the spiral instead of failing.
        QCOMPARE(textureKind("WATER"), TextureKind::water);
        QCOMPARE(textureKind("water"), TextureKind::spiral);
        QCOMPARE(textureKind("TAIJI"), TextureKind::spiral);
        QCOMPARE(textureKind(""), TextureKind::spiral);

        const struct {
            TextureKind kind;
            std::size_t shapes;
        } counts[] = {{TextureKind::water, 14}, {TextureKind::wood, 14},  {TextureKind::fire, 16},
                      {TextureKind::metal, 13}, {TextureKind::earth, 18}, {TextureKind::spiral, 2}};
        for (const auto& c : counts)
            QCOMPARE(elementalTexture(c.kind, 100, 100, 0.3, 7).size(), c.shapes);

        const auto water = elementalTexture(TextureKind::water, 100, 100, 0, 0);
        QVERIFY(water[0].stroke);
        QVERIFY(near(water[0].opacity, 0.2634236479674987, 1e-12));
        // Shape 8 is a filled drop. Its bounding box gives the centre directly, and half its width
        // gives the radius.
        const QRectF drop = water[8].path.boundingRect();
        QVERIFY(!water[8].stroke);
        QVERIFY(near(drop.center().x(), 64.77191216889115, 1e-6));
        QVERIFY(near(drop.center().y(), 42.276032680477016, 1e-6));
        QVERIFY(near(drop.width() / 2, 3.3757650421177425, 1e-6));
        // Without wave paths (the painter cuts the waves from strips) the list is the same but for the
        // waves' empty paths: same order, kinds, colours and opacities, same drops.
        const auto lean = elementalTexture(TextureKind::water, 100, 100, 0.3, 7, false);
        const auto full = elementalTexture(TextureKind::water, 100, 100, 0.3, 7);
        QCOMPARE(lean.size(), full.size());
        for (std::size_t i = 0; i < lean.size(); ++i) {
            QCOMPARE(lean[i].motion, full[i].motion);
            QCOMPARE(lean[i].index, full[i].index);
            QCOMPARE(lean[i].opacity, full[i].opacity);
            // Checks both directions: a wave must have lost its path, and a shape that is not a
            // wave must still have one.
            QCOMPARE(lean[i].path.isEmpty(), full[i].motion == TextureMotion::wave);
            if (full[i].motion != TextureMotion::wave) QCOMPARE(lean[i].path, full[i].path);
        }

        const auto wood = elementalTexture(TextureKind::wood, 100, 100, 0.5, 0);
        QCOMPARE(wood[0].dash, (QList<double>{4, 8}));
        // Flat caps keep each dash at its stated length; square or round caps would extend it at
        // both ends and narrow the gaps.
        QCOMPARE(wood[0].cap, Qt::FlatCap);
        QVERIFY(near(wood[5].path.boundingRect().center().x(), 26.44325888865704, 1e-6));

        // Drift follows the rotation fraction: near the end of a turn the buds sit 0.2·W away from
        // where they sit at its start (after wrapping), so they jump once per turn.
        const auto late = elementalTexture(TextureKind::wood, 100, 100, 0.999999, 0);
        const auto early = elementalTexture(TextureKind::wood, 100, 100, 0, 0);
        // The plain difference may be 20 or, if only one of the buds was wrapped round the edge,
        // -80. Wrapping it into 100 gives 20 in both cases.
        const double jump = wrapInto(
            early[5].path.boundingRect().center().x() - late[5].path.boundingRect().center().x(), 100);
        QVERIFY(near(jump, 20, 1e-3));
    }

    void wrapsIntoTheWidth() {
        // The result must not be negative: a bare fmod would leave -10 here, while wrapping adds
        // one width and gives 90.
        QCOMPARE(wrapInto(-10, 100), 90.0);
        QCOMPARE(wrapInto(250, 100), 50.0);
        QCOMPARE(wrapInto(0, 100), 0.0);
    }

    void themesOfThePages() {
        QCOMPARE(element(Page::home), ElementalTheme::taiji());
        QCOMPARE(element(Page::status), ElementalTheme::earth());
        QCOMPARE(element(Page::clean), ElementalTheme::water());
        QCOMPARE(element(Page::analyze), ElementalTheme::metal());
        QCOMPARE(element(Page::software), ElementalTheme::wood());
        QCOMPARE(element(Page::optimize), ElementalTheme::fire());
        // Lookup by string is case-sensitive: "Home" is not a known page name, so it yields the
        // none theme.
        QCOMPARE(ElementalThemes().forPage("Home"), ElementalTheme::none());
        QVERIFY(ElementalTheme::taiji() == ElementalTheme::taiji());
        const ElementalTheme* all[] = {&ElementalTheme::taiji(), &ElementalTheme::water(),
                                       &ElementalTheme::wood(),  &ElementalTheme::fire(),
                                       &ElementalTheme::metal(), &ElementalTheme::earth(),
                                       &ElementalTheme::none()};
        // The pointer comparison skips a theme paired with itself. The others are compared by
        // value in both orders, so two themes with equal contents would fail here.
        for (auto* a : all)
            for (auto* b : all)
                if (a != b) QVERIFY(!(*a == *b));
        QCOMPARE(ElementalTheme::water().trigram, QString::fromUtf8("☵"));
        QVERIFY(ElementalTheme::fire().isLuminous && ElementalTheme::taiji().isLuminous);
        QVERIFY(!ElementalTheme::water().isLuminous);
    }

    void adaptiveAccent() {
        QCOMPARE(ElementalTheme::water().adaptiveAccent(true), rgb(0.35, 0.92, 0.96));
        QCOMPARE(ElementalTheme::water().adaptiveAccent(false), rgb(0.02, 0.48, 0.58));
        QCOMPARE(ElementalTheme::earth().adaptiveAccent(false), rgb(0.68, 0.42, 0.10));
        // The none theme is left out because the two checks after the loop cover it: its accent is
        // the same in dark and light.
        for (auto* t : {&ElementalTheme::taiji(), &ElementalTheme::water(), &ElementalTheme::wood(),
                        &ElementalTheme::fire(), &ElementalTheme::metal(), &ElementalTheme::earth()})
            QCOMPARE(t->adaptiveAccent(true), t->accent); // each dark variant is the theme's accent
        QCOMPARE(ElementalTheme::none().adaptiveAccent(false), ElementalTheme::none().accent);
        QCOMPARE(ElementalTheme::none().adaptiveAccent(true), ElementalTheme::none().accent);
    }

    void tagColoursAndShortcuts() {
        QCOMPARE(ViewRules::tierColorToken("regenerable"), QString("success"));
        QCOMPARE(ViewRules::tierColorToken("expensive"), QString("warning"));
        QCOMPARE(ViewRules::tierColorToken("irreplaceable"), QString("danger"));
        QCOMPARE(ViewRules::riskColorToken("high"), ViewRules::riskColorToken("extreme"));
        QCOMPARE(ViewRules::riskColorToken("low"), QString("success"));
        QCOMPARE(ViewRules::pageShortcutText("home"), QString("Ctrl+1"));
        QCOMPARE(ViewRules::pageShortcutText("optimize"), QString("Ctrl+6"));
        // A page without a shortcut gives an empty text. Qt treats null and empty strings as
        // equal, so QString() matches either.
        QCOMPARE(ViewRules::pageShortcutText("settings"), QString());
    }

    void poetryFontChoice() {
        // The function's own preference decides, not the order of the installed families: STKaiti
        // wins although it is listed second. With no known family the generic "serif" is returned.
        QCOMPARE(Typography::poetryFamilyFrom({"Songti SC", "STKaiti", "Noto Serif CJK SC"}),
                 QString("STKaiti"));
        QCOMPARE(Typography::poetryFamilyFrom({"DejaVu Serif", "Noto Serif CJK SC"}),
                 QString("Noto Serif CJK SC"));
        QCOMPARE(Typography::poetryFamilyFrom({"DejaVu Sans"}), QString("serif"));
        QVERIFY(Typography::isDisplayFace("STXinwei"));
        QVERIFY(!Typography::isDisplayFace("serif"));
    }

    void appearanceSelection() {
        QCOMPARE(AppearanceController::selectionFor("dark"), QString("dark"));
        QCOMPARE(AppearanceController::selectionFor("light"), QString("light"));
        // Only the exact words "dark" and "light" select a scheme. An empty result means no fixed
        // choice, and "system" gives that too.
        QCOMPARE(AppearanceController::selectionFor("DARK"), QString());
        QCOMPARE(AppearanceController::selectionFor(""), QString());
        QCOMPARE(AppearanceController::selectionFor("system"), QString());
        const QColor darkWindow(30, 30, 30), lightWindow(239, 239, 239);
        // A stated preference, 1 for dark or 2 for light, overrides the window colour, so each is
        // paired with the opposite window. With 0 or no value at all, the window's lightness
        // decides.
        QVERIFY(AppearanceController::systemSchemeIsDark(1u, lightWindow));
        QVERIFY(!AppearanceController::systemSchemeIsDark(2u, darkWindow));
        QVERIFY(AppearanceController::systemSchemeIsDark(0u, darkWindow)); // no preference: the palette
        QVERIFY(!AppearanceController::systemSchemeIsDark(std::nullopt, lightWindow));
    }

    void appearanceModes() {
        QCOMPARE(allAppearanceModes.size(), std::size_t(3));
        QCOMPARE(rawValue(allAppearanceModes[0]), std::string_view("system"));
        QCOMPARE(appearanceModeFromRaw("light"), std::optional<AppearanceMode>(AppearanceMode::light));
        // Raw values are case-sensitive, and an unknown one gives no mode rather than a default,
        // leaving the fallback to the caller.
        QVERIFY(!appearanceModeFromRaw("Dark"));
        QVERIFY(!appearanceModeFromRaw(""));
        // Labels depend on the language setting, so a new store is installed and set to English
        // before they are read. The order matters, because the language is written to whatever
        // standard() returns. The store stays in place for the slots that follow.
        SettingsStore::setStandard(std::make_shared<SettingsStore>());
        Settings::appLanguage.set(SettingsStore::standard(), "en");
        QCOMPARE(label(AppearanceMode::system), std::string("Follow System"));
        QCOMPARE(label(AppearanceMode::dark), std::string("Dark"));
    }

    void everySymbolHasAnIconFile() {
        const auto names = SymbolCatalog::names();
        // Without this lower bound an empty catalogue would pass, since the loop below would check
        // nothing.
        QVERIFY(names.size() > 100);
        for (const auto& n : names) {
            const QString path = SymbolCatalog::resourcePath(n);
            // The message names the symbol and its path, as the loop stops at the first missing
            // file.
            QVERIFY2(QFile::exists(path), qPrintable(n + " → " + path));
        }
        // An unknown name must give an empty path, not a path to a file that does not exist.
        QVERIFY(SymbolCatalog::resourcePath("no.such.symbol").isEmpty());
        QVERIFY(names.contains("stop.circle") && names.contains("externaldrive") &&
                names.contains("arrow.up"));
    }
};

// Supplies main() and runs the class. Because a class with Q_OBJECT is defined in this .cpp, the
// generated .moc has to be included after it, or its meta-object code would be missing at link
// time.
QTEST_MAIN(DrawingGeometryTest)
#include "tst_DrawingGeometry.moc"
