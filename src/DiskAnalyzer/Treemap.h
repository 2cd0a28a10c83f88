#pragma once
// Treemap layout: the children of one folder as rectangles whose areas follow their sizes.
//
// A squarified row layout: each row is laid along the short side of the remaining rectangle, grows while
// the next node does not make the row's worst aspect ratio worse than the row has without it (each
// measured at its own thickness) and while the row stays thinner than the short side, and the rest of
// the rectangle is laid out the same way. Children of equal size thus get squarish tiles.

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
    /// The node the tile stands for; nullptr for the tile of the files that have no node.
    FileNode* node = nullptr;
    TreemapRect rect;
    /// Tiles are equal when their ids are.
    friend bool operator==(const TreemapTile& a, const TreemapTile& b) { return a.id == b.id; }
};

namespace TreemapLayout {
/// Lays out `nodes` (any order) in `rect`, largest first, and returns the tiles in placement order.
/// `otherBytes` are the bytes of a folder's files that have no node: when above 0 they take one more
/// tile, without a node, placed by its size after the nodes of the same size. `total` is the sum of the
/// nodes' sizes and `otherBytes`. No tiles when `total` ≤ 0, there is nothing to lay out, or a side of
/// `rect` is 1 point or less.
std::vector<TreemapTile> sliceAndDice(std::span<FileNode* const> nodes, std::int64_t total, TreemapRect rect,
                                      std::int64_t otherBytes = 0);
} // namespace TreemapLayout

} // namespace nerul

template <> struct std::hash<nerul::TreemapTile> {
    std::size_t operator()(const nerul::TreemapTile& t) const noexcept {
        return std::hash<std::int64_t>{}(t.id);
    }
};
