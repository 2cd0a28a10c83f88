#include "DiskAnalyzer/Treemap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace nerul;

namespace {

struct Flat {
    FileNodePtr root = FileNode::makeRoot("/r");
    std::vector<FileNode*> nodes;
    std::int64_t total = 0;
    explicit Flat(std::vector<std::int64_t> sizes) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            FileNode* n = root->addChild("n" + std::to_string(i), false);
            n->setSize(sizes[i]);
            nodes.push_back(n);
            total += sizes[i];
        }
    }
    std::vector<TreemapTile> layout(TreemapRect r) const {
        return TreemapLayout::sliceAndDice(nodes, total, r);
    }
};

void expectRect(const TreemapRect& r, double x, double y, double w, double h, const std::string& what) {
    EXPECT_NEAR(r.x, x, 0.005) << what;
    EXPECT_NEAR(r.y, y, 0.005) << what;
    EXPECT_NEAR(r.width, w, 0.005) << what;
    EXPECT_NEAR(r.height, h, 0.005) << what;
}

} // namespace

TEST(TreemapLayout, WorkedExampleRowByRow) {
    // A row ends when the next node would make it worse than it is at its own thickness, or when it
    // would grow thicker than the short side: here at the thickness guard, and at 20 against 15. Expected:
    // the tiles one by one, largest node first.
    Flat f({3, 15, 50, 4, 20, 8});
    const auto tiles = f.layout({0, 0, 800, 500});
    const struct {
        std::int64_t size;
        double x, y, w, h;
    } want[] = {{50, 0, 0, 400, 500},    {20, 400, 0, 400, 200},     {15, 400, 200, 200, 300},
                {8, 600, 200, 200, 160}, {4, 600, 360, 114.29, 140}, {3, 714.29, 360, 85.71, 140}};
    ASSERT_EQ(tiles.size(), std::size(want));
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const std::string what = "tile " + std::to_string(i + 1);
        EXPECT_EQ(tiles[i].id, static_cast<std::int64_t>(i + 1)) << what;
        ASSERT_NE(tiles[i].node, nullptr) << what;
        EXPECT_EQ(tiles[i].node->size(), want[i].size) << what;
        expectRect(tiles[i].rect, want[i].x, want[i].y, want[i].w, want[i].h, what);
    }
}

TEST(TreemapLayout, EqualNodesGetSquarishTiles) {
    // Each row measured at its own thickness: `count` nodes of equal `size` give as many tiles, each of an
    // equal share of the area, none longer than `ratio` times its width, and their sides within
    // [`shortest`, `longest`] points.
    struct Case {
        const char* what;
        std::size_t count;
        std::int64_t size;
        TreemapRect rect;
        double ratio, shortest, longest;
    };
    const Case cases[] = {
        {"thirty equal nodes: ten columns of three 30 × 33.33 tiles",
         30,
         10,
         {0, 0, 300, 100},
         33.34 / 29.99,
         29.99,
         33.34},
        {"forty equal folders in the panel", 40, 7, {0, 0, 610, 640}, 1.6, 80, 125},
        {"a thousand equal folders in the panel: about 20 × 20", 1000, 3, {0, 0, 610, 640}, 1.6, 15, 25},
    };
    for (const auto& c : cases) {
        Flat f(std::vector<std::int64_t>(c.count, c.size));
        const auto tiles = f.layout(c.rect);
        ASSERT_EQ(tiles.size(), c.count) << c.what;
        const double share = c.rect.width * c.rect.height / static_cast<double>(c.count);
        for (const auto& t : tiles) {
            const double w = t.rect.width, h = t.rect.height;
            EXPECT_NEAR(w * h, share, share * 1e-9) << c.what << ", tile " << t.id;
            EXPECT_LE(std::max(w / h, h / w), c.ratio) << c.what << ", tile " << t.id;
            EXPECT_GE(std::min(w, h), c.shortest) << c.what << ", tile " << t.id;
            EXPECT_LE(std::max(w, h), c.longest) << c.what << ", tile " << t.id;
        }
    }
}

TEST(TreemapLayout, FilesWithoutNodesTakeOneTileOfTheirShare) {
    const TreemapRect panel{0, 0, 610, 640};
    const double area = panel.width * panel.height;
    // A 2 MB file in a folder of 5.8 MB whose other files have no node: a third of the panel, not all.
    Flat one({2'000'000});
    auto tiles = TreemapLayout::sliceAndDice(one.nodes, 5'800'000, panel, 3'800'000);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].node, nullptr); // the larger share is placed first
    EXPECT_EQ(tiles[1].node, one.nodes[0]);
    EXPECT_NEAR(tiles[1].rect.width * tiles[1].rect.height / area, 2.0 / 5.8, 1e-9);
    EXPECT_NEAR(tiles[0].rect.width * tiles[0].rect.height / area, 3.8 / 5.8, 1e-9);

    // Placed by size, after nodes of the same size.
    Flat ties({30, 50, 30});
    tiles = TreemapLayout::sliceAndDice(ties.nodes, 140, panel, 30);
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0].node, ties.nodes[1]);
    EXPECT_EQ(tiles[1].node, ties.nodes[0]);
    EXPECT_EQ(tiles[2].node, ties.nodes[2]);
    EXPECT_EQ(tiles[3].node, nullptr);

    // Only files without nodes: one tile fills the rectangle; none of them: no such tile.
    Flat none({});
    tiles = TreemapLayout::sliceAndDice(none.nodes, 900, panel, 900);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].node, nullptr);
    EXPECT_EQ(tiles[0].rect, panel);
    EXPECT_EQ(TreemapLayout::sliceAndDice(ties.nodes, 110, panel, 0).size(), 3u);
}

TEST(TreemapLayout, DegenerateInputsGiveNoTiles) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> sizes;
        std::int64_t total;
        TreemapRect rect;
        std::size_t tiles;
    } cases[] = {
        {"zero total", {5}, 0, {0, 0, 100, 100}, 0},   {"negative total", {5}, -1, {0, 0, 100, 100}, 0},
        {"no nodes", {}, 10, {0, 0, 100, 100}, 0},     {"one point wide", {5}, 5, {0, 0, 1, 100}, 0},
        {"one point high", {5}, 5, {0, 0, 100, 1}, 0}, {"one and a half points", {5}, 5, {0, 0, 1.5, 1.5}, 1},
    };
    for (const auto& c : cases) {
        Flat f(c.sizes);
        EXPECT_EQ(TreemapLayout::sliceAndDice(f.nodes, c.total, c.rect).size(), c.tiles) << c.what;
    }
}

TEST(TreemapLayout, SingleNodeFillsTheRectangle) {
    Flat f({42});
    const auto tiles = f.layout({10, 20, 300, 200});
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].id, 1);
    expectRect(tiles[0].rect, 10, 20, 300, 200, "single");
}

TEST(TreemapLayout, OrderOfInputOnlyMattersBetweenEqualSizes) {
    Flat ascending({1, 2, 3, 5, 8, 13, 21});
    Flat descending({21, 13, 8, 5, 3, 2, 1});
    const auto a = ascending.layout({0, 0, 640, 480});
    const auto d = descending.layout({0, 0, 640, 480});
    ASSERT_EQ(a.size(), d.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].node->size(), d[i].node->size());
        EXPECT_EQ(a[i].rect, d[i].rect);
    }

    Flat ties({7, 7});
    const auto t = ties.layout({0, 0, 100, 50});
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].node, ties.nodes[0]);
    EXPECT_EQ(t[1].node, ties.nodes[1]);
    EXPECT_LT(t[0].rect.x, t[1].rect.x);
}

TEST(TreemapLayout, ZeroSizeNodesGetNoTile) {
    Flat f({0, 60, 0, 40});
    const auto tiles = f.layout({0, 0, 100, 100});
    ASSERT_EQ(tiles.size(), 2u);
    for (const auto& t : tiles)
        EXPECT_GT(t.node->size(), 0);
}

TEST(TreemapLayout, OversizedFirstRowAndClampedLengths) {
    Flat big({80, 20});
    const auto tiles = big.layout({0, 0, 400, 300});
    ASSERT_EQ(tiles.size(), 2u);
    expectRect(tiles[0].rect, 0, 0, 320, 300, "first row");
    expectRect(tiles[1].rect, 320, 0, 80, 300, "rest");

    // A thin strip of many equal nodes: a row holds three tiles, each 2/3 points long, drawn 1 point long,
    // and the next tile still starts at the unclamped position.
    Flat strip(std::vector<std::int64_t>(1000, 1));
    const auto s = strip.layout({0, 0, 200, 2});
    ASSERT_GE(s.size(), 4u);
    EXPECT_DOUBLE_EQ(s[0].rect.height, 1.0);
    EXPECT_DOUBLE_EQ(s[1].rect.x, s[0].rect.x);
    EXPECT_NEAR(s[1].rect.y - s[0].rect.y, 2.0 / 3, 1e-9);
    EXPECT_GT(s[3].rect.x, s[0].rect.x); // the fourth starts the next row
}

TEST(TreemapLayout, TilesCoverTheRectangleWithoutOverlap) {
    std::vector<std::int64_t> sizes;
    std::uint64_t seed = 7;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        sizes.push_back(static_cast<std::int64_t>(1000 + (seed >> 33) % 100000));
    }
    Flat f(sizes);
    const TreemapRect r{0, 0, 1200, 700};
    const auto tiles = f.layout(r);
    double area = 0;
    std::set<std::int64_t> ids;
    for (const auto& t : tiles) {
        ids.insert(t.id);
        if (t.rect.width > 1 && t.rect.height > 1) area += t.rect.width * t.rect.height;
        EXPECT_GE(t.rect.x, -1e-9);
        EXPECT_GE(t.rect.y, -1e-9);
        EXPECT_LE(t.rect.x + t.rect.width, r.width + 1e-6);
        EXPECT_LE(t.rect.y + t.rect.height, r.height + 1e-6);
    }
    EXPECT_EQ(ids.size(), tiles.size());
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), static_cast<std::int64_t>(tiles.size()));
    EXPECT_NEAR(area, r.width * r.height, r.width * r.height * 0.01);
    for (std::size_t i = 0; i < tiles.size(); ++i)
        for (std::size_t j = i + 1; j < tiles.size(); ++j) {
            const auto& a = tiles[i].rect;
            const auto& b = tiles[j].rect;
            const double ox = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
            const double oy = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
            EXPECT_FALSE(ox > 1e-6 && oy > 1e-6 && a.width > 1 && b.width > 1 && a.height > 1 && b.height > 1)
                << i << " overlaps " << j;
        }
}
