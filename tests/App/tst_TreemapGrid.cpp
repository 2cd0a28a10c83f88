// The treemap item without a window: when it lays out again and when it keeps its tiles, hit-testing in
// placement order (tiny tiles included), hover, clicks on folder and file tiles, the secondary click, and
// the painted colours.

#include "AnalyzeTestSupport.h"
#include "Core/SettingsKeys.h"
#include "EnglishStore.h"

#include "App/Analyze/AnalyzeNodeListModel.h"
#include "App/Analyze/TreemapGridItem.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using namespace nerul;
using namespace nerul::test;

class TreemapGridTest : public QObject {
    Q_OBJECT
    test::EnglishStore language_;

    /// A tree whose root holds a 600-byte folder, a 300-byte movie and a 2-byte file whose tile is under 2
    /// points thick.
    struct Fixture {
        AnalyzeHarness h;
        FileNodePtr root = FileNode::makeRoot("/t");
        FileNode* dir = folder(root.get(), "Folder");
        FileNode* movie = file(root.get(), "clip.mov", 300);
        FileNode* tiny = file(root.get(), "tiny", 2);
        TreemapGridItem item;
        Fixture() {
            file(dir, "inner.bin", 600);
            if (!h.scanTo(root)) qFatal("scan did not complete");
            item.setSize(QSizeF(400, 300));
            item.setViewModel(h.vm.get());
        }
    };

private slots:
    void layoutFollowsSizeAndNodes() {
        Fixture f;
        QCOMPARE(f.item.tileCount(), 3);
        QCOMPARE(f.item.tiles().front().node, f.dir); // largest first
        QCOMPARE(f.item.lastSize(), QSizeF(400, 300));
        // A side of 1 point or less keeps the tiles and the last size.
        f.item.relayout(QSizeF(1, 300));
        QCOMPARE(f.item.tileCount(), 3);
        QCOMPARE(f.item.lastSize(), QSizeF(400, 300));
        // Another folder: laid out again for it; an empty folder clears the tiles.
        f.h.vm->drill(f.dir);
        QCOMPARE(f.item.tileCount(), 1);
        FileNode* empty = folder(f.dir, "empty");
        f.h.vm->drill(empty);
        QCOMPARE(f.item.tileCount(), 0);
    }

    void hitTestHoverAndClicks() {
        Fixture f;
        const TreemapTile* tinyTile = nullptr;
        for (const auto& t : f.item.tiles())
            if (t.node == f.tiny) tinyTile = &t;
        QVERIFY(tinyTile);
        QVERIFY(tinyTile->rect.height <= 2); // not drawn
        // A tile too small to be drawn is still found.
        const QPointF inTiny(tinyTile->rect.x + tinyTile->rect.width / 2, tinyTile->rect.y + tinyTile->rect.height / 2);
        QCOMPARE(f.item.hitTest(inTiny)->node, f.tiny);
        // Minimum edges inside, maximum edges outside.
        const auto& first = f.item.tiles().front().rect;
        QCOMPARE(f.item.hitTest(QPointF(first.x, first.y))->node, f.dir);
        QVERIFY(f.item.hitTest(QPointF(first.x + first.width, first.y))->node != f.dir);
        QCOMPARE(f.item.hitTest(QPointF(-1, -1)), nullptr);

        QSignalSpy hovered(&f.item, &TreemapGridItem::hoveredChanged);
        f.item.pointerMoved(QPointF(first.x + 5, first.y + 5));
        QCOMPARE(f.item.hoveredNode(), f.dir);
        QCOMPARE(f.item.hovered()["isDirectory"].toBool(), true);
        f.item.pointerMoved(std::nullopt); // left the view over a tile
        QCOMPARE(f.item.hoveredNode(), nullptr);
        QCOMPARE(hovered.count(), 2);

        // A click on a file does nothing; on a folder it opens the folder once.
        QSignalSpy nav(f.h.vm.get(), &AnalyzeViewModel::navigationChanged);
        f.item.clicked(inTiny);
        QCOMPARE(nav.count(), 0);
        QSignalSpy menu(&f.item, &TreemapGridItem::contextMenuRequested);
        f.item.secondaryClicked(inTiny);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu.front().front().toString(), QString("/t/tiny"));
        QCOMPARE(f.item.hoveredNode(), f.tiny);
        f.item.clicked(QPointF(first.x + 5, first.y + 5));
        QCOMPARE(f.h.vm->currentNode(), f.dir);
        QCOMPARE(nav.count(), 1);
    }

    // The folder's files without nodes take their share of the area as one tile, which shows their row's
    // texts when hovered and cannot be opened or removed.
    void smallerFilesTakeTheirShare() {
        AnalyzeHarness h;
        FileNodePtr root = FileNode::makeRoot("/s");
        root->setSize(3'800'000); // forty small files of the root itself
        root->setFileCount(40);
        FileNode* iso = file(root.get(), "disk.iso", 2'000'000);
        FileNode* onlySmall = folder(root.get(), "notes");
        onlySmall->setSize(4096);
        onlySmall->setFileCount(3);
        FileNode* noSmall = folder(root.get(), "media");
        noSmall->setSize(4096); // its own blocks, and no small files
        FileNode* clip = file(noSmall, "clip.mkv", 300'000);
        QVERIFY(h.scanTo(root));
        TreemapGridItem item;
        item.setSize(QSizeF(610, 640));
        item.setViewModel(h.vm.get());

        QCOMPARE(item.tileCount(), 4);
        const TreemapTile* smallTile = nullptr;
        const TreemapTile* isoTile = nullptr;
        for (const auto& t : item.tiles()) {
            if (!t.node) smallTile = &t;
            if (t.node == iso) isoTile = &t;
        }
        QVERIFY(smallTile && isoTile);
        const double panel = 610.0 * 640.0;
        const double folderSize = double(root->size());
        QCOMPARE(qRound(isoTile->rect.width * isoTile->rect.height / panel * 1000),
                 qRound(2'000'000 / folderSize * 1000));
        QCOMPARE(qRound(smallTile->rect.width * smallTile->rect.height / panel * 1000),
                 qRound(3'800'000 / folderSize * 1000));

        const QPointF inSmall(smallTile->rect.x + smallTile->rect.width / 2,
                              smallTile->rect.y + smallTile->rect.height / 2);
        item.pointerMoved(inSmall);
        QVERIFY(item.hasHovered());
        QVERIFY(item.hoveredSmallFiles());
        QCOMPARE(item.hoveredNode(), nullptr);
        QCOMPARE(item.hovered()["name"].toString(), QString("40 smaller files"));
        QCOMPARE(item.hovered()["isSmallFiles"].toBool(), true);
        QCOMPARE(item.hovered()["isDirectory"].toBool(), false);
        QCOMPARE(item.hovered()["shareText"].toString(),
                 QString::fromStdString(AnalyzePageRules::shareText(3'800'000 / folderSize * 100)));

        QSignalSpy nav(h.vm.get(), &AnalyzeViewModel::navigationChanged);
        QSignalSpy menu(&item, &TreemapGridItem::contextMenuRequested);
        item.clicked(inSmall);
        item.secondaryClicked(inSmall);
        QCOMPARE(nav.count(), 0);
        QCOMPARE(menu.count(), 0);
        QVERIFY(item.hoveredSmallFiles());

        // A folder of small files only fills the panel with their tile; the hover of another folder's
        // small files does not carry over.
        h.vm->drill(onlySmall);
        QVERIFY(!item.hasHovered());
        QCOMPARE(item.tileCount(), 1);
        QCOMPARE(item.tiles().front().node, nullptr);
        item.pointerMoved(QPointF(10, 10));
        QCOMPARE(item.hovered()["name"].toString(), QString("3 smaller files"));

        // A folder's own blocks without small files make no such tile, as they make no row in the lists.
        h.vm->goBack();
        h.vm->drill(noSmall);
        QCOMPARE(item.tileCount(), 1);
        QCOMPARE(item.tiles().front().node, clip);
    }

    // A folder's symbolic links are no items but their blocks are the folder's: with its own blocks and
    // small files they make one tile named for what it holds, and a folder of links alone is not empty.
    void linksTakeTheirShare() {
        AnalyzeHarness h;
        FileNodePtr root = FileNode::makeRoot("/l");
        FileNode* links = folder(root.get(), "links");
        links->setSize(86'016); // 20 links of one block each and the folder's own block
        links->setLinkCount(20);
        FileNode* mixed = folder(root.get(), "mixed");
        mixed->setSize(4'096 + 200 * 4'096 + 20 * 4'096);
        mixed->setFileCount(200);
        mixed->setLinkCount(20);
        FileNode* big = file(mixed, "big.bin", 1'000'000);
        QVERIFY(h.scanTo(root));
        TreemapGridItem item;
        item.setSize(QSizeF(500, 400));
        item.setViewModel(h.vm.get());

        h.vm->drill(links);
        QCOMPARE(item.tileCount(), 1);
        QCOMPARE(item.tiles().front().node, nullptr);
        QCOMPARE(item.tiles().front().rect, (TreemapRect{0, 0, 500, 400}));
        item.pointerMoved(QPointF(10, 10));
        QCOMPARE(item.hovered()["name"].toString(), QString("20 links"));
        QCOMPARE(item.hovered()["sizeText"].toString(), QString("86 KB"));
        QCOMPARE(item.hovered()["shareText"].toString(), QString("(100.0%)"));
        // The list shows the same row, so the folder does not read as empty.
        QCOMPARE(h.vm->childList()->count(), 1);
        const QModelIndex row = h.vm->childList()->index(0);
        QCOMPARE(row.data(AnalyzeNodeListModel::NameRole).toString(), QString("20 links"));
        QCOMPARE(row.data(AnalyzeNodeListModel::ShortSizeTextRole).toString(), QString("86 KB"));

        h.vm->goBack();
        h.vm->drill(mixed);
        QCOMPARE(item.tileCount(), 2);
        const TreemapTile* rest = nullptr;
        for (const auto& t : item.tiles())
            if (!t.node) rest = &t;
        QVERIFY(rest);
        const double restBytes = 4'096 + 200 * 4'096 + 20 * 4'096;
        QCOMPARE(qRound(rest->rect.width * rest->rect.height / (500.0 * 400.0) * 1000),
                 qRound(restBytes / double(mixed->size()) * 1000));
        item.pointerMoved(QPointF(rest->rect.x + 1, rest->rect.y + 1));
        QCOMPARE(item.hovered()["name"].toString(), QString("200 smaller files and 20 links"));
        QCOMPARE(h.vm->childList()->count(), 2);
        QCOMPARE(h.vm->childList()->rows().front(), big);

        // A folder that holds nothing has no tile and no row: it reads as empty.
        h.vm->goBack();
        FileNode* empty = folder(root.get(), "empty");
        empty->setSize(4'096);
        h.vm->drill(empty);
        QCOMPARE(item.tileCount(), 0);
        QCOMPARE(h.vm->childList()->count(), 0);
    }

    void paintsByKindAndHover() {
        Fixture f;
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            QPainter p(&image);
            f.item.paint(&p);
        }
        const auto centre = [&](FileNode* n) {
            for (const auto& t : f.item.tiles())
                if (t.node == n) return QPoint(int(t.rect.x + 4), int(t.rect.y + t.rect.height / 2));
            return QPoint();
        };
        const auto expect = [&](QPoint at, const QColor& fill) {
            const QColor got = image.pixelColor(at);
            const QColor want = QColor::fromRgbF(fill.redF() * fill.alphaF(), fill.greenF() * fill.alphaF(),
                                                 fill.blueF() * fill.alphaF());
            QVERIFY2(std::abs(got.red() - want.red()) <= 3 && std::abs(got.green() - want.green()) <= 3 &&
                         std::abs(got.blue() - want.blue()) <= 3,
                     qPrintable(QString("%1 %2 %3").arg(got.red()).arg(got.green()).arg(got.blue())));
        };
        using K = AnalyzePageRules::TileKind;
        expect(centre(f.dir), TreemapGridItem::tileColor(K::folder, false, {}));
        expect(centre(f.movie), TreemapGridItem::tileColor(K::media, false, {}));
        f.item.setAccentColor(QColor(255, 0, 0));
        f.item.pointerMoved(QPointF(centre(f.movie)));
        image.fill(Qt::black);
        {
            QPainter p(&image);
            f.item.paint(&p);
        }
        expect(centre(f.movie), TreemapGridItem::tileColor(K::other, true, QColor(255, 0, 0)));
    }

    // Tiles are drawn from cached pieces on whole pixels; each must look like the antialiased outline drawn
    // directly on the same whole-pixel rectangle: small tiles, the sprite's own size and one more, long
    // thin and large tiles, fractional positions, hovered or not, at scale 1 and 2.
    void cachedTilesMatchTheOutline() {
        TreemapGridItem item;
        const QColor background(30, 30, 40);
        const QRectF rects[] = {{3, 3, 3, 3},   {4.4, 5.6, 5, 9},    {10, 10, 16, 16}, {10.5, 9.5, 17, 17},
                                {7, 8, 18, 40}, {2.3, 1.7, 120, 70}, {0, 0, 300, 33},  {20, 3, 19.6, 200}};
        for (const int scale : {1, 2})
            for (const bool hovered : {false, true})
                for (const QRectF& r : rects) {
                    const QColor fill = TreemapGridItem::tileColor(AnalyzePageRules::TileKind::media, hovered,
                                                                   QColor(200, 40, 40));
                    QImage fast(340 * scale, 260 * scale, QImage::Format_ARGB32_Premultiplied);
                    QImage outline = fast;
                    fast.fill(background);
                    outline.fill(background);
                    {
                        QPainter p(&fast);
                        p.scale(scale, scale);
                        QCOMPARE(TreemapGridItem::pixelScale(&p), scale);
                        item.drawTile(&p, r, fill, hovered, scale);
                    }
                    {
                        QPainter p(&outline);
                        p.setRenderHint(QPainter::Antialiasing, true);
                        p.scale(scale, scale);
                        TreemapGridItem::drawOutline(&p, TreemapGridItem::wholePixels(r), fill, hovered);
                    }
                    int worst = 0;
                    for (int y = 0; y < fast.height(); ++y)
                        for (int x = 0; x < fast.width(); ++x) {
                            const QRgb a = fast.pixel(x, y), b = outline.pixel(x, y);
                            worst =
                                std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b))});
                        }
                    QVERIFY2(worst <= 3, qPrintable(QString("scale %1 hovered %2 rect %3,%4 %5x%6: off by %7")
                                                        .arg(scale)
                                                        .arg(hovered)
                                                        .arg(r.x())
                                                        .arg(r.y())
                                                        .arg(r.width())
                                                        .arg(r.height())
                                                        .arg(worst)));
                }
        // A painter that does not map points to whole pixels draws the outline itself.
        QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.scale(1.5, 1.5);
        QCOMPARE(TreemapGridItem::pixelScale(&p), 0);
    }
};

QTEST_MAIN(TreemapGridTest)
#include "tst_TreemapGrid.moc"
