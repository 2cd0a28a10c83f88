#pragma once
// Treemap layout: the children of one folder as rectangles whose areas follow their sizes.
//
// A squarified row layout of our own: each row is laid along the short side of the remaining rectangle,
// grows while the next node does not make the row's worst aspect ratio worse and while the row stays
// thinner than the short side, and the rest of the rectangle is laid out the same way.

#include "DiskAnalyzer/FileNode.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace nerul {

/// A rectangle in points; y grows downwards, so `y` is the top edge.
struct TreemapRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const TreemapRect&, const TreemapRect&) = default;
};

struct TreemapTile {
    /// Running number in placement order, 1 for the first tile of a layout.
    std::int64_t id = 0;
    FileNode* node = nullptr;
    TreemapRect rect;
    /// Tiles are equal when their ids are.
    friend bool operator==(const TreemapTile& a, const TreemapTile& b) { return a.id == b.id; }
};

namespace TreemapLayout {
/// Lays out `nodes` (any order; `total` is the sum of their sizes) in `rect`, largest first, and returns
/// the tiles in placement order. No tiles when `total` ≤ 0, `nodes` is empty, or a side of `rect` is 1
/// point or less.
std::vector<TreemapTile> sliceAndDice(std::span<FileNode* const> nodes, std::int64_t total, TreemapRect rect);
} // namespace TreemapLayout

} // namespace nerul

template <> struct std::hash<nerul::TreemapTile> {
    std::size_t operator()(const nerul::TreemapTile& t) const noexcept {
        return std::hash<std::int64_t>{}(t.id);
    }
};
