// Kept pictures: stamps land where the shape would have been drawn, turned rings follow their angle and
// repeat after their period, crops keep everything, and an emblem drawn from warm caches looks exactly like
// one drawn afresh.

#include "App/Design/ElementalSigil.h"
#include "App/Design/SpriteCache.h"

#include <QPainter>
#include <QPainterPath>
#include <QtTest>

#include <cmath>

using namespace nerul;

namespace {

QImage blank(int side, qreal dpr) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(dpr);
    return img;
}

// The alpha-weighted centre of what lies in `area` (device pixels).
QPointF centroid(const QImage& img, const QRect& area) {
    double sum = 0, x = 0, y = 0;
    for (int j = area.top(); j <= area.bottom(); ++j)
        for (int i = area.left(); i <= area.right(); ++i) {
            const double a = qAlpha(img.pixel(i, j));
            sum += a, x += a * (i + 0.5), y += a * (j + 0.5);
        }
    return sum > 0 ? QPointF(x / sum, y / sum) : QPointF(-1, -1);
}

int maxDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                             std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

} // namespace

class SpriteCacheTest : public QObject {
    Q_OBJECT
private slots:
    void stampsLandWhereTheShapeWouldBeDrawn_data() {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("whole pixel") << QPointF(12, 9) << 1.0;
        QTest::newRow("quarter") << QPointF(12.25, 9.75) << 1.0;
        QTest::newRow("between quarters") << QPointF(10.13, 7.6) << 1.0;
        QTest::newRow("rounds up to the next pixel") << QPointF(10.9, 7.95) << 1.0;
        QTest::newRow("double density") << QPointF(8.3, 6.45) << 2.0;
    }
    void stampsLandWhereTheShapeWouldBeDrawn() {
        QFETCH(QPointF, at);
        QFETCH(qreal, dpr);
        const QColor colour(40, 200, 230, 200);
        QPainterPath diamond; // not symmetric about its box: a wrong offset or a mirrored stamp shows
        diamond.moveTo(at + QPointF(0, -3));
        diamond.lineTo(at + QPointF(5, 0));
        diamond.lineTo(at + QPointF(0, 4));
        diamond.lineTo(at + QPointF(-2, 0));
        diamond.closeSubpath();
        auto direct = [&](const std::function<void(QPainter&)>& draw) {
            QImage img = blank(int(40 * dpr), dpr);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p);
            return img;
        };
        sprites::Stamps stamps;
        const QImage stampedDiamond = direct([&](QPainter& p) { stamps.fill(p, diamond, colour, dpr); });
        const QImage drawnDiamond = direct([&](QPainter& p) { p.fillPath(diamond, colour); });
        const QImage stampedDisc = direct([&](QPainter& p) { stamps.disc(p, at, 3.5, colour, dpr); });
        const QImage drawnDisc = direct([&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(at, 1.75, 1.75);
        });
        const QRect all(0, 0, stampedDisc.width(), stampedDisc.height());
        for (const auto& [stamped, drawn] :
             {std::pair{stampedDiamond, drawnDiamond}, {stampedDisc, drawnDisc}}) {
            // An eighth of a pixel off at most each way, so edges differ by a fraction of their coverage
            // only.
            const QPointF offset = centroid(stamped, all) - centroid(drawn, all);
            QVERIFY2(std::abs(offset.x()) <= 0.14 && std::abs(offset.y()) <= 0.14,
                     qPrintable(QStringLiteral("off by %1, %2").arg(offset.x()).arg(offset.y())));
            QVERIFY(maxDifference(stamped, drawn) <= 80);
        }
        QCOMPARE(stamps.size(), std::size_t(2));

        // The same shapes a whole number of device pixels away use the same stamps; another colour does not.
        QImage img = blank(int(40 * dpr), dpr);
        QPainter p(&img);
        stamps.fill(p, diamond.translated(3 / dpr, 5 / dpr), colour, dpr);
        stamps.disc(p, at + QPointF(7 / dpr, -2 / dpr), 3.5, colour, dpr);
        QCOMPARE(stamps.size(), std::size_t(2));
        stamps.disc(p, at, 3.5, colour.darker(), dpr);
        QCOMPARE(stamps.size(), std::size_t(3));
    }

    void turnedRingsFollowTheirAngleAndRepeat() {
        // Four marks a quarter turn apart: the ring repeats every 90°.
        const double radius = 20, side = 48;
        sprites::TurnedRing ring;
        ring.period = 90;
        ring.radius = radius;
        ring.draw = [&](QPainter& p, QPointF c) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            for (int i = 0; i < 4; ++i)
                p.drawEllipse(c + QPointF(radius, 0) * QTransform().rotate(90 * i), 1.5, 1.5);
        };
        for (const double angle : {0.0, 7.0, 44.6, 89.9, 130.0, -20.0, 725.0}) {
            const QImage& img = sprites::turned(ring, side, angle, 1);
            QCOMPARE(img.width(), 48);
            // The mark nearest the angle's direction lies within half a pixel of where it should be.
            const double a = qDegreesToRadians(std::fmod(std::fmod(angle, 90) + 90, 90));
            const QPointF expected = QPointF(24, 24) + radius * QPointF(std::cos(a), std::sin(a));
            const QRect around = QRectF(expected - QPointF(4, 4), QSizeF(8, 8)).toAlignedRect();
            const QPointF found = centroid(img, around);
            QVERIFY2(std::hypot(found.x() - expected.x(), found.y() - expected.y()) <= 0.6,
                     qPrintable(QStringLiteral("angle %1: mark at %2, %3 instead of %4, %5")
                                    .arg(angle)
                                    .arg(found.x())
                                    .arg(found.y())
                                    .arg(expected.x())
                                    .arg(expected.y())));
        }
        // A step moves the marks by a pixel at most: 90° at radius 20 takes 32 steps, kept once each.
        QCOMPARE(ring.copies.size(), std::size_t(32));
        QCOMPARE(&sprites::turned(ring, side, 10, 1), &sprites::turned(ring, side, 370, 1));
        QCOMPARE(&sprites::turned(ring, side, 10, 1), &sprites::turned(ring, side, 100, 1));
    }

    void cropKeepsEverythingAboutTheMiddle() {
        QImage img = blank(40, 1);
        img.setPixelColor(25, 12, Qt::red); // right of and above the middle
        img.setPixelColor(17, 30, Qt::blue);
        const QImage crop = sprites::cropCentred(img, 2);
        // Content lies up to 6 pixels from the middle across and 11 down: with 2 to spare, 16 × 26 about it.
        QCOMPARE(crop.size(), QSize(16, 26));
        const QPoint shift((40 - crop.width()) / 2, (40 - crop.height()) / 2);
        QCOMPARE(crop.pixelColor(QPoint(25, 12) - shift), QColor(Qt::red));
        QCOMPARE(crop.pixelColor(QPoint(17, 30) - shift), QColor(Qt::blue));
        QCOMPARE(sprites::cropCentred(blank(40, 1), 0).size(), QSize(2, 2));
    }

    void warmCachesDrawTheSameEmblemAsFreshOnes_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("element");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("processing water")
            << int(ElementalSigilItem::Processing) << QStringLiteral("water") << 1.0;
        QTest::newRow("processing water, double density")
            << int(ElementalSigilItem::Processing) << QStringLiteral("water") << 2.0;
        QTest::newRow("scanning water")
            << int(ElementalSigilItem::Scanning) << QStringLiteral("water") << 1.0;
        QTest::newRow("idle earth") << int(ElementalSigilItem::Idle) << QStringLiteral("earth") << 1.0;
        QTest::newRow("success taiji") << int(ElementalSigilItem::Success) << QStringLiteral("taiji") << 1.0;
    }
    void warmCachesDrawTheSameEmblemAsFreshOnes() {
        QFETCH(int, state);
        QFETCH(QString, element);
        QFETCH(qreal, dpr);
        const auto theme = element == QLatin1String("water")   ? ElementalTheme::water()
                           : element == QLatin1String("earth") ? ElementalTheme::earth()
                                                               : ElementalTheme::taiji();
        auto emblem = [&] {
            auto item = std::make_unique<ElementalSigilItem>();
            item->setTheme(theme);
            item->setSize(92);
            item->setSigilState(ElementalSigilItem::SigilStateValue(state));
            return item;
        };
        auto frame = [dpr](ElementalSigilItem& item, double t) {
            QImage img = blank(int(200 * dpr), dpr);
            QPainter p(&img);
            item.paintFrame(&p, QPointF(100, 100), t);
            return img;
        };
        auto warm = emblem();
        // Five seconds of frames fill every cache: each step of the breath, the turn and the sweep.
        for (int i = 0; i < 150; ++i)
            frame(*warm, 1000 + i / 30.0);
        for (const double t : {1000.0, 1001.37, 1003.9, 1004.98, 1017.5}) {
            auto fresh = emblem();
            QVERIFY2(frame(*warm, t) == frame(*fresh, t), qPrintable(QStringLiteral("at %1 s").arg(t)));
        }
    }
};

QTEST_MAIN(SpriteCacheTest)
#include "tst_SpriteCache.moc"
