// Hot paths of disk analysis that need no generated tree: the treemap layout of a large folder, the
// size pass over a finished tree, and the memory a tree takes per node.

#include "DiskAnalyzer/DiskScanner.h"
#include "DiskAnalyzer/FileNode.h"
#include "DiskAnalyzer/Treemap.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <random>

using namespace nerul;

namespace {

// Adds n files directly under one root and returns their summed size through total; the root's own
// size is not set here.
FileNodePtr flatFolder(std::int64_t n, std::int64_t* total) {
    auto root = FileNode::makeRoot("/bench");
    // A fixed seed repeats the same sizes on every run, so timings can be compared.
    std::mt19937_64 rnd(1);
    // The median is e^12, about 163,000 bytes, with a long tail: many small files and a few huge
    // ones.
    std::lognormal_distribution<double> size(12.0, 2.5);
    *total = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        FileNode* c = root->addChild("file-" + std::to_string(i) + ".bin", false);
        // The added 1 keeps a draw below 1, which the cast truncates to 0, from giving an empty
        // file.
        c->setSize(1 + static_cast<std::int64_t>(size(rnd)));
        *total += c->size();
    }
    return root;
}

} // namespace

static void BM_TreemapLayout(benchmark::State& state) {
    std::int64_t total = 0;
    auto root = flatFolder(state.range(0), &total);
    std::size_t tiles = 0;
    for (auto _ : state) {
        auto t = TreemapLayout::sliceAndDice(root->children(), total, {0, 0, 1600, 1000});
        tiles = t.size();
        benchmark::DoNotOptimize(t.data());
    }
    state.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(BM_TreemapLayout)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// 1,000 folders of 1,000 nodes each, the shape of a large scan: bytes of heap per node.
static void BM_TreeBytesPerNode(benchmark::State& state) {
    const std::int64_t folders = 1'000, perFolder = 1'000;
    double perNode = 0;
    for (auto _ : state) {
        // Only the growth from here counts, so heap already in use by the process cancels out.
        const auto before = mallinfo2().uordblks;
        {
            auto root = FileNode::makeRoot("/home/user/projects");
            for (std::int64_t f = 0; f < folders; ++f) {
                FileNode* d = root->addChild("folder-" + std::to_string(f), true);
                for (std::int64_t i = 0; i < perFolder; ++i)
                    d->addChild("data-" + std::to_string(i) + ".bin", false);
            }
            // Must be read while root is still alive. The divisor is 1,000 * 1,001 = 1,001,000
            // nodes: each folder plus its files, without the single root.
            perNode = static_cast<double>(mallinfo2().uordblks - before) /
                      static_cast<double>(folders * (perFolder + 1));
            benchmark::DoNotOptimize(root.get());
        }
    }
    state.counters["bytes_per_node"] = perNode;
    // Reported beside the heap figure to show how much of it is the node object itself.
    state.counters["sizeof_FileNode"] = sizeof(FileNode);
}
BENCHMARK(BM_TreeBytesPerNode)->Iterations(3)->Unit(benchmark::kMillisecond);

static void BM_RecomputeSizes(benchmark::State& state) {
    auto root = FileNode::makeRoot("/r");
    for (int f = 0; f < 1'000; ++f) {
        FileNode* d = root->addChild("d" + std::to_string(f), true);
        // Sizes run from 0 to 999, so the files of each folder add up to 499,500 bytes. The tree
        // is built once, and every timed pass walks the same one.
        for (int i = 0; i < 1'000; ++i)
            d->addChild("f" + std::to_string(i), false)->setSize(i);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(DiskScanner::recomputeSizes(*root));
}
BENCHMARK(BM_RecomputeSizes)->Unit(benchmark::kMillisecond);
