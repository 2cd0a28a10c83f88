#include "DiskAnalyzer/Treemap.h"

#include <algorithm>
#include <limits>

namespace nerul::TreemapLayout {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

/// Lays out sorted nodes in `rect`, row after row, appending to `tiles`. Each row takes the remaining
/// nodes from the front; what is left goes into the rest of the rectangle.
struct Sized {
    std::int64_t size;
    FileNode* node;
};

void squarify(std::span<const Sized> nodes, std::int64_t total, TreemapRect rect,
              std::vector<TreemapTile>& tiles, std::int64_t& idBase) {
    while (!nodes.empty() && total > 0 && rect.width > 1 && rect.height > 1) {
        const double W = rect.width, H = rect.height, x0 = rect.x, y0 = rect.y;
        const bool wide = W >= H;
        const double S = wide ? H : W;
        const double A = W * H;
        const auto T = static_cast<double>(total);

        // The ratio of a node of size z laid at thickness t.
        auto ratio = [&](std::int64_t z, double t) {
            const double l = (static_cast<double>(z) / T * A) / t;
            return std::max(l / t, t / l);
        };
        // The worst ratio of a row sorted by size, larger first, is that of its largest or smallest node.
        auto worst = [&](std::int64_t largest, std::int64_t smallest, bool empty, double area, double t) {
            if (empty || S <= 0 || area <= 0) return infinity;
            return std::max(ratio(largest, t), ratio(smallest, t));
        };

        std::size_t rowLength = 0;
        std::int64_t rowSum = 0;
        while (rowLength < nodes.size()) {
            const std::int64_t c = nodes[rowLength].size;
            if (rowLength > 0) {
                // The row as it stands at its own thickness, against the row with the candidate at the
                // thickness it would then take. A tie takes the candidate.
                const std::int64_t largest = nodes[0].size;
                const double rowArea = static_cast<double>(rowSum) / T * A;
                const double current = worst(largest, nodes[rowLength - 1].size, false, rowArea, rowArea / S);
                const double withArea = static_cast<double>(rowSum + c) / T * A;
                const double withCandidate = worst(largest, c, false, withArea, withArea / S);
                if (current < withCandidate) break;
            }
            ++rowLength;
            rowSum += c;
            if (rowLength == nodes.size()) break;
            const std::int64_t next = nodes[rowLength].size;
            if ((static_cast<double>(rowSum + next) / T * A) / S >= S) break;
        }

        const double d = (static_cast<double>(rowSum) / T) * W * H / S;
        const double divisor = std::max(d, 0.5);
        double cursor = wide ? y0 : x0;
        for (std::size_t i = 0; i < rowLength; ++i) {
            const double L = (static_cast<double>(nodes[i].size) / T * A) / divisor;
            TreemapTile tile;
            tile.id = ++idBase;
            tile.node = nodes[i].node;
            tile.rect = wide ? TreemapRect{x0, cursor, d, std::max(L, 1.0)}
                             : TreemapRect{cursor, y0, std::max(L, 1.0), d};
            tiles.push_back(tile);
            cursor += L;
        }

        nodes = nodes.subspan(rowLength);
        total -= rowSum;
        rect = wide ? TreemapRect{x0 + d, y0, std::max(0.0, W - d), H}
                    : TreemapRect{x0, y0 + d, W, std::max(0.0, H - d)};
    }
}

} // namespace

std::vector<TreemapTile> sliceAndDice(std::span<FileNode* const> nodes, std::int64_t total, TreemapRect rect,
                                      std::int64_t otherBytes) {
    std::vector<TreemapTile> tiles;
    if (total <= 0 || (nodes.empty() && otherBytes <= 0) || rect.width <= 1 || rect.height <= 1) return tiles;
    // Sizes are read once, next to their nodes, then sorted larger first (ties keep their order).
    std::vector<Sized> sorted;
    sorted.reserve(nodes.size() + 1);
    for (FileNode* n : nodes)
        sorted.push_back({n->size(), n});
    if (otherBytes > 0) sorted.push_back({otherBytes, nullptr});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Sized& a, const Sized& b) { return a.size > b.size; });
    tiles.reserve(sorted.size());
    std::int64_t idBase = 0;
    squarify(sorted, total, rect, tiles, idBase);
    return tiles;
}

} // namespace nerul::TreemapLayout
